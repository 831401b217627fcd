// The filter texts of the file dialogs, built from extension lists.
#pragma once

#include <wx/string.h>

// description + " (*.a,*.B)|*.a;*.b": the visible masks in their given case, the patterns in
// lower case; with addAllFiles the all-files entry follows. Empty list entries are skipped.
void BuildFileFilter(wxString& out, const wxString& description, const wxString& extensions, bool addAllFiles);
