// The warning question with OK and Cancel that project operations ask before they go on.
// The user interface installs the dialog that asks it.
#pragma once

#include <wx/string.h>

// True when the user answered OK.
using TorxWarningFunction = bool (*)(const wxString& text);

// Replaces the installed question (null: none); returns the one installed before.
TorxWarningFunction SetWarningFunction(TorxWarningFunction function);

// Returns when the user answers OK; any other answer, and a missing question, throw TvkAbort.
void WarnOkCancelOrAbort(const wxString& text);
