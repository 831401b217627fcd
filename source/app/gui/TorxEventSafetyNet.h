// The safety net of the windowed modes around every event handler.
#pragma once

#include <functional>

class wxEvtHandler;

// Runs call (one handler on its event) with the handler registered for the crash dump and
// error logs thrown: TvkAbort ends silently, a TvkException shows its message in an error
// box, a failed allocation and other standard exceptions their fixed or decoded texts.
// Exceptions of other types pass on to the crash dump. For SetEventSafetyNet.
void RunInEventSafetyNet(wxEvtHandler* handler, const std::function<void()>& call);
