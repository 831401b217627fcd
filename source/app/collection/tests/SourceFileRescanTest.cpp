// The rescan pool with a test clock: a changed file reaches the collection as one event a
// second after its scan, and the collection then wants the file loaded again.
#include "BitmapRowsCompare.h"
#include "FakeFileClock.h"
#include "FileTestSupport.h"
#include "TorxImage.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxSourceImageLoading.h"
#include "TvkpbcSourceFileTimeStampThreadPool.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <filesystem>
#include <memory>

namespace
{
using Collection = TorxProjectBitmapCollection;
constexpr std::int64_t kSecond = FakeFileClock::kSecond;
constexpr std::int64_t kNow = 13390000000000000;

// Runs a collection with the real rescan pool on a clock that the test moves on wait by wait. A
// test records the source stamps, switches checking on, awaits the worker's first wait, changes
// files, and then steps with NextWait. Without the bitmap pool nothing serves the source requests,
// so a test can still find them open afterwards.
struct RescanFixture
{
    // bitmapPool: the running program's bitmap pool loads the sources, else no pool does.
    explicit RescanFixture(const std::vector<wxString>& files, std::int64_t now = kNow, bool bitmapPool = false)
        : project(false), clock(std::make_shared<FakeFileClock>())
    {
        clock->SetNow(now);
        // Held before the collection exists, so that its worker cannot get past a wait the test
        // has not allowed.
        clock->HoldWaits();
        for (const wxString& file : files)
        {
            TorxImage* image = project.AppendImage();
            image->fileName.Set(file);
            image->width = 1200;
            image->height = 900;
        }
        TvkpbcPoolMakers makers;
        if (bitmapPool)
            makers.bitmapPool = Collection::DefaultPools().bitmapPool;
        // The collection and the pool get the same clock, so both judge a file by the same times.
        makers.timeStampPool = [this](Collection& collection) {
            collection.SetFileClock(clock);
            return std::make_shared<TvkpbcSourceFileTimeStampThreadPool>(collection, clock);
        };
        bitmaps = std::make_unique<Collection>(makers);
        bitmaps->SetPreviewOptions(true, false, false);
        bitmaps->SetProject(&project);
        bitmaps->Update(-1, true);
        // Bound before Start, so that no event of a worker is missed.
        counter.Bind(bitmaps.get());
        bitmaps->Start();
    }
    // The collection goes first, while the project it was given and the counter its handler points
    // to still exist; left to the member order, the counter would go before it.
    ~RescanFixture()
    {
        bitmaps->Detach();
        bitmaps.reset();
    }

    // Switching the check on wakes the rescan worker.
    void StartChecking() { bitmaps->SetCheckFileTimestamps(true); }
    // Lets the worker's current wait end and waits until it is in the next one.
    void NextWait()
    {
        // The worker must already be in a wait. GetWaits counts the ended ones: during the first
        // wait it gives 0, started becomes 1, one wait is let go, and the call returns when the
        // second has begun. What the worker does between two waits is then finished, and the test
        // can look at the result without racing it.
        const int started = clock->GetWaits() + 1;
        clock->AllowWaits(1);
        clock->AwaitWaitsStarted(started + 1);
    }
    // The tests tell that a file is wanted again by a change of this stamp; 0 means that there is
    // no slot.
    std::uint32_t SourceStamp(int image)
    {
        const TvkpbcSlot* slot = bitmaps->GetSlot({Collection::Source, image, -1});
        return slot ? slot->wantedStamp : 0;
    }

    // Counts the change events and lets the collection handle them too.
    struct EventCounter
    {
        int count = 0;
        void Bind(Collection* collection)
        {
            collection->Bind(orxEVT_BITMAPCOLLECTION_FILES_CHANGED, [this](wxThreadEvent& event) {
                ++count;
                // Without Skip the event would end here, and the collection's own handler would
                // not renew the stamps.
                event.Skip();
            });
        }
    };

    // Declared first, so that wxTheApp is there before the collection is made and until after it
    // is destroyed.
    wxInitializer application;
    TorxProject project;
    std::shared_ptr<FakeFileClock> clock;
    std::unique_ptr<Collection> bitmaps;
    EventCounter counter;
};
}

TEST(SourceFileRescan, ChangedFilesOfOneScanAreOneEventASecondLater)
{
    RescanFixture f({"/a.jpg", "/b.jpg", "/c.jpg"});
    ASSERT_TRUE(wxTheApp);
    for (const char* name : {"/a.jpg", "/b.jpg", "/c.jpg"})
        f.clock->SetFileTime(name, kNow - 100 * kSecond);
    // The fixture's own Update ran before these dates were set; this one takes them in, so the
    // stamps recorded next belong to them.
    f.bitmaps->Update(-1, false);
    const std::uint32_t before[3] = {f.SourceStamp(0), f.SourceStamp(1), f.SourceStamp(2)};
    f.StartChecking();
    f.clock->AwaitWaitsStarted(1);

    f.clock->SetFileTime("/a.jpg", kNow - 5 * kSecond);
    f.clock->SetFileTime("/b.jpg", kNow - 5 * kSecond);
    f.NextWait();
    // No event loop runs in the test, so an event queued by the worker is handled only in this
    // call. Without it the count would stay 0 whatever the worker did.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(f.counter.count, 0) << "the event waits a second after the scan";
    EXPECT_EQ(f.SourceStamp(0), before[0]);

    // This wait is the second that the event is held back. Both changed files arrive in one event,
    // and the untouched third keeps its stamp.
    f.NextWait();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(f.counter.count, 1);
    EXPECT_NE(f.SourceStamp(0), before[0]);
    EXPECT_NE(f.SourceStamp(1), before[1]);
    EXPECT_EQ(f.SourceStamp(2), before[2]);

    f.NextWait();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(f.counter.count, 1) << "a scan without changes posts nothing";
}

TEST(SourceFileRescan, NoJobWhileCheckingIsOff)
{
    // Makes the pool's choice of job callable from the test and takes over its constructor.
    struct Exposed : TvkpbcSourceFileTimeStampThreadPool
    {
        using TvkpbcSourceFileTimeStampThreadPool::GetNextJob;
        using TvkpbcSourceFileTimeStampThreadPool::TvkpbcSourceFileTimeStampThreadPool;
    };
    Collection bitmaps{TvkpbcPoolMakers{}};
    Exposed pool(bitmaps, std::make_shared<FakeFileClock>());
    // The last turn checks that switching off works after checking was on, not just in the initial
    // state.
    for (bool checking : {false, true, false})
    {
        bitmaps.SetCheckFileTimestamps(checking);
        int job = -1;
        bool noMoreJobs = false;
        pool.GetNextJob(job, &noMoreJobs);
        EXPECT_EQ(noMoreJobs, !checking);
    }
}

// On a copy of the rowA shots, with real file times and the test's waits.
TEST(SourceFileRescan, RowAShotDatedBackIsWantedAgain)
{
    if (!ToolExists("touch"))
        GTEST_SKIP() << "touch is missing (scripts/install-deps.sh installs coreutils)";
    TemporaryFolder folder;
    std::vector<wxString> files;
    for (int i = 0; i < 4; ++i)
    {
        const std::string name = "IMG_10" + std::to_string(i) + ".jpg";
        std::filesystem::copy_file(std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/" + name, folder.Native(name));
        files.push_back(folder.Path(name));
    }
    // The clock stands ten seconds ahead of the real time, so the copies just made lie in its
    // past.
    RescanFixture f(files, GetSystemTimeMicroseconds() + 10 * kSecond);
    f.clock->UseDiskFileTimes();
    f.bitmaps->Update(-1, false);
    const std::uint32_t before[4] = {f.SourceStamp(0), f.SourceStamp(1), f.SourceStamp(2), f.SourceStamp(3)};
    f.StartChecking();
    f.clock->AwaitWaitsStarted(1);
    // The new date is older than the recorded one: a rescan that looked only for later times would
    // miss it.
    ASSERT_EQ(RunTool({"touch", "-d", "2020-01-02 03:04:05", folder.Native("IMG_101.jpg")}), 0);
    // The first step lets a scan find the new date, the second lets the held event out.
    f.NextWait();
    f.NextWait();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(f.counter.count, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.SourceStamp(i) != before[i], i == 1) << i;
    const TvkpbcSlot* slot = f.bitmaps->GetSlot({Collection::Source, 1, -1});
    ASSERT_TRUE(slot);
    EXPECT_TRUE(slot->HasOpenRequest()) << "the file is loaded again";
}

// A shot overwritten in place with another's bytes and its time put back: only InvalidateFile
// tells the collection, which then wants the file loaded again and shows none of the old pixels.
TEST(SourceFileRescan, RowAShotOverwrittenWithItsTimeKeptIsWantedAgainOnceInvalidated)
{
    if (!ToolExists("touch"))
        GTEST_SKIP() << "touch is missing (scripts/install-deps.sh installs coreutils)";
    TemporaryFolder folder;
    const std::string rowA = std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/";
    std::filesystem::copy_file(rowA + "IMG_101.jpg", folder.Native("IMG_101.jpg"));
    // This second copy only keeps the date; touch -r puts it on the shot now and again after the
    // overwrite.
    std::filesystem::copy_file(rowA + "IMG_101.jpg", folder.Native("time.jpg"));
    ASSERT_EQ(RunTool({"touch", "-d", "2020-01-02 03:04:05", folder.Native("time.jpg")}), 0);
    ASSERT_EQ(RunTool({"touch", "-r", folder.Native("time.jpg"), folder.Native("IMG_101.jpg")}), 0);
    RescanFixture f({folder.Path("IMG_101.jpg")}, GetSystemTimeMicroseconds());
    f.clock->UseDiskFileTimes();
    f.bitmaps->Update(-1, false);
    const std::uint32_t before = f.SourceStamp(0);
    const std::int64_t time = f.bitmaps->GetCachedFileTime(folder.Path("IMG_101.jpg"));
    TvkMemBitmap old;
    // A small placeholder stands in for the loaded pixels. Stored under the wanted stamp, it
    // counts as the current result until that stamp changes.
    old.CreatePlaceholder(8, 8);
    f.bitmaps->StoreJobResult({Collection::Source, 0, -1, before}, old);

    std::filesystem::copy_file(rowA + "IMG_102.jpg", folder.Native("IMG_101.jpg"),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(RunTool({"touch", "-r", folder.Native("time.jpg"), folder.Native("IMG_101.jpg")}), 0);
    f.bitmaps->Update(-1, false);
    EXPECT_EQ(f.SourceStamp(0), before) << "name and time alone cannot tell";
    f.bitmaps->InvalidateFile(folder.Path("IMG_101.jpg"));
    EXPECT_NE(f.SourceStamp(0), before);
    // The cached time is the same as before, so the new stamp comes from the invalidation and not
    // from a new date.
    EXPECT_EQ(f.bitmaps->GetCachedFileTime(folder.Path("IMG_101.jpg")), time);
    TvkMemBitmap shown;
    // The placeholder was stored under the old stamp and must no longer be handed out.
    EXPECT_FALSE(f.bitmaps->GetBitmap(Collection::Source, 0, -1, shown));
    const TvkpbcSlot* slot = f.bitmaps->GetSlot({Collection::Source, 0, -1});
    ASSERT_TRUE(slot);
    EXPECT_TRUE(slot->HasOpenRequest());
}

// Through the running program's bitmap pool: a shot rewritten with another's bytes and dated
// back is noticed by the rescan and loaded again, showing the new file's pixels.
TEST(SourceFileRescan, RowAShotRewrittenAndDatedBackIsLoadedAgain)
{
    if (!ToolExists("touch"))
        GTEST_SKIP() << "touch is missing (scripts/install-deps.sh installs coreutils)";
    TemporaryFolder folder;
    const std::string rowA = std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/";
    std::filesystem::copy_file(rowA + "IMG_101.jpg", folder.Native("IMG_101.jpg"));
    RescanFixture f({folder.Path("IMG_101.jpg")}, GetSystemTimeMicroseconds() + 10 * kSecond, true);
    f.clock->UseDiskFileTimes();
    f.bitmaps->Update(-1, false);
    f.bitmaps->LoadAllSourceImages(nullptr);
    TvkMemBitmap expected;
    LoadSourceImage(wxString::FromUTF8(rowA + "IMG_101.jpg"), expected, false, true);
    // Proves that the first file's pixels were loaded, so that the last comparison can show a real
    // change.
    ASSERT_TRUE(SameRows(f.bitmaps->GetSourceBitmap(0), expected));
    f.StartChecking();
    // With the worker in its wait, the overwrite and the new date fall between two scans, and no
    // scan sees one without the other.
    f.clock->AwaitWaitsStarted(1);

    std::filesystem::copy_file(rowA + "IMG_102.jpg", folder.Native("IMG_101.jpg"),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(RunTool({"touch", "-d", "2020-01-02 03:04:05", folder.Native("IMG_101.jpg")}), 0);
    f.NextWait();
    f.NextWait();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(f.counter.count, 1);
    // Handling the event only renewed the request; this waits until the pool has loaded the file
    // before the pixels are compared.
    f.bitmaps->LoadAllSourceImages(nullptr);
    LoadSourceImage(wxString::FromUTF8(rowA + "IMG_102.jpg"), expected, false, true);
    EXPECT_TRUE(SameRows(f.bitmaps->GetSourceBitmap(0), expected)) << "the old pixels stayed";
}
