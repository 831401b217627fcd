// Waiting for every source: the pool's results end the wait, a placeholder's reason ends it
// with a failure, and the source query answers none for a placeholder.
#include "BitmapCollectionFakePool.h"
#include "TorxProject.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <utility>

namespace
{
constexpr int kSource = TorxProjectBitmapCollection::Source;

// Per image: empty for a good load, else the reason its placeholder carries.
using Failures = std::map<int, wxString>;

struct LoadFixture
{
    LoadFixture(int images, const Failures& failures)
        : project(false), bitmaps(FakeBitmapPool::Makers([failures](TorxProjectBitmapCollection& collection,
                                                                     const TorxBitmapJob& job) {
              TvkMemBitmap bitmap;
              bitmap.SetSizeAndFormat(40 + job.imageindex, 30, pf24bit, false);
              const auto failure = failures.find(job.imageindex);
              collection.StoreJobResult(job, bitmap, failure == failures.end() ? wxString() : failure->second);
          }))
    {
        for (int i = 0; i < images; ++i)
            project.AppendImage();
        bitmaps.SetProject(&project);
    }
    ~LoadFixture() { bitmaps.Detach(); }

    void WantSources(int images)
    {
        for (int i = 0; i < images; ++i)
            bitmaps.UpdateSlot({kSource, i, -1}, 100 + i, true, false);
    }

    TorxProject project;
    TorxProjectBitmapCollection bitmaps;
};

TEST(BitmapCollectionLoadAll, ReturnsOnceThePoolStoredEverySource)
{
    LoadFixture fixture(3, {});
    fixture.WantSources(3);
    EXPECT_EQ(fixture.bitmaps.CountImagesNotLoaded(), 3);
    fixture.bitmaps.SetNumThreads(2);
    fixture.bitmaps.Start();
    TvkMultiLevelProgress progress;
    progress.Push();
    fixture.bitmaps.LoadAllSourceImages(&progress);
    progress.Pop();
    EXPECT_EQ(fixture.bitmaps.CountImagesNotLoaded(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fixture.bitmaps.GetSourceBitmap(i).GetWidth(), 40 + i);
}

TEST(BitmapCollectionLoadAll, APlaceholdersReasonEndsTheWaitAndTheQueryAnswersNone)
{
    const wxString missing = wxString::FromUTF8("文件不存在: b.jpg");
    const wxString truncated = wxString::FromUTF8("JPEG 文件提前结束");
    LoadFixture fixture(3, {{1, missing}, {2, truncated}});
    fixture.WantSources(3);
    fixture.bitmaps.Start();
    try
    {
        fixture.bitmaps.LoadAllSourceImages(nullptr);
        ADD_FAILURE() << "a placeholder was taken for a source";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(e.GetMessage(), missing) << "the first placeholder's reason";
    }
    EXPECT_EQ(fixture.bitmaps.CountImagesNotLoaded(), 0);
    EXPECT_FALSE(fixture.bitmaps.GetSourceBitmap(0).IsEmpty());
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_TRUE(fixture.bitmaps.GetSourceBitmap(i).IsEmpty()) << i;
        TvkMemBitmap shown;
        EXPECT_TRUE(fixture.bitmaps.GetBitmap(kSource, i, -1, shown)) << "windows still show it";
    }
    fixture.bitmaps.StoreJobResult({kSource, 1, -1, 101}, fixture.bitmaps.GetSourceBitmap(0));
    try
    {
        fixture.bitmaps.LoadAllSourceImages(nullptr);
        ADD_FAILURE() << "the second placeholder was taken for a source";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(e.GetMessage(), truncated) << "a good result replaces the first reason";
    }
}

TEST(BitmapCollectionLoadAll, ASourceNobodyWantsIsAnErrorNotAnEndlessWait)
{
    LoadFixture fixture(2, {});
    fixture.WantSources(1);
    fixture.bitmaps.Start();
    EXPECT_THROW(fixture.bitmaps.LoadAllSourceImages(nullptr), TvkException);
}

TEST(BitmapCollectionLoadAll, ASourceThatStopsBeingWantedWhileWaitingEndsTheWait)
{
    // Settings changed by another thread take a source out of the wanted ones: no worker will
    // ever load it.
    struct Progress : TvkMultiLevelProgress
    {
        void CheckAbort(bool force) override
        {
            if (!std::exchange(unwanted, true))
                bitmaps->UpdateSlot({kSource, 1, -1}, 0, true, true);
            else if (++checksSince > 5)
                throw std::runtime_error("still waiting for a source nobody wants");
            TvkMultiLevelProgress::CheckAbort(force);
        }
        TorxProjectBitmapCollection* bitmaps = nullptr;
        bool unwanted = false;
        int checksSince = 0;
    };
    LoadFixture fixture(2, {});
    fixture.WantSources(2);
    Progress progress;
    progress.bitmaps = &fixture.bitmaps;
    progress.SetPumpMessages(false);
    progress.Push();
    EXPECT_THROW(fixture.bitmaps.LoadAllSourceImages(&progress), TvkException);
    progress.Pop();
}

TEST(BitmapCollectionLoadAll, ACancelEndsTheWaitWithTheLevelClosed)
{
    LoadFixture fixture(2, {});
    fixture.WantSources(2);
    TvkMultiLevelProgress progress;
    progress.Push();
    const std::size_t depth = progress.GetLevels().size();
    progress.Abort();
    EXPECT_THROW(fixture.bitmaps.LoadAllSourceImages(&progress), TvkAbort);
    EXPECT_EQ(progress.GetLevels().size(), depth);
    EXPECT_EQ(fixture.bitmaps.CountImagesNotLoaded(), 2) << "nothing runs without workers";
}
} // namespace
