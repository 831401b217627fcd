// The statistics of a copy of the rowA project over the collection's own pools: the overlaps of
// the main window's 600 x 300 preview and the exposure values exiftool gave the copies.
#include "FileTestSupport.h"
#include "ProjectStatsTestSupport.h"
#include "TbqTextEncoding.h"
#include "TestPaths.h"
#include "TorxImageFileProbe.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace
{
using Collection = TorxProjectBitmapCollection;

// Told under the collection's lock whenever a bitmap changed.
struct ChangeSignal
{
    static void Changed(void* self, int, int, int, int)
    {
        auto& signal = *static_cast<ChangeSignal*>(self);
        {
            std::scoped_lock lock(signal.mutex);
            // Counted under the mutex, so a change cannot slip in between a waiter's test of the
            // count and its going to sleep.
            ++signal.changes;
        }
        // Notified after the mutex is released, so a woken waiter can take it at once.
        signal.changed.notify_all();
    }

    // Waits, woken by each change, until done holds; false when no change came for a minute.
    template <class Done>
    bool WaitFor(Done done)
    {
        for (;;)
        {
            std::unique_lock lock(mutex);
            // The count is read before done runs. A change that arrives during done then differs
            // from seen, and the wait below returns at once.
            const int seen = changes;
            // Released while done runs, because done may ask the collection for bitmaps and
            // Changed takes this mutex under the collection's lock. Holding it here could make the
            // two threads wait for each other.
            lock.unlock();
            if (done())
                return true;
            lock.lock();
            // The minute starts afresh with each change, so it limits the silence between changes
            // and not the whole wait.
            if (!changed.wait_for(lock, std::chrono::seconds(60), [&] { return changes != seen; }))
                return false;
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    int changes = 0;
};

TEST(ProjectStatsRowA, OverlapsOfNeighboursAndExposuresFromTheFiles)
{
    if (!ToolExists("exiftool"))
        GTEST_SKIP() << "exiftool is not installed (scripts/install-deps.sh installs it)";
    TemporaryFolder folder;
    // exiftool rewrites the pictures in place, so the test tags copies and leaves the example
    // folder as it is.
    const std::string rowA = std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/";
    for (const char* name : {"rowA.orp", "IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg"})
        std::filesystem::copy_file(rowA + name, folder.Native(name));
    ASSERT_EQ(RunTool({"exiftool", "-q", "-overwrite_original", "-ExposureTime=1/100", folder.Native("IMG_100.jpg"),
                       folder.Native("IMG_102.jpg")}),
              0);
    ASSERT_EQ(RunTool({"exiftool", "-q", "-overwrite_original", "-ExposureTime=1/400", folder.Native("IMG_101.jpg"),
                       folder.Native("IMG_103.jpg")}),
              0);

    TorxProject project(false);
    const wxString path = folder.Path("rowA.orp");
    ReadProjectFile(ReadTextFileLines(path), kProjectFile, project, true, false, path);
    // The exposure times come from the files, as when the images are added.
    InstallImageInfoProbe();
    for (int i = 0; i < project.GetImageCount(); ++i)
    {
        bool aspectChanged = false;
        bool sizeChanged = false;
        project.RefreshImageFromFile(i, project.images[i]->fileName.Get(), aspectChanged, sizeChanged);
    }

    Collection bitmaps(Collection::DefaultPools());
    ChangeSignal signal;
    bitmaps.AddObserver(&signal, &ChangeSignal::Changed, false);
    bitmaps.SetBitmapSize(Collection::Scaled, -1, 500, 500);
    bitmaps.SetProject(&project);
    // Two collections make index 1 exist before its size is set and its bitmaps are awaited.
    bitmaps.SetPanoCollectionCount(2);
    bitmaps.SetBitmapSize(Collection::Warped, 1, 600, 300);
    bitmaps.Start();
    const auto allWarped = [&] {
        for (int i = 0; i < project.GetImageCount(); ++i)
        {
            TvkMemBitmap warped;
            // A failed fetch and an empty bitmap both mean that this image is still to be warped.
            if (!bitmaps.GetBitmap(Collection::Warped, i, 1, warped) || warped.IsEmpty())
                return false;
        }
        return true;
    };
    ASSERT_TRUE(signal.WaitFor(allWarped));

    FakeFileClock clock;
    {
        // The inner block ends the statistics before the collection they read is detached.
        TorxProjectStats stats(project, bitmaps, [&](TvkMultiLevelProgress* progress) { clock.WaitOneSecond(progress); });
        project.NotifyStructureChanged(0, -1, -1);
        // The worker pauses after a pass, so the start of its first pause shows that the results
        // below are ready.
        clock.AwaitWaitsStarted(1);
        std::vector<TorxImagePair> pairs;
        stats.GetOverlappingPairs(pairs);
        // Only neighbours in the row overlap enough; a pair such as 0 and 2 would fail the
        // comparison.
        EXPECT_EQ(pairs, (std::vector<TorxImagePair>{{0, 1}, {1, 2}, {2, 3}}));
        TorxExposureInfo info;
        stats.GetExposureInfo(info);
        ASSERT_EQ(info.imageValues.size(), 4u);
        // 1/100 s is four times 1/400 s, two steps in powers of two. With the mean taken off, the
        // longer time stands at -1 and the shorter at 1.
        const double expected[] = {-1, 1, -1, 1};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(info.imageValues[i], expected[i], 1e-9) << i;
        EXPECT_EQ(info.distinctCount, 2);
    }
    bitmaps.RemoveObserver(&signal, &ChangeSignal::Changed);
    bitmaps.Detach();
}
}
