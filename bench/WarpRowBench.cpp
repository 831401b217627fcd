// Speed of the warp row members per route, plain and photometric, over a row of 1024 pixels.
#include "TvkInterpolator.h"
#include "TvkPhotometricTransform.h"
#include "TvkRectPyramid.h"
#include "TvkWarpRowKernels.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kRow = 1024;
constexpr int kSide = 512;

// Holds everything one row call needs, built once per benchmark run so that the timed loop
// contains only the row member itself.
struct RowSetup
{
    RowSetup(const TvkPixelFormat& from, const TvkPixelFormat& to) : sourceFormat(from), destinationFormat(to)
    {
        TvkMemBitmap base;
        base.SetSizeAndFormat(kSide, kSide, from, false);
        base.BeginWrite();
        for (int y = 0; y < kSide; ++y)
        {
            std::uint8_t* line = base.GetLine(y);
            const std::size_t bytes = static_cast<std::size_t>(kSide) * from.BytesPerPixel();
            for (std::size_t k = 0; k < bytes; ++k)
                line[k] = static_cast<std::uint8_t>(k * 7 + y * 13);
            // The byte pattern above would form arbitrary floats, possibly NaN or denormal, so
            // float sources are overwritten with values from 0 to 1 in steps of 1/255.
            if (from.DataType() == vkpf32BitFloat)
                for (std::size_t k = 0; k < bytes; k += 4)
                {
                    const float v = static_cast<float>((k / 4 + y) % 256) / 255.0f;
                    std::memcpy(line + k, &v, 4);
                }
        }
        base.EndWrite();
        pyramid.SetBaseLevel(base);
        interpolator.SetKind(vkipBicubicNormal, false);
        for (int i = 0; i < kRow; ++i)
        {
            // The samples run along a slanted line with fractional positions. At i = 1023 they
            // reach x = 488.81 and y = 332.99, so the whole row stays well inside the 512 x 512
            // source.
            xs.push_back(8.0f + 0.47f * static_cast<float>(i));
            ys.push_back(200.0f + 0.13f * static_cast<float>(i));
        }
        destination.assign(static_cast<std::size_t>(kRow) * to.BytesPerPixel(), 0);
        // The corrected transform gets a red multiplier other than 1 and a linear 256-entry
        // response from 0 to 1, while identity keeps its default state.
        corrected.redMultiplier = 0.9f;
        corrected.response = NewSharedCurve();
        corrected.response->Resize(256);
        for (int i = 0; i < 256; ++i)
            corrected.response->GetValues()[i] = static_cast<float>(i) / 255.0f;
    }

    void Run(benchmark::State& state, TvkWarpRowForm form, bool photometric)
    {
        // The table is indexed by form, then source kind, then destination kind. Plain and
        // photometric runs call the same member and differ only in the transform passed.
        const TvkWarpRowPhotometric member =
            GetWarpRowTable()[form][static_cast<int>(KindOf(sourceFormat))][static_cast<int>(KindOf(destinationFormat))]
                .photometric;
        const TvkPhotometricTransform* transform = photometric ? &corrected : &identity;
        // The read bracket on level 0 encloses the loop, so its cost is not part of the measured
        // time.
        pyramid.GetLevel(0).BeginRead();
        for (auto _ : state)
        {
            member(kRow, xs.data(), ys.data(), false, sourceFormat, destinationFormat, pyramid, destination.data(),
                   interpolator, 1.0f, false, transform, 1e-6f, nullptr, &scale);
            benchmark::DoNotOptimize(destination.data());
        }
        pyramid.GetLevel(0).EndRead();
        // One item is one destination pixel, 1024 per iteration.
        state.SetItemsProcessed(state.iterations() * kRow);
    }

    TvkPixelFormat sourceFormat, destinationFormat;
    TvkRectPyramid pyramid;
    TvkInterpolator interpolator;
    std::vector<float> xs, ys;
    std::vector<std::uint8_t> destination;
    TvkPhotometricTransform identity, corrected;
    float scale = 1.0f;
};

// range(0): 0 RGBA8 to RGBA8, 1 RGB16 to RGBA16, 2 RGBA32F to RGBA32F; range(1): the form;
// range(2): photometric.
void BM_WarpRow(benchmark::State& state)
{
    const TvkPixelFormat pairs[3][2] = {{{4, vkpf8BitInt}, {4, vkpf8BitInt}},
                                        {{3, vkpf16BitInt}, {4, vkpf16BitInt}},
                                        {{4, vkpf32BitFloat}, {4, vkpf32BitFloat}}};
    // The first argument indexes pairs directly, so the values registered below must stay within 0
    // to 2.
    const auto& pair = pairs[state.range(0)];
    RowSetup setup(pair[0], pair[1]);
    setup.Run(state, static_cast<TvkWarpRowForm>(state.range(1)), state.range(2) != 0);
}
// The product gives 3 * 2 * 2 = 12 runs. The form enumerators travel as integers and are cast back
// in BM_WarpRow.
BENCHMARK(BM_WarpRow)
    ->ArgsProduct({{0, 1, 2}, {vkwfPlain, vkwfSSE2}, {0, 1}})
    ->ArgNames({"pair", "sse2", "photometric"});
}
