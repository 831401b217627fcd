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
#include <fstream>
#include <functional>

namespace
{
using Collection = TorxProjectBitmapCollection;

std::string RowA(const std::string& name)
{
    return std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/" + name;
}

// What the reader says of a file it refuses; empty when it reads it.
std::string ReaderMessage(const std::string& file)
{
    try
    {
        TvkMemBitmap direct;
        direct.LoadFromFile(wxString::FromUTF8(file), false);
    }
    catch (const TvkException& error)
    {
        return error.GetMessage().utf8_string();
    }
    return {};
}

// The running program's collection, keeping the full-size sources as a stitch wants them.
struct PoolFixture
{
    explicit PoolFixture(const std::vector<wxString>& files) : project(false)
    {
        for (const wxString& file : files)
            Append(file);
        bitmaps.SetPreviewOptions(true, false, false);
        bitmaps.SetNumThreads(2);
        bitmaps.SetProject(&project);
        bitmaps.Start();
    }
    ~PoolFixture() { bitmaps.Detach(); }

    void Append(const wxString& file)
    {
        TorxImage* image = project.AppendImage();
        image->SetInt(&image->width, 1200);
        image->SetInt(&image->height, 900);
        image->fileName.Set(file);
        image->NotifyChanged(&image->fileName);
    }

    TorxProject project;
    Collection bitmaps;
};
} // namespace

// Every source is waited for, also those after one that cannot be read; only then does the
// first placeholder's reason end the wait.
TEST(BitmapCollectionPoolSources, UnreadableSourcesEndTheWaitAndAreNeverServed)
{
    TemporaryFolder folder;
    // Cut inside the headers: the reader refuses it rather than showing a partial picture.
    WriteBytes(folder.Native("truncated.jpg"), ReadBytes(RowA("IMG_102.jpg")).substr(0, 200));
    std::ofstream(folder.Native("broken.jpg")) << "not a picture";
    ASSERT_EQ(mkfifo(folder.Native("pipe.jpg").c_str(), 0600), 0);
    struct Case
    {
        const char* what;
        std::string file;
        // Empty: the reader's own message after the file's path.
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing", folder.Native("none.jpg"), "文件不存在: " + folder.Native("none.jpg")},
        {"truncated", folder.Native("truncated.jpg"), ""},
        {"not a picture", folder.Native("broken.jpg"), ""},
        // A FIFO would block a worker for good: it counts as missing.
        {"FIFO", folder.Native("pipe.jpg"), "文件不存在: " + folder.Native("pipe.jpg")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string message = c.message.empty() ? c.file + ": " + ReaderMessage(c.file) : c.message;
        ASSERT_FALSE(message.empty()) << "the reader accepts the file";
        PoolFixture f({wxString::FromUTF8(RowA("IMG_100.jpg")), wxString::FromUTF8(c.file),
                       wxString::FromUTF8(RowA("IMG_102.jpg"))});
        try
        {
            f.bitmaps.LoadAllSourceImages(nullptr);
            ADD_FAILURE() << "no exception";
        }
        catch (const TvkException& e)
        {
            EXPECT_EQ(std::string(e.GetMessage().utf8_str()), message);
        }
        EXPECT_EQ(f.bitmaps.CountImagesNotLoaded(), 0) << "all are present, one as a placeholder";
        EXPECT_EQ(f.bitmaps.GetSourceBitmap(0).GetWidth(), 1200);
        EXPECT_EQ(f.bitmaps.GetSourceBitmap(2).GetWidth(), 1200) << "the source after it is loaded too";
        EXPECT_TRUE(f.bitmaps.GetSourceBitmap(1).IsEmpty()) << "a placeholder is never stitched";
        TvkMemBitmap shown;
        EXPECT_TRUE(f.bitmaps.GetBitmap(Collection::Source, 1, -1, shown)) << "windows still show it";
    }
}

TEST(BitmapCollectionPoolSources, AnAddedImageIsTheOnlyOneLoadedNext)
{
    PoolFixture f({wxString::FromUTF8(RowA("IMG_100.jpg")), wxString::FromUTF8(RowA("IMG_101.jpg"))});
    f.bitmaps.LoadAllSourceImages(nullptr);
    const TvkMemBitmap first = f.bitmaps.GetSourceBitmap(0);
    ASSERT_EQ(first.GetWidth(), 1200);
    TvkMemBitmap other;
    EXPECT_FALSE(f.bitmaps.GetBitmap(Collection::Thumbnail, 0, -1, other)) << "no thumbnail is wanted";
    EXPECT_FALSE(f.bitmaps.GetBitmap(Collection::Source, 2, -1, other));

    f.Append(wxString::FromUTF8(RowA("IMG_102.jpg")));
    f.bitmaps.LoadAllSourceImages(nullptr);
    EXPECT_EQ(f.bitmaps.CountImagesNotLoaded(), 0);
    EXPECT_EQ(f.bitmaps.GetSourceBitmap(2).GetWidth(), 1200);
    EXPECT_EQ(&f.bitmaps.GetSourceBitmap(0).GetRecord(), &first.GetRecord()) << "image 0 was loaded again";

    f.bitmaps.Detach();
    EXPECT_TRUE(f.bitmaps.GetSourceBitmap(0).IsEmpty()) << "a detached collection keeps no source";
}

// Slots follow image indexes; an image removed in front, or given another file, must not
// leave an image with the pixels of another file.
TEST(BitmapCollectionPoolSources, ASlotNeverServesAnotherFile)
{
    struct Case
    {
        const char* name;
        std::function<void(TorxProject&)> change;
    };
    const std::vector<Case> cases = {
        {"first image removed", [](TorxProject& project) { project.RemoveImage(0); }},
        {"file replaced",
         [](TorxProject& project) {
             TorxImage& image = *project.images[0];
             image.fileName.Set(wxString::FromUTF8(RowA("IMG_101.jpg")));
             image.NotifyChanged(&image.fileName);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PoolFixture f({wxString::FromUTF8(RowA("IMG_100.jpg")), wxString::FromUTF8(RowA("IMG_101.jpg"))});
        f.bitmaps.LoadAllSourceImages(nullptr);
        const TvkMemBitmap second = f.bitmaps.GetSourceBitmap(1);
        ASSERT_FALSE(second.IsEmpty());
        c.change(f.project);
        f.bitmaps.LoadAllSourceImages(nullptr);
        EXPECT_EQ(f.bitmaps.CountImagesNotLoaded(), 0);
        // Image 0 now names IMG_101: its pixels must be those of that file.
        EXPECT_TRUE(SameRows(f.bitmaps.GetSourceBitmap(0), second, 37)) << "image 0 keeps its former file's pixels";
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
