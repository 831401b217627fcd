// Path rules.
#include "PathRules.h"

#include <cstdio>

namespace weft
{
namespace
{
std::size_t NameStart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // A bare file name has no slash and starts at 0, so the folder part is empty.
    return slash == std::string::npos ? 0 : slash + 1;
}

// Where the file name's extension starts, or the path's end.
std::size_t ExtensionStart(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    // A dot in front of the name belongs to a folder: in "a.b/pano" the dot at 1 lies before the
    // name start 4, so the result is the length, 8.
    return dot == std::string::npos || dot < NameStart(path) ? path.size() : dot;
}
}

std::string FileNamePart(const std::string& path)
{
    return path.substr(NameStart(path));
}

std::string ReplaceFileName(const std::string& path, const std::string& name)
{
    return path.substr(0, NameStart(path)) + name;
}

std::string ReplaceExtension(const std::string& path, const std::string& text)
{
    return path.substr(0, ExtensionStart(path)) + text;
}

std::string NumberedName(const std::string& path, int k, const std::string& ext)
{
    char digits[16];
    // The width pads but never cuts: k 12345 gives all five digits.
    std::snprintf(digits, sizeof digits, "%04d", k);
    return path.substr(0, ExtensionStart(path)) + digits + ext;
}
}
