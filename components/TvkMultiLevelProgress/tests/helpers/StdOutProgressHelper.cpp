// Runs a job that steps until it is cancelled under the console bar, for the interrupt test.
// Exit code 0 when this program's own SIGINT handler is back after the run, else 3; the
// test reads how the job ended from the output.
#include "TvkStdOutProgress.h"

#include <csignal>
#include <thread>

namespace
{
void OwnHandler(int)
{
}

[[noreturn]] void StepUntilCancelled(TvkMultiLevelProgress* progress, void*)
{
    // Said after the bar's handlers are in place: the test interrupts only then.
    progress->SetText("ready");
    progress->Push();
    for (long step = 0;; ++step)
    {
        progress->StepTo(static_cast<double>(step % 100));
        progress->CheckAbort(true);
        std::this_thread::yield();
    }
}

bool OwnHandlerIsInstalled()
{
    struct sigaction current = {};
    sigaction(SIGINT, nullptr, &current);
    return current.sa_handler == &OwnHandler;
}
}

int main()
{
    struct sigaction own = {};
    own.sa_handler = &OwnHandler;
    sigemptyset(&own.sa_mask);
    sigaction(SIGINT, &own, nullptr);
    TvkStdOutProgress progress;
    progress.Run(&StepUntilCancelled, nullptr);
    return OwnHandlerIsInstalled() ? 0 : 3;
}
