// The project's panorama projection codes 0 to 12 and their words in project files,
// script lines and the tone-mapping text.
#pragma once

#include <wx/string.h>

// The code of a word of the table (exact match); 2 (equirectangular) for any other word.
int ParseProjectionName(const wxString& word);
// The word of a code; an empty text for codes outside 0 to 12.
wxString FormatProjectionName(int code);
