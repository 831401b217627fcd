// The control-point generator's run around matching: the per-project limit, the write-back
// with its duplicate rule, and the checks before anything is searched.
#include "GeneratorTestSupport.h"
#include "Random15.h"
#include "TacpGenerator.h"
#include "TorxProject.h"
#include "ThrownMessage.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Feeds hand-made points to the limit and the write-back, then calls the public entry points for
// the refusals and for images without features. A working point names its images by position in
// the selection, and WriteResults turns those positions into project image numbers. The limit and
// write-back tests need no bitmaps, because they call those stages directly on points they set
// themselves. Distance -1 marks a point that has not been measured by an alignment.
TvkOptimizerControlPoint WorkingPoint(int first, int second, double x1, double y1, double x2, double y2)
{
    TvkOptimizerControlPoint point;
    point.m_Image1 = first;
    point.m_Image2 = second;
    point.m_X1 = x1;
    point.m_Y1 = y1;
    point.m_X2 = x2;
    point.m_Y2 = y2;
    point.m_Distance = -1;
    return point;
}

// Gives each image another yaw (0, 10, 20 degrees and so on), so that a value written to the wrong
// image can be noticed.
void AddImages(TorxProject& project, int count)
{
    for (int i = 0; i < count; ++i)
    {
        TorxImage& image = *project.AppendImage();
        image.width = 120;
        image.height = 90;
        image.yaw = 10 * i;
    }
}

// Each pair may keep the limit divided by the number of pairs, but at least the minimum, so the
// total can exceed the limit. The limit applies to unordered pairs: points of one pair are counted
// together whichever image comes first.
TEST(GeneratorRun, ProjectLimitGivesEveryPairItsShareFirst)
{
    struct Case
    {
        const char* name;
        int pairs;
        int pointsPerPair;
        // A limit of -1 means that there is none.
        int limit;
        int minimum;
        // Per pair after the limit; -1 the list unchanged in order.
        int expectedPerPair;
        std::size_t expectedTotal;
    };
    // With 40 pairs and a limit of 100 the share is 2, so the minimum of 4 wins and 160 points
    // stay. With 4 pairs and a limit of 20 the share is 5. A limit of 41 for 40 points leaves the
    // list alone, but a limit of exactly 40 already regroups it by pair, though nothing is
    // dropped.
    const std::vector<Case> cases = {
        {"no limit", 4, 10, -1, 4, -1, 40},
        {"limit above the points", 4, 10, 41, 4, -1, 40},
        {"minimum above the share", 40, 10, 100, 4, 4, 160},
        {"share above the minimum", 4, 10, 20, 4, 5, 20},
        {"limit equal to the points", 4, 10, 40, 4, 10, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        platform::SetRandomStart(1);
        std::vector<TvkOptimizerControlPoint> points;
        // The pair runs in the inner loop, so the points of one pair are spread over the list and
        // have to be gathered. Odd pairs are stored reversed: p = 1 joins images 2 and 1. The
        // coordinates serve as labels, y being the pair and x the point within it.
        for (int k = 0; k < c.pointsPerPair; ++k)
            for (int p = 0; p < c.pairs; ++p)
                points.push_back(WorkingPoint(p % 2 ? p + 1 : p, p % 2 ? p : p + 1, k, p, k, p));
        const std::vector<TvkOptimizerControlPoint> before = points;
        TacpGenerator::LimitControlPointsPerProject(points, c.limit, c.minimum);
        ASSERT_EQ(points.size(), c.expectedTotal);
        std::map<int, int> perPair;
        // The labels are unique, so a smaller set than the list would mean that a point was kept
        // twice.
        std::set<std::pair<double, double>> distinct;
        for (const TvkOptimizerControlPoint& point : points)
        {
            ++perPair[static_cast<int>(point.m_Y1)];
            distinct.insert({point.m_X1, point.m_Y1});
        }
        EXPECT_EQ(distinct.size(), points.size());
        if (c.expectedPerPair < 0)
        {
            // The input interleaves the pairs, so equal pair labels at every position show that no
            // regrouping took place.
            for (std::size_t k = 0; k < points.size(); ++k)
                EXPECT_EQ(points[k].m_Y1, before[k].m_Y1);
            continue;
        }
        // A pair that vanished would have no entry here, but the total checked above would then
        // fall short.
        for (const auto& [pair, count] : perPair)
            EXPECT_EQ(count, c.expectedPerPair) << "pair " << pair;
        // Groups come whole, in the order of their first points, whatever the limit.
        for (std::size_t k = 0; k < points.size(); ++k)
            EXPECT_EQ(points[k].m_Y1, static_cast<double>(k / c.expectedPerPair));
    }
}

// A new point is dropped when one of its ends lies near an end of a point already in the project,
// compared within the same image. The orientation does not matter, so a reversed point is compared
// with its ends swapped.
TEST(GeneratorRun, WriteBackDropsPointsNearAnExistingEnd)
{
    struct Case
    {
        const char* name;
        std::vector<TvkOptimizerControlPoint> working;
        // The project points the run adds, as (image1, x1, y1, x2, y2).
        std::vector<std::array<double, 5>> added;
    };
    // The project holds a point from image 2 (100, 100) to image 0 (300, 300). The run's
    // selection is {2, 0}: position 0 is project image 2.
    const std::vector<Case> cases = {
        {"first end 4 pixels off", {WorkingPoint(0, 1, 104, 96, 900, 900)}, {}},
        {"first end 4.5 pixels off", {WorkingPoint(0, 1, 104.5, 100, 900, 900)}, {{2, 104.5, 100, 900, 900}}},
        {"second end near", {WorkingPoint(0, 1, 900, 900, 296, 304)}, {}},
        {"reversed orientation, its second end near the first",
         {WorkingPoint(1, 0, 700, 700, 103.9, 100)}, {}},
        {"reversed orientation, far", {WorkingPoint(1, 0, 700, 700, 500, 500)}, {{0, 700, 700, 500, 500}}},
        {"two new points that meet the rule", {WorkingPoint(0, 1, 10, 10, 20, 20), WorkingPoint(0, 1, 60, 60, 22, 23)},
         {{2, 10, 10, 20, 20}}},
        {"positions keep their fractions", {WorkingPoint(0, 1, 10.49, 10.5, 20.7, 0)}, {{2, 10.49, 10.5, 20.7, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TorxProject project(true);
        AddImages(project, 3);
        TorxControlPoint existing;
        existing.image1 = 2;
        existing.image2 = 0;
        existing.x1 = existing.y1 = 100;
        existing.x2 = existing.y2 = 300;
        project.AddControlPoint(&existing);
        TacpGenerator generator;
        generator.m_ControlPoints = c.working;
        // Without alignment: the distances must stay -1, as checked below. Position 0 becomes
        // image 2 and position 1 becomes image 0.
        generator.WriteResults(project, {2, 0}, false);
        std::vector<std::array<double, 5>> added;
        // Starts at 1 to skip the point that was there before the run.
        for (std::size_t k = 1; k < project.controlPoints.size(); ++k)
        {
            const TorxControlPoint& point = *project.controlPoints[k];
            EXPECT_EQ(point.image2, point.image1 == 2 ? 0 : 2);
            EXPECT_EQ(point.distance, -1.0);
            EXPECT_TRUE(point.active);
            EXPECT_FALSE(point.morph);
            EXPECT_EQ(point.type, 0);
            added.push_back({static_cast<double>(point.image1), point.x1, point.y1, point.x2, point.y2});
        }
        EXPECT_EQ(added, c.added);
    }
}

// Writes the same results back without and with alignment. Without it only the point arrives, with
// distance -1. With it the images take yaw and lens from the descriptions, the project takes the
// lens too, and ownLens is cleared because all images then share that lens.
TEST(GeneratorRun, WriteBackTakesImagesAndDistancesOnlyAfterAlignment)
{
    for (const bool align : {false, true})
    {
        SCOPED_TRACE(align);
        TorxProject project(true);
        AddImages(project, 2);
        // A lens of its own with another b gives the second image something that alignment has to
        // replace and a plain run has to keep.
        project.images[1]->ownLens = true;
        project.images[1]->lens.b = 0.3;
        TorxProject before(false);
        before = project;
        TacpGenerator generator;
        TvkOptimizerControlPoint point = WorkingPoint(0, 1, 5, 5, 6, 6);
        point.m_Distance = 2.5;
        generator.m_ControlPoints = {point};
        for (int i = 0; i < 2; ++i)
        {
            TvkWarpImageParams description;
            // Fills the description from the image first, so pitch and roll go through the
            // write-back with their old values.
            project.images[i]->GetWarpParams(description);
            // The yaw differs per image, 33 and 34, which shows that each image gets its own
            // description. The lens values are the same for both.
            description.yaw = 33 + i;
            description.hfov = 47;
            description.lensB = -0.01;
            generator.m_Images.push_back(description);
        }
        generator.WriteResults(project, {0, 1}, align);
        ASSERT_EQ(project.controlPoints.size(), 1u);
        EXPECT_EQ(project.controlPoints[0]->distance, align ? 2.5 : -1.0);
        for (int i = 0; i < 2; ++i)
        {
            const TorxImage& image = *project.images[i];
            const TorxImage& old = *before.images[i];
            EXPECT_EQ(image.yaw, align ? 33 + i : old.yaw);
            EXPECT_EQ(image.lens.hfov, align ? 47 : old.lens.hfov);
            EXPECT_EQ(image.lens.b, align ? -0.01 : old.lens.b);
            EXPECT_EQ(image.ownLens, align ? false : old.ownLens);
            EXPECT_EQ(image.pitch, old.pitch);
            EXPECT_EQ(image.roll, old.roll);
        }
        EXPECT_EQ(project.lens.hfov, align ? 47 : before.lens.hfov);
        EXPECT_EQ(project.lens.b, align ? -0.01 : before.lens.b);
    }
}

// Removes one reason for refusal after another, so each call meets the next check. No bitmap may
// have been taken and no corner found by the end.
TEST(GeneratorRun, RefusesBeforeTakingAnyBitmap)
{
    TorxProject project(true);
    AddImages(project, 3);
    project.images[2]->fileName.Set("/shots/IMG_3.jpg");
    project.images[2]->lens.lensType = 4;
    // Without its own lens the image would follow the project's lens, and the unsupported type
    // would not count.
    project.images[2]->ownLens = true;
    FakeSources sources;
    TvkMemBitmap small;
    small.SetSizeAndFormat(120, 90, pf32bit, false);
    // Two bitmaps for three images: the third source counts as not loaded. The second call is
    // refused for it although only images 0 and 1 are chosen, so the check covers the whole
    // project.
    sources.bitmaps = {small, small};
    TacpGenerator generator;
    EXPECT_EQ(MessageOf([&] { generator.GenerateControlPoints(project, sources, {1}, true, false, false); }),
              "将在最后二个图像生成方案的控制点");
    // A source that could not be loaded is named, with what the user can do about it; no
    // assertion text reaches the user.
    EXPECT_EQ(MessageOf([&] { generator.GenerateControlPoints(project, sources, {0, 1}, true, false, false); }),
              "未能加载源图像 " + project.images[2]->fileName.Get().utf8_string() + "。请替换或移除这个图像，然后再试。");
    // With all sources present the lens check is reached. This call takes in all images, including
    // the one with the unsupported lens.
    sources.bitmaps.push_back(small);
    EXPECT_EQ(MessageOf([&] { generator.GenerateForAllImages(project, sources, true, false, false); }),
              "不能生成控制点: 控制点生成器只支持直线和鱼眼源图像。");
    EXPECT_TRUE(generator.m_Corners.empty());
    EXPECT_TRUE(generator.m_Bitmaps.empty());
    EXPECT_TRUE(project.controlPoints.empty());

    TorxProject single(true);
    AddImages(single, 1);
    EXPECT_EQ(MessageOf([&] { generator.GenerateForAllImages(single, sources, true, false, false); }),
              "将在最后二个图像生成方案的控制点");
}
}

namespace
{
// Featureless images give no control point; alignment then has nothing to go by and must not
// leave the project with orientations or a field of view that are not numbers.
TEST(GeneratorRun, AlignmentWithoutPointsKeepsFiniteImageValues)
{
    // The project's lens distortion stays where nothing fits it; one that is not a number
    // gives way to none.
    for (const auto& [givenB, keptB] : {std::pair{-0.01, -0.01}, std::pair{std::nan(""), 0.0}})
    {
        SCOPED_TRACE(givenB);
        TorxProject project(true);
        AddImages(project, 3);
        // The value goes into the project's lens and into each image's lens, so neither can supply
        // a finite one in the case that is not a number.
        project.lens.b = givenB;
        for (const auto& image : project.images)
        {
            image->lens.b = givenB;
        }
        FakeSources sources;
        for (int i = 0; i < 3; ++i)
        {
            TvkMemBitmap plain;
            plain.SetSizeAndFormat(120, 90, pf24bit, false);
            // A single grey has no contrast anywhere, so there is no corner to find.
            plain.FillColour(0x808080);
            sources.bitmaps.push_back(plain);
        }
        platform::SetRandomStart(1);
        TacpGenerator generator;
        generator.m_NumThreads = 1;
        generator.GenerateForAllImages(project, sources, true, true, true);
        EXPECT_TRUE(project.controlPoints.empty());
        for (const auto& image : project.images)
        {
            EXPECT_TRUE(std::isfinite(image->yaw) && std::isfinite(image->pitch) && std::isfinite(image->roll));
            EXPECT_TRUE(std::isfinite(image->lens.hfov) && image->lens.hfov > 0) << image->lens.hfov;
            EXPECT_TRUE(std::isfinite(image->lens.a) && std::isfinite(image->lens.c));
            // Equality also catches a value that is not a number, since such a value is unequal
            // even to itself.
            EXPECT_EQ(image->lens.b, keptB);
        }
        EXPECT_TRUE(std::isfinite(project.lens.hfov));
        EXPECT_EQ(project.lens.b, keptB);
    }
}
}
