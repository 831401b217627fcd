// The scan joiner against a plain join bit by bit: bands meeting anywhere in a byte, 0xFF stuffed, ones at the end.
#include "TvkJpegScanJoiner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
enum class Pattern
{
    Random,
    // Ones only: every byte is 0xFF and takes a stuffed 0.
    Ones,
    // Mostly ones: 0xFF bytes now and then, at every position relative to the bands' ends.
    SparseZeros,
};

std::vector<bool> MakeBits(std::size_t count, Pattern pattern)
{
    std::mt19937 generator(static_cast<unsigned>(count * 31 + static_cast<std::size_t>(pattern)));
    std::vector<bool> bits(count);
    // On average one bit in zeroEvery is 0.
    const unsigned zeroEvery = pattern == Pattern::SparseZeros ? 19 : 2;
    for (std::size_t i = 0; i < count; ++i)
        bits[i] = pattern == Pattern::Ones || generator() % zeroEvery != 0;
    return bits;
}

// The scan of the bits one at a time: bytes, the last filled up with ones, each 0xFF followed by 0.
std::vector<std::uint8_t> PlainScan(const std::vector<bool>& bits)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 0; at < bits.size(); at += 8)
    {
        unsigned byte = 0;
        for (std::size_t i = at; i < at + 8; ++i)
            byte = byte * 2 + (i < bits.size() ? bits[i] : 1);
        bytes.push_back(static_cast<std::uint8_t>(byte));
        if (byte == 0xFF)
            bytes.push_back(0);
    }
    return bytes;
}

// Bits [first, end) appended in runs of every length from 1 to 32 in turn.
TvkJpegBitString BitString(const std::vector<bool>& bits, std::size_t first, std::size_t end)
{
    TvkJpegBitString string;
    for (std::size_t at = first, length = 1; at < end; length = length % 32 + 1)
    {
        const std::size_t count = std::min(length, end - at);
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = value * 2 + bits[at + i];
        string.Append(value, static_cast<int>(count));
        at += count;
    }
    string.Close();
    return string;
}

TEST(JpegScanJoiner, JoinsBandsIntoOneStuffedScan)
{
    const struct
    {
        const char* name;
        std::vector<std::size_t> bands; // bits of each band
    } cases[] = {
        {"one band", {100}},
        {"no bits", {}},
        {"empty bands between", {0, 13, 0, 0, 5, 0}},
        {"every offset", {1, 2, 3, 4, 5, 6, 7, 8, 9, 31, 32, 33, 63, 64, 65, 7, 1}},
        {"whole bytes", {8, 16, 24, 32}},
        {"more than a chunk", {600001, 3, 400000}},
    };
    for (const auto& c : cases)
        for (const Pattern pattern : {Pattern::Random, Pattern::Ones, Pattern::SparseZeros})
        {
            SCOPED_TRACE(std::string(c.name) + ", pattern " + std::to_string(static_cast<int>(pattern)));
            std::size_t total = 0;
            for (const std::size_t bits : c.bands)
                total += bits;
            const std::vector<bool> bits = MakeBits(total, pattern);
            std::vector<std::uint8_t> joined;
            std::size_t largestChunk = 0;
            TvkJpegScanJoiner joiner([&](const std::uint8_t* bytes, std::size_t count) {
                joined.insert(joined.end(), bytes, bytes + count);
                largestChunk = std::max(largestChunk, count);
            });
            std::size_t first = 0;
            for (const std::size_t band : c.bands)
            {
                const TvkJpegBitString string = BitString(bits, first, first + band);
                EXPECT_EQ(string.Size(), static_cast<std::int64_t>(band));
                joiner.Append(string);
                first += band;
            }
            joiner.Finish();
            EXPECT_TRUE(joined == PlainScan(bits));
            EXPECT_LE(largestChunk, std::size_t{65536 + 8});
        }
}
}
