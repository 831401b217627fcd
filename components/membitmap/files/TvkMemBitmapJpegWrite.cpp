// Writing the bitmap as a JPEG stream: parameters, the EXIF segment, ICC chunks and rows turned to 8-bit RGB.
#include "TvkMemBitmap.h"

#include "Tvk64BitMemoryStream.h"
#include "TvkEXIFReader.h"
#include "TvkEXIFStreamIO.h"
#include "TvkExifWriteInfo.h"
#include "TvkImageWriteTags.h"
#include "TvkJpegCodec.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int kMaxSide = 25000;
constexpr int kIccChunkBytes = 65000;
constexpr int kMaxIccChunks = 255;
constexpr int kBandRows = 8;

[[noreturn]] void Throw(const char* text)
{
    throw TvkException(TranslateText(wxString::FromUTF8(text)));
}

// JFIF stores densities in 16 bits: whole dots per inch from 1 to 65535.
int Density(double dpi)
{
    return static_cast<int>(std::min<std::uint32_t>(ResolutionValue(dpi), 65535));
}

int IccChunkCount(const TvkICCProfile& profile)
{
    return profile.HasData() ? (profile.GetSize() - 1) / kIccChunkBytes + 1 : 0;
}

// One row as 8-bit RGB with alpha composited onto black; a grey bitmap repeats channel 0.
void ConvertRow(const std::uint8_t* source, std::uint8_t* target, int width, const TvkPixelFormat& format)
{
    if (format == pf24bit)
    {
        std::memcpy(target, source, static_cast<std::size_t>(width) * 3);
        return;
    }
    if (format == pf32bit)
    {
        for (int x = 0; x < width; ++x, source += 4, target += 3)
        {
            const int alpha = source[3];
            for (int c = 0; c < 3; ++c)
                target[c] = alpha == 255 ? source[c] : static_cast<std::uint8_t>((source[c] * alpha + 127) / 255);
        }
        return;
    }
    const TvkPixelDataType type = format.DataType();
    const int pixelBytes = format.BytesPerPixel();
    const int colours = ColourChannelCount(format);
    for (int x = 0; x < width; ++x, source += pixelBytes, target += 3)
    {
        const float alpha = NormalisedAlpha(source, format);
        for (int c = 0; c < 3; ++c)
        {
            float value = NormalisedSample(source, type, std::min(c, colours - 1));
            if (alpha != 1.0f)
                value *= alpha;
            target[c] = static_cast<std::uint8_t>(RoundToInt(ClampToUnit(value) * 255.0f));
        }
    }
}

// The APP1 segment without its marker and length: resolution, camera values and Software.
std::vector<std::uint8_t> ExifSegment(const TvkMemBitmap& bitmap, const TvkExifWriteInfo* exifInfo)
{
    TvkEXIFReader tree;
    TvkEXIFIFD& main = *tree.GetIFD(kIfdMain, true);
    const TvkMemBitmapData& record = bitmap.GetRecord();
    AddResolutionEntry(main, 282, record.m_XResolution);
    AddResolutionEntry(main, 283, record.m_YResolution);
    main.AddEntry(TvkEXIFEntry(&main, 296, 2, kExifShort));
    if (exifInfo)
        AddExifInfo(tree, *exifInfo);
    main.AddEntry(TvkEXIFEntry(&main, 305, SoftwareText(bitmap)));
    Tvk64BitMemoryStream segment;
    tree.FindApp1Marker(false)->Write(segment, true);
    const std::int64_t size = segment.Seek(0, 2);
    if (size <= 4)
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size - 4));
    SeekTo(segment, 4);
    ReadExact(segment, bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return bytes;
}
}

void TvkMemBitmap::SaveJPEG(Tvk64BitStream& stream, const TvkExifWriteInfo* exifInfo)
{
    const int width = GetWidth();
    const int height = GetHeight();
    if (width > kMaxSide || height > kMaxSide)
        Throw("JPEG 文件不能更宽或更高于 25000 像素");
    const TvkICCProfile& profile = m_Data->m_ICCProfile;
    const int chunks = IccChunkCount(profile);
    if (chunks > kMaxIccChunks)
        Throw("ICC 配置文件太大");
    if (IsEmpty())
        Throw("不能保存空的位图");
    TvkProgressLevelScope level(m_Progress, 1);
    TvkJpegEncoder encoder(stream);
    TvkBitmapAccess access(*this, TvkBitmapAccess::Read);
    encoder.Start(width, height, m_Data->m_JpegQuality, m_Data->m_JpegProgressive, Density(m_Data->m_XResolution),
                  Density(m_Data->m_YResolution));
    const std::vector<std::uint8_t> exif = ExifSegment(*this, exifInfo);
    if (!exif.empty())
        encoder.WriteMarker(JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    for (int i = 0; i < chunks; ++i)
    {
        const int offset = i * kIccChunkBytes;
        encoder.WriteIccChunk(i + 1, chunks, profile.GetData() + offset,
                              static_cast<unsigned>(std::min(kIccChunkBytes, profile.GetSize() - offset)));
    }
    const int rowBytes = 3 * width;
    std::vector<std::uint8_t> band(static_cast<std::size_t>(rowBytes) * kBandRows);
    const TvkPixelFormat format = GetPixelFormat();
    for (int first = 0; first < height; first += kBandRows)
    {
        const int end = std::min(first + kBandRows, height);
        if (m_Progress)
            m_Progress->StepTo(static_cast<double>(end) * 100.0 / height);
        for (int y = first; y < end; ++y)
        {
            KeepLineMapped(y);
            ConvertRow(GetLine(y), band.data() + static_cast<std::size_t>(y - first) * rowBytes, width, format);
        }
        encoder.WriteRows(band.data(), rowBytes, end - first);
    }
    access.Close();
    encoder.Finish();
}
