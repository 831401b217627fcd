// UTF-8 forms of code points and lenient decoding of bytes from outside programs.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

// Writes the UTF-8 form of the code point to out (room for 4 bytes) and returns its
// length: 1 to 4 bytes, or 0 for surrogates and values above U+10FFFF, which have none.
int EncodeUtf8(std::uint32_t codePoint, std::uint8_t* out);

// Decodes UTF-8; every maximal run of bytes that starts no valid sequence becomes one
// U+FFFD, so nothing is lost silently. A sequence cut off by the end of the bytes is
// dropped when dropCutTail is set, otherwise it becomes U+FFFD too.
wxString DecodeUtf8Leniently(const std::uint8_t* bytes, std::size_t count, bool dropCutTail);
