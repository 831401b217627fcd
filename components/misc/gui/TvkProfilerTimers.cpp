// Timers that any thread starts and stops, reported as lines indented by nesting depth and
// grouped by thread: the profiler window shows them.
#include "TvkProfilerTimers.h"

#include "TbqTextEncoding.h"

#include <unistd.h>

#include <utility>

// Turns start and stop calls from different threads into indented text lines for one sink. Start
// and the wxString StopTimer do the work and the other entry points forward to them. Both take the
// lock, find the calling thread's stack, let NoteThread announce a change of thread and then write
// through Write. The sink runs with the lock held and the mutex is not recursive, so neither the
// sink nor an attach function may call back into the timers.
wxString FormatSeconds(double seconds)
{
    if (seconds >= 1)
        return wxString::Format("%0.2f %s", seconds, " s");
    if (seconds >= 0.001)
        return wxString::Format("%0.2f %s", seconds * 1000, "ms");
    if (seconds >= 1e-6)
        return wxString::Format("%0.2f %s", seconds * 1000000, "us");
    return wxString::Format("%0.2f %s", seconds * 1e9, "ns");
}

int CurrentThreadId()
{
    return static_cast<int>(gettid());
}

TvkProfilerTimers::TvkProfilerTimers(LineSink sink) : m_Sink(std::move(sink)), m_LastThread(CurrentThreadId())
{
}

void TvkProfilerTimers::StartTimer()
{
    Start("", 0);
}

void TvkProfilerTimers::StopTimer(const char* name, const char* file, int line, bool pop)
{
    StopTimer(wxString(name, LocalTextConversion()), file, line, pop);
}

void TvkProfilerTimers::AttachReader(const std::function<void()>& attach)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    attach();
    m_LastThread = CurrentThreadId();
}

void TvkProfilerTimers::Enter(const char*, const char* file, int line)
{
    Start(file, line);
}

void TvkProfilerTimers::Leave(const char* name)
{
    StopTimer(wxString(name, LocalTextConversion()), nullptr, 0, true);
}

void TvkProfilerTimers::Start(const char* file, int line)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    const int thread = CurrentThreadId();
    std::vector<Timer>& stack = m_Stacks[thread];
    // The file pointer is kept as it is, so the text must outlive the timer, as a __FILE__ literal
    // does.
    stack.push_back(Timer{ReadProfilerCounter(), file, line});
    NoteThread(thread);
    // The depth is taken after the push: a thread's first timer writes at depth 0, one nested in
    // it at depth 1, two blanks in.
    Write("------\n", stack.size() - 1);
}

void TvkProfilerTimers::StopTimer(const wxString& name, const char* file, int line, bool pop)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    const int thread = CurrentThreadId();
    NoteThread(thread);
    const std::int64_t now = ReadProfilerCounter();
    const auto found = m_Stacks.find(thread);
    if (found == m_Stacks.end())
    {
        // Without its line feed the next line would join this one.
        Write(wxString::FromUTF8("嵌套错误!\n"), 0);
        return;
    }
    std::vector<Timer>& stack = found->second;
    // A stack is erased once its last timer is popped, so one that is found here has a top.
    Timer& top = stack.back();
    const wxString elapsed = FormatSeconds(static_cast<double>(now - top.start) / kProfilerCounterFrequency);
    const wxString place(file ? file : top.file, LocalTextConversion());
    Write(wxString::Format("%-15s: %s (%s:%d)\n", elapsed, name, place, file ? line : top.line), stack.size() - 1);
    // A lap restarts from the counter read above, so the time spent writing this line counts
    // towards the next lap.
    if (!pop)
        top.start = now;
    else
    {
        stack.pop_back();
        if (stack.empty())
            m_Stacks.erase(found);
    }
}

void TvkProfilerTimers::NoteThread(int thread)
{
    if (thread == m_LastThread)
        return;
    Write(wxString::Format("[Thread %d]\n", thread), 0);
    m_LastThread = thread;
}

void TvkProfilerTimers::Write(const wxString& text, std::size_t depth)
{
    m_Sink(wxString(' ', depth * 2) + text);
}
