// A console progress bar on standard output that runs one job and turns Ctrl+C, a
// termination request, a hang-up or a broken output pipe into a cancel.
#include "TvkStdOutProgress.h"

#include "TbqLocalText.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <csignal>
#include <string>

#include <unistd.h>

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<TvkStdOutProgress*>::is_always_lock_free,
              "besides the semaphore post of Abort, the signal handler may only touch lock-free atomics");

std::atomic<TvkStdOutProgress*> TvkStdOutProgress::s_ActiveStdOutProgress{nullptr};

namespace
{
// A hang-up (the terminal closed, the connection dropped) and a vanished reader of the output
// (a closed pager, "| head") cancel too: killed outright, the program would leave its
// temporary files and its outside blender behind. The bar's later writes then fail quietly.
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kSignalCount = sizeof kInterruptSignals / sizeof kInterruptSignals[0];
}

// Makes a console progress the active one and routes the interrupt signals to it for
// its lifetime; on every way out the previous handlers return, so that no later
// signal reaches an object that is gone.
class TvkStdOutProgress::ActiveScope
{
public:
    explicit ActiveScope(TvkStdOutProgress* progress)
    {
        TvkStdOutProgress* none = nullptr;
        if (!s_ActiveStdOutProgress.compare_exchange_strong(none, progress))
            ThrowAssertionFailure("!s_ActiveStdOutProgress", "components\\TvkMultiLevelProgress\\TvkStdOutProgress",
                                  93);
        struct sigaction action = {};
        action.sa_handler = &TvkStdOutProgress::OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int i = 0; i < kSignalCount; ++i)
            m_Installed[i] = sigaction(kInterruptSignals[i], &action, &m_Previous[i]) == 0;
    }
    ~ActiveScope()
    {
        for (int i = 0; i < kSignalCount; ++i)
            if (m_Installed[i])
                sigaction(kInterruptSignals[i], &m_Previous[i], nullptr);
        s_ActiveStdOutProgress = nullptr;
    }
    ActiveScope(const ActiveScope&) = delete;
    ActiveScope& operator=(const ActiveScope&) = delete;

private:
    struct sigaction m_Previous[kSignalCount] = {};
    bool m_Installed[kSignalCount] = {};
};

TvkStdOutProgress::TvkStdOutProgress(std::ostream& out, std::ostream& err, bool terminal)
    : m_Terminal(terminal), m_Out(out), m_Err(err)
{
}

TvkConsoleRunResult TvkStdOutProgress::Run(Job job, void* argument)
{
    m_Drawn = 0;
    m_PlainDrawn = -1;
    m_SignalCame = false;
    DrawBar();
    Reset(true);
    SetPumpMessages(false);
    SetPercentCallback(&OnPercent, this);
    SetTextCallback(&OnText, this);
    TvkJobOutcome end;
    {
        ActiveScope active(this);
        end = RunJob(job, argument);
        ShowInterruptNotice();
    }
    EraseBar();
    // A blank line ends plain lines as the erased bar ends a terminal's: whatever the caller
    // prints next (the file written, say) is the last line, and a run that prints nothing
    // more leaves the last line empty.
    if (!m_Terminal)
        m_Out << "\n";
    if (end.aborted)
        m_Err << "Aborted\n";
    else if (!end.error.empty())
        m_Err << StringToLocalText(end.error) << "\n";
    m_Err.flush();
    return {end, m_SignalCame.load()};
}

TvkJobOutcome TvkStdOutProgress::RunJob(Job job, void* argument)
{
    TvkJobOutcome outcome;
    try
    {
        job(this, argument);
    }
    catch (...)
    {
        const wxString outOfMemory = TranslateText(wxString::FromUTF8("不足够的内存去完成该操作。"));
        if (!DescribeKnownFailure(std::current_exception(), outOfMemory, outcome))
            throw;
    }
    return outcome;
}

void TvkStdOutProgress::DrawBar()
{
    if (m_Terminal)
        m_Out << "\033[1A";
    else if (m_PlainDrawn >= 0 && m_Drawn - m_PlainDrawn < m_BarWidth / 10 && m_Drawn < m_BarWidth)
        return; // a log keeps every line: the bar is written again when it has grown by a tenth or is full
    else
        m_PlainDrawn = m_Drawn;
    m_Out << "[" << std::string(m_Drawn, '|') << std::string(m_BarWidth - m_Drawn, '.') << "]\n";
    m_Out.flush();
}

void TvkStdOutProgress::EraseBar()
{
    if (!m_Terminal)
        return;
    m_Out << "\033[1A " << std::string(m_BarWidth, ' ') << " \n\033[1A";
    m_Out.flush();
}

void TvkStdOutProgress::PrintMessage(const wxString& text)
{
    const std::string local = StringToLocalText(text);
    EraseBar();
    // On a terminal the bar moves up into the blank line below the text.
    m_Out << local << (m_Terminal ? "\n\n" : "\n");
    DrawBar();
}

void TvkStdOutProgress::ShowInterruptNotice()
{
    if (!m_Interrupted.exchange(false))
        return;
    PrintMessage("Cleaning up...");
}

void TvkStdOutProgress::OnPercent(void* self, TvkMultiLevelProgress*, int percent)
{
    auto* console = static_cast<TvkStdOutProgress*>(self);
    console->ShowInterruptNotice();
    const int columns = std::min((2 * percent * console->m_BarWidth + 1) / 200, console->m_BarWidth);
    // The bar never shrinks.
    if (columns <= console->m_Drawn)
        return;
    console->m_Drawn = columns;
    console->DrawBar();
}

void TvkStdOutProgress::OnText(void* self, TvkMultiLevelProgress*, const wxString* text, int)
{
    auto* console = static_cast<TvkStdOutProgress*>(self);
    console->ShowInterruptNotice();
    console->PrintMessage(*text);
}

void TvkStdOutProgress::OnInterrupt(int)
{
    TvkStdOutProgress* active = s_ActiveStdOutProgress.load();
    if (!active)
        return;
    active->m_Interrupted.store(true);
    active->m_SignalCame.store(true);
    active->Abort();
}

bool StandardOutputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}
