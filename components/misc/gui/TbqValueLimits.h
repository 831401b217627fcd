// The number rules of controls bound to values: C-locale parsing within int32 and finite
// doubles, limits with their messages, the error box and the refused entry put back.
#pragma once

#include <wx/string.h>

class wxTextCtrl;
class wxWindow;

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

// "%s 是无效的数字" filled with the text: the refusal of a text that is no number.
wxString InvalidNumberMessage(const wxString& text);
// A base-10 whole number in int32 with '.'-free C rules (leading blanks allowed, nothing
// after it); false with InvalidNumberMessage of the text.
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
// The focus to a refused entry, its text selected for the user to mend.
void FocusForMending(wxWindow* entry);
// Refuses what the box holds: it shows previous (what it held before the entry) again, the
// error box follows, and the box is focused for mending.
void RefuseEntry(wxTextCtrl* box, const wxString& previous, const wxString& error);
