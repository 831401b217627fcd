// A console progress bar on standard output that runs one job and turns Ctrl+C, a
// termination request, a hang-up or a broken output pipe into a cancel.
#pragma once

#include "TvkJobFailure.h"
#include "TvkMultiLevelProgress.h"

#include <atomic>
#include <iostream>

// How a console run ended: the job's failure, if any, and whether SIGINT, SIGTERM, SIGHUP or
// SIGPIPE came.
struct TvkConsoleRunResult
{
    TvkJobOutcome outcome;
    bool interrupted = false;
};

class TvkStdOutProgress : public TvkMultiLevelProgress
{
public:
    using Job = void (*)(TvkMultiLevelProgress* progress, void* argument);

    // The streams stand for standard output and standard error (tests pass their own). Only
    // a terminal gets the bar that redraws itself in place; a file or a pipe gets plain lines.
    explicit TvkStdOutProgress(std::ostream& out = std::cout, std::ostream& err = std::cerr,
                               bool terminal = true);

    // Runs job (this, argument) under the bar. Its failures (cancel, TvkException, out of
    // memory, standard exceptions) end as a message on standard error; others propagate.
    // SIGINT, SIGTERM, SIGHUP and SIGPIPE cancel the job while it runs. Only one may run at a
    // time.
    TvkConsoleRunResult Run(Job job, void* argument);

    // "\033[1A[" (cursor up, bracket), "|" per drawn column, "." for the rest, "]\n". Plain
    // lines leave out the cursor movement and draw the bar only at a tenth more of it and full.
    void DrawBar();
    // Blanks the bar line and returns the cursor to its start; nothing in plain lines.
    void EraseBar();
    // The text with a blank line after it, above the bar.
    void PrintMessage(const wxString& text);

private:
    class ActiveScope;

    TvkJobOutcome RunJob(Job job, void* argument);
    // The driving thread says what the signal handler could not print safely.
    void ShowInterruptNotice();
    static void OnPercent(void* self, TvkMultiLevelProgress* progress, int percent);
    static void OnText(void* self, TvkMultiLevelProgress* progress, const wxString* text, int line);
    static void OnInterrupt(int signalNumber);

    int m_BarWidth = 50;
    int m_Drawn = 0;
    bool m_Terminal;
    // The columns of the bar last drawn in plain lines, -1 before the first.
    int m_PlainDrawn = -1;
    std::ostream& m_Out;
    std::ostream& m_Err;
    // Set by the signal handler, which may only store lock-free flags.
    std::atomic<bool> m_Interrupted{false};
    // Like m_Interrupted, but kept once the notice is shown: the run's result reports it.
    std::atomic<bool> m_SignalCame{false};

    static std::atomic<TvkStdOutProgress*> s_ActiveStdOutProgress;
};

// Whether standard output is a terminal, which the console bar can redraw in place.
bool StandardOutputIsTerminal();
