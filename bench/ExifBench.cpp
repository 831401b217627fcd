// Parsing the EXIF data of a 10 MB JPEG, loaded and not, against PIL's Image.open(f).getexif().
#include "PeerTiming.h"
#include "Tvk64BitFileStream.h"
#include "TvkEXIFReader.h"
#include "TvkExifWriteInfo.h"
#include "Tvk64BitMemoryStream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
// Builds one synthetic JPEG on first use, then times the reader opening it, once for each load
// setting. Segment and BenchJpegPath produce the file and ParseBenchJpeg measures it. The printed
// figure is the mean of a run's iterations, while the Python program reports the best of its five
// passes over the same path.
std::string Segment(int id, const std::string& payload)
{
    // The length field counts its own two bytes but not the two marker bytes: the 9-byte frame
    // header gives 11, stored high byte first as 00 0B. Two bytes hold at most 65535, so a payload
    // may not pass 65533 bytes.
    const std::size_t length = payload.size() + 2;
    return std::string{'\xFF', static_cast<char>(id), static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} +
           payload;
}

// SOI, an EXIF segment with camera data, a frame header of a grey image and 10 MB of scan
// data without markers, EOI: the headers are real, the scan is never decoded.
const std::string& BenchJpegPath()
{
    // The initialiser runs on the first call; later calls, from either benchmark, return the same
    // path without writing the file again.
    static const std::string path = [] {
        TvkEXIFReader tree;
        TvkExifWriteInfo info;
        info.make = "NIKON CORPORATION";
        info.model = "NIKON D90";
        info.focalLength = 18;
        info.iso = 200;
        info.latitude = 48.51, info.latitudeValid = true;
        WriteExifTags(tree, info);
        Tvk64BitMemoryStream app1;
        tree.FindApp1Marker(false)->Write(app1);
        std::string exif(static_cast<std::size_t>(app1.GetSize()), '\0');
        // Writing left the position at the end, so the stream is rewound before its bytes are read
        // back.
        app1.Seek(0, 0);
        app1.Read(exif.data(), static_cast<int>(exif.size()));
        std::string scan(10 << 20, '\0');
        // The remainder lies between 0 and 254; i = 255 gives (33405 + 36) % 255 = 36. The i / 7
        // term keeps the bytes from repeating every 255 positions.
        for (std::size_t i = 0; i < scan.size(); ++i)
            scan[i] = static_cast<char>((i * 131 + i / 7) % 255); // never 0xFF
        // The explicit count of 9 keeps the final zero byte, which a string made from the bare
        // literal would lose.
        const std::string frame = std::string("\x08\x0B\xB8\x0F\xA0\x01\x01\x11\x00", 9);
        const std::string jpeg = std::string("\xFF\xD8") + exif + Segment(0xC0, frame) +
                                 Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)) + scan + "\xFF\xD9";
        const std::string name = "/tmp/orvex-exif-bench-" + std::to_string(getpid()) + ".jpg";
        std::ofstream(name, std::ios::binary) << jpeg;
        std::atexit([] { std::remove(BenchJpegPath().c_str()); });
        return name;
    }();
    return path;
}

// The path arrives on standard input. Image.open is lazy, so no pixels are decoded here either.
const char* kPilProgram = R"(
import sys, time
from PIL import Image
path = sys.stdin.read().strip()
best = None
for run in range(5):
    start = time.perf_counter()
    Image.open(path).getexif()
    elapsed = time.perf_counter() - start
    best = elapsed if best is None or elapsed < best else best
print(best)
)";

void ParseBenchJpeg(benchmark::State& state, bool load)
{
    const wxString path = BenchJpegPath();
    // Starts again at zero in each call, because the library repeats the whole function with more
    // iterations until a run is long enough.
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // Construction falls inside the timed span; the reader is destroyed after the clock has
        // been read.
        TvkEXIFReader reader;
        reader.SetLoadData(load);
        reader.SetStopAfterExif(false);
        reader.OpenFile(path);
        benchmark::DoNotOptimize(reader.GetMarkerCount());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The final run, long enough to count, prints its comparison with the peer.
    if (seconds >= 0.4)
        peer::PrintRatio(load ? "EXIF parse of a 10 MB JPEG, loaded" : "EXIF parse of a 10 MB JPEG, not loaded",
                         seconds / static_cast<double>(state.iterations()),
                         peer::TimeInPython(kPilProgram, BenchJpegPath().c_str()), "PIL");
}

BENCHMARK_CAPTURE(ParseBenchJpeg, NotLoaded, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseBenchJpeg, Loaded, true)->Unit(benchmark::kMillisecond);
}
