// The lazy writer: one background worker that writes dirty chunks back to their swap files.
#include "TvkVMLazyWriterThreadPool.h"

#include "TvkRounding.h"
#include "TvkVirtualMemoryManagerV2.h"

namespace
{
// Each job writes at least this much before it rests.
constexpr std::int64_t kBatchBytes = 200000;
constexpr float kPacedBytesPerSecond = 4194304.0f;
constexpr int kLongestRestMilliseconds = 500;
constexpr int kRestAfterFailureMilliseconds = 200;
}

TvkVMLazyWriterThreadPool::TvkVMLazyWriterThreadPool(TvkVirtualMemoryManagerV2& manager) : m_Manager(manager)
{
    SetPoolName("LazyWriter");
}

TvkVMLazyWriterThreadPool::~TvkVMLazyWriterThreadPool()
{
    StopThreads();
}

void TvkVMLazyWriterThreadPool::GetNextJob(int& job, bool* noMoreJobs)
{
    bool hasWork = false;
    bool paced = false;
    m_Manager.GetLazyWriterWork(hasWork, paced);
    *noMoreJobs = !hasWork;
    if (hasWork)
        job = paced ? 1 : 0;
}

void TvkVMLazyWriterThreadPool::DoJob(const int& job, TvkMultiLevelProgress*)
{
    try
    {
        WriteBack(job != 0);
    }
    catch (...)
    {
        // The pool records no error; the chunk stays dirty and the next job tries again.
        m_Manager.Sleep(kRestAfterFailureMilliseconds);
    }
}

void TvkVMLazyWriterThreadPool::WriteBack(bool paced)
{
    const std::int64_t start = m_Manager.Now();
    std::int64_t written = 0;
    bool wrote = false;
    do
        written += m_Manager.FlushOldestDirtyChunk(wrote);
    while (wrote && written < kBatchBytes);
    const std::int64_t elapsed = m_Manager.Now() - start;
    if (!paced || written <= 0)
        return;
    // The rest of the time the bytes take at the paced rate, at most half a second.
    const int target = RoundToInt(static_cast<float>(written) * 1000.0f / kPacedBytesPerSecond);
    const std::int64_t rest = target - elapsed;
    if (rest > kLongestRestMilliseconds)
        m_Manager.Sleep(kLongestRestMilliseconds);
    else if (rest > 0)
        m_Manager.Sleep(static_cast<int>(rest));
}
