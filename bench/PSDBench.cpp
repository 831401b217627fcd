// Speed of saving the four shots of examples/rowA as a layered PackBits Photoshop file, against ImageMagick.
#include "PeerTiming.h"
#include "TestPaths.h"
#include "Tvk64BitFileStream.h"
#include "TvkMemBitmap.h"
#include "TvkPSDWriter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Turns the four rowA JPEGs into uncompressed TIFFs with ImageMagick, loads them once, and then
// saves them as a four-layer Photoshop file in each benchmark iteration. The save alone is timed
// and averaged. Afterwards convert builds its own file from the same TIFFs, and both times go into
// one printed ratio. The convert time covers its whole process, reading the TIFFs included.
const char* const kShots[] = {"IMG_100", "IMG_101", "IMG_102", "IMG_103"};

void SaveLayeredPackBits(benchmark::State& state)
{
    // The process id in the folder name keeps two benchmark processes running at the same time
    // from overwriting each other's files.
    const std::string folder = std::filesystem::temp_directory_path() / ("orvex-psd-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The shots reach us as TIFF files made by ImageMagick, so that only the Photoshop writer is timed.
    std::vector<std::string> tiffs;
    std::vector<TvkMemBitmap> shots(4);
    for (int i = 0; i < 4; ++i)
    {
        tiffs.push_back(folder + "/" + kShots[i] + ".tif");
        const oracle::Outcome made = oracle::Execute(
            {"convert", std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/" + kShots[i] + ".jpg", "-compress", "none", tiffs.back()});
        if (made.exitCode != 0)
        {
            state.SkipWithError("convert could not make the TIFF shots");
            return;
        }
        Tvk64BitFileStream stream(wxString::FromUTF8(tiffs.back()), 1);
        shots[i].LoadTIFF(stream, false);
    }
    const int width = shots[0].GetWidth();
    const int height = shots[0].GetHeight();
    double seconds = 0;
    for (auto _ : state)
    {
        // Copying the shots and filling the writer stay outside the benchmark's clock.
        state.PauseTiming();
        std::vector<TvkMemBitmap> layers(4);
        for (int i = 0; i < 4; ++i)
            layers[i].CopyFrom(shots[i], false);
        // The writer is handed the addresses of the layers, so the vector must neither be resized
        // nor go away before Save returns.
        TvkPSDWriter writer(width, height, 0);
        writer.m_Compression = 1;
        for (int i = 0; i < 4; ++i)
            writer.AddLayer(&layers[i], 0, wxString::FromUTF8(kShots[i]), 0, 0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        writer.Save(wxString::FromUTF8(folder + "/ours.psd"), false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The mean over the iterations, not the best: three saves adding up to 0.9 s give 0.3 s.
    seconds /= static_cast<double>(state.iterations());
    std::vector<std::string> command{"convert"};
    command.insert(command.end(), tiffs.begin(), tiffs.end());
    command.insert(command.end(), {"-compress", "RLE", folder + "/peer.psd"});
    peer::PrintRatio("Layered PackBits PSD of rowA's four shots", seconds, peer::TimeProcess(command), "convert");
    // Must come after TimeProcess, because convert reads the TIFFs from this folder in each of its
    // runs.
    std::filesystem::remove_all(folder);
}
}

BENCHMARK(SaveLayeredPackBits)->Iterations(3)->Unit(benchmark::kMillisecond);
