// Wall time of a peer program (OpenCV in Debian's Python, vips, nona, enblend, ...) measured
// in the same run as our own benchmark, so that the printed ratio compares like with like.
#pragma once

#include "OutsideProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace peer
{
// Peers run with one thread, as our kernels do in the benchmarks that compare with them.
inline std::vector<std::string> OneThreaded(const std::vector<std::string>& command)
{
    std::vector<std::string> words{"env", "OMP_NUM_THREADS=1", "OPENCV_FOR_THREADS_NUM=1", "VIPS_CONCURRENCY=1"};
    words.insert(words.end(), command.begin(), command.end());
    return words;
}

struct Timing
{
    std::optional<double> seconds; // best of the runs; empty when the peer could not run
    std::string why;               // why not, when seconds is empty
};

// How many threads a peer program may start: one, as our kernels use in most comparisons, or
// as many as it chooses for the machine.
enum class Threads
{
    One,
    Own
};

// The fastest of `runs` whole-process runs of command (argument vector, no shell).
inline Timing TimeProcess(const std::vector<std::string>& command, int runs = 3, const std::string& input = {},
                          Threads threads = Threads::One)
{
    Timing timing;
    if (oracle::FindOnPath(command.at(0)).empty())
    {
        timing.why = command[0] + " is not installed (scripts/install-deps.sh installs it)";
        return timing;
    }
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        const oracle::Outcome outcome =
            oracle::Execute(threads == Threads::One ? OneThreaded(command) : command, input);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (outcome.exitCode != 0)
        {
            timing.seconds.reset();
            timing.why = command[0] + " failed: " + outcome.output;
            return timing;
        }
        if (!timing.seconds || elapsed.count() < *timing.seconds)
            timing.seconds = elapsed.count();
    }
    return timing;
}

// Runs a Python program under Debian's interpreter that times its own work and prints the
// seconds it took as its last line (so interpreter start-up and imports are not counted).
inline Timing TimeInPython(const std::string& program, const std::string& input = {}, Threads threads = Threads::One)
{
    Timing timing;
    const std::string missing = oracle::PythonModulesMissingReason("numpy");
    if (!missing.empty())
    {
        timing.why = missing;
        return timing;
    }
    const std::vector<std::string> command{oracle::PythonPath(), "-c", program};
    const oracle::Outcome outcome = oracle::Execute(threads == Threads::One ? OneThreaded(command) : command, input);
    const std::size_t lastLine = outcome.output.find_last_of('\n', outcome.output.size() - 2);
    const std::string last = outcome.output.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
    double seconds = 0;
    if (outcome.exitCode != 0 || std::sscanf(last.c_str(), "%lf", &seconds) != 1)
    {
        // A raised error, a failed assertion among them, is on standard error.
        timing.why = "the Python peer failed: " + outcome.output + outcome.errorOutput;
        return timing;
    }
    timing.seconds = seconds;
    return timing;
}

// From here on the peak resident memory of this process counts from what it holds now.
inline void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct ChildRun
{
    double seconds = 0;
    long peakKib = 0;
    bool ok = false;
};

// Runs a program as a child, its output discarded, and reads its peak memory from wait4. The
// child shares this process's memory until the program starts, and its peak counts that
// memory's: the peak is reset first, so that only what this process holds now counts.
inline ChildRun RunChild(const std::vector<std::string>& arguments)
{
    ChildRun result;
    ResetPeakMemory();
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakKib = usage.ru_maxrss;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// One line for the benchmark log: our time, the peer's, and their ratio (ours / peer's).
inline void PrintRatio(const std::string& what, double ourSeconds, const Timing& peerTiming, const std::string& peerName)
{
    if (!peerTiming.seconds)
    {
        std::printf("%s: ours %.6f s; no %s comparison: %s\n", what.c_str(), ourSeconds, peerName.c_str(),
                    peerTiming.why.c_str());
        return;
    }
    std::printf("%s: ours %.6f s, %s %.6f s, ratio %.3f\n", what.c_str(), ourSeconds, peerName.c_str(),
                *peerTiming.seconds, ourSeconds / *peerTiming.seconds);
}

// Times statement three times inside Python after setup (numpy and OpenCV imported, with one
// OpenCV thread or as many as OpenCV chooses); the best of the three.
inline Timing TimeOpenCv(const std::string& setup, const std::string& statement, Threads threads = Threads::One)
{
    const std::string threadLimit = threads == Threads::One ? "cv2.setNumThreads(1)\n" : "";
    return TimeInPython("import time, numpy as np, cv2\n" + threadLimit + setup +
                            "best = 1e30\n"
                            "for _ in range(3):\n"
                            "    start = time.perf_counter()\n"
                            "    " + statement + "\n"
                            "    best = min(best, time.perf_counter() - start)\n"
                            "print(best)\n",
                        {}, threads);
}

// The faster of two timings of one peer (one thread and its own threads); the one that ran
// when the other could not.
inline Timing Faster(const Timing& a, const Timing& b)
{
    if (!b.seconds || (a.seconds && *a.seconds <= *b.seconds))
        return a;
    return b;
}

// The fastest of `runs` runs of work inside this process (a library, or our own code calling
// an outside program); why names the first failure, or the cause given by unavailable when
// it returns a non-empty text before any run.
template <class Work, class Unavailable>
Timing TimeInProcess(int runs, Unavailable unavailable, Work work)
{
    Timing timing;
    timing.why = unavailable();
    if (!timing.why.empty())
        return timing;
    double best = 1e30;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        timing.why = work();
        if (!timing.why.empty())
            return timing;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    timing.seconds = best;
    return timing;
}

// The fastest wall time of work over the iterations of a benchmark state.
template <class State, class Work>
double BestOf(State& state, Work work)
{
    double best = 1e30;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}
}
