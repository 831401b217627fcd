// The reader/writer lock on one thread: nesting, and the refused upgrade.
#include "TbqReadWriteLock.h"
#include "TvkException.h"

#include <gtest/gtest.h>

namespace
{
// One GetCounts snapshot supplies all four numbers, so they belong to the same moment. The waiting
// counts must be zero on every call: these tests use one thread, and a leftover waiter would mean
// that a refused call had registered itself before throwing.
void ExpectCounts(const TbqReadWriteLock& lock, int activeReaders, int writeDepth)
{
    const TbqReadWriteLock::Counts counts = lock.GetCounts();
    EXPECT_EQ(counts.activeReaders, activeReaders);
    EXPECT_EQ(counts.writeDepth, writeDepth);
    EXPECT_EQ(counts.waitingReaders, 0);
    EXPECT_EQ(counts.waitingWriters, 0);
}

// Takes a plain function pointer, so callers pass lambdas without captures and the lock travels as
// the argument. The message must name the lock's own source file; an exception of another type is
// not caught here and fails the test.
void ExpectAssertion(void (*call)(TbqReadWriteLock&), TbqReadWriteLock& lock)
{
    try
    {
        call(lock);
        ADD_FAILURE() << "no assertion failure";
    }
    catch (const TvkException& e)
    {
        EXPECT_TRUE(e.GetMessage().Contains("TbqReadWriteLock.cpp")) << e.GetMessage();
    }
}

TEST(ReadWriteLock, WriterNestsWritesAndReadsWithoutBlocking)
{
    TbqReadWriteLock lock;
    lock.BeginWrite();
    lock.BeginWrite();
    lock.BeginRead();
    ExpectCounts(lock, 1, 2);
    // End's argument says what is ended: true a write, false a read. The read was begun last and
    // ends first.
    lock.End(false);
    lock.End(true);
    lock.End(true);
    ExpectCounts(lock, 0, 0);
    // Free again: a second round behaves the same.
    lock.BeginWrite();
    lock.End(true);
    ExpectCounts(lock, 0, 0);
}

TEST(ReadWriteLock, ReaderAskingToWriteGetsAssertionInsteadOfHanging)
{
    TbqReadWriteLock lock;
    lock.BeginRead();
    lock.BeginRead();
    ExpectAssertion([](TbqReadWriteLock& l) { l.BeginWrite(); }, lock);
    // The refused BeginWrite must leave both reads counted, or the two End(false) calls below
    // would not balance.
    ExpectCounts(lock, 2, 0);
    lock.End(false);
    lock.End(false);
    lock.BeginWrite();
    ExpectCounts(lock, 0, 1);
    lock.End(true);
}

TEST(ReadWriteLock, FormerWriterStillReadingCannotWriteAgain)
{
    TbqReadWriteLock lock;
    lock.BeginWrite();
    lock.BeginRead();
    // Ending the write while the read is still held turns the thread into a plain reader, so a new
    // BeginWrite would wait for its own read.
    lock.End(true);
    ExpectAssertion([](TbqReadWriteLock& l) { l.BeginWrite(); }, lock);
    lock.End(false);
    ExpectCounts(lock, 0, 0);
}

TEST(ReadWriteLock, UnbalancedEndIsAnAssertionAndChangesNothing)
{
    TbqReadWriteLock lock;
    ExpectAssertion([](TbqReadWriteLock& l) { l.End(true); }, lock);
    ExpectAssertion([](TbqReadWriteLock& l) { l.End(false); }, lock);
    ExpectCounts(lock, 0, 0);
}

TEST(ReadWriteLock, ReadCountsAreKeptPerLock)
{
    TbqReadWriteLock reading, writing;
    // A read held on one lock must not make a write on another lock look like an upgrade by the
    // same thread.
    reading.BeginRead();
    writing.BeginWrite();
    writing.End(true);
    reading.End(false);
    ExpectCounts(reading, 0, 0);
    ExpectCounts(writing, 0, 0);
}
}
