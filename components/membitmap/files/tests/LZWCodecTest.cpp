// The TIFF LZW codec: checksum table, code layout, the clear at a full table, bad streams, colliding keys and round trips.
#include "CodecTestSupport.h"
#include "ThrownMessage.h"
#include "TvkLZWCodec.h"

#include <gtest/gtest.h>

#include <unordered_map>

namespace
{
using namespace codectest;

std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& bytes)
{
    TvkLZWEncoder encoder;
    encoder.Encode(bytes.data(), static_cast<int>(bytes.size()));
    int length = 0;
    const std::uint8_t* data = encoder.GetOutput(length);
    return std::vector<std::uint8_t>(data, data + length);
}

// The codes of a stream with their widths, read as a TIFF decoder widens them: the table
// grows by one entry per code except the first after a clear.
std::vector<std::pair<int, int>> ReadCodes(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::pair<int, int>> codes;
    long bit = 0;
    int count = 258;
    bool first = true;
    while (bit + 9 <= static_cast<long>(bytes.size()) * 8)
    {
        const int width = count < 511 ? 9 : count < 1023 ? 10 : count < 2047 ? 11 : 12;
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            code = code << 1 | ((bit / 8 < static_cast<long>(bytes.size()) && bytes[bit / 8] & (0x80 >> (bit % 8))) ? 1 : 0);
        codes.emplace_back(code, width);
        if (code == 257)
            break;
        if (code == 256)
        {
            count = 258;
            first = true;
        }
        else if (!first)
            ++count;
        else
            first = false;
    }
    return codes;
}

TEST(LZWCodec, ChecksumTableEntries)
{
    std::uint32_t table[256];
    InitCRC32Table(table);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], 0xD78C1B74u);
    EXPECT_EQ(table[2], 0xAE1937E8u);
}

TEST(LZWCodec, EmptyStripAndRepeatedByteCodes)
{
    EXPECT_EQ(Encode({}), (std::vector<std::uint8_t>{0x80, 0x40, 0x40}));
    const std::vector<std::uint8_t> encoded = Encode({7, 7, 7});
    const std::vector<std::pair<int, int>> expected{{256, 9}, {7, 9}, {258, 9}, {257, 9}};
    EXPECT_EQ(ReadCodes(encoded), expected);
    // Code 258 equals the next free entry when it is read.
    EXPECT_EQ(DecodeAll<TvkLZWDecoderStream>(encoded), (std::vector<std::uint8_t>{7, 7, 7}));
}

TEST(LZWCodec, BadStreamsAreRefusedAndAnEmptyStripDecodesToNothing)
{
    struct Case
    {
        std::vector<int> codes;
        const char* message; // null: decodes to nothing
    };
    const std::vector<Case> cases{
        {{257}, "遇到无效的 LZW 数据"},
        {{300}, "遇到无效的 LZW 数据"},
        {{256, 258}, "遇到无效的 LZW 数据"},
        {{256, 65, 300}, "遇到无效的 LZW 数据"},
        {{256, 257}, nullptr},
    };
    for (const Case& c : cases)
    {
        CodeWriter writer;
        for (int code : c.codes)
            writer.Put(static_cast<std::uint32_t>(code), 9);
        if (c.message)
            EXPECT_EQ(MessageOf([&] { DecodeAll<TvkLZWDecoderStream>(writer.Bytes()); }), c.message);
        else
            EXPECT_TRUE(DecodeAll<TvkLZWDecoderStream>(writer.Bytes()).empty());
    }
    // A code whose whole bytes are missing: the stream ends inside its first byte.
    EXPECT_EQ(MessageOf([] { DecodeAll<TvkLZWDecoderStream>({0x80}); }), "遇到无效的 LZW 数据");
}

// A clear code straight after a clear code only clears again: it stands for no byte.
TEST(LZWCodec, RepeatedClearCodesAddNoBytes)
{
    const std::vector<std::vector<int>> streams{
        {256, 256, 65, 66, 257},
        {256, 65, 256, 256, 256, 66, 257},
        {256, 256, 257},
    };
    const std::vector<std::vector<std::uint8_t>> expected{{65, 66}, {65, 66}, {}};
    for (std::size_t i = 0; i < streams.size(); ++i)
    {
        CodeWriter writer;
        for (int code : streams[i])
            writer.Put(static_cast<std::uint32_t>(code), 9);
        EXPECT_EQ(DecodeAll<TvkLZWDecoderStream>(writer.Bytes()), expected[i]) << i;
    }
}

TEST(LZWCodec, TableFullWithoutClearIsInvalid)
{
    // 4000 codes that each add an entry: the table would pass 4096 entries.
    CodeWriter writer;
    writer.Put(256, 9);
    int count = 258;
    for (int i = 0; i < 4000; ++i)
    {
        const int width = count < 511 ? 9 : count < 1023 ? 10 : count < 2047 ? 11 : 12;
        writer.Put(0, width);
        if (i > 0)
            ++count;
    }
    writer.Put(257, 12);
    EXPECT_EQ(MessageOf([&] { DecodeAll<TvkLZWDecoderStream>(writer.Bytes()); }), "遇到无效的 LZW 数据");
}

TEST(LZWCodec, WidthsGrowAndTheEncoderClearsPast4090)
{
    // Random bytes add an entry with nearly every code.
    const std::vector<std::uint8_t> input = TestBytes(20000, 5);
    const std::vector<std::pair<int, int>> codes = ReadCodes(Encode(input));
    int firstWidth[13] = {};
    std::size_t clear = 0;
    for (std::size_t i = 0; i < codes.size(); ++i)
    {
        if (!firstWidth[codes[i].second])
            firstWidth[codes[i].second] = static_cast<int>(i);
        if (i > 0 && codes[i].first == 256 && !clear)
            clear = i;
    }
    // The table holds 258 + index - 1 entries before the code at index.
    // Before the code at index i >= 2 the decoder's table holds 258 + i - 2 entries.
    EXPECT_EQ(firstWidth[10], 511 - 258 + 2);
    EXPECT_EQ(firstWidth[11], 1023 - 258 + 2);
    EXPECT_EQ(firstWidth[12], 2047 - 258 + 2);
    ASSERT_GT(clear, 0u);
    EXPECT_EQ(codes[clear].second, 12);
    // The code at index i adds entry 258 + i - 1; the one that makes 4091 entries is followed by the clear.
    EXPECT_EQ(clear, static_cast<std::size_t>(4090 - 258 + 2));
    EXPECT_EQ(codes[clear + 1].second, 9);
}

// Two different 8-byte strings with the same key. Keys are affine in the bits of a string,
// so the strings must vary in all their bytes: mixed counters, compared by key.
std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> CollidingStrings()
{
    std::uint32_t table[256];
    InitCRC32Table(table);
    auto bytesOf = [](std::uint64_t n) {
        std::uint64_t z = n * 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z ^= z >> 31;
        std::vector<std::uint8_t> bytes(8);
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<std::uint8_t>(z >> (8 * i));
        return bytes;
    };
    std::unordered_map<std::uint32_t, std::uint64_t> seen;
    for (std::uint64_t n = 0; n < (1u << 20); ++n)
    {
        std::uint32_t key = 1;
        for (std::uint8_t byte : bytesOf(n))
            key = LZWKeyStep(table, key, byte);
        const auto [where, added] = seen.emplace(key, n);
        if (!added && bytesOf(where->second) != bytesOf(n))
            return {bytesOf(where->second), bytesOf(n)};
    }
    return {};
}

TEST(LZWCodec, StringsSharingAKeyAreToldApart)
{
    const auto [first, second] = CollidingStrings();
    ASSERT_EQ(first.size(), 8u) << "no two strings with one key were found";
    std::uint32_t crc[256];
    InitCRC32Table(crc);
    std::uint32_t key = 1;
    for (std::uint8_t byte : first)
        key = LZWKeyStep(crc, key, byte);
    TvkLZWStringTable table;
    table.Reset();
    TvkLZWHashIndex index(table);
    index.Reset();
    index.Insert(table.Count(), key);
    table.AddEntryCopy(first.data(), 8);
    EXPECT_EQ(index.Find(first.data(), 8, key), 258);
    EXPECT_EQ(index.Find(second.data(), 8, key), -1);

    // Both strings repeated: each gets table entries the other's lookups land on.
    std::vector<std::uint8_t> input;
    for (int i = 0; i < 300; ++i)
        input.insert(input.end(), first.begin(), first.end());
    for (int i = 0; i < 300; ++i)
        input.insert(input.end(), second.begin(), second.end());
    EXPECT_EQ(DecodeAll<TvkLZWDecoderStream>(Encode(input)), input);
}

TEST(LZWCodec, RoundTripsOfRandomAndRunInputs)
{
    struct Case
    {
        std::size_t size;
        int maxRun;
    };
    const Case cases[] = {{1, 1}, {2, 1}, {255, 1}, {4097, 1}, {65536, 1}, {300000, 1},
                          {1000, 40}, {100000, 300}, {300000, 5000}, {300000, 100000}};
    unsigned start = 1;
    for (const Case& c : cases)
    {
        const std::vector<std::uint8_t> input = TestBytes(c.size, start++, c.maxRun);
        const std::vector<std::uint8_t> encoded = Encode(input);
        // Small reads take the decoded surplus of earlier reads.
        EXPECT_EQ(DecodeAll<TvkLZWDecoderStream>(encoded, 7), input) << c.size << " " << c.maxRun;
        EXPECT_EQ(DecodeAll<TvkLZWDecoderStream>(encoded, 4096), input) << c.size << " " << c.maxRun;
    }
}
}
