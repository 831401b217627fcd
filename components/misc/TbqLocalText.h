// Conversions between texts and the local 8-bit encoding of consoles and C library messages (UTF-8).
#pragma once

#include <wx/string.h>

#include <string>

// Decodes UTF-8; every byte that does not belong to a valid sequence becomes U+FFFD,
// so that a message with a stray byte is still shown rather than lost.
wxString LocalTextToString(const std::string& bytes);

std::string StringToLocalText(const wxString& text);
