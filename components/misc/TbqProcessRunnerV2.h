// Runs an outside program with its standard output and error collected through pipes.
#pragma once

#include "TbqSmartPointer.h"

#include <wx/strconv.h>
#include <wx/string.h>

#include <cstdint>
#include <sys/types.h>
#include <vector>

class Tvk64BitStream;
class TvkProgressReceiver;

// A piece of collected output: a shared buffer and the bytes it holds.
struct TbqOutputPiece
{
    TvkByteBuffer bytes;
    int count = 0;
};

// Milliseconds of a clock that never goes backwards (tests inject their own).
using TbqProcessClock = std::int64_t (*)();

// One runner runs one process at a time: Start, then CollectOutput, WaitForExit or
// Kill, then Close, after which it can start again. Programs get an argument vector,
// never a shell, so no argument is ever reinterpreted. A runner is used by one thread.
class TbqProcessRunnerV2
{
public:
    TbqProcessRunnerV2();
    // Closes nothing: owners call CloseNoThrow when they are done, also on error paths.
    ~TbqProcessRunnerV2() = default;
    TbqProcessRunnerV2(const TbqProcessRunnerV2&) = delete;
    TbqProcessRunnerV2& operator=(const TbqProcessRunnerV2&) = delete;

    // arguments[0] is the program, searched on PATH when it holds no '/'. Unless
    // noRedirection is set, standard input is empty and standard output and error
    // come back through pipes. A non-empty workingFolder is the program's current folder;
    // this process's own folder never changes, so other threads are not disturbed.
    void Start(const std::vector<wxString>& arguments, bool noRedirection = false, const wxString& workingFolder = {});
    // Reads what is waiting on one pipe, at most maximum bytes, without blocking; ended
    // tells that the stream is over.
    int ReadPipe(int maximum, void* buffer, bool fromStdErr, bool& ended);
    // Returns when standard output has bytes or has ended, or after the runner's 1 ms poll:
    // a reader that found the pipe empty waits here instead of sleeping. Standard error is
    // drained meanwhile (at least 100000 bytes kept for CollectOutput), so a child filling
    // that pipe never stalls before the output waited for.
    void WaitForStdOut();
    // True once the process has ended; only then is its exit code stored through exitCode.
    bool CheckExitCode(int* exitCode);
    // Kills the process with its group (what it started); its exit code becomes the one given.
    void Terminate(int exitCode);
    // Waits until the process ends, or for maximumPolls polls 1 ms apart when positive,
    // checking the progress object for cancellation between polls.
    void WaitForExit(TvkProgressReceiver* progress, int maximumPolls);
    // Terminates the process unless it was already reaped, then waits for it; a process
    // that had ended by itself keeps its own exit code.
    void Kill(int exitCode, TvkProgressReceiver* progress);
    // With kill, a process still running is killed with exit code -1; without, it goes
    // on by itself (and is reaped in the background when it ends) until the thread that
    // started it ends, which kills it. Makes the runner reusable.
    void Close(TvkProgressReceiver* progress, bool kill);
    void CloseNoThrow();

    // Collects both streams until they end, then waits for the process and returns its
    // exit code. At least limit bytes of each stream are kept (limit <= 0: no limit),
    // later ones are read and dropped. Output pieces go to the sink as they arrive.
    // Progress climbs as 1 - 0.5^(elapsed / half-life); cancellation kills the process
    // with exit code -1 and throws TvkAbort.
    int CollectOutput(TvkProgressReceiver* progress, wxString* stdOut, Tvk64BitStream* stdOutSink, wxString* stdErr,
                      int limit, const wxMBConv& conversion);
    int CollectOutput(TvkProgressReceiver* progress, wxString* stdOut, wxString* stdErr, int limit,
                      const wxMBConv& conversion);
    int CollectOutput(TvkProgressReceiver* progress, Tvk64BitStream* stdOutSink, wxString* stdErr, int limit,
                      const wxMBConv& conversion);
    // Drains and discards both streams while waiting for the process.
    int CollectOutput(TvkProgressReceiver* progress);

    void SetProgressHalfLife(double seconds) { m_ProgressHalfLife = seconds; }
    void SetClock(TbqProcessClock clock);
    pid_t GetProcessId() const { return m_ProcessHandle; }

private:
    struct OutputStream;

    void StartProcess(const std::vector<wxString>& arguments, bool noRedirection, const wxString& workingFolder);
    // Returns the bytes read, kept or not.
    int CollectPiece(OutputStream& stream, int limit, bool fromStdErr, Tvk64BitStream* sink);
    void WaitForStreams(const OutputStream& output, const OutputStream& error) const;
    void ReportProgress(TvkProgressReceiver* progress, double rate, std::int64_t startTime) const;
    bool ProcessEnded();
    void ClosePipes();

    bool m_Finished = false;
    int m_ExitCode = 0;
    double m_ProgressHalfLife = 20.0;
    pid_t m_ProcessHandle = 0;
    int m_ProcessStdOutReadPipe = -1;
    int m_ProcessStdErrReadPipe = -1;
    // waitpid reaps once; its answer is kept for every later question.
    bool m_Reaped = false;
    int m_ReapedExitCode = 0;
    bool m_Terminated = false;
    int m_TerminateExitCode = 0;
    // Standard error read by WaitForStdOut, handed on to CollectOutput.
    std::vector<TbqOutputPiece> m_EarlyStdErr;
    int m_EarlyStdErrKept = 0;
    bool m_StdErrEnded = false;
    TbqProcessClock m_Clock;
};

// The pieces joined and converted; the lists are emptied. With the UTF-8 conversion only
// a multibyte sequence cut off at the very end is dropped, and bytes that decode to
// nothing become U+FFFD; other conversions fall back to that decoding when they fail.
wxString CombineOutputPieces(std::vector<TbqOutputPiece>& pieces, const wxMBConv& conversion);

// Starts the program without redirection and does not wait for it; it is reaped in the
// background when it ends.
void RunDetached(const std::vector<wxString>& arguments);
// Opens the file in the program (exactly two arguments), or, with no program, in the
// desktop's default program through xdg-open, and returns once it started; one that cannot
// start throws a TvkException naming the file. The viewer ends later on its own: when it ends
// in failure (xdg-open does when nothing on the desktop opens the file) a warning naming the
// file is shown on the user-interface thread.
void OpenWithViewer(const wxString& program, const wxString& file);
