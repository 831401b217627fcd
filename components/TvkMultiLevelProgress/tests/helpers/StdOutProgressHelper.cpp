// Runs a job that steps until it is cancelled under the console bar, for the interrupt tests.
// With "talk" the job also says a status text at every step, as a stitch does at its stages,
// so that it goes on writing to standard output. Exit code 0 when this program's own SIGINT
// handler is back after the run, else 3; the test reads how the job ended from the output.
#include "TvkStdOutProgress.h"

#include <csignal>
#include <cstring>
#include <thread>

namespace
{
void OwnHandler(int)
{
}

[[noreturn]] void StepUntilCancelled(TvkMultiLevelProgress* progress, void* talk)
{
    // Said after the bar's handlers are in place: the test interrupts only then.
    progress->SetText("ready");
    progress->Push();
    for (long step = 0;; ++step)
    {
        progress->StepTo(static_cast<double>(step % 100));
        if (*static_cast<const bool*>(talk))
            progress->SetText("step");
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

int main(int argc, char** argv)
{
    bool talk = argc > 1 && std::strcmp(argv[1], "talk") == 0;
    struct sigaction own = {};
    own.sa_handler = &OwnHandler;
    sigemptyset(&own.sa_mask);
    sigaction(SIGINT, &own, nullptr);
    TvkStdOutProgress progress;
    progress.Run(&StepUntilCancelled, &talk);
    return OwnHandlerIsInstalled() ? 0 : 3;
}
