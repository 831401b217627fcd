// Refinement of generated points: the hand-over to the optimiser model with linked images and
// position sets, and the fine-tuning of second ends on a rowA pair.
#include "../../../examples/SceneErrors.h"
#include "GeneratorTestSupport.h"
#include "TacpGenerator.h"
#include "TvkParameterUncertainty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace rowa;

TvkOptimizerControlPoint PointBetween(int first, int second)
{
    TvkOptimizerControlPoint point;
    point.m_Image1 = first;
    point.m_Image2 = second;
    point.m_X1 = 10 * first + second;
    point.m_Distance = -1;
    return point;
}

// Four images, the second linked to the first; points between every ordered pair below.
void MakeLinked(TacpGenerator& generator)
{
    for (int i = 0; i < 4; ++i)
    {
        TvkWarpImageParams image;
        image.yaw = 10 * i;
        generator.m_Images.push_back(image);
    }
    generator.m_LinkedToPrevious = {false, true, false, false};
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}, {2, 3}, {3, 1}})
        generator.m_ControlPoints.push_back(PointBetween(a, b));
}

// Points between two images on a grid of the given step over the first, each second end exactly
// where the images as placed put it; how many were added.
int AddExactPoints(TacpGenerator& generator, int first, int second, double step)
{
    int added = 0;
    for (double x = step / 2; x < 1200; x += step)
        for (double y = step / 2; y < 900; y += step)
        {
            TvkOptimizerControlPoint point;
            point.m_Image1 = first;
            point.m_Image2 = second;
            point.m_X1 = x;
            point.m_Y1 = y;
            if (MapPoint(generator.m_Images[first], generator.m_Images[second], x + 0.5, y + 0.5, point.m_X2,
                         point.m_Y2) &&
                point.m_X2 >= 0.5 && point.m_X2 < 1200.5 && point.m_Y2 >= 0.5 && point.m_Y2 < 900.5)
            {
                point.m_X2 -= 0.5;
                point.m_Y2 -= 0.5;
                generator.m_ControlPoints.push_back(point);
                ++added;
            }
        }
    return added;
}

TEST(GeneratorRefinement, ModelSharesLinkedImagesAndHonoursPositionSets)
{
    struct Case
    {
        const char* name;
        std::set<int> positions;
        bool useSet;
        // Model image of every selection position, -1 left out.
        std::vector<int> modelImages;
        // m_X1 of the points handed over (10 x first + second).
        std::vector<double> handed;
        double sharedYaw;
    };
    const std::vector<Case> cases = {
        {"all images", {}, false, {0, 0, 1, 2}, {2, 12, 23, 31}, 0},
        {"a set ignores links", {1, 2}, true, {-1, 0, 1, -1}, {12}, 10},
        {"a set of the linked pair", {0, 1}, true, {0, 1, -1, -1}, {1}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TacpGenerator generator;
        MakeLinked(generator);
        const std::set<int>* set = c.useSet ? &c.positions : nullptr;
        TvkOptimizerModel model;
        generator.SetupOptimizerModel(model, set);
        EXPECT_EQ(model.m_Shared.yaw, c.sharedYaw);
        std::vector<double> handed;
        for (const TvkOptimizerControlPoint& point : model.m_ControlPoints)
        {
            handed.push_back(point.m_X1);
            const int first = static_cast<int>(point.m_X1) / 10;
            const int second = static_cast<int>(point.m_X1) % 10;
            EXPECT_EQ(point.m_Image1, c.modelImages[first]);
            EXPECT_EQ(point.m_Image2, c.modelImages[second]);
        }
        EXPECT_EQ(handed, c.handed);
        const int modelCount = *std::max_element(c.modelImages.begin(), c.modelImages.end()) + 1;
        ASSERT_EQ(model.m_Images.size(), static_cast<std::size_t>(modelCount));
        for (int m = 0; m < modelCount; ++m)
        {
            EXPECT_EQ(model.m_OwnFlags[m].Count(), 3);
            EXPECT_EQ(model.m_ImageFlags[m].Count(), 0);
        }

        // The optimiser's results come back to the images and points it was given.
        for (int m = 0; m < modelCount; ++m)
            model.m_Images[m].yaw = 100 + m;
        for (std::size_t k = 0; k < model.m_ControlPoints.size(); ++k)
            model.m_ControlPoints[k].m_Distance = 1 + static_cast<double>(k);
        generator.ApplyOptimizerModel(model, set);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(generator.m_Images[i].yaw, c.modelImages[i] < 0 ? 10 * i : 100 + c.modelImages[i]) << i;
        std::size_t next = 0;
        for (const TvkOptimizerControlPoint& point : generator.m_ControlPoints)
        {
            const bool wasHanded = std::find(c.handed.begin(), c.handed.end(), point.m_X1) != c.handed.end();
            EXPECT_EQ(point.m_Distance, wasHanded ? 1 + static_cast<double>(next++) : -1) << point.m_X1;
        }
    }
}

// How far a fine-tuned second end may lie from the truth: the shots are JPEG files rendered
// from the truth, the patch is interpolated bilinearly.
constexpr double kSubPixel = 0.1;

// Shots 100 and 101 with their true descriptions, and points of a grid whose first ends lie
// the fraction off whole pixels, mapped with the truth, with second ends moved by (dx, dy)
// from the whole pixel they fall in.
struct FineTunePair
{
    FineTunePair()
    {
        shots = ReadTruth();
        shots.resize(2);
        for (const Shot& shot : shots)
        {
            generator.m_Bitmaps.push_back(LoadShot(shot));
            generator.m_Images.push_back(ShotParams(shot));
        }
        generator.m_LinkedToPrevious = {false, false};
    }

    FineTunePair(int dx, int dy, double fraction = 0) : FineTunePair()
    {
        for (int gx = 0; gx < 3; ++gx)
            for (int gy = 0; gy < 3; ++gy)
                AddPoint(750 + 150 * gx + fraction, 200 + 250 * gy + fraction * (gy - 1), dx, dy);
    }

    // A point with its first end on (x, y), its second end (dx, dy) off the whole pixel that
    // the truth maps it into.
    void AddPoint(double x, double y, int dx, int dy)
    {
        double toX = 0;
        double toY = 0;
        EXPECT_TRUE(MapPoint(generator.m_Images[0], generator.m_Images[1], x + 0.5, y + 0.5, toX, toY));
        TvkOptimizerControlPoint point;
        point.m_Image2 = 1;
        point.m_X1 = x;
        point.m_Y1 = y;
        point.m_X2 = std::floor(toX) + dx;
        point.m_Y2 = std::floor(toY) + dy;
        truth.push_back({toX - 0.5, toY - 0.5});
        generator.m_ControlPoints.push_back(point);
    }

    double WorstError() const
    {
        double worst = 0;
        for (std::size_t k = 0; k < truth.size(); ++k)
            worst = std::max(worst, std::hypot(generator.m_ControlPoints[k].m_X2 - truth[k].first,
                                               generator.m_ControlPoints[k].m_Y2 - truth[k].second));
        return worst;
    }

    std::vector<Shot> shots;
    TacpGenerator generator;
    std::vector<std::pair<double, double>> truth;
};

// The rowA shots at their true places and exact points on a grid over every overlap. One row
// cannot tell distortion from the field of view, so the alignment holds the distortion: at the
// lens the project gave, not at none, where the field of view would take up the difference;
// at none where the given lens is one the alignment would refuse (1 - b beyond 0.8 to 1.2).
TEST(GeneratorRefinement, AligningARowKeepsTheDistortionOfAPlausibleGivenLens)
{
    struct Case
    {
        const char* name;
        double trueB;
        double givenB;
    };
    const Case cases[] = {
        {"the true lens given", -0.01, -0.01},
        {"a lens beyond the bounds given", 0, 0.3},
    };
    const std::vector<Shot> shots = ReadTruth();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TacpGenerator generator;
        for (const Shot& shot : shots)
        {
            TvkWarpImageParams image = ShotParams(shot);
            image.lensB = c.trueB;
            generator.m_Images.push_back(image);
        }
        generator.m_LinkedToPrevious.assign(shots.size(), false);
        for (int i = 0; i + 1 < static_cast<int>(shots.size()); ++i)
            AddExactPoints(generator, i, i + 1, 50);
        // As the run hands them over: distortion none, the project's lens aside.
        for (TvkWarpImageParams& image : generator.m_Images)
        {
            image.hfov += 1;
            image.lensB = 0;
        }
        generator.m_GivenDistortion = {0, c.givenB, 0};
        generator.Refine(true, false);
        EXPECT_TRUE(generator.m_LensAccepted);
        for (std::size_t i = 0; i < shots.size(); ++i)
        {
            const TvkWarpImageParams& image = generator.m_Images[i];
            EXPECT_NEAR(image.lensB, c.trueB, 1e-6) << i;
            EXPECT_NEAR(image.hfov, shots[i].hfov, 0.002 * shots[i].hfov) << i;
            // The panorama as a whole may turn.
            EXPECT_NEAR(image.yaw - generator.m_Images[0].yaw, shots[i].yaw - shots[0].yaw, 0.05) << i;
        }
    }
}

// The rowA shots at their true places, the field of view 1 degree off, exact points with a
// few stray ones among them, as a repeating texture leaves them: matches several pixels off,
// one in a pair of only eight points, where it alone would set the last shot's place. The
// alignment drops exactly the stray points and finds the true row.
TEST(GeneratorRefinement, AligningARowDropsPointsThatStrayFromTheFit)
{
    struct Stray
    {
        int pair;
        int point; // within the pair's points
        double dx, dy;
    };
    struct Case
    {
        const char* name;
        std::vector<Stray> strays;
    };
    const Case cases[] = {
        {"no stray point", {}},
        {"one in a pair of eight", {{2, 3, 0.5, -9}}},
        {"a 12 and a 6 pixel match in one pair, one in another",
         {{0, 10, 4, 11}, {0, 20, 2, 5.5}, {1, 7, -3.4, -3.4}}},
    };
    const std::vector<Shot> shots = ReadTruth();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TacpGenerator generator;
        for (const Shot& shot : shots)
            generator.m_Images.push_back(ShotParams(shot));
        generator.m_LinkedToPrevious.assign(shots.size(), false);
        std::vector<int> firstOfPair;
        for (int i = 0; i + 1 < static_cast<int>(shots.size()); ++i)
        {
            firstOfPair.push_back(static_cast<int>(generator.m_ControlPoints.size()));
            // The last pair gets eight points only.
            const bool lastPair = i + 2 == static_cast<int>(shots.size());
            const int added = AddExactPoints(generator, i, i + 1, lastPair ? 200 : 100);
            ASSERT_GE(added, 8);
            if (lastPair)
                generator.m_ControlPoints.resize(generator.m_ControlPoints.size() - (added - 8));
        }
        const std::vector<TvkOptimizerControlPoint> exact = generator.m_ControlPoints;
        for (const Stray& stray : c.strays)
        {
            TvkOptimizerControlPoint& point = generator.m_ControlPoints[firstOfPair[stray.pair] + stray.point];
            point.m_X2 += stray.dx;
            point.m_Y2 += stray.dy;
        }
        for (TvkWarpImageParams& image : generator.m_Images)
            image.hfov += 1;
        generator.Refine(true, false);
        // Every exact point stays, no stray one does.
        EXPECT_EQ(generator.m_ControlPoints.size(), exact.size() - c.strays.size());
        for (const TvkOptimizerControlPoint& point : generator.m_ControlPoints)
        {
            const auto same = [&point](const TvkOptimizerControlPoint& e) {
                return e.m_Image1 == point.m_Image1 && e.m_X1 == point.m_X1 && e.m_Y1 == point.m_Y1 &&
                       e.m_X2 == point.m_X2 && e.m_Y2 == point.m_Y2;
            };
            EXPECT_TRUE(std::any_of(exact.begin(), exact.end(), same)) << point.m_X1 << " " << point.m_Y1;
        }
        for (std::size_t i = 0; i < shots.size(); ++i)
        {
            const TvkWarpImageParams& image = generator.m_Images[i];
            EXPECT_NEAR(image.hfov, shots[i].hfov, 0.0005 * shots[i].hfov) << i;
            EXPECT_NEAR(image.yaw - generator.m_Images[0].yaw, shots[i].yaw - shots[0].yaw, 0.01) << i;
            EXPECT_NEAR(image.pitch, shots[i].pitch, 0.01) << i;
            EXPECT_NEAR(image.roll, shots[i].roll, 0.01) << i;
        }
    }
}

// The end shot of the rowA row hangs on one pair of six points, most of them matched a whole
// stretch of repeating texture off, all alike. Whatever the fit makes of them, an alignment
// whose end shot lies beyond the tolerance must not come out trusted: the points that
// contradict the majority are the only sign of it.
TEST(GeneratorRefinement, AnEndPairMostlyOffIsNotTrustedWhereItMisplacesTheShot)
{
    const std::vector<Shot> shots = ReadTruth();
    const int last = static_cast<int>(shots.size()) - 1;
    for (const int off : {3, 4, 5})
    {
        SCOPED_TRACE(testing::Message() << off << " of 6 points 12 pixels off");
        TacpGenerator generator;
        for (const Shot& shot : shots)
            generator.m_Images.push_back(ShotParams(shot));
        generator.m_LinkedToPrevious.assign(shots.size(), false);
        for (int i = 0; i < last; ++i)
        {
            const int added = AddExactPoints(generator, i, i + 1, i + 1 == last ? 300 : 100);
            ASSERT_GE(added, 6);
            if (i + 1 == last)
                generator.m_ControlPoints.resize(generator.m_ControlPoints.size() - (added - 6));
        }
        for (int k = 0; k < off; ++k)
            generator.m_ControlPoints[generator.m_ControlPoints.size() - 1 - k].m_X2 += 12;
        for (TvkWarpImageParams& image : generator.m_Images)
            image.hfov += 1;
        generator.Refine(true, false);
        TvkOptimizerModel model;
        generator.SetupOptimizerModel(model);
        model.m_SharedFlags[ovHfov] = model.m_SharedFlags[ovLensB] = true;
        model.SetPositionFlags();
        const bool trusted = IsTrustedAlignment(EstimateStandardErrors(model));
        const double step = generator.m_Images[last].yaw - generator.m_Images[last - 1].yaw;
        const double trueStep = shots[last].yaw - shots[last - 1].yaw;
        EXPECT_TRUE(!trusted || std::abs(step - trueStep) <= 0.2)
            << "trusted with the end step " << step << " for " << trueStep << ", "
            << generator.m_ControlPoints.size() << " points kept";
    }
}

// The second ends land on the first ends' true positions to a fraction of a pixel, wherever
// the first ends lie within their pixels, from guesses up to the search radius away; the
// first ends never move.
TEST(GeneratorRefinement, FineTuningPlacesSecondEndsOntoTheirMatchToAFractionOfAPixel)
{
    struct Case
    {
        int dx, dy;
        double fraction;
    };
    for (const Case c : {Case{3, -2, 0}, Case{-4, 1, 0.3}, Case{0, 4, -0.45}, Case{2, 0, 0.5}})
    {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy << " " << c.fraction);
        FineTunePair pair(c.dx, c.dy, c.fraction);
        const std::vector<TvkOptimizerControlPoint> before = pair.generator.m_ControlPoints;
        ASSERT_GT(pair.WorstError(), 0.9);
        pair.generator.FineTuneControlPoints(4, 20, false);
        EXPECT_LE(pair.WorstError(), kSubPixel);
        for (std::size_t k = 0; k < before.size(); ++k)
        {
            EXPECT_EQ(pair.generator.m_ControlPoints[k].m_X1, before[k].m_X1);
            EXPECT_EQ(pair.generator.m_ControlPoints[k].m_Y1, before[k].m_Y1);
        }
        EXPECT_EQ(pair.generator.m_Images[1].yaw, pair.shots[1].yaw);
    }
}

// Second ends a few pixels from the left, top and bottom edges of their image, where the
// search area reaches beyond the image: the pixels beyond it take no part, so the ends still
// land on their match, whatever the shots' pixel format.
TEST(GeneratorRefinement, SecondEndsNearTheImageEdgesLandOnTheirMatch)
{
    const TvkPixelFormat formats[] = {pf24bit, pf32bit, {1, vkpf16BitInt}, {3, vkpf32BitFloat}};
    for (const TvkPixelFormat& format : formats)
    {
        SCOPED_TRACE(testing::Message() << format.NumChannels() << " " << format.DataType());
        FineTunePair pair;
        for (TvkMemBitmap& bitmap : pair.generator.m_Bitmaps)
            bitmap.ConvertPixelFormat(format.NumChannels(), format.DataType());
        for (const double x : {2.3, 9.7, 14.2})
            for (const double y : {3.4, 450.2, 896.2})
            {
                double firstX = 0;
                double firstY = 0;
                ASSERT_TRUE(MapPoint(pair.generator.m_Images[1], pair.generator.m_Images[0], x + 0.5, y + 0.5,
                                     firstX, firstY));
                pair.AddPoint(firstX - 0.5, firstY - 0.5, 2, -1);
            }
        pair.generator.FineTuneControlPoints(4, 20, false);
        EXPECT_LE(pair.WorstError(), kSubPixel);
    }
}

// Where the shots hold no texture, every placement of the search scores the same and the
// first of them is only the first of equals: the second ends stay where matching put them.
TEST(GeneratorRefinement, SecondEndsInAnAreaWithoutTextureStay)
{
    FineTunePair pair(2, -1, 0.3);
    for (TvkMemBitmap& bitmap : pair.generator.m_Bitmaps)
        bitmap.FillRectRGB(0x808080, 255, 0, 0, bitmap.GetWidth(), bitmap.GetHeight(), true, true);
    const std::vector<TvkOptimizerControlPoint> before = pair.generator.m_ControlPoints;
    pair.generator.FineTuneControlPoints(4, 20, false);
    for (std::size_t k = 0; k < before.size(); ++k)
    {
        EXPECT_EQ(pair.generator.m_ControlPoints[k].m_X2, before[k].m_X2) << k;
        EXPECT_EQ(pair.generator.m_ControlPoints[k].m_Y2, before[k].m_Y2) << k;
    }
}

// Shots whose corners were found on their own pixels are fine-tuned as well: only the
// fine-tuning places the points' ends to a fraction of a pixel. A first end without a
// position in the second image leaves its point alone.
TEST(GeneratorRefinement, UnreducedShotsAreFineTunedAndPointsWithoutAPlaceStay)
{
    FineTunePair pair(2, -1, 0.3);
    const std::vector<TvkOptimizerControlPoint> before = pair.generator.m_ControlPoints;
    pair.generator.m_IsScaled = false;
    pair.generator.Refine(false, true);
    EXPECT_LE(pair.WorstError(), kSubPixel);

    // The first end seen from behind the second camera has no position in it.
    TvkWarpImageParams behind = pair.generator.m_Images[1];
    behind.yaw += 180;
    TvkOptimizerControlPoint point = before[0];
    pair.generator.FineTuneControlPoint(point, pair.generator.m_Images[0], behind, 4, 20);
    EXPECT_EQ(point.m_X2, before[0].m_X2);
    EXPECT_EQ(point.m_Y2, before[0].m_Y2);
}
}

namespace
{
using namespace rowa;

// A second description from a failed placement (a field of view near 0, or not a number)
// maps the first end far beyond any pixel index, or to no number: the point stays, and no
// pixel arithmetic runs on such a position.
TEST(GeneratorRefinement, FirstEndsMappedBeyondEveryPixelLeaveThePointAlone)
{
    FineTunePair pair(3, -2);
    const std::vector<TvkOptimizerControlPoint> before = pair.generator.m_ControlPoints;
    for (const double hfov : {1e-12, std::nan("")})
    {
        SCOPED_TRACE(hfov);
        TvkWarpImageParams second = pair.generator.m_Images[1];
        second.hfov = hfov;
        TvkOptimizerControlPoint point = before[0];
        pair.generator.FineTuneControlPoint(point, pair.generator.m_Images[0], second, 4, 20);
        EXPECT_EQ(point.m_X2, before[0].m_X2);
        EXPECT_EQ(point.m_Y2, before[0].m_Y2);
    }
}
}

// Shots round the whole circle, joined only to their neighbours and the last to the first, are
// placed from their points wherever the alignment starts them: every shot's orientation and
// the field of view come out as the truth's, at small and large steps, level or pitched and
// rolled. The pair opposite the joint gets no points, so that the shots on either side meet
// only across the joint, where the yaw wraps round from +180 to -180 degrees.
TEST(GeneratorRefinement, AligningARingClosesTheCircle)
{
    struct Case
    {
        int count;
        double fov;
        double pitch;
        double roll;
    };
    const Case cases[] = {{6, 80, 0, 0}, {7, 79.8, -10, 3}, {8, 60, 5, -4}, {10, 50, 12, 2}, {12, 45, -14, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        TacpGenerator generator;
        std::vector<Shot> shots;
        for (int i = 0; i < c.count; ++i)
        {
            // Steps a little uneven, pitch and roll varying from shot to shot.
            const double yaw = -180 + 360.0 / c.count * (i + 0.5) + (i > 0 ? 1.3 * std::sin(i * 2.1) : 0);
            shots.push_back({"", yaw, c.pitch + 2 * std::cos(i * 1.7), c.roll * std::sin(i * 0.9), c.fov, 1});
            generator.m_Images.push_back(ShotParams(shots.back()));
        }
        generator.m_LinkedToPrevious.assign(shots.size(), false);
        const int apart = c.count / 2;
        for (int i = 0; i < c.count; ++i)
        {
            if (i != apart)
                AddExactPoints(generator, i, (i + 1) % c.count, 100);
        }
        // As the run hands them over: the camera data's lens, a degree off.
        for (TvkWarpImageParams& image : generator.m_Images)
            image.hfov = std::round(c.fov) + 1;
        generator.Refine(true, false);
        EXPECT_TRUE(generator.m_LensAccepted);
        std::vector<scenes::Orientation> truth, found;
        for (int i = 0; i < c.count; ++i)
        {
            const TvkWarpImageParams& image = generator.m_Images[i];
            EXPECT_NEAR(image.hfov, c.fov, 0.001 * c.fov) << i;
            truth.push_back({shots[i].yaw, shots[i].pitch, shots[i].roll});
            found.push_back({image.yaw, image.pitch, image.roll});
        }
        EXPECT_LT(scenes::WorstAfterCommonRotation(truth, found).Worst(), 0.01);
    }
}
