// Final output files.
#include "OutputFile.h"

#include "ReplacedTarget.h"
#include "TemporaryFiles.h"
#include "pt_compat.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

namespace weft
{
namespace
{
OutputObserver g_observer = nullptr;

// The failure line of the file being written, ended by a line break, in plain memory so that
// a signal handler can print it; its length is 0 between writes.
char g_unfinished[sizeof(fullPath::name) + 128];
volatile std::sig_atomic_t g_unfinishedLength = 0;

void BeginOutput(const std::string& line)
{
    const std::size_t length = std::min(line.size(), sizeof g_unfinished - 1);
    std::memcpy(g_unfinished, line.data(), length);
    g_unfinished[length] = '\n';
    std::atomic_signal_fence(std::memory_order_release);
    g_unfinishedLength = static_cast<std::sig_atomic_t>(length);
}
}

bool WriteBeside(const std::string& target, const std::string& writeFailure,
                 const std::function<bool(const std::string&)>& writer)
{
    // Beside the file a link names, so that the rename stays within one file system.
    const std::string temporary = NewTemporaryBeside(platform::ReplacedFile(target));
    if (temporary.empty())
        return false;
    if (g_observer)
        g_observer(target);
    const std::string failure = writeFailure + " " + target;
    BeginOutput(failure);
    const bool written = writer(temporary);
    g_unfinishedLength = 0;
    if (!written)
    {
        ShowError(failure);
        DeleteTemporary(temporary);
        return false;
    }
    return MoveTemporary(temporary, target);
}

void ReportUnfinishedOutput()
{
    if (g_unfinishedLength != 0)
        ShowError(std::string(g_unfinished, static_cast<std::size_t>(g_unfinishedLength)));
}

bool ReportUnfinishedOutputFromSignal()
{
    const std::sig_atomic_t length = g_unfinishedLength;
    if (length == 0)
        return false;
    std::atomic_signal_fence(std::memory_order_acquire);
    const ssize_t ignored = write(STDERR_FILENO, g_unfinished, static_cast<std::size_t>(length) + 1);
    static_cast<void>(ignored);
    return true;
}

void SetOutputObserver(OutputObserver observer)
{
    g_observer = observer;
}
}
