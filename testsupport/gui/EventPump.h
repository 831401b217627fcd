// Driving the toolkit's events from a test, with every wait bounded.
#pragma once

#include <functional>

class wxWindow;

// Dispatches what is pending (X events, queued and posted events), then idle and update-UI
// processing as the program's loop does, until condition holds. Past the bound the running
// test fails, naming what, and false is returned.
bool PumpUntil(const std::function<bool()>& condition, const char* what = "the awaited condition");

// Dispatches until nothing is pending any more (bounded like PumpUntil); nothing without a
// display.
void PumpPending();

// Raises the window's top-level window, gives the window the focus and waits until the
// toolkit reports it focused.
bool FocusOn(wxWindow* window);
