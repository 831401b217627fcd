// The stretched reduce and expand of one row: where their outputs are centred and how they wrap.
#include "StretchedRowSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace stretchedtest;
using linetest::kRoutes;
using linetest::RouteName;
using linetest::RouteScope;

const TvkPixelFormat kRGBA32F(4, vkpf32BitFloat);

std::vector<Pixel> Reduce(const std::vector<Pixel>& source, int sourceX, int destinationX, int destinationWidth,
                          int wrapWidth, float stretch)
{
    std::vector<Pixel> destination(static_cast<std::size_t>(destinationWidth));
    TvkByteBuffer filterScratch, filteredRow;
    ReduceRowStretched(source.data(), destination.data(), kRGBA32F, &kRGBA32F, sourceX,
                       static_cast<int>(source.size()), destinationX, destinationWidth, wrapWidth, stretch,
                       filterScratch, filteredRow);
    return destination;
}

std::vector<Pixel> Expand(const std::vector<Pixel>& source, int sourceX, int destinationX, int destinationWidth,
                          int coarseFullWidth, float stretch)
{
    std::vector<Pixel> destination(static_cast<std::size_t>(destinationWidth));
    TvkByteBuffer doubledRow, filterScratch;
    ExpandRowStretched(source.data(), destination.data(), kRGBA32F, &kRGBA32F, sourceX,
                       static_cast<int>(source.size()), destinationX, destinationWidth, coarseFullWidth, stretch,
                       doubledRow, filterScratch);
    return destination;
}

// Destination pixel i is centred on source column 2 (destinationX + i); with destinationX = -8
// on a full turn, output 0 lies on column S - 16 across the seam.
TEST(ReduceRowStretched, KeepsEverySecondFilteredPixelAcrossTheSeam)
{
    const int S = 64;
    const float peak = 7.0f / 27.0f;
    for (Route route : kRoutes)
    {
        RouteScope scope(route);
        for (int column : {20, S - 16})
        {
            std::vector<Pixel> row(S, Pixel{0, 0, 0, 0});
            row[column] = {1, 1, 1, 1};
            const auto reduced = Reduce(row, 0, -8, S / 2 + 16, S, 1.0f);
            for (int i = 0; i < S / 2 + 16; ++i)
            {
                const int centre = (2 * (i - 8) + S) % S;
                // Every second tap of 1, 3, 6, 7, 6, 3, 1 over 27.
                const int distance = std::abs(centre - column);
                const float expected = distance == 0 ? peak : distance == 2 ? 3.0f / 27.0f : 0.0f;
                EXPECT_NEAR(reduced[i][3], expected, 1e-7)
                    << RouteName(route) << ", column " << column << ", output " << i;
            }
        }
    }
}

TEST(ReduceRowStretched, SourcePositionShiftsTheCentres)
{
    std::vector<Pixel> row(30, Pixel{0, 0, 0, 0});
    row[10] = {1, 1, 1, 1}; // column 13 of the level when the row starts at column 3
    for (Route route : kRoutes)
    {
        RouteScope scope(route);
        const auto reduced = Reduce(row, 3, 0, 15, 0, 1.0f);
        // Output 6 is centred on column 12, output 7 on column 14: one column from the pixel each.
        EXPECT_NEAR(reduced[6][3], 6.0f / 27.0f, 1e-7) << RouteName(route);
        EXPECT_NEAR(reduced[7][3], 6.0f / 27.0f, 1e-7) << RouteName(route);
        EXPECT_EQ(reduced[4][3], 0.0f) << RouteName(route);
    }
}

// A coarse row of the whole turn doubles and filters without a seam; one pixel narrower it is
// open at the end of the doubling, and the filter still wraps.
TEST(ExpandRowStretched, WrapsTheDoublingOnlyForAWholeTurn)
{
    const int turn = 20;
    const float v = 0.375f;
    for (Route route : kRoutes)
    {
        RouteScope scope(route);
        const auto whole = Expand(std::vector<Pixel>(turn, Pixel{v, v, v, 1}), 0, -8, 2 * turn + 16, turn, 1.0f);
        for (const Pixel& pixel : whole)
        {
            EXPECT_NEAR(pixel[3], 1.0f, 1e-6) << RouteName(route);
            EXPECT_NEAR(pixel[0], v, 1e-7) << RouteName(route);
        }
        const auto open = Expand(std::vector<Pixel>(turn - 1, Pixel{v, v, v, 1}), 0, -8, 2 * turn + 16, turn, 1.0f);
        // Fine column 10 is far from the gap; columns 39 and -1 are the same column of the turn.
        EXPECT_NEAR(open[18][3], 1.0f, 1e-6) << RouteName(route);
        EXPECT_LT(open[47][3], 0.9f) << RouteName(route);
        EXPECT_EQ(open[7], open[47]) << RouteName(route);
        EXPECT_NEAR(open[47][0], v, 1e-7) << RouteName(route);
    }
}

TEST(ExpandRowStretched, DestinationPositionShiftsTheCentres)
{
    std::vector<Pixel> row(10, Pixel{0, 0, 0, 0});
    row[4] = {1, 1, 1, 1}; // coarse column 6 when the row starts at column 2: fine column 12
    for (Route route : kRoutes)
    {
        RouteScope scope(route);
        const auto expanded = Expand(row, 2, 5, 15, 0, 1.0f);
        int brightest = 0;
        for (int i = 1; i < 15; ++i)
            if (expanded[i][3] > expanded[brightest][3])
                brightest = i;
        EXPECT_EQ(brightest, 12 - 5) << RouteName(route);
        EXPECT_EQ(expanded[brightest - 1][3], expanded[brightest + 1][3]) << RouteName(route);
    }
}
}
