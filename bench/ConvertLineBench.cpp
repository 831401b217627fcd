// Speed of ConvertLine for every pair of labelled pixel formats, plain route against SSE2.
#include "ConvertLine.h"
#include "ConvertLineImpl.h"
#include "TbqSimdSwitch.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// Matched to kLabelledFormats by index. The assertion below compares only the lengths, so a change
// of order in one array must be repeated in the other.
const char* const kLabels[] = {"RGB8", "RGBA8", "RGB16", "RGBA16", "RGB32F", "RGBA32F", "Mono32F"};
static_assert(std::size(kLabels) == std::size(kLabelledFormats));

// Mid-range samples with translucent alpha, so alpha steps do real work.
std::vector<std::uint8_t> SourceRun(const TvkPixelFormat& format, int count)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * format.BytesPerPixel());
    if (format.DataType() != vkpf32BitFloat)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
        return bytes;
    }
    // Floats get computed values, since arbitrary bytes could form NaN or infinity. They run from
    // 0 to 250/251, staying below 1.
    auto* samples = reinterpret_cast<float*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size() / 4; ++i)
        samples[i] = static_cast<float>(i % 251) / 251.0f;
    return bytes;
}

void ConvertLineSpeed(benchmark::State& state, TvkPixelFormat src, TvkPixelFormat dst, bool sse2)
{
    const int count = 4096;
    const auto source = SourceRun(src, count);
    std::vector<std::uint8_t> destination(static_cast<std::size_t>(count) * dst.BytesPerPixel());
    TvkByteBuffer scratch;
    // The switch outlives this function, so it is set back to false after the loop for whichever
    // benchmark runs next.
    SetSSE2Disabled(!sse2);
    for (auto _ : state)
    {
        ConvertLine(source.data(), destination.data(), src, dst, count, false, false, scratch);
        // Together with ClobberMemory this keeps the compiler from dropping writes to a buffer
        // that nothing reads.
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    SetSSE2Disabled(false);
    state.SetItemsProcessed(state.iterations() * count);
}

// The initializer registers the benchmarks before main runs; the value itself carries no
// information. Seven formats each way and two routes give 7 * 7 * 2 = 98, with names such as
// ConvertLine/RGB8_to_RGBA8/SSE2.
const bool g_Registered = [] {
    for (std::size_t s = 0; s < std::size(kLabelledFormats); ++s)
        for (std::size_t d = 0; d < std::size(kLabelledFormats); ++d)
            for (bool sse2 : {false, true})
                benchmark::RegisterBenchmark(
                    ("ConvertLine/" + std::string(kLabels[s]) + "_to_" + kLabels[d] + (sse2 ? "/SSE2" : "/plain")).c_str(),
                    ConvertLineSpeed, kLabelledFormats[s], kLabelledFormats[d], sse2);
    return true;
}();
}
