// Speed of Seamweave's TIFF reading and writing, 8- and 16-bit, with rows in memory and in a
// mapped temporary file, printed against ImageMagick's convert reading the same file and
// writing it PackBits-compressed (ImageMagick calls PackBits "RLE" in TIFF files).
#include "PeerTiming.h"
#include "ml_image_files.h"
#include "ml_memory_budget.h"
#include "ml_pen.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
// The label built in ReadAndWrite spells this size out as 4000x2000, so a change here needs one
// there too.
constexpr std::int32_t kWidth = 4000;
constexpr std::int32_t kHeight = 2000;

// Red ramps along x, green along y and blue along their sum, each wrapping every 256 pixels: x =
// 300 gives 44 / 255. Alpha stays 1. The 16-bit case starts from a float image, the 8-bit case
// from a 32-bit one.
seamweave::dib_ptr PatternedDib(bool sixteenBits)
{
    using namespace seamweave;
    const dib_ptr dib = sixteenBits ? dib_ptr(new dib_rgba_f32(kWidth, kHeight)) : create_dib(kWidth, kHeight, 32, false);
    const pen_handle pen = dib->create_pen();
    for (std::int32_t y = 0; y < kHeight; ++y)
    {
        // Each row starts with a fresh move, so next() only has to step along x.
        pen->move_to(0, y);
        for (std::int32_t x = 0; x < kWidth; ++x, pen->next())
            pen->set_float4({static_cast<float>(x % 256) / 255.0f, static_cast<float>(y % 256) / 255.0f,
                             static_cast<float>((x + y) % 256) / 255.0f, 1.0f});
    }
    return dib;
}

template <typename Work>
double SecondsOf(const Work& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ReadAndWrite(benchmark::State& state, bool sixteenBits, bool fileStorage)
{
    // mkdtemp writes the folder's final name over the X's, so this must be a writable array.
    char folder[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(folder))
        return;
    const std::string input = std::string(folder) + "/in.tif";
    const std::string ours = std::string(folder) + "/ours.tif";
    const std::string theirs = std::string(folder) + "/theirs.tif";
    // Switched before the first image is made and back after the loop, because the setting
    // outlives this call and the next benchmark would inherit it.
    seamweave::force_file_storage(fileStorage);
    seamweave::save_image(PatternedDib(sixteenBits), input);
    double readSeconds = 0;
    double writeSeconds = 0;
    for (auto _ : state)
    {
        // Declared outside both timed calls: the write takes what the read produced, and releasing
        // the image counts towards neither time.
        seamweave::dib_ptr dib;
        readSeconds = SecondsOf([&] { dib = seamweave::load_image_file(input); });
        writeSeconds = SecondsOf([&] { seamweave::save_image(dib, ours); });
    }
    seamweave::force_file_storage(false);
    const std::string what = std::string("Seamweave TIFF ") + (sixteenBits ? "16-bit" : "8-bit") + " 4000x2000 " +
                             (fileStorage ? "file storage" : "memory");
    std::printf("%s: read %.6f s, write %.6f s\n", what.c_str(), readSeconds, writeSeconds);
    // convert reads and writes in one process, so it is compared with the sum of our two times.
    peer::PrintRatio(what + " read and PackBits write", readSeconds + writeSeconds,
                     peer::TimeProcess({"convert", "-quiet", input, "-compress", "RLE", theirs}), "convert");
    std::filesystem::remove_all(folder);
}

// Initialising this constant registers the four combinations before main runs, with names such as
// SeamweaveTiff/16bit/FileStorage.
const bool g_Registered = [] {
    for (const bool sixteenBits : {false, true})
        for (const bool fileStorage : {false, true})
            benchmark::RegisterBenchmark((std::string("SeamweaveTiff/") + (sixteenBits ? "16bit" : "8bit") + "/" +
                                          (fileStorage ? "FileStorage" : "Memory"))
                                             .c_str(),
                                         ReadAndWrite, sixteenBits, fileStorage)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    return true;
}();
}
