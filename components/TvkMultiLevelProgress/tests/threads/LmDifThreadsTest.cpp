// The Jacobian through the worker pool, block by block, equals the one evaluated on the
// calling thread bit for bit, whatever the number of workers.
#include "TvkLmDif.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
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

    TvkMatrix<double> x(kParameters, 1), f(c.residuals, 1);
    for (int j = 0; j < kParameters; ++j)
        x.GetData()[j] = j == 2 ? 0.0 : 0.5 * j - 1.1;
    Residuals(&calls, &lm, x.GetData(), f.GetData(), -1, nullptr, 0, 0);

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

    ASSERT_EQ(pooled.GetCount(), kParameters);
    for (int i = 0; i < kParameters; ++i)
    {
        EXPECT_EQ(pooled[i].IsDense(), serial[i].IsDense()) << i;
        EXPECT_EQ(Column(pooled[i]), Column(serial[i])) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(LmDif, LmDifPool,
                         testing::Values(PoolCase{1, 50, 2}, PoolCase{2, 50, 4}, PoolCase{8, 50, 16},
                                         PoolCase{2, 1500, 8}, PoolCase{8, 3, 3}),
                         [](const auto& info) {
                             return std::to_string(info.param.threads) + "_threads_" +
                                    std::to_string(info.param.residuals) + "_residuals";
                         });
} // namespace
