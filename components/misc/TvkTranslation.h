// The one translation hook of every user-visible text.
#pragma once

#include <wx/string.h>

// The current locale's translation of text; the text itself when no catalogue has it.
wxString TranslateText(const wxString& text);
