// The button row the settings dialogs end with.
#pragma once

#include <initializer_list>
#include <utility>

class wxDialog;
class wxSizer;

// Adds a row of buttons (id, UTF-8 label), right-aligned, below everything else of sizer.
void AddButtonRow(wxDialog* dialog, wxSizer* sizer, std::initializer_list<std::pair<int, const char*>> buttons);
// The row of "确定" (wxID_OK) and "取消(&C)" (wxID_CANCEL).
void AddOkCancelRow(wxDialog* dialog, wxSizer* sizer);
