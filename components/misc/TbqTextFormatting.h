// Byte sizes, padded integers, exposure times, fractions and integer lists as the windows
// show them; numbers use '.' as decimal point in every locale.
#pragma once

#include <wx/string.h>

#include <vector>

// Below 1000 bytes in "bytes", else in "kB", "MB" or "GB" (1024 each, GB beyond), with at
// most two decimals: 1536 gives "1.5 kB".
wxString FormatByteSize(double bytes);
// Digits of |value| padded with '0' to width, then '-' for a negative value: -7, 3 gives "-007".
wxString FormatIntPadded(int value, int width);
// "1/250" where the time is the reciprocal of a whole number at that many significant
// digits, else the time itself ("2.5", "30"); empty for 0 and below.
wxString FormatExposureTime(double seconds, int significantDigits);
// "a/b" gives a / b, a plain number itself; both parts trimmed. False, with value untouched,
// when a part is not a number or b is 0.
bool ParseFraction(const wxString& text, double& value);
// The one-character text U+00B0.
wxString DegreeSymbol();
// Whole days from 1970-01-01 00:00 UTC to now.
int DaysSinceEpoch();
// The text without the suffix when it ends with it, letter case ignored; else unchanged.
wxString RemoveSuffixIgnoringCase(const wxString& text, const wxString& suffix);
// Appends the integers of a comma-separated list; a final comma is ignored. An item that is
// not a whole number, an empty one included, throws "<item> 是不正确的整数值".
void ParseIntList(const wxString& text, std::vector<int>& values);
