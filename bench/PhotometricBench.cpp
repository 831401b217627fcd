// Speed of the photometric line correction, plain route against SSE2, with the ratio of the two.
#include "PhotometricCorrectLine.h"
#include "TvkPhotometricTransform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace
{
// Corrects rows of 8192 pixels in two setups, one with colour multipliers alone on 8-bit data and
// one with curves from 16-bit integers to floats. A function pointer supplies the setup, a fixed
// byte pattern fills the source row, and the benchmark loop times the SSE2 route. Both routes are
// then timed by hand on the same buffers for the ratio counter.
constexpr int kPixels = 8192;

// Tabulates f at evenly spaced points from 0 to 1, both ends included: with count 200, index 0
// gives 0 and index 199 gives 199 / 199 = 1. The count must be at least 2, since the step divides
// by count - 1.
TorxCurvePtr Sampled(int count, const std::function<double(double)>& f)
{
    TorxCurvePtr curve = NewSharedCurve();
    curve->Resize(count);
    for (int i = 0; i < count; ++i)
        curve->GetValues()[i] = static_cast<float>(f(static_cast<double>(i) / (count - 1)));
    return curve;
}

struct BenchCase
{
    TvkPixelFormat src;
    TvkPixelFormat dst;
    TvkPhotometricTransform transform;
};

BenchCase MultipliersOnly()
{
    BenchCase c{{3, vkpf8BitInt}, {3, vkpf8BitInt}, {}};
    c.transform.redMultiplier = 1.3f;
    c.transform.blueMultiplier = 0.8f;
    return c;
}

BenchCase AllTables()
{
    BenchCase c{{3, vkpf16BitInt}, {3, vkpf32BitFloat}, {}};
    TvkPhotometricTransform& t = c.transform;
    t.response = Sampled(1024, [](double x) { return std::pow(x, 2.2); });
    // Undoes the response curve: 0.5 to the power 2.2 is about 0.218, and this table maps 0.218
    // back to about 0.5.
    t.inverseResponse = Sampled(1024, [](double x) { return std::pow(x, 1 / 2.2); });
    t.vignetting = Sampled(200, [](double r2) { return 1 + 0.4 * r2; });
    t.redMultiplier = 1.3f;
    t.offset = -0.01f;
    // Half of kPixels, so it has to change with the row length to stay in the middle of the row.
    t.centerX = 4096.0f;
    t.radiusScale = 5000.0f;
    return c;
}

using LineFunction = int (*)(const void*, void*, int, const TvkPixelFormat&, const TvkPixelFormat&, float, float,
                             const TvkPhotometricTransform&);

// Seconds per row of the function, best of a few rounds of many rows.
double SecondsPerRow(LineFunction correct, const BenchCase& c, const std::vector<std::uint8_t>& source,
                     std::vector<std::uint8_t>& destination)
{
    // Each round times 50 rows together so that clock resolution hardly matters, and the fastest
    // of five rounds drops those disturbed by other load. A best round of 5 ms yields 0.1 ms per
    // row.
    double best = 1e30;
    for (int round = 0; round < 5; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int row = 0; row < 50; ++row)
            correct(source.data(), destination.data(), kPixels, c.src, c.dst, 0.1f, 1.0f / 5000.0f, c.transform);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count() / 50);
    }
    return best;
}

// Times the SSE2 route and reports how many times longer the plain route takes.
void PhotometricSpeed(benchmark::State& state, BenchCase (*makeCase)())
{
    const BenchCase c = makeCase();
    std::vector<std::uint8_t> source(static_cast<std::size_t>(kPixels) * c.src.BytesPerPixel());
    // The cast keeps the low byte, so the pattern wraps: 11, 48, 85, and at index 7 it is 270 -
    // 256 = 14. As 37 is odd, any 256 successive bytes hold every value once.
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::vector<std::uint8_t> destination(static_cast<std::size_t>(kPixels) * c.dst.BytesPerPixel());
    for (auto _ : state)
    {
        PhotometricCorrectLineSSE(source.data(), destination.data(), kPixels, c.src, c.dst, 0.1f, 1.0f / 5000.0f,
                                  c.transform);
        // Together with the clobber below, this makes the written row count as used, so the
        // compiler cannot drop the work.
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    // Above 1 the SSE2 route is faster: 0.4 ms against 0.1 ms per row gives 4.
    state.counters["plain/SSE2"] = SecondsPerRow(&PhotometricCorrectLineX87, c, source, destination) /
                                   SecondsPerRow(&PhotometricCorrectLineSSE, c, source, destination);
}

BENCHMARK_CAPTURE(PhotometricSpeed, RGB8_multipliers, &MultipliersOnly);
BENCHMARK_CAPTURE(PhotometricSpeed, RGB16_to_RGB32F_all_tables, &AllTables);
}
