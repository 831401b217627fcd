// Layers added to one incremental blender from several threads at once give the levels a
// serial run gives.
#include "PyramidTestSupport.h"
#include "TvkIncrementalBlender.h"

#include <gtest/gtest.h>

#include <cmath>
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

std::vector<std::vector<float>> BlendLevels(bool threaded)
{
    TvkIncrementalBlender blender;
    blender.Setup(3, 0, vkpf32BitFloat, 100, 50, false, false, {}, 0, false, false);
    std::vector<Layer> layers = MakeLayers();
    auto add = [&](Layer& layer) {
        blender.AddBitmap(nullptr, layer.image, layer.mask, false, layer.x, layer.y, layer.factor, {});
    };
    if (threaded)
    {
        std::vector<std::thread> threads;
        for (Layer& layer : layers)
            threads.emplace_back([&add, &layer] { add(layer); });
        for (std::thread& thread : threads)
            thread.join();
    }
    else
        for (Layer& layer : layers)
            add(layer);
    std::vector<std::vector<float>> levels;
    for (TvkMemBitmap level : blender.GetPyramid().Laplacians)
        levels.push_back(FloatSamples(level));
    return levels;
}

TEST(IncrementalBlenderThreads, EightThreadsGiveTheLevelsOfASerialRun)
{
    const std::vector<std::vector<float>> serial = BlendLevels(false);
    const std::vector<std::vector<float>> threaded = BlendLevels(true);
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
}
