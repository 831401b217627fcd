// The program's dialog that shows a long text for reading and copying.
#pragma once

#include <wx/string.h>

class wxWindow;

// Modal, 500 x 400: the label above the text, which is read-only but selectable, and OK.
void ShowMultiLineTextDialog(wxWindow* parent, const wxString& title, const wxString& label, const wxString& text);
