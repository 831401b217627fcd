// Driving the toolkit's events from a test, with every wait bounded.
#pragma once

#include <functional>

class wxWindow;

// How long a wait of the window tests goes on without what it waits for (or, where it can
// tell, without anything happening) before it calls it a hang: what a quiet machine does within
// a second or two, with room for one many times slower, under the sanitizers with every core busy.
inline constexpr int kHangMilliseconds = 30000;

// Dispatches what is pending (X events, queued and posted events), then idle and update-UI
// processing as the program's loop does, until condition holds. Past the bound the running
// test fails, naming what, and false is returned.
bool PumpUntil(const std::function<bool()>& condition, const char* what = "the awaited condition");

// Dispatches until nothing is pending any more, a timer that ticked already and is due again
// aside (bounded like PumpUntil); nothing without a display.
void PumpPending();

// Raises the window's top-level window, gives the window the focus and waits until the
// toolkit reports it focused.
bool FocusOn(wxWindow* window);
