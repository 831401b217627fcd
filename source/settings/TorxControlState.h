// Setting a child control's enabled and check state by its id.
#pragma once

class wxWindow;

// Finds the control of that id among the window's descendants; when asked, enables or
// disables it and, when asked, ticks or clears it (check boxes, radio buttons and toggle
// buttons; other controls have no check state). No control of the id: nothing happens.
void SetControlState(wxWindow* window, int id, bool setEnabled, bool enabled, bool setCheck, bool checkState);
