// Nested percentage ranges, status text, cancellation and pausing of one long operation.
#pragma once

#include "SignalSafeWake.h"
#include "TvkProgressReceiver.h"

#include <wx/string.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

// One open level; all values are absolute percentages of the whole operation.
struct TvkProgressLevel
{
    double begin;
    double end;
    double reached; // where the next nested piece of work begins
    wxString text;  // the status text last set while this level was on top
};

class TvkMultiLevelProgress : public TvkProgressReceiver
{
public:
    using PercentCallback = void (*)(void* userData, TvkMultiLevelProgress* progress, int percent);
    using TextCallback = void (*)(void* userData, TvkMultiLevelProgress* progress, const wxString* text, int line);

    TvkMultiLevelProgress();
    TvkMultiLevelProgress(const TvkMultiLevelProgress&) = delete;
    TvkMultiLevelProgress& operator=(const TvkMultiLevelProgress&) = delete;
    ~TvkMultiLevelProgress() override;

    // Back to the single root level; the abort flag is kept unless clearAbort.
    void Reset(bool clearAbort);

    // Opens a nested level whose span the first StepTo fixes.
    void Push() override { PushUpTo(0); }
    // Opens a nested level covering the work up to x percent of the current level's range.
    void PushUpTo(double x);
    // The work now starting ends at x percent of the enclosing level's range. Reports the
    // position reached so far (at most once per interval unless the whole percent changes)
    // after a forced abort check, so it may throw TvkAbort. Needs an open Push.
    void StepTo(double x) override;
    // Closes the top level and reports the position of the new top. Closing the root does
    // nothing. Never throws: it runs while exceptions unwind.
    void Pop() noexcept override;

    // Throws TvkAbort (clearing the flag) when an abort is pending and a check is due;
    // waits while the pause flag is set.
    void CheckAbort(bool force = false) override;
    // May be called from any thread and from a signal handler; wakes SleepUnlessAborted.
    void Abort();
    // Sleeps up to duration, returning as soon as an abort is pending; the abort stays
    // pending for CheckAbort. A worker that idles between jobs can so be stopped at once.
    // Several threads may sleep at once: one abort ends every sleep.
    void SleepUnlessAborted(std::chrono::milliseconds duration);

    void SetText(const wxString& text) { DoSetText(text, 0); }
    // line tells the display which text line to fill (0 = the status line).
    void DoSetText(const wxString& text, int line);
    // Texts of levels deeper than the current one are kept from the callback until
    // UnlockText or until the current level is popped.
    void LockText();
    void UnlockText();

    void SetPercentCallback(PercentCallback callback, void* userData);
    void SetTextCallback(TextCallback callback, void* userData);
    // The flag belongs to the caller and must outlive its use; null = never paused.
    void SetPauseFlag(const std::atomic<bool>* pauseFlag) { m_PauseFlag = pauseFlag; }
    const std::atomic<bool>* GetPauseFlag() const { return m_PauseFlag; }
    // Owners on worker threads or consoles switch pumping off.
    void SetPumpMessages(bool pump) { m_PumpMessages = pump; }
    // Lets the user interface of the calling thread handle its waiting events.
    void PumpMessages();

    const std::vector<TvkProgressLevel>& GetLevels() const { return m_Levels; }

private:
    bool ReportIsDue(std::int64_t now, int percent) const;
    void MarkReported(std::int64_t now, int percent);
    bool TextsLocked() const;

    std::atomic<bool> m_Abort{false};
    // Posted by every Abort: the sleeper wakes for it instead of looking at the flag.
    platform::SignalSafeWake m_AbortWake;
    int m_LastPercent = -1;
    std::int64_t m_LastReportTime = 0;
    std::vector<TvkProgressLevel> m_Levels;
    int m_TextLockDepth = -1;
    std::int64_t m_ReportInterval;
    PercentCallback m_PercentCallback = nullptr;
    void* m_PercentUserData = nullptr;
    TextCallback m_TextCallback = nullptr;
    void* m_TextUserData = nullptr;
    const std::atomic<bool>* m_PauseFlag = nullptr;
    wxString m_LastText;
    bool m_PumpMessages = true;
};

// Opens one level for a loop over count items; call StepToItem (i) before item i.
class TvkProgressLevelScope
{
public:
    TvkProgressLevelScope(TvkMultiLevelProgress* progress, int count);
    ~TvkProgressLevelScope();
    TvkProgressLevelScope(const TvkProgressLevelScope&) = delete;
    TvkProgressLevelScope& operator=(const TvkProgressLevelScope&) = delete;

    // StepTo ((index + 1) x step) when a progress object is held.
    void StepToItem(int index);
    // StepTo (percent) of the level when a progress object is held.
    void StepTo(double percent);
    double GetStep() const { return m_Step; }

private:
    TvkMultiLevelProgress* m_Progress;
    double m_Step;
};

// Sleeps duration. With a progress object (workers pass theirs), throws TvkAbort once it is
// aborted, before, during or after the sleep: stopping the worker ends the pause at once.
void PauseUnlessAborted(TvkMultiLevelProgress* progress, std::chrono::milliseconds duration);

// Process-wide hooks. The message pump defaults to yielding to the wx event loop on the
// main thread of a wx application (nested yields skipped) and to nothing elsewhere; the
// pause wait defaults to a 5 ms sleep. Tests replace them; null restores the default.
using TvkProgressHook = void (*)();
void SetProgressMessagePump(TvkProgressHook pump);
void SetProgressPauseWait(TvkProgressHook wait);
