// The check before the output file is shown, opened or dragged: a name must be chosen and the
// file must exist.
#pragma once

#include <wx/string.h>

// Throws the TvkException that asks to create the panorama first when path is empty or names no
// existing file.
void CheckOutputFileExists(const wxString& path);
