// The SSE2 store of a finished working pixel writes the bytes of the plain one for every
// destination format and factor, at the rounding ties, the saturation bounds and NaN.
#include "TvkWorkingPixelSse2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Targets in destination units, before the factor is divided out: ties on both sides of even
// and odd integers, the neighbours of ties, the ends of both integer ranges and beyond.
std::vector<float> TargetsInDestinationUnits()
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> targets{-inf, -1e30f, -1.0f,    -0.5f,    -0.0f,    0.0f,     0.5f,      1.5f,    2.5f,
                               3.0f, 127.5f, 128.5f,   254.5f,   255.0f,   255.5f,   256.0f,    1000.5f, 32767.5f,
                               32768.5f, 65534.5f, 65535.0f, 65535.5f, 70000.0f, 1e30f, inf,
                               std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
    for (const float tie : {0.5f, 1.5f, 254.5f, 65534.5f})
    {
        targets.push_back(std::nextafter(tie, 0.0f));
        targets.push_back(std::nextafter(tie, 1e9f));
    }
    std::mt19937 generator(75);
    std::uniform_real_distribution<float> spread(-0.1f, 1.1f);
    for (int k = 0; k < 200; ++k)
    {
        targets.push_back(spread(generator) * 255.0f);
        targets.push_back(spread(generator) * 65535.0f);
    }
    return targets;
}

TEST(FinishedPixelStore, Sse2RegisterStoreEqualsThePlainStore)
{
    const std::vector<float> targets = TargetsInDestinationUnits();
    const std::size_t n = targets.size();
    for (const TvkPixelDataType type : {vkpf8BitInt, vkpf16BitInt, vkpf32BitFloat})
        for (int channels = 1; channels <= 4; ++channels)
            for (const float scale : {1.0f, 255.0f, 65535.0f, 0.0625f})
            {
                const TvkPixelFormat format(channels, type);
                for (std::size_t i = 0; i < n; ++i)
                {
                    // Each lane a different target, so a swapped or dropped lane shows.
                    float rgba[4];
                    for (std::size_t c = 0; c < 4; ++c)
                        rgba[c] = targets[(i + 7 * c) % n] / scale;
                    std::uint8_t plain[16] = {};
                    std::uint8_t sse2[16] = {};
                    workingpixel::StoreFinishedPixel(plain, format, rgba, scale);
                    workingpixel::Sse2PixelOps::StoreFinished(sse2, format, _mm_loadu_ps(rgba), scale);
                    for (int b = 0; b < 16; ++b)
                    {
                        ASSERT_EQ(plain[b], sse2[b])
                            << "type " << type << ", " << channels << " channels, factor " << scale << ", byte " << b
                            << ", values " << rgba[0] << " " << rgba[1] << " " << rgba[2] << " " << rgba[3];
                    }
                }
            }
}
}
