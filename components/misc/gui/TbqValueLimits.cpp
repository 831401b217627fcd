/*
 * Turns typed text into numbers, tests them against optional bounds and reports refusals in
 * translated messages. Parsing and checking only fill an error text and return false; showing it
 * is a separate step, done by ShowLinkError alone or by RefuseEntry, which also restores the box.
 * Both conversions from double to int end in one saturating helper.
 */
#include "TbqValueLimits.h"

#include "StrictNumbers.h"
#include "TbqMessageDialog.h"
#include "TbqNumberText.h"
#include "TvkTranslation.h"

#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>

namespace
{
wxString LimitMessage(const char* format, double limit)
{
    wxString text = TranslateText(wxString::FromUTF8(format));
    // Filled by replacement rather than printf, so a translation has to keep the literal %.9g.
    text.Replace("%.9g", FormatGeneral(limit, 9));
    return text;
}

int SaturateToInt(double value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it as for
    // values outside int.
    if (std::isnan(value))
        return 0;
    if (value <= INT_MIN)
        return INT_MIN;
    if (value >= INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}
}

wxString InvalidNumberMessage(const wxString& text)
{
    wxString message = TranslateText(wxString::FromUTF8("%s 是无效的数字"));
    message.Replace("%s", text);
    return message;
}

bool TbqValueLimits::Check(double value, wxString& error) const
{
    // An exclusive bound refuses equality: with an exclusive minimum of 0, 0 fails and 0.1 passes.
    // A passing value leaves error untouched.
    if (hasMinimum && (minimumInclusive ? value < minimum : value <= minimum))
        error = LimitMessage(minimumInclusive ? "值应该不少于 %.9g" : "值应该大于 %.9g", minimum);
    else if (hasMaximum && (maximumInclusive ? value > maximum : value >= maximum))
        error = LimitMessage(maximumInclusive ? "值应该不大于 %.9g" : "值应该少于 %.9g", maximum);
    else
        return true;
    if (namesRange && hasMinimum && minimumInclusive && hasMaximum && maximumInclusive)
    {
        wxString range = TranslateText(wxString::FromUTF8("允许的范围: %s 到 %s"));
        // Replaces only the first %s, so the minimum takes that place and the maximum the one
        // left.
        range.Replace("%s", FormatGeneral(minimum, 9), false);
        range.Replace("%s", FormatGeneral(maximum, 9), false);
        error += "\n" + range;
    }
    return false;
}

bool ParseLinkInt(const wxString& text, int& value, wxString& error)
{
    const std::optional<std::int64_t> parsed = platform::ReadWholeNumber(text.utf8_string(), INT_MIN, INT_MAX);
    if (!parsed)
    {
        error = InvalidNumberMessage(text);
        return false;
    }
    value = static_cast<int>(*parsed);
    return true;
}

bool ParseLinkDouble(const wxString& text, double& value, wxString& error)
{
    const std::optional<double> parsed = platform::ReadFiniteNumber(text.utf8_string());
    if (!parsed)
    {
        error = InvalidNumberMessage(text);
        return false;
    }
    value = *parsed;
    return true;
}

int RoundToLinkInt(double value)
{
    // Halves go up, below zero too: 2.5 gives 3, -2.5 gives -2.
    return SaturateToInt(std::floor(value + 0.5));
}

int TruncateToLinkInt(double value)
{
    return SaturateToInt(std::trunc(value));
}

void ShowLinkError(const wxString& error)
{
    // Over the window that holds the refused entry, which has the focus.
    wxWindow* focus = wxWindow::FindFocus();
    wxWindow* parent = focus ? wxGetTopLevelParent(focus) : wxTheApp->GetTopWindow();
    TbqMessageDialog box(parent, error, true, wxICON_ERROR);
    box.AddButton(TranslateText(wxString::FromUTF8("确定")), wxID_OK);
    box.Execute();
}

void FocusForMending(wxWindow* entry)
{
    entry->SetFocus();
    if (auto* text = dynamic_cast<wxTextEntry*>(entry))
        text->SelectAll();
}

// ChangeValue sends no text event, so putting previous back does not run the box's change
// handlers.
void RefuseEntry(wxTextCtrl* box, const wxString& previous, const wxString& error)
{
    // Shown before the message, which takes the focus from the box.
    box->ChangeValue(previous);
    ShowLinkError(error);
    FocusForMending(box);
}
