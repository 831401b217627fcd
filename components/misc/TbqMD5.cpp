// The MD5 message digest (RFC 1321) and the digest text of a string.
#include "TbqMD5.h"

#include "TbqUtf8.h"

#include <cstring>
#include <vector>

namespace
{
// The sine-derived constants: floor(abs(sin(i + 1)) * 2^32).
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Shift amounts of the four steps of each round.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Bits must lie in 1 to 31, because a shift of a 32-bit value by 32 is undefined; the amounts in
// kShifts run from 4 to 23.
std::uint32_t RotateLeft(std::uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

std::uint32_t LoadLittleEndian(const std::uint8_t* bytes)
{
    // Only the top byte needs the cast: the bytes are promoted to int, where a byte of 0x80 or
    // more shifted by 24 would reach the sign bit. The bytes 01 02 03 04 give 0x04030201 on any
    // host.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void StoreLittleEndian(std::uint32_t value, std::uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The round function and message word of step i (0..63).
std::uint32_t Mix(int i, std::uint32_t b, std::uint32_t c, std::uint32_t d, int& word)
{
    // Each round visits all 16 words once in its own order. Step 16 takes word (5 * 16 + 1) % 16 =
    // 1 and step 17 word 6; step 32 starts at word 5 and step 48 at word 0.
    switch (i / 16)
    {
    case 0:
        word = i;
        return (b & c) | (~b & d);
    case 1:
        word = (5 * i + 1) % 16;
        return (b & d) | (c & ~d);
    case 2:
        word = (3 * i + 5) % 16;
        return b ^ c ^ d;
    default:
        word = (7 * i) % 16;
        return c ^ (b | ~d);
    }
}

// The bytes MD5String hashes: UTF-8 up to the first zero, or one low byte per UTF-16 unit.
std::vector<std::uint8_t> HashedBytes(const wxString& text, bool utf8)
{
    std::vector<std::uint8_t> bytes;
    for (wxUniChar ch : text)
    {
        const std::uint32_t codePoint = ch.GetValue();
        if (utf8)
        {
            // A zero ends the whole text here, while the low-byte form below keeps zeros and goes
            // on.
            if (codePoint == 0)
                break;
            std::uint8_t encoded[4];
            const int length = EncodeUtf8(codePoint, encoded);
            bytes.insert(bytes.end(), encoded, encoded + length);
        }
        else if (codePoint > 0xFFFF && codePoint <= 0x10FFFF)
        {
            // A code point above 0xFFFF is split into its surrogate pair, and the cast keeps the
            // low byte of each half. U+1F600 has offset 0xF600 and the pair D83D DE00, so the
            // bytes 3D 00 are added. Surrogates that arrive as separate units take the branch
            // below and give the same bytes.
            const std::uint32_t offset = codePoint - 0x10000;
            bytes.push_back(static_cast<std::uint8_t>(0xD800 + (offset >> 10)));
            bytes.push_back(static_cast<std::uint8_t>(0xDC00 + (offset & 0x3FF)));
        }
        else
        {
            bytes.push_back(static_cast<std::uint8_t>(codePoint));
        }
    }
    return bytes;
}
}

// Must run before the first MD5Update. The buffer stays unset, since a bit count of zero says that
// none of it is in use.
void MD5Init(TbqMD5Context& context)
{
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
    context.bitCount[0] = 0;
    context.bitCount[1] = 0;
}

void MD5Transform(std::uint32_t state[4], const std::uint8_t block[64])
{
    std::uint32_t words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = LoadLittleEndian(block + 4 * i);
    // The steps work on copies because the state from before the block is added back at the end.
    std::uint32_t a = state[0];
    std::uint32_t b = state[1];
    std::uint32_t c = state[2];
    std::uint32_t d = state[3];
    for (int i = 0; i < 64; ++i)
    {
        int word;
        const std::uint32_t mixed = Mix(i, b, c, d, word);
        // The sum wraps modulo 2^32, as the digest requires. The shift repeats every four steps:
        // step 17 uses kShifts[1][1] = 9.
        const std::uint32_t rotated = RotateLeft(a + mixed + kSine[i] + words[word], kShifts[i / 16][i % 4]);
        // The order matters: each register takes its neighbour's old value, and b changes last,
        // after c has received its old value.
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5Update(TbqMD5Context& context, const std::uint8_t* bytes, std::size_t length)
{
    // An empty vector may pass a null pointer, which must not reach memcpy.
    if (length == 0)
        return;
    // The bytes waiting in the buffer, 0 to 63, follow from the bit count, so this is read before
    // the count grows.
    std::size_t used = (context.bitCount[0] >> 3) & 0x3F;
    // Adding in 64 bits carries from the low word into the high one.
    const std::uint64_t bits = (static_cast<std::uint64_t>(context.bitCount[1]) << 32 | context.bitCount[0]) +
                               (static_cast<std::uint64_t>(length) << 3);
    context.bitCount[0] = static_cast<std::uint32_t>(bits);
    context.bitCount[1] = static_cast<std::uint32_t>(bits >> 32);
    std::size_t position = 0;
    // Completes a started block first. With 60 bytes waiting and 10 new ones, 4 fill the buffer,
    // it is transformed, and the other 6 are kept below.
    if (used > 0 && used + length >= 64)
    {
        position = 64 - used;
        std::memcpy(context.buffer + used, bytes, position);
        MD5Transform(context.state, context.buffer);
        used = 0;
    }
    // Whole blocks are read straight from the input, without a copy through the buffer.
    for (; used == 0 && position + 64 <= length; position += 64)
        MD5Transform(context.state, bytes + position);
    // What is left always fits: used plus the remainder is below 64.
    if (position < length)
        std::memcpy(context.buffer + used, bytes + position, length - position);
}

void MD5Final(std::uint8_t digest[16], TbqMD5Context& context)
{
    std::uint8_t lengthBytes[8];
    // The length is saved before padding, because MD5Update counts the padding bytes too.
    StoreLittleEndian(context.bitCount[0], lengthBytes);
    StoreLittleEndian(context.bitCount[1], lengthBytes + 4);
    const std::size_t used = (context.bitCount[0] >> 3) & 0x3F;
    std::uint8_t padding[64] = {0x80};
    // Pads to 56 bytes modulo 64, always with at least the 0x80 byte. With 3 bytes used 53 are
    // added; with 56 used, 64 are, the most that can occur and the size of the array. The 8 length
    // bytes then complete the last block, so the state is final when it is read.
    MD5Update(context, padding, used < 56 ? 56 - used : 120 - used);
    MD5Update(context, lengthBytes, 8);
    for (int i = 0; i < 4; ++i)
        StoreLittleEndian(context.state[i], digest + 4 * i);
    std::memset(&context, 0, sizeof context);
}

wxString MD5String(const wxString& text, bool utf8)
{
    const std::vector<std::uint8_t> bytes = HashedBytes(text, utf8);
    TbqMD5Context context;
    MD5Init(context);
    // An empty text adds nothing here, and its digest comes from the padding block alone.
    MD5Update(context, bytes.data(), bytes.size());
    std::uint8_t digest[16];
    MD5Final(digest, context);
    static const char kDigits[] = "0123456789ABCDEF";
    wxString result;
    for (std::uint8_t byte : digest)
    {
        // The high half comes first, so the byte 0xD4 becomes "D4".
        result += kDigits[byte >> 4];
        result += kDigits[byte & 0x0F];
    }
    return result;
}
