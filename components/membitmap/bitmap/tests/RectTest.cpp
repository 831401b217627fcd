// Integer rectangles and FitSize: the documented cases, extreme edges, and a brute-force
// comparison of intersect, clip and subtract with pixel sets.
#include "TvkRect.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <random>
#include <set>
#include <utility>
#include <vector>

// gtest finds this by argument-dependent lookup, so it has to stay in TvkRect's own namespace and
// not move into the anonymous one below.
void PrintTo(const TvkRect& r, std::ostream* os)
{
    *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace
{
TEST(Rect, IntersectCases)
{
    // An empty intersection is expected as four zeros, whatever the inputs. The INT_MAX rows have
    // right edges beyond int: INT_MAX + 95 is the nearer one, and measured from INT_MAX - 2 that
    // leaves a width of 97.
    const struct
    {
        TvkRect a, b, expected;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {0, 0, 0, 0}},    // touching edges do not overlap
        {{0, 0, 10, 10}, {2, 3, 0, 4}, {0, 0, 0, 0}},     // empty b
        {{-5, -5, 10, 10}, {-10, 0, 30, 2}, {-5, 0, 10, 2}},
        {{INT_MAX - 5, 0, 100, 10}, {INT_MAX - 2, 0, 100, 10}, {INT_MAX - 2, 0, 97, 10}},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {-10, -10, 20, 20}, {-10, -10, 9, 9}},
        {{INT_MAX, 0, INT_MAX, 1}, {INT_MIN, 0, INT_MAX, 1}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        // The sevens reveal a field left unwritten when the result is empty. The address check
        // requires the returned reference to be the output argument itself.
        TvkRect result{7, 7, 7, 7};
        EXPECT_EQ(&TvkRect::Intersect(result, c.a, c.b), &result);
        EXPECT_EQ(result, c.expected);
    }
}

TEST(Rect, ClipToCases)
{
    // margins is clipped minus r, field by field: x going from -3 to 0 gives 3, width from 10 to 7
    // gives -3. The relation holds in the saturated row too, where the x margin stops at INT_MAX
    // and x becomes INT_MIN + INT_MAX = -1.
    const struct
    {
        TvkRect r, bounds, clipped, margins;
    } cases[] = {
        {{-3, 2, 10, 5}, {0, 0, 8, 8}, {0, 2, 7, 5}, {3, 0, -3, 0}},
        {{4, 4, 10, 10}, {0, 0, 8, 8}, {4, 4, 4, 4}, {0, 0, -6, -6}},
        {{-2, -2, 20, 20}, {0, 0, 8, 8}, {0, 0, 8, 8}, {2, 2, -12, -12}},
        {{1, 1, 2, 2}, {0, 0, 8, 8}, {1, 1, 2, 2}, {0, 0, 0, 0}},
        {{20, 0, 5, 5}, {0, 0, 8, 8}, {20, 0, -12, 5}, {0, 0, -17, 0}},  // wholly outside: empty
        // Differences beyond int saturate instead of overflowing.
        {{INT_MIN, 0, 10, 1}, {INT_MAX - 1, 0, 1, 1}, {-1, 0, INT_MIN + 10, 1}, {INT_MAX, 0, INT_MIN, 0}},
    };
    for (const auto& c : cases)
    {
        TvkRect r = c.r;
        TvkRect margins{9, 9, 9, 9};
        EXPECT_EQ(&TvkRect::ClipTo(margins, r, c.bounds), &margins);
        EXPECT_EQ(r, c.clipped);
        EXPECT_EQ(margins, c.margins);
    }
}

// Runs subtract on an output array prefilled with rubbish; the unused entries must come out zero.
template <class Subtract>
void ExpectPieces(Subtract subtract, const std::vector<TvkRect>& expected)
{
    TvkRect out[4];
    std::fill(out, out + 4, TvkRect{1, 1, 1, 1});
    const int count = subtract(out);
    // Has to be an assertion that returns, because the loop below indexes expected by any i below
    // count.
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], i < count ? expected[i] : TvkRect{}) << i;
}

TEST(Rect, SubtractCases)
{
    // The pieces come in the order top, left, right, bottom. Top and bottom take the full width of
    // a, left and right just the height of the overlap: in the first row the areas 20 + 8 + 16 +
    // 40 make 84, which is 100 less the 16 removed.
    const struct
    {
        TvkRect a, b;
        std::vector<TvkRect> expected;
    } cases[] = {
        {{0, 0, 10, 10}, {2, 2, 4, 4}, {{0, 0, 10, 2}, {0, 2, 2, 4}, {6, 2, 4, 4}, {0, 6, 10, 4}}},
        {{0, 0, 10, 10}, {5, 0, 5, 10}, {{0, 0, 5, 10}}},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, {}},
        {{0, 0, 10, 10}, {20, 20, 3, 3}, {{0, 0, 10, 10}}},
        {{0, 0, 10, 10}, {5, -5, 10, 10}, {{0, 0, 5, 5}, {0, 5, 10, 5}}},
        {{0, 0, 10, 10}, {-5, -5, 30, 30}, {}},
        {{INT_MAX - 10, 0, 100, 4}, {INT_MAX - 5, 0, 2, 4}, {{INT_MAX - 10, 0, 5, 4}, {INT_MAX - 3, 0, 93, 4}}},
    };
    for (const auto& c : cases)
    {
        ExpectPieces([&](TvkRect out[4]) { return TvkRect::Subtract(c.a, c.b, out); }, c.expected);
    }
}

// The margins around a drawn bitmap: the cut inside gives the four bands in order, a cut
// covering everything none, a cut outside the whole rectangle, and an empty rectangle none.
TEST(Rect, SubtractRectCases)
{
    // A cut without width removes nothing even when it lies inside, so {10, 10, 0, 5} gives back
    // the whole rectangle. A rectangle with a zero or negative size yields no piece even if the
    // cut misses it.
    const struct
    {
        TvkRect rect, cut;
        std::vector<TvkRect> expected;
    } cases[] = {
        {{0, 0, 200, 200}, {50, 60, 100, 80}, {{0, 0, 200, 60}, {0, 60, 50, 80}, {150, 60, 50, 80}, {0, 140, 200, 60}}},
        {{0, 0, 200, 200}, {0, 50, 200, 100}, {{0, 0, 200, 50}, {0, 150, 200, 50}}},
        {{0, 0, 200, 200}, {-10, -10, 400, 400}, {}},
        {{0, 0, 200, 200}, {300, 0, 10, 10}, {{0, 0, 200, 200}}},
        {{0, 0, 200, 200}, {10, 10, 0, 5}, {{0, 0, 200, 200}}},
        {{5, 5, 0, 10}, {0, 0, 20, 20}, {}},
        {{5, 5, 0, 10}, {100, 100, 1, 1}, {}},
        {{5, 5, 10, -1}, {100, 100, 1, 1}, {}},
    };
    for (const auto& c : cases)
    {
        ExpectPieces([&](TvkRect out[4]) { return SubtractRect(c.rect, c.cut, out); }, c.expected);
    }
}

TEST(Rect, GrowCases)
{
    // Grow adds the margin to the matching fields, so {1, 1, 4, 4} with {1, 0, -2, 0} becomes {2,
    // 1, 2, 4}. Sums beyond int stop at INT_MAX or INT_MIN, as the last row shows for each field.
    const struct
    {
        TvkRect r, margin, expected;
    } cases[] = {
        {{1, 1, 4, 4}, {1, 0, -2, 0}, {2, 1, 2, 4}},
        {{-3, 5, 2, 2}, {-1, -2, 4, 6}, {-4, 3, 6, 8}},
        {{INT_MAX - 1, INT_MIN + 1, 10, -10}, {5, -5, INT_MAX, INT_MIN}, {INT_MAX, INT_MIN, INT_MAX, INT_MIN}},
    };
    // Taken by value because Grow changes c.r in place and the table is const.
    for (auto c : cases)
    {
        EXPECT_EQ(&TvkRect::Grow(c.r, c.margin), &c.r);
        EXPECT_EQ(c.r, c.expected);
    }
}

using PixelSet = std::set<std::pair<int, int>>;

// A zero or negative size gives an empty set, so empty rectangles compare equal here wherever they
// lie.
PixelSet Pixels(const TvkRect& r)
{
    PixelSet pixels;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            pixels.insert({x, y});
    return pixels;
}

// The small ranges make overlaps, misses and empty or negative sizes all likely. The braces
// matter: they fix the order in which the four numbers are drawn, which a parenthesised argument
// list would not.
TvkRect RandomRect(std::mt19937& generator)
{
    std::uniform_int_distribution<int> position(-6, 6), size(-2, 9);
    return {position(generator), position(generator), size(generator), size(generator)};
}

// Every operation agrees with the set of pixels it should cover.
TEST(Rect, AgreesWithPixelSetsOnRandomRectangles)
{
    // A fixed seed repeats the same rectangles on each run, so a failure can be reproduced.
    std::mt19937 generator(1234);
    for (int i = 0; i < 4000; ++i)
    {
        const TvkRect a = RandomRect(generator), b = RandomRect(generator);
        const PixelSet pa = Pixels(a), pb = Pixels(b);
        // common and rest split the pixels of a by membership in b; they are what Intersect and
        // Subtract must cover.
        PixelSet common, rest;
        for (const auto& p : pa)
            (pb.count(p) ? common : rest).insert(p);

        TvkRect c;
        TvkRect::Intersect(c, a, b);
        EXPECT_EQ(Pixels(c), common);

        TvkRect out[4];
        const int count = TvkRect::Subtract(a, b, out);
        PixelSet covered;
        // total counts a pixel once per piece, covered once overall. Two pieces sharing one pixel
        // would still give the right set, but a total one too high.
        std::size_t total = 0;
        for (int k = 0; k < count; ++k)
        {
            const PixelSet region = Pixels(out[k]);
            total += region.size();
            covered.insert(region.begin(), region.end());
        }
        EXPECT_EQ(covered, rest);
        EXPECT_EQ(total, rest.size()) << "pieces overlap";

        TvkRect clipped = a, margins;
        TvkRect::ClipTo(margins, clipped, b);
        // Growing the original by the margins must lead back to the clipped rectangle, which ties
        // ClipTo and Grow together.
        TvkRect grown = a;
        EXPECT_EQ(TvkRect::Grow(grown, margins), clipped);
        EXPECT_EQ(Pixels(clipped), common);
    }
}

TEST(Rect, FitSizeCases)
{
    // The smaller of the two box-to-source ratios sets the scale: 4000 x 3000 in 200 x 200 uses
    // 0.05 and gives 200 x 150. An empty source fills the box, or gives 0 x 0 with noEnlarge, and
    // an empty box gives 0 x 0. In the last row half of INT_MAX is 1073741823.5, which rounds to
    // the even 1073741824.
    const struct
    {
        int srcWidth, srcHeight, boxWidth, boxHeight;
        bool noEnlarge;
        int width, height;
    } cases[] = {
        {4000, 3000, 200, 200, false, 200, 150},
        {3000, 4000, 200, 200, false, 150, 200},
        {100, 50, 200, 200, true, 100, 50},
        {100, 50, 200, 200, false, 200, 100},
        {0, 50, 200, 200, false, 200, 200},
        {0, 50, 200, 200, true, 0, 0},
        {100, 50, 0, 200, false, 0, 0},
        {100, 50, 200, -1, true, 0, 0},
        {100, 100, 200, 200, false, 200, 200},
        {300, 100, 200, 200, true, 200, 67},    // 66.67
        {8, 3, 4, 200, false, 4, 2},            // 1.5 rounds to even
        {8, 5, 4, 200, false, 4, 2},            // 2.5 rounds to even
        {16777217, 1, 100, 16777216, false, 100, 0},
        {1, 1, INT_MAX, INT_MAX, false, INT_MAX, INT_MAX},
        {1, 2, INT_MAX, INT_MAX, false, 1073741824, INT_MAX},
    };
    for (const auto& c : cases)
    {
        // No row expects -7, so an output that is not written fails the comparison.
        int width = -7, height = -7;
        FitSize(c.srcWidth, c.srcHeight, c.boxWidth, c.boxHeight, c.noEnlarge, width, height);
        EXPECT_EQ(width, c.width) << c.srcWidth << "x" << c.srcHeight << " in " << c.boxWidth << "x" << c.boxHeight;
        EXPECT_EQ(height, c.height) << c.srcWidth << "x" << c.srcHeight << " in " << c.boxWidth << "x" << c.boxHeight;
    }
}
}

namespace
{
struct CopyClip
{
    TvkRect rect;
    int dstX, dstY;
};

// ClipCopyRects changes its arguments in place. Taking them by value here leaves the caller's
// originals intact for comparison with the result.
CopyClip ClipCopy(TvkRect rect, int srcWidth, int srcHeight, int dstX, int dstY, int dstWidth, int dstHeight)
{
    ClipCopyRects(rect, srcWidth, srcHeight, dstX, dstY, dstWidth, dstHeight);
    return {rect, dstX, dstY};
}

TEST(Rect, ClipRectCases)
{
    // The offsets tell how far the left and top edges moved inwards: x = -5 gives 5, and the 15
    // columns left are cut to 10. In the last row the distance does not fit in an int and stops at
    // INT_MAX, while the right edge at -1 leaves a width of -1.
    const struct
    {
        TvkRect rect;
        int sizeWidth, sizeHeight;
        TvkRect expected;
        int offsetX, offsetY;
    } cases[] = {
        {{-5, 0, 20, 10}, 10, 10, {0, 0, 10, 10}, 5, 0},
        {{2, -3, 4, 4}, 10, 10, {2, 0, 4, 1}, 0, 3},
        {{8, 8, 5, 5}, 10, 10, {8, 8, 2, 2}, 0, 0},
        {{12, 0, 5, 5}, 10, 10, {12, 0, -2, 5}, 0, 0}, // beyond the right edge: negative width
        {{INT_MIN, 0, INT_MAX, 1}, 10, 10, {0, 0, -1, 1}, INT_MAX, 0},
    };
    for (const auto& c : cases)
    {
        TvkRect rect = c.rect;
        int offsetX = 0;
        int offsetY = 0;
        ClipRect(rect, c.sizeWidth, c.sizeHeight, offsetX, offsetY);
        EXPECT_EQ(rect, c.expected);
        EXPECT_EQ(offsetX, c.offsetX);
        EXPECT_EQ(offsetY, c.offsetY);
    }
}

// Every source pixel the clipped copy keeps lies inside both bitmaps, every pixel it drops
// lies outside one of them, and source and destination stay in step.
TEST(Rect, ClipCopyRectsAgreesWithPixelSets)
{
    std::mt19937 generator(11);
    // Positions reach beyond the bitmaps on both sides, and extents start at 0, so empty
    // rectangles and empty bitmaps occur as well.
    std::uniform_int_distribution<int> coordinate(-12, 12);
    std::uniform_int_distribution<int> extent(0, 14);
    for (int round = 0; round < 3000; ++round)
    {
        const TvkRect rect{coordinate(generator), coordinate(generator), extent(generator), extent(generator)};
        const int srcWidth = extent(generator), srcHeight = extent(generator);
        const int dstWidth = extent(generator), dstHeight = extent(generator);
        const int dstX = coordinate(generator), dstY = coordinate(generator);
        const CopyClip clipped = ClipCopy(rect, srcWidth, srcHeight, dstX, dstY, dstWidth, dstHeight);
        std::set<std::pair<int, int>> expected, kept;
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            for (int x = rect.x; x < rect.x + rect.width; ++x)
            {
                // A source pixel keeps its distance from the rectangle's corner when copied: with
                // rect.x = 2 and dstX = 5, column 4 lands in column 7.
                const int toX = dstX + x - rect.x, toY = dstY + y - rect.y;
                if (x >= 0 && y >= 0 && x < srcWidth && y < srcHeight && toX >= 0 && toY >= 0 && toX < dstWidth &&
                    toY < dstHeight)
                    expected.insert({x, y});
            }
        // The position of an empty result is not checked, since nothing is copied from it; kept
        // then stays empty and must match an empty expected set.
        if (!clipped.rect.IsEmpty())
        {
            EXPECT_EQ(clipped.dstX - clipped.rect.x, dstX - rect.x);
            EXPECT_EQ(clipped.dstY - clipped.rect.y, dstY - rect.y);
            for (int y = clipped.rect.y; y < clipped.rect.y + clipped.rect.height; ++y)
                for (int x = clipped.rect.x; x < clipped.rect.x + clipped.rect.width; ++x)
                    kept.insert({x, y});
        }
        // Stops at the first round that disagrees instead of reporting thousands of them.
        ASSERT_EQ(kept, expected) << "round " << round;
    }
}
}

TEST(Rect, IsFullRectCases)
{
    struct Case
    {
        TvkRect rect;
        int width, height;
        bool full;
    };
    // Covering the bitmap is not enough: {-1, 0, 61, 30} contains all of 60 x 30 and still is not
    // full. An empty rectangle at the origin is full for an empty bitmap.
    const std::vector<Case> cases = {
        {{0, 0, 60, 30}, 60, 30, true},   {{0, 0, 60, 29}, 60, 30, false}, {{1, 0, 59, 30}, 60, 30, false},
        {{-1, 0, 61, 30}, 60, 30, false}, {{0, 0, 61, 31}, 60, 30, false}, {{0, 0, 0, 0}, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsFullRect(c.rect, c.width, c.height), c.full) << testing::PrintToString(c.rect);
    }
}
