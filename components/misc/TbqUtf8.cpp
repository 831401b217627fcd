// UTF-8 forms of code points, lenient decoding of bytes from outside programs and the
// lossless decoding of byte strings such as file names.
#include "TbqUtf8.h"

namespace
{
// The stand-in of byte b that starts no valid sequence is kKeptByteBase + b; only bytes
// 0x80..0xFF occur, since every byte below 0x80 is a valid sequence of its own.
constexpr std::uint32_t kKeptByteBase = 0xDC00;

enum class Sequence
{
    Valid,
    Invalid,  // length holds the bytes of the maximal invalid prefix
    Cut       // a valid prefix that the end of the bytes cut off
};

struct Decoded
{
    Sequence kind;
    std::size_t length;
    std::uint32_t codePoint;
};

// The allowed range of the second byte after a lead byte (RFC 3629 table); the
// narrower ranges exclude overlong forms, surrogates and values above U+10FFFF.
bool SecondByteFits(std::uint8_t lead, std::uint8_t second)
{
    switch (lead)
    {
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return second >= 0x80 && second <= 0xBF;
    }
}

std::size_t SequenceLength(std::uint8_t lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

Decoded DecodeOne(const std::uint8_t* bytes, std::size_t count)
{
    const std::uint8_t lead = bytes[0];
    const std::size_t length = SequenceLength(lead);
    if (length == 0)
        return {Sequence::Invalid, 1, 0};
    if (length == 1)
        return {Sequence::Valid, 1, lead};
    std::uint32_t codePoint = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
    {
        if (i == count)
            return {Sequence::Cut, i, 0};
        const std::uint8_t next = bytes[i];
        const bool fits = i == 1 ? SecondByteFits(lead, next) : (next & 0xC0) == 0x80;
        if (!fits)
            return {Sequence::Invalid, i, 0};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return {Sequence::Valid, length, codePoint};
}
}

int EncodeUtf8(std::uint32_t codePoint, std::uint8_t* out)
{
    if (codePoint < 0x80)
    {
        out[0] = static_cast<std::uint8_t>(codePoint);
        return 1;
    }
    if (codePoint < 0x800)
    {
        out[0] = static_cast<std::uint8_t>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return 0;
    if (codePoint < 0x10000)
    {
        out[0] = static_cast<std::uint8_t>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<std::uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<std::uint8_t>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<std::uint8_t>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
    return 4;
}

wxString DecodeUtf8Leniently(const std::uint8_t* bytes, std::size_t count, bool dropCutTail)
{
    wxString text;
    text.reserve(count);
    for (std::size_t position = 0; position < count;)
    {
        const Decoded decoded = DecodeOne(bytes + position, count - position);
        position += decoded.length;
        if (decoded.kind == Sequence::Valid)
            text += wxUniChar(decoded.codePoint);
        else if (!(decoded.kind == Sequence::Cut && dropCutTail))
            text += wxUniChar(0xFFFD);
    }
    return text;
}

wxString DecodeUtf8KeepingBytes(const std::uint8_t* bytes, std::size_t count)
{
    wxString text;
    text.reserve(count);
    for (std::size_t position = 0; position < count;)
    {
        const Decoded decoded = DecodeOne(bytes + position, count - position);
        if (decoded.kind == Sequence::Valid)
        {
            text += wxUniChar(decoded.codePoint);
            position += decoded.length;
        }
        else
            text += wxUniChar(kKeptByteBase + bytes[position++]);
    }
    return text;
}

bool EncodeUtf8KeepingBytes(const wxString& text, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(text.length());
    for (const wxUniChar ch : text)
    {
        const std::uint32_t codePoint = ch.GetValue();
        if (codePoint >= kKeptByteBase + 0x80 && codePoint <= kKeptByteBase + 0xFF)
        {
            bytes += static_cast<char>(codePoint - kKeptByteBase);
            continue;
        }
        std::uint8_t encoded[4];
        const int length = EncodeUtf8(codePoint, encoded);
        if (length == 0)
            return false;
        bytes.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
    }
    return true;
}
