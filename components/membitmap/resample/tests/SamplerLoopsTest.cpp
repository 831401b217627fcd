// The SSE2 samplers' shortcuts against their general loops: the branch-free kernel sum and the interior bilinear sum give the same bits.
#include "SamplerTestSupport.h"
#include "TvkKernelSampleSse2.h"
#include "TvkSampleFetchSse2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>

namespace
{
using namespace samplertest;

// One source format per kind; Any takes a format no labelled kind has.
TvkPixelFormat FormatOfKind(TvkPixelKind kind)
{
    return kind == TvkPixelKind::Any ? TvkPixelFormat(2, vkpf16BitInt) : kLabelledFormats[static_cast<int>(kind)];
}

struct Position
{
    float x;
    float y;
    float radius;
    float distanceScale;
};

// Positions over the bitmap and up to four pixels beyond it, half of them on pixel edges or
// centres, with radii from below a pixel to several and scales that do and do not match them.
std::vector<Position> PositionsOver(int width, int height, unsigned start)
{
    std::mt19937 generator(start);
    std::uniform_real_distribution<float> xs(-4.0f, static_cast<float>(width) + 4.0f);
    std::uniform_real_distribution<float> ys(-4.0f, static_cast<float>(height) + 4.0f);
    const float radii[] = {0.3f, 1.0f, 2.0f, 2.7f, 4.5f};
    std::vector<Position> positions;
    for (int i = 0; i < 400; ++i)
    {
        float x = xs(generator);
        float y = ys(generator);
        if (i % 2 == 1)
        {
            x = std::round(x * 2.0f) / 2.0f;
            y = std::round(y * 2.0f) / 2.0f;
        }
        const float radius = radii[i % 5];
        const float distanceScale = i % 3 == 0 ? 0.7f / radius : 1.0f / radius;
        positions.push_back({x, y, radius, distanceScale});
    }
    return positions;
}

bool SameBits(__m128 a, __m128 b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Lanes(__m128 v)
{
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    return std::to_string(lanes[0]) + " " + std::to_string(lanes[1]) + " " + std::to_string(lanes[2]) + " " +
           std::to_string(lanes[3]);
}

// Counts the positions where the kind's chosen loops differ from the general ones; the
// bitmap is open for reading.
template <TvkPixelKind Kind>
int CountDifferences(TvkMemBitmap& source, const TvkInterpolator& interpolator, bool normalise,
                     const std::vector<Position>& positions)
{
    const TvkPixelFormat format = source.GetPixelFormat();
    const TvkPixelKindTraits<Kind> kind(format);
    int differences = 0;
    for (const Position& at : positions)
    {
        const __m128 kernel = KernelSample<Kind>(interpolator, source, format, at.x, at.y, at.radius,
                                                 at.distanceScale, normalise);
        const __m128 visited = KernelSample<Kind, TvkKernelLoop::Visiting>(interpolator, source, format, at.x, at.y,
                                                                          at.radius, at.distanceScale, normalise);
        const TvkBilinearTaps taps = BilinearTapsOf(at.x, at.y, source.GetWidth(), source.GetHeight());
        const __m128 bilinear = BilinearSample(source, kind, at.x, at.y, normalise);
        const __m128 clipped =
            taps.empty ? _mm_setzero_ps() : SumClippedBilinearTaps<Kind>(source, format, taps, normalise);
        const bool kernelSame = SameBits(kernel, visited);
        const bool bilinearSame = SameBits(bilinear, clipped);
        EXPECT_TRUE(kernelSame) << "kernel at " << at.x << ", " << at.y << " radius " << at.radius << ": "
                                << Lanes(kernel) << " against " << Lanes(visited);
        EXPECT_TRUE(bilinearSame) << "bilinear at " << at.x << ", " << at.y << ": " << Lanes(bilinear)
                                  << " against " << Lanes(clipped);
        differences += !kernelSame + !bilinearSame;
    }
    return differences;
}

using DifferenceCounter = int (*)(TvkMemBitmap&, const TvkInterpolator&, bool, const std::vector<Position>&);

template <std::size_t... I>
constexpr std::array<DifferenceCounter, kPixelKindCount> CountersOf(std::index_sequence<I...>)
{
    return {&CountDifferences<static_cast<TvkPixelKind>(I)>...};
}

constexpr auto kCounters = CountersOf(std::make_index_sequence<kPixelKindCount>{});

TEST(SamplerLoops, ShortcutsGiveTheGeneralLoopsBits)
{
    bitmaptest::TestMemory memory;
    const std::pair<int, int> sizes[] = {{1, 1}, {9, 1}, {1, 9}, {2, 2}, {3, 3}, {7, 5}, {13, 9}, {33, 17}};
    const struct
    {
        int kind;
        bool clamp;
    } interpolators[] = {{vkipLanczos2, false}, {vkipLanczos3, true}, {vkipBicubicSharp, false}};
    for (int k = 0; k < kPixelKindCount; ++k)
        for (const auto& [width, height] : sizes)
        {
            const TvkPixelKind kind = static_cast<TvkPixelKind>(k);
            TvkMemBitmap source;
            bitmaptest::FillRandomly(source, width, height, FormatOfKind(kind), 11u + k);
            const std::vector<Position> positions = PositionsOver(width, height, 3u + k);
            source.BeginRead();
            for (const auto& [interpolatorKind, clamp] : interpolators)
                for (bool normalise : {false, true})
                {
                    SCOPED_TRACE(linetest::FormatName(source.GetPixelFormat()) + " kind " + std::to_string(k) + " " +
                                 std::to_string(width) + "x" + std::to_string(height) + " interpolator " +
                                 std::to_string(interpolatorKind) + " normalise " + std::to_string(normalise));
                    const TvkInterpolator interpolator = InterpolatorOf(interpolatorKind, clamp);
                    // Stop a kind at its first failing case, so a fault reports a few positions.
                    ASSERT_EQ(kCounters[k](source, interpolator, normalise, positions), 0);
                }
            source.EndRead();
        }
}
}
