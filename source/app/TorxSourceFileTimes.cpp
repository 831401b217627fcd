// The modification times of a project's source files.
#include "TorxSourceFileTimes.h"

#include "TbqFileSystem.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <chrono>

namespace
{
// Compared strictly: a file exactly this much older than the clock still counts as too fresh.
constexpr std::int64_t kSettleMicroseconds = 1000000;
}

std::int64_t TorxSystemFileClock::GetFileTime(const wxString& name)
{
    return GetFileTimeMicroseconds(name);
}

std::int64_t TorxSystemFileClock::GetSystemTime()
{
    return GetSystemTimeMicroseconds();
}

void TorxSystemFileClock::WaitOneSecond(TvkMultiLevelProgress* progress)
{
    // Twenty waits of 50 ms make the second, with the progress asked for an abort before each one.
    for (int step = 0; step < 20; ++step)
    {
        if (progress)
            progress->CheckAbort(true);
        std::unique_lock lock(m_Lock);
        // The predicate is tested before sleeping as well, so a Stop that came earlier ends the
        // wait at once; a plain timeout returns false and the loop goes on.
        if (m_Stopped.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_Stop; }))
            throw TvkAbort();
    }
}

void TorxSystemFileClock::Stop()
{
    {
        std::scoped_lock lock(m_Lock);
        m_Stop = true;
    }
    m_Stopped.notify_all();
}

void CopyKnownFileTimes(const std::vector<wxString>& names, const TorxFileTimeTable& old, TorxFileTimeTable& fresh)
{
    fresh.clear();
    for (const wxString& name : names)
    {
        const auto found = old.find(name);
        // A time of 0 means unknown, the same as no entry, so it is not carried over.
        if (found != old.end() && found->second != 0)
            fresh[name] = found->second;
    }
}

bool RescanFileTimes(const std::vector<wxString>& names, TorxFileTimeTable& fresh, TorxFileClock& clock,
                     TvkMultiLevelProgress* progress)
{
    bool changed = false;
    for (const wxString& name : names)
    {
        // Read before the file's time: a file written in between gets a later time than now, and
        // the negative difference below counts as unsettled.
        const std::int64_t now = clock.GetSystemTime();
        if (progress)
            progress->CheckAbort(true);
        const auto found = fresh.find(name);
        const std::int64_t known = found == fresh.end() ? 0 : found->second;
        const std::int64_t time = clock.GetFileTime(name);
        if (time == 0 || time == known)
            continue;
        // With now at 5000000, a time of 4000000 is skipped and 3999999 is taken. The old entry
        // stays, so a later scan sees the change again.
        if (now - time <= kSettleMicroseconds)
            continue;
        fresh[name] = time;
        changed = true;
    }
    return changed;
}
