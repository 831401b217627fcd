// Timers that any thread starts and stops, reported as lines indented by nesting depth and
// grouped by thread: the profiler window shows them.
#pragma once

#include "TvkProfiler.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

// "%0.2f %s" of the seconds in s, ms, us or ns, whichever unit keeps the number at 1 or more
// (ns for anything smaller): 2.5 gives "2.50  s", the unit itself starting with a blank.
wxString FormatSeconds(double seconds);

// The kernel's id of the calling thread, the number the lines name.
int CurrentThreadId();

class TvkProfilerTimers : public TvkProfilerHook
{
public:
    // Receives every line, indented and ending in a line feed, under the timers' lock.
    using LineSink = std::function<void(const wxString& line)>;

    // The calling thread counts as the one that wrote last.
    explicit TvkProfilerTimers(LineSink sink);

    // Pushes the counter on the calling thread's stack and writes "------" one level deeper
    // than the stack held before.
    void StartTimer();
    // Writes the time since the top of the calling thread's stack, named, at the top's depth;
    // then pops the top, or with pop false restarts it for lap times. Without a running timer
    // the line is "嵌套错误!".
    // file names the source file, as __FILE__ gives it; null names the place where the timer
    // started.
    void StopTimer(const wxString& name, const char* file, int line, bool pop);
    // The same with a name of the local 8-bit encoding.
    void StopTimer(const char* name, const char* file, int line, bool pop);

    // Runs attach, which gives the lines a new reader, under the timers' lock; the calling
    // thread then counts as the one that wrote last, since the new reader has seen no line.
    void AttachReader(const std::function<void()>& attach);

    // A section opens a timer and closes it under the place where it opened.
    void Enter(const char* name, const char* file, int line) override;
    void Leave(const char* name) override;

private:
    struct Timer
    {
        std::int64_t start;
        const char* file;
        int line;
    };

    void Start(const char* file, int line);
    // Writes "[Thread %d]" when the calling thread is not the one that wrote last.
    void NoteThread(int thread);
    void Write(const wxString& text, std::size_t depth);

    LineSink m_Sink;
    std::mutex m_Lock;
    std::map<int, std::vector<Timer>> m_Stacks;
    int m_LastThread;
};
