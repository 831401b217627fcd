// Opening web pages from links in the program's windows, through one replaceable opener.
#pragma once

#include <wx/string.h>

#include <functional>

using TbqWebPageOpener = std::function<void(const wxString& address)>;

// Replaces the opener (an empty one restores the default, the desktop's viewer) and returns
// the one installed before.
TbqWebPageOpener SetWebPageOpener(TbqWebPageOpener opener);

// Hands an http, https or mailto address (scheme in any letter case) to the opener and
// returns true; any other address is opened by nobody: a link in a page must not run local
// programs or files.
bool OpenWebPage(const wxString& address);
