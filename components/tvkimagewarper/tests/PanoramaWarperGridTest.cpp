// The warper's planes and its adaptive source-coordinate grid: layout, node test, progress,
// short and odd strips, and accuracy against the double-precision point mapping.
#include "WarpTestPictures.h"
#include "WarpTestSupport.h"

#include "TvkException.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

namespace
{
using namespace warptest;

TEST(PanoramaWarper, PlanesAreAlignedAndKeptAtTheSameSize)
{
    TvkPanoramaWarper warper;
    warper.SetSize(0, 5);
    EXPECT_EQ(warper.RowX(0), nullptr);
    EXPECT_EQ(warper.GetWidth(), 0);
    const struct
    {
        int width;
        std::ptrdiff_t planeStride;
    } cases[] = {{1, 16}, {4, 16}, {5, 32}, {97, 400}};
    for (const auto& c : cases)
    {
        warper.SetSize(c.width, 3);
        EXPECT_EQ(warper.GetPlaneStride(), c.planeStride) << c.width;
        EXPECT_EQ(warper.GetRowStride(), 2 * c.planeStride);
        for (int r = 0; r < 3; ++r)
        {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(warper.RowX(r)) % 16, 0u);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(warper.RowY(r)) % 16, 0u);
        }
    }
    warper.RowX(2)[96] = 42.0f;
    warper.SetSize(97, 3);
    EXPECT_EQ(warper.RowX(2)[96], 42.0f) << "the same size keeps the planes";
}

TEST(PanoramaWarper, PlaneBeyondTheIntRangeRunsOutOfMemory)
{
    TvkPanoramaWarper warper;
    try
    {
        warper.Allocate(INT_MAX, 1, 4);
        FAIL() << "no exception";
    }
    catch (const TvkException& error)
    {
        EXPECT_EQ(std::string(error.GetMessage().utf8_str()), "内存溢出");
    }
    EXPECT_EQ(warper.GetWidth(), 0);
}

TEST(PanoramaWarper, IsBadNodeCases)
{
    const struct
    {
        float a, b, c;
        bool bad;
    } cases[] = {
        {10, 17, 22, false},           // inside [10.6, 21.4]
        {10, 22, 22, true},            // above 21.4
        {10, 11, 11.5f, false},        // deviation raised to 2
        {10, 10.6f, 22, false},        // on the lower edge (strict test)
        {10, 10.5f, 22, true},
        {1e10f, 1e10f, 1e10f, false},  // all not visible
        {1e10f, 5, 1e10f, true},       // visible between two not visible
        {5, 1e10f, 7, true},           // not visible between two visible
        {5, 6, 1e10f, true},           // beside the edge of the visible area
        {0, 2, 0, false},              // the raised deviation keeps it inside
        {0, 2.001f, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBadNode(c.a, c.b, c.c, 0.45f), c.bad) << c.a << " " << c.b << " " << c.c;
}

TvkWarpImageParams Equirectangular360(double width, double height)
{
    return Picture(vkwpEquirectangular, 360, width, height);
}

// A rectilinear camera looking 50 degrees down: the edge of what it can show crosses a
// 40 x 20 panorama diagonally between rows 5 and 15.
TransformPair PitchedRectilinear()
{
    TvkWarpImageParams source = Picture(vkwpRectilinear, 60, 300, 200);
    source.pitch = -50;
    return TransformPair(Equirectangular360(40, 20), source);
}

TEST(PanoramaWarper, ProgressStepsOfTheGridAndOfShortStrips)
{
    const TransformPair pair = PitchedRectilinear();
    TvkPanoramaWarper warper;
    const struct
    {
        int width, rows, step;
        std::vector<double> expected;
    } cases[] = {
        {40, 17, 8, {3, 51, 56, 91, 101}},
        {40, 5, 8, {3, 101}},  // two node rows: every pixel exactly
        {1, 17, 8, {3, 101}},
        {40, 17, 1, {3, 101}},
        {40, 17, -3, {3, 101}},
    };
    for (const auto& c : cases)
    {
        RecordingProgress progress;
        progress.Push();
        FillStrip(warper, pair, c.width, c.rows, c.step, 0, 0, &progress);
        EXPECT_EQ(progress.At(2), c.expected) << c.width << "x" << c.rows << " step " << c.step;
        EXPECT_EQ(progress.Depth(), 1);
        progress.Pop();
    }
    RecordingProgress progress;
    warper.SetSize(0, 4);
    warper.ComputeSourceCoordinates(&progress, pair.toSphere, pair.toSource, 8, 0, 0);
    EXPECT_EQ(progress.pushes, 0) << "an empty warper touches no progress";
    EXPECT_TRUE(progress.steps.empty());
}

// Strips of every height below two steps and every width up to half the panorama, at every
// row the panorama allows: the visible area at step 8 (and 2, and the odd steps 3, 5, 7) is
// exactly that at step 1.
TEST(PanoramaWarper, ShortAndOddStripsLoseNoPixel)
{
    const TransformPair pair = PitchedRectilinear();
    TvkPanoramaWarper exact, coarse;
    for (int step : {8, 2, 3, 5, 7})
        for (int rows = 1; rows <= 13; ++rows)
            for (int width = 1; width <= 20; ++width)
                for (int y0 = 0; y0 + rows <= 20; ++y0)
                {
                    FillStrip(exact, pair, width, rows, 1, 0, y0);
                    FillStrip(coarse, pair, width, rows, step, 0, y0);
                    ASSERT_EQ(InvisiblePixels(coarse), InvisiblePixels(exact))
                        << width << "x" << rows << " at row " << y0 << " step " << step;
                }
}

TEST(PanoramaWarper, StepsOfOneOrLessTransformEveryPixelExactly)
{
    const TransformPair pair = PitchedRectilinear();
    TvkPanoramaWarper one, other;
    FillStrip(one, pair, 33, 9, 1, 3, 4);
    for (int step : {0, -5})
    {
        FillStrip(other, pair, 33, 9, step, 3, 4);
        for (int r = 0; r < 9; ++r)
        {
            EXPECT_EQ(std::memcmp(one.RowX(r), other.RowX(r), 33 * sizeof(float)), 0) << step;
            EXPECT_EQ(std::memcmp(one.RowY(r), other.RowY(r), 33 * sizeof(float)), 0) << step;
        }
    }
}

// Pixels no node reaches (columns 91 to 96 with step 10) and the node pixels of a last row
// on a node row (8k + 1 rows with step 8) carry exact values, bit for bit.
TEST(PanoramaWarper, PixelsBeyondTheNodesAndLastNodeRowsAreExact)
{
    const TransformPair pair(Equirectangular360(400, 200), Picture(vkwpRectilinear, 90, 400, 300));
    TvkPanoramaWarper exact, coarse;
    FillStrip(exact, pair, 97, 23, 1, 150, 80);
    FillStrip(coarse, pair, 97, 23, 10, 150, 80);
    for (int r = 0; r < 23; ++r)
        for (int c = 91; c < 97; ++c)
        {
            EXPECT_EQ(coarse.RowX(r)[c], exact.RowX(r)[c]) << c << "," << r;
            EXPECT_EQ(coarse.RowY(r)[c], exact.RowY(r)[c]) << c << "," << r;
        }
    FillStrip(exact, pair, 97, 25, 1, 150, 80);
    FillStrip(coarse, pair, 97, 25, 8, 150, 80);
    for (int c = 0; c < 97; c += 8)
    {
        EXPECT_EQ(coarse.RowX(24)[c], exact.RowX(24)[c]) << c;
        EXPECT_EQ(coarse.RowY(24)[c], exact.RowY(24)[c]) << c;
    }
}

// The largest distance, over the pixels that the double mapping places inside the source,
// between the planes and that mapping; every such pixel must be visible in the planes.
double LargestError(const TvkPanoramaWarper& warper, const TransformPair& pair, const TvkWarpImageParams& source,
                    int x0, int y0)
{
    double largest = 0.0;
    for (int r = 0; r < warper.GetRows(); ++r)
        for (int c = 0; c < warper.GetWidth(); ++c)
        {
            double x, y;
            if (!MapPixelBetween(pair.exactToSphere, pair.exactToSource, x0 + c + 0.5, y0 + r + 0.5, x, y) ||
                !source.IsInsideCrop(x, y))
                continue;
            const double dx = warper.RowX(r)[c] - x;
            const double dy = warper.RowY(r)[c] - y;
            largest = std::max(largest, std::sqrt(dx * dx + dy * dy));
        }
    return largest;
}

// Panoramas about as detailed as their sources, strips around the source: the grid of
// step 8 interpolates within 0.05 pixels, the exact transform within 0.002.
TEST(PanoramaWarper, AgreesWithThePointMappingInEveryProjection)
{
    TvkWarpImageParams rowA = Picture(vkwpRectilinear, 40, 1200, 900);
    rowA.yaw = -30;
    TvkWarpImageParams rectilinear = Picture(vkwpRectilinear, 55, 1000, 750);
    rectilinear.yaw = 20;
    rectilinear.pitch = 10;
    rectilinear.roll = 3;
    rectilinear.lensB = -0.01;
    TvkWarpImageParams fisheye = Picture(vkwpCircularFisheye, 180, 800, 800);
    fisheye.pitch = -30;
    const struct
    {
        const char* name;
        TvkWarpImageParams panorama, source;
        int x0, width;
        std::vector<int> rows;
    } cases[] = {
        {"rowA into equirectangular, hfov 100", Picture(vkwpEquirectangular, 100, 2400, 1200), rowA, 0, 2400,
         {0, 560, 1119}},
        {"rectilinear into 360 equirectangular", Equirectangular360(6480, 3240), rectilinear, 2900, 1400,
         {1050, 1580, 2000}},
        {"fisheye into 360 equirectangular", Equirectangular360(1800, 900), fisheye, 0, 1800, {0, 420, 800}},
        {"rectilinear into cylindrical", Picture(vkwpCylindrical, 300, 5400, 2000), rectilinear, 2600, 1400,
         {500, 960, 1300}},
        {"fisheye into Mercator", Picture(vkwpMercator, 360, 1600, 1200), fisheye, 0, 1600, {0, 560, 1100}},
    };
    TvkPanoramaWarper warper;
    for (const auto& c : cases)
    {
        const TransformPair pair(c.panorama, c.source);
        for (int y0 : c.rows)
        {
            FillStrip(warper, pair, c.width, 81, 1, c.x0, y0);
            EXPECT_LT(LargestError(warper, pair, c.source, c.x0, y0), 2e-3) << c.name << " step 1 at " << y0;
            FillStrip(warper, pair, c.width, 81, 8, c.x0, y0);
            EXPECT_LT(LargestError(warper, pair, c.source, c.x0, y0), 0.05) << c.name << " step 8 at " << y0;
        }
    }
}
}
