// The one translation hook of every user-visible text.
#include "TvkTranslation.h"

#include <wx/translation.h>

wxString TranslateText(const wxString& text)
{
    const wxString& translated = wxGetTranslation(text);
    // A catalogue entry with an empty translation would hide the message; keep the original.
    return translated.empty() ? text : translated;
}
