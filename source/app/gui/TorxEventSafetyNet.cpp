// The safety net of the windowed modes around every event handler.
#include "TorxEventSafetyNet.h"

#include "TbqCrashDumpWindow.h"
#include "TbqMessageBoxes.h"
#include "TorxErrorLogScope.h"
#include "TorxRunCatching.h"

void RunInEventSafetyNet(wxEvtHandler* handler, const std::function<void()>& call)
{
    RegisterCrashDumpWindow(handler);
    const TvkJobOutcome outcome = RunCatchingFailures(
        [&] {
            TorxErrorLogScope errorsThrow;
            call();
        },
        OutOfMemoryText());
    if (!outcome.error.empty())
        ShowErrorMessage(outcome.error);
    ClearCrashDumpWindow();
}
