// The translation of a text the sources hold in UTF-8.
#pragma once

#include "TvkTranslation.h"

#include <wx/string.h>

inline wxString TranslateUtf8(const char* utf8)
{
    return TranslateText(wxString::FromUTF8(utf8));
}
