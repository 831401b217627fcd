// The MD5 message digest (RFC 1321) and the digest text of a string.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

struct TbqMD5Context
{
    std::uint32_t state[4];
    std::uint32_t bitCount[2];  // message length in bits, low word first
    std::uint8_t buffer[64];
};

void MD5Init(TbqMD5Context& context);
void MD5Update(TbqMD5Context& context, const std::uint8_t* bytes, std::size_t length);
// Writes the 16 digest bytes, then sets the whole context to zero.
void MD5Final(std::uint8_t digest[16], TbqMD5Context& context);
// One 64-byte block whose 16 words are read little-endian.
void MD5Transform(std::uint32_t state[4], const std::uint8_t block[64]);

// 32 upper-case hexadecimal digits. With utf8 the text's UTF-8 bytes are hashed up to
// the first zero byte; without it the low byte of each UTF-16 code unit.
wxString MD5String(const wxString& text, bool utf8);
