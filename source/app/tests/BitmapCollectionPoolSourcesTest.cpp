// Sources through the collection's own pools: what cannot be read ends the wait with its reason
// and is never handed to a stitch, and a shot rewritten in place shows only its new pixels.
#include "BitmapRowsCompare.h"
#include "FileTestSupport.h"
#include "TestPaths.h"
#include "TorxImage.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxSourceImageLoading.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace
{
using Collection = TorxProjectBitmapCollection;

std::string RowA(const std::string& name)
{
    return std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/" + name;
}

// The running program's collection, keeping the full-size sources as a stitch wants them.
struct PoolFixture
{
    explicit PoolFixture(const std::vector<wxString>& files) : project(false)
    {
        for (const wxString& file : files)
        {
            TorxImage* image = project.AppendImage();
            image->fileName.Set(file);
            image->width = 1200;
            image->height = 900;
        }
        bitmaps.SetPreviewOptions(true, false, false);
        bitmaps.SetNumThreads(2);
        bitmaps.SetProject(&project);
        bitmaps.Start();
    }
    ~PoolFixture() { bitmaps.Detach(); }

    TorxProject project;
    Collection bitmaps;
};
} // namespace

TEST(BitmapCollectionPoolSources, UnreadableSourcesEndTheWaitAndAreNeverServed)
{
    TemporaryFolder folder;
    // Cut inside the headers: the reader refuses it rather than showing a partial picture.
    WriteBytes(folder.Native("truncated.jpg"), ReadBytes(RowA("IMG_102.jpg")).substr(0, 200));
    std::string readerMessage;
    try
    {
        TvkMemBitmap direct;
        direct.LoadFromFile(folder.Path("truncated.jpg"), false);
    }
    catch (const TvkException& error)
    {
        readerMessage = error.GetMessage().utf8_str();
    }
    ASSERT_FALSE(readerMessage.empty()) << "the reader accepts a truncated file";
    ASSERT_EQ(mkfifo(folder.Native("pipe.jpg").c_str(), 0600), 0);
    struct Case
    {
        const char* what;
        std::string file;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing", folder.Native("none.jpg"), "文件不存在: " + folder.Native("none.jpg")},
        {"truncated", folder.Native("truncated.jpg"), readerMessage},
        // A FIFO would block a worker for good: it counts as missing.
        {"FIFO", folder.Native("pipe.jpg"), "文件不存在: " + folder.Native("pipe.jpg")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PoolFixture f({wxString::FromUTF8(RowA("IMG_100.jpg")), wxString::FromUTF8(c.file)});
        try
        {
            f.bitmaps.LoadAllSourceImages(nullptr);
            ADD_FAILURE() << "no exception";
        }
        catch (const TvkException& e)
        {
            EXPECT_EQ(std::string(e.GetMessage().utf8_str()), c.message);
        }
        EXPECT_EQ(f.bitmaps.CountImagesNotLoaded(), 0) << "both are present, one as a placeholder";
        EXPECT_EQ(f.bitmaps.GetSourceBitmap(0).GetWidth(), 1200);
        EXPECT_TRUE(f.bitmaps.GetSourceBitmap(1).IsEmpty()) << "a placeholder is never stitched";
        TvkMemBitmap shown;
        EXPECT_TRUE(f.bitmaps.GetBitmap(Collection::Source, 1, -1, shown)) << "windows still show it";
    }
}

// IMG_101 overwritten with IMG_102's bytes and its time put back: once invalidated, the slot
// never shows the old pixels again and ends with the new file's.
TEST(BitmapCollectionPoolSources, ShotRewrittenWithItsTimeKeptShowsTheNewPixels)
{
    if (!ToolExists("touch"))
        GTEST_SKIP() << "touch is missing (scripts/install-deps.sh installs coreutils)";
    TemporaryFolder folder;
    std::filesystem::copy_file(RowA("IMG_101.jpg"), folder.Native("IMG_101.jpg"));
    std::filesystem::copy_file(RowA("IMG_101.jpg"), folder.Native("time.jpg"));
    ASSERT_EQ(RunTool({"touch", "-r", folder.Native("IMG_101.jpg"), folder.Native("time.jpg")}), 0);
    PoolFixture f({folder.Path("IMG_101.jpg")});
    f.bitmaps.LoadAllSourceImages(nullptr);
    TvkMemBitmap expectedOld;
    LoadSourceImage(wxString::FromUTF8(RowA("IMG_101.jpg")), expectedOld, false, true);
    ASSERT_TRUE(SameRows(f.bitmaps.GetSourceBitmap(0), expectedOld));

    std::filesystem::copy_file(RowA("IMG_102.jpg"), folder.Native("IMG_101.jpg"),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(RunTool({"touch", "-r", folder.Native("time.jpg"), folder.Native("IMG_101.jpg")}), 0);
    f.bitmaps.InvalidateFile(folder.Path("IMG_101.jpg"));
    TvkMemBitmap shown;
    if (f.bitmaps.GetBitmap(Collection::Source, 0, -1, shown))
    {
        EXPECT_FALSE(SameRows(shown, expectedOld)) << "the old pixels right after the rewrite";
    }
    f.bitmaps.LoadAllSourceImages(nullptr);
    TvkMemBitmap expectedNew;
    LoadSourceImage(wxString::FromUTF8(RowA("IMG_102.jpg")), expectedNew, false, true);
    EXPECT_TRUE(SameRows(f.bitmaps.GetSourceBitmap(0), expectedNew));
}
