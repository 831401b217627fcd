// Numbers to text and back with '.' as decimal point in every locale.
#include "TbqNumberText.h"

#include "TbqStringSplitting.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <optional>
#include <string>

namespace
{
locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// Number texts are ASCII; anything else cannot be a number.
std::optional<std::string> ToAscii(const wxString& text)
{
    std::string ascii;
    ascii.reserve(text.length());
    for (wxUniChar ch : text)
    {
        if (ch.GetValue() >= 0x80 || ch.GetValue() == 0)
            return std::nullopt;
        ascii.push_back(static_cast<char>(ch.GetValue()));
    }
    return ascii;
}

wxString InvalidText(const char* format, const wxString& text)
{
    // A blank text shows nothing in its message: the message says what is missing instead.
    if (TrimString(text).empty())
        return TranslateText(wxString::FromUTF8("缺少数值"));
    return wxString::Format(TranslateText(wxString::FromUTF8(format)), text);
}

[[noreturn]] void ThrowInvalidInt(const wxString& text)
{
    throw TvkException(InvalidText("%s 是不正确的整数值", text));
}

// Splits at blanks (several in a row act as one) and hands each token on.
template <class Consume>
void ForEachBlankSeparatedToken(const wxString& text, Consume consume)
{
    wxString rest = TrimString(text);
    if (rest.empty())
        return;
    for (;;)
    {
        const size_t blank = rest.find(' ');
        if (blank == wxString::npos)
        {
            consume(rest);
            return;
        }
        consume(rest.substr(0, blank));
        rest = rest.substr(blank + 1);
        size_t start = 0;
        while (start < rest.length() && IsWhiteSpace(rest[start]))
            ++start;
        rest = rest.substr(start);
    }
}
}

wxString InvalidDoubleText(const wxString& text)
{
    return InvalidText("%s 是不正确的浮点值", text);
}

void ThrowInvalidDouble(const wxString& text)
{
    throw TvkException(InvalidDoubleText(text));
}

wxString DoubleToString(double value)
{
    // to_chars with precision 16 in general form is "%.16g" in the C locale, and thread-safe.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
    return wxString(buffer, result.ptr - buffer);
}

wxChar GetDecimalSeparator()
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", 0.1);
    const char* p = buffer;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (!*p)
        return '.';
    const wxString rest(p, wxConvLibc);
    return rest.empty() ? static_cast<wxChar>(*p) : static_cast<wxChar>(rest[0].GetValue());
}

namespace
{
// to_chars writes what "%d" and "%u" write, without the formatting buffer wxString::Format
// allocates for every number (options files write one per key on each save).
template <typename Integer> wxString IntegerToString(Integer value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return wxString(buffer, result.ptr - buffer);
}
}

wxString UIntToString(unsigned value)
{
    return IntegerToString(value);
}

wxString IntToString(int value)
{
    return IntegerToString(value);
}

wxString BoolToString(bool flag)
{
    return wxString::Format("%d", flag ? 1 : 0);
}

wxString DoubleListToString(const std::vector<double>& values)
{
    wxString text;
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i)
            text += ' ';
        text += DoubleToString(values[i]);
    }
    return text;
}

int StringToInt(const wxString& text)
{
    const std::optional<std::string> ascii = ToAscii(TrimString(text));
    if (!ascii || ascii->empty())
        ThrowInvalidInt(text);
    errno = 0;
    char* end = nullptr;
    const long value = strtol_l(ascii->c_str(), &end, 10, CLocale());
    if (errno == ERANGE || end != ascii->c_str() + ascii->size() || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        ThrowInvalidInt(text);
    return static_cast<int>(value);
}

bool StringToBool(const wxString& text)
{
    return StringToInt(text) != 0;
}

double StringToDouble(const wxString& text)
{
    wxString trimmed = TrimString(text);
    // Under a locale that writes ',' older files may hold ','; '.' is read in every locale.
    const wxChar separator = GetDecimalSeparator();
    if (separator != '.')
        trimmed.Replace(wxString(separator), ".");
    const std::optional<std::string> ascii = ToAscii(trimmed);
    if (!ascii || ascii->empty() || ascii->find_first_of("xX") != std::string::npos)
        ThrowInvalidDouble(text);
    errno = 0;
    char* end = nullptr;
    const double value = strtod_l(ascii->c_str(), &end, CLocale());
    if (end != ascii->c_str() + ascii->size())
        ThrowInvalidDouble(text);
    // Overflow and underflow to zero are range errors; a subnormal result is kept so
    // that every text DoubleToString writes reads back. "nan" and "inf" are words the C
    // library reads, but no field of the system can work with what they stand for.
    if ((errno == ERANGE && value == 0.0) || !std::isfinite(value))
        ThrowInvalidDouble(text);
    return value;
}

void StringToIntSet(const wxString& text, std::set<int>& values)
{
    values.clear();
    ForEachBlankSeparatedToken(text, [&](const wxString& token) { values.insert(StringToInt(token)); });
}

void StringToDoubleList(const wxString& text, std::vector<double>& values)
{
    values.clear();
    ForEachBlankSeparatedToken(text, [&](const wxString& token) { values.push_back(StringToDouble(token)); });
}

wxString FormatGeneral(double value, int precision)
{
    // to_chars in general form with a precision is "%.<precision>g" in the C locale.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    return wxString(buffer, result.ptr - buffer);
}
