// The modification times of a project's source files: the table the source stamps read them
// from, the clock and waits of its rescan, and the rescan's comparison rules.
#pragma once

#include "TorxProjectBitmapCollection.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

class TvkMultiLevelProgress;

// File times, the current time and the rescan's one-second pause, replaceable in tests so
// that no test depends on real time.
class TorxFileClock
{
public:
    virtual ~TorxFileClock() = default;
    // 0 when the file cannot be read.
    virtual std::int64_t GetFileTime(const wxString& name) = 0;
    virtual std::int64_t GetSystemTime() = 0;
    // Returns after about a second; throws TvkAbort once progress (may be null) is aborted,
    // which is how stopping the rescan's worker ends the wait.
    virtual void WaitOneSecond(TvkMultiLevelProgress* progress) = 0;
};

// The system's clock and file times.
class TorxSystemFileClock : public TorxFileClock
{
public:
    std::int64_t GetFileTime(const wxString& name) override;
    std::int64_t GetSystemTime() override;
    // One second, ended at once by an abort (PauseUnlessAborted).
    void WaitOneSecond(TvkMultiLevelProgress* progress) override;
};

// Starts the next table: every listed name with a known time keeps it, so a file skipped by
// the rescan keeps its old time and is looked at again; names no longer listed fall out.
void CopyKnownFileTimes(const std::vector<wxString>& names, const TvkpbcFileTimeTable& old, TvkpbcFileTimeTable& fresh);

// Reads every listed file's time into fresh and tells whether one changed. A file modified
// less than a second ago (or dated in the future) is left for the next scan, which then sees
// it finished; a time that moves backwards (a file restored from a backup) is a change too.
bool RescanFileTimes(const std::vector<wxString>& names, TvkpbcFileTimeTable& fresh, TorxFileClock& clock,
                     TvkMultiLevelProgress* progress);
