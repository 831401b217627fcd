// Every image writer that saves to a file, failing part way: a disk that fills at byte k, or a
// user who cancels at row k, leaves the old target byte for byte, no temporary file, no open
// bracket and no progress level.
#include "ImageFileTestSupport.h"
#include "TvkImageFileType.h"
#include "TvkMultiLevelProgress.h"
#include "TvkOpenEXRFiles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>

namespace
{
using namespace bitmaptest;
using namespace imagetest;

// While it lives, no file of this process may grow beyond limit bytes: a write past it fails
// as on a full disk (EFBIG instead of the signal).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_Before);
        m_Signal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{limit, m_Before.rlim_max};
        m_Set = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_Before);
        std::signal(SIGXFSZ, m_Signal);
    }
    bool Set() const { return m_Set; }

private:
    rlimit m_Before{};
    void (*m_Signal)(int) = SIG_DFL;
    bool m_Set = false;
};

struct Writer
{
    const char* name;
    TvkPixelFormat format;
    std::function<void(TvkMemBitmap&, const wxString&)> save;
};

std::vector<Writer> Writers()
{
    const auto byType = [](int type)
    { return [type](TvkMemBitmap& bitmap, const wxString& name) { bitmap.SaveToFileAs(name, type, nullptr); }; };
    return {
        {"TIFF", pf24bit, byType(vkifTIFF)},
        {"JPEG", pf24bit, byType(vkifJPEG)},
        {"Radiance", TvkPixelFormat(3, vkpf32BitFloat), byType(vkifHDR)},
        {"OpenEXR", TvkPixelFormat(4, vkpf32BitFloat),
         [](TvkMemBitmap& bitmap, const wxString& name) { SaveEXRFile(bitmap, name, false); }},
    };
}

// Runs body for each writer with a bitmap of its format, wide enough that OpenEXR writes
// several bands (7 rows each), so a cancel can come between them.
template <class Body>
void ForEachWriter(Body body)
{
    for (const Writer& writer : Writers())
    {
        SCOPED_TRACE(writer.name);
        TvkMemBitmap bitmap;
        FillRandomly(bitmap, 1600, 24, writer.format);
        body(writer, bitmap);
    }
}

void ExpectOldTargetAlone(const TemporaryFolder& folder, const TvkMemBitmap& bitmap)
{
    EXPECT_EQ(ReadBytes(folder.Native("target")), "old contents");
    EXPECT_EQ(folder.Names(), std::set<std::string>{"target"});
    ExpectIdle(bitmap);
}

TEST(WriterFailure, AFullDiskAtAnyByteLeavesTheOldTarget)
{
    TestMemory memory;
    TemporaryFolder folder;
    ForEachWriter([&](const Writer& writer, TvkMemBitmap& bitmap) {
        writer.save(bitmap, folder.Path("whole"));
        const auto size = static_cast<rlim_t>(ReadBytes(folder.Native("whole")).size());
        std::filesystem::remove(folder.Native("whole"));
        for (const rlim_t failAt : {rlim_t{0}, rlim_t{10}, size / 2, size - 1})
        {
            SCOPED_TRACE(failAt);
            WriteBytes(folder.Native("target"), "old contents");
            std::string message;
            {
                FileSizeLimit limit(failAt);
                ASSERT_TRUE(limit.Set());
                message = MessageOf([&] { writer.save(bitmap, folder.Path("target")); });
            }
            EXPECT_FALSE(message.empty());
            ExpectOldTargetAlone(folder, bitmap);
        }
    });
}

// A full disk is told as the failure to write the user's file, whichever writer met it: no
// hidden temporary name, no system call's or library's English sentence, and the system's
// own text on the message's line.
TEST(WriterFailure, AFullDiskNamesTheTargetOnOneLine)
{
    TestMemory memory;
    TemporaryFolder folder;
    ForEachWriter([&](const Writer& writer, TvkMemBitmap& bitmap) {
        std::string message;
        {
            FileSizeLimit limit(10);
            ASSERT_TRUE(limit.Set());
            message = MessageOf([&] { writer.save(bitmap, folder.Path("out")); });
        }
        EXPECT_EQ(message, "未能写入文件: " + folder.Native("out") + ": File too large 0x1B");
        EXPECT_TRUE(folder.Names().empty());
    });
}

TEST(WriterFailure, CancellingAtAnyRowLeavesTheOldTarget)
{
    TestMemory memory;
    TemporaryFolder folder;
    ForEachWriter([&](const Writer& writer, TvkMemBitmap& bitmap) {
        for (const int abortAt : {1, 2, 3})
        {
            SCOPED_TRACE(abortAt);
            WriteBytes(folder.Native("target"), "old contents");
            CountedProgress counted;
            counted.abortAt = abortAt;
            bitmap.m_Progress = counted.progress.get();
            EXPECT_THROW(writer.save(bitmap, folder.Path("target")), TvkAbort);
            bitmap.m_Progress = nullptr;
            EXPECT_EQ(counted.Depth(), 1u);
            ExpectOldTargetAlone(folder, bitmap);
        }
    });
}
}
