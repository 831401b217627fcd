// Speed of the TIFF codecs on 20 MB and of saving and loading a 4000 x 3000 RGB16 LZW file, against OpenCV and tiffcp.
#include "PeerTiming.h"
#include "Tvk64BitFileStream.h"
#include "Tvk64BitMemoryStream.h"
#include "TvkLZWCodec.h"
#include "TvkMemBitmap.h"
#include "TvkPackBits.h"
#include "TvkTiffSamples.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// 20 << 20 is 20,971,520 bytes, which fits the int lengths that the codec calls here take.
constexpr int kCodecBytes = 20 << 20;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Photograph-like bytes: smooth ramps with a little noise, some flat runs.
std::vector<std::uint8_t> ImageLikeBytes(int size)
{
    // The seed is fixed and the generator wraps modulo 2^32, so every run compresses the same
    // bytes. Bytes 0 to 49,999 are a flat 128, as are 150,000 to 199,999. At i = 50,000 the ramp
    // is 16,666 % 4000 / 16 = 41 plus 50,000 / 12,000 = 4, giving 45, and the noise adds 0 to 4.
    // The ramp can reach 249 + 63 = 312, so the cast to a byte wraps there.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::uint32_t noise = 12345;
    for (int i = 0; i < size; ++i)
    {
        noise = noise * 1103515245u + 12345u;
        const int ramp = (i / 3) % 4000 / 16 + (i / 12000) % 64;
        bytes[i] = static_cast<std::uint8_t>((i / 50000) % 3 == 0 ? 128 : ramp + static_cast<int>((noise >> 16) % 5));
    }
    return bytes;
}

// The body must process kCodecBytes once per call, because the reported rate is the iteration
// count times that constant, whatever the body really did.
template <class Body>
void Measure(benchmark::State& state, Body body)
{
    for (auto _ : state)
        body();
    state.SetBytesProcessed(state.iterations() * std::int64_t{kCodecBytes});
}

void LZWEncode(benchmark::State& state)
{
    const auto input = ImageLikeBytes(kCodecBytes);
    TvkLZWEncoder encoder;
    // The input and the encoder are made before the timed loop, so only Encode counts.
    Measure(state, [&] { encoder.Encode(input.data(), kCodecBytes); });
}

void LZWDecode(benchmark::State& state)
{
    const auto input = ImageLikeBytes(kCodecBytes);
    TvkLZWEncoder encoder;
    // Encoding happens once, ahead of the loop, so the figure covers decoding alone.
    encoder.Encode(input.data(), kCodecBytes);
    int length = 0;
    const std::uint8_t* encoded = encoder.GetData(length);
    Tvk64BitMemoryStream source;
    source.Write(encoded, length);
    TvkLZWDecoderStream decoder(source);
    std::vector<std::uint8_t> output(kCodecBytes);
    Measure(state, [&] {
        // Each pass decodes the same stream again: the source must return to its start and the
        // decoder must drop the state of the pass before, or the second pass would find its input
        // used up.
        source.Seek(0, 0);
        decoder.Reset();
        benchmark::DoNotOptimize(decoder.Read(output.data(), kCodecBytes));
    });
}

void PackBitsRoundTrip(benchmark::State& state)
{
    const auto input = ImageLikeBytes(kCodecBytes);
    TvkPackBitsEncoder encoder;
    std::vector<std::uint8_t> output(kCodecBytes);
    // Stream and decoder are built inside the timed body, so filling the stream counts too. The
    // rate still counts the 20 MB once, although they are both packed and unpacked.
    Measure(state, [&] {
        encoder.Encode(input.data(), kCodecBytes, 12000);
        int size = 0;
        const std::uint8_t* packed = encoder.GetData(size);
        Tvk64BitMemoryStream source;
        source.Write(packed, size);
        source.Seek(0, 0);
        TvkPackBitsDecoderStream decoder(source);
        benchmark::DoNotOptimize(decoder.Read(output.data(), kCodecBytes));
    });
}

void Predictors(benchmark::State& state)
{
    auto row = ImageLikeBytes(kCodecBytes);
    TvkByteBuffer scratch;
    // Three channels of two bytes make 6 bytes per pixel: 20,971,520 / 6 gives 3,495,253 pixels,
    // and the last 2 bytes stay outside the row.
    const int width = kCodecBytes / 6;
    Measure(state, [&] {
        // Source and destination are the same buffer, so each call starts from what the previous
        // one left.
        TiffPredictor(row.data(), row.data(), 3, vkpf16BitInt, width, true, scratch);
        TiffPredictor(row.data(), row.data(), 3, vkpf16BitInt, width, false, scratch);
    });
}

std::string BenchFolder()
{
    // The process id keeps the files of benchmarks running at the same time apart.
    return "/tmp/orvex-tiff-bench-" + std::to_string(getpid());
}

// Reads the folder from standard input and prints the best write time, then the best read time, of
// three runs; the caller parses them in that order. The picture formula must stay equal to the one
// in SaveAndLoadRgb16Lzw, so that both sides compress the same pixels.
const char* kOpenCvProgram = R"(
import sys, time, cv2, numpy as np
cv2.setNumThreads(1)
folder = sys.stdin.read().strip()
y, x = np.mgrid[0:3000, 0:4000]
image = np.stack([x * 16, y * 21, (x + y) * 9], axis=-1).astype(np.uint16)
best_write = best_read = None
for run in range(3):
    start = time.perf_counter()
    cv2.imwrite(folder + '/cv.tif', image, [cv2.IMWRITE_TIFF_COMPRESSION, 5])
    middle = time.perf_counter()
    cv2.imread(folder + '/cv.tif', cv2.IMREAD_UNCHANGED)
    end = time.perf_counter()
    best_write = middle - start if best_write is None else min(best_write, middle - start)
    best_read = end - middle if best_read is None else min(best_read, end - middle)
print(best_write)
print(best_read)
)";

void SaveAndLoadRgb16Lzw(benchmark::State& state)
{
    const std::string folder = BenchFolder();
    std::filesystem::create_directories(folder);
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(kWidth, kHeight, 3, vkpf16BitInt, false);
    bitmap.BeginWrite();
    std::vector<std::uint16_t> row(kWidth * 3);
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            // No channel wraps at 16 bits: the largest values are 3999 * 16 = 63,984, 2999 * 21 =
            // 62,979 and 6998 * 9 = 62,982.
            row[x * 3] = static_cast<std::uint16_t>(x * 16);
            row[x * 3 + 1] = static_cast<std::uint16_t>(y * 21);
            row[x * 3 + 2] = static_cast<std::uint16_t>((x + y) * 9);
        }
        bitmap.WriteLine(y, row.data());
    }
    bitmap.EndWrite();
    bitmap.GetRecord().m_TiffCompression = 2;
    const wxString path = wxString::FromUTF8(folder + "/ours.tif");
    double saving = 0;
    double loading = 0;
    for (auto _ : state)
    {
        // The inner blocks destroy the stream before the clock is read again, so its clean-up
        // counts as saving, and the file is let go before loading opens it. Freeing the loaded
        // bitmap counts as loading.
        const auto start = std::chrono::steady_clock::now();
        {
            Tvk64BitFileStream stream(path, 4);
            bitmap.SaveTIFF(stream, nullptr);
        }
        const auto middle = std::chrono::steady_clock::now();
        {
            Tvk64BitFileStream stream(path, 1);
            TvkMemBitmap loaded;
            loaded.LoadTIFF(stream, false);
        }
        saving += std::chrono::duration<double>(middle - start).count();
        loading += std::chrono::duration<double>(std::chrono::steady_clock::now() - middle).count();
    }
    saving /= static_cast<double>(state.iterations());
    loading /= static_cast<double>(state.iterations());
    // OpenCV's program times its own write and read and prints both.
    peer::Timing openCvWrite{std::nullopt, oracle::PythonModulesMissingReason("numpy, cv2")};
    // Both timings start without seconds and with the same reason text, which is empty when the
    // Python modules are present.
    peer::Timing openCvRead = openCvWrite;
    if (openCvWrite.why.empty())
    {
        const oracle::Outcome outcome =
            oracle::Execute(peer::OneThreaded({oracle::PythonPath(), "-c", kOpenCvProgram}), folder);
        double write = 0;
        double read = 0;
        // Only a zero exit code together with two parsed numbers fills in the seconds; otherwise
        // both timings carry the program's output as the reason.
        if (outcome.exitCode == 0 && std::sscanf(outcome.output.c_str(), "%lf %lf", &write, &read) == 2)
            openCvWrite.seconds = write, openCvRead.seconds = read;
        else
            openCvWrite.why = openCvRead.why = "the OpenCV program failed: " + outcome.output;
    }
    peer::PrintRatio("SaveTIFF 4000 x 3000 RGB16 LZW", saving, openCvWrite, "cv2.imwrite");
    peer::PrintRatio("LoadTIFF 4000 x 3000 RGB16 LZW", loading, openCvRead, "cv2.imread");
    const std::string ours = folder + "/ours.tif";
    // tiffcp reads and writes a whole file in either comparison: here it compresses again, and
    // below it unpacks to an uncompressed file. Both need ours.tif, so the folder goes last.
    peer::PrintRatio("SaveTIFF 4000 x 3000 RGB16 LZW", saving,
                     peer::TimeProcess({"tiffcp", "-c", "lzw:2", ours, folder + "/lzw.tif"}), "tiffcp -c lzw");
    peer::PrintRatio("LoadTIFF 4000 x 3000 RGB16 LZW", loading,
                     peer::TimeProcess({"tiffcp", "-c", "none", ours, folder + "/none.tif"}), "tiffcp -c none");
    std::filesystem::remove_all(folder);
}

BENCHMARK(LZWEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(LZWDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(PackBitsRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(Predictors)->Unit(benchmark::kMillisecond);
// A fixed count keeps the library from calling the function repeatedly to find one, which would
// rerun the peer programs and print their ratios again.
BENCHMARK(SaveAndLoadRgb16Lzw)->Iterations(2)->Unit(benchmark::kMillisecond);
}
