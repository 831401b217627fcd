// A file clock for tests: file times and the current time set by the test; a wait moves the
// clock one second on at once, or, when the test holds waits, blocks until it lets one pass
// or the waiting worker is stopped.
#pragma once

#include "TbqFileSystem.h"
#include "TorxSourceFileTimes.h"
#include "TvkMultiLevelProgress.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

class FakeFileClock : public TorxFileClock
{
public:
    static constexpr std::int64_t kSecond = 1000000;

    void SetFileTime(const wxString& name, std::int64_t time)
    {
        std::scoped_lock lock(m_Lock);
        m_FileTimes[name] = time;
    }
    void SetNow(std::int64_t now)
    {
        std::scoped_lock lock(m_Lock);
        m_Now = now;
    }
    // File times come from the disk from now on.
    void UseDiskFileTimes()
    {
        std::scoped_lock lock(m_Lock);
        m_Disk = true;
    }
    int GetWaits()
    {
        std::scoped_lock lock(m_Lock);
        return m_Waits;
    }

    // From now on every wait blocks until AllowWaits lets it (and the count before it) pass.
    void HoldWaits()
    {
        std::scoped_lock lock(m_Lock);
        m_Held = true;
    }
    void AllowWaits(int count)
    {
        {
            std::scoped_lock lock(m_Lock);
            m_Allowed += count;
        }
        m_Changed.notify_all();
    }
    // Blocks until the given number of waits has started.
    void AwaitWaitsStarted(int count)
    {
        std::unique_lock lock(m_Lock);
        m_Changed.wait(lock, [&] { return m_Started >= count; });
    }

    std::int64_t GetFileTime(const wxString& name) override
    {
        std::scoped_lock lock(m_Lock);
        if (m_Disk)
            return GetFileTimeMicroseconds(name);
        const auto found = m_FileTimes.find(name);
        return found == m_FileTimes.end() ? 0 : found->second;
    }
    std::int64_t GetSystemTime() override
    {
        std::scoped_lock lock(m_Lock);
        return m_Now;
    }
    void WaitOneSecond(TvkMultiLevelProgress* progress) override
    {
        if (progress)
            progress->CheckAbort(true);
        std::unique_lock lock(m_Lock);
        ++m_Started;
        m_Changed.notify_all();
        // A held wait still ends when its worker is stopped, which aborts the progress.
        while (m_Held && m_Allowed == 0)
        {
            m_Changed.wait_for(lock, std::chrono::milliseconds(5));
            if (progress)
            {
                lock.unlock();
                progress->CheckAbort(true);
                lock.lock();
            }
        }
        if (m_Held)
            --m_Allowed;
        ++m_Waits;
        m_Now += kSecond;
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::map<wxString, std::int64_t> m_FileTimes;
    std::int64_t m_Now = 0;
    int m_Started = 0;
    int m_Waits = 0;
    int m_Allowed = 0;
    bool m_Held = false;
    bool m_Disk = false;
};
