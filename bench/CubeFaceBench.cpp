// Speed of rendering cube face 0 at 1000 pixels from a 3142 x 1571 equirectangular panorama, against nona rendering the same view.
#include "PeerTiming.h"
#include "TvkImageFileType.h"
#include "TvkMemBitmap.h"
#include "TvkQTVRConverter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 3142; // W / pi = 1000: the face has the panorama's scale
constexpr int kHeight = kWidth / 2;
constexpr int kFaceSize = 1000;

// Smooth colour waves with detail, so that no kernel takes a shortcut on flat areas.
void PaintPanorama(TvkMemBitmap& panorama)
{
    panorama.SetSizeAndFormat(kWidth, kHeight, TvkPixelFormat{3, vkpf8BitInt}, false);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(kWidth) * 3);
    panorama.BeginWrite();
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            row[3 * x] = static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.03));
            row[3 * x + 1] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + y) * 0.02));
            row[3 * x + 2] = static_cast<std::uint8_t>((x * 7 + y * 3) & 255);
        }
        panorama.KeepLineMapped(y);
        panorama.WriteLine(y, row.data());
    }
    panorama.EndWrite();
}

void RenderCubeFaceZero(benchmark::State& state)
{
    const std::string folder =
        std::filesystem::temp_directory_path() / ("orvex-cubeface-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    TvkMemBitmap panorama;
    PaintPanorama(panorama);
    double seconds = 0;
    for (auto _ : state)
    {
        TvkMemBitmap face;
        face.SetPixelFormat(3, vkpf8BitInt);
        const auto start = std::chrono::steady_clock::now();
        RenderCubeFace(nullptr, panorama, face, 0, vkwpEquirectangular, 360, kFaceSize);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    seconds /= static_cast<double>(state.iterations());

    // nona reads the panorama from an uncompressed TIFF file and writes its face as one; its
    // time includes those files and its start-up.
    panorama.SaveToFileAs(wxString::FromUTF8(folder + "/pano.tif"), vkifTIFF, nullptr);
    std::ofstream(folder + "/face.pto") << "p f0 w" << kFaceSize << " h" << kFaceSize << " v90 n\"TIFF\"\nm i0\n"
                                        << "i w" << kWidth << " h" << kHeight << " f4 v360 y0 p0 r0 n\"" << folder
                                        << "/pano.tif\"\n";
    peer::PrintRatio("Cube face 0 at 1000 px", seconds,
                     peer::TimeProcess({"nona", "-o", folder + "/face", folder + "/face.pto"}), "nona");
    std::filesystem::remove_all(folder);
}
}

BENCHMARK(RenderCubeFaceZero)->Iterations(3)->Unit(benchmark::kMillisecond);
