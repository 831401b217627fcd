// Measurements: difference at a placement, patch search, local maxima, mean value and bilinear samples.
#include "BitmapFromSamples.h"
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace
{
using namespace bitmaptest;
using namespace linetest;

// A smooth random texture: sums of a few waves per channel, in 20..180.
std::vector<double> Texture(int width, int height, int channels, unsigned start)
{
    std::mt19937 generator(start);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> samples;
    // One row of phases per channel, which limits the texture to four channels. They are drawn
    // before any pixel, so the size of the image doesn't influence them.
    double phase[4][3];
    for (auto& p : phase)
        for (double& v : p)
            v = unit(generator) * 6;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                samples.push_back(std::round(100 + 40 * std::sin(x * 0.37 + phase[c][0] + y * 0.11) +
                                             40 * std::cos(y * 0.29 + phase[c][1] - x * 0.07)));
    return samples;
}

// The input must hold whole RGB triples, and alpha must be given in the range of the target
// format, 255 for opaque bytes.
std::vector<double> WithAlpha(const std::vector<double>& rgb, double alpha)
{
    std::vector<double> rgba;
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], alpha});
    return rgba;
}

TEST(Measurement, DifferenceAt)
{
    const auto texture = Texture(12, 9, 3, 1);
    TvkMemBitmap patch = BitmapFromSamples(kRGB8, 12, 9, texture), same = BitmapFromSamples(kRGB8, 12, 9, texture);
    double difference = -1, weight = -1;
    // (6, 4.5) is the middle of a 12 x 9 bitmap, so the two identical images lie exactly on top of
    // each other.
    patch.GetDifferenceAt(same, 6, 4.5, 1, difference, weight);
    EXPECT_EQ(difference, 0);
    EXPECT_EQ(weight, 11 * 8); // the other's last column and row are left out
    // Without any overlap the difference is 1, the worst value, and the weight 0 tells the caller
    // that nothing was compared. The huge coordinates further down must end the same way instead
    // of overflowing an integer.
    patch.GetDifferenceAt(same, 100, 4.5, 1, difference, weight);
    EXPECT_EQ(difference, 1.0);
    EXPECT_EQ(weight, 0);
    patch.GetDifferenceAt(same, -1e300, 1e300, 3, difference, weight);
    EXPECT_EQ(difference, 1.0);

    auto brighter = texture;
    for (double& v : brighter)
        v += 10;
    for (const TvkPixelFormat& format : {kRGB8, kRGBA8, kRGB16})
    {
        // 257 = 65535 / 255 carries a byte value to the same share of the 16-bit range. The
        // brightened texture ends at 190, so nothing clips and the difference stays 10 / 255 in
        // the three formats.
        const double scale = format.DataType() == vkpf16BitInt ? 257 : 1;
        auto scaled = brighter;
        for (double& v : scaled)
            v *= scale;
        TvkMemBitmap other = BitmapFromSamples(format, 12, 9, format.HasAlpha() ? WithAlpha(scaled, 255) : scaled);
        patch.GetDifferenceAt(other, 6, 4.5, 2, difference, weight);
        EXPECT_NEAR(difference, 10 / 255.0, 1e-6) << FormatName(format);
        ExpectIdle(other);
    }
    ExpectIdle(patch);
}

TEST(Measurement, MatchPatchFindsAShiftedBrighterPatch)
{
    const int width = 60, height = 50, cx = 30, cy = 24;
    const auto texture = Texture(width, height, 3, 2);
    TvkMemBitmap source = BitmapFromSamples(kRGB8, width, height, texture);
    // A 9 x 7 patch cut at offset (3, -2) and made 1.3 times brighter.
    std::vector<double> cut;
    // 4 and 3 are the half sizes of the 9 x 7 patch, 3 and -2 the shift. The patch's middle, u = 4
    // and v = 3, therefore comes from (33, 22). The texture ends at 180, and 1.3 * 180 = 234 still
    // fits a byte, so the cut isn't clipped.
    for (int v = 0; v < 7; ++v)
        for (int u = 0; u < 9; ++u)
            for (int c = 0; c < 3; ++c)
                cut.push_back(std::min(255.0, std::round(1.3 * texture[((cy - 3 - 2 + v) * width + cx - 4 + 3 + u) * 3 + c])));
    for (const TvkPixelFormat& format : {kRGB8, kRGB32F})
    {
        auto samples = cut;
        if (format.DataType() == vkpf32BitFloat)
            for (double& v : samples)
                v /= 255;
        TvkMemBitmap patch = BitmapFromSamples(format, 9, 7, samples);
        double score = 0;
        int x = 0, y = 0;
        source.MatchPatch(patch, cx, cy, 5, score, x, y);
        // The position is found although the patch is brighter, because the search evens out the
        // mean brightness before comparing. Rounding the brightened samples leaves small
        // differences, so the score is only bounded and not expected to be 0.
        EXPECT_EQ(x, cx + 3) << FormatName(format);
        EXPECT_EQ(y, cy - 2) << FormatName(format);
        EXPECT_GE(score, 0);
        EXPECT_LT(score, 0.3);
        ExpectIdle(patch);
    }
    ExpectIdle(source);
}

TEST(Measurement, MatchPatchEdgeCases)
{
    // An exact cut at the centre scores 0; on a flat image every candidate scores 0 and the first stays.
    const auto texture = Texture(30, 30, 3, 3);
    TvkMemBitmap source = BitmapFromSamples(kRGB8, 30, 30, texture);
    // The cut starts at (13, 13) and is 5 wide, so its middle is (15, 15), the centre of the
    // search.
    std::vector<double> cut;
    for (int v = 0; v < 5; ++v)
        for (int u = 0; u < 5; ++u)
            for (int c = 0; c < 3; ++c)
                cut.push_back(texture[((13 + v) * 30 + 13 + u) * 3 + c]);
    TvkMemBitmap patch = BitmapFromSamples(kRGB8, 5, 5, cut);
    double score = -5;
    int x = 0, y = 0;
    source.MatchPatch(patch, 15, 15, 3, score, x, y);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 15);
    TvkMemBitmap flat = BitmapFromSamples(kRGB8, 30, 30, std::vector<double>(2700, 90));
    TvkMemBitmap flatPatch = BitmapFromSamples(kRGB8, 5, 5, std::vector<double>(75, 90));
    // Candidates are tried from the top left, so the first of many equal ones is 15 - 3 = 12 in
    // both directions.
    flat.MatchPatch(flatPatch, 15, 15, 3, score, x, y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 12);

    TvkMemBitmap mono = BitmapFromSamples(kMono32F, 10, 10, std::vector<double>(100, 0.5));
    TvkMemBitmap tiny = BitmapFromSamples(kMono32F, 2, 2, {0.5, 0.4, 0.3, 0.2});
    // Four single-channel pixels weigh at most 4, under the minimum of 5, so no candidate counts.
    // The result is score -1 and the given centre, which also replaces the 12 left in x and y by
    // the search before.
    mono.MatchPatch(tiny, 4, 6, 2, score, x, y);
    EXPECT_EQ(score, -1.0);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 6);
}

// An alpha of 255 on both sides multiplies the summed differences and the summed weights by the
// same factor, which cancels in the score. Only rounding may separate the two results.
TEST(Measurement, OpaqueRgbaScoresAsItsRgbTwin)
{
    const auto a = Texture(40, 40, 3, 4), b = Texture(7, 7, 3, 5);
    TvkMemBitmap rgbSource = BitmapFromSamples(kRGB8, 40, 40, a), rgbPatch = BitmapFromSamples(kRGB8, 7, 7, b);
    TvkMemBitmap rgbaSource = BitmapFromSamples(kRGBA8, 40, 40, WithAlpha(a, 255));
    TvkMemBitmap rgbaPatch = BitmapFromSamples(kRGBA8, 7, 7, WithAlpha(b, 255));
    double s1 = 0, s2 = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    rgbSource.MatchPatch(rgbPatch, 20, 20, 6, s1, x1, y1);
    rgbaSource.MatchPatch(rgbaPatch, 20, 20, 6, s2, x2, y2);
    EXPECT_NEAR(s1, s2, 1e-9);
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
}

TEST(Measurement, LocalMaximaDocumentedCases)
{
    std::vector<double> zeros(25, 0);
    zeros[1 * 5 + 1] = zeros[1 * 5 + 2] = 1.0;
    TvkMemBitmap bitmap = BitmapFromSamples(kMono32F, 5, 5, zeros);
    // The list starts with a made-up entry, which has to be gone afterwards: the call replaces the
    // contents and doesn't append. Of the two equal neighbours at (1, 1) and (2, 1) only the first
    // is reported.
    std::vector<TvkLocalMaximum> maxima{{9, 9, 9}};
    bitmap.FindLocalMaxima(1, 0, maxima);
    ASSERT_EQ(maxima.size(), 1u);
    EXPECT_EQ(maxima[0].value, 1.0f);
    EXPECT_EQ(maxima[0].x, 1);
    EXPECT_EQ(maxima[0].y, 1);
    bitmap.FindLocalMaxima(1, 1.0f, maxima);
    EXPECT_TRUE(maxima.empty()); // equal to the threshold: no candidate
    // Messages are compared in full, so rewording one in the library means changing it here too.
    EXPECT_EQ(MessageOf([&] { bitmap.FindLocalMaxima(0, 0, maxima); }), "半径应该是正数");
    TvkMemBitmap colour;
    colour.SetSizeAndFormat(3, 3, kRGB32F, false);
    EXPECT_EQ(MessageOf([&] { colour.FindLocalMaxima(1, 0, maxima); }), "像素格式应该是 pfFloat!");
    ExpectIdle(bitmap);
    ExpectIdle(colour);
}

TEST(Measurement, EveryLocalMaximumIsItsCellsFirstAndUnbeatenAround)
{
    // The cells are 7 wide, and neither 67 nor 45 is a multiple of 7, so the last column and row
    // of cells are cut off and get tested as well.
    const int width = 67, height = 45, r = 3, cell = 2 * r + 1;
    std::mt19937 generator(8);
    std::vector<double> values(width * height);
    for (double& v : values)
        v = static_cast<int>(generator() % 50) / 10.0; // many ties
    TvkMemBitmap bitmap = BitmapFromSamples(kMono32F, width, height, values);
    std::vector<TvkLocalMaximum> maxima;
    bitmap.FindLocalMaxima(r, 0.5f, maxima);
    ASSERT_FALSE(maxima.empty());
    // The bitmap holds floats. Comparing its maxima with the unrounded doubles would make equal
    // samples look different.
    const auto at = [&](int x, int y) { return static_cast<float>(values[y * width + x]); };
    for (std::size_t i = 0; i < maxima.size(); ++i)
    {
        const TvkLocalMaximum& m = maxima[i];
        if (i > 0)
        {
            EXPECT_GE(maxima[i - 1].value, m.value);
        }
        // Integer division finds the cell's corner: x = 17 gives 17 / 7 * 7 = 14.
        const int left = m.x / cell * cell, top = m.y / cell * cell;
        for (int y = top; y < std::min(top + cell, height); ++y)
            for (int x = left; x < std::min(left + cell, width); ++x)
            {
                // Ties go to the first pixel in reading order. One before the maximum in its cell
                // must therefore be strictly lower, while a later one may be equal.
                const bool earlier = y < m.y || (y == m.y && x < m.x);
                ASSERT_TRUE(earlier ? at(x, y) < m.value : at(x, y) <= m.value) << x << ", " << y;
            }
        // The neighbourhood reaches across cell borders and is half open, from m.x - 3 to m.x + 2
        // and likewise in y. Equal values are allowed here, unlike earlier ones within the cell.
        for (int y = std::max(0, m.y - r); y < std::min(height, m.y + r); ++y)
            for (int x = std::max(0, m.x - r); x < std::min(width, m.x + r); ++x)
                ASSERT_LE(at(x, y), m.value);
    }
}

TEST(Measurement, AverageValue)
{
    TvkMemBitmap large;
    // 20 million pixels of 128 add up to 2.56e9, more than a signed 32-bit sum can hold, and the
    // tight tolerance would also expose a running float sum that loses precision.
    large.SetSizeAndFormat(5000, 4000, kGrey8, false);
    const std::vector<std::uint8_t> row(5000, 128);
    VisitRows(large, true, [&](int y, std::size_t) { large.WriteLine(y, row.data()); });
    EXPECT_NEAR(large.GetAverageValue(), 128 / 255.0, 1e-6);
    // With alpha 0 throughout, the total weight is 0. The mean is then defined as 0 instead of 0 /
    // 0.
    TvkMemBitmap transparent = BitmapFromSamples(kRGBA8, 2, 1, {255, 255, 255, 0, 9, 9, 9, 0});
    EXPECT_EQ(transparent.GetAverageValue(), 0.0f);
    // White with alpha 1 and black with alpha 13107 / 65535 = 0.2 give 1 / (1 + 0.2).
    TvkMemBitmap weighted = BitmapFromSamples(kGreyA16, 2, 1, {65535, 65535, 0, 13107});
    EXPECT_NEAR(weighted.GetAverageValue(), 1 / 1.2, 1e-6);
    ExpectIdle(large);
}

TEST(Measurement, PixelBilinear)
{
    TvkMemBitmap bitmap = BitmapFromSamples(kRGBA8, 3, 2, {0, 0, 0, 255, 255, 0, 0, 255, 51, 102, 153, 255,
                                                     0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255});
    float values[4];
    // There is no column 3 to mix with, so the last column stands in for it: 51 / 255 = 0.2 comes
    // back unchanged. Wrapping round to the black pixel at x = 0 would have halved it.
    bitmap.GetPixelBilinear(2.5, 0, values);
    EXPECT_FLOAT_EQ(values[0], 0.2f);
    EXPECT_FLOAT_EQ(values[1], 0.4f);
    EXPECT_FLOAT_EQ(values[3], 1.0f);
    bitmap.GetPixelBilinear(0.5, 0.5, values); // half of (0, 0), half of (1, 0); (0, 1) transparent; (1, 1) white
    // Each of the four pixels has a share of 0.25. Red comes from (1, 0) and (1, 1), and the sum
    // is divided by the opaque share of 0.75, so the transparent pixel doesn't darken the colour.
    EXPECT_FLOAT_EQ(values[0], (0.25f + 0.25f) / 0.75f);
    EXPECT_FLOAT_EQ(values[3], 0.75f);
    // Valid positions run from 0 up to but not including the width or height. Outside them four
    // zeros must overwrite the values of the previous call.
    for (const auto& [x, y] : {std::pair{-0.1, 0.0}, std::pair{3.0, 0.0}, std::pair{0.0, 2.0}})
    {
        bitmap.GetPixelBilinear(x, y, values);
        EXPECT_EQ(std::vector<float>(values, values + 4), std::vector<float>(4, 0.0f));
    }
    // The colour 9 under alpha 0 must not show through, and the division by a total alpha of 0 has
    // to be avoided.
    TvkMemBitmap clear = BitmapFromSamples(kRGBA8, 2, 2, {9, 9, 9, 0, 9, 9, 9, 0, 9, 9, 9, 0, 9, 9, 9, 0});
    clear.GetPixelBilinear(0.7, 0.2, values);
    EXPECT_EQ(std::vector<float>(values, values + 4), std::vector<float>(4, 0.0f));
    ExpectIdle(bitmap);
}
}
