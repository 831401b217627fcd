// Byte sizes, padded integers, exposure times, fractions and integer lists as the windows
// show them; numbers use '.' as decimal point in every locale.
#include "TbqTextFormatting.h"

#include "TbqNumberText.h"
#include "TbqNumeric.h"
#include "TbqStringSplitting.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace
{
// "%g" in the C locale, whatever the user's locale.
wxString FormatShortest(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return wxString(buffer, result.ptr - buffer);
}

// The decimal places x still needs when cut to digits significant digits. Multiplying by
// ten is not exact in binary, so "is whole" allows for the error it accumulates.
int DecimalsNeeded(double x, int digits)
{
    const double exponent = std::floor(std::log10(x));
    const double scale = std::pow(10.0, digits - exponent - 1);
    double fraction = std::floor((x - std::floor(x)) * scale + 0.5) / scale;
    constexpr int kMostDecimals = 20;
    int count = 0;
    while (count < kMostDecimals && std::fabs(std::floor(fraction + 0.5) - fraction) > 1e-9 * std::max(1.0, fraction))
    {
        fraction *= 10;
        ++count;
    }
    return count;
}
}

wxString FormatByteSize(double bytes)
{
    const char* const units[] = {"kB", "MB", "GB"};
    const char* unit = "bytes";
    double value = bytes;
    if (bytes >= 1000)
        for (const char* larger : units)
        {
            value /= 1024;
            unit = larger;
            if (value < 1000)
                break;
        }
    return FormatShortest(std::floor(value * 100 + 0.5) / 100) + " " + TranslateText(unit);
}

wxString FormatIntPadded(int value, int width)
{
    wxString digits = wxString::Format("%lld", std::llabs(static_cast<long long>(value)));
    if (static_cast<int>(digits.length()) < width)
        digits.Prepend(wxString(wxUniChar('0'), width - digits.length()));
    return value < 0 ? "-" + digits : digits;
}

wxString FormatExposureTime(double seconds, int significantDigits)
{
    if (!(seconds > 0))
        return wxString();
    if (DecimalsNeeded(seconds, significantDigits) > 0 && DecimalsNeeded(1 / seconds, significantDigits) == 0)
        return "1/" + FormatShortest(RoundToSignificantDigits(1 / seconds, significantDigits, true));
    return FormatShortest(RoundToSignificantDigits(seconds, significantDigits, true));
}

bool ParseFraction(const wxString& text, double& value)
{
    try
    {
        const size_t slash = text.find('/');
        const double result = slash == wxString::npos
                                  ? StringToDouble(text)
                                  : StringToDouble(text.Left(slash)) / StringToDouble(text.Mid(slash + 1));
        // "nan", "inf" and a zero or tiny denominator read as numbers but give none.
        if (!std::isfinite(result))
            return false;
        value = result;
        return true;
    }
    catch (const TvkException&)
    {
        return false;
    }
}

wxString DegreeSymbol()
{
    return wxString(wxUniChar(0xB0));
}

int DaysSinceEpoch()
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return static_cast<int>(milliseconds.count() / 60000 / 1440);
}

wxString RemoveSuffixIgnoringCase(const wxString& text, const wxString& suffix)
{
    if (suffix.length() > text.length() || text.Right(suffix.length()).Lower() != suffix.Lower())
        return text;
    return text.Left(text.length() - suffix.length());
}

void ParseIntList(const wxString& text, std::vector<int>& values)
{
    std::vector<wxString> items;
    SplitCommaList(text, items, true);
    for (const wxString& item : items)
        values.push_back(StringToInt(item));
}
