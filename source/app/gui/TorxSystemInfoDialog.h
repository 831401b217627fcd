// The system information dialog of the Help menu.
#pragma once

class TorxDataUnit;
class wxWindow;

// GetSystemInfoText of the data unit in the multi-line text dialog, titled "系统信息".
void ShowSystemInfo(wxWindow* parent, TorxDataUnit& dataUnit);
