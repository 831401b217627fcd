// Speed of whole-bitmap operations (Gaussian blur, distance map, patch search, layer stack),
// each but the last beside one-threaded OpenCV doing the same work on the same pixels.
#include "PeerTiming.h"
#include "TvkGaussKernel.h"
#include "TvkMemBitmap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The printed labels below spell out 4000 x 3000 as plain text, so a change of either constant
// must be carried into those strings by hand.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// The pixel pattern both sides build: byte i is i * 37 mod 256.
void FillPattern(TvkMemBitmap& bitmap, int width, int height, const TvkPixelFormat& format)
{
    bitmap.SetSizeAndFormat(width, height, format, false);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * format.BytesPerPixel());
    bitmap.BeginWrite();
    for (int y = 0; y < height; ++y)
    {
        // The index runs on through the whole bitmap instead of restarting per row, as np.arange
        // followed by reshape does. With 4000 RGB8 pixels a row is 12000 bytes, so row 1 starts
        // with 12000 * 37 mod 256 = 96.
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<std::uint8_t>((static_cast<std::size_t>(y) * row.size() + i) * 37 % 256);
        bitmap.KeepLineMapped(y);
        bitmap.WriteLine(y, row.data());
    }
    bitmap.EndWrite();
}

// Gives the Python statement that builds the same pattern as an array named image of height x
// width x channels. It ends with a newline so that callers can append further setup lines.
std::string PythonImage(int width, int height, int channels)
{
    return "image = (np.arange(" + std::to_string(std::int64_t{width} * height * channels) +
           ", dtype=np.int64) * 37 % 256).astype(np.uint8).reshape(" + std::to_string(height) + ", " +
           std::to_string(width) + ", " + std::to_string(channels) + ")\n";
}

void GaussianBlurSpeed(benchmark::State& state, double sigma)
{
    TvkMemBitmap source, target;
    FillPattern(source, kWidth, kHeight, TvkPixelFormat{3, vkpf8BitInt});
    TvkGaussKernel kernel;
    kernel.Create(sigma);
    // Filling the source and creating the kernel happen before this call, so only the blur is
    // inside the measured lambda.
    const double ours = peer::BestOf(state, [&] { source.GaussianBlur(false, 0, 0, kernel, &target, true, 0, 0); });
    // The size (0, 0) lets OpenCV derive its kernel size from sigma.
    peer::PrintRatio("GaussianBlur sigma " + std::to_string(sigma) + " of 4000 x 3000 RGB8", ours,
                     peer::TimeOpenCv(PythonImage(kWidth, kHeight, 3),
                            "cv2.GaussianBlur(image, (0, 0), " + std::to_string(sigma) + ")"),
                     "cv2.GaussianBlur");
}

void DistanceMapSpeed(benchmark::State& state)
{
    TvkMemBitmap image, map;
    FillPattern(image, kWidth, kHeight, TvkPixelFormat{4, vkpf8BitInt}); // alpha below 128 is outside
    const double ours = peer::BestOf(state, [&] { image.CreateDistanceMap(map, false, 0, 0, -1); });
    // distanceTransform measures the distance to the nearest zero pixel. The mask is 1 where alpha
    // is at least 128, and the one-pixel border of zeros makes everything beyond the image edge
    // count as outside too.
    peer::PrintRatio("CreateDistanceMap of 4000 x 3000 RGBA8", ours,
                     peer::TimeOpenCv(PythonImage(kWidth, kHeight, 4) +
                                "mask = np.pad((image[:, :, 3] >= 128).astype(np.uint8), 1)\n",
                            "cv2.distanceTransform(mask, cv2.DIST_L2, cv2.DIST_MASK_PRECISE)"),
                     "cv2.distanceTransform");
}

void MatchPatchSpeed(benchmark::State& state)
{
    const int radius = 16, side = 31;
    TvkMemBitmap source, patch;
    FillPattern(source, 512, 512, TvkPixelFormat{3, vkpf8BitInt});
    FillPattern(patch, side, side, TvkPixelFormat{3, vkpf8BitInt});
    double score = 0;
    int x = 0, y = 0;
    const double ours = peer::BestOf(state, [&] { source.MatchPatch(patch, 256, 256, radius, score, x, y); });
    // The window that lets matchTemplate try the same shifts: first = 256 - 15 - 16 = 225 and span
    // = 31 + 32 = 63, so rows and columns 225 to 287. A 31-pixel patch fits there at 63 - 31 + 1 =
    // 33 places per axis, which are the shifts -16 to 16.
    const int first = 256 - (side - 1) / 2 - radius, span = side + 2 * radius;
    peer::PrintRatio("MatchPatch r = 16 of a 31 x 31 RGB8 patch", ours,
                     peer::TimeOpenCv(PythonImage(512, 512, 3) + "patch = image[:31, :31].copy()\n" +
                                          "window = image[" + std::to_string(first) + ":" +
                                          std::to_string(first + span) + ", " + std::to_string(first) + ":" +
                                          std::to_string(first + span) + "]\n",
                            "cv2.matchTemplate(window, patch, cv2.TM_SQDIFF)"),
                     "cv2.matchTemplate");
}

void ComposeLayersSpeed(benchmark::State& state)
{
    // Created at full size and never grown, so the addresses collected in pointers stay valid.
    std::vector<TvkMemBitmap> layers(10);
    std::vector<TvkMemBitmap*> pointers;
    std::vector<int> ys, xs;
    for (int i = 0; i < 10; ++i)
    {
        FillPattern(layers[i], 1000, 800, TvkPixelFormat{4, vkpf8BitInt});
        pointers.push_back(&layers[i]);
        // Steps of 200 down and 280 across make neighbouring layers overlap by 720 x 600 pixels,
        // and the last one ends at 3520 x 2600, inside the target.
        ys.push_back(i * 200);
        xs.push_back(i * 280);
    }
    TvkMemBitmap target;
    target.SetSizeAndFormat(kWidth, kHeight, TvkPixelFormat{4, vkpf8BitInt}, false);
    const double ours =
        peer::BestOf(state, [&] { target.ComposeLayers(10, pointers.data(), ys.data(), xs.data(), xs.data()); });
    std::printf("ComposeLayers of 10 layers of 1000 x 800 into 4000 x 3000: ours %.6f s\n", ours);
}

BENCHMARK_CAPTURE(GaussianBlurSpeed, sigma_2, 2.0)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GaussianBlurSpeed, sigma_10, 10.0)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GaussianBlurSpeed, sigma_50, 50.0)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(DistanceMapSpeed)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(MatchPatchSpeed)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ComposeLayersSpeed)->Iterations(3)->Unit(benchmark::kMillisecond);
}
