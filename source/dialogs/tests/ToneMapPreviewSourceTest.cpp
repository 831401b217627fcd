// The tone-mapping dialog's source rules without its window: the preview size, the 2:1 shape,
// the linearisation of integer images against numpy and the preview copy.
#include "TorxPreviewSize.h"
#include "TorxToneMapSource.h"
#include "OutsideProgram.h"
#include "TvkMemBitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Pins the rules that decide what the tone-mapping preview works on, from small tables and one-row
// bitmaps. Size and shape are plain arithmetic checked against worked cases. The linearisation
// fills a bitmap with known samples, converts it in place and compares the result with numpy,
// reached through a Python process and skipped where numpy is missing. The last test checks when
// the preview is an exact copy of the source and when it is a reduced one.
struct SizeCase
{
    wxSize client;
    double aspect;
    wxSize expected;
};

// The side that hits the view first keeps its full length and the other follows from the aspect,
// which is width over height. Empty views and a zero aspect still give 1 x 1, so a caller can
// always make a bitmap of the result.
TEST(PreviewSize, FitsTheAspectIntoTheViewInWholePixels)
{
    // In the fifth case the full width of 301 would need 301 / 3 = 100.33 rows, more than the 100
    // there are, so the height fills the view and the width becomes 3 * 100 = 300.
    const SizeCase cases[] = {
        {{400, 300}, 2.0, {400, 200}},  // wider than the view: the width fills it
        {{400, 300}, 0.5, {150, 300}},  // taller: the height fills it
        {{400, 300}, 4.0 / 3, {400, 300}},
        {{100, 100}, 3.0, {100, 33}},   // 33.33 rounds down
        {{301, 100}, 3.0, {300, 100}},  // just taller than the view
        {{100, 100}, 1.6, {100, 63}},   // 62.5 rounds up
        {{0, 0}, 2.0, {1, 1}},          // no client area
        {{-5, 40}, 2.0, {1, 1}},
        {{400, 300}, 0.0, {1, 1}},      // no shape
        {{1000, 1}, 2000.0, {1000, 1}}, // 0.5 pixels high still gets one row
    };
    for (const SizeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.client.x << "x" << c.client.y << " aspect " << c.aspect);
        EXPECT_EQ(ComputePreviewSize(c.client, c.aspect), c.expected);
    }
}

struct ShapeCase
{
    int width, height;
    bool fullPanorama;
};

TEST(ToneMapSource, HalfAsHighAsWideInWholePixels)
{
    // An odd width has no exact half, so both neighbours count: for 2001, half is 1000.5, and 1000
    // and 1001 pass while 999 doesn't. An even width accepts its exact half only.
    const ShapeCase cases[] = {
        {2000, 1000, true}, {2000, 1001, false}, {2001, 1000, true}, {2001, 1001, true},
        {2001, 999, false}, {1, 0, true},        {1, 1, true},       {4, 3, false},
    };
    for (const ShapeCase& c : cases)
        EXPECT_EQ(IsHalfAsHighAsWide(c.width, c.height), c.fullPanorama) << c.width << "x" << c.height;
}

// Every sample value of the type once, in a one-row RGB bitmap (16-bit: every 257th).
template <typename Sample>
std::vector<Sample> FillRamp(TvkMemBitmap& bitmap, TvkPixelDataType type, int count, int stride)
{
    // A single row needs no care for padding between rows, so the samples can be copied in one
    // block.
    bitmap.SetSizeAndFormat(count, 1, 3, type, false);
    std::vector<Sample> samples;
    for (int i = 0; i < count * 3; ++i)
        samples.push_back(static_cast<Sample>((i / 3) * stride + i % 3));
    bitmap.BeginWrite();
    std::memcpy(bitmap.GetLine(0), samples.data(), samples.size() * sizeof(Sample));
    bitmap.EndWrite();
    return samples;
}

// Reads the first row only, and reads it as floats, so the bitmap must already be 32-bit float;
// callers establish that first.
std::vector<float> FloatRow(TvkMemBitmap& bitmap)
{
    std::vector<float> row(static_cast<std::size_t>(bitmap.GetWidth()) * bitmap.GetPixelFormat().NumChannels());
    bitmap.BeginRead();
    std::memcpy(row.data(), bitmap.GetLine(0), row.size() * sizeof(float));
    bitmap.EndRead();
    return row;
}

// numpy's v ** 2.2 for each sample over full scale.
std::vector<double> NumpyPower(const std::vector<int>& samples, int fullScale)
{
    std::ostringstream input;
    // Full scale travels as the first number, and the script divides the others by it before
    // raising them to the power.
    input << fullScale;
    for (int s : samples)
        input << " " << s;
    // repr prints enough digits to read the same double back, so the text passage adds no error to
    // the comparison.
    const auto output = oracle::RunPython(
        "import sys, numpy as np\n"
        "v = np.array(sys.stdin.read().split(), dtype=np.float64)\n"
        "print(' '.join(repr(float(x)) for x in (v[1:] / v[0]) ** 2.2))\n",
        input.str());
    std::vector<double> powers;
    // When the script fails, the list is empty and the caller's comparison of sizes reports it.
    if (!output)
        return powers;
    std::istringstream words(*output);
    for (double p; words >> p;)
        powers.push_back(p);
    return powers;
}

struct LinearCase
{
    const char* name;
    TvkPixelDataType type;
    int fullScale;
};

TEST(ToneMapSource, IntegerSamplesBecomeFloatToThePower2Point2)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const LinearCase cases[] = {{"8-bit", vkpf8BitInt, 255}, {"16-bit", vkpf16BitInt, 65535}};
    for (const LinearCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TvkMemBitmap bitmap;
        std::vector<int> samples;
        // Both sample types are widened to int, so one numpy helper serves the two depths.
        if (c.type == vkpf8BitInt)
            for (std::uint8_t s : FillRamp<std::uint8_t>(bitmap, c.type, 85, 3))
                samples.push_back(s);
        else
            for (std::uint16_t s : FillRamp<std::uint16_t>(bitmap, c.type, 255, 257))
                samples.push_back(s);
        LinearizeSource(bitmap);
        // Asserted before FloatRow, which would otherwise read integer samples as floats.
        ASSERT_EQ(bitmap.GetPixelFormat().DataType(), vkpf32BitFloat);
        ASSERT_EQ(bitmap.GetPixelFormat().NumChannels(), 3);
        const std::vector<float> row = FloatRow(bitmap);
        const std::vector<double> expected = NumpyPower(samples, c.fullScale);
        ASSERT_EQ(expected.size(), row.size());
        // Far inside one step of the 500-entry table (up to 0.0044 between entries): the
        // table is interpolated.
        for (std::size_t i = 0; i < row.size(); ++i)
            ASSERT_NEAR(row[i], expected[i], 1e-4) << "sample " << samples[i];
    }
}

TEST(ToneMapSource, FloatSourcesPassUnchanged)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(3, 1, 3, vkpf32BitFloat, false);
    // Values a power would visibly alter: 0.25 would become about 0.047, and -0.5 has no real
    // power of 2.2. They must come back bit for bit, including those above 1.
    const float values[9] = {0.0f, 0.25f, 0.5f, 1.0f, 2.5f, 100.0f, -0.5f, 1e-6f, 7.0f};
    bitmap.BeginWrite();
    std::memcpy(bitmap.GetLine(0), values, sizeof(values));
    bitmap.EndWrite();
    LinearizeSource(bitmap);
    EXPECT_EQ(FloatRow(bitmap), std::vector<float>(values, values + 9));
}

TEST(ToneMapSource, APreviewAtLeastAsLargeAsTheSourceIsAnExactCopy)
{
    TvkMemBitmap full;
    // Four channels of 16 bits make 8 bytes a pixel, which is where the 64 * 8 of the row
    // comparison comes from.
    full.SetSizeAndFormat(64, 32, 4, vkpf16BitInt, false);
    full.BeginWrite();
    for (int y = 0; y < 32; ++y)
    {
        auto* line = reinterpret_cast<std::uint16_t*>(full.GetLine(y));
        // Every row starts 1000 higher, so a copy with shifted or repeated rows is noticed. The
        // largest value, 31 * 1000 + 255 * 7 = 32785, fits into 16 bits.
        for (int i = 0; i < 64 * 4; ++i)
            line[i] = static_cast<std::uint16_t>(y * 1000 + i * 7);
    }
    full.EndWrite();
    // One side reaching the source is enough: 64 x 20 matches only the width, 100 x 32 only
    // exceeds the width and matches the height. The preview is never enlarged.
    for (const wxSize size : {wxSize(64, 20), wxSize(100, 32), wxSize(300, 150)})
    {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        TvkMemBitmap preview;
        MakePreviewSource(full, size, preview, nullptr);
        ASSERT_EQ(preview.GetWidth(), 64);
        ASSERT_EQ(preview.GetHeight(), 32);
        EXPECT_EQ(preview.GetPixelFormat().NumChannels(), 4);
        EXPECT_EQ(preview.GetPixelFormat().DataType(), vkpf16BitInt);
        EXPECT_TRUE(preview != full) << "a copy of its own, not a share";
        full.BeginRead();
        preview.BeginRead();
        for (int y = 0; y < 32; ++y)
            ASSERT_EQ(std::memcmp(full.GetLine(y), preview.GetLine(y), 64 * 8), 0) << "row " << y;
        preview.EndRead();
        full.EndRead();
    }
    TvkMemBitmap reduced;
    // Smaller on both sides, so this one is really scaled; the 16-bit type must survive that too.
    MakePreviewSource(full, wxSize(32, 16), reduced, nullptr);
    EXPECT_EQ(reduced.GetWidth(), 32);
    EXPECT_EQ(reduced.GetHeight(), 16);
    EXPECT_EQ(reduced.GetPixelFormat().DataType(), vkpf16BitInt);
}
}
