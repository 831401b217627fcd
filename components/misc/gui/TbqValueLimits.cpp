#include "TbqValueLimits.h"

#include "TbqNumberText.h"
#include "TvkTranslation.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <climits>
#include <cmath>

namespace
{
wxString LimitMessage(const char* format, double limit)
{
    wxString text = TranslateText(wxString::FromUTF8(format));
    text.Replace("%.9g", FormatGeneral(limit, 9));
    return text;
}

int SaturateToInt(double value)
{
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
    if (hasMinimum && (minimumInclusive ? value < minimum : value <= minimum))
    {
        error = LimitMessage(minimumInclusive ? "值应该不少于 %.9g" : "值应该大于 %.9g", minimum);
        return false;
    }
    if (hasMaximum && (maximumInclusive ? value > maximum : value >= maximum))
    {
        error = LimitMessage(maximumInclusive ? "值应该不大于 %.9g" : "值应该少于 %.9g", maximum);
        return false;
    }
    return true;
}

bool ParseLinkInt(const wxString& text, int& value, wxString& error)
{
    long parsed = 0;
    if (!text.ToCLong(&parsed, 10) || parsed < INT_MIN || parsed > INT_MAX)
    {
        error = InvalidNumberMessage(text);
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

bool ParseLinkDouble(const wxString& text, double& value, wxString& error)
{
    double parsed = 0;
    if (!text.ToCDouble(&parsed) || !std::isfinite(parsed))
    {
        error = InvalidNumberMessage(text);
        return false;
    }
    value = parsed;
    return true;
}

int RoundToLinkInt(double value)
{
    return SaturateToInt(std::floor(value + 0.5));
}

int TruncateToLinkInt(double value)
{
    return SaturateToInt(std::trunc(value));
}

void ShowLinkError(const wxString& error)
{
    wxMessageBox(error, wxTheApp->GetAppName(), wxOK | wxICON_ERROR);
}
