// The TIFF writer's strips converted and compressed in bands on the workers: the bytes of the
// one-thread write, libtiff reading them, a cancel and a failing stream reaching the caller.
#include "ImageFileTestSupport.h"
#include "Tvk64BitFileStream.h"
#include "TvkRowBands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
using namespace bitmaptest;
using namespace imagetest;

// Runs of one byte between stretches of noise, so that PackBits writes both kinds of code.
std::string RunsAndNoise(std::size_t size, unsigned randomStart)
{
    std::mt19937 random(randomStart);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = (i / 97) % 3 == 0 ? '\x40' : static_cast<char>(random() & 0xFF);
    return bytes;
}

void StoreBitmap(TvkMemBitmap& bitmap, int width, int height, const TvkPixelFormat& format, unsigned randomStart)
{
    tifftest::SetPixels(bitmap, width, height, format,
                        RunsAndNoise(static_cast<std::size_t>(width) * height * format.BytesPerPixel(), randomStart));
}

std::string SaveWith(TvkMemBitmap& bitmap, int threads)
{
    bitmap.GetRecord().m_WriteThreadCount = threads;
    Tvk64BitMemoryStream stream;
    bitmap.SaveTIFF(stream, nullptr);
    return exiftest::Contents(stream);
}

TEST(TiffBandWriter, WritesTheOneThreadBytes)
{
    struct Case
    {
        int width, height;
        TvkPixelFormat format;
        int compression; // 0 none, 1 PackBits, 2 LZW (with the predictor unless float)
        int alphaMode;
        std::uint64_t memory; // 0: every row that is not mapped goes to the swap file
    };
    constexpr std::uint64_t kAmple = std::uint64_t{8} << 30;
    const Case cases[] = {
        {1, 1, pf24bit, 1, vkamAssociated, kAmple},
        {61, 37, pf24bit, 2, vkamAssociated, kAmple},           // one strip
        {7001, 101, pf24bit, 1, vkamAssociated, kAmple},        // 12 strips, the last of 2 rows
        {7001, 101, pf24bit, 0, vkamAssociated, kAmple},
        {5003, 37, TvkPixelFormat(4, vkpf16BitInt), 2, vkamUnassociated, kAmple},       // 16-bit samples, predictor
        {5003, 37, TvkPixelFormat(4, vkpf16BitInt), 1, vkamNone, kAmple},               // alpha multiplied and dropped
        {3001, 23, TvkPixelFormat(4, vkpf32BitFloat), 2, vkamAssociated, kAmple},
        {3001, 23, TvkPixelFormat(4, vkpf32BitFloat), 0, vkamSeparate, kAmple},
        {4001, 53, pf32bit, 2, vkamAssociated, kAmple},
        {20011, 50, TvkPixelFormat(1, vkpf8BitInt), 2, vkamAssociated, kAmple},
        // 26 MB of rows: two slabs for two workers, the first slab's strips written before the second's.
        {1500, 1100, TvkPixelFormat(4, vkpf32BitFloat), 1, vkamAssociated, 0},
    };
    unsigned randomStart = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " channels " +
                     std::to_string(c.format.NumChannels()) + " bytes " + std::to_string(c.format.BytesPerSample()) +
                     " compression " + std::to_string(c.compression) + " alpha " + std::to_string(c.alphaMode));
        TestMemory memory(c.memory);
        TvkMemBitmap bitmap;
        StoreBitmap(bitmap, c.width, c.height, c.format, randomStart++);
        bitmap.GetRecord().m_TiffCompression = c.compression;
        bitmap.GetRecord().m_AlphaMode = c.alphaMode;
        const std::string alone = SaveWith(bitmap, 1);
        for (const int threads : {2, 3, 8})
        {
            SCOPED_TRACE(threads);
            EXPECT_TRUE(SaveWith(bitmap, threads) == alone);
        }
        ExpectIdle(bitmap);
    }
}

TEST(TiffBandWriter, LibtiffReadsTheBandedStrips)
{
    for (const char* tool : {"tiffinfo", "tiffcmp"})
        if (!ToolExists(tool))
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    TemporaryFolder folder;
    TvkMemBitmap bitmap;
    StoreBitmap(bitmap, 5003, 61, TvkPixelFormat(4, vkpf16BitInt), 7);
    bitmap.GetRecord().m_AlphaMode = vkamUnassociated;
    for (const int compression : {0, 1, 2})
    {
        bitmap.GetRecord().m_TiffCompression = compression;
        bitmap.GetRecord().m_WriteThreadCount = compression == 0 ? 1 : 8;
        Tvk64BitFileStream stream(folder.Path(std::to_string(compression) + ".tif"), 4);
        bitmap.SaveTIFF(stream, nullptr);
    }
    for (const char* name : {"1.tif", "2.tif"})
    {
        SCOPED_TRACE(name);
        std::string output;
        EXPECT_EQ(RunTool({"tiffinfo", "-D", folder.Native(name)}, &output), 0) << output;
        EXPECT_EQ(output.find("rror"), std::string::npos) << output;
        EXPECT_EQ(RunTool({"tiffcmp", folder.Native("0.tif"), folder.Native(name)}, &output), 0) << output;
    }
}

// A cancel at any step, and a stream that fails at any strip, stop the banded write and leave
// the bitmap idle with no progress level open.
TEST(TiffBandWriter, CancelAndFailingStreamReachTheCaller)
{
    TestMemory memory;
    TvkMemBitmap bitmap;
    StoreBitmap(bitmap, 7001, 101, pf24bit, 3);
    bitmap.GetRecord().m_TiffCompression = 2;
    // One worker writes each strip as it is compressed; more keep the strips of a slab first.
    for (const int threads : {1, 3})
    {
        SCOPED_TRACE(threads);
        int steps = 0;
        std::int64_t size = 0;
        {
            CountedProgress counted;
            bitmap.m_Progress = counted.progress.get();
            size = static_cast<std::int64_t>(SaveWith(bitmap, threads).size());
            bitmap.m_Progress = nullptr;
            steps = counted.Steps();
        }
        for (const int abortAt : {1, 2, steps / 2, steps})
            ExpectCancelledAt(bitmap, abortAt, [&] { SaveWith(bitmap, threads); });
        for (const std::int64_t failAt : {std::int64_t{0}, std::int64_t{20}, size / 2, size - 1})
        {
            SCOPED_TRACE(failAt);
            FailingStream stream(failAt);
            EXPECT_FALSE(MessageOf([&] { bitmap.SaveTIFF(stream, nullptr); }).empty());
            ExpectIdle(bitmap);
        }
    }
}
// A stream that notes the most chunks of the bitmap mapped while a strip is written.
class MappedChunksWatch : public Tvk64BitMemoryStream
{
public:
    explicit MappedChunksWatch(const TvkMemBitmap& bitmap) : m_Bitmap(bitmap) {}
    int Write(const void* buffer, int count) override
    {
        m_Most = std::max(m_Most, MappedChunks(m_Bitmap));
        return Tvk64BitMemoryStream::Write(buffer, count);
    }
    int Most() const { return m_Most; }

private:
    const TvkMemBitmap& m_Bitmap;
    int m_Most = 0;
};

// However large the image, a write maps no more rows than one worker's bytes a worker, as a
// paged-out bitmap must stay mostly on disk.
TEST(TiffBandWriter, MapsAtMostOneWorkersBytesAWorker)
{
    TestMemory memory(0);
    TvkMemBitmap bitmap;
    // 90 MB of rows: a quarter of them is far more than one worker's bytes.
    StoreBitmap(bitmap, 5000, 6000, pf24bit, 5);
    bitmap.GetRecord().m_WriteThreadCount = 1;
    MappedChunksWatch stream(bitmap);
    bitmap.SaveTIFF(stream, nullptr);
    // The rows of a slab may begin and end inside a chunk.
    EXPECT_LE(std::int64_t{stream.Most()} * bitmap.GetSwapChunkSize(),
              kRowBandWorkerBytes + 2 * std::int64_t{bitmap.GetSwapChunkSize()});
    ExpectIdle(bitmap);
}
}
