// Cancel and crash signals.
#include "Signals.h"

#include "TemporaryFiles.h"

#include <csignal>

namespace weft
{
namespace
{
volatile std::sig_atomic_t g_cancel = 0;

void OnCancelSignal(int)
{
    g_cancel = 1;
}

// Removes what the run left and lets the default action end the process with the signal.
void OnCrashSignal(int signalNumber)
{
    RemoveTemporaries();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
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
}

bool CancelRequested()
{
    return g_cancel != 0;
}
}
