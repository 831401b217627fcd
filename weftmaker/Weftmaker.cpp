// The program's order of steps.
#include "Weftmaker.h"

#include "CommandLine.h"
#include "ScriptImages.h"
#include "Signals.h"
#include "StitchDriver.h"
#include "TemporaryFiles.h"
#include "pt_compat.h"

#include <algorithm>

namespace weft
{
// Takes the program from its arguments to an exit status. RunWeftmaker has PrepareRun fill the
// Invocation; a status returned there ends the run early, otherwise RunStitch does the work. Both
// ways meet at the cancel check and the removal of temporary files.
std::optional<int> PrepareRun(int argc, char** argv, std::FILE* input, bool inputIsTerminal, Invocation& invocation)
{
    if (auto ended = ParseCommandLine(argc, argv, invocation))
        return ended;
    InstallHooks(invocation.quiet);
    UseDefaultScript(invocation);
    if (auto ended = AskForOutput(invocation, input, inputIsTerminal))
        return ended;
    // Noted before ImagesFromScript can fill the list, so that only images from the command line
    // are sorted and the script's order is kept.
    const bool givenImages = !invocation.images.empty();
    if (auto ended = ImagesFromScript(invocation))
        return ended;
    if (givenImages && invocation.sort)
        std::sort(invocation.images.begin(), invocation.images.end());
    return std::nullopt;
}

int RunWeftmaker(int argc, char** argv, std::FILE* input, bool inputIsTerminal)
{
    ResetFailureShown();
    InstallHooks(false);
    Invocation invocation;
    std::optional<int> status = PrepareRun(argc, argv, input, inputIsTerminal, invocation);
    if (!status)
    {
        // A result of 0 is not enough: a failure message shown along the way also makes the exit
        // code a failure.
        const int result = RunStitch(invocation.images, invocation.output, invocation.script);
        status = result == 0 && !FailureShown() ? 0 : kFailureExitCode;
    }
    // A signal also ends the prompt's read early, which alone would look like an answered cancel.
    if (CancelRequested())
        status = kSignalExitCode;
    RemoveTemporaries();
    return *status;
}
}
