// Numbers rounded to the room of their column.
#include "TbqFittedNumber.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace
{
// Every double in fixed point with all the decimals of its shortest form: at most 309
// integer digits or 324 decimals, a sign and a point.
constexpr std::size_t kRenderingSize = 1100;

// What the whole text writes, '.' as decimal point: a finite number (value), a number beyond a
// double's range either way (no value), or no number at all.
struct ParsedNumber
{
    bool isNumber = false;
    std::optional<double> value;
};

ParsedNumber ParseNumber(const wxString& text)
{
    const std::string ascii = text.utf8_string();
    const char* const end = ascii.data() + ascii.size();
    double value = 0.0;
    const auto [stop, error] = std::from_chars(ascii.data(), end, value);
    if (ascii.empty() || stop != end)
        return {};
    if (error == std::errc::result_out_of_range)
        return {true, std::nullopt};
    if (error != std::errc() || !std::isfinite(value))
        return {};
    return {true, value};
}

// The value in the format with that many decimals, or in its shortest form that reads back as
// the value when decimals is negative.
wxString Render(double value, std::chars_format format, int decimals)
{
    std::array<char, kRenderingSize> buffer;
    char* const first = buffer.data();
    char* const last = first + buffer.size();
    const std::to_chars_result result = decimals < 0 ? std::to_chars(first, last, value, format)
                                                     : std::to_chars(first, last, value, format, decimals);
    return wxString(first, result.ptr - first);
}

// The decimals of the value's shortest form in the format: more would show digits the text
// never held.
int ShortestDecimals(double value, std::chars_format format)
{
    const wxString shortest = Render(value, format, -1);
    const int point = shortest.Find('.');
    if (point == wxNOT_FOUND)
        return 0;
    const int exponent = shortest.Find('e');
    return (exponent == wxNOT_FOUND ? static_cast<int>(shortest.length()) : exponent) - point - 1;
}

// The value in the format with the most decimals that fit; none when not even 0 decimals fit.
// One decimal more never makes a narrower text, so the search halves the range.
std::optional<wxString> MostDecimalsThatFit(double value, std::chars_format format, int room,
                                            const TbqTextWidth& width)
{
    wxString best = Render(value, format, 0);
    if (width(best) > room)
        return std::nullopt;
    int fitting = 0;
    int tooMany = ShortestDecimals(value, format) + 1;
    while (tooMany - fitting > 1)
    {
        const int middle = fitting + (tooMany - fitting) / 2;
        const wxString text = Render(value, format, middle);
        if (width(text) <= room)
        {
            fitting = middle;
            best = text;
        }
        else
            tooMany = middle;
    }
    return best;
}
}

wxString FitNumberText(const wxString& text, int room, const TbqTextWidth& width)
{
    if (width(text) <= room)
        return text;
    const ParsedNumber number = ParseNumber(text);
    if (!number.isNumber)
        return text;
    if (number.value)
        for (const std::chars_format format : {std::chars_format::fixed, std::chars_format::scientific})
            if (std::optional<wxString> rounded = MostDecimalsThatFit(*number.value, format, room, width))
                return *rounded;
    // Each '#' takes at least one unit of the room.
    wxString hashes = "#";
    while (static_cast<int>(hashes.length()) < room && width(hashes + '#') <= room)
        hashes += '#';
    return hashes;
}
