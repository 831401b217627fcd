// Row latitudes, level halving, the reduced row and column ranges and the Laplacian mid values.
#include "TvkPyramidProjectionParams.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace
{
// The pole flags come last and default to false, so a case names them only when pole handling
// matters to it.
TvkPyramidProjectionParams Level(std::int32_t mode, std::int32_t full360width, std::int32_t rowoffset,
                                 bool north = false, bool south = false)
{
    TvkPyramidProjectionParams params;
    params.northpolewrap = north;
    params.southpolewrap = south;
    params.horzstretchmode = mode;
    params.full360width = full360width;
    params.rowoffset = rowoffset;
    return params;
}

double Degrees(double radians)
{
    return radians * 180.0 / 3.141592653589793;
}

struct LatitudeCase
{
    const char* what;
    TvkPyramidProjectionParams params;
    std::int32_t row;
    double degrees;
    double tolerance; // half a unit of the last printed digit
};

TEST(PyramidProjectionParams, RowLatitudesInDegrees)
{
    // A turn of 1000 gives 500 rows of 0.36 degrees, sampled at their centres: row 0 lies at 90 -
    // 0.18 = 89.82 and row 249 at 90 - 249.5 * 0.36 = 0.18. Latitudes are not clamped at the
    // poles, so row -250 gives 179.82. In the last case row plus offset exceeds int32, and a
    // wrapped sum would miss -630.
    const LatitudeCase cases[] = {
        {"equirectangular top row", Level(1, 1000, 0), 0, 89.82, 0.005},
        {"equirectangular above the equator", Level(1, 1000, 0), 249, 0.18, 0.005},
        {"equirectangular below the equator", Level(1, 1000, 0), 250, -0.18, 0.005},
        {"equirectangular bottom row", Level(1, 1000, 0), 499, -89.82, 0.005},
        {"cylindrical top row", Level(2, 1000, 0), 0, 57.466, 0.0005},
        {"Mercator top row", Level(3, 1000, 0), 0, 66.441, 0.0005},
        {"offset -10 moves row 10 to the top", Level(1, 1000, -10), 10, 89.82, 0.005},
        {"mode 4 counts as equirectangular", Level(4, 1000, 0), 0, 89.82, 0.005},
        {"mode -1 counts as equirectangular", Level(-1, 1000, 0), 499, -89.82, 0.005},
        {"no turn", Level(1, 0, 0), 0, 0.0, 0.0},
        {"negative turn", Level(1, -1000, 0), 0, 0.0, 0.0},
        {"no stretch", Level(0, 1000, 0), 0, 0.0, 0.0},
        {"rows beyond the frame grow beyond the pole", Level(1, 1000, 0), -250, 179.82, 0.005},
        {"extreme row and offset", Level(1, INT32_MAX, INT32_MAX), INT32_MAX, -630.0, 0.005},
    };
    for (const LatitudeCase& c : cases)
        EXPECT_NEAR(Degrees(RowToLatitude(c.row, c.params)), c.degrees, c.tolerance) << c.what;
}

TEST(PyramidProjectionParams, AnOffsetShiftsRowsExactly)
{
    // The comparison is exact because row and offset count only through their sum, here 10 - 10 =
    // 0.
    for (std::int32_t mode : {1, 2, 3})
        EXPECT_EQ(RowToLatitude(10, Level(mode, 1000, -10)), RowToLatitude(0, Level(mode, 1000, 0))) << mode;
    // Other mode values are equirectangular, bit for bit.
    for (std::int32_t mode : {4, -1, INT32_MAX})
        EXPECT_EQ(RowToLatitude(123, Level(mode, 777, 5)), RowToLatitude(123, Level(1, 777, 5))) << mode;
}

struct HalvingCase
{
    std::int32_t full360width, rowoffset;
    std::int32_t halvedWidth, halvedOffset;
};

TEST(PyramidProjectionParams, HalvingFloorsTowardsMinusInfinity)
{
    // The width rounds up while the offset rounds down: 1001 and -3 become 501 and -2, where
    // truncating division would give -1 for the offset. Rounding up keeps a width of 1 at 1
    // however often it is halved. The int32 extremes catch an overflow when 1 is added before
    // halving.
    const HalvingCase cases[] = {
        {1001, -3, 501, -2},   {1000, 7, 500, 3},         {0, 7, 0, 0},
        {1000, -1, 500, -1},   {1000, -4, 500, -2},       {1, 0, 1, 0},
        {-3, 5, -1, 2},        {INT32_MAX, INT32_MIN, 1073741824, -1073741824},
        {INT32_MIN, INT32_MAX, -1073741824, 1073741823},
    };
    for (const HalvingCase& c : cases)
    {
        TvkPyramidProjectionParams params = Level(3, c.full360width, c.rowoffset, true, false);
        HalveProjectionParams(params);
        EXPECT_EQ(params.full360width, c.halvedWidth) << c.full360width << ", " << c.rowoffset;
        EXPECT_EQ(params.rowoffset, c.halvedOffset) << c.full360width << ", " << c.rowoffset;
        // Halving may change only the width and the offset; the mode and both pole flags carry
        // over to the next level.
        EXPECT_EQ(params.horzstretchmode, 3);
        EXPECT_TRUE(params.northpolewrap);
        EXPECT_FALSE(params.southpolewrap);
    }
    // The half-turn height rounds up as well, and must do so without overflowing at INT32_MAX.
    EXPECT_EQ(Level(0, 1001, 0).GetFull180Height(), 501);
    EXPECT_EQ(Level(0, INT32_MAX, 0).GetFull180Height(), 1073741824);
}

struct RangeCase
{
    const char* what;
    std::int32_t position, size;
    TvkPyramidProjectionParams params;
    std::int32_t first, count;
};

TEST(PyramidProjectionParams, ReducedRowRanges)
{
    // Without poles, the range holds each reduced row r whose centre 2r lies within two rows of a
    // source row. Source rows 0 to 9 give -1 to 5, so 7 rows; rows 5 to 14 give 2 to 8. A north
    // pole cuts off row -1 and a south pole cuts off row 5, leaving 0 to 4 when both are set.
    const RangeCase cases[] = {
        {"no poles", 0, 10, Level(0, 0, 0), -1, 7},
        {"both poles", 0, 10, Level(1, 1000, 0, true, true), 0, 5},
        {"north pole", 0, 10, Level(1, 1000, 0, true, false), 0, 6},
        {"south pole", 0, 10, Level(1, 1000, 0, false, true), -1, 6},
        {"offset 5", 5, 10, Level(0, 0, 0), 2, 7},
        {"negative offset", -5, 10, Level(0, 0, 0), -3, 7},
        {"near the upper int32 limit", INT32_MAX - 10, 10, Level(0, 0, 0), 1073741818, 7},
        {"near the lower int32 limit", INT32_MIN, 10, Level(0, 0, 0), -1073741825, 7},
        {"largest height", 0, INT32_MAX, Level(0, 0, 0), -1, 1073741826},
    };
    for (const RangeCase& c : cases)
    {
        // The start value matches no expected result, so an output that is never written fails the
        // case.
        std::int32_t first = 12345, count = 12345;
        GetReducedRowRange(c.position, c.size, first, count, c.params);
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
    }
}

TEST(PyramidProjectionParams, NorthPoleSourceMustStartAtTheFirstRow)
{
    std::int32_t first = 12345, count = 12345;
    try
    {
        // Position 3 contradicts the north pole flag, which requires the source to begin at row 0.
        GetReducedRowRange(3, 10, first, count, Level(1, 1000, 0, true, false));
        FAIL() << "no assertion";
    }
    catch (const TvkException& failure)
    {
        // The whole message is compared, so the condition text, the path and the number must all
        // stay in step with the assertion.
        EXPECT_EQ(failure.GetMessage(),
                  FormatAssertionFailure("sourceoffset == 0", "components/misc/TvkGaussianPyramid", 765));
    }
    // The check has to come before any output is written, so the caller's values survive the
    // exception.
    EXPECT_EQ(first, 12345);
    EXPECT_EQ(count, 12345);
}

struct ColumnCase
{
    const char* what;
    std::int32_t x, width, height;
    TvkPyramidProjectionParams params;
    std::int32_t first, count;
};

TEST(PyramidProjectionParams, ReducedColumnRanges)
{
    // Without a positive turn the columns follow the same rule as the rows: 0 to 99 give -1 to 50,
    // so 52. A whole turn gives the halved turn plus 8 columns on each side, 50 + 16 = 66, and
    // rows reaching the poles do the same even for a narrow source. Near the equator, columns 100
    // to 299 give 49 to 150 by the plain rule, widened by one on each side to 48 and 104.
    const ColumnCase cases[] = {
        {"no stretch, no wrap", 0, 100, 50, Level(0, 0, 0), -1, 52},
        {"no stretch, whole turn", 0, 100, 50, Level(0, 100, 0), -8, 66},
        {"rows near the equator", 100, 200, 10, Level(1, 1000, 240), 48, 104},
        {"full-height equirectangular level", 0, 1000, 500, Level(1, 1000, 0), -8, 516},
        {"rows beyond both poles", 0, 10, 2000, Level(1, 1000, -700), -8, 516},
        {"stretch without a turn", 0, 100, 50, Level(1, 0, 0), -1, 52},
        {"negative turn", 0, 100, 50, Level(1, -100, 0), -1, 52},
        {"mode 4 as equirectangular", 100, 200, 10, Level(4, 1000, 240), 48, 104},
        {"near the upper int32 limit", INT32_MAX - 100, 100, 1, Level(0, 0, 0), 1073741773, 52},
        {"near the lower int32 limit", INT32_MIN, 100, 1, Level(0, 0, 0), -1073741825, 52},
        {"largest width", 0, INT32_MAX, 1, Level(0, 0, 0), -1, 1073741826},
        {"largest turn", 0, 100, INT32_MAX, Level(1, INT32_MAX, 0), -8, 1073741840},
    };
    for (const ColumnCase& c : cases)
    {
        std::int32_t first = 12345, count = 12345;
        GetReducedColumnRange(c.x, c.width, c.height, first, count, c.params);
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
    }
}

TEST(PyramidProjectionParams, LaplacianOffsets)
{
    // Integer types use the largest whole code below the middle, 127 of 255 or 32767 of 65535,
    // instead of 0.5. The comparisons are exact, so the quotient must round to the same float.
    // Float, unknown and unlisted types all fall back to 0.5.
    EXPECT_EQ(GetLaplacianOffset({3, vkpf8BitInt}), 0.49803922f);
    EXPECT_EQ(GetLaplacianOffset({4, vkpf8BitInt}), static_cast<float>(127.0 / 255.0));
    EXPECT_EQ(GetLaplacianOffset({1, vkpf16BitInt}), 0.49999237f);
    EXPECT_EQ(GetLaplacianOffset({2, vkpf16BitInt}), static_cast<float>(32767.0 / 65535.0));
    EXPECT_EQ(GetLaplacianOffset({4, vkpf32BitFloat}), 0.5f);
    EXPECT_EQ(GetLaplacianOffset({3, vkpfUnknown}), 0.5f);
    EXPECT_EQ(GetLaplacianOffset({3, static_cast<TvkPixelDataType>(7)}), 0.5f);
}
}
