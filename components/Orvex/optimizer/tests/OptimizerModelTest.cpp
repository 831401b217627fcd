// The optimiser model: the variable vector and its encodings, the residuals of every mode
// and of line points, the residual slots that partial evaluations keep, and the grouping.
#include "OptimizerTestSupport.h"
#include "TvkLmDif.h"
#include "TvkLmDifThreadPool.h"
#include "TvkPositionOptimizer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace
{
// Compares two records value by value through OptimizerValue. The field of view passes through an
// encoding that can round, so it gets a tolerance relative to the expected value, which must
// therefore be positive (42 to 48 degrees in the ring models). Every other value has to come back
// exactly.
void ExpectSameRecord(const TvkWarpImageParams& actual, const TvkWarpImageParams& expected)
{
    for (int i = 0; i < ovValueCount; ++i)
    {
        const double a = OptimizerValue(actual, i), e = OptimizerValue(expected, i);
        if (i == ovHfov)
            EXPECT_NEAR(a, e, 1e-12 * e);
        else
            EXPECT_EQ(a, e) << "value " << i;
    }
}

// Reads the variables out of a random model and sets them again, which must change nothing, then
// checks which image each variable belongs to. The rounds go through 2 to 5 images and three lens
// projections under random flags.
TEST(OptimizerVariables, RoundTripLeavesTheModelAndNamesTheImages)
{
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round)
    {
        TvkOptimizerModel model = RandomRingModel(random, 2 + round % 4, 4);
        model.m_Shared.projection = static_cast<TvkWarpProjection>(round % 3);
        // Propagated before the copy is taken, so that the images already agree with the shared
        // record and a later propagation finds nothing to change.
        model.PropagateSharedValues();
        const TvkOptimizerModel before = model;
        const std::vector<double> x = Variables(model);
        int position = 0;
        model.SetVariables(x.data(), position);
        // SetVariables moves position past what it reads, so this shows that it reads exactly as
        // many entries as GetVariables wrote.
        EXPECT_EQ(position, static_cast<int>(x.size()));
        ExpectSameRecord(model.m_Shared, before.m_Shared);
        for (size_t i = 0; i < model.m_Images.size(); ++i)
            ExpectSameRecord(model.m_Images[i], before.m_Images[i]);

        // The vector holds the shared variables first, then those of image 0, image 1 and so on,
        // as many as the combined flags count. With 3 shared ones and images of 2 and 4, indexes 0
        // to 2 give -1, 3 and 4 give image 0, 5 to 8 give image 1, and 9, past the end, gives -1
        // again.
        int index = 0;
        EXPECT_EQ(model.ImageOfVariable(-1), -1);
        for (int k = 0; k < model.m_SharedFlags.Count(); ++k)
            EXPECT_EQ(model.ImageOfVariable(index++), -1);
        for (size_t i = 0; i < model.m_Images.size(); ++i)
            for (int k = 0; k < model.m_ImageFlags[i].Combine(model.m_OwnFlags[i]).Count(); ++k)
                EXPECT_EQ(model.ImageOfVariable(index++), static_cast<int>(i));
        EXPECT_EQ(model.ImageOfVariable(index), -1);
    }
}

// The minimiser may try any number, so decoding has to bring each one back to a usable lens: the
// field of view into its range, the lens value to at most 100.
TEST(OptimizerVariables, AnyVectorGivesAFieldOfViewInRangeAndClampedLens)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> exponent(-300, 300);
    const double extremes[] = {-std::numeric_limits<double>::max(), -1e300, 0, 1e300,
                               std::numeric_limits<double>::max()};
    for (int projection : {0, 1, 4})
    {
        TvkOptimizerModel model;
        model.m_Shared.projection = static_cast<TvkWarpProjection>(projection);
        // These two flags alone make a vector of two entries, the field of view first and lensA
        // second.
        model.m_SharedFlags[ovHfov] = model.m_SharedFlags[ovLensA] = true;
        const double max = projection == 0 ? 179 : 361;
        for (int k = 0; k < 200; ++k)
        {
            const double sign = random() % 2 ? 1 : -1;
            // The first five rounds take the extremes, the rest either sign with magnitudes from
            // 1e-30 to 1e30. The second entry, 250, lies beyond the lens limit and must come out
            // as 100.
            double x[2] = {k < 5 ? extremes[k] : sign * std::pow(10.0, exponent(random) / 10), 250};
            int position = 0;
            model.SetVariables(x, position);
            // Rounding reaches the lower end only for huge negative values.
            if (std::fabs(x[0]) < 1e6)
                EXPECT_GT(model.m_Shared.hfov, 0.0001) << x[0];
            else
                EXPECT_GE(model.m_Shared.hfov, 0.0001) << x[0];
            EXPECT_LE(model.m_Shared.hfov, max) << x[0];
            EXPECT_EQ(model.m_Shared.lensA, 100);
        }
    }
}

// A start value outside the range of the encoding (a lens type changed to rectilinear under
// a fisheye's field of view, an unset 0) must not come back from the other end of the range.
TEST(OptimizerVariables, StartFieldOfViewOutsideTheRangeKeepsToItsNearEnd)
{
    // The last two cases lie inside their range and must come back unchanged; the others end at
    // the limit they are nearest to, such as 250 at 179 for projection 0 and -5 at 0.0001.
    const struct
    {
        int projection;
        double hfov, expected;
    } cases[] = {{0, 180, 179},   {0, 250, 179},    {0, 0, 0.0001}, {0, -10, 0.0001},
                 {4, 400, 361},   {4, -5, 0.0001},  {0, 120, 120},  {4, 360, 360}};
    for (const auto& c : cases)
    {
        TvkOptimizerModel model;
        model.m_Shared.projection = static_cast<TvkWarpProjection>(c.projection);
        model.m_Shared.hfov = c.hfov;
        model.m_SharedFlags[ovHfov] = true;
        const std::vector<double> x = Variables(model);
        int position = 0;
        model.SetVariables(x.data(), position);
        // The tolerance is relative because the expected values run from 0.0001 to 361; one fixed
        // for the large ones would say little about the small ones.
        EXPECT_NEAR(model.m_Shared.hfov, c.expected, 1e-9 * c.expected)
            << "projection " << c.projection << " hfov " << c.hfov;
    }
}

// Two level images with a field of view of 50 degrees, the first at yaw 0. The flag lists need one
// entry per image, hence the resizing along with the images.
TvkOptimizerModel TwoImageModel(double secondYaw)
{
    TvkOptimizerModel model;
    model.m_Images = {RingImage(0, 0, 0, 50), RingImage(secondYaw, 0, 0, 50)};
    model.m_ImageFlags.resize(2);
    model.m_OwnFlags.resize(2);
    return model;
}

TEST(OptimizerResiduals, ModesOfNormalPoints)
{
    TvkOptimizerModel model = TwoImageModel(20);
    // Both ends on the same direction: the centre of the first maps into the second.
    double x, y;
    // MapPoint counts from the image's edge, so the centre of 1200 by 900 is 600, 450. Control
    // points hold pixel positions half a pixel lower: 599.5 and 449.5 here, and x - 0.5, y - 0.5
    // for the partner.
    ASSERT_TRUE(MapPoint(model.m_Images[0], model.m_Images[1], 600, 450, x, y));
    TvkOptimizerControlPoint point;
    point.m_Image2 = 1;
    point.m_X1 = 599.5;
    point.m_Y1 = 449.5;
    point.m_X2 = x - 0.5;
    point.m_Y2 = y - 0.5;
    double residuals[4];
    int position = 0;
    TvkImageTransforms transforms(model.m_Images);
    // A result of false means that the point could be mapped. Both directions fill four slots, two
    // for each, and position moves on by as many.
    ASSERT_FALSE(model.ComputeControlPointResiduals(point, rmBothDirections, transforms, residuals, position));
    ASSERT_EQ(position, 4);
    for (double r : residuals)
        EXPECT_NEAR(r, 0, 1e-9);
    // Starts at -1 so that an error left unwritten cannot pass for the expected 0.
    double error = -1;
    EXPECT_FALSE(model.ComputeControlPointError(point, rmDistance, transforms, error));
    EXPECT_NEAR(error, 0, 1e-9);

    // The centres of two images 90 and 180 degrees apart.
    for (auto [yaw, expected] : {std::pair{90.0, 500.0}, std::pair{180.0, 1000.0}})
    {
        TvkOptimizerModel apart = TwoImageModel(yaw);
        TvkOptimizerControlPoint centres;
        centres.m_Image2 = 1;
        centres.m_X1 = centres.m_X2 = 599.5;
        centres.m_Y1 = centres.m_Y2 = 449.5;
        TvkImageTransforms apartTransforms(apart.m_Images);
        // The angular error has a value even for opposite directions, where the pixel residuals
        // tested below have none.
        EXPECT_FALSE(apart.ComputeControlPointError(centres, rmAngular, apartTransforms, error));
        EXPECT_NEAR(error, expected, 1e-9) << yaw;
        // The image behind cannot show the point.
        position = 0;
        if (yaw == 180)
        {
            EXPECT_TRUE(
                apart.ComputeControlPointResiduals(centres, rmOneDirection, apartTransforms, residuals, position));
        }
    }
}

TEST(OptimizerResiduals, VerticalLineAcrossTheSeamTakesTheShortWay)
{
    TvkOptimizerModel model = TwoImageModel(0);
    // The longitudes 179 and -179 differ by 358 degrees, which wraps to -2. The sign counts too:
    // it is the first end minus the second.
    model.m_Images[0] = RingImage(179, 0, 0, 50);
    model.m_Images[1] = RingImage(-179, 0, 0, 50);
    TvkOptimizerControlPoint line;
    line.m_Image2 = 1;
    line.m_Type = 1;
    line.m_X1 = line.m_X2 = 599.5;
    line.m_Y1 = line.m_Y2 = 449.5;
    double error;
    TvkImageTransforms transforms(model.m_Images);
    EXPECT_FALSE(model.ComputeControlPointError(line, rmOneDirection, transforms, error));
    EXPECT_NEAR(error, -2, 1e-9);
}

TEST(OptimizerModel, LensStartValuesAndMeanDistance)
{
    TvkOptimizerModel model = TwoImageModel(20);
    model.m_SharedFlags[ovLensA] = model.m_SharedFlags[ovLensB] = model.m_SharedFlags[ovLensC] = true;
    model.m_Shared.lensA = -0.001;
    model.m_Shared.lensB = 3;
    model.m_Shared.lensC = 0.5;
    // A start value too close to zero moves out to 0.01 and keeps its sign, one that is too large
    // starts again at 0.01, and 0.5 is left alone.
    model.FixLensStartValues();
    EXPECT_EQ(model.m_Shared.lensA, -0.01);
    EXPECT_EQ(model.m_Shared.lensB, 0.01);
    EXPECT_EQ(model.m_Shared.lensC, 0.5);

    // A point that does not map stores 0 and stays out of the mean.
    TvkOptimizerModel behind = TwoImageModel(180);
    TvkOptimizerControlPoint point;
    point.m_Image2 = 1;
    // A distance other than 0 beforehand, so that the 0 found later proves the write. With no
    // point left to average, the mean has to be 0 and not a division by zero.
    point.m_Distance = 7;
    behind.m_ControlPoints = {point};
    EXPECT_EQ(behind.MeanControlPointDistance(), 0);
    EXPECT_EQ(behind.m_ControlPoints[0].m_Distance, 0);
}

TEST(OptimizerGroups, OrderGroupsAndAnchors)
{
    TvkOptimizerModel model;
    model.m_Images.resize(5);
    model.m_ImageFlags.resize(5);
    model.m_OwnFlags.resize(5);
    auto link = [&](int a, int b, int count) {
        for (int k = 0; k < count; ++k)
        {
            TvkOptimizerControlPoint point;
            point.m_Image1 = a;
            point.m_Image2 = b;
            // Every second point is inactive, yet still counts in the order below.
            point.m_Active = k % 2 == 0;
            model.m_ControlPoints.push_back(point);
        }
    };
    link(0, 1, 2);
    link(1, 3, 2);
    link(2, 2, 1); // an image linked only to itself counts twice but joins nobody
    std::vector<int> order;
    model.ImagesByControlPointCount(order);
    // Image 1 has 4 point ends, images 0, 2 and 3 have 2 each and image 4 has none. Among equals
    // the higher index comes first, which gives 3, 2, 0. Counting active points alone would put
    // image 2 level with image 1 and ahead of 3.
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 0, 4}));
    std::vector<std::vector<int>> groups;
    model.ConnectedGroups(groups);
    EXPECT_EQ(groups, (std::vector<std::vector<int>>{{1, 3, 0}, {2}, {4}}));
    std::set<int> anchors;
    model.AnchorImages(anchors);
    // The anchor of a group is its first image, the one with the most points. An image without
    // links forms a group of its own and so is an anchor too.
    EXPECT_EQ(anchors, (std::set<int>{1, 2, 4}));
    model.SetPositionFlags();
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(model.m_ImageFlags[i][ovYaw], !anchors.contains(i));
        // Anchors stay fixed to hold their group in place; each other image gets three position
        // values to optimise, yaw among them.
        EXPECT_EQ(model.m_ImageFlags[i].Count(), anchors.contains(i) ? 0 : 3);
    }
}

// Sets the parameters as the optimiser does but always asks for every point.
void EvaluateEverything(void* userData, TvkLmDif*, const double* parameters, int)
{
    auto& optimizer = *static_cast<TvkPositionOptimizer*>(userData);
    // With -1 no image counts as the varied one, so the residual function evaluates all points.
    // The variable's index, the last argument, is ignored for that reason.
    optimizer.m_VariedImage = -1;
    int position = 0;
    optimizer.m_Model.SetVariables(parameters, position);
}

// Runs the minimiser's own Jacobian at x, where f must hold the residuals, and expands its sparse
// columns, one per variable, so that they can be compared entry by entry. With pooled the work is
// spread over threads.
std::vector<std::vector<double>> Jacobian(TvkLmDif& lm, const std::vector<double>& x, const std::vector<double>& f,
                                          bool pooled)
{
    TvkMatrix<double> xm(static_cast<int>(x.size()), 1), fm(static_cast<int>(f.size()), 1);
    std::copy(x.begin(), x.end(), xm.GetData());
    std::copy(f.begin(), f.end(), fm.GetData());
    TvkSparseVectorSet set;
    lm.ComputeJacobian(xm, fm, set, nullptr, pooled);
    std::vector<std::vector<double>> columns;
    for (int i = 0; i < set.GetCount(); ++i)
        columns.push_back(DenseColumn(set[i]));
    return columns;
}

// The parameter is the residual mode.
class ResidualSlots : public testing::TestWithParam<int>
{
};

// When one variable moves, the optimiser evaluates only the points it can affect and keeps the
// other slots. The result must equal a full evaluation to the last bit, or the Jacobian would
// depend on the shortcut.
TEST_P(ResidualSlots, PartialEvaluationsEqualFullOnes)
{
    const int mode = GetParam();
    std::mt19937 random(100 + mode);
    for (int panorama : {0, 4})
    {
        TvkPositionOptimizer optimizer;
        optimizer.m_Model = RandomRingModel(random, 4, panorama);
        optimizer.m_ResidualMode = mode;
        optimizer.m_LmDif->threadCount = 3;
        TvkLmDif& lm = *optimizer.m_LmDif;
        const std::vector<double> x = Variables(optimizer.m_Model);
        // Guards against random flags that leave too few variables for the test to mean anything.
        ASSERT_GT(x.size(), 4u);
        int m = 0;
        for (const auto& point : optimizer.m_Model.m_ControlPoints)
            m += TvkOptimizerModel::ResidualCount(point, mode);
        std::vector<double> f0(m, 0.0);
        // Preparation puts the parameters into the model and notes what varies; the residual
        // function then works from that state, so the order of the two calls matters.
        lm.prepareFunction(lm.userData, &lm, x.data(), -1);
        lm.residualFunction(lm.userData, &lm, x.data(), f0.data(), -1, nullptr, 0, 0);

        for (size_t i = 0; i < x.size(); ++i)
        {
            std::vector<double> moved = x;
            // The added 1 keeps the step from vanishing for a variable that is 0: it moves by
            // 0.01, one at 45 by 0.46.
            moved[i] += 0.01 * (1 + std::fabs(moved[i]));
            // The partial results start from f0, since the slots they skip must already hold the
            // right values. The full one starts as NaN, so a slot it fails to write shows up as a
            // difference.
            std::vector<double> shortcut = f0, full(m, std::nan("")), blocks = f0;
            lm.prepareFunction(lm.userData, &lm, moved.data(), static_cast<int>(i));
            lm.residualFunction(lm.userData, &lm, moved.data(), shortcut.data(), static_cast<int>(i), nullptr, 0, 0);
            // Three blocks, run one after the other on the same vector, together have to give what
            // the undivided call gives.
            for (int start = 0; start < 3; ++start)
                lm.residualFunction(lm.userData, &lm, moved.data(), blocks.data(), static_cast<int>(i), nullptr, start,
                                    3);
            // The model still holds the moved values, so clearing the varied image is enough to
            // get a full evaluation without preparing again.
            optimizer.m_VariedImage = -1;
            lm.residualFunction(lm.userData, &lm, moved.data(), full.data(), -1, nullptr, 0, 0);
            for (int k = 0; k < m; ++k)
            {
                // Comparing bits also tells 0 from -0, which == would take as equal.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(shortcut[k]), std::bit_cast<std::uint64_t>(full[k]))
                    << "variable " << i << " slot " << k;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(blocks[k]), std::bit_cast<std::uint64_t>(full[k]))
                    << "variable " << i << " slot " << k;
            }
        }

        // The Jacobian from the shortcut, serial and pooled, equals the one from full evaluations.
        lm.prepareFunction(lm.userData, &lm, x.data(), -1);
        const auto serial = Jacobian(lm, x, f0, false);
        const auto pooled = Jacobian(lm, x, f0, true);
        // Replaced last, because it stays in force for this optimizer: the two Jacobians above
        // need the original preparation with its shortcut.
        lm.prepareFunction = EvaluateEverything;
        const auto reference = Jacobian(lm, x, f0, false);
        EXPECT_EQ(serial, reference);
        EXPECT_EQ(pooled, reference);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ResidualSlots, testing::Values(0, 1, 2, 3));

// The residuals of every active normal point, each mapped by MapPoint with transforms
// prepared for it alone.
std::vector<double> PointByPointResiduals(const TvkOptimizerModel& model, int mode)
{
    // Slots follow the order of the points. A mode other than the two named gives one slot per
    // point, the mean of both distances: 5 pixels one way and 7 the other make 6. Line points and
    // angular errors are not covered, so the model must hold normal points only.
    std::vector<double> residuals;
    for (const TvkOptimizerControlPoint& point : model.m_ControlPoints)
    {
        if (!point.m_Active)
            continue;
        const TvkWarpImageParams& first = model.m_Images[point.m_Image1];
        const TvkWarpImageParams& second = model.m_Images[point.m_Image2];
        const double x1 = point.m_X1 + 0.5, y1 = point.m_Y1 + 0.5, x2 = point.m_X2 + 0.5, y2 = point.m_Y2 + 0.5;
        double x12 = 0, y12 = 0, x21 = 0, y21 = 0;
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(MapPoint(first, second, x1, y1, x12, y12));
        EXPECT_TRUE(MapPoint(second, first, x2, y2, x21, y21));
        const double dx12 = x12 - x2, dy12 = y12 - y2, dx21 = x21 - x1, dy21 = y21 - y1;
        if (mode == rmOneDirection)
            residuals.insert(residuals.end(), {dx12, dy12});
        else if (mode == rmBothDirections)
            residuals.insert(residuals.end(), {dx12, dy12, dx21, dy21});
        else
            residuals.push_back((std::hypot(dx12, dy12) + std::hypot(dx21, dy21)) / 2);
    }
    return residuals;
}

void ExpectSameBits(const TvkMatrix<double>& actual, const std::vector<double>& expected, const std::string& where)
{
    // Stops before the loop could read past the shorter list. It leaves this function only; the
    // calling test goes on.
    ASSERT_EQ(actual.GetCount(), static_cast<int>(expected.size())) << where;
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.GetData()[k]), std::bit_cast<std::uint64_t>(expected[k]))
            << where << " slot " << k;
}

// The evaluations of the optimiser share each image's transforms among the points of a
// block; the images change between evaluations, a shared lens value all of them at once.
// Every evaluation, on three threads in blocks, equals the point-by-point mappings of the
// images as that evaluation set them.
TEST(OptimizerResiduals, PooledEvaluationsEqualPointByPointMappings)
{
    std::mt19937 random(7);
    for (const MixedLenses& lenses : kMixedLenses)
        for (int mode : {rmOneDirection, rmBothDirections, rmDistance})
        {
            const std::string where = std::string(lenses.name) + ", mode " + std::to_string(mode);
            TvkPositionOptimizer optimizer;
            optimizer.m_Model = MixedLensModel(lenses, random);
            optimizer.m_ResidualMode = mode;
            TvkLmDif& lm = *optimizer.m_LmDif;
            lm.threadCount = 3;
            // Declared after the optimizer, so it is destroyed first, while the minimiser it was
            // given still exists.
            TvkLmDifThreadPool pool(&lm);
            const std::vector<double> x = Variables(optimizer.m_Model);
            int m = 0;
            for (const auto& point : optimizer.m_Model.m_ControlPoints)
                m += TvkOptimizerModel::ResidualCount(point, mode);
            // Three neighbouring pairs of 8 points make 24 slots in distance mode, 48 in one
            // direction and 96 in both. The limit of 20 allows for a pair that finds fewer points.
            ASSERT_GE(m, 20) << where;
            TvkMatrix<double> xm(static_cast<int>(x.size()), 1), f0(m, 1);
            std::copy(x.begin(), x.end(), xm.GetData());
            // Compute also leaves the model at the given parameters, which is why the reference
            // below can be taken straight from the model.
            pool.Compute(xm, f0, -1, nullptr);
            ExpectSameBits(f0, PointByPointResiduals(optimizer.m_Model, mode), where + ", start");

            for (size_t i = 0; i < x.size(); ++i)
            {
                // Starts again from x, so that the variable moved in the previous pass goes back
                // and only one differs from the start.
                std::copy(x.begin(), x.end(), xm.GetData());
                xm.GetData()[i] += 0.01 * (1 + std::fabs(x[i]));
                // The residuals of the points the value cannot move stay from the start, as
                // in the minimiser's Jacobian columns.
                TvkMatrix<double> f = f0;
                pool.Compute(xm, f, static_cast<int>(i), nullptr);
                ExpectSameBits(f, PointByPointResiduals(optimizer.m_Model, mode),
                               where + ", variable " + std::to_string(i));
            }
        }
}

// A residual function that writes only the first entry.
void WriteFirstOnly(void*, TvkLmDif*, const double* parameters, double* residuals, int, TvkMultiLevelProgress*,
                    int block, int)
{
    // Only block 0 writes, so two threads never touch the same entry.
    if (block == 0)
        residuals[0] = parameters[0] * 3;
}

// A residual that does not depend on the variable must get a derivative of exactly 0, however
// large it is, with and without the pool.
TEST(LmDifColumn, EntriesLeftOutGetExactZeros)
{
    for (bool pooled : {false, true})
    {
        TvkLmDif lm;
        lm.residualFunction = WriteFirstOnly;
        lm.threadCount = 2;
        const std::vector<double> x = {2};
        // The first entry is the function's value at 2, that is 2 * 3 = 6. The other three are
        // values the function never writes; they have to cancel out completely, even 1e10.
        const std::vector<double> f0 = {6, 4, -5, 1e10};
        const auto columns = Jacobian(lm, x, f0, pooled);
        ASSERT_EQ(columns.size(), 1u);
        EXPECT_NEAR(columns[0][0], 3, 1e-6);
        for (int k = 1; k < 4; ++k)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(columns[0][k]), 0u) << k;
    }
}
} // namespace
