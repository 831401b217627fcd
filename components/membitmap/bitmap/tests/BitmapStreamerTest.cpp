// The line pipeline: row negotiation, zeros outside the source, block averaging and repetition, start counts and failures.
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"
#include "RouteComparison.h"
#include "TbqSimdSwitch.h"
#include "TvkBitmapStreamer.h"
#include "TvkBlockResizeBitmapStreamer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace bitmaptest;
using namespace linetest;

// Passes every row on unchanged and records which rows it was given.
class RecordingStreamer : public TvkBitmapStreamer
{
public:
    // Holds rows in order of arrival. Tests compare it with an exact list, so a row delivered
    // twice or out of order fails as well.
    std::vector<int> rows;
    int begins = 0, ends = 0;
    // The default -1 matches no row from 0 up, so nothing is thrown unless a test sets it.
    int failAtRow = -1;

    void ProcessLine(int, const std::uint8_t* row, const TvkPixelFormat& format, bool premultiplied, int y,
                     int& next) override
    {
        // Throwing before push_back keeps the failing row out of rows: with failAtRow 3 the list
        // ends at 2.
        if (y == failAtRow)
            throw TvkException("injected");
        rows.push_back(y);
        // The columns handed on are the half-open range from r.x to r.x + r.width, the part of the
        // row this node itself asked for.
        const TvkRect& r = m_RequiredInputRect;
        // The consumer's answer becomes this node's own next row, so a consumer that skips rows
        // makes the source skip them too. Returning y + 1 instead would hide those gaps from the
        // tests that check rows.
        next = PushLine(row, format, premultiplied, y, r.x, r.x + r.width);
    }
    void Begin() override { ++begins; }
    void End() override { ++ends; }
};

// Copies packed bytes into floats with memcpy, because a byte buffer may not be read through a
// float pointer. The byte count must be a multiple of 4: the vector holds whole floats only, while
// the copy takes every byte.
std::vector<float> Floats(const std::vector<std::uint8_t>& bytes)
{
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
}

// A Mono32F bitmap whose pixel (x, y) holds 100 y + x.
void MakeRamp(TvkMemBitmap& bitmap, int width, int height)
{
    // The ramp is linear in x and y, so the mean of any block equals the ramp's value at the
    // block's centre. Expected results can then be computed without summing pixels, and a block
    // shifted by one row changes the mean by 100, by one column only by 1.
    bitmap.SetSizeAndFormat(width, height, pfFloat, false);
    std::vector<float> values;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            values.push_back(static_cast<float>(100 * y + x));
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    WritePixels(bitmap, bytes);
}

// The destination asks for 5 x 4 pixels of a 3 x 2 source, so columns 3 and 4 and rows 2 and 3
// have no source pixel behind them.
TEST(BitmapStreamer, SourceRowsAndColumnsOutsideTheBitmapArriveAsZeros)
{
    TvkMemBitmap source, destination;
    const auto pixels = FillRandomly(source, 3, 2, pf24bit);
    destination.SetSizeAndFormat(5, 4, pf24bit, false);
    // The destination starts at 9 everywhere, so a zero found later must have been written and
    // cannot be left over from a fresh bitmap.
    WritePixels(destination, std::vector<std::uint8_t>(5 * 4 * 3, 9));
    TvkSourceBitmapStreamer sourceNode(source);
    TvkDestBitmapStreamer destinationNode(destination);
    sourceNode.AddConsumer(&destinationNode, 0);
    sourceNode.Run(nullptr);
    const auto result = ReadPixels(destination);
    // Source and result have different row lengths, hence two index formulas. Pixel (2, 1),
    // channel 0, is result byte (1 x 5 + 2) x 3 = 21 and source byte (1 x 3 + 2) x 3 = 15.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(result[(y * 5 + x) * 3 + c], x < 3 && y < 2 ? pixels[(y * 3 + x) * 3 + c] : 0)
                    << x << ", " << y;
    ExpectIdle(source);
    ExpectIdle(destination);
}

// The bytes must come back exactly, with no tolerance, so at factor 1 neither averaging nor a
// sample conversion may change a 16-bit value.
TEST(BitmapStreamer, FactorOneLeavesRowsAsTheyWere)
{
    TvkMemBitmap source, destination;
    const auto pixels = FillRandomly(source, 13, 7, kRGB16);
    destination.SetSizeAndFormat(13, 7, kRGB16, false);
    TvkBlockResizeBitmapStreamer resizer;
    resizer.SetResizeFactors(1.0f, 1.0f, -1, -1);
    resizer.ProcessBitmap(source, destination, nullptr);
    EXPECT_EQ(ReadPixels(destination), pixels);
}

TEST(BitmapStreamer, ReductionsAverageBlocksAndSkipRowsBetweenThem)
{
    const struct
    {
        // Both numbers serve as width and height, since source and target are square here.
        int size, resized;
        // Edge length of a block in source pixels. It may be smaller than the distance between
        // blocks, in which case some source rows belong to no block.
        int block;
        std::vector<int> starts; // first source column or row of each block
    } cases[] = {
        {10, 5, 2, {0, 2, 4, 6, 8}},
        {9, 3, 3, {0, 3, 6}},
        {10, 4, 2, {1, 3, 6, 8}}, // 0.4: blocks 2.5 apart, rows 0 and 5 never read
        // Even blocks whose centre falls halfway between two source pixels: the block is
        // centred there, so the last one ends at the edge instead of taking a zero row in.
        {8, 2, 4, {0, 4}},
        {16, 2, 8, {0, 8}},
        {12, 3, 4, {0, 4, 8}},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap source, destination;
        MakeRamp(source, c.size, c.size);
        destination.SetSizeAndFormat(c.resized, c.resized, pfFloat, false);
        TvkSourceBitmapStreamer sourceNode(source);
        RecordingStreamer recorder;
        TvkBlockResizeBitmapStreamer resizer;
        TvkDestBitmapStreamer destinationNode(destination);
        // Computed from the two sizes, so 9 to 3 uses the float nearest 1/3 and the block
        // positions must survive that rounding.
        const float factor = static_cast<float>(c.resized) / static_cast<float>(c.size);
        resizer.SetResizeFactors(factor, factor, -1, -1);
        // The recorder sits between source and resizer, so it sees just the rows the resizer asks
        // the source for.
        sourceNode.AddConsumer(&recorder, 0);
        recorder.AddConsumer(&resizer, 0);
        resizer.AddConsumer(&destinationNode, 0);
        sourceNode.Run(nullptr);
        std::vector<int> expectedRows;
        // Lists the rows block by block. For 10 to 4 the starts 1, 3, 6, 8 with block 2 give 1, 2,
        // 3, 4, 6, 7, 8, 9.
        for (int start : c.starts)
            for (int k = 0; k < c.block; ++k)
                expectedRows.push_back(start + k);
        EXPECT_EQ(recorder.rows, expectedRows) << c.size << " to " << c.resized;
        const auto result = Floats(ReadPixels(destination));
        for (int j = 0; j < c.resized; ++j)
            for (int i = 0; i < c.resized; ++i)
            {
                // A block's centre is its start plus (block - 1) / 2. For 10 to 4 with j = 1 and i
                // = 2 the starts are 3 and 6, so the mean is 100 x 3.5 + 6.5 = 356.5.
                const float mean = 100.0f * (c.starts[j] + (c.block - 1) / 2.0f) + c.starts[i] + (c.block - 1) / 2.0f;
                // The largest mean here is 1161.5, where neighbouring floats lie about 0.00012
                // apart, so 0.001 leaves room for rounding in the sums but not for a wrong pixel.
                EXPECT_NEAR(result[j * c.resized + i], mean, 1e-3) << i << ", " << j;
            }
    }
}

// Full scale everywhere reduces to full scale everywhere: no block, the last partial row and
// column included, reaches past the image and averages a zero row or column in. Odd and even
// blocks, ties between two source pixels and sizes that are no multiple of the block, on both
// routes and through integer and float formats.
TEST(BitmapStreamer, ReductionsOfAFullScaleImageStayFullScale)
{
    const float factors[] = {1.0f / 2, 1.0f / 3, 1.0f / 4, 1.0f / 5, 1.0f / 6, 1.0f / 7, 1.0f / 8, 1.0f / 9,
                             0.4f,     0.375f,   0.3f};
    for (const bool sse2 : {false, true})
    {
        // The switch outlives this loop and is not tied to a scope, so it has to be put back after
        // the last pass.
        SetSSE2Disabled(!sse2);
        for (const auto& format : {kGrey8, kRGBA16, kMono32F})
            for (int size = 1; size <= 40; ++size)
            {
                TvkMemBitmap source;
                // The height is 3 more than the width, so rows and columns usually leave different
                // remainders for the same factor.
                source.SetSizeAndFormat(size, size + 3, format, false);
                // All bits set is full scale for 8-bit and 16-bit samples, but as a float it is a
                // NaN, which is why float bitmaps are refilled with 1.0 below.
                std::vector<std::uint8_t> full(RowBytes(source) * (size + 3), 0xFF);
                if (format.DataType() == vkpf32BitFloat)
                    for (std::size_t i = 0; i + 4 <= full.size(); i += 4)
                    {
                        const float one = 1.0f;
                        std::memcpy(full.data() + i, &one, 4);
                    }
                WritePixels(source, full);
                for (const float factor : factors)
                {
                    TvkMemBitmap scaled;
                    scaled.ScaleFrom(factor, source, false);
                    const auto pixels = ReadPixels(scaled);
                    const std::size_t samples = pixels.size() / format.BytesPerSample();
                    const double top = format.DataType() == vkpf8BitInt ? 255 : format.DataType() == vkpf16BitInt ? 65535 : 1;
                    std::size_t dark = 0;
                    // Counts samples away from full scale. The limit is 0.00255 for 8-bit and
                    // about 0.66 for 16-bit, so a single integer step already counts, while floats
                    // may be off by 0.00001.
                    for (std::size_t i = 0; i < samples; ++i)
                        dark += std::fabs(linecompare::SampleValue(format, pixels.data(), i) - top) > 1e-5 * top;
                    EXPECT_EQ(dark, 0u) << FormatName(format) << " " << size << "x" << size + 3 << " by " << factor
                                        << (sse2 ? " (SSE2)" : " (plain)");
                }
            }
    }
    SetSSE2Disabled(false);
}

// Beyond 2^23 a float holds no halves, so an output row's centre halfway between two source
// rows arrives rounded; the block must still end with the image.
TEST(BitmapStreamer, AQuarterOfAVeryTallImageEndsWithTheImage)
{
    // This is 8388616 rows, so the last two output rows cover source rows 8388608 to 8388615, all
    // at or beyond 2^23. A multiple of 4 leaves no partial block at the end.
    const int height = (1 << 23) + 8;
    TvkMemBitmap source, scaled;
    // One grey byte per row keeps an image of this height at about 8 MB.
    source.SetSizeAndFormat(1, height, kGrey8, false);
    WritePixels(source, std::vector<std::uint8_t>(RowBytes(source) * height, 0xFF));
    scaled.ScaleFrom(0.25f, source, false);
    ASSERT_EQ(scaled.GetHeight(), height / 4);
    const auto pixels = ReadPixels(scaled);
    const std::size_t stride = RowBytes(scaled);
    std::vector<int> dark;
    // Stops after four dark rows, so a broad failure prints a short list instead of millions of
    // row numbers.
    for (int y = 0; y < scaled.GetHeight() && dark.size() < 4; ++y)
        if (pixels[y * stride] != 255)
            dark.push_back(y);
    EXPECT_EQ(dark, std::vector<int>{}) << "darkened rows of " << scaled.GetHeight();
}

TEST(BitmapStreamer, EnlargementRepeatsRowsAndColumns)
{
    TvkMemBitmap source, destination;
    MakeRamp(source, 4, 3);
    destination.SetSizeAndFormat(8, 6, pfFloat, false);
    TvkBlockResizeBitmapStreamer resizer;
    resizer.SetResizeFactors(2.0f, 2.0f, -1, -1);
    resizer.ProcessBitmap(source, destination, nullptr);
    const auto result = Floats(ReadPixels(destination));
    // The integer divisions pick the source pixel. Output pixel (5, 3) takes source pixel (2, 1),
    // which holds 102.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(result[y * 8 + x], 100.0f * (y / 2) + x / 2) << x << ", " << y;
}

TEST(BitmapStreamer, BlockSizesFollowTheFactorsAndLimits)
{
    const struct
    {
        float factor;
        // Upper limit for the block's edge; -1 sets none. The distance between blocks still
        // follows the factor, so a limit opens gaps between blocks.
        int limit;
        TvkRect required; // for an output of {0, 0, 10, 10}
    } cases[] = {
        {0.5f, -1, {0, 0, 20, 20}},
        {0.5f, 1, {0, 0, 19, 19}},
        {0.25f, 3, {1, 1, 39, 39}},
        {2.0f, -1, {0, 0, 5, 5}},
        {1.0f / 3, -1, {0, 0, 30, 30}},
    };
    // No row is run here. At 0.5 with limit 1, ten blocks of 1 start at 0, 2, up to 18 and need 19
    // pixels. At 0.25 with limit 3, blocks of 3 start at 1, 5, up to 37, so the rectangle begins
    // at 1 and is 39 wide.
    for (const auto& c : cases)
    {
        TvkBlockResizeBitmapStreamer resizer;
        TvkMemBitmap target;
        target.SetSize(10, 10);
        TvkDestBitmapStreamer destinationNode(target);
        resizer.SetResizeFactors(c.factor, c.factor, c.limit, c.limit);
        // The target's 10 x 10 size reaches the resizer through this link, so the rectangle is
        // asked for only afterwards.
        resizer.AddConsumer(&destinationNode, 0);
        EXPECT_EQ(resizer.GetRequiredInputRect(), c.required) << c.factor << " limit " << c.limit;
    }
    TvkBlockResizeBitmapStreamer resizer;
    EXPECT_NE(MessageOf([&] { resizer.SetResizeFactors(0.0f, 1.0f, -1, -1); }).find("horzresizefactor > 0"),
              std::string::npos);
    // NaN compares false with everything, so a test written as factor > 0 rejects it, where one
    // for factor <= 0 would let it pass.
    EXPECT_NE(MessageOf([&] { resizer.SetResizeFactors(1.0f, std::nanf(""), -1, -1); }).find("vertresizefactor > 0"),
              std::string::npos);
}

TEST(BitmapStreamer, RowsAboveTheNextAreIgnoredAndSkippedRowsFail)
{
    TvkMemBitmap target;
    target.SetSizeAndFormat(2, 4, kGrey8, false);
    RecordingStreamer recorder;
    TvkDestBitmapStreamer destinationNode(target);
    recorder.AddConsumer(&destinationNode, 0);
    // Rows are fed by hand here without a source, so the test has to start the chain itself.
    recorder.Start(0);
    const std::uint8_t row[2] = {5, 6};
    EXPECT_EQ(recorder.ReceiveLine(0, row, kGrey8, false, 0, 0, 2), 1);
    EXPECT_EQ(recorder.ReceiveLine(0, row, kGrey8, false, 0, 0, 2), 1) << "row 0 is no longer needed";
    // A single entry shows that the repeated row 0 was answered without reaching ProcessLine.
    EXPECT_EQ(recorder.rows, std::vector<int>{0});
    // The node waits for row 1, so row 3 would leave rows 1 and 2 missing from the output.
    EXPECT_EQ(MessageOf([&] { recorder.ReceiveLine(0, row, kGrey8, false, 3, 0, 2); }), "Line skipped!");
    // Nobody else stops the chain after the exception; without this call the target's write
    // bracket would stay open and the idle check would fail.
    recorder.Stop(0);
    ExpectIdle(target);
    // A node that is not started answers the next row and keeps nothing.
    EXPECT_EQ(recorder.ReceiveLine(0, row, kGrey8, false, 3, 0, 2), 4);
}

TEST(BitmapStreamer, StartsAndStopsAreCounted)
{
    RecordingStreamer first, second;
    first.AddConsumer(&second, 0);
    // The second Start only raises the count. Begin runs on the first one and End on the Stop that
    // matches it, and the consumer sees one pair as well.
    first.Start(0);
    first.Start(0);
    first.Stop(0);
    EXPECT_TRUE(first.IsStarted());
    EXPECT_TRUE(second.IsStarted());
    EXPECT_EQ(first.begins, 1);
    EXPECT_EQ(first.ends, 0);
    first.Stop(0);
    EXPECT_FALSE(first.IsStarted());
    EXPECT_FALSE(second.IsStarted());
    EXPECT_EQ(first.ends, 1);
    EXPECT_EQ(second.begins, 1);
    EXPECT_EQ(second.ends, 1);
    first.Stop(0); // one Stop too many changes nothing
    EXPECT_EQ(first.ends, 1);
}

TEST(BitmapStreamer, AFailureClosesEveryBracket)
{
    TvkMemBitmap source, destination;
    FillRandomly(source, 4, 6, pf32bit);
    destination.SetSizeAndFormat(4, 6, pf32bit, false);
    TvkSourceBitmapStreamer sourceNode(source);
    RecordingStreamer recorder;
    TvkDestBitmapStreamer destinationNode(destination);
    recorder.failAtRow = 3;
    sourceNode.AddConsumer(&recorder, 0);
    recorder.AddConsumer(&destinationNode, 0);
    CountedProgress counted;
    // Run must let the exception through with its message unchanged, and the test calls no Stop,
    // so the closing checked below is the work of Run.
    EXPECT_EQ(MessageOf([&] { sourceNode.Run(counted.progress.get()); }), "injected");
    EXPECT_FALSE(sourceNode.IsStarted());
    EXPECT_FALSE(destinationNode.IsStarted());
    // One remaining level means that any progress level opened for the run was closed again on the
    // way out.
    EXPECT_EQ(counted.Depth(), 1u);
    ExpectIdle(source);
    ExpectIdle(destination);
    // The rows written so far stay written.
    EXPECT_EQ(recorder.rows, (std::vector<int>{0, 1, 2}));
}

// Both routes sum the same pixels; the conversions around them may differ in the last bit.
TEST(BitmapStreamer, PlainAndSse2RoutesAgree)
{
    // The formats cover three sample types and pixels with and without alpha. From 61 x 41 the
    // sizes give a mild reduction, an enlargement and a strong reduction.
    const TvkPixelFormat formats[] = {kRGBA8, kRGB16, kRGBA32F, kGreyA16};
    for (const auto& format : formats)
        for (const auto& size : {std::pair{37, 23}, std::pair{80, 52}, std::pair{11, 9}})
        {
            TvkMemBitmap source;
            // Filled once with a fixed seed, outside the loop over routes, so both routes read
            // identical pixels and a failure can be repeated.
            FillRandomly(source, 61, 41, format, 11);
            std::vector<std::uint8_t> results[2];
            for (bool sse2 : {false, true})
            {
                SetSSE2Disabled(!sse2);
                TvkMemBitmap target;
                target.SetSizeFrom(size.first, size.second, source, false);
                // The bool serves as index: 0 holds the plain result, 1 the SSE2 result.
                results[sse2] = ReadPixels(target);
            }
            // Put back before the assertions, because a failing ASSERT leaves the test at once and
            // would carry the setting into later tests.
            SetSSE2Disabled(false);
            ASSERT_EQ(results[0].size(), results[1].size());
            const std::size_t samples = results[0].size() / format.BytesPerSample();
            for (std::size_t i = 0; i < samples; ++i)
            {
                const double plain = linecompare::SampleValue(format, results[0].data(), i);
                const double sse2 = linecompare::SampleValue(format, results[1].data(), i);
                // Integer samples may differ by one step. Floats get a relative limit, plus 1e-7
                // so that values near zero are not held to an almost zero tolerance.
                const double tolerance = format.DataType() == vkpf32BitFloat ? 1e-6 * std::fabs(plain) + 1e-7 : 1.0;
                ASSERT_NEAR(plain, sse2, tolerance) << FormatName(format) << " sample " << i;
            }
        }
}
}
