// The collection's full-size sources: loading the missing ones in image order, what the
// queries give before and after, and failures that keep what was loaded.
#include "BitmapRowsCompare.h"
#include "FileTestSupport.h"
#include "TestPaths.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace
{
// The digit is appended to "IMG_10", so Shot(0) is IMG_100.jpg and Shot(3) is IMG_103.jpg; an
// index above 9 would give a longer number.
std::string Shot(int index)
{
    return std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/IMG_10" + std::to_string(index) + ".jpg";
}

// The project is declared before the collection that points to it, so it is built first and
// destroyed last.
struct SourcesFixture
{
    // No pools: the full-size sources are loaded in the calling thread.
    explicit SourcesFixture(const std::vector<std::string>& files) : project(false), bitmaps(TvkpbcPoolMakers{})
    {
        for (const std::string& file : files)
            project.AppendImage()->fileName.Set(wxString::FromUTF8(file));
        bitmaps.SetProject(&project);
    }
    // Detaching comes before either member is destroyed. A test may have detached already, so this
    // can be the second call.
    ~SourcesFixture() { bitmaps.Detach(); }

    // True only for a picture that is present, has the example shots' width of 1200 and is also
    // handed out as a source. A slot that merely holds something to show does not pass.
    bool Loaded(int image)
    {
        TvkMemBitmap bitmap;
        return bitmaps.GetBitmap(TorxProjectBitmapCollection::Source, image, -1, bitmap) &&
               bitmap.GetWidth() == 1200 && !bitmaps.GetSourceBitmap(image).IsEmpty();
    }

    TorxProject project;
    TorxProjectBitmapCollection bitmaps;
};

TEST(BitmapCollectionSources, LoadsEveryMissingSourceOnce)
{
    SourcesFixture fixture({Shot(0), Shot(1), Shot(2)});
    EXPECT_EQ(fixture.bitmaps.CountImagesNotLoaded(), 3);
    EXPECT_FALSE(fixture.Loaded(0));
    TvkMultiLevelProgress progress;
    progress.Push();
    fixture.bitmaps.LoadAllSourceImages(&progress);
    progress.Pop();
    EXPECT_EQ(fixture.bitmaps.CountImagesNotLoaded(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(fixture.Loaded(i)) << i;
    TvkMemBitmap other;
    EXPECT_FALSE(fixture.bitmaps.GetBitmap(TorxProjectBitmapCollection::Thumbnail, 0, -1, other));
    // Three images have indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_FALSE(fixture.bitmaps.GetBitmap(TorxProjectBitmapCollection::Source, 3, -1, other));

    // A new image is the only one loaded next; the others keep their pixels.
    const TvkMemBitmap first = fixture.bitmaps.GetSourceBitmap(0);
    fixture.project.AppendImage()->fileName.Set(wxString::FromUTF8(Shot(3)));
    EXPECT_EQ(fixture.bitmaps.CountImagesNotLoaded(), 1);
    fixture.bitmaps.LoadAllSourceImages(nullptr);
    EXPECT_TRUE(fixture.Loaded(3));
    // The same record address means the bitmap was not loaded again. The copy in `first` keeps the
    // old record alive, so a new one could not turn up at its address.
    EXPECT_EQ(&fixture.bitmaps.GetSourceBitmap(0).GetRecord(), &first.GetRecord());

    fixture.bitmaps.Detach();
    EXPECT_FALSE(fixture.Loaded(0));
}

// Slots follow image indexes; an image removed in front, or given another file, must not
// leave an image with the pixels of another file.
TEST(BitmapCollectionSources, ASlotNeverServesAnotherFile)
{
    struct Case
    {
        const char* name;
        // Applied once both sources are loaded; either change leaves image 0 naming IMG_101, which
        // was image 1's file.
        std::function<void(TorxProject&)> change;
    };
    const std::vector<Case> cases = {
        {"first image removed", [](TorxProject& project) { project.RemoveImage(0); }},
        {"file replaced", [](TorxProject& project) { project.images[0]->fileName.Set(wxString::FromUTF8(Shot(1))); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SourcesFixture fixture({Shot(0), Shot(1)});
        fixture.bitmaps.LoadAllSourceImages(nullptr);
        // Taken before the change, this copy keeps IMG_101's pixels for comparison whatever
        // happens to the slots.
        const TvkMemBitmap second = fixture.bitmaps.GetSourceBitmap(1);
        ASSERT_FALSE(second.IsEmpty());
        c.change(fixture.project);
        fixture.bitmaps.LoadAllSourceImages(nullptr);
        EXPECT_EQ(fixture.bitmaps.CountImagesNotLoaded(), 0);
        const TvkMemBitmap now = fixture.bitmaps.GetSourceBitmap(0);
        ASSERT_FALSE(now.IsEmpty());
        // Image 0 now names IMG_101: its pixels must be those of that file.
        EXPECT_TRUE(now.GetWidth() == second.GetWidth() && now.GetHeight() == second.GetHeight());
        // The shots are equally wide, so the size check alone would also accept the former file's
        // picture; the rows decide.
        EXPECT_TRUE(SameRows(now, second, 37)) << "image 0 keeps the pixels of its former file";
    }
}

TEST(BitmapCollectionSources, AFileThatCannotBeReadEndsTheLoadKeepingEarlierOnes)
{
    TemporaryFolder folder;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before any load reads it.
    std::ofstream(folder.Native("broken.jpg")) << "not a picture";
    struct Case
    {
        const char* name;
        std::string file;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing", folder.Native("none.jpg"), "文件不存在: " + folder.Native("none.jpg")},
        {"unreadable", folder.Native("broken.jpg"), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SourcesFixture fixture({Shot(0), c.file, Shot(2)});
        try
        {
            fixture.bitmaps.LoadAllSourceImages(nullptr);
            ADD_FAILURE() << "no exception";
        }
        catch (const TvkException& e)
        {
            // Without an expected message, a case only demands that a TvkException comes out.
            if (!c.message.empty())
            {
                EXPECT_EQ(std::string(e.GetMessage().utf8_str()), c.message);
            }
        }
        EXPECT_TRUE(fixture.Loaded(0));
        EXPECT_FALSE(fixture.Loaded(1));
        EXPECT_FALSE(fixture.Loaded(2));
        // Images load in order: 0 succeeded, 1 failed and 2 was not reached, so 2 of the 3 remain.
        EXPECT_EQ(fixture.bitmaps.CountImagesNotLoaded(), 2);
    }
}

TEST(BitmapCollectionSources, ACancelPassesOutWithTheLevelClosed)
{
    SourcesFixture fixture({Shot(0), Shot(1)});
    TvkMultiLevelProgress progress;
    progress.Push();
    // Measured with the caller's own level open. A level left behind by the load would make the
    // depth differ, and the Pop below would close that one instead.
    const std::size_t depth = progress.GetLevels().size();
    // Aborting before the load starts means that not even the first image gets in, hence the count
    // of 2 at the end.
    progress.Abort();
    EXPECT_THROW(fixture.bitmaps.LoadAllSourceImages(&progress), TvkAbort);
    EXPECT_EQ(progress.GetLevels().size(), depth);
    progress.Pop();
    EXPECT_EQ(fixture.bitmaps.CountImagesNotLoaded(), 2);
}
}
