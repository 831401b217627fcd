// Speed of the SSE2 samplers per kind and of ResampleFrom, each printed against its peer (OpenCV's remap, vips resize).
#include "PeerTiming.h"
#include "TvkInterpolator.h"
#include "TvkMemBitmap.h"
#include "TvkSampler.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Samples a synthetic 1024 x 1024 image at 768 x 768 positions and times each interpolation kind
// for three format pairs. FillSource and the position functions follow integer and float32 rules
// that RemapProgram repeats in numpy, so OpenCV gets the same pixels and positions. TimeGrid does
// the timing for both SampleGrid and PlainAgainstSse2, which differ in route, in radius and in
// when they ask for a peer. ResampleRGB8 stands apart: it shrinks a bitmap and passes the same
// pixels to vips through a temporary file.
constexpr int kSourceSide = 1024;
constexpr int kGridSide = 768;

// Pixels and positions both sides compute by the same integer and float32 rules.
std::uint32_t PixelCode(int x, int y, int c)
{
    // Callers reduce this modulo 256. Pixel (10, 3), channel 1, gives 370 + 33 + 5 = 408, so 152.
    // A change here must also be made in RemapProgram.
    return static_cast<std::uint32_t>(x * 37 + y * 11 + c * 5);
}

float PositionX(int i, int j)
{
    // Every term is a multiple of 1/8, which float32 holds exactly at this size, so numpy arrives
    // at identical positions. They run from 16 to 958.75 + 0.75 + 16 = 975.5, well inside the
    // 1024-pixel source.
    return static_cast<float>(i) * 1.25f + static_cast<float>(j % 7) * 0.125f + 16.0f;
}

float PositionY(int i, int j)
{
    return static_cast<float>(j) * 1.25f + static_cast<float>(i % 5) * 0.125f + 16.0f;
}

void FillSource(TvkMemBitmap& source, const TvkPixelFormat& format)
{
    source.SetSizeAndFormat(kSourceSide, kSourceSide, format, false);
    source.BeginWrite();
    for (int y = 0; y < kSourceSide; ++y)
    {
        std::uint8_t* row = source.GetLine(y);
        for (int x = 0; x < kSourceSide; ++x)
            for (int c = 0; c < format.NumChannels(); ++c)
            {
                const std::uint32_t code = PixelCode(x, y, c);
                std::uint8_t* sample = row + (static_cast<std::size_t>(x) * format.NumChannels() + c) * format.BytesPerSample();
                if (format.DataType() == vkpf8BitInt)
                    *sample = static_cast<std::uint8_t>(code % 256);
                else if (format.DataType() == vkpf16BitInt)
                {
                    // Multiplying by 257 spreads 0..255 over the full 0..65535, since 255 x 257 =
                    // 65535; code 152 becomes 39064.
                    const auto value = static_cast<std::uint16_t>(code % 256 * 257);
                    // Copied bytewise because the line is a byte pointer, which avoids any
                    // alignment or aliasing assumption.
                    std::memcpy(sample, &value, 2);
                }
                else
                {
                    const float value = static_cast<float>(code % 256) / 255.0f;
                    std::memcpy(sample, &value, 4);
                }
            }
    }
    source.EndWrite();
}

// The same pixels and positions in numpy, remapped by OpenCV (which puts pixel centres at
// integers) with one thread; prints the seconds of the remap alone.
std::string RemapProgram(int channels, const char* dtype, const char* interpolation)
{
    // The text below is a printf format, so Python's own % must be written %% in it. snprintf cuts
    // off whatever exceeds this buffer, so a longer program needs a larger one. Subtracting 0.5
    // converts to OpenCV's pixel centres: our 16.0 becomes 15.5. The one-channel case drops the
    // last axis to give a plain 2-D image.
    char program[2048];
    std::snprintf(program, sizeof program, R"(
import time, numpy as np, cv2
cv2.setNumThreads(1)
n, g, ch = %d, %d, %d
y, x, c = np.meshgrid(np.arange(n), np.arange(n), np.arange(ch), indexing="ij")
code = (x * 37 + y * 11 + c * 5) %% 256
src = {"u8": code.astype(np.uint8), "u16": (code * 257).astype(np.uint16), "f32": (code / np.float32(255)).astype(np.float32)}["%s"]
if ch == 1: src = src[:, :, 0]
j, i = np.meshgrid(np.arange(g), np.arange(g), indexing="ij")
mx = (i.astype(np.float32) * np.float32(1.25) + (j %% 7).astype(np.float32) * np.float32(0.125) + np.float32(16)) - np.float32(0.5)
my = (j.astype(np.float32) * np.float32(1.25) + (i %% 5).astype(np.float32) * np.float32(0.125) + np.float32(16)) - np.float32(0.5)
best = 1e9
for _ in range(3):
    t = time.perf_counter(); cv2.remap(src, mx, my, cv2.%s); best = min(best, time.perf_counter() - t)
print(best)
)",
                  kSourceSide, kGridSide, channels, dtype, interpolation);
    // Converted to a std::string here, so nothing refers to the local buffer after the return.
    return program;
}

struct KindPeer
{
    // The value handed to SetKind.
    int kind;
    const char* name;
    const char* opencv; // null: OpenCV has no such kernel
};

// Four of the eight kinds have an OpenCV counterpart. For the rest SampleGrid still prints our
// time, with the reason why there is no ratio.
const KindPeer kKinds[] = {
    {vkipNearest, "Nearest", "INTER_NEAREST"},   {vkipBilinear, "Bilinear", "INTER_LINEAR"},
    {vkipLanczos2, "Lanczos2", nullptr},         {vkipLanczos3, "Lanczos3", nullptr},
    {vkipLanczos4, "Lanczos4", "INTER_LANCZOS4"}, {vkipBicubicSoft, "BicubicSoft", nullptr},
    {vkipBicubicNormal, "BicubicNormal", nullptr}, {vkipBicubicSharp, "BicubicSharp", "INTER_CUBIC"},
};

struct Pair
{
    const char* name;
    TvkPixelFormat source;
    TvkPixelFormat destination;
    // Key into the Python program's table of source arrays, so it has to match the source format's
    // sample type.
    const char* dtype;
};

// cv2.remap returns the type it was given, so for RGBA16_to_RGBA32F only our side also converts to
// float.
const Pair kPairs[] = {
    {"RGB8_to_RGB8", {3, vkpf8BitInt}, {3, vkpf8BitInt}, "u8"},
    {"RGBA16_to_RGBA32F", {4, vkpf16BitInt}, {4, vkpf32BitFloat}, "u16"},
    {"Mono32F_to_Mono32F", {1, vkpf32BitFloat}, {1, vkpf32BitFloat}, "f32"},
};

// One pass of a route's member over the grid, in seconds.
double TimeGrid(TvkSamplerRoute route, TvkMemBitmap& source, const Pair& pair, const TvkInterpolator& interpolator,
                float radius)
{
    // The member is chosen once, before the clock starts, so the selection is not timed.
    const TvkSamplerMember member = SelectSampler(route, KindOf(pair.source), KindOf(pair.destination));
    // One output row that every grid row overwrites, which keeps the cost of a large destination
    // out of the timing.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(kGridSide) * pair.destination.BytesPerPixel());
    source.BeginRead();
    const auto start = std::chrono::steady_clock::now();
    for (int j = 0; j < kGridSide; ++j)
        for (int i = 0; i < kGridSide; ++i)
            member(interpolator, source, pair.source, PositionX(i, j), PositionY(i, j), radius, 1.0f / radius,
                   row.data() + static_cast<std::size_t>(i) * pair.destination.BytesPerPixel(), pair.destination);
    // The samples are never read, so this keeps the compiler from removing the work.
    benchmark::DoNotOptimize(row.data());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    source.EndRead();
    return seconds;
}

// One pass over the grid at radius 2, timed as a whole, then the peer on the same work.
void SampleGrid(benchmark::State& state, const Pair& pair, const KindPeer& kind)
{
    TvkMemBitmap source;
    FillSource(source, pair.source);
    TvkInterpolator interpolator;
    interpolator.SetKind(kind.kind, false);
    // Holds the last pass only; the registration fixes one iteration.
    double seconds = 0;
    for (auto _ : state)
        seconds = TimeGrid(TvkSamplerRoute::Sse2, source, pair, interpolator, 2.0f);
    state.SetItemsProcessed(state.iterations() * kGridSide * kGridSide);
    const std::string what = std::string("SampleSSE ") + pair.name + " " + kind.name;
    if (!kind.opencv)
    {
        peer::PrintRatio(what, seconds, peer::Timing{std::nullopt, "OpenCV has no such kernel"}, "cv2.remap");
        return;
    }
    peer::PrintRatio(what, seconds,
                     peer::TimeInPython(RemapProgram(pair.source.NumChannels(), pair.dtype, kind.opencv)),
                     "cv2.remap");
}

// The plain route against the SSE2 one on the same grid; at radius 14.99 an 8-bit source takes
// the plain integer path, at 15 the float path. With a peer, the plain pass against it too.
void PlainAgainstSse2(benchmark::State& state, const Pair& pair, const KindPeer& kind, float radius)
{
    TvkMemBitmap source;
    FillSource(source, pair.source);
    TvkInterpolator interpolator;
    interpolator.SetKind(kind.kind, false);
    double plain = 0;
    for (auto _ : state)
        plain = TimeGrid(TvkSamplerRoute::Plain, source, pair, interpolator, radius);
    // Run after the benchmark loop, so the reported benchmark time is the plain route's alone.
    const double sse2 = TimeGrid(TvkSamplerRoute::Sse2, source, pair, interpolator, radius);
    const std::string what = std::string("SampleX87 ") + pair.name + " " + kind.name + " radius " + std::to_string(radius);
    // A ratio above 1 means that SSE2 was faster.
    std::printf("%s: plain %.6f s, SSE2 %.6f s, ratio %.3f\n", what.c_str(), plain, sse2, plain / sse2);
    // cv2.remap takes no radius, so it is compared only at 2, the radius SampleGrid uses. The
    // exact float comparison holds because the registered 2.0f arrives unchanged.
    if (kind.opencv && radius == 2.0f)
        peer::PrintRatio(what, plain,
                         peer::TimeInPython(RemapProgram(pair.source.NumChannels(), pair.dtype, kind.opencv)),
                         "cv2.remap");
}

// A 6000 x 4000 RGB8 photo shrunk to 1500 x 1000; vips reads the same pixels from a PPM file
// and writes its result, timed as a whole process.
void ResampleRGB8(benchmark::State& state)
{
    const int width = 6000, height = 4000;
    TvkMemBitmap source, destination;
    source.SetSizeAndFormat(width, height, {3, vkpf8BitInt}, false);
    // A second copy of the image without gaps between rows, kept for the PPM file.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    source.BeginWrite();
    for (int y = 0; y < height; ++y)
    {
        std::uint8_t* row = source.GetLine(y);
        source.KeepLineMapped(y);
        // i counts samples along the row: i = 7 is pixel 2, channel 1.
        for (int i = 0; i < width * 3; ++i)
            row[i] = pixels[static_cast<std::size_t>(y) * width * 3 + i] = static_cast<std::uint8_t>(PixelCode(i / 3, y, i % 3) % 256);
    }
    source.EndWrite();
    destination.SetSizeAndFormat(1500, 1000, {3, vkpf8BitInt}, false);
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        destination.ResampleFrom(source);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a string literal.
    char folder[] = "/tmp/orvex-bench-XXXXXX";
    // Without a folder the peer is left out and no ratio is printed; the benchmark's own time
    // still stands.
    if (!mkdtemp(folder))
        return;
    const std::string input = std::string(folder) + "/in.ppm", output = std::string(folder) + "/out.ppm";
    if (FILE* file = std::fopen(input.c_str(), "wb"))
    {
        // A binary PPM is this short header followed by bare RGB bytes, top row first, which is
        // how pixels is laid out.
        std::fprintf(file, "P6\n%d %d\n255\n", width, height);
        std::fwrite(pixels.data(), 1, pixels.size(), file);
        std::fclose(file);
    }
    // The factor 0.25 takes 6000 x 4000 to the same 1500 x 1000. The vips time includes starting
    // up, reading and writing, while ours is the ResampleFrom call alone.
    peer::PrintRatio("ResampleFrom 6000x4000 RGB8 to 1500x1000", seconds,
                     peer::TimeProcess({"vips", "resize", input, output, "0.25", "--kernel", "cubic"}),
                     "vips resize");
    // The files go first because rmdir removes only an empty folder.
    std::remove(input.c_str());
    std::remove(output.c_str());
    rmdir(folder);
}

// Runs during static initialization, after kKinds and kPairs above it. It registers 3 x 8 = 24
// SampleSSE grids, 5 route comparisons and one resample.
const bool g_Registered = [] {
    for (const Pair& pair : kPairs)
        for (const KindPeer& kind : kKinds)
            benchmark::RegisterBenchmark((std::string("SampleSSE/") + pair.name + "/" + kind.name).c_str(), SampleGrid,
                                         pair, kind)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    const KindPeer lanczos3{vkipLanczos3, "Lanczos3", nullptr};
    const KindPeer bicubic{vkipBicubicSharp, "BicubicSharp", "INTER_CUBIC"};
    const struct
    {
        // A reference into kPairs, which outlives this initializer.
        const Pair& pair;
        KindPeer kind;
        float radius;
    } routeCases[] = {{kPairs[0], lanczos3, 14.99f}, {kPairs[0], lanczos3, 15.0f}, {kPairs[1], bicubic, 14.99f},
                      {kPairs[1], bicubic, 15.0f},   {kPairs[1], bicubic, 2.0f}};
    // The radius is part of the name because it alone separates some cases: 14.99 and 15 give
    // /14.990000 and /15.000000.
    for (const auto& c : routeCases)
        benchmark::RegisterBenchmark((std::string("SampleX87/") + c.pair.name + "/" + c.kind.name + "/" +
                                      std::to_string(c.radius))
                                         .c_str(),
                                     PlainAgainstSse2, c.pair, c.kind, c.radius)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ResampleFrom/RGB8_6000x4000_to_1500x1000", ResampleRGB8)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return true;
}();
}
