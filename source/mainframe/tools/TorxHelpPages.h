// The help page of each notebook page of the main window, shown by F1.
#pragma once

#include <wx/string.h>

// The page's file of the help book; "introduction.htm" for an id without a page of its own.
wxString GetHelpPageForPage(int pageId);
