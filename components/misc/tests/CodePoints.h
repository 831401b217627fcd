// Texts built from code points, for tests of escaping and encoding.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <initializer_list>

inline wxString FromCodePoints(std::initializer_list<std::uint32_t> codePoints)
{
    wxString text;
    for (std::uint32_t codePoint : codePoints)
        text += wxUniChar(codePoint);
    return text;
}
