// The ring of recent rows of the line pipeline, and graphs where one source feeds consumers
// that need different rows.
#include "BitmapTestSupport.h"
#include "TvkBitmapStreamer.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
using namespace bitmaptest;

TEST(BitmapLineRing, NewestRowFirstWrappingAroundItsRows)
{
    TvkBitmapLineRing ring;
    // Three rows of five bytes, so pushing five rows overwrites the first two.
    ring.Allocate(3, 5);
    for (std::uint8_t value = 1; value <= 5; ++value)
    {
        const std::uint8_t row[5] = {value, value, value, value, value};
        ring.Push(row);
    }
    // Rows 3, 4 and 5 are left, the newest first.
    EXPECT_EQ(ring.GetLine(0)[4], 5);
    // Older rows have negative indexes: -1 is the row before the newest, and -2 is the oldest of
    // three.
    EXPECT_EQ(ring.GetLine(-1)[0], 4);
    EXPECT_EQ(ring.GetLine(-2)[0], 3);
    // Rows of 5 bytes packed back to back could not all start on a 16-byte boundary, so this also
    // requires padding between them.
    for (int index : {0, -1, -2})
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ring.GetLine(index)) % 16, 0u) << index;
    // Moving on without a row keeps what the slot held: the oldest row becomes the newest.
    ring.Push(nullptr);
    EXPECT_EQ(ring.GetLine(0)[0], 3);
    // The values now read 3, 5, 4 from index 0 to -2: the slot of row 3 became the newest and the
    // others moved back by one.
    EXPECT_EQ(ring.GetLine(-2)[0], 4);
}

TEST(BitmapLineRing, AllocatingTheSameShapeKeepsTheRows)
{
    TvkBitmapLineRing ring;
    ring.Allocate(2, 4);
    const std::uint8_t row[4] = {7, 8, 9, 10};
    ring.Push(row);
    // The address is compared as well as the contents, so a new buffer filled with the same bytes
    // would not pass.
    std::uint8_t* kept = ring.GetLine(0);
    ring.Allocate(2, 4);
    EXPECT_EQ(ring.GetLine(0), kept);
    EXPECT_EQ(ring.GetLine(0)[3], 10);
    ring.Allocate(2, 8);
    EXPECT_EQ(ring.NumLines(), 2);
    ring.Free();
    EXPECT_EQ(ring.NumLines(), 0);
}

TEST(BitmapLineRing, IndexesOutsideTheRingFail)
{
    // The text of the failed condition is searched for in the message, so rewording that condition
    // in the ring means changing this string too.
    const std::string expression = "(index <= 0) && (index > (-m_NumLines))";
    TvkBitmapLineRing ring;
    // With no rows even index 0 fails, since 0 > 0 is false, and Push fails on the same condition.
    EXPECT_NE(MessageOf([&] { ring.Push(nullptr); }).find(expression), std::string::npos) << "an empty ring";
    EXPECT_NE(MessageOf([&] { ring.GetLine(0); }).find(expression), std::string::npos);
    ring.Allocate(3, 4);
    // With three rows, -3 is the first index too far back, since -3 > -3 is false; -2 is still
    // accepted below.
    for (int index : {1, -3, -100})
        EXPECT_NE(MessageOf([&] { ring.GetLine(index); }).find(expression), std::string::npos) << index;
    EXPECT_EQ(MessageOf([&] { ring.GetLine(-2); }), "");
}

// Records the rows it receives and asks for the next one; needs rows first to last.
class RowRangeStreamer : public TvkBitmapStreamer
{
public:
    RowRangeStreamer(int first, int last) : m_First(first), m_Last(last) {}
    std::vector<int> rows;

    // The last row is included, hence the + 1: rows 2 to 8 make a height of 7 starting at row 2.
    TvkRect GetRequiredInputRect() override { return {0, m_First, 4, m_Last - m_First + 1}; }
    void ProcessLine(int, const std::uint8_t*, const TvkPixelFormat&, bool, int y, int&) override
    {
        rows.push_back(y);
    }

private:
    int m_First, m_Last;
};

TEST(BitmapLineRing, ConsumersOfDifferentRowRangesEachGetTheirRowsAndTheRunEnds)
{
    TvkMemBitmap source;
    source.SetSizeAndFormat(4, 10, pfFloat, false);
    TvkSourceBitmapStreamer sourceNode(source);
    // The ranges overlap in rows 2 and 3, which both consumers must get. Nobody needs row 9, so
    // the run has to end without a request for it.
    RowRangeStreamer upper(0, 3), lower(2, 8);
    sourceNode.AddConsumer(&upper, 0);
    sourceNode.AddConsumer(&lower, 0);
    sourceNode.Run(nullptr);
    EXPECT_EQ(upper.rows, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(lower.rows, (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
    ExpectIdle(source);
}

TEST(BitmapLineRing, AFinishedInputAsksForNoFurtherRow)
{
    RowRangeStreamer node(0, 1);
    node.Start(0);
    const float row[4] = {};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    // The result is the next row the node wants. Row 1 is the last one needed, yet it still
    // answers 2; INT_MAX comes once a row past the range arrives, and that row is not recorded.
    EXPECT_EQ(node.ReceiveLine(0, bytes, pfFloat, false, 0, 0, 4), 1);
    EXPECT_EQ(node.ReceiveLine(0, bytes, pfFloat, false, 1, 0, 4), 2);
    EXPECT_EQ(node.ReceiveLine(0, bytes, pfFloat, false, 2, 0, 4), INT_MAX);
    EXPECT_EQ(node.ReceiveLine(0, bytes, pfFloat, false, 3, 0, 4), INT_MAX) << "later rows are ignored";
    EXPECT_EQ(node.rows, (std::vector<int>{0, 1}));
    node.Stop(0);
}
}
