// The help buttons of the dialogs: the page they ask for goes to the help viewer (ShowHelpPage),
// or to whatever a test installs in its place.
#pragma once

#include <wx/string.h>

using TorxHelpPageFunction = void (*)(const wxString& page);

// Replaces the installed viewer (null: none); returns the one installed before.
TorxHelpPageFunction SetHelpPageFunction(TorxHelpPageFunction function);
// Shows the page of the help book in the installed viewer; nothing happens with none.
void RequestHelpPage(const wxString& page);
