// The help buttons of the dialogs: the page they ask for goes to whoever shows the help book.
#pragma once

#include <wx/string.h>

using TorxHelpPageFunction = void (*)(const wxString& page);

// Replaces the installed viewer (null: none); returns the one installed before.
TorxHelpPageFunction SetHelpPageFunction(TorxHelpPageFunction function);
// Shows the page of the help book; nothing happens while no viewer is installed.
void RequestHelpPage(const wxString& page);
