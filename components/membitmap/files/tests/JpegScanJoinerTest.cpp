// The scan joiner against a plain join bit by bit: bands meeting anywhere in a byte, 0xFF stuffed, ones at the end,
// on any number of workers and in any number of appends.
#include "TvkJpegScanJoiner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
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

// Bands of 0 to 70 bits, as many as count.
std::vector<std::size_t> ShortBands(std::size_t count)
{
    std::mt19937 generator(static_cast<unsigned>(count));
    std::vector<std::size_t> bands(count);
    for (std::size_t& bits : bands)
        bits = generator() % 71;
    return bands;
}

// The joiner's bytes for the bits cut into bands, appended groupSize bands at a time; the
// largest chunk written goes to largestChunk.
std::vector<std::uint8_t> Joined(const std::vector<bool>& bits, const std::vector<std::size_t>& bands,
                                 std::size_t groupSize, int helpers, std::size_t& largestChunk)
{
    std::vector<std::uint8_t> joined;
    largestChunk = 0;
    TvkJpegScanJoiner joiner([&](const std::uint8_t* bytes, std::size_t count) {
        joined.insert(joined.end(), bytes, bytes + count);
        largestChunk = std::max(largestChunk, count);
    });
    std::size_t first = 0;
    for (std::size_t group = 0; group < bands.size(); group += groupSize)
    {
        std::vector<TvkJpegBitString> strings;
        for (std::size_t i = group; i < std::min(group + groupSize, bands.size()); ++i)
        {
            strings.push_back(BitString(bits, first, first + bands[i]));
            EXPECT_EQ(strings.back().Size(), static_cast<std::int64_t>(bands[i]));
            first += bands[i];
        }
        const std::size_t count = strings.size();
        std::size_t next = 0;
        joiner.Append(std::move(strings), helpers, [&](std::size_t index) { EXPECT_EQ(index, next++); });
        EXPECT_EQ(next, count);
    }
    joiner.Finish();
    return joined;
}

TEST(JpegScanJoiner, JoinsBandsIntoOneStuffedScan)
{
    struct Case
    {
        std::string name;
        std::vector<std::size_t> bands; // bits of each band
    };
    std::vector<Case> cases = {
        {"one band", {100}},
        {"no bits", {}},
        {"empty bands between", {0, 13, 0, 0, 5, 0}},
        {"every offset", {1, 2, 3, 4, 5, 6, 7, 8, 9, 31, 32, 33, 63, 64, 65, 7, 1}},
        {"whole bytes", {8, 16, 24, 32}},
        {"more than a chunk", {600001, 3, 400000}},
        {"chunks at every offset", {524287, 1048577, 5, 524288, 524291}},
    };
    for (std::size_t count = 1; count <= 50; ++count)
        cases.push_back({std::to_string(count) + " short bands", ShortBands(count)});
    for (const Case& c : cases)
        for (const Pattern pattern : {Pattern::Random, Pattern::Ones, Pattern::SparseZeros})
        {
            const std::size_t total = std::accumulate(c.bands.begin(), c.bands.end(), std::size_t{0});
            const std::vector<bool> bits = MakeBits(total, pattern);
            const std::vector<std::uint8_t> plain = PlainScan(bits);
            // One append, one per band, and a few bands each; from the calling thread alone to 16.
            for (const std::size_t groupSize : {c.bands.size(), std::size_t{1}, std::size_t{3}})
                for (const int helpers : {0, 1, 3, 7, 15})
                {
                    SCOPED_TRACE(c.name + ", pattern " + std::to_string(static_cast<int>(pattern)) + ", " +
                                 std::to_string(groupSize) + " bands an append, " + std::to_string(helpers) +
                                 " helpers");
                    std::size_t largestChunk = 0;
                    EXPECT_TRUE(Joined(bits, c.bands, std::max(groupSize, std::size_t{1}), helpers, largestChunk) ==
                                plain);
                    // A chunk that ends in 0xFF keeps its stuffed 0.
                    EXPECT_LE(largestChunk, std::size_t{65536 + 1});
                }
        }
}
}
