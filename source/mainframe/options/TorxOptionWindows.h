// The main window's options applied to its windows: the control-point magnifiers, the pages'
// help bars, the toolbar, the outside generator's menu items and the image tab bars (GUI
// thread only). Windows that are not built are skipped.
#pragma once

#include "TorxWindowOptions.h"

class wxFrame;
class wxMenu;
class wxWindow;

// Magnification, size, contrast and labels of the magnifiers of viewers 10113 and 10117.
void ApplyLoupeOptions(wxWindow& frame, const TorxLoupeOptions& loupe);

// Shows or hides the help text and rule at the top of each page, each in its sizer where its
// visibility differs; true when any changed.
bool ShowHelpBarControls(wxWindow& frame, bool show);

// Shows or hides the frame's toolbar and lays the frame out, only when its visibility
// differs; true when it did.
bool ShowFrameToolBar(wxFrame& frame, bool show);

// The two items of the outside control-point generator (10186, then 10395) stand before item
// 10033 exactly when show; true when they were inserted or removed.
bool ShowAutoPanoItems(wxMenu& controlPoints, bool show);

// The most rows of tabs the tab bars 10148, 10099 and 10068 show.
void SetImageTabRows(wxWindow& frame, int rows);
