// The pyramid expand node of the line pipeline: its rectangles, the rows it emits around the
// poles, its refusals, the stretched blur, and agreement with the whole-bitmap expand.
#include "OutsideProgram.h"
#include "PyramidTestSupport.h"
#include "TestPaths.h"
#include "Tvk64BitFileStream.h"
#include "TvkGaussExpandKernels.h"
#include "TvkGaussianPyramidBitmapStreamer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace
{
using namespace bitmaptest;
using namespace pyramidtest;

// Stands for a consumer that needs a fixed rectangle and records the rows it is given.
class RowSink : public TvkBitmapStreamer
{
public:
    explicit RowSink(TvkRect rect) : m_Rect(rect) {}
    std::vector<int> rows;
    // The node derives its own input rectangle from this answer, so the rectangle given to the
    // constructor decides which coarse rows and columns are asked for.
    TvkRect GetRequiredInputRect() override { return m_Rect; }
    void ProcessLine(int, const std::uint8_t*, const TvkPixelFormat&, bool, int y, int&) override
    {
        // Only the row number is kept; the tests using this sink check which rows arrive and in
        // what order, not their samples.
        rows.push_back(y);
    }

private:
    TvkRect m_Rect;
};

// Sets up both levels of one expand step. The coarse turn is half the fine one rounded up, so 16
// gives 8 and 15 would also give 8.
TvkGaussExpandBitmapStreamer& Configure(TvkGaussExpandBitmapStreamer& node, int mode, int outputTurn)
{
    node.m_OutputParams = {mode, outputTurn};
    node.m_InputParams = {mode, (outputTurn + 1) / 2};
    return node;
}

// An expand needs one coarse pixel more on each side. For the plain node, columns 10 to 29 need 10
// / 2 - 1 = 4 up to 15, width 12, and rows 4 to 9 need 1 to 5, height 5. On a full turn the
// columns wrap, so the width stays 1000.
TEST(GaussExpandStreamer, InputRectanglesOfAFullEquirectangularCircle)
{
    TvkGaussExpandBitmapStreamer node;
    Configure(node, 1, 2000);
    RowSink sink({0, 0, 2000, 1000});
    // The consumer has to be attached first, because the required input rectangle is computed from
    // what the consumers need.
    node.AddConsumer(&sink, 0);
    EXPECT_EQ(node.GetRequiredInputRect(), (TvkRect{0, 0, 1000, 500}));
    // With false the rows beyond the poles stay in the rectangle: -1 to 500, 502 rows. The
    // rectangle requested above holds just the 500 rows that exist.
    EXPECT_EQ(node.InputRectFor({0, 0, 2000, 1000}, false), (TvkRect{0, -1, 1000, 502}));
    TvkGaussExpandBitmapStreamer plain;
    EXPECT_EQ(plain.InputRectFor({10, 4, 20, 6}, true), (TvkRect{4, 1, 12, 5}));
    EXPECT_NE(MessageOf([&] { node.InputRectFor({0, -1, 2000, 10}, true); }).find("sourcerect.y >= 0"),
              std::string::npos);
    // A turn of 2000 has 1000 rows from pole to pole, and 990 + 11 = 1001 is one too many.
    EXPECT_NE(MessageOf([&] { node.InputRectFor({0, 990, 2000, 11}, true); })
                  .find("sourcerect.y+sourcerect.height <= sourceprojectionparams.GetFull180Height()"),
              std::string::npos);
}

// The source delivers coarse rows 0 to 3 only, though the filter also reaches rows -1 and 4. The
// node must fill those in at the poles and still emit each of the 8 fine rows once, in order.
TEST(GaussExpandStreamer, RowsOfAMirroredLevelComeOutAsTheirInputsArrive)
{
    TvkMemBitmap coarse = FloatImage(8, 4, 4, [](int x, int y, int c) { return c == 3 ? 1.0f : 0.1f * (x + y); });
    TvkSourceBitmapStreamer source(coarse);
    TvkGaussExpandBitmapStreamer node;
    Configure(node, 1, 16);
    RowSink sink({0, 0, 16, 8});
    source.AddConsumer(&node, 0);
    node.AddConsumer(&sink, 0);
    source.Run(nullptr);
    EXPECT_EQ(sink.rows, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// The node keeps the number of the source row it expects next. A mirrored level starts at row 0,
// while a plain one whose output starts at 0 needs row 0 / 2 - 1 = -1 first.
TEST(GaussExpandStreamer, RowsOutOfOrderAreRefused)
{
    const float row[4 * 8] = {};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    TvkGaussExpandBitmapStreamer mirrored;
    Configure(mirrored, 1, 16);
    RowSink sink({0, 0, 16, 8});
    mirrored.AddConsumer(&sink, 0);
    mirrored.Start(0);
    int next = 0;
    EXPECT_NE(MessageOf([&] { mirrored.ProcessLine(0, bytes, TvkPixelFormat(4, vkpf32BitFloat), true, 1, next); })
                  .find("y == 0"),
              std::string::npos);
    mirrored.Stop(0);
    TvkGaussExpandBitmapStreamer plain;
    RowSink plainSink({0, 0, 8, 8});
    plain.AddConsumer(&plainSink, 0);
    plain.Start(0);
    // An empty message means nothing was thrown: row -1 is accepted and the node now waits for row
    // 0.
    EXPECT_EQ(MessageOf([&] { plain.ProcessLine(0, bytes, TvkPixelFormat(4, vkpf32BitFloat), true, -1, next); }), "");
    // Both a repeated row and a skipped one are refused. The second check also needs the first
    // refusal to have left the expected row at 0.
    for (int y : {-1, 1})
        EXPECT_NE(MessageOf([&] { plain.ProcessLine(0, bytes, TvkPixelFormat(4, vkpf32BitFloat), true, y, next); })
                      .find("y == m_NextRequiredSourceLine"),
                  std::string::npos)
            << y;
    plain.Stop(0);
}

// Channel 0 of the row is 0, 0.1 up to 0.5 and alpha is 1 throughout, so every result can be
// worked out by hand for both the plain and the SSE2 route.
TEST(GaussExpandStreamer, StretchedBlurAtThePoleAndOverWholeTurns)
{
    std::vector<float> row(4 * 6), out(4 * 4), scratch(4 * 64);
    for (int k = 0; k < 6; ++k)
        for (int c = 0; c < 4; ++c)
            row[std::size_t(4 * k + c)] = c == 3 ? 1.0f : 0.1f * float(k + c);
    for (bool sse2 : {false, true})
    {
        // The pole: the whole-row sum over the outputs, or one turn's sum over the turn.
        StretchedBlurLine(row.data(), out.data(), 2e6f, 3, 6, 0, 4, 0, scratch.data(), sse2);
        // All six pixels add up to 1.5, and over 4 outputs that is 0.375. Alpha would come to 6 /
        // 4 = 1.5, which is why the clamp matters.
        EXPECT_FLOAT_EQ(out[0], (0.0f + 0.1f + 0.2f + 0.3f + 0.4f + 0.5f) / 4) << sse2;
        EXPECT_FLOAT_EQ(out[4 * 3 + 3], 1.0f) << "alpha is clamped to 1";
        StretchedBlurLine(row.data(), out.data(), 2e6f, 3, 6, 0, 4, 4, scratch.data(), sse2);
        // On a turn of 4 only the first four pixels count: 0.6 / 4 = 0.15.
        EXPECT_FLOAT_EQ(out[0], (0.0f + 0.1f + 0.2f + 0.3f) / 4) << sse2;
        EXPECT_FLOAT_EQ(out[3], 1.0f);
        // A box of 9 on a turn of 4 pixels: two whole turns plus the centre pixel, over 9.
        StretchedBlurLine(row.data(), out.data(), 9.0f, 1, 4, 0, 4, 4, scratch.data(), sse2);
        // One turn sums to 0.6, so output 3 is (1.2 + 0.3) / 9, about 0.1667. The tolerance leaves
        // room for rounding in the sums.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(out[std::size_t(4 * k)], (2 * 0.6f + 0.1f * k) / 9, 1e-6) << k;
    }
}

// Expands one image through the node and through TvkGaussianPyramid and compares all samples,
// alpha included. The two agree within a tolerance, not bit for bit.
TEST(GaussExpandStreamer, AgreesWithTheWholeBitmapExpand)
{
    const int width = 1000, height = 500;
    TvkMemBitmap coarse = FloatImage(width, height, 4, [](int x, int y, int c) {
        if (c == 3)
            return 1.0f;
        // The values stay between 0.05 and 0.95. The waves do not repeat after 1000 columns, so
        // there is a step at the seam and a wrong wrap would change the pixels beside it.
        return 0.5f + 0.3f * std::sin(0.031f * x + c) * std::cos(0.027f * y) + 0.15f * std::sin(0.2f * (x + y));
    });
    TvkMemBitmap streamed;
    streamed.SetSizeAndFormat(2 * width, 2 * height, 4, vkpf32BitFloat, false);
    TvkGaussExpandBitmapStreamer node;
    Configure(node, 1, 2 * width);
    node.ProcessBitmap(coarse, streamed, nullptr);

    // These parameters describe the finer level. They must state the same turn and poles as the
    // node's setup, or the edges would be filtered differently.
    TvkPyramidProjectionParams fine;
    fine.horzstretchmode = vkhsEquirectangular;
    fine.full360width = 2 * width;
    fine.northpolewrap = fine.southpolewrap = true;
    TvkMemBitmap whole;
    TvkGaussianPyramid::ExpandBitmap(coarse, whole, nullptr, false, {0, 0}, {0, 0}, 2 * width, 2 * height, fine,
                                     nullptr);
    const std::vector<float> got = FloatSamples(streamed);
    const std::vector<float> want = FloatSamples(whole);
    ASSERT_EQ(got.size(), want.size());
    float worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, std::abs(got[i] - want[i]));
    EXPECT_LE(worst, 0.005f);
}

TEST(GaussExpandStreamer, TheDeveloperRunWritesATiffOfTwiceTheSize)
{
    const std::filesystem::path folder = std::filesystem::path(ORVEX_TEST_BINARY_DIR) / "expand_streamer";
    std::filesystem::create_directories(folder);
    const std::string input = (folder / "level.tif").string(), output = (folder / "expanded.tif").string();
    TvkMemBitmap image;
    FillRandomly(image, 40, 20, pf32bit);
    {
        // The block ends the stream's life before the run below opens the same file; the reading
        // block further down does the same for its stream.
        Tvk64BitFileStream stream(wxString::FromUTF8(input), 4);
        image.SaveTIFF(stream, nullptr);
    }
    RunExpandStreamerTest(input, output);
    TvkMemBitmap expanded;
    {
        Tvk64BitFileStream stream(wxString::FromUTF8(output), 1);
        expanded.LoadTIFF(stream, false);
    }
    EXPECT_EQ(expanded.GetWidth(), 80);
    EXPECT_EQ(expanded.GetHeight(), 40);
    EXPECT_EQ(expanded.GetPixelFormat(), pf32bit);
    // The checks through the program's own reader have already run by now; only the second opinion
    // of an outside TIFF reader is skipped.
    if (oracle::FindOnPath("tiffinfo").empty())
        GTEST_SKIP() << "tiffinfo is missing (scripts/install-deps.sh installs libtiff-tools)";
    const auto info = oracle::Run("tiffinfo", {output}, "");
    ASSERT_TRUE(info.has_value());
    EXPECT_NE(info->find("Image Width: 80 Image Length: 40"), std::string::npos) << *info;
}
}
