// What the windowed modes tell a test that runs the program as a real process: the descriptor
// the environment variable ORVEX_TEST_REPORT_FD names, inherited from the test, gets one line
// per event ("ready", "shown <page>", the text of a message box). Unset, nothing is written.
#pragma once

#include <wx/string.h>

// Writes the line (its line ends made blanks) and a line end, UTF-8; a descriptor that is not
// open, or a variable that is not a plain number, is ignored.
void ReportTestEvent(const wxString& line);
