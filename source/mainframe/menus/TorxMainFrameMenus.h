// The main window's bars: the eight menus of the menu bar, the toolbar and the status bar, and the output-size
// popup menu of the create-panorama page.
#pragma once

#include "TorxPopupMenus.h"

class wxFrame;
class wxMenu;

// The menus the frame reaches later: the File menu (its recent-projects and templates submenus are found by
// the ids 10688 and 10314), the Control points menu and the Help menu. The menu bar owns them.
struct TorxMainFrameMenus
{
    wxMenu* file = nullptr;
    wxMenu* controlPoints = nullptr;
    wxMenu* help = nullptr;
};

// Gives frame its menu bar, then its toolbar (id 10002) and its one-field status bar (id 10003). No item and no
// tool carries a help text: the window options apply those later by id.
TorxMainFrameMenus CreateMainFrameBars(wxFrame& frame);
