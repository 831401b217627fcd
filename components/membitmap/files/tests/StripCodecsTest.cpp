// PackBits and ZIP strip codecs, the TIFF predictors and the byte swapping of big-endian samples.
#include "CodecTestSupport.h"
#include "ThrownMessage.h"
#include "TvkPackBits.h"
#include "TvkTiffSamples.h"
#include "TvkZLibDecoderStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <utility>

namespace
{
using namespace codectest;
using Bytes = std::vector<std::uint8_t>;

// Packs all the data with one encoder; a rowLength of 0 treats it as a single row. The result is
// copied out while the encoder still exists, since GetData returns a bare pointer.
Bytes Pack(const Bytes& data, int rowLength)
{
    TvkPackBitsEncoder encoder;
    encoder.Encode(data.data(), static_cast<int>(data.size()), rowLength);
    int size = 0;
    const std::uint8_t* packed = encoder.GetData(size);
    return Bytes(packed, packed + size);
}

TEST(PackBits, EncodedForms)
{
    struct Case
    {
        Bytes data;
        int rowLength;
        Bytes packed;
    };
    Bytes twoHundred(200, 9);
    Bytes literal129(129);
    for (int i = 0; i < 129; ++i)
        literal129[i] = static_cast<std::uint8_t>(i);
    // A count byte n from 0 to 127 announces n + 1 literal bytes. So 127 covers the first 128
    // values, and the pair 0, 128 carries the last one, whose value is 128.
    Bytes literalPacked{127};
    literalPacked.insert(literalPacked.end(), literal129.begin(), literal129.begin() + 128);
    literalPacked.insert(literalPacked.end(), {0, 128});
    // A negative count n repeats the next byte 1 - n times: 0x81 is -127 for 128 nines, and 0xB9
    // is -71 for the other 72. No run or literal crosses a row's end, and the last row may be
    // short, as with 1, 2, 3, 4 in rows of 3.
    const std::vector<Case> cases{
        {twoHundred, 0, {0x81, 9, 0xB9, 9}},               // -127 and -71
        {{5, 5, 6, 6, 6}, 0, {1, 5, 5, 0xFE, 6}},          // a pair stays literal
        {{5, 5, 5, 5, 5, 5}, 3, {0xFE, 5, 0xFE, 5}},       // rows packed separately
        {{1, 2, 3, 4}, 3, {2, 1, 2, 3, 0, 4}},
        {literal129, 0, literalPacked},                    // literals stop at 128 bytes
        {{}, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pack(c.data, c.rowLength), c.packed);
}

TEST(PackBits, DecodingAndRoundTrips)
{
    // 0x80 is a no-op that the decoder skips without taking a data byte. Then 0 copies one byte,
    // the 7, and 0xFE, which is -2, repeats 3 three times.
    EXPECT_EQ(DecodeAll<TvkPackBitsDecoderStream>({0x80, 0, 7, 0x80, 0xFE, 3}), (Bytes{7, 3, 3, 3}));
    // Both inputs end too early: the count 2 promises three literals but two follow, and 0xFE has
    // no byte to repeat.
    for (const Bytes& cut : {Bytes{2, 1, 2}, Bytes{0xFE}})
        EXPECT_EQ(MessageOf([&] { DecodeAll<TvkPackBitsDecoderStream>(cut); }), "遇到无效的 PackBits 数据");
    unsigned start = 1;
    for (int maxRun : {1, 2, 3, 200, 5000})
    {
        const Bytes data = TestBytes(70000, start++, maxRun);
        // Rows of 1 leave no runs at all, so each byte costs two. Rows of 333 do not divide 70000
        // and end in a short row of 70 bytes.
        for (int rowLength : {0, 1, 333})
        {
            const Bytes packed = Pack(data, rowLength);
            EXPECT_EQ(DecodeAll<TvkPackBitsDecoderStream>(packed, 5), data) << maxRun << " " << rowLength;
            EXPECT_EQ(DecodeAll<TvkPackBitsDecoderStream>(packed, 4096), data) << maxRun << " " << rowLength;
        }
    }
}

// The row encoder of the Photoshop writer: one row into a buffer of exactly the bound.
Bytes PackRow(const Bytes& row)
{
    // The buffer has just the size PackBitsBound promises, so the encoder must never need more,
    // whatever the row holds. An empty row has to report length 0.
    Bytes packed(static_cast<std::size_t>(PackBitsBound(static_cast<int>(row.size()))));
    int length = -1;
    PackBitsEncodeRow(row.data(), static_cast<int>(row.size()), packed.data(), length);
    EXPECT_LE(length, PackBitsBound(static_cast<int>(row.size())));
    packed.resize(static_cast<std::size_t>(length));
    return packed;
}

TEST(PackBits, RowsWithinTheirBoundDecodeToThemselves)
{
    // One run holds at most 128 bytes, so the 129th seven is left over and goes out as a literal
    // of one, with count byte 0.
    const std::vector<std::pair<Bytes, Bytes>> cases{
        {Bytes(128, 7), {0x81, 7}},
        {Bytes(129, 7), {0x81, 7, 0x00, 7}},
        {{'a', 'b', 'a', 'b'}, {0x03, 'a', 'b', 'a', 'b'}},
        {{}, {}},
    };
    for (const auto& [row, packed] : cases)
        EXPECT_EQ(PackRow(row), packed);
    std::mt19937 generator(11);
    for (int i = 0; i < 300; ++i)
    {
        const Bytes row = TestBytes(generator() % 2000, generator(), 1 + static_cast<int>(generator() % 6));
        EXPECT_EQ(DecodeAll<TvkPackBitsDecoderStream>(PackRow(row), 333), row) << i;
    }
}

TEST(ZLibDecoder, DecodesAcrossBlocksAndReportsErrors)
{
    const Bytes data = TestBytes(300000, 3, 30);
    uLongf size = compressBound(data.size());
    // compress takes the buffer's capacity in size and replaces it with the length written, hence
    // the resize after the call.
    Bytes packed(size);
    ASSERT_EQ(compress(packed.data(), &size, data.data(), data.size()), Z_OK);
    packed.resize(size);
    for (int step : {1, 4096, 100000})
        EXPECT_EQ(DecodeAll<TvkZLibDecoderStream>(packed, step), data) << step;
    // A cut stream gives what it holds; a corrupt one zlib's code.
    const Bytes cut(packed.begin(), packed.begin() + packed.size() / 2);
    EXPECT_LT(DecodeAll<TvkZLibDecoderStream>(cut).size(), data.size());
    Bytes corrupt = packed;
    // The first byte of a zlib stream names the compression method. Zero is not a valid one, so
    // inflating fails with Z_DATA_ERROR, which is -3.
    corrupt[0] = 0x00;
    EXPECT_EQ(MessageOf([&] { DecodeAll<TvkZLibDecoderStream>(corrupt); }), "ZIP decompression error #-3");

    // Reset starts a new stream at the source's position.
    Tvk64BitMemoryStream source;
    Bytes twice = packed;
    twice.insert(twice.end(), packed.begin(), packed.end());
    Fill(source, twice);
    TvkZLibDecoderStream decoder(source);
    Bytes head(1000);
    for (std::int64_t at : {std::int64_t{0}, static_cast<std::int64_t>(packed.size())})
    {
        // The seek has to come before Reset. Each round reads only 1000 bytes and leaves the
        // decoder in mid-stream, so the second round also proves that nothing of the first
        // survives. Both copies must begin with the same data.
        source.Seek(at, 0);
        decoder.Reset();
        ASSERT_EQ(decoder.Read(head.data(), 1000), 1000);
        EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin()));
    }
}

// Runs the predictor in place, with the same pointer as source and target, on a copy of the row.
// The type must match Sample, since the row is passed as raw bytes, and channels must divide the
// row's length to give whole pixels.
template <class Sample>
std::vector<Sample> Predict(std::vector<Sample> row, int channels, TvkPixelDataType type, bool encode)
{
    TvkByteBuffer scratch;
    auto* bytes = reinterpret_cast<std::uint8_t*>(row.data());
    TiffPredictor(bytes, bytes, channels, type, static_cast<int>(row.size()) / channels, encode, scratch);
    return row;
}

TEST(TiffSamples, HorizontalDifferencing)
{
    // Each sample has the same channel of the pixel to its left subtracted, modulo 256: 5 - 10
    // gives 251, 5 - 20 gives 241 and 5 - 30 gives 231. The first pixel stays as it is.
    EXPECT_EQ(Predict<std::uint8_t>({10, 20, 30, 5, 5, 5}, 3, vkpf8BitInt, true),
              (std::vector<std::uint8_t>{10, 20, 30, 251, 241, 231}));
    EXPECT_EQ(Predict<std::uint8_t>({10, 20, 30, 251, 241, 231}, 3, vkpf8BitInt, false),
              (std::vector<std::uint8_t>{10, 20, 30, 5, 5, 5}));
    const std::vector<std::uint16_t> row{1000, 65535, 0, 7, 40000, 3};
    // Differences wrap at 65536: 0 - 1000 gives 64536 and 7 - 65535 gives 8. The third pixel's
    // 40000 - 0 shows that the original left neighbour counts, not its already encoded value,
    // which matters when encoding in place.
    EXPECT_EQ(Predict<std::uint16_t>(row, 2, vkpf16BitInt, true), (std::vector<std::uint16_t>{1000, 65535, 64536, 8, 40000, 65532}));
    EXPECT_EQ(Predict<std::uint16_t>(Predict<std::uint16_t>(row, 2, vkpf16BitInt, true), 2, vkpf16BitInt, false), row);
    // Floating-point rows can only be decoded; asking to encode one throws.
    EXPECT_EQ(MessageOf([] { Predict<float>({1.0f}, 1, vkpf32BitFloat, true); }), "不支持");
}

TEST(TiffSamples, FloatingPointPredictorDecoding)
{
    // Two pixels of two floats, as TIFF predictor 3 stores them: byte planes, most
    // significant first, then differences of each byte from the byte two before it.
    const float values[4] = {1.0f, -2.5f, 3.25e-7f, 65504.0f};
    std::uint8_t planes[16];
    for (int i = 0; i < 4; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        // All the top bytes come first, then the next ones. For 1.0f, which is 0x3F800000, 0x3F
        // lands at index 0 and 0x80 at index 4.
        for (int plane = 0; plane < 4; ++plane)
            planes[plane * 4 + i] = static_cast<std::uint8_t>(bits >> (24 - 8 * plane));
    }
    std::uint8_t row[16];
    // The first two bytes, one per channel, have no byte two places before them and are stored
    // unchanged. From then on the differences run straight across the borders of the planes.
    row[0] = planes[0];
    row[1] = planes[1];
    for (int i = 2; i < 16; ++i)
        row[i] = static_cast<std::uint8_t>(planes[i] - planes[i - 2]);
    TvkByteBuffer scratch;
    float decoded[4];
    TiffPredictor(row, reinterpret_cast<std::uint8_t*>(decoded), 2, vkpf32BitFloat, 2, false, scratch);
    // Exact equality is right here, since the predictor only moves and adds bytes and must restore
    // each float bit for bit.
    EXPECT_EQ(std::vector<float>(decoded, decoded + 4), std::vector<float>(values, values + 4));
}

TEST(TiffSamples, ByteSwapping)
{
    const std::uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case
    {
        TvkPixelDataType type;
        std::vector<int> expected;
    };
    const Case cases[] = {{vkpf8BitInt, {1, 2, 3, 4, 5, 6, 7, 8}},
                          {vkpf16BitInt, {2, 1, 4, 3, 6, 5, 8, 7}},
                          {vkpf32BitFloat, {4, 3, 2, 1, 8, 7, 6, 5}}};
    for (const Case& c : cases)
    {
        // The width counts pixels, so it shrinks as samples grow, to cover the same 8 bytes: 8 x
        // 1, 4 x 2 or 2 x 4.
        const int width = c.type == vkpf8BitInt ? 8 : c.type == vkpf16BitInt ? 4 : 2;
        // The target starts as zeros, so the 8-bit case also proves that unswapped samples are
        // still copied.
        std::uint8_t target[8] = {};
        SwapSampleBytes(source, target, width, c.type, 1);
        EXPECT_EQ(std::vector<int>(target, target + 8), c.expected);
        std::uint8_t inPlace[8];
        std::memcpy(inPlace, source, 8);
        // Half the width with two channels covers the same 8 bytes, so the result must not change,
        // even with source and target being one buffer.
        SwapSampleBytes(inPlace, inPlace, width / 2, c.type, 2);
        EXPECT_EQ(std::vector<int>(inPlace, inPlace + 8), c.expected);
    }
}
}
