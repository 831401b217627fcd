// Whole warps through the built-in row members: the plain and the SSE2 route render the same
// panorama within the samplers' rounding, with and without anti-aliasing, plain and corrected.
#include "BitmapTestSupport.h"
#include "TbqSimdSwitch.h"
#include "TvkInterpolator.h"
#include "TvkRectPyramid.h"
#include "TvkWarpDriver.h"
#include "WarpRowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace bitmaptest;

// A 16-bit picture of smooth shading under a fine checker, which only a filtered warp can
// shrink without aliasing.
void FillPicture(TvkMemBitmap& bitmap, int width, int height, const TvkPixelFormat& format)
{
    bitmap.SetSizeAndFormat(width, height, format, false);
    const bool wide = format.DataType() == vkpf16BitInt;
    const double full = wide ? 65535.0 : 255.0;
    std::vector<std::uint8_t> pixels(RowBytes(bitmap) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double checker = ((x / 3 + y / 3) % 2) * 0.1;
            const double values[3] = {0.45 + 0.4 * std::sin(x / 37.0) * std::cos(y / 23.0) + checker,
                                      0.9 * x / width + checker, 0.9 * y / height};
            for (int c = 0; c < 3; ++c)
            {
                const auto sample = static_cast<std::uint16_t>(std::lround(values[c] * full));
                const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3 + c;
                if (wide)
                    std::memcpy(pixels.data() + 2 * at, &sample, 2);
                else
                    pixels[at] = static_cast<std::uint8_t>(sample);
            }
        }
    WritePixels(bitmap, pixels);
}

double SampleOf(const std::vector<std::uint8_t>& bytes, std::size_t i, bool wide)
{
    if (!wide)
        return bytes[i];
    std::uint16_t sample;
    std::memcpy(&sample, bytes.data() + 2 * i, 2);
    return sample;
}

struct RouteCase
{
    const char* name;
    TvkPixelFormat source, destination;
    int panoramaWidth;
    bool antiAlias;
    bool corrected;
};

// Warps base, a rectilinear shot of 40 degrees, into an equirectangular panorama of 100 degrees
// and the given width, at the kernel's own radius.
std::vector<std::uint8_t> WarpShot(TvkMemBitmap& base, int kind, int panoramaWidth, const TvkPixelFormat& destination,
                                   bool antiAlias, bool corrected, bool sse2Disabled)
{
    TvkRectPyramid pyramid;
    pyramid.SetBaseLevel(base);
    TvkInterpolator interpolator;
    interpolator.SetKind(kind, false);
    TvkWarpImageParams panorama, source;
    panorama.projection = vkwpEquirectangular;
    panorama.hfov = 100;
    panorama.width = panoramaWidth;
    panorama.height = panoramaWidth / 2;
    panorama.ResetCrop();
    source.width = base.GetWidth();
    source.height = base.GetHeight();
    source.hfov = 40;
    source.yaw = 5;
    source.pitch = -3;
    source.roll = 2;
    source.ResetCrop();
    TvkWarpJob job;
    job.sourcePyramid = &pyramid;
    job.interpolator = &interpolator;
    job.samplingRadius = static_cast<float>(TvkInterpolator::GetRadius(kind));
    job.antiAlias = antiAlias;
    if (corrected)
    {
        job.photometric.redMultiplier = 0.8f;
        job.photometric.blueMultiplier = 1.25f;
    }
    job.destination.SetSizeAndFormat(panoramaWidth, panoramaWidth / 2, destination, false);
    SetSSE2Disabled(sse2Disabled);
    WarpImage(nullptr, panorama, source, 8, job);
    SetSSE2Disabled(false);
    return ReadPixels(job.destination);
}

std::vector<std::uint8_t> Warp(const RouteCase& c, bool sse2Disabled)
{
    TvkMemBitmap base;
    FillPicture(base, 1200, 900, c.source);
    return WarpShot(base, vkipBicubicNormal, c.panoramaWidth, c.destination, c.antiAlias, c.corrected, sse2Disabled);
}

TEST(WarpImagesRoutes, PlainAndSse2RoutesAgree)
{
    const TvkPixelFormat rgb16{3, vkpf16BitInt}, rgba16{4, vkpf16BitInt}, rgb8{3, vkpf8BitInt},
        rgba8{4, vkpf8BitInt};
    const RouteCase cases[] = {
        {"16-bit, full size", rgb16, rgba16, 1200, false, false},
        {"16-bit, full size, corrected", rgb16, rgba16, 1200, false, true},
        {"16-bit, 8 times smaller, anti-aliased", rgb16, rgba16, 300, true, false},
        {"16-bit, 8 times smaller, anti-aliased, corrected", rgb16, rgba16, 300, true, true},
        {"8-bit, full size, corrected", rgb8, rgba8, 1200, false, true},
        {"8-bit, 8 times smaller, anti-aliased", rgb8, rgba8, 300, true, false},
    };
    for (const RouteCase& c : cases)
    {
        const std::vector<std::uint8_t> plain = Warp(c, true);
        const std::vector<std::uint8_t> sse2 = Warp(c, false);
        ASSERT_EQ(plain.size(), sse2.size());
        const bool wide = c.destination.DataType() == vkpf16BitInt;
        const double full = wide ? 65535.0 : 255.0;
        const int width = c.panoramaWidth, height = c.panoramaWidth / 2;
        auto opaque = [&](int x, int y) {
            const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4 + 3;
            return SampleOf(plain, at, wide) == full && SampleOf(sse2, at, wide) == full;
        };
        // Pixels whose kernel window lies wholly inside the source: two pixels from any
        // pixel of partial or no coverage. At the edge of the coverage only a part of the window
        // remains, and its small weight sum takes the routes' rounding anywhere.
        auto inside = [&](int x, int y) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (x + dx < 0 || x + dx >= width || y + dy < 0 || y + dy >= height || !opaque(x + dx, y + dy))
                        return false;
            return true;
        };
        std::size_t compared = 0, beyondOne = 0;
        double largest = 0.0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                if (!inside(x, y))
                    continue;
                ++compared;
                for (int k = 0; k < 3; ++k)
                {
                    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4 + k;
                    const double difference = std::fabs(SampleOf(plain, at, wide) - SampleOf(sse2, at, wide));
                    beyondOne += difference > 1.0;
                    largest = std::max(largest, difference);
                }
            }
        EXPECT_GT(compared, static_cast<std::size_t>(width) * height / 20) << c.name;
        // The 8-bit kernels of the plain route sum integer weights, good to 1/254 of the
        // largest weight (the samplers' own route rule); 16-bit sources take float weights on both.
        if (c.source.DataType() == vkpf16BitInt)
            EXPECT_EQ(beyondOne, 0u) << c.name << ", largest difference " << largest;
        else
            EXPECT_LE(largest, 8.0) << c.name;
    }
}

// A uniform opaque source stays uniform and opaque wherever the kernel window lies inside the
// coverage, for every windowed kernel on both routes, when the job's radius is the kernel's own
// (as the stitcher sets it). A smaller radius squeezes the kernel, and near pixel corners its
// negative lobes then outweigh the rest: such a warp is full of transparent holes.
TEST(WarpImagesRoutes, UniformSourceLeavesNoHolesInsideTheCoverage)
{
    const int sourceWidth = 120, sourceHeight = 90;
    TvkMemBitmap base;
    base.SetSizeAndFormat(sourceWidth, sourceHeight, {3, vkpf8BitInt}, false);
    std::vector<std::uint8_t> pixels(RowBytes(base) * sourceHeight);
    for (int y = 0; y < sourceHeight; ++y)
        for (int x = 0; x < sourceWidth; ++x)
        {
            std::uint8_t* pixel = pixels.data() + y * RowBytes(base) + 3 * x;
            pixel[0] = 200;
            pixel[1] = 100;
            pixel[2] = 50;
        }
    WritePixels(base, pixels);
    const int width = 300, height = width / 2;
    auto warp = [&](int kind, bool sse2Disabled) {
        return WarpShot(base, kind, width, {4, vkpf8BitInt}, false, false, sse2Disabled);
    };
    // Coverage from the nearest kind, which never leaves a hole.
    const std::vector<std::uint8_t> coverage = warp(vkipNearest, false);
    auto opaque = [&](int x, int y) {
        return x >= 0 && x < width && y >= 0 && y < height && coverage[(y * width + x) * 4 + 3] == 255;
    };
    auto inside = [&](int x, int y) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (!opaque(x + dx, y + dy))
                    return false;
        return true;
    };
    for (int kind : {vkipBicubicSoft, vkipBicubicNormal, vkipBicubicSharp, vkipLanczos2, vkipLanczos3})
        for (bool sse2Disabled : {false, true})
        {
            const std::vector<std::uint8_t> out = warp(kind, sse2Disabled);
            int compared = 0, wrong = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    if (!inside(x, y))
                        continue;
                    ++compared;
                    const std::uint8_t* pixel = out.data() + (y * width + x) * 4;
                    const int expected[4] = {200, 100, 50, 255};
                    bool same = true;
                    for (int k = 0; k < 4; ++k)
                        same = same && std::abs(pixel[k] - expected[k]) <= 1;
                    if (!same && wrong++ == 0)
                        ADD_FAILURE() << "kind " << kind << ", plain route " << sse2Disabled << ": pixel (" << x
                                      << ", " << y << ") is " << int(pixel[0]) << " " << int(pixel[1]) << " "
                                      << int(pixel[2]) << " " << int(pixel[3]);
                }
            EXPECT_GT(compared, width * height / 10) << "kind " << kind;
            EXPECT_EQ(wrong, 0) << "kind " << kind << ", plain route " << sse2Disabled;
        }
}

// Float sources holding NaN and infinities, a NaN multiplier and a radius scale of 0 (an
// infinite vignetting factor): every store is a number of at least 0 on both routes, and
// nothing converts out of range (checked by the sanitiser build).
TEST(WarpImagesRoutes, HostileFloatSourcesStoreNumbers)
{
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 0.5f, -2.0f, 3e38f};
    TvkMemBitmap base;
    base.SetSizeAndFormat(64, 48, {4, vkpf32BitFloat}, false);
    std::vector<std::uint8_t> pixels(RowBytes(base) * 48);
    for (std::size_t i = 0; i * 4 < pixels.size(); ++i)
        std::memcpy(pixels.data() + 4 * i, &specials[(i * 7 + i / 5) % std::size(specials)], 4);
    WritePixels(base, pixels);
    for (const TvkPixelFormat& to : {TvkPixelFormat{4, vkpf32BitFloat}, TvkPixelFormat{3, vkpf8BitInt},
                                     TvkPixelFormat{1, vkpf32BitFloat}, TvkPixelFormat{4, vkpf16BitInt}})
        for (bool sse2Disabled : {false, true})
            for (int kind : {vkipNearest, vkipBilinear, vkipLanczos3})
            {
                TvkRectPyramid pyramid;
                pyramid.SetBaseLevel(base);
                TvkInterpolator interpolator;
                interpolator.SetKind(kind, false);
                TvkWarpImageParams panorama, source;
                panorama.width = 40;
                panorama.height = 30;
                panorama.hfov = 70;
                panorama.ResetCrop();
                source.width = 64;
                source.height = 48;
                source.hfov = 60;
                source.ResetCrop();
                TvkWarpJob job;
                job.sourcePyramid = &pyramid;
                job.interpolator = &interpolator;
                job.antiAlias = true;
                job.photometric.greenMultiplier = std::numeric_limits<float>::quiet_NaN();
                job.photometric.radiusScale = 0.0f;
                job.photometric.vignetting = warptest::CurveOf({1.0f, 0.5f, 0.25f});
                job.photometric.response = warptest::CurveOf({0.0f, 0.5f, 1.0f});
                job.destination.SetSizeAndFormat(40, 30, to, false);
                SetSSE2Disabled(sse2Disabled);
                WarpImage(nullptr, panorama, source, 8, job);
                SetSSE2Disabled(false);
                if (to.DataType() != vkpf32BitFloat)
                    continue;
                const std::vector<std::uint8_t> out = ReadPixels(job.destination);
                for (std::size_t i = 0; i * 4 < out.size(); ++i)
                {
                    float v;
                    std::memcpy(&v, out.data() + 4 * i, 4);
                    ASSERT_TRUE(v >= 0.0f) << "sample " << i << " is " << v << ", kind " << kind << ", plain route "
                                           << sse2Disabled;
                }
            }
}
}
