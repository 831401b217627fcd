// Runs part of a test in a forked child, so that it may exhaust limits, crash or be killed
// without touching the test program; the child reports back through a pipe.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

namespace childtest
{
struct ChildRun
{
    pid_t child;
    std::string report;
};

// Runs body in a forked child, which sends body's text through a pipe and closes it; the
// child then ends, or with waitForSignal stays until a signal ends it.
inline ChildRun RunInChild(const std::function<std::string()>& body, bool waitForSignal = false)
{
    int report[2];
    if (pipe(report) != 0)
        return {-1, "pipe failed"};
    const pid_t child = fork();
    if (child == 0)
    {
        close(report[0]);
        const std::string text = body();
        const bool sent = write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(report[1]);
        while (sent && waitForSignal)
            pause();
        _exit(sent ? 0 : 2);
    }
    close(report[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(report[0]);
    return {child, text};
}

// A number from the child's /proc/self/status, such as "VmHWM:" in KiB; 0 when absent.
inline long OwnStatusValue(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

struct MeasuredRun
{
    long addedKiB = 0;  // peak resident memory the child gained while body ran
    std::string report; // body's text; "the child reported nothing" when it ended without one
};

// Runs body in a forked child and waits for it, reporting what body returned and how far it
// raised the child's peak resident memory.
inline MeasuredRun RunMeasuredInChild(const std::function<std::string()>& body)
{
    const ChildRun run = RunInChild([&] {
        const long before = OwnStatusValue("VmRSS:");
        const std::string text = body();
        return std::to_string(OwnStatusValue("VmHWM:") - before) + " " + text;
    });
    int status = -1;
    if (run.child > 0)
        waitpid(run.child, &status, 0);
    const std::size_t blank = run.report.find(' ');
    if (blank == std::string::npos)
        return {0, "the child reported nothing"};
    return {std::stol(run.report.substr(0, blank)), run.report.substr(blank + 1)};
}

// The child's wait status, -1 when there is no child.
inline int WaitFor(pid_t child)
{
    int status = -1;
    if (child > 0)
        waitpid(child, &status, 0);
    return status;
}
}
