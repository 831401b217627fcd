// Layers added to one incremental blender from several threads at once give the levels a
// serial run gives; with turns that keep the layers' order level by level, exactly those.
#include "PyramidTestSupport.h"
#include "TvkIncrementalBlender.h"

#include <gtest/gtest.h>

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
    };

    OrderedTurns(Shared& shared, int layer) : m_Shared(shared), m_Layer(layer) {}
    void Take(int turn) override
    {
        std::unique_lock<std::mutex> lock(m_Shared.lock);
        m_Shared.changed.wait(lock, [&] { return m_Shared.next[turn] == m_Layer; });
    }
    void Pass(int turn) override
    {
        {
            const std::scoped_lock<std::mutex> lock(m_Shared.lock);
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
        std::vector<std::thread> threads;
        for (int n = 0; n < count; ++n)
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
// one merged through a transition included.
TEST(IncrementalBlenderThreads, TurnsGiveExactlyTheSerialLevels)
{
    for (const int levelOffset : {0, 2})
    {
        const std::vector<std::vector<float>> serial = BlendLevels(Run::Serial, levelOffset);
        const std::vector<std::vector<float>> inTurns = BlendLevels(Run::ThreadsInTurns, levelOffset);
        ASSERT_EQ(inTurns.size(), serial.size()) << "offset " << levelOffset;
        for (std::size_t level = 0; level < serial.size(); ++level)
        {
            EXPECT_EQ(inTurns[level], serial[level]) << "offset " << levelOffset << ", level " << level;
        }
    }
}
}
