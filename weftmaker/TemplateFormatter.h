// Viewer templates: printf-like texts whose conversions must match the fixed arguments.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace weft
{
using TemplateArgument = std::variant<double, std::string>;

// The formatted text; nothing when a conversion is not one of a, e, f, g (a double), s (a
// string) or "%%" with flags, width and precision digits, when its type does not match the
// argument in its place, or when there are more conversions than arguments.
std::optional<std::string> FormatTemplate(const std::string& text, const std::vector<TemplateArgument>& arguments);
}
