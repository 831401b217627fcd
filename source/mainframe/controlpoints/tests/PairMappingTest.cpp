// The mapping between the two shown images over rowA's first two shots: linked images map
// without optimising, unlinked ones only with at least two control points, which the small
// optimisation turns into the true relative orientation.
#include "RowATestSupport.h"
#include "TorxPairMapping.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class PairMappingTest : public ::testing::Test
{
protected:
    PairMappingTest() : shots(rowa::ReadTruth())
    {
        rowa::AddShots(project, shots, rowa::kRowA);
    }

    // The first count true points between shots 0 and 1.
    void AddPoints(size_t count)
    {
        rowa::AddTruePoints(project, {shots[0], shots[1]});
        while (project.controlPoints.size() > count)
            project.RemoveControlPoint(int(project.controlPoints.size()) - 1);
    }

    std::vector<rowa::Shot> shots;
    TorxProject project{false};
};

TEST_F(PairMappingTest, ReliableForLinkedImagesAndForUnlinkedOnesWithTwoPoints)
{
    struct Case
    {
        const char* name;
        bool linked;
        size_t points;
        bool reliable;
    };
    const Case cases[] = {
        {"linked, no points", true, 0, true},
        {"unlinked, one point", false, 1, false},
        {"unlinked, two points", false, 2, true},
    };
    for (const Case& c : cases)
    {
        project.RemoveAllControlPoints();
        project.images[1]->linkToPrevious = c.linked;
        AddPoints(c.points);
        TorxPairMapping mapping;
        mapping.Prepare(project, 0, 1);
        ASSERT_TRUE(mapping.IsValid()) << c.name;
        double x = 0;
        double y = 0;
        bool reliable = !c.reliable;
        EXPECT_TRUE(mapping.Map(600, 450, false, x, y, reliable)) << c.name;
        EXPECT_EQ(c.reliable, reliable) << c.name;
    }
}

TEST_F(PairMappingTest, FourTruePointsMapWithinOnePixelOfTheTruth)
{
    AddPoints(4);
    ASSERT_EQ(4u, project.controlPoints.size());
    TorxPairMapping mapping;
    mapping.Prepare(project, 0, 1);
    for (const bool fromRight : {false, true})
    {
        double x = 0;
        double y = 0;
        bool reliable = false;
        ASSERT_TRUE(mapping.Map(600, 450, fromRight, x, y, reliable));
        EXPECT_TRUE(reliable);
        double trueX = 0;
        double trueY = 0;
        ASSERT_TRUE(MapPoint(rowa::ShotParams(shots[fromRight ? 1 : 0]), rowa::ShotParams(shots[fromRight ? 0 : 1]),
                             600, 450, trueX, trueY));
        EXPECT_LT(std::hypot(x - trueX, y - trueY), 1.0) << "from right " << fromRight;
    }
    // The project itself is not turned.
    EXPECT_EQ(0.0, project.images[1]->yaw);
}

TEST_F(PairMappingTest, NoImageOrAChangeLeavesNoValidMapping)
{
    TorxPairMapping mapping;
    double x = 0;
    double y = 0;
    bool reliable = false;
    mapping.Prepare(project, -1, 1);
    EXPECT_FALSE(mapping.IsValid());
    EXPECT_FALSE(mapping.Map(600, 450, false, x, y, reliable));
    mapping.Prepare(project, 0, 1);
    EXPECT_TRUE(mapping.IsValid());
    // A valid cache is kept until invalidated, whatever the project does meanwhile.
    project.images[1]->yaw = 30;
    mapping.Prepare(project, 0, 1);
    ASSERT_TRUE(mapping.Map(600, 450, false, x, y, reliable));
    EXPECT_NEAR(600.0, x, 1e-6);
    mapping.Invalidate();
    mapping.Prepare(project, 0, 1);
    ASSERT_TRUE(mapping.Map(600, 450, false, x, y, reliable));
    EXPECT_LT(x, 0.0);
}
} // namespace
