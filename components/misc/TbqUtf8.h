// UTF-8 forms of code points, lenient decoding of bytes from outside programs and the
// lossless decoding of byte strings such as file names.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the UTF-8 form of the code point to out (room for 4 bytes) and returns its
// length: 1 to 4 bytes, or 0 for surrogates and values above U+10FFFF, which have none.
int EncodeUtf8(std::uint32_t codePoint, std::uint8_t* out);

// Decodes UTF-8; every maximal run of bytes that starts no valid sequence becomes one
// U+FFFD, so nothing is lost silently. A sequence cut off by the end of the bytes is
// dropped when dropCutTail is set, otherwise it becomes U+FFFD too.
wxString DecodeUtf8Leniently(const std::uint8_t* bytes, std::size_t count, bool dropCutTail);

// Decodes UTF-8 keeping every byte: a byte that starts no valid sequence becomes the lone
// surrogate U+DC00 + byte, which no valid UTF-8 decodes to, so EncodeUtf8KeepingBytes
// gives back exactly the same bytes for any input.
wxString DecodeUtf8KeepingBytes(const std::uint8_t* bytes, std::size_t count);
// The inverse: U+DC80..U+DCFF become their bytes again, everything else its UTF-8 form.
// False when the text holds a character without bytes (another surrogate, a value above
// U+10FFFF).
bool EncodeUtf8KeepingBytes(const wxString& text, std::string& bytes);
