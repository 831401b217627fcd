// The script file: its text, bounded in size, and the temporary copy whose image lines the
// library reads one after another.
#pragma once

#include "PanoLibrary.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace weft
{
struct FreeWithC
{
    void operator()(void* block) const { std::free(block); }
};
using ScriptTextPtr = std::unique_ptr<char, FreeWithC>;

// Scripts larger than this are refused before they are read.
constexpr long long kMaxScriptBytes = 16 * 1024 * 1024;

// The whole script as one text; null when it cannot be read or is too large.
ScriptTextPtr LoadScriptText(const std::string& path);

// Writes text into a new temporary file beside path; its name, or empty after a message.
std::string WriteScriptCopy(const std::string& path, const char* text);

// One adjust record of the library with the two blocks it owns.
struct FreeAdjust
{
    void operator()(aPrefs* record) const;
};
using AdjustPtr = std::unique_ptr<aPrefs, FreeAdjust>;

// The next image line of the script file the slot names; null when there is none.
AdjustPtr ReadAdjust(const std::string& scriptCopy);
}
