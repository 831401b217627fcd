// A number's text shortened to the room of its column without ever reading as another number.
#pragma once

#include <wx/string.h>

#include <functional>

// How wide a text is, in the caller's unit: pixels of a font, or characters.
using TbqTextWidth = std::function<int(const wxString&)>;

// The text of a number as a column with room for width units shows it. A text that fits, and
// one that is no finite number written with '.' as decimal point, comes back as it is. A
// number that does not fit is rounded instead of cut, so that no mantissa loses its exponent:
// 1. in fixed point with the most decimals that fit ("-0.00001", "0.00", "1234.6", "-0");
//    rounding keeps the sign, so a small negative value reads "-0.00";
// 2. when even its integer part does not fit, in scientific form with the most mantissa
//    digits that fit, exponent included ("1.2e+08", "1e+08");
// 3. when not even that fits, or the number is beyond a double's range ("1e-400"), as many
//    '#' as fit, at least one: a spreadsheet's sign for a number too wide for its cell.
// Never more digits than the text itself holds.
wxString FitNumberText(const wxString& text, int room, const TbqTextWidth& width);
