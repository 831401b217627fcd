// Speed of BlurRow on wide RGB8 images, beside one-threaded OpenCV blurring the same rows with the same sigma.
#include "PeerTiming.h"
#include "RowBlur.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Times BlurRow over 256 rows at four sigmas. BlurRowSpeed builds the image and the kernel once
// and keeps the fastest of the BlurImage passes, each of which times itself. OpenCvSeconds then
// has Python build the same samples and also report its best of three, so like is compared with
// like. The sizes below feed both sides, the Python program receiving them as text.
constexpr int kWidth = 8192;
constexpr int kRows = 256;
constexpr TvkPixelFormat kRGB8{3, vkpf8BitInt};

// Blurs every row of the image once; the seconds it took.
double BlurImage(const TvkGaussKernel& kernel, const std::vector<std::uint8_t>& image, std::vector<std::uint8_t>& out,
                 std::vector<std::uint8_t>& scratch)
{
    // 8192 x 3 = 24576 bytes, with no padding between rows.
    const std::size_t rowBytes = static_cast<std::size_t>(kWidth) * 3;
    const auto start = std::chrono::steady_clock::now();
    // All rows go through one scratch row, so the calls must stay sequential.
    for (int y = 0; y < kRows; ++y)
        BlurRow(image.data() + y * rowBytes, out.data() + y * rowBytes, scratch.data(), kRGB8, kRGB8, kWidth, 0,
                kernel, false);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// The same rows through cv2.GaussianBlur with a kernel one row high, timed inside Python.
peer::Timing OpenCvSeconds(double sigma)
{
    // The kernel size (0, 1) lets OpenCV derive the width from sigma, while height 1 rules out any
    // vertical blur. Only the blur call lies between the clock readings, not the import or the
    // building of the image.
    const std::string program = "import time, numpy as np, cv2\n"
                                "cv2.setNumThreads(1)\n"
                                "image = (np.arange(" + std::to_string(kRows * kWidth * 3) +
                                ") * 37 % 256).astype(np.uint8).reshape(" + std::to_string(kRows) + ", " +
                                std::to_string(kWidth) + ", 3)\n"
                                "best = 1e30\n"
                                "for _ in range(3):\n"
                                "    start = time.perf_counter()\n"
                                "    cv2.GaussianBlur(image, (0, 1), " + std::to_string(sigma) + ")\n"
                                "    best = min(best, time.perf_counter() - start)\n"
                                "print(best)\n";
    return peer::TimeInPython(program);
}

void BlurRowSpeed(benchmark::State& state, double sigma)
{
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kRows) * kWidth * 3);
    // The same i * 37 % 256 as in the Python program, so both blur identical bytes; sample 10 is
    // 370 % 256 = 114. Change both together.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 37 % 256);
    std::vector<std::uint8_t> out(image.size()), scratch(static_cast<std::size_t>(kWidth) * 3);
    TvkGaussKernel kernel;
    // Built before the loop, so creating the kernel is not part of our time.
    kernel.Create(sigma, 0);
    double best = 1e30;
    for (auto _ : state)
    {
        best = std::min(best, BlurImage(kernel, image, out, scratch));
        // Keeps the compiler from discarding the blurred rows, which nothing reads.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows * kWidth);
    // The peer runs after the loop, so Python's time never enters the benchmark's own figure.
    peer::PrintRatio("BlurRow sigma " + std::to_string(sigma) + ", " + std::to_string(kRows) + " rows of " +
                         std::to_string(kWidth) + " RGB8 pixels",
                     best, OpenCvSeconds(sigma), "cv2.GaussianBlur");
}

// A fixed number of whole-image runs, so that the peer runs once per sigma.
BENCHMARK_CAPTURE(BlurRowSpeed, sigma_1_5, 1.5)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BlurRowSpeed, sigma_2, 2.0)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BlurRowSpeed, sigma_10, 10.0)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BlurRowSpeed, sigma_100, 100.0)->Iterations(3)->Unit(benchmark::kMillisecond);
}
