// The main window's keyboard shortcuts: those its menus give the tool windows, and the zoom keys of its own.
#pragma once

#include <wx/accel.h>

#include <vector>

class wxFrame;
class wxMenuBar;

// The accelerators of the menu labels, menu by menu and item by item, submenus included, without zoom in and
// zoom out: the tool windows zoom their own views with those keys.
std::vector<wxAcceleratorEntry> CollectForwardedAccelerators(const wxMenuBar& menuBar);

// Gives frame its table of the four keypad and main-keyboard plus and minus keys with Ctrl, which zoom in and
// out beside the keys the menu labels name.
void InstallZoomAccelerators(wxFrame& frame);
