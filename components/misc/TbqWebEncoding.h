// Encoding of texts for URLs, query strings and HTML.
#pragma once

#include <wx/string.h>
#include <wx/strconv.h>

#include <cstddef>
#include <cstdint>
#include <map>

// Blank → '+', letters, digits and !$'()*-._ unchanged, other bytes "%XX".
wxString UrlEncode(const std::uint8_t* bytes, std::size_t count);
// Converts character by character with the conversion (skipping characters it cannot encode), then UrlEncode.
wxString UrlEncodeString(const wxString& text, const wxMBConv& conversion);
// '+' → blank, "%XX" → the one code unit XX; a '%' among the last two characters stays.
wxString UrlDecode(const wxString& text);
wxString HtmlEscape(const wxString& text);
// "a=1&b=2" into a map, values URL-decoded, the last of repeated keys winning.
void ParseQueryString(const wxString& text, std::map<wxString, wxString>& values);
