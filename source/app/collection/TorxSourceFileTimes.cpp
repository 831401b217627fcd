// The modification times of a project's source files.
#include "TorxSourceFileTimes.h"

#include "TbqFileSystem.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <chrono>

namespace
{
// The limit itself still counts as too fresh: a file dated 5000000 is skipped when now is 6000000
// and taken from 6000001 on. A date in the future gives a negative difference and is skipped too.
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
    // A stopping pool aborts the wait at once: closing a project or the program does not
    // wait out the second.
    PauseUnlessAborted(progress, std::chrono::seconds(1));
}

void CopyKnownFileTimes(const std::vector<wxString>& names, const TvkpbcFileTimeTable& old, TvkpbcFileTimeTable& fresh)
{
    fresh.clear();
    for (const wxString& name : names)
    {
        const TbqThreadSafeString key(name);
        const auto found = old.find(key);
        // A time of 0 is not carried over; RescanFileTimes treats a missing entry as 0 anyway.
        if (found != old.end() && found->second != 0)
            fresh[key] = found->second;
    }
}

bool RescanFileTimes(const std::vector<wxString>& names, TvkpbcFileTimeTable& fresh, TorxFileClock& clock,
                     TvkMultiLevelProgress* progress)
{
    bool changed = false;
    for (const wxString& name : names)
    {
        // The current time is read before the file's, so a file written between the two reads
        // looks newer than now and waits for the next scan.
        const std::int64_t now = clock.GetSystemTime();
        if (progress)
            progress->CheckAbort(true);
        const TbqThreadSafeString key(name);
        const auto found = fresh.find(key);
        const std::int64_t known = found == fresh.end() ? 0 : found->second;
        const std::int64_t time = clock.GetFileTime(name);
        // An unreadable file keeps its old entry and reports no change. A file without an entry
        // counts as known at 0, so its first settled time is a change.
        if (time == 0 || time == known)
            continue;
        if (now - time <= kSettleMicroseconds)
            continue;
        fresh[key] = time;
        changed = true;
    }
    return changed;
}
