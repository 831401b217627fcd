// Conversions between texts and the local 8-bit encoding of consoles and C library messages (UTF-8).
#include "TbqLocalText.h"

#include <cstddef>
#include <cstdint>

namespace
{
const wxUniChar kReplacement(0xFFFD);

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length and first-byte bits of the sequence a lead byte starts; 0 for bytes that
// cannot start one (continuations, C0, C1 and F5..FF).
std::size_t SequenceLength(unsigned char lead, std::uint32_t& bits)
{
    if (lead < 0x80)
    {
        bits = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        bits = lead & 0x1F;
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF)
    {
        bits = lead & 0x0F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4)
    {
        bits = lead & 0x07;
        return 4;
    }
    return 0;
}

// The smallest code point that needs a sequence of this length; smaller ones are overlong.
std::uint32_t SmallestCodePoint(std::size_t length)
{
    return length == 2 ? 0x80 : (length == 3 ? 0x800 : 0x10000);
}

// Decodes the sequence at position, or returns 0 bytes used when it is invalid.
std::size_t DecodeOne(const std::string& bytes, std::size_t position, std::uint32_t& codePoint)
{
    const std::size_t length = SequenceLength(static_cast<unsigned char>(bytes[position]), codePoint);
    if (length == 0 || position + length > bytes.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        const auto byte = static_cast<unsigned char>(bytes[position + i]);
        if (!IsContinuation(byte))
            return 0;
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    const bool overlong = length > 1 && codePoint < SmallestCodePoint(length);
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (overlong || surrogate || codePoint > 0x10FFFF)
        return 0;
    return length;
}
}

wxString LocalTextToString(const std::string& bytes)
{
    wxString text;
    std::size_t position = 0;
    while (position < bytes.size())
    {
        std::uint32_t codePoint = 0;
        const std::size_t used = DecodeOne(bytes, position, codePoint);
        text += used ? wxUniChar(codePoint) : kReplacement;
        position += used ? used : 1;
    }
    return text;
}

std::string StringToLocalText(const wxString& text)
{
    return text.utf8_string();
}
