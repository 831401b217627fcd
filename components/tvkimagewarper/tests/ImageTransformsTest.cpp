// The transforms of a set of pictures, prepared once and shared by many points: every
// mapping equals, bit for bit, the one that prepares its transforms afresh.
#include "TvkImageTransforms.h"
#include "TvkPointMapping.h"

#include "WarpTestPictures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace
{
struct Lens
{
    const char* name;
    TvkWarpProjection projection;
    double hfov;
    double a, b, c, d, e;
};

// Each row is one picture of the set; the set mixes all of them, so that every pair of
// projections and lenses meets.
const Lens kLenses[] = {
    {"plain rectilinear", vkwpRectilinear, 60, 0, 0, 0, 0, 0},
    {"rectilinear with lens and shift", vkwpRectilinear, 75, 0.01, -0.03, 0.02, 12, -7},
    {"cylindrical", vkwpCylindrical, 90, 0, -0.01, 0, -5, 3},
    {"circular fisheye", vkwpCircularFisheye, 180, 0.02, -0.05, 0.01, 20, 15},
    {"full-frame fisheye", vkwpFullFrameFisheye, 150, -0.01, 0.02, -0.015, -9, 4},
    {"equirectangular", vkwpEquirectangular, 120, 0, 0, 0.005, 0, 8},
    {"stereographic", vkwpStereographic, 100, 0.005, 0, 0, 3, 0},
};

std::vector<TvkWarpImageParams> Pictures()
{
    std::vector<TvkWarpImageParams> pictures;
    int index = 0;
    for (const Lens& lens : kLenses)
    {
        TvkWarpImageParams picture = Picture(lens.projection, lens.hfov, 600, 400);
        picture.lensA = lens.a;
        picture.lensB = lens.b;
        picture.lensC = lens.c;
        picture.shiftD = lens.d;
        picture.shiftE = lens.e;
        // Neighbours overlap, and the orientations turn every axis.
        picture.yaw = -90 + 27.0 * index;
        picture.pitch = 9.0 * (index % 3) - 6;
        picture.roll = 4.0 * index - 10;
        pictures.push_back(picture);
        ++index;
    }
    return pictures;
}

std::uint64_t Bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

TEST(ImageTransforms, EveryPairMapsAsAFreshMapping)
{
    const std::vector<TvkWarpImageParams> pictures = Pictures();
    const int count = static_cast<int>(pictures.size());
    TvkImageTransforms transforms(pictures);
    int mapped = 0, failed = 0;
    // From the last picture backwards, so that transforms are first asked for in an order
    // other than the pictures'.
    for (int from = count - 1; from >= 0; --from)
        for (int to = 0; to < count; ++to)
            for (double x = 3.25; x < 600; x += 83)
                for (double y = 2.5; y < 400; y += 61)
                {
                    // Outputs that a failed mapping leaves alone must stay alike too.
                    double expectedX = -1, expectedY = -2, actualX = -1, actualY = -2;
                    const bool expected = MapPoint(pictures[from], pictures[to], x, y, expectedX, expectedY);
                    const bool actual = transforms.Map(from, to, x, y, actualX, actualY);
                    ASSERT_EQ(actual, expected) << kLenses[from].name << " to " << kLenses[to].name;
                    EXPECT_EQ(Bits(actualX), Bits(expectedX)) << kLenses[from].name << " to " << kLenses[to].name;
                    EXPECT_EQ(Bits(actualY), Bits(expectedY)) << kLenses[from].name << " to " << kLenses[to].name;
                    ++(expected ? mapped : failed);
                }
    // Both outcomes occur, so that both are compared.
    EXPECT_GT(mapped, 100);
    EXPECT_GT(failed, 10);
}

TEST(ImageTransforms, AnglesAsAFreshMapping)
{
    const std::vector<TvkWarpImageParams> pictures = Pictures();
    TvkImageTransforms transforms(pictures);
    for (size_t image = 0; image < pictures.size(); ++image)
        for (double x = -40.5; x < 700; x += 67)
            for (double y = -30.25; y < 480; y += 53)
            {
                double expectedLongitude = 5, expectedLatitude = 6, actualLongitude = 5, actualLatitude = 6;
                const bool expected = PixelToAngles(pictures[image], x, y, expectedLongitude, expectedLatitude);
                const bool actual =
                    transforms.ToAngles(static_cast<int>(image), x, y, actualLongitude, actualLatitude);
                ASSERT_EQ(actual, expected) << kLenses[image].name;
                EXPECT_EQ(Bits(actualLongitude), Bits(expectedLongitude)) << kLenses[image].name;
                EXPECT_EQ(Bits(actualLatitude), Bits(expectedLatitude)) << kLenses[image].name;
            }
}
} // namespace
