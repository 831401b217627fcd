// Bitmaps from and to wxImage: conversion of rows both ways and loading files through wxImage.
#include "TvkMemBitmap.h"

#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"
#include "TvkWxImageLoading.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstring>
#include <mutex>

namespace
{
// Converts one row to 8 bits per sample, splitting interleaved pixels into wxImage's separate
// colour and alpha planes. Both outputs must have room for count pixels; alpha may be null, and
// the bitmap's alpha is then dropped.
void ConvertRowToImage(const std::uint8_t* source, int count, const TvkPixelFormat& format, std::uint8_t* rgb,
                       std::uint8_t* alpha)
{
    const int pixelBytes = format.BytesPerPixel();
    // This format already has wxImage's layout of three bytes per pixel in the same channel order,
    // so the row is copied whole.
    if (format == pf24bit)
    {
        std::memcpy(rgb, source, static_cast<std::size_t>(count) * 3);
        return;
    }
    const TvkPixelDataType type = format.DataType();
    const int colours = ColourChannelCount(format);
    const bool hasAlpha = format.HasAlpha();
    for (int x = 0; x < count; ++x, source += pixelBytes, rgb += 3)
    {
        // With fewer than three colour channels, channel 0 is repeated into red, green and blue,
        // which gives grey.
        for (int c = 0; c < 3; ++c)
            rgb[c] = static_cast<std::uint8_t>(SampleAs8Bit(source, type, colours >= 3 ? c : 0));
        // Alpha is read from the last channel, whatever the number of colour channels before it.
        if (hasAlpha && alpha)
            alpha[x] = static_cast<std::uint8_t>(SampleAs8Bit(source, type, format.NumChannels() - 1));
    }
}
}

void TvkMemBitmap::ToWxImage(wxImage* image)
{
    ToWxImage(image, TvkRect{0, 0, GetWidth(), GetHeight()});
}

void TvkMemBitmap::ToWxImage(wxImage* image, TvkRect rect)
{
    if (!image)
        return;
    const bool hasAlpha = GetPixelFormat().HasAlpha();
    // An image that already has the right size and alpha state keeps its buffers. This must
    // compare with rect as requested, before the clipping below changes it.
    if (!image->IsOk() || image->GetWidth() != rect.width || image->GetHeight() != rect.height ||
        image->HasAlpha() != hasAlpha)
    {
        *image = wxImage(rect.width, rect.height, true);
        if (hasAlpha)
            image->InitAlpha();
    }
    TvkRect cut;
    // From here rect addresses the part to read from the bitmap and cut the matching place in the
    // image.
    TvkRect::ClipTo(cut, rect, TvkRect{0, 0, GetWidth(), GetHeight()});
    if (rect.IsEmpty())
        return;
    // The row stride comes from the image, because rect.width may have shrunk in the clipping.
    const int imageWidth = image->GetWidth();
    TvkBitmapAccess access(*this, TvkBitmapAccess::Read);
    const int bytesPerPixel = GetBytesPerPixel();
    for (int i = 0; i < rect.height; ++i)
    {
        const int y = rect.y + i;
        KeepLineMapped(y);
        const std::size_t offset = static_cast<std::size_t>(cut.y + i) * imageWidth + cut.x;
        ConvertRowToImage(GetLine(y) + static_cast<std::size_t>(rect.x) * bytesPerPixel, rect.width,
                          GetPixelFormat(), image->GetData() + 3 * offset,
                          hasAlpha ? image->GetAlpha() + offset : nullptr);
    }
    access.Close();
}

void TvkMemBitmap::FromWxImage(const wxImage& image)
{
    const bool hasAlpha = image.HasAlpha();
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    // The size and format must be set before any line is written, since the loop relies on 3 or 4
    // bytes per pixel.
    SetSizeAndFormat(width, height, hasAlpha ? pf32bit : pf24bit, false);
    TvkProgressLevelScope level(m_Progress, height);
    TvkBitmapAccess access(*this, TvkBitmapAccess::Write);
    const std::uint8_t* rgb = image.GetData();
    const std::uint8_t* alpha = image.GetAlpha();
    for (int y = 0; y < height; ++y)
    {
        level.StepToItem(y);
        KeepLineMapped(y);
        std::uint8_t* line = GetLine(y);
        // Counts pixels, not bytes: at width 5, row 2 starts at pixel 10, so at colour byte 30 and
        // alpha byte 10.
        const std::size_t first = static_cast<std::size_t>(y) * width;
        if (!hasAlpha)
        {
            std::memcpy(line, rgb + 3 * first, static_cast<std::size_t>(width) * 3);
            continue;
        }
        for (int x = 0; x < width; ++x)
        {
            // wxImage keeps alpha in its own plane, so each pixel is put together from three
            // colour bytes and one alpha byte.
            std::memcpy(line + 4 * x, rgb + 3 * (first + x), 3);
            line[4 * x + 3] = alpha[first + x];
        }
    }
    access.Close();
}

void TvkMemBitmap::FromWxBitmap(const wxBitmap& bitmap)
{
    FromWxImage(bitmap.ConvertToImage());
}

void TvkMemBitmap::LoadViaWxImage(const wxString& name)
{
    // wxLogNull holds for the calling thread only, so other threads keep their messages.
    wxImage image;
    bool loaded = false;
    {
        // The block ends the silence before the exception text is built, so later messages from
        // this thread are shown again.
        wxLogNull quiet;
        loaded = image.LoadFile(name, wxBITMAP_TYPE_ANY, -1);
    }
    if (!loaded)
        throw TvkException(TranslateText(wxString::FromUTF8("未能加载图像: ")) + name);
    FromWxImage(image);
}

void RegisterWxImageLoading()
{
    static std::once_flag registered;
    // wxImage takes ownership of the handlers, so nothing deletes them here. The flag keeps
    // repeated or concurrent calls from adding them twice.
    std::call_once(registered, [] {
        wxImage::AddHandler(new wxPNGHandler);
        wxImage::AddHandler(new wxJPEGHandler);
        wxImage::AddHandler(new wxGIFHandler);
        wxImage::AddHandler(new wxXPMHandler);
    });
    // Stands outside the once block, so each call sets the same loader again.
    SetWxImageLoader([](TvkMemBitmap& bitmap, const wxString& name) { bitmap.LoadViaWxImage(name); });
}
