// Speed of the stretched pyramid row kernels on a 256 x 8192 RGBA32F image, plain against SSE2,
// with one-threaded OpenCV box filters on an image of the same size as the peer.
#include "PeerTiming.h"
#include "TbqSimdSwitch.h"
#include "TvkStretchedRowKernels.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kRows = 256;
constexpr int kWidth = 8192;
constexpr int kBoxWidth = 31;

// Translucent mid-range pixels, premultiplied where the kernel expects working rows.
std::vector<float> Image()
{
    std::vector<float> samples(static_cast<std::size_t>(kRows) * kWidth * 4);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.1f + static_cast<float>(i % 97) / 120.0f;
    return samples;
}

// The peer's program: the image as float32 RGBA, each box pass a cv2.boxFilter of (width, 1)
// without normalising; prints the best time of five runs.
std::string OpenCvProgram(const std::vector<int>& widths)
{
    std::string list;
    for (int width : widths)
        list += std::to_string(width) + ",";
    return "import time, numpy, cv2\n"
           "cv2.setNumThreads(1)\n"
           "image = numpy.random.default_rng(1).random((" +
           std::to_string(kRows) + ", " + std::to_string(kWidth) +
           ", 4), dtype=numpy.float32)\n"
           "best = None\n"
           "for run in range(5):\n"
           "    start = time.perf_counter()\n"
           "    row = image\n"
           "    for width in (" +
           list +
           "):\n"
           "        row = cv2.boxFilter(row, -1, (width, 1), normalize=False, borderType=cv2.BORDER_CONSTANT)\n"
           "    elapsed = time.perf_counter() - start\n"
           "    best = elapsed if best is None or elapsed < best else best\n"
           "print(best)\n";
}

// Each peer runs once per process, when its first benchmark needs it.
const peer::Timing& OpenCvTiming(const std::vector<int>& widths)
{
    static std::map<std::vector<int>, peer::Timing> timings;
    auto found = timings.find(widths);
    if (found == timings.end())
        found = timings.emplace(widths, peer::TimeInPython(OpenCvProgram(widths))).first;
    return found->second;
}

// Times the loop over whole images; with a peer, reports ours / peer as a counter and prints
// the ratio once per benchmark.
template <class OneImage>
void TimeImages(benchmark::State& state, const std::string& name, const std::vector<int>& peerWidths, OneImage oneImage)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        oneImage();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetItemsProcessed(state.iterations() * kRows * kWidth);
    SetSSE2Disabled(false);
    if (peerWidths.empty() || state.iterations() == 0)
        return;
    const double ours = elapsed.count() / static_cast<double>(state.iterations());
    const peer::Timing& timing = OpenCvTiming(peerWidths);
    if (timing.seconds)
        state.counters["ours/OpenCV"] = ours / *timing.seconds;
    static std::map<std::string, bool> printed;
    if (!printed[name])
        peer::PrintRatio(name, ours, timing, "OpenCV");
    printed[name] = true;
}

void BoxSumSpeed(benchmark::State& state, bool sse2)
{
    const auto image = Image();
    std::vector<float> output(image.size());
    const float zero[4] = {};
    SetSSE2Disabled(!sse2);
    TimeImages(state, std::string("BoxSumRow ") + (sse2 ? "SSE2" : "plain"), {kBoxWidth}, [&] {
        for (int row = 0; row < kRows; ++row)
        {
            const float* from = image.data() + static_cast<std::size_t>(row) * kWidth * 4;
            float* to = output.data() + static_cast<std::size_t>(row) * kWidth * 4;
            if (sse2)
                BoxSumRowSSE(from, to, kBoxWidth, kWidth, 0, kWidth, 0, _mm_setzero_ps());
            else
                BoxSumRow(from, to, kBoxWidth, kWidth, 0, kWidth, 0, zero);
        }
    });
}

// OpenCV has no whole-row mean among its box filters; at the pole it runs boxes of twice the
// row, which cover the row from every pixel.
std::vector<int> PeerWidths(float stretch)
{
    if (stretch == 1.0f)
        return {3, 3, 3};
    if (stretch == 10.0f)
        return {29, 31, 29};
    return {2 * kWidth - 1, 2 * kWidth - 1, 2 * kWidth - 1};
}

std::string StretchLabel(float stretch)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", stretch);
    return text;
}

void FilterSpeed(benchmark::State& state, float stretch, bool sse2)
{
    const auto image = Image();
    std::vector<float> output(image.size());
    TvkByteBuffer scratch;
    SetSSE2Disabled(!sse2);
    auto* filter = sse2 ? &HorizontalFilterStretchedSSE : &HorizontalFilterStretched;
    const std::string name = "HorizontalFilterStretched " + StretchLabel(stretch) + (sse2 ? " SSE2" : " plain");
    TimeImages(state, name, PeerWidths(stretch), [&] {
        for (int row = 0; row < kRows; ++row)
            filter(image.data() + static_cast<std::size_t>(row) * kWidth * 4,
                   output.data() + static_cast<std::size_t>(row) * kWidth * 4, 4, vkpf32BitFloat, 4, vkpf32BitFloat,
                   3.0f * stretch, 3, kWidth, 0, kWidth, 0, scratch);
    });
}

void UpsampleSpeed(benchmark::State& state, bool sse2)
{
    const auto image = Image();
    std::vector<float> output(2 * image.size());
    const TvkPixelFormat format(4, vkpf32BitFloat);
    auto* upsample = sse2 ? &UpsampleRowSSE : &UpsampleRow;
    SetSSE2Disabled(!sse2);
    TimeImages(state, "UpsampleRow", {}, [&] {
        for (int row = 0; row < kRows; ++row)
            upsample(image.data() + static_cast<std::size_t>(row) * kWidth * 4,
                     output.data() + static_cast<std::size_t>(row) * kWidth * 8, format, format, kWidth, true);
    });
}

const bool g_Registered = [] {
    for (bool sse2 : {false, true})
    {
        const std::string route = sse2 ? "/SSE2" : "/plain";
        benchmark::RegisterBenchmark(("BoxSumRow" + route).c_str(), BoxSumSpeed, sse2)->Unit(benchmark::kMillisecond);
        for (float stretch : {1.0f, 10.0f, 1e10f})
            benchmark::RegisterBenchmark(
                ("HorizontalFilterStretched/" + StretchLabel(stretch) + route).c_str(), FilterSpeed, stretch, sse2)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("UpsampleRow" + route).c_str(), UpsampleSpeed, sse2)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();
}
