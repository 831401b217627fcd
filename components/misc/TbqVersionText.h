// Dotted version texts a.b.c.d and their 64-bit value of 16 bits per part.
#pragma once

#include <wx/string.h>

#include <cstdint>

// Digits accumulate, '.' ends a part, at most four parts, anything else ends
// the parse; 0 for an empty text. Parts are kept to their low 16 bits.
std::uint64_t ParseVersionString(const wxString &text);
// "a.b.c.d".
wxString FormatVersion(std::uint64_t version);
