// The submenu of recently opened projects in the main window's menu bar.
#pragma once

#include <wx/arrstr.h>

class wxMenuBar;

// The submenu of item kRecentMenuItem.
constexpr int kRecentMenuItem = 10688;
// Entry i of the list is item kFirstRecentProjectItem + i; kMaxRecentProjectItems ids are kept
// for them.
constexpr int kFirstRecentProjectItem = 9900;
constexpr int kMaxRecentProjectItems = 10;

// Replaces every item of the recent submenu by the first kMaxRecentProjectItems paths, each
// shown as it is ('&' doubled, so that it stays a character rather than a mnemonic). Nothing
// when the menu bar has no such submenu.
void RebuildRecentMenu(wxMenuBar& menuBar, const wxArrayString& recentFiles);
