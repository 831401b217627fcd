// The Jacobian through the worker pool, block by block, and with its columns at once on a
// client's slots, equals the one evaluated on the calling thread bit for bit, whatever the
// number of workers; the first failed column's failure passes on.
#include "TvkLmDif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr int kParameters = 6;

// What the residual function saw, from every thread that called it.
struct Calls
{
    std::mutex lock;
    std::set<std::pair<int, int>> blocks; // (parameter index, block) of the pooled calls
    std::set<int> blockCounts;
    std::set<std::thread::id> threads;
    std::atomic<int> prepares{0};
    std::atomic<int> blocksBeforePrepare{0};
    int residualCount = 0;
};

// A residual of every parameter; each block fills its own share only.
void Residuals(void* userData, TvkLmDif*, const double* x, double* f, int index, TvkMultiLevelProgress*, int block,
               int blockCount)
{
    Calls& calls = *static_cast<Calls*>(userData);
    const int m = calls.residualCount;
    const int first = blockCount == 0 ? 0 : m * block / blockCount;
    const int end = blockCount == 0 ? m : m * (block + 1) / blockCount;
    for (int k = first; k < end; ++k)
    {
        double sum = 0;
        for (int j = 0; j < kParameters; ++j)
            if ((k + j) % 3 != 0) // leave some residuals untouched by some parameters
                sum += std::sin(0.1 * k + j) * x[j] * x[j] + 0.01 * k * x[j];
        f[k] = sum + std::exp(-0.001 * k);
    }
    if (blockCount == 0)
        return;
    std::scoped_lock lock(calls.lock);
    calls.blocks.emplace(index, block);
    calls.blockCounts.insert(blockCount);
    calls.threads.insert(std::this_thread::get_id());
}

void Prepare(void* userData, TvkLmDif*, const double*, int)
{
    ++static_cast<Calls*>(userData)->prepares;
}

struct PoolCase
{
    int threads;
    int residuals;
    int expectedBlocks; // min(residuals, threads x (2 up to 1000 residuals, else 4))
};

void PrintTo(const PoolCase& c, std::ostream* out)
{
    *out << c.threads << " threads, " << c.residuals << " residuals";
}

class LmDifPool : public testing::TestWithParam<PoolCase>
{
};

std::vector<double> Column(const TvkSparseVector& v)
{
    std::vector<double> dense(v.GetLength(), 0.0);
    for (int k = 0; k < v.GetStored(); ++k)
        dense[v.IsDense() ? k : v.GetIndexes()[k]] = v.GetValues()[k];
    return dense;
}

// The point the Jacobians are taken at, some of its parameters 0, and the residuals there.
void StartAt(Calls& calls, TvkMatrix<double>& x, TvkMatrix<double>& f)
{
    x.Resize(kParameters, 1);
    f.Resize(calls.residualCount, 1);
    for (int j = 0; j < kParameters; ++j)
        x.GetData()[j] = j == 2 ? 0.0 : 0.5 * j - 1.1;
    Residuals(&calls, nullptr, x.GetData(), f.GetData(), -1, nullptr, 0, 0);
}

void ExpectSameColumns(const TvkSparseVectorSet& actual, const TvkSparseVectorSet& expected)
{
    ASSERT_EQ(actual.GetCount(), kParameters);
    for (int i = 0; i < kParameters; ++i)
    {
        EXPECT_EQ(actual[i].IsDense(), expected[i].IsDense()) << i;
        EXPECT_EQ(Column(actual[i]), Column(expected[i])) << i;
    }
}

TEST_P(LmDifPool, JacobianEqualsSerial)
{
    const PoolCase& c = GetParam();
    Calls calls;
    calls.residualCount = c.residuals;
    TvkLmDif lm;
    lm.residualFunction = &Residuals;
    lm.prepareFunction = &Prepare;
    lm.userData = &calls;
    lm.threadCount = c.threads;

    TvkMatrix<double> x, f;
    StartAt(calls, x, f);

    TvkSparseVectorSet serial, pooled;
    lm.ComputeJacobian(x, f, serial, nullptr, false);
    EXPECT_EQ(calls.prepares.load(), kParameters);
    EXPECT_TRUE(calls.blocks.empty());

    calls.prepares = 0;
    lm.ComputeJacobian(x, f, pooled, nullptr, true);
    // Prepared once per column, on the calling thread, before the blocks.
    EXPECT_EQ(calls.prepares.load(), kParameters);
    EXPECT_EQ(calls.threads.count(std::this_thread::get_id()), 0u);
    EXPECT_EQ(calls.blockCounts, std::set<int>{c.expectedBlocks});
    EXPECT_EQ(calls.blocks.size(), static_cast<size_t>(kParameters * c.expectedBlocks));

    ExpectSameColumns(pooled, serial);
}

INSTANTIATE_TEST_SUITE_P(LmDif, LmDifPool,
                         testing::Values(PoolCase{1, 50, 2}, PoolCase{2, 50, 4}, PoolCase{8, 50, 16},
                                         PoolCase{2, 1500, 8}, PoolCase{8, 3, 3}),
                         [](const auto& info) {
                             return std::to_string(info.param.threads) + "_threads_" +
                                    std::to_string(info.param.residuals) + "_residuals";
                         });

// A column that fails with its own index.
struct ColumnFailure
{
    int column;
};

// Runs the columns on threads of its own, each thread with its slot, the calling thread with
// slot 0; evaluates Residuals. Column failingLate fails only once failingEarly has failed.
class ThreadSlots : public TvkLmDifColumnSlots
{
public:
    explicit ThreadSlots(Calls& calls) : m_Calls(calls) {}

    void RunColumns(int count, int helpers, const std::function<void(int index, int slot)>& column) override
    {
        std::atomic<int> next{0};
        std::exception_ptr failure;
        std::mutex failureLock;
        auto work = [&](int slot) {
            for (int i; (i = next++) < count;)
                try
                {
                    column(i, slot);
                }
                catch (...)
                {
                    const std::scoped_lock lock(failureLock);
                    if (!failure)
                        failure = std::current_exception();
                }
        };
        std::vector<std::thread> threads;
        for (int slot = 1; slot <= helpers; ++slot)
            threads.emplace_back(work, slot);
        work(0);
        for (std::thread& thread : threads)
            thread.join();
        if (failure)
            std::rethrow_exception(failure);
    }

    void EvaluateOnSlot(int slot, const double* parameters, double* residuals, int parameterIndex,
                        TvkMultiLevelProgress*) override
    {
        {
            const std::scoped_lock lock(m_Lock);
            slots.insert(slot);
        }
        if (parameterIndex == failingEarly)
        {
            {
                const std::scoped_lock lock(m_Lock);
                m_EarlyFailed = true;
            }
            m_Failed.notify_all();
            throw ColumnFailure{parameterIndex};
        }
        if (parameterIndex == failingLate)
        {
            std::unique_lock lock(m_Lock);
            m_Failed.wait(lock, [&] { return m_EarlyFailed; });
            throw ColumnFailure{parameterIndex};
        }
        Residuals(&m_Calls, nullptr, parameters, residuals, parameterIndex, nullptr, 0, 0);
    }

    std::set<int> slots; // only read once the columns have ended
    int failingEarly = -1;
    int failingLate = -1;

private:
    Calls& m_Calls;
    std::mutex m_Lock;
    std::condition_variable m_Failed;
    bool m_EarlyFailed = false;
};

class LmDifColumnSlots : public testing::TestWithParam<int>
{
};

TEST_P(LmDifColumnSlots, JacobianEqualsSerial)
{
    Calls calls;
    calls.residualCount = 40;
    ThreadSlots slots(calls);
    TvkLmDif lm;
    lm.residualFunction = &Residuals;
    lm.userData = &calls;
    lm.threadCount = GetParam();
    lm.fewestSlotEntries = 0;
    TvkMatrix<double> x, f;
    StartAt(calls, x, f);

    TvkSparseVectorSet serial, onSlots;
    lm.ComputeJacobian(x, f, serial, nullptr, false);
    lm.columnSlots = &slots;
    lm.ComputeJacobian(x, f, onSlots, nullptr, false);
    ExpectSameColumns(onSlots, serial);
    // One thread gains nothing from slots; more have no more slots than columns.
    if (GetParam() == 1)
        EXPECT_TRUE(slots.slots.empty());
    else
        EXPECT_LT(*slots.slots.rbegin(), std::min(GetParam(), kParameters));
}

INSTANTIATE_TEST_SUITE_P(LmDif, LmDifColumnSlots, testing::Values(1, 2, 3, 8));

// Column 1 fails only after column 4 has: the failure of column 1 passes on all the same, as
// the columns in order would have met it first.
TEST(LmDifColumnSlots, FirstFailedColumnPassesOn)
{
    for (int threads : {2, 3, 8})
    {
        Calls calls;
        calls.residualCount = 40;
        ThreadSlots slots(calls);
        slots.failingEarly = 4;
        slots.failingLate = 1;
        TvkLmDif lm;
        lm.residualFunction = &Residuals;
        lm.userData = &calls;
        lm.threadCount = threads;
        lm.fewestSlotEntries = 0;
        lm.columnSlots = &slots;
        TvkMatrix<double> x, f;
        StartAt(calls, x, f);
        TvkSparseVectorSet set;
        try
        {
            lm.ComputeJacobian(x, f, set, nullptr, false);
            ADD_FAILURE() << "no failure passed on, " << threads << " threads";
        }
        catch (const ColumnFailure& failure)
        {
            EXPECT_EQ(failure.column, 1) << threads << " threads";
        }
    }
}
} // namespace
