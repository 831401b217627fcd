// Row latitudes, level halving and the row and column ranges of pyramid levels.
#include "TvkPyramidProjectionParams.h"

#include "TvkException.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

// Division by 2 rounding towards minus infinity, also for negative numbers. Geometry is
// worked out in 64 bits, so sums of positions and widths near the int32 limits cannot wrap.
std::int64_t FloorHalf(std::int64_t value)
{
    return value >= 0 ? value / 2 : -((1 - value) / 2);
}

// A range that leaves int32 cannot be represented in the level's coordinates.
std::int32_t CheckedInt32(std::int64_t value)
{
    TVK_ASSERT(value >= INT32_MIN && value <= INT32_MAX);
    return static_cast<std::int32_t>(value);
}

// Rows as int64, so that the last row of a bitmap of any int32 height has a latitude too.
double LatitudeOfRow(std::int64_t row, const TvkPyramidProjectionParams& params)
{
    if (params.full360width < 1 || params.horzstretchmode == vkhsNone)
        return 0.0;
    const double g = params.GetFull180Height();
    const double r = static_cast<double>(row + params.rowoffset) + 0.5;
    const double v = (0.5 * g - r) / g * kPi;
    switch (params.horzstretchmode)
    {
    case vkhsMercator:
        return 2.0 * std::atan(std::exp(v)) - kHalfPi;
    case vkhsCylindrical:
        return std::atan(v);
    default:
        return v;
    }
}
}

double RowToLatitude(std::int32_t row, const TvkPyramidProjectionParams& params)
{
    return LatitudeOfRow(row, params);
}

void HalveProjectionParams(TvkPyramidProjectionParams& params)
{
    if (params.full360width != 0)
    {
        params.full360width = static_cast<std::int32_t>(FloorHalf(std::int64_t{params.full360width} + 1));
        params.rowoffset = static_cast<std::int32_t>(FloorHalf(params.rowoffset));
    }
    else
    {
        params.rowoffset = 0;
    }
}

void GetReducedRowRange(std::int32_t sourceoffset, std::int32_t height, std::int32_t& firstRow,
                        std::int32_t& rowCount, const TvkPyramidProjectionParams& params)
{
    std::int64_t first;
    if (params.northpolewrap)
    {
        // Rows above the north pole are mirrored from the rows below it, which the source
        // holds only when it starts at the pole.
        if (sourceoffset != 0)
            ThrowAssertionFailure("sourceoffset == 0", "components/misc/TvkGaussianPyramid", 765);
        first = 0;
    }
    else
    {
        first = FloorHalf(std::int64_t{sourceoffset} - 1);
    }
    const std::int64_t sourceEnd = std::int64_t{sourceoffset} + height;
    // Past the south pole only rows whose centre row lies inside the source are produced.
    const std::int64_t end = FloorHalf(sourceEnd + (params.southpolewrap ? 1 : 3));
    firstRow = CheckedInt32(first);
    rowCount = CheckedInt32(end - first);
}

void GetReducedColumnRange(std::int32_t x, std::int32_t width, std::int32_t height, std::int32_t& firstColumn,
                           std::int32_t& columnCount, const TvkPyramidProjectionParams& params)
{
    const std::int32_t turn = params.full360width;
    std::int64_t extent = 5;
    if (turn > 0 && params.horzstretchmode != vkhsNone)
    {
        const double lat0 = LatitudeOfRow(0, params);
        const double lat1 = LatitudeOfRow(std::int64_t{height} - 1, params);
        double stretch = turn;
        const double smallestCosine = std::min(std::cos(lat0), std::cos(lat1));
        if (std::fabs(lat1 - lat0) < kPi && smallestCosine > 0.0)
            stretch = std::min(1.0 / smallestCosine, static_cast<double>(turn));
        // The stretched filter spans about 9 stretches; s <= turn keeps this inside int64.
        extent = static_cast<std::int64_t>(9.0 * stretch + 0.5);
    }
    const std::int64_t half = extent / 2;
    std::int64_t first = FloorHalf(std::int64_t{x} - half + 1);
    std::int64_t count = FloorHalf(std::int64_t{x} + width + half + 1) - first;
    if (turn > 0)
    {
        const std::int64_t nextTurn = (std::int64_t{turn} + 1) / 2;
        if (count >= nextTurn)
        {
            first = -8;
            count = nextTurn + 16;
        }
    }
    firstColumn = CheckedInt32(first);
    columnCount = CheckedInt32(count);
}

float GetLaplacianOffset(const TvkPixelFormat& format)
{
    // A format of any other data type, the unknown one included, gets the float value;
    // DataType() would refuse the unknown type, so it is read only once the type is known.
    TvkPixelFormat typeProbe = format;
    typeProbe.SetNumChannels(1);
    switch (typeProbe.IsValid() ? format.DataType() : vkpfUnknown)
    {
    case vkpf8BitInt:
        return 127.0f / 255.0f;
    case vkpf16BitInt:
        return 32767.0f / 65535.0f;
    default:
        return 0.5f;
    }
}
