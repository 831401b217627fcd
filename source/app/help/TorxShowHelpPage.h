// Showing a page of the help book: in this user's running help viewer, else in a new one.
#pragma once

#include <wx/string.h>

#include <vector>

// The page a viewer started without one shows: the book's contents.
inline constexpr char kHelpContentsPage[] = "introduction.htm";

// Asks this user's running help viewer to show the page: true when one took it. Any name is
// handed over, whatever its length; the viewer shows only pages of the book and says so for
// anything else.
bool HandHelpPageToRunningViewer(const wxString& page);

// Asks the running help viewer to show the page and returns its answer (0); when none
// answers, starts the program (GetProgramPath) as a new viewer with "-help" and the page and
// returns 1, or -1 when that fails too. A page that is not a bare name of the book
// (IsHelpPageName) is shown nowhere: -1.
int ShowHelpPage(const wxString& page);
