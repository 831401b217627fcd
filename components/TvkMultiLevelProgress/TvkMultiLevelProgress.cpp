// Nested percentage ranges, status text, cancellation and pausing of one long operation.
#include "TvkMultiLevelProgress.h"

#include "TbqProcessTimer.h"
#include "TvkException.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
void YieldOnMainThread()
{
    // Yield (true) skips a yield that is already running, so a job started from an
    // event handler cannot recurse into itself.
    if (wxTheApp && wxThread::IsMain())
        wxTheApp->Yield(true);
}

void SleepFiveMilliseconds()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::atomic<TvkProgressHook> g_MessagePump{&YieldOnMainThread};
std::atomic<TvkProgressHook> g_PauseWait{&SleepFiveMilliseconds};

// The whole percent of an absolute position, halves going up. Positions outside 0..100
// come from callers that step beyond their range; NaN from broken arithmetic reports 0.
int WholePercent(double position)
{
    if (std::isnan(position))
        return 0;
    const double clamped = position < 0 ? 0 : (position > 100 ? 100 : position);
    return static_cast<int>(clamped + 0.5);
}

// The point x percent into the span [begin, end].
double PointInSpan(double begin, double end, double x)
{
    const double w = x * 0.01;
    return (1 - w) * begin + w * end;
}

constexpr int kReportIntervalMs = 50;
}

void SetProgressMessagePump(TvkProgressHook pump)
{
    g_MessagePump = pump ? pump : &YieldOnMainThread;
}

void SetProgressPauseWait(TvkProgressHook wait)
{
    g_PauseWait = wait ? wait : &SleepFiveMilliseconds;
}

TvkMultiLevelProgress::TvkMultiLevelProgress()
    : m_ReportInterval(std::int64_t{kReportIntervalMs} * GetProcessTimerTicksPerMillisecond())
{
    Reset(true);
}

TvkMultiLevelProgress::~TvkMultiLevelProgress() = default;

void TvkMultiLevelProgress::Reset(bool clearAbort)
{
    m_Levels.assign(1, TvkProgressLevel{0, 100, 0, wxString()});
    if (clearAbort)
        m_Abort.store(false);
    m_LastPercent = -1;
    m_TextLockDepth = -1;
    m_LastText.clear();
}

void TvkMultiLevelProgress::PushUpTo(double x)
{
    TvkProgressLevel& top = m_Levels.back();
    const double from = top.reached;
    const double to = PointInSpan(top.begin, top.end, x);
    top.reached = to;
    m_Levels.push_back(TvkProgressLevel{from, to, from, wxString()});
}

bool TvkMultiLevelProgress::ReportIsDue(std::int64_t now, int percent) const
{
    return now - m_LastReportTime > m_ReportInterval || percent != m_LastPercent;
}

void TvkMultiLevelProgress::MarkReported(std::int64_t now, int percent)
{
    m_LastReportTime = now;
    m_LastPercent = percent;
}

void TvkMultiLevelProgress::StepTo(double x)
{
    TVK_ASSERT(m_Levels.size() >= 2);
    TvkProgressLevel& parent = m_Levels[m_Levels.size() - 2];
    const int percent = WholePercent(parent.reached);
    const std::int64_t now = ReadProcessTimer();
    if (ReportIsDue(now, percent))
    {
        CheckAbort(true);
        if (m_PercentCallback)
            m_PercentCallback(m_PercentUserData, this, percent);
        PumpMessages();
        MarkReported(now, percent);
    }
    // After the report: the percentage shown is where the previous step ended.
    TvkProgressLevel& top = m_Levels.back();
    const double stepEnd = PointInSpan(parent.begin, parent.end, x);
    top.begin = parent.reached;
    top.end = stepEnd;
    top.reached = top.begin;
    parent.reached = stepEnd;
}

void TvkMultiLevelProgress::Pop() noexcept
{
    if (m_Levels.size() < 2)
        return;
    if (m_TextLockDepth >= static_cast<int>(m_Levels.size()))
        m_TextLockDepth = -1;
    m_Levels.pop_back();
    const int percent = WholePercent(m_Levels.back().reached);
    const std::int64_t now = ReadProcessTimer();
    if (!ReportIsDue(now, percent))
        return;
    if (m_PercentCallback)
    {
        try
        {
            m_PercentCallback(m_PercentUserData, this, percent);
        }
        catch (...)
        {
            // Pop closes levels while exceptions unwind; a display that fails to
            // show one percentage must not end the process.
        }
    }
    MarkReported(now, percent);
}

void TvkMultiLevelProgress::Abort()
{
    // Only the flag and a semaphore post: a console's signal handler calls this, where no
    // lock may be taken.
    m_Abort.store(true);
    m_AbortWake.Post();
}

void TvkMultiLevelProgress::SleepUnlessAborted(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    // A post of an abort that CheckAbort has consumed since wakes the loop once more.
    bool woken = false;
    while (!m_Abort.load())
    {
        if (!m_AbortWake.WaitUntil(end))
            return;
        woken = true;
    }
    // An abort posts once, however many threads sleep here: each one it reaches wakes the
    // next. The post left over when none is left ends a later sleep's wait once, which the
    // loop above takes back.
    if (woken)
        m_AbortWake.Post();
}

void TvkMultiLevelProgress::CheckAbort(bool force)
{
    for (;;)
    {
        bool due = force;
        if (!force)
        {
            const std::int64_t now = ReadProcessTimer();
            due = now - m_LastReportTime > m_ReportInterval;
            if (due)
                m_LastReportTime = now;
        }
        if (due)
        {
            PumpMessages();
            if (m_Abort.exchange(false))
                throw TvkAbort();
        }
        if (!(m_PauseFlag && m_PauseFlag->load()))
            return;
        g_PauseWait.load()();
        force = false;
    }
}

bool TvkMultiLevelProgress::TextsLocked() const
{
    return m_TextLockDepth >= 0 && m_TextLockDepth < static_cast<int>(m_Levels.size());
}

void TvkMultiLevelProgress::DoSetText(const wxString& text, int line)
{
    if (!TextsLocked() && m_TextCallback && text != m_LastText)
    {
        m_TextCallback(m_TextUserData, this, &text, line);
        m_LastText = text;
    }
    m_Levels.back().text = text;
}

void TvkMultiLevelProgress::LockText()
{
    if (!TextsLocked())
        m_TextLockDepth = static_cast<int>(m_Levels.size());
}

void TvkMultiLevelProgress::UnlockText()
{
    // A deeper level cannot end a lock taken above it.
    if (m_TextLockDepth >= static_cast<int>(m_Levels.size()))
        m_TextLockDepth = -1;
}

void TvkMultiLevelProgress::SetPercentCallback(PercentCallback callback, void* userData)
{
    m_PercentCallback = callback;
    m_PercentUserData = userData;
}

void TvkMultiLevelProgress::SetTextCallback(TextCallback callback, void* userData)
{
    m_TextCallback = callback;
    m_TextUserData = userData;
}

void TvkMultiLevelProgress::PumpMessages()
{
    if (m_PumpMessages)
        g_MessagePump.load()();
}

TvkProgressLevelScope::TvkProgressLevelScope(TvkMultiLevelProgress* progress, int count)
    : m_Progress(progress), m_Step(count > 0 ? 100.0 / count : 100.0)
{
    if (m_Progress)
        m_Progress->Push();
}

TvkProgressLevelScope::~TvkProgressLevelScope()
{
    if (m_Progress)
        m_Progress->Pop();
}

void TvkProgressLevelScope::StepToItem(int index)
{
    StepTo((index + 1) * m_Step);
}

void TvkProgressLevelScope::StepTo(double percent)
{
    if (m_Progress)
        m_Progress->StepTo(percent);
}

void PauseUnlessAborted(TvkMultiLevelProgress* progress, std::chrono::milliseconds duration)
{
    if (!progress)
    {
        std::this_thread::sleep_for(duration);
        return;
    }
    progress->CheckAbort(true);
    progress->SleepUnlessAborted(duration);
    progress->CheckAbort(true);
}
