// Blend pyramid depth and the wrap information of full-circle panoramas.
#include "ProjectTestSupport.h"
#include "TorxPanoramaWrapInfo.h"

#include <gtest/gtest.h>

namespace
{
// One row of the table: the inputs, then the two results expected from ComputeBlendLevels. In the
// rows, n is log2 of x rounded to the nearest whole number (31.25 gives 4.97, so 5; 2500 gives
// 11.29, so 11), and where n is 2 or more, levels and extra add up to n.
struct LevelCase
{
    int outputWidth;
    int imageCount;
    double imageHfov;
    int levels;
    int extra;
};

TEST(BlendLevels, FollowTheMeanImageWidth)
{
    // Panorama hfov 360: an image of hfov h takes outputWidth * h / 360 pixels.
    const LevelCase cases[] = {
        {2000, 0, 0, 1, 0},       // no images: x = 1, n = 0
        {2000, 4, 90, 3, 2},      // x = min(250, 31.25): n = 5
        {100, 4, 360, 2, 1},      // x = min(12, 6.25): n = 3, extra = min(1, 1)
        {80000, 3, 180, 7, 4},    // x = min(10000, 2500): n = 11, extra capped at 4
        {64, 2, 360, 2, 0},       // x = min(8, 4): n = 2, extra = min(1, 0)
        {8, 2, 1, 1, 0},          // x below 1 counts as 1
    };
    for (const LevelCase& c : cases)
    {
        TorxProject project(false);
        project.outputSettings.hfov = 360;
        AddImages(project, c.imageCount);
        // With the same hfov on every image the mean width equals each image's own: 2000 * 90 /
        // 360 = 500 pixels, and 500 / 16 is the 31.25 of the second row. Without images the loop
        // does nothing and imageHfov has no effect.
        for (auto& image : project.images)
            image->lens.hfov = c.imageHfov;
        // No row expects -1, so a result left unwritten fails.
        int levels = -1;
        int extra = -1;
        ComputeBlendLevels(project, c.outputWidth, levels, extra);
        EXPECT_EQ(levels, c.levels) << c.outputWidth << " " << c.imageHfov;
        EXPECT_EQ(extra, c.extra) << c.outputWidth << " " << c.imageHfov;
    }
}

TvkWarpImageParams Panorama(TvkWarpProjection projection, double hfov, double width, double height)
{
    TvkWarpImageParams panorama;
    panorama.projection = projection;
    panorama.hfov = hfov;
    panorama.width = width;
    panorama.height = height;
    panorama.ResetCrop();
    return panorama;
}

TEST(PanoramaWrapInfo, OnlyFullCirclesWrap)
{
    struct Case
    {
        const char* name;
        TvkWarpImageParams panorama;
        // The size asked for, which may differ from the panorama's own; full360width is counted in
        // these pixels, so 3600 at half size becomes 1800.
        double width, height;
        TvkPyramidProjectionParams expected;
    };
    TvkWarpImageParams cropped = Panorama(vkwpEquirectangular, 360, 3600, 1600);
    // A sphere 3600 wide is 1800 high. These 1600 rows stop 100 short of each pole, so neither
    // pole wraps and the row offset is cropTop with its sign turned.
    cropped.cropTop = -100;
    cropped.cropBottom = 1700;
    TvkWarpImageParams halfTie = Panorama(vkwpCylindrical, 360, 3600, 1000);
    // Rounding halves away from zero would give an offset of 3 instead of 2.
    halfTie.cropTop = -2.5;
    const Case cases[] = {
        {"uncropped sphere", Panorama(vkwpEquirectangular, 360, 3600, 1800), 3600, 1800, {true, true, 1, 3600, 0}},
        {"sphere at half size", Panorama(vkwpEquirectangular, 360, 3600, 1800), 1800, 900, {true, true, 1, 1800, 0}},
        {"cropped sphere", cropped, 3600, 1600, {false, false, 1, 3600, 100}},
        {"359.98 degrees", Panorama(vkwpEquirectangular, 359.98, 3600, 1800), 3600, 1800, {}},
        {"cylinder", Panorama(vkwpCylindrical, 360, 3600, 1000), 3600, 1000, {false, false, 2, 3600, 0}},
        {"Mercator", Panorama(vkwpMercator, 360, 3000, 1000), 3000, 1000, {false, false, 3, 3000, 0}},
        {"rectilinear", Panorama(vkwpRectilinear, 360, 3000, 1000), 3000, 1000, {}},
        // -2.5 rounds to the even -2.
        {"tie in the row offset", halfTie, 3600, 1000, {false, false, 2, 3600, 2}},
    };
    for (const Case& c : cases)
    {
        TvkPyramidProjectionParams params;
        // A stale value that no case expects: it must be overwritten even when nothing wraps.
        params.rowoffset = 77;
        GetPanoramaWrapInfo(params, c.panorama, c.width, c.height);
        EXPECT_EQ(params.northpolewrap, c.expected.northpolewrap) << c.name;
        EXPECT_EQ(params.southpolewrap, c.expected.southpolewrap) << c.name;
        EXPECT_EQ(params.horzstretchmode, c.expected.horzstretchmode) << c.name;
        EXPECT_EQ(params.full360width, c.expected.full360width) << c.name;
        EXPECT_EQ(params.rowoffset, c.expected.rowoffset) << c.name;
    }
}

TEST(PanoramaWrapInfo, OfAProjectAtAnotherSize)
{
    TorxProject project(false);
    project.outputSettings.projection = 2;
    project.outputSettings.hfov = 360;
    project.outputWidth = 2000;
    project.outputHeight = 1000;
    TvkPyramidProjectionParams params;
    // The width passed in counts, not the project's 2000.
    GetProjectWrapInfo(params, project, 500, 250);
    EXPECT_EQ(params.horzstretchmode, 1);
    EXPECT_EQ(params.full360width, 500);
}
}
