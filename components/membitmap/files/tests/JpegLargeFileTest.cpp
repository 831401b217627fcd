// JPEG panoramas whose whole-image block buffers pass libjpeg's own memory limit: written and
// read back, a large progressive file of cjpeg read, all within a memory budget far below them.
#include "ImageFileTestSupport.h"
#include "JpegTestSupport.h"
#include "ThrownMessage.h"
#include "TvkImageFileType.h"
#include "TvkMultiLevelProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace bitmaptest;
using namespace imagetest;
using namespace jpegtest;

// Half of it is the budget: 128 MiB, below a 9600 x 4800 image alone.
constexpr std::uint64_t kPhysicalBytes = std::uint64_t{256} << 20;
// What the manager may map beyond its budget while every chunk in memory is locked: the rows
// the codec and the bitmap hold at one time.
constexpr std::int64_t kLockedSlack = std::int64_t{32} << 20;
// Bytes of one quantised block.
constexpr std::int64_t kBlockBytes = 128;

// A ramp in red across, one in green down and flat blue: smooth, so that libjpeg codes it fast
// and the files stay small.
std::vector<std::uint8_t> RampRow(int y, int width, int height)
{
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3, 128);
    for (int x = 0; x < width; ++x)
    {
        row[static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(x * 255 / (width - 1));
        row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
    }
    return row;
}

void FillRamps(TvkMemBitmap& bitmap, int width, int height)
{
    bitmap.SetSizeAndFormat(width, height, pf24bit, false);
    bitmap.BeginWrite();
    for (int y = 0; y < height; ++y)
    {
        bitmap.KeepLineMapped(y);
        const std::vector<std::uint8_t> row = RampRow(y, width, height);
        std::memcpy(bitmap.GetLine(y), row.data(), row.size());
    }
    bitmap.EndWrite();
}

// The largest difference of a sample of the pf24bit bitmap from the ramps of its size.
int LargestRampError(TvkMemBitmap& bitmap)
{
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    int largest = 0;
    bitmap.BeginRead();
    for (int y = 0; y < height; ++y)
    {
        bitmap.KeepLineMapped(y);
        const std::uint8_t* line = bitmap.GetLine(y);
        const std::vector<std::uint8_t> row = RampRow(y, width, height);
        for (std::size_t i = 0; i < row.size(); ++i)
            largest = std::max(largest, std::abs(line[i] - row[i]));
    }
    bitmap.EndRead();
    return largest;
}

// The ramps as a binary PPM file, written row by row.
void WriteRampsPpm(const std::string& path, int width, int height)
{
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y)
    {
        const std::vector<std::uint8_t> row = RampRow(y, width, height);
        file.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
}

// The largest figures of the manager's statistics at the progress steps of a load or save.
struct MemoryFigures
{
    TvkVirtualMemoryManagerV2* manager;
    std::int64_t mapped = 0;
    std::int64_t allocated = 0;
    int samples = 0;
};

void SampleMemory(void* data, TvkMultiLevelProgress*, int)
{
    auto* figures = static_cast<MemoryFigures*>(data);
    const TvkVMStatistics statistics = figures->manager->GetStatistics();
    figures->mapped = std::max(figures->mapped, statistics.mapped);
    figures->allocated = std::max(figures->allocated, statistics.allocated);
    ++figures->samples;
}

// Loads or saves bitmap through call, sampling the memory of the test at every progress step,
// and checks that the mapped memory stayed within the budget while the paged memory held at
// least pagedBytes; the message that call threw.
template <class Call>
std::string WithinBudget(TestMemory& memory, TvkMemBitmap& bitmap, std::int64_t pagedBytes, Call call)
{
    MemoryFigures figures{memory.manager.get()};
    TvkMultiLevelProgress progress;
    progress.SetPumpMessages(false);
    progress.SetPercentCallback(SampleMemory, &figures);
    bitmap.m_Progress = &progress;
    const std::string message = MessageOf(call);
    bitmap.m_Progress = nullptr;
    ExpectIdle(bitmap);
    EXPECT_GT(figures.samples, 0);
    EXPECT_LE(figures.mapped, memory.manager->GetBudget() + kLockedSlack);
    EXPECT_GE(figures.allocated, pagedBytes);
    return message;
}

// What identify reads of a file's header: size, interlace, sampling and quality.
std::string HeaderAsIdentifySeesIt(const std::string& path)
{
    return ToolOutput({"identify", "-ping", "-format", "%w %h %[interlace] %[jpeg:sampling-factor] %Q", path})
        .value_or("identify failed");
}

// A panorama of 9600 x 4800 at quality 95 has 276 MB of blocks, past libjpeg's 200 MiB:
// libjpeg's optimising and progressive writes fail without a backing store, and so does its
// read of a progressive file. Written and read back with a budget of 128 MiB, sequential with
// optimised Huffman tables and progressive, as libjpeg-turbo and ImageMagick read them.
TEST(JpegLargeFiles, PanoramasPastLibjpegsMemoryLimitAreWrittenAndReadBack)
{
    ORVEX_REQUIRE_TOOLS("djpeg", "identify");
    const int width = 9600;
    const int height = 4800;
    const std::int64_t imageBytes = std::int64_t{width} * height * 3;
    const std::int64_t blockBytes = std::int64_t{width / 8} * (height / 8) * 3 * kBlockBytes;
    for (const bool progressive : {false, true})
    {
        SCOPED_TRACE(progressive ? "progressive" : "sequential");
        TestMemory memory(kPhysicalBytes);
        TemporaryFolder folder;
        TvkMemBitmap panorama;
        FillRamps(panorama, width, height);
        panorama.GetRecord().m_JpegQuality = 95;
        panorama.GetRecord().m_JpegProgressive = progressive;
        // A progressive file's every block is kept from the first scan to the last: in paged memory.
        const std::int64_t pagedBytes = progressive ? imageBytes + blockBytes : 0;
        ASSERT_EQ(WithinBudget(memory, panorama, pagedBytes,
                               [&] { panorama.SaveToFile(folder.Path("panorama.jpg"), nullptr); }),
                  "");

        const std::string path = folder.Native("panorama.jpg");
        EXPECT_EQ(HeaderAsIdentifySeesIt(path),
                  std::string("9600 4800 ") + (progressive ? "JPEG" : "None") + " 1x1,1x1,1x1 95");
        // Every scan decoded (djpeg ends with 2 on a warning of damaged data), at an eighth of the size.
        EXPECT_EQ(RunTool({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", path}), 0);
        // Tables made for the ramps, far smaller than libjpeg's standard ones (12 DC, 162 AC symbols).
        const std::string file = ReadBytes(path);
        EXPECT_LT(TableSymbols(file, 0).size(), 12u);
        EXPECT_LT(TableSymbols(file, 1).size(), 162u);

        TvkMemBitmap back;
        ASSERT_EQ(WithinBudget(memory, back, pagedBytes,
                               [&] { back.LoadFromFile(folder.Path("panorama.jpg"), false); }),
                  "");
        ASSERT_EQ(back.GetWidth(), width);
        ASSERT_EQ(back.GetHeight(), height);
        EXPECT_EQ(back.GetPixelFormat(), pf24bit);
        EXPECT_LE(LargestRampError(back), 4);
    }
}

// A shot resized to 9600 x 4800 and saved progressive by cjpeg without chroma sampling, as
// ImageMagick saves from quality 90 on: 276 MB of blocks, which libjpeg's read keeps from the
// first scan to the last (a taller shot costs the suite time and shows nothing more). Read
// with a budget of 128 MiB.
TEST(JpegLargeFiles, ReadsALargeProgressiveFileOfCjpeg)
{
    ORVEX_REQUIRE_TOOLS("cjpeg");
    const int width = 9600;
    const int height = 4800;
    TestMemory memory(kPhysicalBytes);
    TemporaryFolder folder;
    WriteRampsPpm(folder.Native("shot.ppm"), width, height);
    ASSERT_EQ(RunTool({"cjpeg", "-progressive", "-quality", "90", "-sample", "1x1", "-outfile",
                       folder.Native("shot.jpg"), folder.Native("shot.ppm")}),
              0);
    std::remove(folder.Native("shot.ppm").c_str());
    const std::int64_t blockBytes = std::int64_t{width / 8} * (height / 8) * 3 * kBlockBytes;
    TvkMemBitmap shot;
    ASSERT_EQ(WithinBudget(memory, shot, std::int64_t{width} * height * 3 + blockBytes,
                           [&] { shot.LoadFromFile(folder.Path("shot.jpg"), false); }),
              "");
    ASSERT_EQ(shot.GetWidth(), width);
    ASSERT_EQ(shot.GetHeight(), height);
    EXPECT_LE(LargestRampError(shot), 4);
}

// A transfer of the swap files that fails while libjpeg's blocks are paged ends the save or the
// load with the codec's message followed by the paged memory's, and leaves the bitmap idle: with
// a budget of 0, transfers spread over a progressive image's save and load fail in turn.
TEST(JpegLargeFiles, PagingFailuresEndInTheCodecsMessage)
{
    // Three chunks of blocks in each component, so that the components page one another out.
    const int width = 2048;
    const int height = 1024;
    std::string file;
    {
        TestMemory memory;
        TvkMemBitmap bitmap;
        FillRamps(bitmap, width, height);
        bitmap.GetRecord().m_JpegProgressive = true;
        file = SaveToBytes(bitmap, vkifJPEG);
    }
    struct Case
    {
        const char* prefix;
        bool save;
    };
    for (const Case& c : {Case{"错误写入 JPEG 文件: ", true}, Case{"错误读取 JPEG 文件: ", false}})
    {
        SCOPED_TRACE(c.prefix);
        // Saves or loads with the transfer failing (0: none); the message thrown.
        const auto run = [&](long failing, long& transfers) {
            TestMemory memory(0);
            TvkMemBitmap bitmap;
            if (c.save)
            {
                FillRamps(bitmap, width, height);
                bitmap.GetRecord().m_JpegProgressive = true;
            }
            memory.files->transfers = 0;
            memory.files->failingTransfer = failing;
            const std::string message = MessageOf([&] {
                if (c.save)
                    SaveToBytes(bitmap, vkifJPEG);
                else
                    LoadBytes(bitmap, file, vkifJPEG);
            });
            ExpectIdle(bitmap);
            transfers = memory.files->transfers;
            return message;
        };
        long transfers = 0;
        ASSERT_EQ(run(0, transfers), "");
        ASSERT_GT(transfers, 0);
        int codecMessages = 0;
        for (long failing = 1; failing <= transfers; failing += std::max(1L, transfers / 12))
        {
            SCOPED_TRACE(failing);
            long ignored = 0;
            const std::string message = run(failing, ignored);
            EXPECT_NE(message, "");
            if (message.rfind(c.prefix, 0) == 0)
            {
                ++codecMessages;
                EXPECT_GT(message.size(), std::string(c.prefix).size());
            }
        }
        EXPECT_GT(codecMessages, 0);
    }
}
}
