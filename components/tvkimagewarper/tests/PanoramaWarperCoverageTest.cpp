// The coverage alpha of a destination and the crop circle of a circular-fisheye panorama.
#include "BitmapTestSupport.h"
#include "TvkPixelKind.h"
#include "WarpTestPictures.h"
#include "WarpTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace bitmaptest;
using namespace warptest;

// A destination whose every sample holds 77.
TvkMemBitmap Destination(int width, int height, const TvkPixelFormat& format)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, format, false);
    // Every byte is set to 77, whatever the format, so a 16-bit sample reads 0x4D4D = 19789 and a
    // float sample a large positive number. No alpha starts at zero, which lets the tests tell a
    // cleared pixel from an untouched one.
    WritePixels(bitmap, std::vector<std::uint8_t>(RowBytes(bitmap) * height, 77));
    return bitmap;
}

// The alpha of every pixel as a fraction of full scale.
std::vector<float> Alphas(TvkMemBitmap& bitmap)
{
    const TvkPixelFormat format = bitmap.GetPixelFormat();
    const auto pixels = ReadPixels(bitmap);
    std::vector<float> alphas;
    // Steps over whole pixels through rows packed one after another, so the alpha of column x in
    // row y lands at index y * width + x. Alpha is the last channel, hence NumChannels() - 1 for
    // the 4-channel and the 2-channel formats alike.
    for (std::size_t at = 0; at < pixels.size(); at += format.BytesPerPixel())
        alphas.push_back(SampleAsFloat(pixels.data() + at, format.DataType(), format.NumChannels() - 1) /
                         FullScaleOf(format.DataType()));
    return alphas;
}

// A one-row strip holding the given source positions.
void OneRow(TvkPanoramaWarper& warper, const std::vector<std::pair<float, float>>& positions)
{
    // The planes take their width from the list, so a destination of the same width pairs pixel c
    // with position c.
    warper.SetSize(static_cast<int>(positions.size()), 1);
    for (std::size_t c = 0; c < positions.size(); ++c)
    {
        warper.RowX(0)[c] = positions[c].first;
        warper.RowY(0)[c] = positions[c].second;
    }
}

TEST(WarpCoverage, SourceCropDecidesTheAlphaInEveryAlphaFormat)
{
    const TvkWarpImageParams source = Picture(vkwpRectilinear, 50, 10, 8);
    TvkPanoramaWarper warper;
    // The positions probe a small tolerance around the 10 x 8 source: 0.005 and 0.009 outside an
    // edge still count as covered, 0.02 outside does not. A NaN position must come out as not
    // covered, just like kNotVisible.
    OneRow(warper, {{-0.005f, 1}, {10.02f, 1}, {kNotVisible, 0}, {5, 7.995f}, {9.999f, -0.009f}, {-0.02f, 4},
                    {std::numeric_limits<float>::quiet_NaN(), 1}});
    const std::vector<float> expected = {1, 0, 0, 1, 1, 0, 0};
    for (const TvkPixelFormat& format :
         {TvkPixelFormat{4, vkpf8BitInt}, TvkPixelFormat{4, vkpf16BitInt}, TvkPixelFormat{4, vkpf32BitFloat},
          TvkPixelFormat{2, vkpf8BitInt}, TvkPixelFormat{2, vkpf32BitFloat}})
    {
        TvkMemBitmap destination = Destination(7, 1, format);
        RecordingProgress progress;
        warper.WriteCoverage(&progress, source, destination, {0, 0, 7, 1}, 0, 0);
        EXPECT_EQ(Alphas(destination), expected) << format.NumChannels() << " " << format.DataType();
        EXPECT_EQ(progress.pushes, 1);
        ExpectIdle(destination);
        // Colour samples are left alone.
        EXPECT_EQ(PixelAt(destination, 0, 0)[0], 77);
    }
}

TEST(WarpCoverage, FormatsWithoutAlphaAreLeftAlone)
{
    const TvkWarpImageParams source = Picture(vkwpRectilinear, 50, 10, 8);
    TvkWarpImageParams panorama = Picture(vkwpCircularFisheye, 180, 7, 1);
    TvkPanoramaWarper warper;
    OneRow(warper, {{1, 1}, {kNotVisible, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}});
    // The second position is not visible, so its last channel would be zeroed if it were taken for
    // an alpha. Comparing whole bitmaps catches that, and zero pushes shows that both functions
    // leave before they touch the progress.
    for (const TvkPixelFormat& format : {TvkPixelFormat{3, vkpf8BitInt}, TvkPixelFormat{1, vkpf32BitFloat}})
    {
        TvkMemBitmap destination = Destination(7, 1, format);
        const auto before = ReadPixels(destination);
        RecordingProgress progress;
        warper.WriteCoverage(&progress, source, destination, {0, 0, 7, 1}, 0, 0);
        TvkPanoramaWarper::MaskCircularCrop(&progress, panorama, destination, 0, 0, 7, 1);
        EXPECT_EQ(ReadPixels(destination), before);
        EXPECT_EQ(progress.pushes, 0);
    }
}

TEST(WarpCoverage, CircularFisheyeSourceCoversItsCircle)
{
    const TvkWarpImageParams source = Picture(vkwpCircularFisheye, 180, 100, 100);
    TvkPanoramaWarper warper;
    // The circle has its centre at (50, 50) and radius 50. (80, 90) is 30 and 40 away, exactly 50,
    // and still counts as covered; (80.5, 90) is 50.3 away and does not. (0.5, 0.5) lies inside
    // the square picture but about 70 from the centre.
    OneRow(warper, {{80, 90}, {80.5f, 90}, {84, 84}, {50, 0.5f}, {0.5f, 0.5f}, {99.9f, 50}});
    TvkMemBitmap destination = Destination(6, 1, {4, vkpf8BitInt});
    warper.WriteCoverage(nullptr, source, destination, {0, 0, 6, 1}, 0, 0);
    EXPECT_EQ(Alphas(destination), (std::vector<float>{1, 0, 1, 1, 0, 1}));
}

TEST(WarpCoverage, RectanglesAreClippedAgainstPlanesAndDestination)
{
    const TvkWarpImageParams source = Picture(vkwpRectilinear, 50, 10, 8);
    TvkPanoramaWarper warper;
    OneRow(warper, {{1, 1}, {kNotVisible, 0}, {2, 2}, {kNotVisible, 0}});
    TvkMemBitmap destination = Destination(4, 2, {4, vkpf8BitInt});
    // Plane columns 1 to 3 land on destination columns 2 and 3 of row 1; column 3 falls off.
    warper.WriteCoverage(nullptr, source, destination, {1, 0, 9, 5}, 2, 1);
    // The first four values are destination row 0, which the target row 1 skips. In row 1, plane
    // column 1 is not visible and gives 0, plane column 2 is visible and gives 1.
    const float untouched = 77.0f / 255.0f;
    EXPECT_EQ(Alphas(destination), (std::vector<float>{untouched, untouched, untouched, untouched, //
                                                       untouched, untouched, 0, 1}));
}

TEST(WarpCoverage, MaskCircularCropCases)
{
    const auto circle = [](double left, double right) {
        TvkWarpImageParams panorama = Picture(vkwpCircularFisheye, 180, 100, 100);
        panorama.cropLeft = panorama.cropTop = left;
        panorama.cropRight = panorama.cropBottom = right;
        return panorama;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Pixels are judged at their centres. With the crop 0 to 100, row 0 lies 49.5 above the
    // centre, which leaves a half width of sqrt(2500 - 2450.25) = 7.05: column 43 is 6.5 away and
    // stays, column 42 is 7.5 away and goes. In row 49 even column 0 is only 49.503 away.
    const struct
    {
        const char* name;
        TvkWarpImageParams panorama;
        int x0, y0, width, height;
        int row;
        int firstKept, keptEnd; // columns of the row whose alpha stays
        // A step is expected only where the row has something to clear.
        int steps;
    } cases[] = {
        {"row 49 keeps every pixel without a step", circle(0, 100), 0, 49, 100, 1, 49, 0, 100, 0},
        {"row 0 keeps 43 to 56", circle(0, 100), 0, 0, 100, 1, 0, 43, 57, 1},
        {"a crop of zero width clears every row", circle(50, 50), 0, 49, 100, 1, 49, 0, 0, 1},
        {"only the rectangle is cleared", circle(0, 100), 60, 0, 30, 1, 0, 43, 57, 1},
        {"a negative origin is clipped", circle(0, 100), -20, 0, 50, 1, 0, 30, 100, 1},
        {"a huge circle clears nothing", circle(-1e300, 1e300), 0, 0, 100, 1, 0, 0, 100, 0},
        {"a NaN crop clears the row", circle(nan, 100), 0, 0, 100, 1, 0, 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap destination = Destination(100, 100, {4, vkpf16BitInt});
        RecordingProgress progress;
        // This level belongs to the test; the steps counted below are those at depth 2, and the
        // depth must be back at 1 afterwards.
        progress.Push();
        TvkPanoramaWarper::MaskCircularCrop(&progress, c.panorama, destination, c.x0, c.y0, c.width, c.height);
        const auto alphas = Alphas(destination);
        for (int x = 0; x < 100; ++x)
        {
            const bool inRectangle = x >= c.x0 && x < c.x0 + c.width;
            const bool kept = !inRectangle || (x >= c.firstKept && x < c.keptEnd);
            // Zero can stand for "cleared" because the fill value is not zero; pixels outside the
            // rectangle must keep their alpha even when they lie outside the circle.
            EXPECT_EQ(alphas[c.row * 100 + x] == 0.0f, !kept) << c.name << " column " << x;
        }
        EXPECT_EQ(static_cast<int>(progress.At(2).size()), c.steps) << c.name;
        EXPECT_EQ(progress.Depth(), 1);
        progress.Pop();
        ExpectIdle(destination);
    }
}
}
