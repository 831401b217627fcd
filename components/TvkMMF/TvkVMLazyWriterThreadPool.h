// The lazy writer: one background worker that writes dirty chunks back to their swap files.
#pragma once

#include "TvkThreadPool.h"

class TvkVirtualMemoryManagerV2;

// Writes back only while more than 100 MiB of rows are dirty: paced to about 4 MiB/s below
// half of the budget, at full speed above it, so that threads needing memory mostly find
// clean chunks to evict. Jobs: 1 = paced, 0 = full speed.
class TvkVMLazyWriterThreadPool : public TvkThreadPool<int>
{
public:
    explicit TvkVMLazyWriterThreadPool(TvkVirtualMemoryManagerV2& manager);
    // Stops the worker while this pool's jobs can still be called.
    ~TvkVMLazyWriterThreadPool() override;

    void GetNextJob(int& job, bool* noMoreJobs) override;
    // Never fails: a failed write-back costs a pause of 200 ms and is tried again later.
    void DoJob(const int& job, TvkMultiLevelProgress* progress) override;

private:
    void WriteBack(bool paced);

    TvkVirtualMemoryManagerV2& m_Manager;
};
