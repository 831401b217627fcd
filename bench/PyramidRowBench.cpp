// Speed of the pyramid row kernels, plain against SSE2, on 4096-pixel rows of RGBA32F and RGB8,
// and a whole 4096 x 4096 RGBA32F reduce and expand, through the row kernels and through the
// whole-bitmap operations, against one-threaded cv2.pyrDown and cv2.pyrUp on an image of the
// same size, timed in the same run.
#include "PeerTiming.h"
#include "TbqSimdSwitch.h"
#include "TvkGaussianPyramid.h"
#include "TvkPyramidRowKernels.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Static initialization of g_Registered registers these benchmarks, so the program's benchmark
// runner finds them without BENCHMARK macros. The row benchmarks share one loop, RowSpeed, which
// calls a kernel through a Family pointer, so adapters with one signature hide the kernels'
// different arguments. ImageSpeed and BitmapSpeed read the clock around their whole loop and give
// the total to CompareWithOpenCv, which divides by the iterations and starts Python once per
// operation. RowSpeed and ImageSpeed set the SSE2 switch before timing and clear it afterwards,
// and BitmapSpeed relies on that because it never touches the switch.
constexpr int kRowPixels = 4096;
constexpr int kImageSide = 4096;

const TvkPixelFormat kRGBA32F(4, vkpf32BitFloat), kRGB8(3, vkpf8BitInt);

// Mid-range translucent samples in the format's own scale.
std::vector<std::uint8_t> Row(const TvkPixelFormat& format, std::size_t pixels)
{
    // Zero-filled at first, then overwritten sample by sample in either branch.
    std::vector<std::uint8_t> bytes(pixels * format.BytesPerPixel());
    if (format.DataType() == vkpf32BitFloat)
    {
        auto* samples = reinterpret_cast<float*>(bytes.data());
        // Floats run from 0.1 to 0.1 + 96/120 = 0.9 and bytes from 20 to 219, so neither end of
        // the range is reached. As 97 is not a multiple of 4, a pixel's alpha changes along an
        // RGBA row like its colours.
        for (std::size_t i = 0; i < bytes.size() / 4; ++i)
            samples[i] = 0.1f + static_cast<float>(i % 97) / 120.0f;
    }
    else
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(20 + i % 200);
    return bytes;
}

using Family = void (*)(const TvkPixelFormat& format, const std::uint8_t* a, const std::uint8_t* b,
                        std::uint8_t* out, TvkByteBuffer& scratch);

void RowSpeed(benchmark::State& state, const TvkPixelFormat& format, bool sse2, Family family)
{
    // Both rows hold 8192 pixels because ReduceFamily reads two source pixels for each of its 4096
    // results. The other families read less of them.
    const auto a = Row(format, 2 * kRowPixels), b = Row(format, 2 * kRowPixels);
    // Sized at 16 bytes a pixel, the RGBA32F size, so one buffer serves both formats.
    std::vector<std::uint8_t> out(2 * static_cast<std::size_t>(kRowPixels) * 16);
    // Lives across iterations, which VerticalReduceFamily depends on to tell its first call from
    // the later ones.
    TvkByteBuffer scratch;
    SetSSE2Disabled(!sse2);
    for (auto _ : state)
    {
        family(format, a.data(), b.data(), out.data(), scratch);
        // Makes the compiler treat the written row as observed, so the kernel call cannot be
        // dropped as dead work.
        benchmark::ClobberMemory();
    }
    // Without this a plain run would leave SSE2 off for every benchmark after it.
    SetSSE2Disabled(false);
    // Counts output pixels: the reduce makes 4096 from 8192 and the expand 4096 from 2048, so the
    // rates compare per pixel produced.
    state.SetItemsProcessed(state.iterations() * kRowPixels);
}

void ReduceFamily(const TvkPixelFormat& format, const std::uint8_t* a, const std::uint8_t*, std::uint8_t* out,
                  TvkByteBuffer&)
{
    // Source pixels 0 to 8191 become coarse pixels 0 to 4095.
    ReduceRow(a, out, format, format, 0, 2 * kRowPixels, 0, kRowPixels, 0);
}

void ExpandFamily(const TvkPixelFormat& format, const std::uint8_t* a, const std::uint8_t*, std::uint8_t* out,
                  TvkByteBuffer&)
{
    // Only the first 2048 pixels of the row are the source, doubled to 4096.
    ExpandRow(a, out, format, format, 0, kRowPixels / 2, 0, kRowPixels, 0);
}

void LaplacianFamily(const TvkPixelFormat& format, const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out,
                     TvkByteBuffer&)
{
    LaplacianLine(a, b, out, format, format, format, kRowPixels, true);
}

// Float rows stored into the format, dithered when it is an integer one.
void LineStoreFamily(const TvkPixelFormat& format, const std::uint8_t*, const std::uint8_t*, std::uint8_t* out,
                     TvkByteBuffer&)
{
    static const auto floats = Row(TvkPixelFormat(format.NumChannels(), vkpf32BitFloat), kRowPixels);
    // Seeded again on each call, so every iteration starts its dithering from the same state and
    // does the same work.
    std::uint32_t randomState = 1;
    ConvertFloatLine(floats.data(), out, TvkPixelFormat(format.NumChannels(), vkpf32BitFloat), format, kRowPixels,
                     &randomState);
}

void VerticalReduceFamily(const TvkPixelFormat& format, const std::uint8_t* a, const std::uint8_t* b,
                          std::uint8_t* out, TvkByteBuffer& scratch)
{
    // The indices restart at 0 on each call while the scratch stays. An empty scratch marks the
    // first call, so once it holds data the iterations time an ordinary step and not the set-up.
    std::int32_t ringIndex = 0, oddIndex = 0;
    VerticalReduceStep(scratch.Count() == 0, &ringIndex, &oddIndex, a, b, out, format, format, kRowPixels, scratch);
}

// The peer's program: a float32 RGBA image through cv2.pyrDown, or its quarter through
// cv2.pyrUp (our expand also makes 4096 x 4096 from 2048 x 2048); prints the best of three runs.
std::string OpenCvProgram(const std::string& operation)
{
    // pyrUp doubles each side, so it starts from 2048 to end at the same 4096 as our expand.
    const std::string side = std::to_string(operation == "pyrUp" ? kImageSide / 2 : kImageSide);
    return "import time, numpy, cv2\n"
           "cv2.setNumThreads(1)\n"
           "image = numpy.random.default_rng(1).random((" + side + ", " + side + ", 4), dtype=numpy.float32)\n"
           "best = None\n"
           "for run in range(3):\n"
           "    start = time.perf_counter()\n"
           "    cv2." + operation + "(image)\n"
           "    elapsed = time.perf_counter() - start\n"
           "    best = elapsed if best is None or elapsed < best else best\n"
           "print(best)\n";
}

// Runs Python at the first request for an operation and answers later ones from the map, so the
// plain, SSE2 and whole-bitmap variants are all set against one figure.
const peer::Timing& OpenCvTiming(const std::string& operation)
{
    // Later insertions do not move the nodes of a std::map, so a reference returned earlier stays
    // valid.
    static std::map<std::string, peer::Timing> timings;
    auto found = timings.find(operation);
    // Looked up before emplacing because the argument of emplace would start Python even for an
    // operation already timed.
    if (found == timings.end())
        found = timings.emplace(operation, peer::TimeInPython(OpenCvProgram(operation))).first;
    return found->second;
}

// Our seconds per run, of all the state's runs together, beside OpenCV's for the same
// reduce or expand: a counter and a line of the log.
void CompareWithOpenCv(benchmark::State& state, double seconds, bool reduce, const std::string& what)
{
    // A state that ran no iteration would divide by zero below.
    if (state.iterations() == 0)
        return;
    const double ours = seconds / static_cast<double>(state.iterations());
    const peer::Timing& timing = OpenCvTiming(reduce ? "pyrDown" : "pyrUp");
    // The time is optional. Without one there is no counter, but the line is still printed and
    // carries the timing object.
    if (timing.seconds)
        state.counters["ours/OpenCV"] = ours / *timing.seconds;
    peer::PrintRatio(what, ours, timing, "OpenCV");
}

// The whole image reduced: each row horizontally, then two rows a call vertically, from two
// calls before the first coarse row; or its top-left quarter expanded back to full size: each
// row vertically, then both fine rows horizontally.
void ImageSpeed(benchmark::State& state, bool reduce, bool sse2)
{
    const std::size_t rowBytes = static_cast<std::size_t>(kImageSide) * 16;
    const auto image = Row(kRGBA32F, static_cast<std::size_t>(kImageSide) * kImageSide);
    // 2048 coarse pixels plus one beyond each edge, 2050 in all, numbered from -1 to 2048.
    const int coarse = kImageSide / 2 + 2;
    std::vector<std::uint8_t> reduced(static_cast<std::size_t>(kImageSide) * coarse * 16);
    // Each vertical step overwrites these rows, so the timing covers computing the result but not
    // storing a whole image.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(coarse) * 16), even(rowBytes), odd(rowBytes),
        fine(2 * rowBytes);
    TvkByteBuffer scratch;
    SetSSE2Disabled(!sse2);
    // Taken after the buffers are allocated and filled, so only the loop counts.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // Every iteration starts a new pass. The first-call flag goes with y == -3 or j == 0, so
        // scratch left by the previous pass is set up again.
        std::int32_t ringIndex = 0, oddIndex = 0;
        if (reduce)
        {
            for (int y = 0; y < kImageSide; ++y)
                ReduceRow(image.data() + rowBytes * y, reduced.data() + static_cast<std::size_t>(coarse) * 16 * y,
                          kRGBA32F, kRGBA32F, 0, kImageSide, -1, coarse, 0);
            // Null stands for a row outside the image. The pair for y = -1 is rows -1 and 0, so
            // null and the first real row; the pair for y = 2047 is row 4095 and null.
            const auto rowAt = [&](int y) -> const std::uint8_t* {
                return y < 0 || y >= kImageSide ? nullptr : reduced.data() + static_cast<std::size_t>(coarse) * 16 * y;
            };
            // Runs from -3 to 2048, which is 2052 steps for 2050 coarse rows. The first two take
            // only null rows, -5 to -2, and bring the ring to the state that coarse row -1 needs.
            for (int y = -3; y < coarse - 1; ++y)
                VerticalReduceStep(y == -3, &ringIndex, &oddIndex, rowAt(2 * y + 1), rowAt(2 * y + 2), out.data(),
                                   kRGBA32F, kRGBA32F, coarse, scratch);
        }
        else
            for (int j = 0; j <= kImageSide / 2; ++j)
            {
                // One step more than there are coarse rows: at j = 2048 the source is null, which
                // lets the kernel finish the rows that still waited for a next neighbour.
                VerticalExpandStep(j == 0, &ringIndex, j < kImageSide / 2 ? image.data() + rowBytes * j : nullptr,
                                   even.data(), odd.data(), kRGBA32F, kRGBA32F, kImageSide / 2, scratch);
                ExpandRow(even.data(), fine.data(), kRGBA32F, kRGBA32F, 0, kImageSide / 2, 0, kImageSide, 0);
                ExpandRow(odd.data(), fine.data() + rowBytes, kRGBA32F, kRGBA32F, 0, kImageSide / 2, 0, kImageSide, 0);
            }
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // Cleared before the comparison, which may start Python and is outside the measured time.
    SetSSE2Disabled(false);
    CompareWithOpenCv(state, elapsed.count(), reduce,
                      std::string(reduce ? "pyrDown" : "pyrUp") + (sse2 ? " SSE2" : " plain"));
}

// The same through ReduceBitmap and ExpandBitmap on whole opaque bitmaps: the image reduced,
// or its half-size reduction expanded back to full size.
void BitmapSpeed(benchmark::State& state, bool reduce)
{
    const auto samples = Row(kRGBA32F, static_cast<std::size_t>(kImageSide) * kImageSide);
    TvkMemBitmap image;
    image.SetSizeAndFormat(kImageSide, kImageSide, kRGBA32F, false);
    // The line pointers are written to only between BeginWrite and EndWrite.
    image.BeginWrite();
    for (int y = 0; y < kImageSide; ++y)
    {
        auto* row = reinterpret_cast<float*>(image.GetLine(y));
        std::memcpy(row, samples.data() + static_cast<std::size_t>(y) * kImageSide * 16, kImageSide * 16);
        // Overwrites the patterned alpha that Row supplied, which makes the bitmap opaque.
        for (int x = 0; x < kImageSide; ++x)
            row[4 * x + 3] = 1.0f;
    }
    image.EndWrite();
    TvkMemBitmap coarse, fine;
    TvkPyramidOrigin coarseOrigin;
    // The expand needs a coarse bitmap and its origin, so both are made here, before the clock
    // starts.
    if (!reduce)
        TvkGaussianPyramid::ReduceBitmap(image, coarse, nullptr, false, nullptr, {}, coarseOrigin, {});
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        if (reduce)
            TvkGaussianPyramid::ReduceBitmap(image, coarse, nullptr, false, nullptr, {}, coarseOrigin, {});
        else
            TvkGaussianPyramid::ExpandBitmap(coarse, fine, nullptr, false, coarseOrigin, {}, kImageSide, kImageSide, {},
                                             nullptr);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    CompareWithOpenCv(state, elapsed.count(), reduce,
                      std::string(reduce ? "ReduceBitmap" : "ExpandBitmap") + " of a whole bitmap");
}

// The initializer runs before main. The two formats are defined above it in the same file and so
// are already constructed when their addresses are taken. It registers 5 families x 2 formats x 2
// routes = 20 row benchmarks, 4 image ones and 2 bitmap ones.
const bool g_Registered = [] {
    const std::pair<const char*, Family> families[] = {
        {"ReduceRow", &ReduceFamily},         {"ExpandRow", &ExpandFamily},
        {"LaplacianLine", &LaplacianFamily},  {"ConvertFloatLine", &LineStoreFamily},
        {"VerticalReduceStep", &VerticalReduceFamily},
    };
    for (bool sse2 : {false, true})
    {
        const std::string route = sse2 ? "/SSE2" : "/plain";
        for (const auto& [name, family] : families)
            for (const TvkPixelFormat* format : {&kRGBA32F, &kRGB8})
                benchmark::RegisterBenchmark(
                    (std::string(name) + (format == &kRGB8 ? "/RGB8" : "/RGBA32F") + route).c_str(), RowSpeed,
                    *format, sse2, family);
        // Fixed at one iteration, since a single pass already covers a 4096 x 4096 image.
        for (bool reduce : {true, false})
            benchmark::RegisterBenchmark((std::string(reduce ? "PyramidReduceImage" : "PyramidExpandImage") + route).c_str(),
                                         ImageSpeed, reduce, sse2)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    }
    for (bool reduce : {true, false})
        benchmark::RegisterBenchmark(reduce ? "ReduceBitmap/RGBA32F" : "ExpandBitmap/RGBA32F", BitmapSpeed, reduce)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();
}
