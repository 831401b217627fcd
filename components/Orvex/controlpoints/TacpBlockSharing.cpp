// Spreading the independent blocks of one image's work over the calling thread and helpers.
#include "TacpBlockSharing.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Hands out block numbers from one shared counter to the calling thread and its helpers, so a slow
// block holds up only its own worker; the first exception is kept until all have stopped, then
// rethrown to the caller.
class BlockHandOut
{
public:
    BlockHandOut(int blockCount, const std::function<void(int, int)>& work) : m_BlockCount(blockCount), m_Work(work) {}

    void RunWorker(int worker)
    {
        try
        {
            for (int block = m_Next++; block < m_BlockCount; block = m_Next++)
                m_Work(block, worker);
        }
        catch (...)
        {
            // Nobody takes a block after a failure: the result is thrown away anyway.
            m_Next = m_BlockCount;
            const std::scoped_lock lock(m_FailureLock);
            if (!m_Failure)
                m_Failure = std::current_exception();
        }
    }

    void RethrowFailure() const
    {
        if (m_Failure)
            std::rethrow_exception(m_Failure);
    }

private:
    const int m_BlockCount;
    const std::function<void(int, int)>& m_Work;
    std::atomic<int> m_Next{0};
    std::mutex m_FailureLock;
    std::exception_ptr m_Failure;
};
}

void ShareBlocks(int blockCount, int threads, const std::function<void(int block, int worker)>& work)
{
    BlockHandOut handOut(blockCount, work);
    // With 8 threads and 3 blocks this starts 2 helpers; with 0 blocks it starts none.
    const int helpers = std::max(0, std::min(threads, blockCount) - 1);
    // Declared after handOut, so if starting a thread throws, the helpers already running are
    // joined before handOut is destroyed.
    std::vector<std::jthread> running;
    running.reserve(static_cast<std::size_t>(helpers));
    for (int worker = 1; worker <= helpers; ++worker)
        running.emplace_back([&handOut, worker] { handOut.RunWorker(worker); });
    handOut.RunWorker(0);
    // Joins the helpers, so the failure can be read below without the lock.
    running.clear();
    handOut.RethrowFailure();
}
