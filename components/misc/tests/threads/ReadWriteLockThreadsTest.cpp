// Admission order of the reader/writer lock and listeners of records across threads,
// ordered by latches and the lock's own wait counts, never by time.
#include "TbqLockableObservable.h"
#include "TbqReadWriteLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

namespace
{
using Counts = TbqReadWriteLock::Counts;

// Yields until the lock's counters satisfy the condition: the waits are registered in
// the counters before a thread sleeps, so this orders the test without any timing.
void WaitForCounts(const TbqReadWriteLock& lock, const std::function<bool(const Counts&)>& condition)
{
    // The counters are read afresh on each pass and there is no time limit, so the condition must
    // describe a state the lock reaches and then stays in. A state that passes quickly could be
    // missed, and the test would hang.
    while (!condition(lock.GetCounts()))
        std::this_thread::yield();
}

// A thread that takes the lock, reports it, holds it until released, then leaves.
class Holder
{
public:
    Holder(TbqReadWriteLock& lock, bool write)
        : m_Thread([this, &lock, write] {
              // The order matters: m_Entered is set before the latch opens, so once WaitAdmitted()
              // returns, Entered() is true. The thread then keeps its hold until Finish() opens
              // the second latch.
              write ? lock.BeginWrite() : lock.BeginRead();
              m_Entered = true;
              m_Admitted.count_down();
              m_Release.wait();
              lock.End(write);
          })
    {
    }
    ~Holder() { Finish(); }

    bool Entered() const { return m_Entered; }
    void WaitAdmitted() { m_Admitted.wait(); }
    void Finish()
    {
        // Tests call this early to end a hold, and the destructor calls it again. After the first
        // join the thread is no longer joinable, so the second call returns here and the latch is
        // not counted below zero.
        if (!m_Thread.joinable())
            return;
        m_Release.count_down();
        m_Thread.join();
    }

private:
    std::atomic<bool> m_Entered{false};
    std::latch m_Admitted{1};
    std::latch m_Release{1};
    // Declared last because members are built in this order: the thread starts at once and uses
    // the flag and both latches, which must already exist.
    std::thread m_Thread;
};

TEST(ReadWriteLockThreads, ReaderEntersWhileWriterWaitsForEarlierReader)
{
    TbqReadWriteLock lock;
    lock.BeginRead(); // thread A
    Holder writer(lock, true);
    // The reader may only be started once the writer is counted as waiting; otherwise it might
    // simply arrive first, and the test would show nothing about admission past a waiting writer.
    WaitForCounts(lock, [](const Counts& c) { return c.waitingWriters == 1; });
    Holder reader(lock, false);
    reader.WaitAdmitted();
    // The two are this thread and the Holder. When this thread leaves, one reader remains, so the
    // writer must still be outside.
    EXPECT_EQ(lock.GetCounts().activeReaders, 2);
    lock.End(false);
    EXPECT_FALSE(writer.Entered());
    EXPECT_EQ(lock.GetCounts().waitingWriters, 1);
    reader.Finish();
    writer.WaitAdmitted();
    EXPECT_EQ(lock.GetCounts().writeDepth, 1);
}

TEST(ReadWriteLockThreads, EndOfWriteAdmitsAllWaitingReadersBeforeWaitingWriter)
{
    TbqReadWriteLock lock;
    lock.BeginWrite(); // thread A
    Holder readerB(lock, false);
    Holder readerC(lock, false);
    // Both readers are queued before the writer starts, and the writer is queued before the write
    // ends. With the arrival order fixed, the checks below do not depend on scheduling.
    WaitForCounts(lock, [](const Counts& c) { return c.waitingReaders == 2; });
    Holder writerD(lock, true);
    WaitForCounts(lock, [](const Counts& c) { return c.waitingWriters == 1; });
    lock.End(true);
    readerB.WaitAdmitted();
    readerC.WaitAdmitted();
    EXPECT_EQ(lock.GetCounts().activeReaders, 2);
    // One of the two admitted readers leaves and the other stays, so the writer must go on waiting
    // until readerC finishes too.
    readerB.Finish();
    EXPECT_FALSE(writerD.Entered());
    EXPECT_EQ(lock.GetCounts().waitingWriters, 1);
    readerC.Finish();
    writerD.WaitAdmitted();
    writerD.Finish();
    // Taken after writerD's thread has been joined, so every Begin has had its End and all four
    // counters must be back at zero.
    const Counts counts = lock.GetCounts();
    EXPECT_EQ(counts.writeDepth + counts.activeReaders + counts.waitingReaders + counts.waitingWriters, 0);
}

TEST(ReadWriteLockThreads, WriterAlsoReadingReleasesOnlyAfterBoth)
{
    TbqReadWriteLock lock;
    lock.BeginWrite();
    lock.BeginRead();
    Holder reader(lock, false);
    WaitForCounts(lock, [](const Counts& c) { return c.waitingReaders == 1; });
    // Ending the write leaves this thread's own read open. The other reader is still kept out at
    // this point and comes in only after the End(false) below.
    lock.End(true);
    EXPECT_FALSE(reader.Entered());
    EXPECT_EQ(lock.GetCounts().waitingReaders, 1);
    lock.End(false);
    reader.WaitAdmitted();
}

TEST(ReadWriteLockThreads, WritersExcludeEveryoneUnderContention)
{
    TbqReadWriteLock lock;
    // Plain longs on purpose: the lock alone orders access to them. A reader let in between the
    // two increments would find first one ahead of second and count a torn read.
    long first = 0, second = 0; // guarded by lock; a writer keeps them equal
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
            {
                // Each thread mixes both modes, shifted by its number: thread 0 writes at i = 0,
                // 3, 6 and thread 1 at i = 2, 5, 8.
                const bool write = (i + t) % 3 == 0;
                write ? lock.BeginWrite() : lock.BeginRead();
                if (write)
                {
                    ++first;
                    ++second;
                }
                else if (first != second)
                    ++torn;
                lock.End(write);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(first, second);
    // Threads 0, 1 and 2 write 667, 666 and 667 times, which is 2000, and threads 3 to 5 repeat
    // that: 4000 = 6 * 2000 / 3. Two writers inside at once could lose an increment and miss this
    // total.
    EXPECT_EQ(first, 6 * 2000 / 3);
}

struct Record : TbqLockableObservable
{
    int value = 0;
};

void CountCall(void* counter, const void*)
{
    ++*static_cast<std::atomic<int>*>(counter);
}

TEST(ReadWriteLockThreads, RegisteringListenersWhileAnotherThreadSets)
{
    Record record;
    std::atomic<int> steadyCalls{0}, churnCalls{0};
    record.AddListener(&record.value, CountCall, &steadyCalls);
    constexpr int kSets = 5000;
    // Both threads meet here before looping; otherwise the setter might be through before the
    // first registration.
    std::latch start(2);
    std::atomic<bool> setterDone{false};
    std::thread setter([&] {
        start.arrive_and_wait();
        // Starts at 1 because value begins at 0: each set is then a real change, and exactly kSets
        // calls are due to the steady listener.
        for (int i = 1; i <= kSets; ++i)
            record.SetInt(&record.value, i);
        setterDone = true;
    });
    std::thread registrar([&] {
        start.arrive_and_wait();
        while (!setterDone)
        {
            record.AddListener(nullptr, CountCall, &churnCalls);
            record.RemoveListener(nullptr, CountCall, &churnCalls);
        }
    });
    setter.join();
    registrar.join();
    EXPECT_EQ(steadyCalls.load(), kSets);
    // Only an upper bound can be checked. The churning listener is registered at most once at a
    // time, so a set calls it at most once, but many sets may fall while it is absent.
    EXPECT_LE(churnCalls.load(), kSets);
}
}
