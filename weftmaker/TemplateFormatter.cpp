// The template formatter.
#include "TemplateFormatter.h"

#include <cstdio>
#include <cstring>

namespace weft
{
namespace
{
// Far beyond any number or file name a viewer page shows; a template asking for more would
// only make the program allocate gigabytes.
constexpr int kMaxConversionLength = 1 << 20;

// One conversion formatted whole; nothing when the C library cannot format it (a width past
// its int range, which would otherwise drop the conversion from the text) or when the result
// would pass the cap.
template <typename Value>
std::optional<std::string> FormatOne(const std::string& conversion, Value value)
{
    const int length = std::snprintf(nullptr, 0, conversion.c_str(), value);
    if (length < 0 || length > kMaxConversionLength)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), conversion.c_str(), value);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// strchr finds the terminating NUL too: a NUL in a template would pass for a flag or a
// conversion, and the C library would then read a conversion cut short.
bool IsOneOf(char c, const char* set)
{
    return c != '\0' && std::strchr(set, c);
}
}

std::optional<std::string> FormatTemplate(const std::string& text, const std::vector<TemplateArgument>& arguments)
{
    std::string result;
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            result += text[i];
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.size() && IsOneOf(text[end], "-+ #0123456789."))
            ++end;
        if (end >= text.size())
            return std::nullopt;
        const char kind = text[end];
        if (kind == '%' && end == i + 1)
        {
            result += '%';
            i = end;
            continue;
        }
        const std::string conversion = text.substr(i, end - i + 1);
        if (next >= arguments.size())
            return std::nullopt;
        const TemplateArgument& argument = arguments[next++];
        std::optional<std::string> formatted;
        if (IsOneOf(kind, "aefgAEFG") && std::holds_alternative<double>(argument))
            formatted = FormatOne(conversion, std::get<double>(argument));
        else if (kind == 's' && std::holds_alternative<std::string>(argument))
            formatted = FormatOne(conversion, std::get<std::string>(argument).c_str());
        if (!formatted)
            return std::nullopt;
        result += *formatted;
        i = end;
    }
    return result;
}
}
