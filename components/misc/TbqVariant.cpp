// The typed option value of the configuration store: Int, Double, Bool or String.
#include "TbqVariant.h"

#include "TbqNumberText.h"
#include "TvkRounding.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace
{
// These are the six characters isspace accepts in the C locale: the blank and codes 9 to 13. Wider
// Unicode blanks, such as U+00A0, end the parse instead.
bool IsCSpace(wxUniChar ch)
{
    const auto value = ch.GetValue();
    return value == ' ' || (value >= '\t' && value <= '\r');
}

bool IsDigit(wxUniChar ch)
{
    return ch.GetValue() >= '0' && ch.GetValue() <= '9';
}

// strtol on a 32-bit long: white space, a sign, digits; out-of-range values saturate.
int LeadingInteger(const wxString& text)
{
    auto it = text.begin();
    while (it != text.end() && IsCSpace(*it))
        ++it;
    bool negative = false;
    if (it != text.end() && (*it == '+' || *it == '-'))
        negative = *it++ == '-';
    // The magnitude is capped at INT_MAX + 1 after each digit, so 64 bits suffice for any number
    // of digits.
    std::int64_t magnitude = 0;
    for (; it != text.end() && IsDigit(*it); ++it)
        magnitude = std::min<std::int64_t>(magnitude * 10 + ((*it).GetValue() - '0'), std::int64_t{INT_MAX} + 1);
    // The cap, 2147483648, is a valid magnitude only when negated; a positive text needs the
    // second cap, so "2147483648" gives 2147483647.
    if (negative)
        return static_cast<int>(-magnitude);
    return static_cast<int>(std::min<std::int64_t>(magnitude, INT_MAX));
}

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// The leading number as StringToDouble reads numbers: the locale's separator counts as
// '.', and hexadecimal forms are not numbers (their leading "0" is).
double LeadingNumber(const wxString& text)
{
    const wxChar separator = GetDecimalSeparator();
    std::string ascii;
    for (wxUniChar ch : text)
    {
        // Both '.' and the separator count: where it is a comma, "1,5" and "1.5" both give 1.5.
        wxUniChar c = ch == separator ? wxUniChar('.') : ch;
        // Stopping at 'x' leaves "0" of "0x1F"; strtod_l would otherwise read 31.
        if (c.GetValue() == 0 || c.GetValue() >= 0x80 || c == 'x' || c == 'X')
            break;
        ascii.push_back(static_cast<char>(c.GetValue()));
    }
    return strtod_l(ascii.c_str(), nullptr, CLocale());
}

template <class T>
int Sign(T first, T second)
{
    return first < second ? -1 : second < first ? 1 : 0;
}

// Code points in UTF-16 order: supplementary ones travel as surrogates, below U+E000.
std::uint32_t Utf16Rank(std::uint32_t codePoint)
{
    // Lifts U+E000 to U+FFFF above U+10FFFF. U+FF01 becomes 0x20FF01 and so sorts after U+1F600,
    // whose first surrogate is 0xD83D.
    if (codePoint >= 0xE000 && codePoint <= 0xFFFF)
        return codePoint + 0x200000;
    return codePoint;
}
}

int TbqVariant::AsInt() const
{
    switch (m_Kind)
    {
    case Int:
    case Bool:
        return m_Integer;
    case Double:
        // The narrowing to float comes first, so 16777217.0 already becomes 16777216 before it is
        // rounded.
        return RoundToInt(static_cast<float>(m_Number));
    case String:
        return LeadingInteger(m_Text);
    }
    return 0;
}

double TbqVariant::AsDouble() const
{
    switch (m_Kind)
    {
    case Int:
    case Bool:
        return m_Integer;
    case Double:
        return m_Number;
    case String:
        return LeadingNumber(m_Text);
    }
    return 0;
}

wxString TbqVariant::ToString() const
{
    switch (m_Kind)
    {
    case Int:
    case Bool:
        return IntToString(m_Integer);
    case Double:
        return DoubleToString(m_Number);
    default:
        return m_Text;
    }
}

// The kind asked for decides, not the kinds stored: Int 10 against String "9" is positive as Int
// but negative as String, where '1' sorts before '9'.
int TbqVariant::Compare(const TbqVariant& other, int kind) const
{
    if (kind == Double)
    {
        const double mine = AsDouble();
        const double theirs = other.AsDouble();
        return std::isnan(mine) || std::isnan(theirs) ? 0 : Sign(mine, theirs);
    }
    if (kind == String)
        return CompareUtf16(ToString(), other.ToString());
    return Sign(AsInt(), other.AsInt());
}

int CompareUtf16(const wxString& first, const wxString& second)
{
    auto a = first.begin();
    auto b = second.begin();
    for (; a != first.end() && b != second.end(); ++a, ++b)
    {
        const int order = Sign(Utf16Rank((*a).GetValue()), Utf16Rank((*b).GetValue()));
        if (order != 0)
            return order;
    }
    // At least one text has ended here. The one with characters left is the greater: "ab" against
    // "abc" compares false with true and gives -1.
    return Sign(a != first.end(), b != second.end());
}
