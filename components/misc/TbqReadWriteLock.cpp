// The reader/writer lock of records and bitmaps: reader priority, re-entrant writer, no upgrade.
#include "TbqReadWriteLock.h"

#include "PosixThreads.h"
#include "TvkException.h"

#include <algorithm>
#include <vector>

namespace
{
// How many read levels the calling thread holds on each lock. Only the owning thread
// touches its table, so it needs no lock; it lets BeginWrite refuse an upgrade.
struct HeldReads
{
    const TbqReadWriteLock* lock;
    int count;
};

thread_local std::vector<HeldReads> t_HeldReads;

std::vector<HeldReads>::iterator FindHeldReads(const TbqReadWriteLock* lock)
{
    return std::find_if(t_HeldReads.begin(), t_HeldReads.end(),
                        [lock](const HeldReads& held) { return held.lock == lock; });
}

int HeldReadCount(const TbqReadWriteLock* lock)
{
    const auto held = FindHeldReads(lock);
    return held == t_HeldReads.end() ? 0 : held->count;
}

void AddHeldRead(const TbqReadWriteLock* lock)
{
    const auto held = FindHeldReads(lock);
    if (held == t_HeldReads.end())
        t_HeldReads.push_back({lock, 1});
    else
        ++held->count;
}

void DropHeldRead(const TbqReadWriteLock* lock)
{
    const auto held = FindHeldReads(lock);
    if (--held->count == 0)
        t_HeldReads.erase(held);
}

void PostTimes(wxSemaphore& semaphore, int count)
{
    for (int i = 0; i < count; ++i)
        semaphore.Post();
}
}

TbqReadWriteLock::TbqReadWriteLock() : m_ReaderSemaphore(0, 0), m_WriterSemaphore(0, 0) {}

bool TbqReadWriteLock::IsWriter(std::uint32_t threadId) const
{
    return m_WriteDepth > 0 && m_WriterIdValid && m_WriterId == threadId;
}

void TbqReadWriteLock::BeginRead()
{
    const std::uint32_t threadId = platform::CurrentThreadId();
    bool admitted;
    {
        TbqSpinLockHolder hold(m_Spin);
        admitted = m_WriteDepth <= 0 || IsWriter(threadId);
        if (admitted)
            ++m_ActiveReaders;
        else
            ++m_WaitingReaders;
    }
    // A waking thread has already counted this one as an active reader.
    if (!admitted)
        m_ReaderSemaphore.Wait();
    AddHeldRead(this);
}

void TbqReadWriteLock::BeginWrite()
{
    const std::uint32_t threadId = platform::CurrentThreadId();
    {
        TbqSpinLockHolder hold(m_Spin);
        const bool isWriter = IsWriter(threadId);
        // A thread holding only read locks would wait for itself forever.
        TVK_ASSERT(isWriter || HeldReadCount(this) == 0);
        if (isWriter || (m_WriteDepth <= 0 && m_ActiveReaders == 0 && m_WaitingReaders == 0))
        {
            ++m_WriteDepth;
            m_WriterId = threadId;
            m_WriterIdValid = true;
            return;
        }
        ++m_WaitingWriters;
    }
    // The waking thread has already set the write depth to 1 for this thread.
    m_WriterSemaphore.Wait();
    TbqSpinLockHolder hold(m_Spin);
    m_WriterId = threadId;
    m_WriterIdValid = true;
}

void TbqReadWriteLock::End(bool wasWrite)
{
    const std::uint32_t threadId = platform::CurrentThreadId();
    int readersToWake = 0;
    bool wakeWriter = false;
    {
        TbqSpinLockHolder hold(m_Spin);
        if (wasWrite)
        {
            TVK_ASSERT(IsWriter(threadId));
            if (--m_WriteDepth == 0)
                m_WriterIdValid = false;
        }
        else
        {
            TVK_ASSERT(HeldReadCount(this) > 0);
            --m_ActiveReaders;
        }
        if (m_WriteDepth == 0 && m_ActiveReaders == 0)
        {
            if (m_WaitingReaders > 0)
            {
                readersToWake = m_WaitingReaders;
                m_ActiveReaders = m_WaitingReaders;
                m_WaitingReaders = 0;
            }
            else if (m_WaitingWriters > 0)
            {
                m_WriteDepth = 1;
                --m_WaitingWriters;
                wakeWriter = true;
            }
        }
    }
    if (!wasWrite)
        DropHeldRead(this);
    PostTimes(m_ReaderSemaphore, readersToWake);
    if (wakeWriter)
        m_WriterSemaphore.Post();
}

TbqReadWriteLock::Counts TbqReadWriteLock::GetCounts() const
{
    TbqSpinLockHolder hold(m_Spin);
    return {m_WaitingWriters, m_WaitingReaders, m_ActiveReaders, m_WriteDepth};
}

bool TbqReadWriteLock::IsHeldByCallingThread() const
{
    if (HeldReadCount(this) > 0)
        return true;
    TbqSpinLockHolder hold(m_Spin);
    return IsWriter(platform::CurrentThreadId());
}
