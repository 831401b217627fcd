// The spin lock of reference counts and a scoped holder of a critical section.
#pragma once

#include <wx/thread.h>

#include <atomic>

// 0 = free, 1 = held.
using TbqSpinWord = std::atomic<int>;

// Loops until the word was free, yielding the processor between tries so that a
// preempted holder can finish. Holders keep the lock for a few instructions only.
void AcquireSpinLock(TbqSpinWord& word);
void ReleaseSpinLock(TbqSpinWord& word);

class TbqSpinLockHolder
{
public:
    explicit TbqSpinLockHolder(TbqSpinWord& word) : m_Word(word) { AcquireSpinLock(m_Word); }
    ~TbqSpinLockHolder() { ReleaseSpinLock(m_Word); }
    TbqSpinLockHolder(const TbqSpinLockHolder&) = delete;
    TbqSpinLockHolder& operator=(const TbqSpinLockHolder&) = delete;

private:
    TbqSpinWord& m_Word;
};

// Enters the section (when not null) for the holder's lifetime.
class TbqScopedLock
{
public:
    explicit TbqScopedLock(wxCriticalSection* section) : m_Section(section)
    {
        if (m_Section)
            m_Section->Enter();
    }
    ~TbqScopedLock()
    {
        if (m_Section)
            m_Section->Leave();
    }
    TbqScopedLock(const TbqScopedLock&) = delete;
    TbqScopedLock& operator=(const TbqScopedLock&) = delete;

private:
    wxCriticalSection* m_Section;
};
