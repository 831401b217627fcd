// Registering the window of the handled event with the crash handler's diagnostics block.
#include "TbqCrashDumpWindow.h"

#include "CrashHandler.h"

#include <wx/window.h>

void RegisterCrashDumpWindow(wxEvtHandler* handler)
{
    if (!handler)
        return;
    platform::TvkCrashDiagnostics& diagnostics = platform::GetCrashDiagnostics();
    // Both ids start from what is registered now. A handler that is not a window has no ids of its
    // own, and the call below always passes both, so the earlier ones are handed back unchanged.
    int windowId = diagnostics.windowId.load(std::memory_order_relaxed);
    int topLevelId = diagnostics.topLevelWindowId.load(std::memory_order_relaxed);
    if (const auto* window = dynamic_cast<const wxWindow*>(handler))
    {
        windowId = window->GetId();
        if (const int found = TopLevelWindowId(window); found != -1)
            topLevelId = found;
    }
    platform::RegisterCrashDumpObject(handler, windowId, topLevelId);
}

void ClearCrashDumpWindow()
{
    platform::ClearCrashDumpObject();
}
