// Distance maps: the documented cases, scipy's exact Euclidean transform on blob, noise and circle masks, and paging.
#include "BitmapOpsOracle.h"
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using namespace bitmaptest;
using namespace linetest;

// The target starts as a 2 x 2 colour bitmap, so the checks below show that the map replaces both
// format and size. A negative radius means no circle; otherwise pixels outside the circle count as
// background too.
std::vector<float> DistancesOf(TvkMemBitmap& image, bool squared, double centreX, double centreY, double radius)
{
    TvkMemBitmap target;
    target.SetSizeAndFormat(2, 2, kRGB8, false);
    image.CreateDistanceMap(target, squared, centreX, centreY, radius);
    EXPECT_EQ(target.GetPixelFormat(), kMono32F);
    EXPECT_EQ(target.GetWidth(), image.GetWidth());
    EXPECT_EQ(target.GetHeight(), image.GetHeight());
    ExpectIdle(image);
    ExpectIdle(target);
    const auto bytes = ReadPixels(target);
    std::vector<float> values(bytes.size() / 4);
    // The data pointer of an empty vector may be null, and memcpy must not receive a null pointer
    // even for zero bytes.
    if (!bytes.empty())
        std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
}

// An image of the format whose alpha (when it has one) is full but at the listed pixels.
TvkMemBitmap OpaqueImage(const TvkPixelFormat& format, int width, int height,
                         const std::vector<std::pair<int, double>>& alphaAt = {})
{
    TvkMemBitmap image;
    image.SetSizeAndFormat(width, height, format, false);
    std::vector<double> samples(static_cast<std::size_t>(width) * height * format.NumChannels(), 0.0);
    if (format.HasAlpha())
    {
        // The value of full alpha in the format's own units; float formats use 1.
        const double full = format.DataType() == vkpf8BitInt ? 255 : format.DataType() == vkpf16BitInt ? 65535 : 1;
        // Alpha is the last channel, so the loop starts there and moves on by whole pixels.
        for (std::size_t i = format.NumChannels() - 1; i < samples.size(); i += format.NumChannels())
            samples[i] = full;
        // Pixels are listed by row-order index: (4, 4) in an image 9 wide is 4 * 9 + 4 = 40. The
        // list has no effect for a format without alpha.
        for (const auto& [pixel, alpha] : alphaAt)
            samples[static_cast<std::size_t>(pixel) * format.NumChannels() + format.NumChannels() - 1] = alpha;
    }
    WritePixels(image, Pack(format, samples));
    return image;
}

// Everything beyond the image counts as background, so an opaque pixel measures to the nearest
// position just outside. In the 9 x 6 image pixel (0, 0) gets 1 and pixel (4, 2) gets min(5, 5, 3,
// 4) = 3, or 9 when squared.
TEST(DistanceMap, OpaqueImagesMeasureToTheBorder)
{
    const int width = 9, height = 6;
    for (const TvkPixelFormat& format : {kRGB8, kRGBA8, kGreyA16, kRGBA32F})
    {
        SCOPED_TRACE(FormatName(format));
        TvkMemBitmap image = OpaqueImage(format, width, height);
        for (bool squared : {false, true})
        {
            const auto values = DistancesOf(image, squared, 0, 0, -1);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const int d = std::min({x + 1, width - x, y + 1, height - y});
                    ASSERT_EQ(values[y * width + x], squared ? d * d : d) << x << ", " << y;
                }
        }
    }
}

// Alpha below half counts as background, and exactly half or the first integer above it counts as
// opaque: 128, 32768 and 0.5. When pixel (4, 4) is opaque only the border is left, giving 5 in the
// centre and 4 at the neighbours tested. A pixel exactly one radius from the centre is already
// outside, so radius 1 leaves the centre alone and radius 0 leaves nothing.
TEST(DistanceMap, DocumentedCases)
{
    const float root2 = std::sqrt(2.0f);
    const struct
    {
        const char* name;
        TvkPixelFormat format;
        double alpha; // of pixel (4, 4) of a 9 x 9 image
        bool squared;
        double radius;
        float centre, beside, diagonal;
    } cases[] = {
        {"transparent pixel", kRGBA8, 0, false, -1, 0, 1, root2},
        {"squared", kRGBA8, 0, true, -1, 0, 1, 2},
        {"alpha 127", kRGBA8, 127, false, -1, 0, 1, root2},
        {"alpha 128 is opaque", kRGBA8, 128, false, -1, 5, 4, 4},
        {"alpha 32767", kGreyA16, 32767, false, -1, 0, 1, root2},
        {"alpha 32768 is opaque", kGreyA16, 32768, false, -1, 5, 4, 4},
        {"alpha 0.5 is opaque", kRGBA32F, 0.5, false, -1, 5, 4, 4},
        {"alpha below 0.5", kRGBA32F, 0.4999, false, -1, 0, 1, root2},
        {"circle of radius 0", kRGBA8, 255, false, 0, 0, 0, 0},
        {"circle of radius 1 around the centre", kRGB8, 0, false, 1, 1, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TvkMemBitmap image = OpaqueImage(c.format, 9, 9, {{4 * 9 + 4, c.alpha}});
        const auto values = DistancesOf(image, c.squared, 4, 4, c.radius);
        // The neighbours right and above must agree, as must two opposite diagonal ones, so an
        // error in one scan direction shows up.
        EXPECT_FLOAT_EQ(values[4 * 9 + 4], c.centre);
        EXPECT_FLOAT_EQ(values[4 * 9 + 5], c.beside);
        EXPECT_FLOAT_EQ(values[3 * 9 + 4], c.beside);
        EXPECT_FLOAT_EQ(values[5 * 9 + 5], c.diagonal);
        EXPECT_FLOAT_EQ(values[3 * 9 + 3], c.diagonal);
    }
}

// One image has no columns and the other no rows. The helper still checks that the target took
// over the size, and no pixel may be read although a circle is given.
TEST(DistanceMap, EmptyImagesOnlySizeTheTarget)
{
    for (const auto& [width, height] : {std::pair{0, 5}, std::pair{4, 0}})
    {
        TvkMemBitmap image;
        image.SetSizeAndFormat(width, height, kRGBA8, false);
        EXPECT_TRUE(DistancesOf(image, false, 1, 1, 3).empty());
    }
}

// Copying a bitmap object shares its record, so preparing the target would overwrite the alpha
// that the map is still to be computed from.
TEST(DistanceMap, SharingTheImageRecordIsRefused)
{
    TvkMemBitmap image = OpaqueImage(kRGBA8, 4, 4);
    TvkMemBitmap sharing(image);
    EXPECT_NE(MessageOf([&] { image.CreateDistanceMap(sharing, false, 0, 0, -1); }), "");
    ExpectIdle(image);
}

// Masks whose alpha is a smoothed random field cut at a level (blobs with concave edges), or
// plain noise; and an opaque image cut by a circle.
TvkMemBitmap MaskImage(int width, int height, bool blobs, unsigned start)
{
    std::mt19937 generator(start);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> field(static_cast<std::size_t>(width) * height);
    for (float& value : field)
        value = unit(generator);
    // Six passes average seven samples, along the row in even rounds and along the column in odd
    // ones, with coordinates clamped at the borders. The field is changed in place, so later
    // pixels of a pass see values already averaged; that is good enough for irregular blobs.
    // Without blobs the loop does not run and the noise stays raw.
    for (int round = 0; blobs && round < 6; ++round)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                float sum = 0;
                for (int d = -3; d <= 3; ++d)
                    sum += round % 2 ? field[std::clamp(y + d, 0, height - 1) * width + x]
                                     : field[y * width + std::clamp(x + d, 0, width - 1)];
                field[y * width + x] = sum / 7;
            }
    std::vector<double> samples(field.size() * 4, 200.0);
    // Averaging draws the values towards 0.5, so a cut at 0.49 leaves a mask with large areas of
    // both kinds. Raw noise cut at 0.3 makes roughly three pixels in ten transparent.
    for (std::size_t i = 0; i < field.size(); ++i)
        samples[4 * i + 3] = field[i] < (blobs ? 0.49f : 0.3f) ? 0 : 255;
    TvkMemBitmap image;
    image.SetSizeAndFormat(width, height, kRGBA8, false);
    WritePixels(image, Pack(kRGBA8, samples));
    return image;
}

TEST(DistanceMap, AgreesWithTheExactEuclideanTransform)
{
    ORVEX_NEED_SCIPY();
    opsoracle::Dump dump;
    // The circle centres include fractions such as 90.5 and 70.25, so the centre may not be
    // rounded to a pixel. The circle of radius 70 around row 60 also reaches above the image.
    const struct
    {
        bool blobs;
        unsigned start;
        double centreX, centreY, radius;
        bool squared;
    } cases[] = {
        {true, 1, 0, 0, -1, false},   {true, 2, 0, 0, -1, true},    {true, 3, 90.5, 60, 70, false},
        {false, 4, 0, 0, -1, false},  {false, 5, 100, 70.25, 55.5, false},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap image = MaskImage(211, 147, c.blobs, c.start), target;
        image.CreateDistanceMap(target, c.squared, c.centreX, c.centreY, c.radius);
        // The parameters are recorded beside the image and its map because the comparison has to
        // apply the same circle and the same squaring.
        dump.Record(opsoracle::Kind::DistanceMap, {c.centreX, c.centreY, c.radius, double(c.squared)},
                    {&image, &target});
    }
    // A circle on an image without alpha, and one reaching beyond the image.
    for (double radius : {80.0, 130.0})
    {
        TvkMemBitmap image = OpaqueImage(kRGB16, 230, 170), target;
        // Radius 80 fits inside the image. Radius 130 passes its left and right sides but not its
        // corners, about 140 from the centre, so circle and border both supply background.
        image.CreateDistanceMap(target, false, 114.5, 80, radius);
        dump.Record(opsoracle::Kind::DistanceMap, {114.5, 80, radius, 0.0}, {&image, &target});
    }
    dump.Check("distance");
}

// Under a budget of 0 every unmapped chunk goes to its swap file: the vector map pages
// through it row by row and the result stays the same.
TEST(DistanceMap, PagingLeavesTheResultAlone)
{
    std::vector<float> expected;
    {
        // The reference is computed, and its image destroyed, before the test memory below is set
        // up, so it does not go through the zero budget.
        TvkMemBitmap image = MaskImage(120, 90, true, 11);
        expected = DistancesOf(image, false, 60, 45, 50);
    }
    TestMemory memory(0);
    TvkMemBitmap image = MaskImage(120, 90, true, 11);
    // A small chunk size splits the image into many pieces, so that the map really has to move
    // between chunks.
    image.SetSwapChunkSize(1024);
    EXPECT_EQ(DistancesOf(image, false, 60, 45, 50), expected);
    // Without this check the test would also pass if nothing had been swapped at all.
    EXPECT_GT(memory.files->transfers.load(), 0);
}
}
