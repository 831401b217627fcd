// The HDR merger and the tone mapper on 2400 x 1200 pixels, against OpenCV's Debevec merge and
// Reinhard tone mapping on the same data.
#include "PeerTiming.h"
#include "TvkHDRMerger.h"
#include "TvkMemBitmap.h"
#include "TvkToneMapper.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Merges three synthetic exposures and tone maps a synthetic float image, then times OpenCV on
// arrays that Python computes from the same formulas. Input is built before the timed calls on
// both sides, so the ratios compare processing alone. The size is repeated as literals in
// kPythonGrid, and a change here must be made there too.
constexpr int kWidth = 2400, kHeight = 1200;

// The pixel formulas below and in the Python peers must agree.
std::uint8_t Middle(int x, int y, int c)
{
    // For example x = 100, y = 10, c = 1 gives 300 + 50 + 50 = 400, which wraps to 144.
    return static_cast<std::uint8_t>((x * 3 + y * 5 + c * 50) % 256);
}

// The exponent runs from -5 to 4.99, so values range from 1/32 to just under 32: x = 500 with y
// and c zero gives exponent 0 and radiance 1.
float Radiance(int x, int y, int c)
{
    return std::exp2(static_cast<float>((x + y * 2 + c * 100) % 1000) / 100.0f - 5.0f);
}

// The middle exposure scaled by factor, clipped and rounded as an 8-bit camera would.
TvkMemBitmap Exposure(double factor)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(kWidth, kHeight, 3, vkpf8BitInt, false);
    bitmap.BeginWrite();
    for (int y = 0; y < kHeight; ++y)
    {
        bitmap.KeepLineMapped(y);
        std::uint8_t* row = bitmap.GetLine(y);
        // Clipping must precede the cast: 200 at factor 4 is 800, which no byte holds, and becomes
        // 255. Ties round to even by default, as in np.rint, so 10 at factor 0.25 is 2.5 and
        // becomes 2 on both sides.
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = static_cast<std::uint8_t>(std::min(255.0, std::nearbyint(Middle(x, y, c) * factor)));
    }
    bitmap.EndWrite();
    return bitmap;
}

// The same pixel grids in Python.
const char* const kPythonGrid = "y, x, c = np.indices((1200, 2400, 3))\n";

void MergeSpeed(benchmark::State& state)
{
    const double factors[] = {0.25, 1.0, 4.0};
    std::vector<TvkMemBitmap> layers;
    for (double factor : factors)
        layers.push_back(Exposure(factor));
    TvkHDRMerger merger(nullptr, false);
    // Addresses are taken once the vector is complete, because a further push_back could move the
    // bitmaps. Each layer is paired with the factor that made it, in the order the Python peer
    // uses.
    for (std::size_t i = 0; i < layers.size(); ++i)
        merger.AddBitmap(&layers[i], factors[i]);
    TvkMemBitmap merged;
    const double ours = peer::BestOf(state, [&] { merger.Merge(nullptr, merged); });
    // An item is one output pixel, 2,880,000 per merge, however many exposures feed it.
    state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
    const std::string setup = std::string(kPythonGrid) +
                              "middle = ((x * 3 + y * 5 + c * 50) % 256).astype(np.float64)\n"
                              "times = np.array([0.25, 1, 4], np.float32)\n"
                              "layers = [np.minimum(255, np.rint(middle * t)).astype(np.uint8) for t in times]\n"
                              "merge = cv2.createMergeDebevec()\n";
    peer::PrintRatio("HDR merge of three 2400 x 1200 RGB8 exposures", ours,
                     peer::TimeOpenCv(setup, "merge.process(layers, times)"), "cv2.createMergeDebevec");
}

void ToneMapSpeed(benchmark::State& state)
{
    TvkMemBitmap source;
    source.SetSizeAndFormat(kWidth, kHeight, 3, vkpf32BitFloat, false);
    source.BeginWrite();
    for (int y = 0; y < kHeight; ++y)
    {
        source.KeepLineMapped(y);
        auto* row = reinterpret_cast<float*>(source.GetLine(y));
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = Radiance(x, y, c);
    }
    source.EndWrite();
    TvkMemBitmap destination;
    // The format is chosen in advance but no size is set; the mapper receives the bitmap in this
    // state.
    destination.SetPixelFormat(3, vkpf8BitInt);
    // Each run rebuilds every cache, as a new source would.
    const double ours = peer::BestOf(state, [&] {
        TvkToneMapper mapper;
        mapper.SetSourceBitmap(&source, false, 1.0);
        mapper.SetOutputGamma(2.2);
        mapper.Process(destination);
    });
    state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
    const std::string setup = std::string(kPythonGrid) +
                              "hdr = np.exp2(((x + y * 2 + c * 100) % 1000) / np.float32(100) - 5).astype(np.float32)\n"
                              "tonemap = cv2.createTonemapReinhard(2.2)\n";
    // Scaling, clipping and casting belong to the timed statement because OpenCV's tone mapper
    // returns floats, while ours writes 8-bit pixels directly.
    peer::PrintRatio("Tone mapping of a 2400 x 1200 float RGB image (8 scales, into 8-bit)", ours,
                     peer::TimeOpenCv(setup, "np.clip(tonemap.process(hdr) * 255, 0, 255).astype(np.uint8)"),
                     "cv2.createTonemapReinhard");
}

BENCHMARK(MergeSpeed)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ToneMapSpeed)->Iterations(2)->Unit(benchmark::kMillisecond);
}
