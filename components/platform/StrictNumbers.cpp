// Numbers typed by a person, read whole or not at all.
#include "StrictNumbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace platform
{
namespace
{
// The C locale's decimal point whatever the process's locale; made once, kept for the
// process's life.
locale_t CLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Whether the conversion took the whole text: a zero byte inside the text ends what the C
// library reads, and must not end the value.
bool TookWholeText(const std::string& text, const char* end)
{
    return end != text.c_str() && end == text.c_str() + text.size();
}
}

std::optional<std::int64_t> ReadWholeNumber(const std::string& text, std::int64_t lowest, std::int64_t highest)
{
    char* end = nullptr;
    errno = 0;
    const long long value = ::strtoll_l(text.c_str(), &end, 10, CLocale());
    if (!TookWholeText(text, end) || errno == ERANGE || value < lowest || value > highest)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<double> ReadFiniteNumber(const std::string& text)
{
    char* end = nullptr;
    // A number beyond the range reads as an infinity; one too small to be told from 0 reads as
    // what it rounds to.
    const double value = ::strtod_l(text.c_str(), &end, CLocale());
    if (!TookWholeText(text, end) || !std::isfinite(value))
        return std::nullopt;
    return value;
}
}
