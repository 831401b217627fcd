// The panorama leveller: angle wrapping, the subsets it tries, straightening a tilted row by
// its criteria and by line points, and the write-back to a live project.
#include "OptimizerTestSupport.h"
#include "TorxProject.h"
#include "TvkMatrix4.h"
#include "TvkPanoramaLeveler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kPitchTilt = 4;
constexpr double kRollTilt = -3;

// A row of images over span degrees of yaw, each turned by the common tilt.
std::vector<TvkWarpImageParams> TiltedRow(int count, double span, double pitchSpread = 0)
{
    std::vector<TvkWarpImageParams> row;
    for (int i = 0; i < count; ++i)
    {
        TvkWarpImageParams image = RingImage(-span / 2 + span * i / (count - 1), 0, 0, 40);
        image.pitch = pitchSpread * ((i % 3) - 1);
        RotateYawPitchRoll(image.yaw, image.pitch, image.roll, 0, kPitchTilt, kRollTilt, image.yaw, image.pitch,
                           image.roll);
        row.push_back(image);
    }
    return row;
}

TEST(PanoramaLeveler, WrapsDifferencesIntoHalfOpenRange)
{
    const std::pair<double, double> cases[] = {{350, -10}, {-180, -180}, {180, -180}, {179.5, 179.5}, {-540, -180},
                                               {725, 5}};
    for (auto [v, expected] : cases)
        EXPECT_EQ(TvkPanoramaLeveler::WrapAngle(v), expected) << v;
}

TEST(PanoramaLeveler, StraightensATiltedRowByItsCriteria)
{
    TvkPanoramaLeveler leveler;
    leveler.m_Images = TiltedRow(8, 170);
    EXPECT_TRUE(leveler.FindPlausibleLevel());
    EXPECT_TRUE(leveler.m_Selected.empty());
    for (const TvkWarpImageParams& image : leveler.m_Levelled)
    {
        EXPECT_NEAR(image.pitch, 0, 0.01);
        EXPECT_NEAR(image.roll, 0, 0.01);
    }

    // A spread of pitches of +-10 still straightens by equal pitch.
    leveler.m_Images = TiltedRow(8, 170, 10);
    leveler.m_Selected.clear();
    EXPECT_TRUE(leveler.FindLevel());
    EXPECT_EQ(leveler.m_Mode, lmEqualPitch);

    leveler.m_Images.resize(2);
    EXPECT_FALSE(leveler.FindLevel());
    EXPECT_FALSE(leveler.FindPlausibleLevel());
}

// A row over span degrees of yaw, untilted, every image at the same pitch.
std::vector<TvkWarpImageParams> LevelRow(int count, double span, double pitch)
{
    std::vector<TvkWarpImageParams> row;
    for (int i = 0; i < count; ++i)
        row.push_back(RingImage(-span / 2 + span * i / (count - 1), pitch, 0, 40));
    return row;
}

// A row whose span lies within an alignment's noise of a limit is judged as lying on it, so
// that a row shot at exactly 60 degrees is treated alike on every run: the rowA example's
// four shots 20 degrees apart come out at 59.975 or 60.013 as the points fall. A row clearly
// wider than 60 degrees is straightened by equal pitch, and the turn found takes out its
// tilt; a narrower one is not straightened at all (its pitches say too little about its roll),
// and the straighten command leaves it as it is.
TEST(PanoramaLeveler, SpansAtALimitAreJudgedAsTheLimit)
{
    const struct
    {
        const char* rule;
        double span;
        std::vector<TvkWarpImageParams> row;
        bool levelled;
        TvkLevelMode mode;
        double levelPitch; // of every straightened image
    } cases[] = {
        {"tilted row", 59.9, TiltedRow(4, 59.9), false, lmEqualRoll, 0},
        {"tilted row", 59.97, TiltedRow(4, 59.97), false, lmEqualRoll, 0},
        {"tilted row", 60.0, TiltedRow(4, 60.0), false, lmEqualRoll, 0},
        {"tilted row", 60.013, TiltedRow(4, 60.013), false, lmEqualRoll, 0},
        {"tilted row", 60.03, TiltedRow(4, 60.03), false, lmEqualRoll, 0},
        {"tilted row", 60.1, TiltedRow(4, 60.1), false, lmEqualRoll, 0},
        {"tilted row", 61, TiltedRow(4, 61), true, lmEqualPitch, 0},
        {"row looking up", 150.03, LevelRow(6, 150.03, 30), false, lmEqualRoll, 0},
        {"row looking up", 151, LevelRow(6, 151, 30), true, lmEqualPitch, 30},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rule << " " << c.span);
        TvkPanoramaLeveler leveler;
        leveler.m_Images = c.row;
        EXPECT_EQ(leveler.FindLevel(), c.levelled);
        EXPECT_EQ(leveler.m_Mode, c.mode);
        EXPECT_EQ(leveler.FindPlausibleLevel(), c.levelled);
        if (!c.levelled)
            continue;
        for (const TvkWarpImageParams& image : leveler.m_Levelled)
        {
            EXPECT_NEAR(image.pitch, c.levelPitch, 0.01);
            EXPECT_NEAR(image.roll, 0, 0.01);
        }
    }
}

TEST(PanoramaLeveler, LeavesOutTrailingImagesOnlyWhenSteep)
{
    for (auto [pitch, plausible] : {std::pair{60.0, true}, std::pair{-60.0, true}, std::pair{59.9, false}})
    {
        // Six level images and a last one that no common turn can bring to their pitch.
        TvkPanoramaLeveler leveler;
        for (int i = 0; i < 6; ++i)
            leveler.m_Images.push_back(RingImage(-85 + 34.0 * i, 0, 0, 40));
        leveler.m_Images.push_back(RingImage(0, pitch, 0, 40));
        EXPECT_EQ(leveler.FindPlausibleLevel(), plausible) << pitch;
    }
}

TEST(PanoramaLeveler, LineModeRecoversTheTilt)
{
    std::vector<TvkWarpImageParams> truth;
    for (int i = 0; i < 8; ++i)
        truth.push_back(RingImage(-85 + 170.0 * i / 7, 0, 0, 40));
    TvkPanoramaLeveler leveler;
    leveler.m_Images = TiltedRow(8, 170);
    auto addLine = [&](int image, int type, double lon1, double lat1, double lon2, double lat2) {
        TvkOptimizerControlPoint line;
        line.m_Image1 = line.m_Image2 = image;
        line.m_Type = type;
        double x1, y1, x2, y2;
        ASSERT_TRUE(AnglesToPixel(truth[image], lon1, lat1, x1, y1));
        ASSERT_TRUE(AnglesToPixel(truth[image], lon2, lat2, x2, y2));
        line.m_X1 = std::floor(x1);
        line.m_Y1 = std::floor(y1);
        line.m_X2 = std::floor(x2);
        line.m_Y2 = std::floor(y2);
        leveler.m_LineControlPoints.push_back(line);
    };
    for (int i = 0; i < 8; i += 2)
    {
        const double centre = truth[i].yaw * M_PI / 180;
        addLine(i, 1, centre + 0.1, 0.2, centre + 0.1, -0.2);
        addLine(i + 1, 2, centre - 0.2, 0.0, centre + 0.25, 0.0);
    }
    leveler.m_Mode = lmLineControlPoints;
    leveler.Level();
    for (size_t i = 0; i < truth.size(); ++i)
    {
        EXPECT_NEAR(leveler.m_Levelled[i].pitch, 0, 0.05) << i;
        EXPECT_NEAR(leveler.m_Levelled[i].roll, 0, 0.05) << i;
    }

    // Only the pitch: the roll stays 0.
    leveler.m_OptimizeRoll = false;
    leveler.Level();
    EXPECT_EQ(leveler.m_LevelRoll, 0);
    EXPECT_NE(leveler.m_LevelPitch, 0);
}

TEST(PanoramaLeveler, VerticalLineAcrossTheSeamTakesTheShortWay)
{
    TvkPanoramaLeveler leveler;
    leveler.m_Images = {RingImage(0, 0, 0, 40), RingImage(0, 0, 0, 40)};
    double x1, y1, x2, y2;
    leveler.m_Images[0].projection = leveler.m_Images[1].projection = vkwpEquirectangular;
    leveler.m_Images[0].hfov = leveler.m_Images[1].hfov = 360;
    ASSERT_TRUE(AnglesToPixel(leveler.m_Images[0], 3.1, 0, x1, y1));
    ASSERT_TRUE(AnglesToPixel(leveler.m_Images[1], -3.1, 0, x2, y2));
    TvkOptimizerControlPoint line;
    line.m_Image2 = 1;
    line.m_Type = 1;
    line.m_X1 = x1 - 0.5;
    line.m_Y1 = y1 - 0.5;
    line.m_X2 = x2 - 0.5;
    line.m_Y2 = y2 - 0.5;
    leveler.m_LineControlPoints = {line};
    leveler.m_Mode = lmLineControlPoints;
    leveler.m_OptimizePitch = leveler.m_OptimizeRoll = false;
    leveler.Level();
    EXPECT_NEAR(leveler.m_Error, 2 * M_PI - 6.2, 1e-9);
}

void RecordChange(void* userData, const void*)
{
    ++*static_cast<int*>(userData);
}

TEST(PanoramaLeveler, ApplyKeepsTheOptimisedFlagOfALiveProject)
{
    for (bool optimised : {true, false})
    {
        TorxProject project(true);
        for (int i = 0; i < 8; ++i)
        {
            TorxImage& image = *project.AppendImage();
            image.width = 1200;
            image.height = 900;
        }
        const std::vector<TvkWarpImageParams> row = TiltedRow(8, 170);
        for (int i = 0; i < 8; ++i)
        {
            project.images[i]->yaw = row[i].yaw;
            project.images[i]->pitch = row[i].pitch;
            project.images[i]->roll = row[i].roll;
        }
        project.hasBeenOptimized = optimised;
        int changes = 0;
        project.AddListener(&project.hasBeenOptimized, RecordChange, &changes);

        TvkPanoramaLeveler leveler;
        leveler.SetupFromProject(project, false);
        ASSERT_TRUE(leveler.FindPlausibleLevel());
        leveler.ApplyToProject(project);
        EXPECT_EQ(project.hasBeenOptimized, optimised);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_NEAR(project.images[i]->pitch, 0, 0.01);
            EXPECT_EQ(project.images[i]->yaw, leveler.m_Levelled[i].yaw);
        }
    }
}
} // namespace
