// The process runner reporting to a real progress object: cancellation by its abort flag.
#include "TbqProcessRunnerV2.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>

namespace
{
// A runner's child is cancelled by an abort flag set before its output is collected: CollectOutput
// throws TvkAbort, and by then the sleeping child is gone.
TEST(ProcessRunnerProgress, AbortFlagCancelsAndReapsTheChild)
{
    TvkMultiLevelProgress progress;
    progress.SetPumpMessages(false);
    TbqProcessRunnerV2 runner;
    runner.Start({"sleep", "30"});
    const pid_t pid = runner.GetProcessId();
    progress.Abort();
    wxString out;
    wxString err;
    EXPECT_THROW(runner.CollectOutput(&progress, &out, &err, 0, wxConvUTF8), TvkAbort);
    EXPECT_EQ(progress.GetLevels().size(), 1u) << "the runner's level is closed again";
    int status;
    // Failing with ECHILD means no such child is left to wait for; a zombie would give its pid.
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "the child was killed and reaped";
    int code = 0;
    EXPECT_TRUE(runner.CheckExitCode(&code));
    EXPECT_EQ(code, -1);
    runner.CloseNoThrow();
}
}
