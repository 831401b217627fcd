// Small fields of Photoshop documents: counted names and the size limit of the classic form.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>

class Tvk64BitStream;

// A length byte, the text in the legacy code page (at most 255 bytes, cut between characters),
// then zero bytes until the total is a multiple of n (n below 1 counts as 1).
std::string PSDCountedString(const wxString& text, int n);
void PSDWriteCountedString(Tvk64BitStream& stream, const wxString& text, int n);

// Throws the 4 GB message of classic files when value is 2^32 or more.
void PSDCheck4GB(std::int64_t value);
