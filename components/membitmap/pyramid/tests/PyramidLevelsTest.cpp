// The pyramid level operations: level geometry, the poles, the full turn, band round trips,
// the refusals and the progress they report.
#include "LineConversionSupport.h"
#include "PyramidTestSupport.h"
#include "TvkPyramidLevelSupport.h"
#include "TvkStretchedRowKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace
{
using namespace bitmaptest;
using namespace pyramidtest;

struct ReducedRect
{
    TvkPyramidOrigin origin;
    int width, height;
};

// Runs a single reduce and hands back its geometry without the pixels.
ReducedRect Reduce(TvkMemBitmap source, TvkPyramidOrigin origin, const TvkPyramidProjectionParams& params)
{
    TvkMemBitmap destination;
    TvkPyramidOrigin destinationOrigin;
    TvkGaussianPyramid::ReduceBitmap(source, destination, nullptr, false, nullptr, origin, destinationOrigin, params);
    return {destinationOrigin, destination.GetWidth(), destination.GetHeight()};
}

// Coarse column k reads the fine columns 2k - 2 to 2k + 2 and exists if one of them does. For
// columns 0 to 9 that is k = -1 to 5, so 7 columns from -1. For 11 columns from 3 it is k = 1 to
// 7. A full turn of 2000 gives 1000 columns and 8 more on either side. With both poles the rows do
// not grow: rows 0 to 8 give 0 to 4.
TEST(PyramidLevels, ReducedRectanglesGrowByTheTapsWrapAndStopAtThePoles)
{
    TvkPyramidProjectionParams plain;
    TvkPyramidProjectionParams turn;
    turn.full360width = 2000;
    TvkPyramidProjectionParams poles;
    poles.northpolewrap = poles.southpolewrap = true;
    const struct
    {
        int width, height;
        TvkPyramidOrigin origin;
        TvkPyramidProjectionParams params;
        ReducedRect expected;
    } cases[] = {
        {10, 6, {0, 0}, plain, {{-1, -1}, 7, 5}},
        {11, 7, {3, -4}, plain, {{1, -3}, 7, 6}},
        {2000, 10, {0, 0}, turn, {{-8, -1}, 1016, 7}},
        {20, 9, {0, 0}, poles, {{-1, 0}, 12, 5}},
    };
    for (const auto& c : cases)
    {
        const ReducedRect got = Reduce(FloatImage(c.width, c.height, 1, [](int, int, int) { return 1.0f; }), c.origin,
                                       c.params);
        EXPECT_EQ(got.origin, c.expected.origin) << c.width << " x " << c.height;
        EXPECT_EQ(got.width, c.expected.width) << c.width << " x " << c.height;
        EXPECT_EQ(got.height, c.expected.height) << c.width << " x " << c.height;
    }
}

// The band is the source minus the expanded reduction, so expanding again and adding the band must
// cancel out. The second case starts at a negative odd column and an odd row, where the fine and
// coarse grids line up differently.
TEST(PyramidLevels, ABandTakesTheReducedImageBackToTheSource)
{
    const struct
    {
        int width, height;
        TvkPyramidOrigin origin;
        int stretchMode, fullTurn;
    } cases[] = {{37, 23, {0, 0}, 0, 0}, {40, 21, {-5, 7}, 0, 0}};
    for (const auto& c : cases)
    {
        TvkPyramidProjectionParams params;
        params.horzstretchmode = c.stretchMode;
        params.full360width = c.fullTurn;
        TvkMemBitmap source = SmoothImage(c.width, c.height);
        TvkMemBitmap reduced, band, restored;
        // The empty size is deliberate: the bitmap just tells the reduce which format the band
        // should have. Float keeps negative differences and avoids rounding to steps.
        band.SetSizeAndFormat(0, 0, 4, vkpf32BitFloat, false);
        TvkPyramidOrigin reducedOrigin;
        TvkGaussianPyramid::ReduceBitmap(source, reduced, &band, false, nullptr, c.origin, reducedOrigin, params);
        TvkGaussianPyramid::ExpandBitmap(reduced, restored, &band, false, reducedOrigin, c.origin, c.width, c.height,
                                         params, nullptr);
        const std::vector<float> want = FloatSamples(source);
        const std::vector<float> got = FloatSamples(restored);
        ASSERT_EQ(got.size(), want.size());
        // What remains is the single-precision rounding of one subtraction and one addition.
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 1e-5) << c.width << " x " << c.height << " sample " << i;
    }
}

// A whole turn of 64 columns, rows 2 .. 29 of its 32-row frame, on one route in one stretch
// mode: turning the input of a reduce or expand must turn its output.
class FullTurn : public testing::TestWithParam<std::tuple<linetest::Route, int>>
{
protected:
    static constexpr int kTurn = 64;
    static constexpr int kHeight = 28;
    // The weights sum to 16, so every use divides by 16.
    static constexpr float kWeights[] = {1, 4, 6, 4, 1};

    FullTurn() : m_Route(std::get<0>(GetParam()))
    {
        params.horzstretchmode = std::get<1>(GetParam());
        params.full360width = kTurn;
        // The stretch of a row depends on its place in the frame, so the bitmap's first row is
        // declared as frame row 2.
        params.rowoffset = 2;
    }

    // Opaque colours of column x (taken modulo period) of row y: a wave and a step pattern,
    // so that a turn by any number of columns changes them.
    static float Pattern(int x, int y, int c, int period)
    {
        if (c == 3)
            return 1.0f;
        // The remainder of a negative number is negative in C++, so the period is added before the
        // second remainder: with a period of 64, column -3 becomes 61.
        x = (x % period + period) % period;
        // The wave adds at most 0.25 and the steps at most 0.1 to 0.5, so the colours stay between
        // 0.15 and 0.85. The factor c + 1 gives each colour its own frequency.
        return 0.5f + 0.25f * std::sin(2 * std::numbers::pi_v<float> * (c + 1) * x / period + 0.3f * y) +
               0.05f * float((x * 7 + y * 3 + c) % 5 - 2);
    }

    // Columns [x0, x0 + width) of the pattern of the given period, turned by shift columns.
    static TvkMemBitmap Turned(int x0, int width, int height, int period, int shift)
    {
        // A negative x0 yields margins that already hold the wrapped columns, just as a reduced
        // level of a full turn has them.
        return pyramidtest::FloatImage(width, height, 4, [=](int x, int y, int c) {
            return Pattern(x0 + x + shift, y, c, period);
        });
    }

    // Row y of the pattern of the given period as three turns, from column -period on.
    static std::vector<float> ThreeTurns(int y, int period)
    {
        // Column x ends up at index 4 * (x + period), so callers add the period to find a column.
        std::vector<float> row;
        for (int x = -period; x < 2 * period; ++x)
            for (int c = 0; c < 4; ++c)
                row.push_back(Pattern(x, y, c, period));
        return row;
    }

    // Shared by the library call under test and the reference filters, so both see the same turn,
    // stretch and row offset.
    TvkPyramidProjectionParams params;

private:
    linetest::RouteScope m_Route;
};

// The turn's reduce and expand are its filters taken circularly: the test filters the turn
// repeated three times without wrap and keeps the middle copy. A stretched filter runs over the
// whole three turns, since its later box passes read only what the earlier ones wrote.
class FullTurnFilter : public FullTurn
{
protected:
    bool Stretched() const { return params.horzstretchmode != vkhsNone; }

    // Row y of the source reduced horizontally into the columns [x0, x0 + width) of the turn's
    // reduced level.
    std::vector<float> ReducedRow(int y, int x0, int width) const
    {
        // The columns run from -64 to 127. The widest request, coarse columns -8 to 39, reads -18
        // to 80 and so stays inside.
        const std::vector<float> row = ThreeTurns(y, kTurn);
        std::vector<float> out(4 * width);
        if (Stretched())
        {
            const TvkPixelFormat format(4, vkpf32BitFloat);
            // Three coarse turns of 32 columns, numbered from -32 to 63.
            std::vector<float> all(4 * 3 * kTurn / 2);
            TvkByteBuffer scratch1, scratch2;
            ReduceRowStretched(row.data(), all.data(), format, &format, -kTurn, 3 * kTurn, -kTurn / 2, 3 * kTurn / 2,
                               0, pyramidlevel::RowStretch(y, params), scratch1, scratch2);
            // Coarse column x0 lies 32 places after the start of the buffer, so x0 = -8 is copied
            // from place 24 on.
            std::copy_n(all.begin() + 4 * (x0 + kTurn / 2), out.size(), out.begin());
            return out;
        }
        // Coarse column k = x0 + i is centred on fine column 2k, and t - 2 runs over the two
        // neighbours on either side. The added turn moves column 0 to where the row stores it.
        for (int i = 0; i < width; ++i)
            for (int t = 0; t < 5; ++t)
                for (int c = 0; c < 4; ++c)
                    out[4 * i + c] += kWeights[t] / 16 * row[4 * (2 * (x0 + i) + t - 2 + kTurn) + c];
        return out;
    }

    // Three coarse turns expanded horizontally into row y of the whole finer turn (without
    // stretch 1-6-1 / 8 at even columns, 1-1 / 2 at odd ones).
    std::vector<float> ExpandedRow(const std::vector<float>& coarseThreeTurns, int y) const
    {
        // The coarse level also has a whole turn, in half as many columns.
        const int coarseTurn = kTurn / 2;
        std::vector<float> out(4 * kTurn);
        if (Stretched())
        {
            const TvkPixelFormat format(4, vkpf32BitFloat);
            std::vector<float> all(4 * 3 * kTurn);
            TvkByteBuffer scratch1, scratch2;
            ExpandRowStretched(coarseThreeTurns.data(), all.data(), format, &format, -coarseTurn, 3 * coarseTurn,
                               -kTurn, 3 * kTurn, 0, pyramidlevel::RowStretch(y, params), scratch1, scratch2);
            // The finer buffer begins one turn before column 0, so the middle copy starts after 64
            // pixels.
            std::copy_n(all.begin() + 4 * kTurn, out.size(), out.begin());
            return out;
        }
        for (int x = 0; x < kTurn; ++x)
            for (int c = 0; c < 4; ++c)
            {
                // Reads a coarse column by its number. Columns from -1 to 32 are asked for, and
                // the neighbouring copies supply the two outside the turn.
                auto at = [&](int column) { return coarseThreeTurns[4 * (column + coarseTurn) + c]; };
                // These are the five weights doubled and split by position: an even column meets
                // 1, 6, 1 and an odd one 4, 4, each set summing to 8.
                out[4 * x + c] = x % 2 == 0 ? (at(x / 2 - 1) + 6 * at(x / 2) + at(x / 2 + 1)) / 8
                                            : (at(x / 2) + at(x / 2 + 1)) / 2;
            }
        return out;
    }
};

// Reduced rows whose five source rows all lie in the bitmap are the repeated turn filtered.
TEST_P(FullTurnFilter, ReduceIsTheCircularFilter)
{
    TvkMemBitmap source = Turned(0, kTurn, kHeight, kTurn, 0), reduced;
    TvkPyramidOrigin origin;
    TvkGaussianPyramid::ReduceBitmap(source, reduced, nullptr, false, nullptr, {0, 0}, origin, params);
    // The loops below turn row and column numbers into indices with this origin, so a wrong one
    // ends the test here.
    ASSERT_EQ(origin, (TvkPyramidOrigin{-8, -1}));
    ASSERT_EQ(reduced.GetWidth(), kTurn / 2 + 16);
    const std::vector<float> got = pyramidtest::FloatSamples(reduced);
    // Row y reads the source rows 2y - 2 to 2y + 2. Starting at 1 and stopping at 12 keeps them
    // within 0 to 27, which leaves out the edge rows, where some taps have no row.
    for (int y = 1; 2 * y + 2 < kHeight; ++y)
    {
        std::vector<float> want(4 * reduced.GetWidth());
        for (int t = 0; t < 5; ++t)
        {
            // Every source row is reduced horizontally before the rows are added, because under a
            // stretch each of them has its own width factor.
            const std::vector<float> row = ReducedRow(2 * y + t - 2, origin.x, reduced.GetWidth());
            for (std::size_t i = 0; i < want.size(); ++i)
                want[i] += kWeights[t] / 16 * row[i];
        }
        // The bitmap's first row is row -1, so row y is found one row further down.
        for (std::size_t i = 0; i < want.size(); ++i)
            ASSERT_NEAR(got[(y - origin.y) * want.size() + i], want[i], 2e-6)
                << "row " << y << " column " << origin.x + int(i / 4) << " channel " << i % 4;
    }
}

// Finer rows whose coarse rows all lie in the bitmap are the repeated coarse turn expanded,
// from a coarse level with margins and from the bare coarse turn.
TEST_P(FullTurnFilter, ExpandIsTheCircularFilter)
{
    // The two extra rows make the coarse level run from row -1 to 14. The finer rows 0 to 27 ask
    // for exactly these, so no row of the result has to be left out.
    const int coarseTurn = kTurn / 2, coarseHeight = kHeight / 2 + 2;
    // With margins the wrapped columns are already in the bitmap. Without them the expand has to
    // fetch them from the other end of the turn by itself.
    for (const int margin : {8, 0})
    {
        SCOPED_TRACE(testing::Message() << "coarse margins of " << margin);
        TvkMemBitmap coarse = Turned(-margin, coarseTurn + 2 * margin, coarseHeight, coarseTurn, 0), fine;
        TvkGaussianPyramid::ExpandBitmap(coarse, fine, nullptr, false, {-margin, -1}, {0, 0}, kTurn, kHeight, params,
                                         nullptr);
        const std::vector<float> got = pyramidtest::FloatSamples(fine);
        for (int y = 0; y < kHeight; ++y)
        {
            // Coarse row k (from -1) lies at finer row 2k: an even row weighs 1, 6, 1, an odd one 1, 1.
            const int k = y / 2;
            using Taps = std::vector<std::pair<int, float>>;
            const Taps taps = y % 2 == 0 ? Taps{{k - 1, 0.125f}, {k, 0.75f}, {k + 1, 0.125f}} : Taps{{k, 0.5f}, {k + 1, 0.5f}};
            std::vector<float> vertical(4 * 3 * coarseTurn);
            for (const auto& [row, weight] : taps)
            {
                // The coarse bitmap starts at row -1, so coarse row k was drawn as pattern row k +
                // 1.
                const std::vector<float> turns = ThreeTurns(row + 1, coarseTurn);
                for (std::size_t i = 0; i < vertical.size(); ++i)
                    vertical[i] += weight * turns[i];
            }
            // Here the rows are added first: the stretch belongs to the finer row y, so one
            // horizontal pass with the factor of that row finishes the job.
            const std::vector<float> want = ExpandedRow(vertical, y);
            for (std::size_t i = 0; i < want.size(); ++i)
                ASSERT_NEAR(got[y * want.size() + i], want[i], 2e-6)
                    << "row " << y << " column " << i / 4 << " channel " << i % 4;
        }
    }
}

// Turning the source by two columns turns its reduced level, margins included, by one.
TEST_P(FullTurn, ReduceTurnsWithTheInput)
{
    // Reduces the pattern turned by the given number of columns and returns the samples of the
    // whole level.
    auto reduce = [&](int shift) {
        TvkMemBitmap source = Turned(0, kTurn, kHeight, kTurn, shift), reduced;
        TvkPyramidOrigin origin;
        TvkGaussianPyramid::ReduceBitmap(source, reduced, nullptr, false, nullptr, {0, 0}, origin, params);
        return pyramidtest::FloatSamples(reduced);
    };
    // Two fine columns are one coarse column. An odd shift would fall between coarse columns and
    // have no counterpart to compare.
    const std::vector<float> plain = reduce(0), turned = reduce(2);
    ASSERT_EQ(plain.size(), turned.size());
    const int width = kTurn / 2 + 16;
    // Column x of the turned level equals column x + 1 of the plain one. The last column has no
    // right neighbour in the bitmap and is left out.
    for (std::size_t y = 0; y < plain.size() / (4 * width); ++y)
        for (int x = 0; x + 1 < width; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(turned[4 * (y * width + x) + c], plain[4 * (y * width + x + 1) + c], 2e-6)
                    << "row " << y << " column " << x - 8 << " channel " << c;
}

// Turning the coarse level by one column turns its expansion by two, from a coarse level with
// margins and from the bare coarse turn.
TEST_P(FullTurn, ExpandTurnsWithTheInput)
{
    const int coarseTurn = kTurn / 2;
    for (const int margin : {8, 0})
    {
        SCOPED_TRACE(testing::Message() << "coarse margins of " << margin);
        auto expand = [&](int shift) {
            TvkMemBitmap coarse = Turned(-margin, coarseTurn + 2 * margin, kHeight / 2 + 2, coarseTurn, shift), fine;
            TvkGaussianPyramid::ExpandBitmap(coarse, fine, nullptr, false, {-margin, -1}, {0, 0}, kTurn, kHeight,
                                             params, nullptr);
            return pyramidtest::FloatSamples(fine);
        };
        const std::vector<float> plain = expand(0), turned = expand(1);
        ASSERT_EQ(plain.size(), turned.size());
        // The finer level has no margins, so the comparison wraps by itself: columns 62 and 63 of
        // the turned result are matched with 0 and 1 of the plain one.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kTurn; ++x)
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(turned[4 * (y * kTurn + x) + c], plain[4 * (y * kTurn + (x + 2) % kTurn) + c], 2e-6)
                        << "row " << y << " column " << x << " channel " << c;
    }
}

std::string RouteAndStretchName(const testing::TestParamInfo<std::tuple<linetest::Route, int>>& info)
{
    // The parts are joined by an underscore because gtest accepts just letters, digits and
    // underscores in these names.
    return std::string(linetest::RouteName(std::get<0>(info.param))) + "_mode" + std::to_string(std::get<1>(info.param));
}

// Runs every route with no stretch and with both projections, so the routes are also checked in
// the passes a stretch adds.
const auto kRoutesAndStretches = testing::Combine(testing::ValuesIn(linetest::kRoutes),
                                                  testing::Values(vkhsNone, vkhsEquirectangular, vkhsCylindrical));

INSTANTIATE_TEST_SUITE_P(RoutesAndStretches, FullTurnFilter, kRoutesAndStretches, RouteAndStretchName);

INSTANTIATE_TEST_SUITE_P(RoutesAndStretches, FullTurn, kRoutesAndStretches, RouteAndStretchName);

TEST(PyramidLevels, OneLevelOfTheMultiLevelFormsIsTheSingleStep)
{
    TvkMemBitmap source = SmoothImage(30, 20);
    TvkPyramidProjectionParams params;
    TvkMemBitmap single, multiple;
    TvkPyramidOrigin singleOrigin, multipleOrigin;
    TvkGaussianPyramid::ReduceBitmap(source, single, nullptr, false, nullptr, {2, 3}, singleOrigin, params);
    TvkGaussianPyramid::ReduceBitmapMultipleLevels(1, source, multiple, nullptr, false, nullptr, {2, 3},
                                                   multipleOrigin, params);
    // The multi-level form must come down to the same step, so positions and samples are compared
    // exactly, without tolerance.
    EXPECT_EQ(singleOrigin, multipleOrigin);
    EXPECT_EQ(FloatSamples(single), FloatSamples(multiple));
    TvkMemBitmap expanded1, expanded2;
    TvkGaussianPyramid::ExpandBitmap(single, expanded1, nullptr, false, singleOrigin, {2, 3}, 30, 20, params, nullptr);
    TvkGaussianPyramid::ExpandBitmapMultipleLevels(1, single, expanded2, nullptr, false, singleOrigin, {2, 3}, 30, 20,
                                                   params, nullptr);
    EXPECT_EQ(FloatSamples(expanded1), FloatSamples(expanded2));
}

// Several levels expanded onto a band store, in every format and on any number of workers, what
// the expands into a float level and the dithered band sum over it store, though the finest step
// adds the band as it expands and never holds that full-resolution float level.
TEST(PyramidLevels, SeveralLevelsExpandedOntoABandStoreTheExpandThenTheBandSum)
{
    constexpr int kWidth = 61, kHeight = 45;
    // Small signed colours like those of a real band, with an alpha that is not 0, so the sum
    // changes the fourth channel as well.
    TvkMemBitmap band = FloatImage(kWidth, kHeight, 4, [](int x, int y, int c) {
        return c == 3 ? 0.25f : 0.08f * std::sin(0.7f * x - 1.1f * y + float(c));
    });
    for (const int levels : {2, 3})
        for (const bool fullTurn : {false, true})
        {
            TvkPyramidProjectionParams params;
            params.full360width = fullTurn ? kWidth : 0;
            params.horzstretchmode = fullTurn ? vkhsEquirectangular : vkhsNone;
            int x = 3, y = 2, width = kWidth, height = kHeight;
            TvkPyramidProjectionParams coarseParams = params;
            for (int k = 0; k < levels; ++k)
            {
                // Follows the rectangle down level by level to learn the place and size the coarse
                // bitmap must have. The parameters are halved after each step, because a rectangle
                // is reduced with the parameters of the level it comes from.
                ReducePyramidRect(x, y, width, height, coarseParams);
                HalveProjectionParams(coarseParams);
            }
            TvkMemBitmap coarse = SmoothImage(width, height);
            for (const TvkPixelDataType type : {vkpf8BitInt, vkpf16BitInt, vkpf32BitFloat})
                for (const int threads : {1, 3})
                {
                    SCOPED_TRACE(testing::Message() << levels << " levels, full turn " << fullTurn << ", type " << type
                                                    << ", " << threads << " workers");
                    // The reference takes two steps: expand into a float bitmap of full size, then
                    // add the band with dithering into the wanted type.
                    TvkMemBitmap expanded;
                    expanded.SetSizeAndFormat(0, 0, 4, vkpf32BitFloat, false);
                    TvkGaussianPyramid::ExpandBitmapMultipleLevels(levels, coarse, expanded, nullptr, true, {x, y},
                                                                   {3, 2}, kWidth, kHeight, params, nullptr, threads);
                    TvkMemBitmap want;
                    want.SetSizeAndFormat(0, 0, 4, type, false);
                    TvkGaussianPyramid::AddOrSubtractBitmap(band, expanded, want, false, true, nullptr, threads);
                    TvkMemBitmap got;
                    // The type of this empty bitmap selects the format of the result.
                    got.SetSizeAndFormat(0, 0, 4, type, false);
                    TvkGaussianPyramid::ExpandBitmapMultipleLevels(levels, coarse, got, &band, true, {x, y}, {3, 2},
                                                                   kWidth, kHeight, params, nullptr, threads);
                    // Exact bytes are demanded, so the dither offsets must not depend on how the
                    // rows are shared out among the workers.
                    EXPECT_EQ(ReadPixels(got), ReadPixels(want));
                }
        }
}

// Several levels reduced with a band store, in every format and on any number of workers, the
// band that the expand of the reduced level into the source's format and the undithered band
// difference over it store, though the finest expand is taken from the source row by row and
// never held as a bitmap; also for one row, one column and odd sizes far below the halvings.
TEST(PyramidLevels, SeveralLevelsReducedWithABandStoreTheExpandThenTheBandDifference)
{
    // Six levels halve even the largest of these sizes to about one pixel before the taps widen
    // it, and 8 workers outnumber the rows of some levels.
    const struct
    {
        int width, height;
    } sizes[] = {{61, 45}, {1, 37}, {53, 1}, {7, 9}};
    const TvkPyramidOrigin origin{3, 2};
    for (const auto& size : sizes)
        for (const int levels : {2, 3, 6})
            for (const bool fullTurn : {false, true})
                for (const TvkPixelDataType type : {vkpf8BitInt, vkpf16BitInt, vkpf32BitFloat})
                    for (const int threads : {1, 3, 8})
                    {
                        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", " << levels
                                                        << " levels, full turn " << fullTurn << ", type " << type
                                                        << ", " << threads << " workers");
                        TvkPyramidProjectionParams params;
                        params.full360width = fullTurn ? size.width : 0;
                        params.horzstretchmode = fullTurn ? vkhsEquirectangular : vkhsNone;
                        const TvkPixelFormat format(4, type);
                        TvkMemBitmap source;
                        FillRandomly(source, size.width, size.height, format, 11);
                        // Reduced level and band start out empty and carry the source's format, so
                        // integer types also go through their rounding here.
                        TvkMemBitmap reduced = EmptyBitmap(format);
                        TvkMemBitmap band = EmptyBitmap(format);
                        TvkPyramidOrigin reducedOrigin;
                        TvkGaussianPyramid::ReduceBitmapMultipleLevels(levels, source, reduced, &band, true, nullptr,
                                                                       origin, reducedOrigin, params, threads);

                        // The same reduction without a band. Asking for a band must change neither
                        // the origin nor a byte of the reduced level.
                        TvkMemBitmap alone = EmptyBitmap(format);
                        TvkPyramidOrigin aloneOrigin;
                        TvkGaussianPyramid::ReduceBitmapMultipleLevels(levels, source, alone, nullptr, true, nullptr,
                                                                       origin, aloneOrigin, params, threads);
                        TvkMemBitmap expanded = EmptyBitmap(format);
                        // Expands into the source's format rather than float, so its rounding is
                        // part of the band that is expected.
                        TvkGaussianPyramid::ExpandBitmapMultipleLevels(levels, alone, expanded, nullptr, true,
                                                                       aloneOrigin, origin, size.width, size.height,
                                                                       params, nullptr, threads);
                        TvkMemBitmap want = EmptyBitmap(format);
                        // The flags ask for the difference of source and expansion without
                        // dithering.
                        TvkGaussianPyramid::AddOrSubtractBitmap(source, expanded, want, true, false, nullptr, threads);
                        EXPECT_EQ(reducedOrigin, aloneOrigin);
                        EXPECT_EQ(ReadPixels(reduced), ReadPixels(alone));
                        EXPECT_EQ(ReadPixels(band), ReadPixels(want));
                    }
}

// Compares one call over two levels with two chained calls. Neither turn nor stretch nor pole is
// set, so the same parameters serve both steps.
TEST(PyramidLevels, TwoLevelsReduceLikeTwoSingleSteps)
{
    TvkMemBitmap source = SmoothImage(45, 33);
    TvkPyramidProjectionParams params;
    TvkMemBitmap once, twice, multiple;
    TvkPyramidOrigin onceOrigin, twiceOrigin, multipleOrigin;
    TvkGaussianPyramid::ReduceBitmap(source, once, nullptr, false, nullptr, {0, 0}, onceOrigin, params);
    // The second step must get the origin of the first. Columns -1 to 23 reduce to 14 columns;
    // passing 0 instead would shift them to 0 to 24, pair them differently and give 15.
    TvkGaussianPyramid::ReduceBitmap(once, twice, nullptr, false, nullptr, onceOrigin, twiceOrigin, params);
    TvkGaussianPyramid::ReduceBitmapMultipleLevels(2, source, multiple, nullptr, false, nullptr, {0, 0},
                                                   multipleOrigin, params);
    EXPECT_EQ(twiceOrigin, multipleOrigin);
    EXPECT_EQ(FloatSamples(twice), FloatSamples(multiple));
}

TEST(PyramidLevels, RefusalsNameTheirConditionBeforeAnyOutputChanges)
{
    TvkPyramidProjectionParams params;
    TvkPyramidProjectionParams northPole;
    northPole.northpolewrap = true;
    TvkMemBitmap source = SmoothImage(10, 6);
    TvkMemBitmap other = SmoothImage(9, 5);
    // Its unusual size of 3 x 3 is the mark that shows whether a refused call has already resized
    // it.
    TvkMemBitmap output = SmoothImage(3, 3);
    TvkMemBitmap greyBand = FloatImage(10, 6, 1, [](int, int, int) { return 0.5f; });
    // The width fits and just the height is wrong, so the check of the height is reached. The 9 x
    // 5 bitmap fails in both and is refused for its width.
    TvkMemBitmap smallBand = SmoothImage(10, 5);
    // Matches the source in size, so the case that sums into its own operand can fail for nothing
    // but the shared bitmap.
    TvkMemBitmap twin = SmoothImage(10, 6);
    // Rows without pixels: mapping one gave a null row, which crashed every pass over it.
    TvkMemBitmap noColumns = EmptyBitmap(TvkPixelFormat(4, vkpf32BitFloat));
    noColumns.SetSizeAndFormat(0, 6, 4, vkpf32BitFloat, false);
    TvkPyramidOrigin origin;
    const struct
    {
        const char* what;
        // Captures the bitmaps above by reference. The cases run one after another on the same
        // objects, so each refusal must leave them as they were for the next.
        std::function<void()> call;
        // A part of the expected message; the text around it is not compared.
        std::string message;
        bool outputKept;
    } cases[] = {
        {"no levels", [&] { TvkGaussianPyramid::ReduceBitmapMultipleLevels(0, source, output, nullptr, false, nullptr, {0, 0}, origin, params); },
         "numlevels >= 1", true},
        {"no levels to expand", [&] { TvkGaussianPyramid::ExpandBitmapMultipleLevels(0, source, output, nullptr, false, {0, 0}, {0, 0}, 4, 4, params, nullptr); },
         "numlevels >= 1", true},
        {"other width and height", [&] { TvkGaussianPyramid::AddOrSubtractBitmap(source, other, output, true, false, nullptr); },
         "source2bmp->GetWidth() == width", true},
        {"other height", [&] { TvkGaussianPyramid::AddOrSubtractBitmap(source, smallBand, output, true, false, nullptr); },
         "source2bmp->GetHeight() == height", true},
        {"north pole below row 0", [&] { TvkGaussianPyramid::ReduceBitmap(source, output, nullptr, false, nullptr, {0, 1}, origin, northPole); },
         "sourceoffset == 0", true},
        {"band size", [&] { TvkGaussianPyramid::ExpandBitmap(other, output, &smallBand, false, {0, 0}, {0, 0}, 10, 6, params, nullptr); },
         "ExpandBitmap: 错误的拉普拉斯尺寸", true},
        {"band channels", [&] { TvkGaussianPyramid::ExpandBitmap(other, output, &greyBand, false, {0, 0}, {0, 0}, 10, 6, params, nullptr); },
         "ExpandBitmap: 错误的拉普拉期数字通道", true},
        {"output is the source", [&] { TvkGaussianPyramid::ReduceBitmap(output, output, nullptr, false, nullptr, {0, 0}, origin, params); },
         "destination != source", true},
        {"band is the destination", [&] { TvkGaussianPyramid::ExpandBitmap(other, output, &output, false, {0, 0}, {0, 0}, 3, 3, params, nullptr); },
         "destination != band", true},
        {"sum into its own band", [&] { TvkGaussianPyramid::AddOrSubtractBitmap(source, twin, source, false, true, nullptr); },
         "destination != source1", true},
        {"expand into no columns", [&] { TvkGaussianPyramid::ExpandBitmap(other, output, nullptr, false, {0, 0}, {0, 0}, 0, 6, params, nullptr); },
         "位图尺寸不能为零!", true},
        {"expand into a negative height", [&] { TvkGaussianPyramid::ExpandBitmap(other, output, nullptr, false, {0, 0}, {0, 0}, 10, -2, params, nullptr); },
         "位图尺寸不能为负数!", true},
        {"minuend of no columns", [&] { TvkGaussianPyramid::SubtractExpandedBitmap(other, noColumns, output, {0, 0}, {0, 0}, params, nullptr); },
         "位图尺寸不能为零!", true},
        {"reduce of no columns", [&] { TvkGaussianPyramid::ReduceBitmap(noColumns, output, nullptr, false, nullptr, {0, 0}, origin, params); },
         "位图尺寸不能为零!", true},
        {"pyramid of no columns", [&] {
             // A whole build must refuse the same empty bitmap, not just the single operations.
             TvkPyramidBuildArguments arguments;
             arguments.bitmap = noColumns;
             TvkGaussianPyramid().Build(arguments);
         },
         "位图尺寸不能为零!", true},
    };
    // After each refusal the output must still be 3 wide, and neither bitmap may be left in use.
    for (const auto& c : cases)
    {
        const std::string message = MessageOf(c.call);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(output.GetWidth(), 3) << c.what;
        ExpectIdle(source);
        ExpectIdle(output);
    }
}

TEST(PyramidLevels, ReduceProgressRisesEvenlyToAHundred)
{
    CountedProgress counted;
    std::vector<int> percents;
    // The callback gets the list through its data pointer, since a lambda with captures could not
    // be passed as a plain function pointer.
    counted.progress->SetPercentCallback(
        [](void* data, TvkMultiLevelProgress*, int percent) { static_cast<std::vector<int>*>(data)->push_back(percent); },
        &percents);
    TvkMemBitmap source = SmoothImage(8, 10);
    TvkMemBitmap destination;
    TvkPyramidOrigin origin;
    TvkGaussianPyramid::ReduceBitmap(source, destination, nullptr, false, counted.progress.get(), {0, 0}, origin,
                                     TvkPyramidProjectionParams());
    EXPECT_EQ(counted.Depth(), 1u) << "the operation closes its own level";
    // Band rows -8 .. 9: nine iterations of two rows, the first ending at 100 / 18 per cent
    // (each step reports where the one before it ended).
    ASSERT_GE(percents.size(), 9u);
    EXPECT_EQ(percents.front(), 0);
    // The exact share is 5.56 per cent. The callback delivers whole numbers, so a tolerance of 1
    // accepts 5 as well as 6.
    EXPECT_NEAR(percents[1], 100.0 / 18, 1.0);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // A step reports where the one before it ended, so the last value may stay short of 100 and is
    // checked for the upper limit alone.
    EXPECT_LE(percents.back(), 100);
}
}
