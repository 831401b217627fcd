// Numbers typed by a person (a command-line value, a dialog's field) read whole or not at
// all: nothing after the number, no prefix taken for the value, no silent saturation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform
{
// A base-10 whole number (leading blanks and a sign allowed, nothing after it) within
// lowest .. highest; nothing for any other text.
std::optional<std::int64_t> ReadWholeNumber(const std::string& text, std::int64_t lowest, std::int64_t highest);

// A finite number with '.' as decimal point whatever the locale (leading blanks and a sign
// allowed, nothing after it); nothing for any other text, for "nan", "inf" and for a number
// beyond the double range.
std::optional<double> ReadFiniteNumber(const std::string& text);
}
