// The contents of one named section of an ELF file, read as a file from outside.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform
{
// The bytes of the first section called name in the 64-bit little-endian ELF file at
// path. Nothing (never an exception) when the file cannot be read, is no such ELF file,
// has no such section, a header or name lies outside the file, the section holds no file
// bytes or more than maximumSize of them.
std::optional<std::string> ReadElfSection(const std::string& path, const std::string& name, std::size_t maximumSize);
}
