// The path rules every stage uses. POSIX paths; the extension rule looks at the file-name
// part only, so a dotted folder never moves an output.
#pragma once

#include <string>

namespace weft
{
// The text behind the last '/', or the whole path.
std::string FileNamePart(const std::string& path);
// The path with everything behind the last '/' replaced by name (the whole path when none).
std::string ReplaceFileName(const std::string& path, const std::string& name);
// The path with its file name's extension (from its last '.') replaced by text, or text
// appended when the file name has no '.'; text brings its own dot or suffix (".tif", "_f.JPG").
std::string ReplaceExtension(const std::string& path, const std::string& text);
// The numbered layer name: k as four digits before the extension, which becomes ext
// ("pano.tif" and "pano" both give "pano0000.tif" for k 0).
std::string NumberedName(const std::string& path, int k, const std::string& ext);
}
