// Loading and saving a 6000 x 4000 picture as JPEG, PNG, Radiance and OpenEXR, against one-threaded OpenCV on the same
// files.
#include "PeerTiming.h"
#include "TvkImageFileType.h"
#include "TvkMemBitmap.h"
#include "TvkOpenEXRFiles.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Saves and loads the same colour ramps in several formats and sets the mean times beside
// OpenCV's. The order matters: our files are written first, then the OpenCV program reads them and
// leaves a PNG, and after that the timed loop runs, so that PNG can be loaded there. PNG has no
// save entry, so it gets a load comparison alone. The folder must stay until the loop is over.
constexpr int kWidth = 6000;
// The Python program spells the size out as 4000, 6000, 3999 and 5999, so both places must change
// together.
constexpr int kHeight = 4000;

// OpenCV writes each format from the same ramps as ours and reads the file we wrote (the PNG,
// which we do not write, from its own), timing both; one line "extension write read" each.
const char* kOpenCvProgram = R"(
import os, sys, time
os.environ['OPENCV_IO_ENABLE_OPENEXR'] = '1'
import cv2, numpy as np
cv2.setNumThreads(1)
folder = sys.stdin.read().strip()
y, x = np.mgrid[0:4000, 0:6000]
rgb = np.stack([(x + y) % 256, y * 255 // 3999, x * 255 // 5999], axis=-1).astype(np.uint8)
for extension in ['jpg', 'png', 'hdr', 'exr']:
    image = rgb.astype(np.float32) / 255 if extension in ('hdr', 'exr') else rgb
    start = time.perf_counter()
    cv2.imwrite(folder + '/cv.' + extension, image)
    middle = time.perf_counter()
    read = folder + '/' + ('cv' if extension == 'png' else 'ours') + '.' + extension
    if cv2.imread(read, cv2.IMREAD_UNCHANGED) is None:
        raise SystemExit('cannot read ' + read)
    end = time.perf_counter()
    print(extension, middle - start, end - middle)
)";

// The same ramps as OpenCV's, as 8-bit RGB or float RGB.
void FillRamps(TvkMemBitmap& bitmap, bool asFloat)
{
    bitmap.SetSizeAndFormat(kWidth, kHeight, asFloat ? TvkPixelFormat(3, vkpf32BitFloat) : pf24bit, false);
    // Both row buffers are filled whatever the format, and the one that matches the bitmap is
    // written.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth) * 3);
    std::vector<float> floats(bytes.size());
    bitmap.BeginWrite();
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            // OpenCV's pixels are BGR: blue (x + y) % 256, green the rows, red the columns.
            const int rgb[3] = {x * 255 / (kWidth - 1), y * 255 / (kHeight - 1), (x + y) % 256};
            // Integer division truncates like Python's // here: x = 3000, y = 2000 gives 127, 127
            // and 5000 % 256 = 136. The last column and row reach exactly 255, so each value fits
            // in a byte and the float form ends at 1.
            for (int c = 0; c < 3; ++c)
            {
                bytes[3 * x + c] = static_cast<std::uint8_t>(rgb[c]);
                floats[3 * x + c] = static_cast<float>(rgb[c]) / 255;
            }
        }
        if (asFloat)
            bitmap.WriteLine(y, floats.data());
        else
            bitmap.WriteLine(y, bytes.data());
    }
    bitmap.EndWrite();
}

// The times for one format, in seconds; a timing without seconds carries the reason instead.
struct OpenCvTimes
{
    peer::Timing write, read;
};

std::map<std::string, OpenCvTimes> TimeOpenCv(const std::string& folder)
{
    std::map<std::string, OpenCvTimes> times;
    // An empty reason means that the Python modules were found, and the program may run.
    peer::Timing missing{std::nullopt, oracle::PythonModulesMissingReason("numpy, cv2")};
    if (missing.why.empty())
    {
        const oracle::Outcome outcome =
            oracle::Execute(peer::OneThreaded({oracle::PythonPath(), "-c", kOpenCvProgram}), folder);
        std::istringstream lines(outcome.output);
        std::string extension;
        double write = 0, read = 0;
        // A line such as "jpg 0.2 0.3" becomes one entry. Output of a failed program is not
        // parsed, so formats finished before the failure yield no figures.
        while (outcome.exitCode == 0 && lines >> extension >> write >> read)
            times[extension] = {{write, ""}, {read, ""}};
        if (outcome.exitCode != 0)
            missing.why = "the OpenCV program failed: " + outcome.output;
    }
    // emplace leaves existing entries alone, so this fills the gaps and the result has all four
    // formats, measured or not.
    for (const char* extension : {"jpg", "png", "hdr", "exr"})
        times.emplace(extension, OpenCvTimes{missing, missing});
    return times;
}

// Runs the body once and returns its wall time.
template <class Body> double SecondsOf(Body body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SaveAndLoadEachFormat(benchmark::State& state)
{
    const std::string folder = "/tmp/orvex-image-files-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const auto path = [&](const std::string& name) { return wxString::FromUTF8(folder + "/" + name); };
    TvkMemBitmap bytes, floats;
    FillRamps(bytes, false);
    FillRamps(floats, true);
    // The closures hold references to the bitmaps and to path, so they must not outlive this
    // function's locals.
    const std::map<std::string, std::function<void()>> saves{
        {"jpg", [&] { bytes.SaveToFile(path("ours.jpg"), nullptr); }},
        {"hdr", [&] { floats.SaveToFile(path("ours.hdr"), nullptr); }},
        {"exr", [&] { SaveEXRFile(floats, path("ours.exr"), true); }},
    };
    // OpenCV reads the files we write, so they exist before it runs.
    for (const auto& [extension, save] : saves)
        save();
    // This must come before the loop, since the program creates the cv.png that is loaded there.
    const std::map<std::string, OpenCvTimes> openCv = TimeOpenCv(folder);
    TvkMemBitmap loaded;
    const std::map<std::string, std::function<void()>> loads{
        {"jpg", [&] { loaded.LoadFromFile(path("ours.jpg"), false); }},
        {"png", [&] { loaded.LoadFromFile(path("cv.png"), false); }},
        {"hdr", [&] { loaded.LoadFromFile(path("ours.hdr"), false); }},
        {"exr", [&] { LoadEXRFile(loaded, path("ours.exr")); }},
    };
    // An entry starts at zero on its first addition, and a format that was never run has no entry.
    std::map<std::string, double> saving, loading;
    for (auto _ : state)
    {
        for (const auto& [extension, save] : saves)
            saving[extension] += SecondsOf(save);
        // Without OpenCV there is no PNG to load; the others read files saved above.
        for (const auto& [extension, load] : loads)
            if (extension != "png" || std::filesystem::exists(folder + "/cv.png"))
                loading[extension] += SecondsOf(load);
    }
    const auto runs = static_cast<double>(state.iterations());
    for (const auto& [extension, times] : openCv)
    {
        const std::string what = " 6000 x 4000 " + extension;
        // count is asked first because indexing a missing format would insert a zero and print a
        // false result.
        if (saving.count(extension))
            peer::PrintRatio("save" + what, saving[extension] / runs, times.write, "cv2.imwrite");
        if (loading.count(extension))
            peer::PrintRatio("load" + what, loading[extension] / runs, times.read, "cv2.imread");
    }
    std::filesystem::remove_all(folder);
}

BENCHMARK(SaveAndLoadEachFormat)->Iterations(1)->Unit(benchmark::kMillisecond);
}
