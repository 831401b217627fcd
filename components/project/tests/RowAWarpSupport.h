// The rowA shots warped by our warper into the canvas of reference.jpg, and the layers that the
// Panorama Tools renderers write for the same canvas, as packed RGBA8 pixels for comparison.
#pragma once

#include "RowATestSupport.h"
#include "TvkInterpolator.h"
#include "TvkRectPyramid.h"
#include "TvkWarpDriver.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace rowa
{
constexpr int kCanvasWidth = 2400;
constexpr int kCanvasHeight = 1200;

// The canvas of reference.jpg: 2400 x 1200 equirectangular, 100 degrees wide.
inline TvkWarpImageParams RowAPanoramaParams()
{
    TvkWarpImageParams panorama;
    panorama.projection = vkwpEquirectangular;
    panorama.hfov = 100;
    panorama.width = kCanvasWidth;
    panorama.height = kCanvasHeight;
    panorama.ResetCrop();
    return panorama;
}

// An image of the rowA folder, read by our own reader.
inline TvkMemBitmap LoadRowAImage(const std::string& name)
{
    TvkMemBitmap bitmap;
    bitmap.LoadFromFile(wxString::FromUTF8(kRowA + name), false);
    return bitmap;
}

// The shot warped into an RGBA8 canvas, the interpolator's own kernel radius and the
// multiplier on red, green and blue; alpha is the coverage.
inline TvkMemBitmap WarpShot(TvkMemBitmap& shot, const Shot& truth, float multiplier, bool antiAlias = false,
                             int kind = vkipBicubicNormal)
{
    TvkRectPyramid pyramid;
    pyramid.SetBaseLevel(shot);
    TvkInterpolator interpolator;
    interpolator.SetKind(kind, false);
    TvkWarpJob job;
    job.sourcePyramid = &pyramid;
    job.interpolator = &interpolator;
    job.samplingRadius = static_cast<float>(TvkInterpolator::GetRadius(kind));
    job.antiAlias = antiAlias;
    job.photometric.redMultiplier = job.photometric.greenMultiplier = job.photometric.blueMultiplier = multiplier;
    job.destination.SetSizeAndFormat(kCanvasWidth, kCanvasHeight, {4, vkpf8BitInt}, false);
    WarpImage(nullptr, RowAPanoramaParams(), ShotParams(truth), 8, job);
    return job.destination;
}

// Every row of a bitmap, packed.
inline std::vector<std::uint8_t> PackedPixels(TvkMemBitmap& bitmap)
{
    const std::size_t rowBytes = std::size_t(bitmap.GetWidth()) * bitmap.GetBytesPerPixel();
    std::vector<std::uint8_t> pixels(rowBytes * bitmap.GetHeight());
    bitmap.BeginRead();
    for (int r = 0; r < bitmap.GetHeight(); ++r)
        bitmap.ReadLine(r, pixels.data() + r * rowBytes);
    bitmap.EndRead();
    return pixels;
}

// PSNR of the colour of two packed RGBA8 canvases over the pixels p for which use(p) holds;
// 0 when use holds for none.
template <class Use>
double ColourPsnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, Use use)
{
    double sum = 0;
    std::int64_t samples = 0;
    for (std::size_t p = 0; p * 4 < a.size() && p * 4 < b.size(); ++p)
    {
        if (!use(p))
            continue;
        for (std::size_t c = 0; c < 3; ++c)
        {
            const double d = double(a[p * 4 + c]) - double(b[p * 4 + c]);
            sum += d * d;
        }
        samples += 3;
    }
    if (samples == 0)
        return 0;
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(samples) / sum);
}

// A renderer's layer file decoded by ImageMagick and placed into the canvas at its offset
// (layers may be cropped); empty when it cannot be read.
inline std::vector<std::uint8_t> PlacedLayer(const std::string& file)
{
    const auto geometry = oracle::Run("identify", {"-quiet", "-format", "%w %h %X %Y", file}, "");
    int width = 0, height = 0, left = 0, top = 0;
    if (!geometry || std::sscanf(geometry->c_str(), "%d %d %d %d", &width, &height, &left, &top) != 4)
        return {};
    const auto rgba = oracle::Run("convert", {file, "-depth", "8", "rgba:-"}, "");
    if (!rgba || rgba->size() != std::size_t(width) * height * 4)
        return {};
    std::vector<std::uint8_t> canvas(std::size_t(kCanvasWidth) * kCanvasHeight * 4, 0);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            if (r + top >= 0 && r + top < kCanvasHeight && c + left >= 0 && c + left < kCanvasWidth)
                std::memcpy(canvas.data() + (std::size_t(r + top) * kCanvasWidth + c + left) * 4,
                            rgba->data() + (std::size_t(r) * width + c) * 4, 4);
    return canvas;
}
}
