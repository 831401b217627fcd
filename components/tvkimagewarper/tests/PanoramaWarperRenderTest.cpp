// Row rendering of a warp job: clipping, the kernel's arguments, its choice, the level map
// and pyramid levels, progress, and what every failure leaves behind.
#include "BitmapTestSupport.h"
#include "RecordingRowKernels.h"
#include "WarpTestPictures.h"
#include "WarpTestSupport.h"

#include "TbqSimdSwitch.h"
#include "TvkInterpolator.h"
#include "TvkWarpJob.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace bitmaptest;
using namespace warptest;

// A source pyramid, an interpolator and a strip whose planes shrink the source 8 times,
// which puts every cell of the level map on level 2.
struct RenderSetup
{
    explicit RenderSetup(int interpolatorKind = vkipBicubicNormal, const TvkPixelFormat& sourceFormat = {3, vkpf8BitInt})
    {
        TvkMemBitmap base;
        base.SetSizeAndFormat(64, 48, sourceFormat, false);
        pyramid.SetBaseLevel(base);
        interpolator.SetKind(interpolatorKind, false);
        warper.SetSize(10, 6);
        // Neighbouring positions are 8 source pixels apart in both directions. Columns 8 and 9 map
        // to x = 64.5 and 72.5, to the right of the 64-pixel-wide source.
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 10; ++c)
                warper.RowX(r)[c] = 8.0f * c + 0.5f, warper.RowY(r)[c] = 8.0f * r + 0.5f;
        // The job holds the addresses of this object's own members, so a copy of a RenderSetup
        // would still point into the one it was copied from.
        job.sourcePyramid = &pyramid;
        job.interpolator = &interpolator;
        job.samplingRadius = 2.5f;
        job.photometric.radiusScale = 2.0f;
        // The destination is smaller than the 10 x 6 planes, so rendering the full plane rectangle
        // at (0, 0) is clipped to 8 columns and 5 rows, which means five kernel calls.
        job.destination.SetSizeAndFormat(8, 5, {4, vkpf16BitInt}, false);
        // Zero marks a pixel no kernel wrote, as the recorded calls are numbered from 1.
        WritePixels(job.destination, std::vector<std::uint8_t>(RowBytes(job.destination) * 5, 0));
    }

    void Render(TvkMultiLevelProgress* progress, TvkRect rect, int dstX, int dstY)
    {
        warper.RenderRows(progress, rect.x, rect.y, rect.width, rect.height, dstX, dstY, true, job);
    }

    // Every level and the destination without brackets or locks.
    void ExpectAllIdle()
    {
        for (int k = 0; k < pyramid.NumLevels(); ++k)
            ExpectIdle(pyramid.GetLevel(k));
        ExpectIdle(job.destination);
    }

    TvkRectPyramid pyramid;
    TvkInterpolator interpolator;
    TvkPanoramaWarper warper;
    TvkWarpJob job;
};

// The call number written into each pixel of the destination (first byte of the pixel).
std::vector<int> Marks(TvkMemBitmap& destination)
{
    const auto pixels = ReadPixels(destination);
    std::vector<int> marks;
    for (std::size_t at = 0; at < pixels.size(); at += destination.GetBytesPerPixel())
        marks.push_back(pixels[at]);
    return marks;
}

TEST(WarpRender, OneCallPerClippedRowWithTheJobsArguments)
{
    RecordingKernels kernels;
    RenderSetup setup(vkipBilinear);
    setup.pyramid.BuildLevels(nullptr, 3);
    // {2, 1, 20, 20} at (-1, 1) clips to plane {3, 1, 7, 4} at destination (0, 1).
    setup.Render(nullptr, {2, 1, 20, 20}, -1, 1);
    // The target column -1 drops one plane column, so the rectangle starts at column 3. The width
    // 7 is then limited by the planes (10 - 3), the height 4 by the destination (5 - 1).
    ASSERT_EQ(KernelLog::calls.size(), 4u);
    for (int r = 0; r < 4; ++r)
    {
        const KernelCall& call = KernelLog::calls[r];
        EXPECT_EQ(call.count, 7);
        EXPECT_EQ(call.xs, setup.warper.RowX(1 + r) + 3);
        EXPECT_EQ(call.ys, setup.warper.RowY(1 + r) + 3);
        EXPECT_TRUE(call.skipUncovered);
        EXPECT_EQ(call.sourceKind, static_cast<int>(TvkPixelKind::RGB8));
        EXPECT_EQ(call.destinationKind, static_cast<int>(TvkPixelKind::RGBA16));
        EXPECT_EQ(call.pyramid, &setup.pyramid);
        EXPECT_EQ(call.interpolator, &setup.interpolator);
        EXPECT_EQ(call.radius, 2.5f);
        EXPECT_FALSE(call.budget);
        EXPECT_EQ(call.transform, &setup.job.photometric);
        EXPECT_EQ(call.vignettingFactor, 0.25f);
        EXPECT_EQ(call.levelMap, nullptr) << "a bilinear interpolator needs no level map";
        EXPECT_EQ(call.levelScales, (std::vector<float>{1.0f, 0.5f, 0.25f}));
    }
    // Row 0 and column 7 of the destination lie outside the clipped rectangle and must stay 0.
    std::vector<int> expected(8 * 5, 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 7; ++c)
            expected[(1 + r) * 8 + c] = r + 1;
    EXPECT_EQ(Marks(setup.job.destination), expected);
    setup.ExpectAllIdle();
}

TEST(WarpRender, KernelChoiceFollowsFormatsAndTheSimdSwitch)
{
    RecordingKernels kernels;
    // Kind 7 is expected for two 8-bit channels, for one 16-bit channel and for a data type out of
    // range alike: it is the kind for formats without one of their own, and the kernel gets the
    // actual format beside it.
    const struct
    {
        TvkPixelFormat source, destination;
        bool forceType5;
        int sourceKind, destinationKind;
    } cases[] = {
        {{3, vkpf8BitInt}, {4, vkpf32BitFloat}, false, 0, 5},
        {{2, vkpf8BitInt}, {1, vkpf32BitFloat}, false, 7, 6},
        {{1, vkpf16BitInt}, {1, vkpf16BitInt}, false, 7, 7},
        {{4, vkpf16BitInt}, {1, vkpf8BitInt}, true, 3, 7}, // a data type outside 0 to 2
    };
    for (const auto& c : cases)
        for (bool disabled : {true, false})
        {
            RenderSetup setup(vkipNearest, c.source);
            setup.job.destination = TvkMemBitmap();
            setup.job.destination.SetSizeAndFormat(8, 5, c.destination, false);
            // The data type is overwritten in the record only after the memory has been set up
            // with a valid one.
            if (c.forceType5)
                setup.job.destination.GetRecord().m_PixelFormat.SetDataType(static_cast<TvkPixelDataType>(5));
            SetSSE2Disabled(disabled);
            // The log is shared by all passes and keeps growing unless it is emptied, which the
            // check for exactly one call relies on.
            KernelLog::calls.clear();
            setup.Render(nullptr, {0, 0, 8, 1}, 0, 0);
            ASSERT_EQ(KernelLog::calls.size(), 1u);
            const KernelCall& call = KernelLog::calls[0];
            // The first check ties the choice to UseSSE2(), the second to the switch and the
            // processor, so a machine without SSE2 must get the plain form in both passes.
            EXPECT_EQ(call.form, UseSSE2() ? vkwfSSE2 : vkwfPlain);
            EXPECT_EQ(call.form == vkwfSSE2, !disabled && IsSSE2Present());
            EXPECT_EQ(call.sourceKind, c.sourceKind);
            EXPECT_EQ(call.destinationKind, c.destinationKind);
            EXPECT_EQ(call.sourceFormat, c.source);
            // Only the channel count is compared, since the last case has changed the data type on
            // purpose.
            EXPECT_EQ(call.destinationFormat.NumChannels(), c.destination.NumChannels());
        }
    SetSSE2Disabled(false);
}

// The cursor handed to each row is the cell the row's first pixel falls in, as the level map
// lays out its cells; the pyramid gains the levels the map asks for.
TEST(WarpRender, AntiAliasingBuildsTheMapAndTheMissingLevels)
{
    RecordingKernels kernels;
    for (int x0 : {0, 1, 3, 5, 7, 9})
    {
        RenderSetup setup;
        setup.job.antiAlias = true;
        RecordingProgress progress;
        progress.Push();
        setup.Render(&progress, {x0, 0, 10, 6}, 0, 0);
        ASSERT_FALSE(KernelLog::calls.empty());
        const TvkWarpLevelMap* map = KernelLog::calls[0].levelMap;
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(setup.pyramid.NumLevels(), 3) << "a spacing of 8 needs level 2";
        // The 5 follows the level map and the 25 the building of levels 1 and 2. The middle step
        // is 10 when one level is missing and absent when none is.
        EXPECT_EQ(progress.At(2), (std::vector<double>{5, 25, 100}));
        for (std::size_t r = 0; r < KernelLog::calls.size(); ++r)
        {
            const int row = static_cast<int>(r);
            const int c = 4;
            // 6 rows give one cell row; 10 columns two cells, the first sampled at column 2.
            const int j = std::clamp((row + c / 2 - 2) / c, 0, 0);
            int n = 2 - x0 + c;
            // Row 4 would fall in a second cell row; the clamp puts it back in row 0, the only
            // one.
            std::size_t cursor = std::size_t(j) * 2;
            // The first cell serves columns 0 to 5. Starting at x0 = 5, n is 1 and the cursor
            // stays at 0. At x0 = 7, n is -1, so k is 1, the cursor moves to the second cell and n
            // becomes 3, the pixels left up to column 10.
            if (n < 1)
            {
                const int k = 1 - n / c;
                cursor += k;
                n += k * c;
            }
            EXPECT_EQ(KernelLog::calls[r].cursor, cursor) << x0 << " row " << r;
            EXPECT_EQ(KernelLog::calls[r].pixelsLeft, n) << x0 << " row " << r;
            EXPECT_EQ(KernelLog::calls[r].levelScales.size(), 3u);
        }
        EXPECT_EQ(progress.Depth(), 1);
        progress.Pop();
        KernelLog::calls.clear();
        setup.ExpectAllIdle();
    }
    // Levels already there: no build step; two levels present: the step is 10.
    RenderSetup setup;
    setup.job.antiAlias = true;
    setup.pyramid.BuildLevels(nullptr, 2);
    RecordingProgress progress;
    progress.Push();
    setup.Render(&progress, {0, 0, 10, 6}, 0, 0);
    EXPECT_EQ(progress.At(2), (std::vector<double>{5, 10, 100}));
    progress.steps.clear();
    setup.Render(&progress, {0, 0, 10, 6}, 0, 0);
    EXPECT_EQ(progress.At(2), (std::vector<double>{5, 100}));
    progress.Pop();
}

TEST(WarpRender, AnEmptyRectangleStillBuildsAndBrackets)
{
    RecordingKernels kernels;
    RenderSetup setup;
    setup.job.antiAlias = true;
    RecordingProgress progress;
    // Target column 8 is one past the last destination column, so clipping leaves no pixel. The
    // levels are built all the same.
    setup.Render(&progress, {0, 0, 10, 6}, 8, 0);
    EXPECT_TRUE(KernelLog::calls.empty());
    EXPECT_EQ(setup.pyramid.NumLevels(), 3);
    setup.ExpectAllIdle();
}

TEST(WarpRender, RowProgressAndNoCallsWithoutProgress)
{
    RecordingKernels kernels;
    RenderSetup setup(vkipNearest);
    RecordingProgress progress;
    progress.Push();
    setup.Render(&progress, {0, 0, 10, 3}, 0, 0);
    EXPECT_EQ(progress.At(2), (std::vector<double>{100}));
    // The vectors are compared exactly, so the expected values are written as multiples of 100.0 /
    // 3 and not as rounded decimals.
    EXPECT_EQ(progress.At(3), (std::vector<double>{100.0 / 3, 2 * (100.0 / 3), 3 * (100.0 / 3)}));
    progress.Pop();
}

TEST(WarpRender, MeaninglessJobsFailBeforeAnyBracket)
{
    RecordingKernels kernels;
    for (float radius : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        RenderSetup setup;
        setup.job.samplingRadius = radius;
        RecordingProgress progress;
        EXPECT_THROW(setup.Render(&progress, {0, 0, 10, 6}, 0, 0), TvkException) << radius;
        EXPECT_EQ(progress.pushes, 0);
        setup.ExpectAllIdle();
    }
    RenderSetup setup;
    // Source level 0 and destination are now the same bitmap, which would have to be open for
    // reading and for writing at once. The job has to be refused before either bracket is opened.
    setup.job.destination = setup.pyramid.GetLevel(0);
    EXPECT_THROW(setup.Render(nullptr, {0, 0, 10, 6}, 0, 0), TvkException) << "would deadlock";
    setup.ExpectAllIdle();

    // A table with no kernel in any slot. It is static because SetWarpRowTable gets its address,
    // which must stay valid beyond the locals of this test.
    static const TvkWarpRowTable empty{};
    SetWarpRowTable(&empty);
    RenderSetup holes;
    EXPECT_NE(MessageOf([&] { holes.Render(nullptr, {0, 0, 10, 6}, 0, 0); }).find("warp row kernel"),
              std::string::npos);
    holes.ExpectAllIdle();
}

// Every step cancelled, every row's kernel failing, and a tiled destination: afterwards no
// bracket or lock is left, the progress depth is back and the rows written stay.
TEST(WarpRender, FailuresReleaseEveryBracket)
{
    RecordingKernels kernels;
    int abortAt = 1;
    // Each pass cancels one step later than the last, until a pass runs through without being
    // cancelled.
    for (bool finished = false; !finished; ++abortAt)
    {
        RenderSetup setup;
        setup.job.antiAlias = true;
        KernelLog::calls.clear();
        CountedProgress counted;
        counted.abortAt = abortAt;
        counted.progress->Push();
        try
        {
            setup.Render(counted.progress.get(), {0, 0, 10, 6}, 0, 0);
            finished = true;
        }
        catch (const TvkAbort&)
        {
        }
        EXPECT_EQ(counted.Depth(), 2u) << abortAt;
        setup.ExpectAllIdle();
        const std::vector<int> marks = Marks(setup.job.destination);
        for (std::size_t r = 0; r < KernelLog::calls.size(); ++r)
            EXPECT_EQ(marks[r * 8], static_cast<int>(r + 1)) << "row " << r << " stays";
        counted.progress->Pop();
        // Ends the test if cancelling never stops taking effect.
        ASSERT_LT(abortAt, 200);
    }
    // The increment runs once more after the pass that finished, so this demands at least nine
    // cancelled passes.
    EXPECT_GT(abortAt, 10);

    // Five is the number of rows that fit the destination, so each row's kernel fails once. The
    // rows before it keep their marks, and the failing row stays 0.
    for (std::size_t failing = 1; failing <= 5; ++failing)
    {
        RenderSetup setup;
        KernelLog::calls.clear();
        KernelLog::failingCall = failing;
        EXPECT_EQ(MessageOf([&] { setup.Render(nullptr, {0, 0, 10, 6}, 0, 0); }), "kernel failure");
        setup.ExpectAllIdle();
        const std::vector<int> marks = Marks(setup.job.destination);
        for (std::size_t r = 0; r + 1 < failing; ++r)
            EXPECT_EQ(marks[r * 8], static_cast<int>(r + 1));
        EXPECT_EQ(marks[(failing - 1) * 8], 0);
    }
    // Call numbers start at 1, so 0 lets no call fail; the tiled case below must reach its own
    // error.
    KernelLog::failingCall = 0;

    RenderSetup setup;
    setup.job.destination.SetTileWidth(4);
    EXPECT_EQ(MessageOf([&] { setup.Render(nullptr, {0, 0, 10, 6}, 0, 0); }), "位图是平铺");
    setup.ExpectAllIdle();
}

// Every swap transfer failing in turn, with no memory budget and one destination row a chunk,
// so that mapping a destination row, building a level and opening the level brackets all
// page: afterwards no bracket or lock is left and the rows the kernel wrote stay.
TEST(WarpRender, SwapFailuresReleaseEveryBracketAndKeepTheRows)
{
    RecordingKernels kernels;
    TestMemory memory(0, 64);
    int failed = 0;
    int failedBetweenRows = 0;
    for (int transfer = 1; transfer < 400; ++transfer)
    {
        RenderSetup setup;
        setup.job.antiAlias = true;
        setup.job.destination = TvkMemBitmap();
        // One row is 8 pixels of 4 channels at 2 bytes, 64 bytes, exactly one chunk. The size is
        // set on a new bitmap before it gets its memory.
        setup.job.destination.SetSwapChunkSize(64);
        setup.job.destination.SetSizeAndFormat(8, 5, {4, vkpf16BitInt}, false);
        WritePixels(setup.job.destination, std::vector<std::uint8_t>(RowBytes(setup.job.destination) * 5, 0));
        KernelLog::calls.clear();
        // Counting restarts after the setup, which may page too, so that the failing number refers
        // to a transfer made by Render itself.
        memory.files->transfers = 0;
        memory.files->failingTransfer = transfer;
        const std::string message = MessageOf([&] { setup.Render(nullptr, {0, 0, 10, 6}, 0, 0); });
        // Switched off before the checks, because reading and opening the bitmaps can page as
        // well.
        memory.files->failingTransfer = 0;
        // No error means that Render needed fewer transfers than this number, so every one of them
        // has failed once.
        if (message.empty())
            break;
        ++failed;
        // Counts the failures that came after at least one row had been written, the case in which
        // finished rows could be lost.
        failedBetweenRows += !KernelLog::calls.empty();
        SCOPED_TRACE(transfer);
        setup.ExpectAllIdle();
        for (int k = 0; k < setup.pyramid.NumLevels(); ++k)
        {
            // Goes further than ExpectAllIdle by opening and closing a write bracket on each
            // level, through another bitmap object made from it.
            TvkMemBitmap other(setup.pyramid.GetLevel(k));
            other.BeginWrite();
            other.EndWrite();
        }
        TvkMemBitmap other(setup.job.destination);
        other.BeginWrite();
        other.EndWrite();
        const std::vector<int> marks = Marks(setup.job.destination);
        for (std::size_t r = 0; r < KernelLog::calls.size(); ++r)
            EXPECT_EQ(marks[r * 8], static_cast<int>(r + 1)) << "row " << r << " stays";
    }
    EXPECT_GT(failed, 1);
    EXPECT_GT(failedBetweenRows, 0) << "a destination row failed to map after rows were written";
}
}
