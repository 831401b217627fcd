// The reader/writer lock of records and bitmaps: reader priority, re-entrant writer, no upgrade.
#pragma once

#include "TbqSpinLock.h"

#include <wx/thread.h>

#include <cstdint>

class TbqReadWriteLock
{
public:
    // A snapshot of the admission counters, for tests and diagnostics.
    struct Counts
    {
        int waitingWriters;
        int waitingReaders;
        int activeReaders;
        int writeDepth;
    };

    TbqReadWriteLock();
    TbqReadWriteLock(const TbqReadWriteLock&) = delete;
    TbqReadWriteLock& operator=(const TbqReadWriteLock&) = delete;

    // Enters at once when no thread writes or the caller is the writer, even while writers
    // wait; otherwise sleeps until the last writer level ends.
    void BeginRead();
    // Enters when nobody writes and no reader is active or waiting, or when the caller
    // already writes. A thread that holds only read locks here would wait for itself
    // forever, so it gets an assertion failure instead.
    void BeginWrite();
    // Leaves one read (false) or one write level (true). When neither readers nor a writer
    // remain, every waiting reader is admitted at once, else one waiting writer.
    void End(bool wasWrite);

    Counts GetCounts() const;
    // Whether the calling thread holds a read or the write level of this lock.
    bool IsHeldByCallingThread() const;

private:
    // Whether the thread holds the write lock; the spin word must be held.
    bool IsWriter(std::uint32_t threadId) const;

    mutable TbqSpinWord m_Spin{0};
    wxSemaphore m_ReaderSemaphore;
    wxSemaphore m_WriterSemaphore;
    int m_WaitingWriters = 0;
    int m_WaitingReaders = 0;
    int m_ActiveReaders = 0;
    int m_WriteDepth = 0;
    std::uint32_t m_WriterId = 0;
    bool m_WriterIdValid = false;
};
