// The file masks of the file dialogs: the image extensions the program reads and the filter
// texts built from extension lists.
#pragma once

#include <wx/string.h>

// "jpg,jpeg,jpe,tif,tiff,png,bmp", then the raw camera and the HDR extensions.
wxString GetImageFileExtensions();

// description + " (*.a,*.B)|*.a;*.b": the visible masks in their given case, the patterns in
// lower case; with addAllFiles the all-files entry follows. Empty list entries are skipped.
void BuildFileFilter(wxString& out, const wxString& description, const wxString& extensions, bool addAllFiles);
