// Which window's event is being handled, for the crash dump: the window, its id and the id
// of its top-level window.
#pragma once

class wxEvtHandler;

// Ignored when null. Any handler is remembered; for a window also its id and, when its parent
// chain (the window itself first) reaches a top-level window, that window's id; otherwise the
// top-level id stays as it was.
void RegisterCrashDumpWindow(wxEvtHandler* handler);
// Forgets the handler; both ids become -1.
void ClearCrashDumpWindow();

// The id of the first top-level window on the parent chain, the window itself first; -1 when
// the chain ends without one. Window: anything with GetId, IsTopLevel and GetParent.
template <class Window>
int TopLevelWindowId(const Window* window)
{
    for (; window; window = window->GetParent())
        if (window->IsTopLevel())
            return window->GetId();
    return -1;
}
