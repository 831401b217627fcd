// Releasing process-wide GUI objects while wxWidgets still runs.
#pragma once

#include <functional>

// Runs release when wxWidgets shuts down (modules' exit, before the toolkit goes), latest
// registration first. For lazily built bitmaps and fonts kept for the whole run: destroyed at
// static destruction, after GTK is gone, they would crash the program at exit. GUI thread only.
void ReleaseAtGuiShutdown(std::function<void()> release);
