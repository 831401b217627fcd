// Cancel and crash signals, and exits from inside the libraries.
#include "Signals.h"

#include "CommandLine.h"
#include "OutputFile.h"
#include "TemporaryFiles.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace weft
{
namespace
{
volatile std::sig_atomic_t g_cancel = 0;

void OnCancelSignal(int)
{
    g_cancel = 1;
}

// Removes what the run left and lets the default action end the process with the signal. An
// abort while an output file is written is the library's assertion on a write it made (its
// Photoshop writers assert when the disk is full as the file begins): that file is named and
// the run ends as on any failed write.
void OnCrashSignal(int signalNumber)
{
    RemoveTemporaries();
    if (signalNumber == SIGABRT && ReportUnfinishedOutputFromSignal())
        _exit(kFailureExitCode);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Caught rather than ignored, so that the programs the library may start get the default.
void OnFileSizeSignal(int) {}

void OnExit()
{
    ReportUnfinishedOutput();
    RemoveTemporaries();
}
}

void InstallSignalHandlers()
{
    struct sigaction cancel = {};
    cancel.sa_handler = OnCancelSignal;
    sigemptyset(&cancel.sa_mask);
    sigaction(SIGINT, &cancel, nullptr);
    sigaction(SIGTERM, &cancel, nullptr);

    struct sigaction crash = {};
    crash.sa_handler = OnCrashSignal;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signalNumber, &crash, nullptr);

    // A write beyond the limit on file sizes (ulimit -f) then fails with EFBIG and is reported
    // as one on a full disk is, instead of ending the process with its temporary files.
    struct sigaction sizeLimit = {};
    sizeLimit.sa_handler = OnFileSizeSignal;
    sigemptyset(&sizeLimit.sa_mask);
    sigaction(SIGXFSZ, &sizeLimit, nullptr);

    // Once: a second registration would report an unfinished output twice.
    static const bool exitHandled = std::atexit(OnExit) == 0;
    static_cast<void>(exitHandled);
}

bool CancelRequested()
{
    return g_cancel != 0;
}
}
