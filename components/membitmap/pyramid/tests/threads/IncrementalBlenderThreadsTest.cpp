// Layers added to one incremental blender from several threads at once give the levels a
// serial run gives; with turns that keep the layers' order level by level, exactly those. Each
// layer's passes split over several row workers give exactly the levels of one.
#include "BitmapTestSupport.h"
#include "PyramidTestSupport.h"
#include "TvkIncrementalBlender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace
{
using namespace pyramidtest;

struct Layer
{
    TvkMemBitmap image, mask;
    int x, y;
    double factor;
};

// Eight overlapping opaque layers whose weights are positive everywhere and differ between
// layers, so that no level pixel sees a tie.
std::vector<Layer> MakeLayers()
{
    std::vector<Layer> layers;
    for (int i = 0; i < 8; ++i)
    {
        Layer layer;
        layer.image = FloatImage(48, 40, 4, [i](int x, int y, int c) {
            return c == 3 ? 1.0f : 0.5f + 0.4f * std::sin(0.3f * x + 0.2f * y + float(i + c));
        });
        layer.mask = FloatImage(48, 40, 1, [i](int x, int y, int) {
            return 0.2f + 0.7f * std::abs(std::sin(0.07f * float(x * (i + 2)) + 0.05f * float(y * (i + 1))));
        });
        layer.x = 9 * i - 10;
        layer.y = 3 * (i % 3) - 2;
        layer.factor = 1.0 + 0.013 * i;
        layers.push_back(layer);
    }
    return layers;
}

// Layer n's turns: at every turn it waits until layers 0 to n - 1 have passed it.
class OrderedTurns : public TvkLevelTurns
{
public:
    struct Shared
    {
        std::mutex lock;
        std::condition_variable changed;
        std::map<int, int> next; // per turn, the layer whose turn it is
        bool broken = false;     // once a turn went wrong nobody waits, so the test ends
    };

    OrderedTurns(Shared& shared, int layer) : m_Shared(shared), m_Layer(layer) {}
    // Bounded, so that a turn never passed fails the test instead of hanging it.
    void Take(int turn) override
    {
        std::unique_lock<std::mutex> lock(m_Shared.lock);
        if (!m_Shared.changed.wait_for(lock, std::chrono::seconds(30),
                                       [&] { return m_Shared.broken || m_Shared.next[turn] == m_Layer; }))
        {
            ADD_FAILURE() << "layer " << m_Layer << " never got turn " << turn;
            m_Shared.broken = true;
        }
    }
    // Passing a turn the layer does not hold (twice, or never taken) would let a later layer
    // in early or hold it back for ever.
    void Pass(int turn) override
    {
        {
            const std::scoped_lock<std::mutex> lock(m_Shared.lock);
            if (m_Shared.next[turn] != m_Layer)
            {
                ADD_FAILURE() << "layer " << m_Layer << " passed turn " << turn << " it did not hold";
                m_Shared.broken = true;
            }
            m_Shared.next[turn] = m_Layer + 1;
        }
        m_Shared.changed.notify_all();
    }

private:
    Shared& m_Shared;
    const int m_Layer;
};

enum class Run
{
    Serial,
    Threads,
    ThreadsInTurns
};

// levelOffset above 0 merges level 0 through the transition of weights held lower.
std::vector<std::vector<float>> BlendLevels(Run run, int levelOffset = 0)
{
    TvkIncrementalBlender blender;
    blender.Setup(3, levelOffset, vkpf32BitFloat, 100, 50, false, false, {}, 0, false, false);
    std::vector<Layer> layers = MakeLayers();
    OrderedTurns::Shared shared;
    auto add = [&](int n) {
        Layer& layer = layers[static_cast<std::size_t>(n)];
        OrderedTurns turns(shared, n);
        blender.AddBitmap(nullptr, layer.image, layer.mask, false, layer.x, layer.y, layer.factor, {},
                          run == Run::ThreadsInTurns ? &turns : nullptr);
    };
    const int count = static_cast<int>(layers.size());
    if (run != Run::Serial)
    {
        // The last layer starts first: later layers reach each level early, which is when a
        // merge out of turn would change the levels.
        std::vector<std::thread> threads;
        for (int n = count - 1; n >= 0; --n)
            threads.emplace_back([&add, n] { add(n); });
        for (std::thread& thread : threads)
            thread.join();
    }
    else
        for (int n = 0; n < count; ++n)
            add(n);
    std::vector<std::vector<float>> levels;
    for (TvkMemBitmap level : blender.GetPyramid().Laplacians)
        levels.push_back(FloatSamples(level));
    return levels;
}

TEST(IncrementalBlenderThreads, EightThreadsGiveTheLevelsOfASerialRun)
{
    const std::vector<std::vector<float>> serial = BlendLevels(Run::Serial);
    const std::vector<std::vector<float>> threaded = BlendLevels(Run::Threads);
    ASSERT_EQ(serial.size(), 4u);
    ASSERT_EQ(threaded.size(), 4u);
    for (std::size_t level = 0; level + 1 < serial.size(); ++level)
        EXPECT_EQ(threaded[level], serial[level]) << "level " << level;
    // The coarsest level sums the layers in whatever order they came.
    const std::vector<float>& coarsest = serial.back();
    ASSERT_EQ(threaded.back().size(), coarsest.size());
    for (std::size_t i = 0; i < coarsest.size(); ++i)
        ASSERT_NEAR(threaded.back()[i], coarsest[i], 1e-5 * (1 + std::abs(coarsest[i]))) << i;
}

// In turns, every level is that of the serial run, the averaged coarsest one and the finest
// one merged through a transition included. A merge out of turn shows only when the threads
// happen to overtake each other, so each case runs several times.
TEST(IncrementalBlenderThreads, TurnsGiveExactlyTheSerialLevels)
{
    for (const int levelOffset : {0, 2})
    {
        const std::vector<std::vector<float>> serial = BlendLevels(Run::Serial, levelOffset);
        for (int run = 0; run < 4; ++run)
        {
            const std::vector<std::vector<float>> inTurns = BlendLevels(Run::ThreadsInTurns, levelOffset);
            ASSERT_EQ(inTurns.size(), serial.size()) << "offset " << levelOffset;
            for (std::size_t level = 0; level < serial.size(); ++level)
            {
                ASSERT_EQ(inTurns[level], serial[level]) << "offset " << levelOffset << ", level " << level
                                                         << ", run " << run;
            }
        }
    }
}

// The bytes of every level and weight level after three layers of a full turn are added, their
// passes on rowWorkers workers: a level three tiles wide and 8-bit, as the stitch makes it,
// layers that cross tiles and the turn's seam and reach past the top and bottom.
std::vector<std::vector<std::uint8_t>> RowWorkerLevels(int levelOffset, int rowWorkers)
{
    TvkPyramidProjectionParams params;
    params.full360width = 2100;
    TvkIncrementalBlender blender;
    blender.Setup(3, levelOffset, vkpf8BitInt, 2100, 90, false, false, params, 0, false, false);
    const struct
    {
        int x, y, width;
    } places[] = {{1700, -6, 700}, {350, 4, 800}, {900, 10, 900}};
    for (const auto& place : places)
    {
        TvkMemBitmap image = FloatImage(place.width, 92, 4, [&](int x, int y, int c) {
            return c == 3 ? (x < 3 ? 0.0f : 1.0f) : 0.5f + 0.4f * std::sin(0.05f * x + 0.11f * y + float(place.x + c));
        });
        TvkMemBitmap mask = FloatImage(place.width, 92, 1, [&](int x, int y, int) {
            return 0.1f + std::min(x, place.width - 1 - x) * 0.01f + 0.001f * float(y % 7);
        });
        blender.AddBitmap(nullptr, image, mask, false, place.x, place.y, 1.0, params, nullptr, rowWorkers);
    }
    std::vector<std::vector<std::uint8_t>> levels;
    for (TvkMemBitmap level : blender.GetPyramid().Laplacians)
        levels.push_back(bitmaptest::ReadPixels(level));
    for (TvkMemBitmap weight : blender.GetWeightLevels())
        levels.push_back(bitmaptest::ReadPixels(weight));
    return levels;
}

TEST(IncrementalBlenderThreads, RowWorkersGiveExactlyTheLevelsOfOne)
{
    for (const int levelOffset : {0, 2})
    {
        const std::vector<std::vector<std::uint8_t>> one = RowWorkerLevels(levelOffset, 1);
        ASSERT_EQ(one.size(), 8u);
        for (const int workers : {3, 8})
            EXPECT_EQ(RowWorkerLevels(levelOffset, workers), one) << "offset " << levelOffset << ", " << workers;
    }
}
}
