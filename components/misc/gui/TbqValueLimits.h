// The number rules of controls bound to values: C-locale parsing within int32 and finite
// doubles, limits with their messages, and the error box.
#pragma once

#include <wx/string.h>

struct TbqValueLimits
{
    double minimum = 0;
    bool hasMinimum = false;
    bool minimumInclusive = false;
    double maximum = 0;
    bool hasMaximum = false;
    bool maximumInclusive = false;
    // With both limits inclusive, the message also names the whole range on a second line.
    bool namesRange = false;

    // False with the message naming the first limit broken, the lower one tested first.
    bool Check(double value, wxString& error) const;
};

// A base-10 whole number in int32 with '.'-free C rules (leading blanks allowed, nothing
// after it); false with "%s 是无效的数字" filled with the text.
bool ParseLinkInt(const wxString& text, int& value, wxString& error);
// A finite number with '.' as decimal point whatever the locale; false as above.
bool ParseLinkDouble(const wxString& text, double& value, wxString& error);
// floor(x + 0.5), NaN giving 0 and values outside int32 saturated.
int RoundToLinkInt(double value);
// x truncated, with the same saturation.
int TruncateToLinkInt(double value);
// The program's error box (TbqMessageDialog, captioned with the application's name) with OK,
// over the window of the focused control.
void ShowLinkError(const wxString& error);
