// The position optimiser's Jacobian columns evaluated at once on the row-band workers equal
// the columns evaluated one after another bit for bit, and a failed column passes its
// failure on as they do and leaves the optimiser as usable.
#include "OptimizerTestSupport.h"
#include "TvkException.h"
#include "TvkLmDif.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPositionOptimizer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The rowA shots a few degrees off their truth, with points mapped from the truth; all but
// the first turn, and the field of view and the b term are shared and optimised.
TvkOptimizerModel RowAModel(std::mt19937& random)
{
    const std::vector<rowa::Shot> shots = rowa::ReadTruth();
    TvkOptimizerModel model;
    model.m_Shared = rowa::ShotParams(shots[0]);
    model.m_Shared.lensB = 0.01;
    model.m_SharedFlags[ovHfov] = model.m_SharedFlags[ovLensB] = true;
    for (size_t i = 0; i < shots.size(); ++i)
    {
        model.m_Images.push_back(rowa::ShotParams(shots[i]));
        TvkOptimizerFlags optimised, own;
        optimised.SetOrientation(i != 0);
        own.flags.fill(true);
        own[ovHfov] = own[ovLensA] = own[ovLensB] = own[ovLensC] = false;
        model.m_ImageFlags.push_back(optimised);
        model.m_OwnFlags.push_back(own);
    }
    model.PropagateSharedValues();
    for (size_t i = 0; i + 1 < shots.size(); ++i)
        AddPairPoints(model, static_cast<int>(i), static_cast<int>(i + 1), 20, 1, random);
    for (size_t i = 1; i < shots.size(); ++i)
    {
        model.m_Images[i].yaw += 2.0 * i;
        model.m_Images[i].roll -= 0.5;
    }
    return model;
}

TvkOptimizerModel RingWithLines(std::mt19937& random)
{
    return RandomRingModel(random, 4, vkwpEquirectangular);
}

// Line points in a rectilinear panorama take a path of their own: a vertical line within
// each shot and a horizontal one across each pair.
TvkOptimizerModel RowAWithLinesInARectilinearPanorama(std::mt19937& random)
{
    TvkOptimizerModel model = RowAModel(random);
    model.m_PanoramaProjection = vkwpRectilinear;
    const int count = static_cast<int>(model.m_Images.size());
    for (int i = 0; i < count; ++i)
    {
        TvkOptimizerControlPoint line;
        line.m_Image1 = i;
        line.m_Image2 = i + 1 < count ? i + 1 : i;
        line.m_X1 = 300 + 20 * i;
        line.m_Y1 = 150;
        line.m_X2 = line.m_Image2 == i ? 320 + 20 * i : 900;
        line.m_Y2 = 700;
        line.m_Type = line.m_Image2 == i ? 1 : 2;
        model.m_ControlPoints.push_back(line);
    }
    return model;
}

// An image with optimised values and no point gives columns of zeros.
TvkOptimizerModel RingWithAnImageWithoutPoints(std::mt19937& random)
{
    TvkOptimizerModel model = RandomRingModel(random, 4, vkwpEquirectangular);
    model.m_Images.push_back(RingImage(200, 10, 0, 50));
    TvkOptimizerFlags optimised;
    optimised.SetOrientation(true);
    optimised[ovLensA] = optimised[ovShiftD] = true;
    model.m_ImageFlags.push_back(optimised);
    TvkOptimizerFlags own;
    own.flags.fill(true);
    model.m_OwnFlags.push_back(own);
    return model;
}

template <int lenses>
TvkOptimizerModel MixedLenses(std::mt19937& random)
{
    return MixedLensModel(kMixedLenses[lenses], random);
}

struct Project
{
    const char* name;
    TvkOptimizerModel (*make)(std::mt19937& random);
    int mode;
};

const Project kProjects[] = {
    {"RowA", RowAModel, rmOneDirection},
    {"RingWithLines", RingWithLines, rmDistance},
    {"RowAWithLinesInARectilinearPanorama", RowAWithLinesInARectilinearPanorama, rmBothDirections},
    {"ImageWithoutPoints", RingWithAnImageWithoutPoints, rmAngular},
    {"Rectilinear", MixedLenses<0>, rmOneDirection},
    {"RectilinearAndFisheye", MixedLenses<1>, rmOneDirection},
    {"CircularFisheyeAndEquirectangular", MixedLenses<2>, rmBothDirections},
    {"CylindricalAndStereographic", MixedLenses<3>, rmDistance},
};

// Passes every call on to the optimiser's slots and notes which slots evaluated columns, and
// with what progress.
class SpiedSlots : public TvkLmDifColumnSlots
{
public:
    explicit SpiedSlots(TvkLmDifColumnSlots& inner) : m_Inner(inner) {}

    void RunColumns(int count, int helpers, const std::function<void(int index, int slot)>& column) override
    {
        m_Inner.RunColumns(count, helpers, column);
    }
    void EvaluateOnSlot(int slot, const double* parameters, double* residuals, int parameterIndex,
                        TvkMultiLevelProgress* progress) override
    {
        {
            const std::scoped_lock lock(m_Lock);
            ++columns;
            slots.insert(slot);
            if (progress && slot != 0)
                progressOffSlotZero = true;
        }
        m_Inner.EvaluateOnSlot(slot, parameters, residuals, parameterIndex, progress);
    }

    int columns = 0;
    std::set<int> slots;
    bool progressOffSlotZero = false;

private:
    TvkLmDifColumnSlots& m_Inner;
    std::mutex m_Lock;
};

// A progress object that notes the threads that ask it for a cancel, and cancels at the
// given request.
class WatchingProgress : public TvkMultiLevelProgress
{
public:
    void CheckAbort(bool force) override
    {
        {
            const std::scoped_lock lock(m_Lock);
            threads.insert(std::this_thread::get_id());
            if (++m_Checks == cancelAt)
                throw TvkAbort();
        }
        TvkMultiLevelProgress::CheckAbort(force);
    }

    std::set<std::thread::id> threads;
    int cancelAt = -1;

private:
    std::mutex m_Lock;
    int m_Checks = 0;
};

struct Jacobian
{
    std::vector<std::vector<double>> columns;
    std::vector<bool> dense;
};

// The optimiser's residuals at x, as the minimiser's first evaluation finds them.
TvkMatrix<double> Residuals(TvkPositionOptimizer& optimizer, const TvkMatrix<double>& x)
{
    int m = 0;
    for (const TvkOptimizerControlPoint& point : optimizer.m_Model.m_ControlPoints)
        m += TvkOptimizerModel::ResidualCount(point, optimizer.m_ResidualMode);
    TvkMatrix<double> f(m, 1);
    TvkLmDif& lm = *optimizer.m_LmDif;
    lm.prepareFunction(lm.userData, &lm, x.GetData(), -1);
    lm.residualFunction(lm.userData, &lm, x.GetData(), f.GetData(), -1, nullptr, 0, 0);
    return f;
}

Jacobian ComputeJacobian(TvkLmDif& lm, const TvkMatrix<double>& x, const TvkMatrix<double>& f,
                         TvkMultiLevelProgress* progress = nullptr)
{
    TvkSparseVectorSet set;
    lm.ComputeJacobian(x, f, set, progress, false);
    Jacobian jacobian;
    for (int i = 0; i < set.GetCount(); ++i)
    {
        jacobian.columns.push_back(DenseColumn(set[i]));
        jacobian.dense.push_back(set[i].IsDense());
    }
    return jacobian;
}

void ExpectSameBits(const Jacobian& actual, const Jacobian& expected)
{
    ASSERT_EQ(actual.columns.size(), expected.columns.size());
    EXPECT_EQ(actual.dense, expected.dense);
    for (size_t i = 0; i < expected.columns.size(); ++i)
    {
        ASSERT_EQ(actual.columns[i].size(), expected.columns[i].size()) << "column " << i;
        for (size_t k = 0; k < expected.columns[i].size(); ++k)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.columns[i][k]),
                      std::bit_cast<std::uint64_t>(expected.columns[i][k]))
                << "column " << i << ", residual " << k;
    }
}

// The optimiser on the project at its start values, with the columns on threads slots
// whatever the Jacobian's size, seen through spy.
class SlotsFixture
{
public:
    SlotsFixture(const Project& project, int threads) : m_Spy(*m_Optimizer.m_LmDif->columnSlots)
    {
        std::mt19937 random(17);
        const TvkOptimizerModel model = project.make(random);
        // The assignment keeps the optimiser's panorama projection.
        m_Optimizer.m_Model = model;
        m_Optimizer.m_Model.m_PanoramaProjection = model.m_PanoramaProjection;
        m_Optimizer.m_ResidualMode = project.mode;
        TvkLmDif& lm = *m_Optimizer.m_LmDif;
        lm.threadCount = threads;
        lm.fewestSlotEntries = 0;
        const std::vector<double> variables = Variables(m_Optimizer.m_Model);
        x.Resize(static_cast<int>(variables.size()), 1);
        std::copy(variables.begin(), variables.end(), x.GetData());
        f = Residuals(m_Optimizer, x);
    }

    TvkPositionOptimizer& Optimizer() { return m_Optimizer; }
    SpiedSlots& Spy() { return m_Spy; }

    Jacobian OneAfterAnother()
    {
        TvkLmDif& lm = *m_Optimizer.m_LmDif;
        lm.columnSlots = nullptr;
        Jacobian jacobian = ComputeJacobian(lm, x, f);
        lm.columnSlots = &m_Spy;
        return jacobian;
    }

    TvkMatrix<double> x, f;

private:
    TvkPositionOptimizer m_Optimizer;
    SpiedSlots m_Spy;
};

struct SlotsCase
{
    Project project;
    int threads;
};

void PrintTo(const SlotsCase& c, std::ostream* out)
{
    *out << c.project.name << " on " << c.threads << " threads";
}

class ColumnSlots : public testing::TestWithParam<SlotsCase>
{
};

TEST_P(ColumnSlots, JacobianEqualsTheColumnsOneAfterAnother)
{
    const SlotsCase& c = GetParam();
    SlotsFixture fixture(c.project, c.threads);
    const Jacobian expected = fixture.OneAfterAnother();
    ASSERT_GT(expected.columns.size(), 1u);
    TvkLmDif& lm = *fixture.Optimizer().m_LmDif;
    WatchingProgress progress;
    // Twice: the second pass starts from the slots' models as the first left them.
    for (int pass = 0; pass < 2; ++pass)
        ExpectSameBits(ComputeJacobian(lm, fixture.x, fixture.f, &progress), expected);

    const int columns = static_cast<int>(expected.columns.size());
    if (c.threads == 1)
        EXPECT_EQ(fixture.Spy().columns, 0);
    else
    {
        EXPECT_EQ(fixture.Spy().columns, 2 * columns);
        EXPECT_LE(*fixture.Spy().slots.rbegin(), std::min(c.threads, columns) - 1);
    }
    EXPECT_FALSE(fixture.Spy().progressOffSlotZero);
    EXPECT_EQ(progress.threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

std::vector<SlotsCase> AllCases()
{
    std::vector<SlotsCase> cases;
    for (const Project& project : kProjects)
        for (int threads : {1, 2, 3, 8})
            cases.push_back({project, threads});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Projects, ColumnSlots, testing::ValuesIn(AllCases()), [](const auto& info) {
    return std::string(info.param.project.name) + "_" + std::to_string(info.param.threads) + "_threads";
});

// Below the size that pays for waking the workers, the columns stay on the calling thread.
TEST(ColumnSlots, SmallJacobiansStayOnTheCallingThread)
{
    SlotsFixture fixture(kProjects[0], 8);
    TvkLmDif& lm = *fixture.Optimizer().m_LmDif;
    lm.fewestSlotEntries = static_cast<long long>(fixture.x.GetCount()) * fixture.f.GetCount() + 1;
    ExpectSameBits(ComputeJacobian(lm, fixture.x, fixture.f), fixture.OneAfterAnother());
    EXPECT_EQ(fixture.Spy().columns, 0);
}

class ColumnSlotFailures : public testing::TestWithParam<int>
{
};

// The last shot turned round: its points no longer map, in the columns of the shared values
// and of its neighbour after the points before them did. Then back, with the fixed first shot
// tilted, which no variable holds: the next Jacobian sees both changes.
TEST_P(ColumnSlotFailures, ProjectionFailurePassesOnAndLeavesTheOptimizerUsable)
{
    SlotsFixture fixture(kProjects[0], GetParam());
    TvkPositionOptimizer& optimizer = fixture.Optimizer();
    const TvkOptimizerModel start = optimizer.m_Model;
    optimizer.m_Model.m_Images.back().yaw += 180;
    const std::vector<double> turned = Variables(optimizer.m_Model);
    TvkMatrix<double> x(static_cast<int>(turned.size()), 1);
    std::copy(turned.begin(), turned.end(), x.GetData());
    TvkLmDif& lm = *optimizer.m_LmDif;
    EXPECT_THROW(ComputeJacobian(lm, x, fixture.f), ECPProjectionFailed);
    lm.columnSlots = nullptr;
    EXPECT_THROW(ComputeJacobian(lm, x, fixture.f), ECPProjectionFailed);
    lm.columnSlots = &fixture.Spy();

    optimizer.m_Model = start;
    optimizer.m_Model.m_Images[0].pitch += 1;
    fixture.f = Residuals(optimizer, fixture.x);
    const Jacobian expected = fixture.OneAfterAnother();
    ExpectSameBits(ComputeJacobian(lm, fixture.x, fixture.f), expected);
}

// A cancel found by the calling thread's column ends the Jacobian with TvkAbort; the next one
// is whole again.
TEST_P(ColumnSlotFailures, CancelPassesOnAndLeavesTheOptimizerUsable)
{
    SlotsFixture fixture(kProjects[0], GetParam());
    const Jacobian expected = fixture.OneAfterAnother();
    TvkLmDif& lm = *fixture.Optimizer().m_LmDif;
    WatchingProgress progress;
    progress.cancelAt = 2;
    EXPECT_THROW(ComputeJacobian(lm, fixture.x, fixture.f, &progress), TvkAbort);
    ExpectSameBits(ComputeJacobian(lm, fixture.x, fixture.f, &progress), expected);
}

INSTANTIATE_TEST_SUITE_P(Threads, ColumnSlotFailures, testing::Values(2, 3, 8));

// Whole runs of the optimiser, on the slots and without them, end with the same bits.
TEST(ColumnSlots, RunsEndWithTheSameValues)
{
    for (const Project& project : {kProjects[0], kProjects[4]})
    {
        TvkOptimizerModel results[2];
        int statuses[2];
        for (bool onSlots : {false, true})
        {
            std::mt19937 random(23);
            TvkPositionOptimizer optimizer;
            optimizer.m_Model = project.make(random);
            optimizer.m_NumThreads = 8;
            optimizer.m_LmDif->fewestSlotEntries = 0;
            if (!onSlots)
                optimizer.m_LmDif->columnSlots = nullptr;
            bool failed = false;
            statuses[onSlots] = optimizer.RunPositionOptimizer(project.mode, failed);
            ASSERT_FALSE(failed) << project.name;
            results[onSlots] = optimizer.m_Model;
        }
        EXPECT_EQ(statuses[0], statuses[1]) << project.name;
        for (size_t i = 0; i < results[0].m_Images.size(); ++i)
            for (int value = 0; value < ovValueCount; ++value)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(OptimizerValue(results[1].m_Images[i], value)),
                          std::bit_cast<std::uint64_t>(OptimizerValue(results[0].m_Images[i], value)))
                    << project.name << ", image " << i << ", value " << value;
    }
}
} // namespace
