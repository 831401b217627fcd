// The rescan pool scanning without pause while the GUI thread edits the project, updates the
// stamps and invalidates files: no race, no lock-order inversion, and Detach ends the worker.
#include "FakeFileClock.h"
#include "TorxImage.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TvkpbcSourceFileTimeStampThreadPool.h"

#include <gtest/gtest.h>

#include <memory>

TEST(FileTimesThreads, EditsAndUpdatesWhileTheRescanRuns)
{
    using Collection = TorxProjectBitmapCollection;
    TorxProject project(false);
    auto clock = std::make_shared<FakeFileClock>();
    clock->SetNow(100 * FakeFileClock::kSecond);
    TvkpbcPoolMakers makers;
    makers.timeStampPool = [clock](Collection& collection) {
        collection.SetFileClock(clock);
        return std::make_shared<TvkpbcSourceFileTimeStampThreadPool>(collection, clock);
    };
    Collection bitmaps(makers);
    bitmaps.SetPreviewOptions(true, true, true);
    bitmaps.SetProject(&project);
    bitmaps.SetCheckFileTimestamps(true);
    bitmaps.GetTimeStampPoolBase()->WakeAllThreads();
    for (int round = 0; round < 60; ++round)
    {
        const wxString name = wxString::Format("/shots/%d.jpg", round % 5);
        clock->SetFileTime(name, (round + 1) * FakeFileClock::kSecond);
        project.AppendImage()->fileName.Set(name);
        if (round % 3 == 2)
        {
            project.RemoveImage(0);
            bitmaps.InvalidateFile(name);
        }
        bitmaps.Update(-1, false);
        EXPECT_NE(bitmaps.GetCachedFileTime(name), 0);
    }
    // The worker has scanned at least once more after the edits.
    const int waits = clock->GetWaits();
    clock->AwaitWaitsStarted(waits + 2);
    bitmaps.Detach();
    EXPECT_EQ(bitmaps.GetNumImages(), 0);
}
