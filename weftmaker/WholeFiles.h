// Whether a file that the Panorama Tools library wrote is whole. Its Photoshop writers do not
// look at what their writes return, and its PNG writer leaves its last block to a close it
// does not check: on a full disk they call a cut-off file written. The file's own structure
// tells: every section or chunk it announces is there, and nothing follows the last.
#pragma once

#include <cstdio>
#include <string>

namespace weft
{
enum class LibraryFormat
{
    Photoshop,  // PSD, and PSB for large documents
    Png,
};

// False when the file cannot be read, is not of the format or ends anywhere but where its
// structure ends.
bool IsWholeFile(std::FILE* file, LibraryFormat format);
bool IsWholeFile(const std::string& path, LibraryFormat format);
}
