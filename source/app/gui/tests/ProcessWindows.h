// The top-level windows of another process on this display, found by the process id the
// toolkit puts on them (_NET_WM_PID), for tests that run the program as a process of its own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The ids of its mapped top-level windows; empty without a display.
std::vector<unsigned long> TopWindowsOf(pid_t pid);

// Asks each of them to close, as a window manager's close box does (WM_DELETE_WINDOW); returns
// how many were asked.
int CloseTopWindowsOf(pid_t pid);

// The title a window shows (_NET_WM_NAME, UTF-8); empty without a display or a title.
std::string WindowTitle(unsigned long window);

// Under a window manager: the windows it manages for the process, bottom to top as it stacks
// them (_NET_CLIENT_LIST_STACKING); empty without a display or a manager.
std::vector<unsigned long> ManagedWindowsOf(pid_t pid);

// The window's owner (WM_TRANSIENT_FOR), or 0 when it has none.
unsigned long OwnerOf(unsigned long window);
