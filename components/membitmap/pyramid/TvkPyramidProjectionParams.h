// The projection facts of one pyramid level and the row geometry that follows from them.
#pragma once

#include "TvkPixelFormat.h"

#include <cstdint>

// How a row of a level maps to latitude; any other value counts as vkhsEquirectangular.
enum TvkHorzStretchMode : std::int32_t
{
    vkhsNone = 0,
    vkhsEquirectangular = 1,
    vkhsCylindrical = 2,
    vkhsMercator = 3,
};

// One record per pyramid level; the default record neither wraps nor stretches.
struct TvkPyramidProjectionParams
{
    // Row 0 is the north pole of a full sphere: row -1-k stands for row k, reversed.
    bool northpolewrap = false;
    // The last row is the south pole: row H+k stands for row H-1-k, reversed.
    bool southpolewrap = false;
    std::int32_t horzstretchmode = vkhsNone;
    // Pixels of one 360-degree turn at this level; 0 = no wrap and no latitude.
    std::int32_t full360width = 0;
    // Row of the level's 180-degree frame at which the bitmap's row 0 lies; may be negative.
    std::int32_t rowoffset = 0;

    // Height of the 180-degree frame, which is also the next level's full360width.
    bool operator==(const TvkPyramidProjectionParams&) const = default;

    std::int32_t GetFull180Height() const { return static_cast<std::int32_t>((std::int64_t{full360width} + 1) / 2); }
};

// Latitude in radians of the centre of a row (any row, also outside the bitmap), positive
// towards row 0.
double RowToLatitude(std::int32_t row, const TvkPyramidProjectionParams& params);

// Turns the record into that of the next, half-size level.
void HalveProjectionParams(TvkPyramidProjectionParams& params);

// Rows of the next level that a reduce of rows [sourceoffset, sourceoffset + height) produces.
// With northpolewrap the source must start at row 0 (an assertion otherwise).
void GetReducedRowRange(std::int32_t sourceoffset, std::int32_t height, std::int32_t& firstRow,
                        std::int32_t& rowCount, const TvkPyramidProjectionParams& params);

// Columns of the next level that a reduce of columns [x, x + width) of a bitmap of the given
// height produces, widened by the latitude stretch of its outermost rows; a range covering the
// whole turn becomes the turn with 8 columns of margin at each end.
void GetReducedColumnRange(std::int32_t x, std::int32_t width, std::int32_t height, std::int32_t& firstColumn,
                           std::int32_t& columnCount, const TvkPyramidProjectionParams& params);

// The value that stands for zero in a Laplacian level, on the normalised scale.
float GetLaplacianOffset(const TvkPixelFormat& format);
