// The pools' work on one bitmap: loading for the previews with its placeholders, fitting into
// a box, and where an image lands in a preview canvas.
#include "FileTestSupport.h"
#include "SanitizerBuild.h"
#include "TestPaths.h"
#include "TorxPreviewBitmaps.h"
#include "TorxProject.h"
#include "TbqTextEncoding.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace
{
std::string RowA(const std::string& name)
{
    return std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/" + name;
}

struct LoadCase
{
    const char* what;
    std::string file; // in the temporary folder
    int recordedWidth;
    int recordedHeight;
    int expectedWidth;
    int expectedHeight;
    bool expectError;
};

TEST(PreviewSourceLoading, PlaceholdersKeepTheRecordedSize)
{
    TemporaryFolder folder;
    const std::string jpeg = ReadBytes(RowA("IMG_101.jpg"));
    WriteBytes(folder.Native("whole.jpg"), jpeg);
    WriteBytes(folder.Native("truncated.jpg"), jpeg.substr(0, 200));
    ASSERT_EQ(mkfifo(folder.Native("fifo.jpg").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.Native("folder.jpg"));
    const std::vector<LoadCase> cases{
        {"a readable file keeps its own size", "whole.jpg", 10, 10, 1200, 900, false},
        {"a missing file is a quiet placeholder", "missing.jpg", 640, 480, 640, 480, false},
        {"a FIFO is never opened", "fifo.jpg", 64, 48, 64, 48, false},
        {"a folder counts as missing", "folder.jpg", 64, 48, 64, 48, false},
        {"a truncated file posts the reader's message", "truncated.jpg", 1200, 900, 1200, 900, true},
        {"a placeholder the bitmap code refuses posts the refusal", "missing.jpg", 1000000, 1000000, 0, 0, true},
    };
    // The area limit of the bitmap code stands for the memory a hostile recorded size would
    // take: such a placeholder is refused, not made.
    SetBitmapAreaLimit(std::int64_t{1} << 30);
    for (const LoadCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TorxPreviewSource source =
            LoadPreviewSource(nullptr, folder.Path(c.file), c.recordedWidth, c.recordedHeight, true, true);
        EXPECT_EQ(source.bitmap.GetWidth(), c.expectedWidth);
        EXPECT_EQ(source.bitmap.GetHeight(), c.expectedHeight);
        EXPECT_EQ(source.post, c.expectError);
        if (c.file == "whole.jpg")
        {
            EXPECT_TRUE(source.failure.empty());
        }
        else if (!c.expectError)
        {
            EXPECT_EQ(source.failure, wxString::FromUTF8("文件不存在: ") + folder.Path(c.file));
        }
    }
    SetBitmapAreaLimit(0);
}

struct HostileSizeCase
{
    const char* what;
    int recordedWidth;
    int recordedHeight;
};

// Whether the placeholder of a hostile recorded size is refused with the bitmap code's message
// and leaves an empty bitmap. Runs in a child whose address space is capped (outside the
// sanitizers, which reserve more than any cap), so a placeholder that is made after all ends
// in a failed allocation there rather than exhausting the machine.
bool RefusedInChild(const wxString& missingFile, const HostileSizeCase& c)
{
    const pid_t child = fork();
    if (child == 0)
    {
        if (!kUnderSanitizer)
        {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t{1} << 30;
            setrlimit(RLIMIT_AS, &limit);
        }
        bool refused = false;
        try
        {
            const TorxPreviewSource source =
                LoadPreviewSource(nullptr, missingFile, c.recordedWidth, c.recordedHeight, true, true);
            refused = source.post && source.failure == wxString::FromUTF8("位图尺寸太大") &&
                      source.bitmap.GetWidth() == 0 && source.bitmap.GetHeight() == 0;
        }
        catch (...)
        {
        }
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PreviewSourceLoading, HostileRecordedSizesAreRefusedWithoutTheAreaLimit)
{
    // The area limit stays 0, as in the program: the loader itself must refuse a placeholder
    // no camera could have recorded before allocating it.
    TemporaryFolder folder;
    const std::vector<HostileSizeCase> cases{
        {"a million pixels each way", 1000000, 1000000},
        {"the widest line the layout takes", 700000000, 2},
        {"a tall strip", 2, 700000000},
        {"a bit above the largest shot", 1 << 15, 1 << 14},
    };
    for (const HostileSizeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(RefusedInChild(folder.Path("missing.jpg"), c));
    }
}

TEST(PreviewSourceLoading, TruncatedFilePostsWhatTheReaderSays)
{
    TemporaryFolder folder;
    const std::string jpeg = ReadBytes(RowA("IMG_102.jpg"));
    WriteBytes(folder.Native("IMG_102.jpg"), jpeg.substr(0, 200));
    wxString readerMessage;
    try
    {
        TvkMemBitmap direct;
        direct.LoadFromFile(folder.Path("IMG_102.jpg"), false);
    }
    catch (const TvkException& error)
    {
        readerMessage = error.GetMessage();
    }
    ASSERT_FALSE(readerMessage.empty()) << "the reader accepts a truncated file";
    const TorxPreviewSource source = LoadPreviewSource(nullptr, folder.Path("IMG_102.jpg"), 1200, 900, true, true);
    EXPECT_TRUE(source.post);
    EXPECT_EQ(source.failure, folder.Path("IMG_102.jpg") + ": " + readerMessage);
}

struct FitCase
{
    int width, height, boxWidth, boxHeight, expectedWidth, expectedHeight;
};

TEST(PreviewFitting, FitsKeepingTheAspectAndTheFormat)
{
    const std::vector<FitCase> cases{
        {1200, 900, 500, 500, 500, 375}, {900, 1200, 500, 500, 375, 500}, {40, 30, 500, 500, 500, 375},
        {1200, 900, 0, 500, 0, 0},       {1200, 900, 500, -1, 0, 0},      {1200, 900, 96, 64, 85, 64},
    };
    for (const FitCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " into " << c.boxWidth << "x"
                                        << c.boxHeight);
        TvkMemBitmap input;
        input.SetSizeAndFormat(c.width, c.height, 3, vkpf16BitInt, false);
        input.FillRect(0.25f, 0.5f, 0.75f, 1, 0, 0, c.width, c.height, true, false);
        TvkMemBitmap fitted = FitIntoBox(input, c.boxWidth, c.boxHeight);
        EXPECT_EQ(fitted.GetWidth(), c.expectedWidth);
        EXPECT_EQ(fitted.GetHeight(), c.expectedHeight);
        EXPECT_EQ(fitted.GetPixelFormat(), input.GetPixelFormat());
    }
}

// The rowA project as the data unit reads it.
struct RowAProject
{
    RowAProject() : project(false)
    {
        const wxString path = wxString::FromUTF8(RowA("rowA.orp"));
        ReadProjectFile(ReadTextFileLines(path), kProjectFile, project, true, false, path);
    }
    TorxProject project;
};

TEST(PreviewWarpGeometry, ImagesLandInsideTheCanvas)
{
    RowAProject rowA;
    for (bool uncropped : {false, true})
    {
        SCOPED_TRACE(uncropped ? "uncropped" : "cropped");
        TvkWarpImageParams whole, ignored;
        int x = -1, y = -1;
        GetPreviewWarpGeometry(rowA.project, -1, uncropped, ignored, whole, 600, 300, x, y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        EXPECT_DOUBLE_EQ(whole.width, 600);
        EXPECT_DOUBLE_EQ(whole.height, 300);
        for (int i = 0; i < rowA.project.GetImageCount(); ++i)
        {
            TvkWarpImageParams image, panorama;
            GetPreviewWarpGeometry(rowA.project, i, uncropped, image, panorama, 600, 300, x, y);
            EXPECT_GE(x, 0);
            EXPECT_GE(y, 0);
            EXPECT_GT(panorama.width, 0);
            EXPECT_LE(x + panorama.width, 600);
            EXPECT_LE(y + panorama.height, 300);
            // The narrowed description's frame moved with its corner.
            EXPECT_DOUBLE_EQ(panorama.cropLeft + x, whole.cropLeft);
            EXPECT_DOUBLE_EQ(panorama.cropTop + y, whole.cropTop);
        }
    }
    TvkWarpImageParams image, panorama;
    int x = 0, y = 0;
    EXPECT_THROW(GetPreviewWarpGeometry(rowA.project, rowA.project.GetImageCount(), false, image, panorama, 600,
                                        300, x, y),
                 TvkAbort);
}
}
