// The one-worker pool that rescans the project's source files about once a second and tells
// its collection when a file's time changed, so that the file is loaded again.
#pragma once

#include "TorxSourceFileTimes.h"
#include "TvkThreadPool.h"

#include <memory>

class TorxProjectBitmapCollection;

class TvkpbcSourceFileTimeStampThreadPool : public TvkThreadPool<int>
{
public:
    // The worker starts at once and sleeps while the collection does not check file times.
    // Stopping the worker aborts a running scan or wait; the old table stays installed.
    TvkpbcSourceFileTimeStampThreadPool(TorxProjectBitmapCollection& collection, std::shared_ptr<TorxFileClock> clock);
    ~TvkpbcSourceFileTimeStampThreadPool() override;

protected:
    void DoJob(const int& job, TvkMultiLevelProgress* progress) override;
    // Under the pool lock; takes the collection lock, which no pool call is made under.
    void GetNextJob(int& job, bool* noMoreJobs) override;

private:
    void ScanAndSwap(TvkMultiLevelProgress* progress);
    bool ScanFileTimes(TvkMultiLevelProgress* progress, const TvkpbcFileTimeTable& old, TvkpbcFileTimeTable& fresh);
    std::vector<wxString> CopyProjectFileNames();

    TorxProjectBitmapCollection& m_Collection;
    std::shared_ptr<TorxFileClock> m_Clock;
};
