// Every bitmap operation cancelled at each of its progress steps and failed at each of its swap-file transfers:
// brackets, mapped chunks, locks and progress levels end as they began, and no source loses a pixel.
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"

#include <gtest/gtest.h>

#include "TvkGammaTable.h"
#include "TvkGaussKernel.h"

#include <functional>

namespace
{
using namespace bitmaptest;
using namespace linetest;

// Chosen per operation in kOperations and read in ExpectCleanFailure, where Unchanged has the
// source's format and pixels compared with the original. PartlyWritten skips that comparison,
// because rows changed before the abort or the failed transfer stay changed.
enum class SourceAfterFailure
{
    Unchanged,    // only read, or changed through a new record that never replaced it
    PartlyWritten // changed in place row by row
};

// One table entry, used by both tests. The lambda gets fresh bitmaps from MakeBitmaps in each
// round and must let TvkAbort and TvkException escape, since the test bodies catch them to learn
// how the run ended.
struct Operation
{
    // Also becomes the suffix of the test name, so it must be unique and made of letters, digits
    // or underscores. FailedAtEverySwapTransfer compares it with "SetSize" and "TakeOver";
    // renaming those entries removes their exemption.
    const char* name;
    // True demands at least two cancelled runs on the bitmaps of MakeBitmaps; false demands that
    // no run is cancelled at all.
    bool reportsSteps;
    SourceAfterFailure source;
    std::function<void(TvkMemBitmap& source, TvkMemBitmap& target)> run;
};

const Operation kOperations[] = {
    {"ConvertPixelFormat", false, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap& s, TvkMemBitmap&) { s.ConvertPixelFormat(3, vkpf32BitFloat); }},
    {"RelayoutTiles", false, SourceAfterFailure::Unchanged, [](TvkMemBitmap& s, TvkMemBitmap&) { s.RelayoutTiles(7); }},
    {"SetSize", false, SourceAfterFailure::PartlyWritten, [](TvkMemBitmap& s, TvkMemBitmap&) { s.SetSize(9, 9); }},
    {"TakeOver", false, SourceAfterFailure::PartlyWritten, [](TvkMemBitmap& s, TvkMemBitmap& t) { t.TakeOver(s); }},
    {"Clear", true, SourceAfterFailure::PartlyWritten, [](TvkMemBitmap& s, TvkMemBitmap&) { s.Clear(); }},
    {"FillRect", false, SourceAfterFailure::PartlyWritten,
     [](TvkMemBitmap& s, TvkMemBitmap&) { s.FillRect(0.5f, 0.25f, 1, 0, 3, -2, 30, 40, true, false); }},
    {"CreatePlaceholder", false, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap&, TvkMemBitmap& t) { t.CreatePlaceholder(50, 40); }},
    {"CopyRectFrom", false, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap& s, TvkMemBitmap& t) { t.CopyRectFrom(s, TvkRect{-3, -2, 45, 105}, 0x123456, false); }},
    {"CopyRectFromConverting", true, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap& s, TvkMemBitmap& t) { t.CopyRectFrom(s, TvkRect{5, 4, 45, 105}, 0x123456, true); }},
    {"CopyPixelsFrom", false, SourceAfterFailure::Unchanged, [](TvkMemBitmap& s, TvkMemBitmap& t) { t.CopyPixelsFrom(&s); }},
    {"SetSizeFrom", true, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap& s, TvkMemBitmap& t) { t.SetSizeFrom(17, 11, s, false); }},
    {"ScaleFrom", true, SourceAfterFailure::Unchanged, [](TvkMemBitmap& s, TvkMemBitmap& t) { t.ScaleFrom(1.5f, s, true); }},
    {"RotateFrom0", true, SourceAfterFailure::Unchanged, [](TvkMemBitmap& s, TvkMemBitmap& t) { t.RotateFrom(s, 0); }},
    {"RotateFrom90", true, SourceAfterFailure::Unchanged, [](TvkMemBitmap& s, TvkMemBitmap& t) { t.RotateFrom(s, 90); }},
    {"RotateFrom180", true, SourceAfterFailure::Unchanged, [](TvkMemBitmap& s, TvkMemBitmap& t) { t.RotateFrom(s, 180); }},
    {"RotateFrom270", true, SourceAfterFailure::Unchanged, [](TvkMemBitmap& s, TvkMemBitmap& t) { t.RotateFrom(s, 270); }},
    {"Rotate", false, SourceAfterFailure::Unchanged, [](TvkMemBitmap& s, TvkMemBitmap&) { s.Rotate(270); }},
    {"ResampleFrom", true, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap& s, TvkMemBitmap& t) {
         // Sizing the target inside the lambda puts that call under test too: the progress object
         // and the failing transfer are already armed when it runs.
         t.SetSizeAndFormat(7, 9, pf24bit, false);
         t.ResampleFrom(s);
     }},
    {"ApplyCurve", true, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap& s, TvkMemBitmap& t) {
         // The table is passed by pointer, so it has to live until ApplyCurve returns or throws.
         const TvkGammaTable table(0.45, 64);
         t.ApplyCurve(s, &table, 1.2f, false, true);
     }},
    {"ApplyCurveInPlace", true, SourceAfterFailure::PartlyWritten,
     [](TvkMemBitmap& s, TvkMemBitmap&) {
         // Source and destination are the same bitmap here, which is why this entry is
         // PartlyWritten while ApplyCurve into a separate target is Unchanged.
         const TvkGammaTable table(0.45, 64);
         s.ApplyCurve(s, &table, 1.2f, false, false);
     }},
    {"CreateDistanceMap", true, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap& s, TvkMemBitmap& t) { s.CreateDistanceMap(t, false, 20, 50, 30); }},
    {"CreateLuminanceFrom", true, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap& s, TvkMemBitmap& t) { t.CreateLuminanceFrom(s, 0.27, 0.67, 0.06); }},
    {"ApplyArithmetic", false, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap&, TvkMemBitmap& t) {
         // The operation works on target alone, so the source check afterwards shows merely that
         // the untouched bitmap stayed intact.
         t.SetSizeAndFormat(40, 100, kRGBA32F, false);
         t.ApplyArithmetic(1, 2.0, false);
     }},
    {"CreateCornerResponse", false, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap&, TvkMemBitmap& t) {
         // A local input that unwinding destroys before ExpectCleanFailure runs, so its own state
         // is not examined. It needs its own chunk size because MakeBitmaps sets one just for
         // source and target.
         TvkMemBitmap mono;
         mono.SetSwapChunkSize(1024);
         mono.SetSizeAndFormat(40, 100, pfFloat, false);
         t.CreateCornerResponse(mono);
     }},
    {"BlendBitmap", true, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap& s, TvkMemBitmap& t) {
         t.SetSizeAndFormat(30, 80, pf32bit, false);
         t.BlendBitmap(s, -3, 5, TvkRect{0, 0, 40, 100}, 200);
     }},
    {"ComposeLayers", true, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap&, TvkMemBitmap& t) {
         TvkMemBitmap back, front;
         for (TvkMemBitmap* layer : {&back, &front})
         {
             layer->SetSwapChunkSize(1024);
             layer->SetSizeAndFormat(40, 100, pf32bit, false);
         }
         // The arrays run in parallel and their length must match the count of 2 passed below:
         // back goes with 5, -3 and 20, front with -3, 4 and 4.
         TvkMemBitmap* layers[] = {&back, &front};
         const int ys[] = {5, -3}, xs[] = {-3, 4}, seconds[] = {20, 4};
         t.SetSizeAndFormat(30, 80, pf32bit, false);
         t.ComposeLayers(2, layers, ys, xs, seconds);
     }},
    {"PasteRect", true, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap& s, TvkMemBitmap& t) {
         t.SetSizeAndFormat(30, 80, kRGBA16, false);
         t.PasteRect(s, TvkRect{2, 3, 30, 60}, 1, 1, true);
     }},
    {"DrawLine", false, SourceAfterFailure::PartlyWritten,
     [](TvkMemBitmap& s, TvkMemBitmap&) { s.DrawLine(0, 0, 1, 1, 0x102030, 100, 128); }},
    {"HatchRect", true, SourceAfterFailure::PartlyWritten,
     [](TvkMemBitmap& s, TvkMemBitmap&) { s.HatchRect(TvkRect{0, 0, 40, 100}); }},
    {"FlattenOnCheckerboard", false, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap& s, TvkMemBitmap& t) { t = s.FlattenOnCheckerboard(false, 4, 0xFFFFFF, 0x808080); }},
    {"GetAverageValue", true, SourceAfterFailure::Unchanged, [](TvkMemBitmap& s, TvkMemBitmap&) { s.GetAverageValue(); }},
    {"MatchPatch", false, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap& s, TvkMemBitmap& t) {
         // The results are discarded; what matters is how the call ends and what state it leaves
         // behind. The 3 by 3 target from MakeBitmaps is passed as it is.
         double score;
         int x, y;
         s.MatchPatch(t, 20, 50, 4, score, x, y);
     }},
    {"LimitChannelRatio", true, SourceAfterFailure::PartlyWritten,
     [](TvkMemBitmap& s, TvkMemBitmap&) { s.LimitChannelRatio(true); }},
    {"AutoContrast", false, SourceAfterFailure::PartlyWritten, [](TvkMemBitmap& s, TvkMemBitmap&) { s.AutoContrast(0.7); }},
    {"GaussianBlur", true, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap& s, TvkMemBitmap& t) {
         TvkGaussKernel kernel;
         kernel.Create(3.0);
         s.GaussianBlur(false, 40, 0, kernel, &t, true, 1, 360);
     }},
    {"BoxBlurVertFrom", true, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap& s, TvkMemBitmap& t) { t.BoxBlurVertFrom(s, 9, false); }},
    {"UnsharpMaskFrom", true, SourceAfterFailure::Unchanged,
     [](TvkMemBitmap& s, TvkMemBitmap& t) { t.UnsharpMaskFrom(s, 2.0, 0.5, true, 0, 0, 0, 0); }},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in failure
// reports. Without it the parameter would appear as a dump of raw bytes.
void PrintTo(const Operation& operation, std::ostream* out)
{
    *out << operation.name;
}

// GoogleTest builds a new fixture for each test and operation, but all rounds of a test's loop
// share it. The transfer count in m_Memory therefore runs on from round to round, while the
// bitmaps are made anew.
class MemBitmapFailure : public testing::TestWithParam<Operation>
{
protected:
    // Budget 0: every load pages the unmapped chunks of every bitmap out, so each operation
    // reads and writes its swap files all the time.
    TestMemory m_Memory{0};
    // Pixels of the latest source. MakeBitmaps replaces them, so they may be compared only with
    // the source filled by the same call.
    std::vector<std::uint8_t> m_Original;

    void MakeBitmaps(TvkMemBitmap& source, TvkMemBitmap& target)
    {
        // Set while both bitmaps are still empty, so that the chunk size already holds when the
        // calls below give them storage.
        source.SetSwapChunkSize(1024);
        target.SetSwapChunkSize(1024);
        m_Original = FillRandomly(source, 40, 100, kRGBA16, 5); // quarter turns: two block columns
        // Differs from the source in size and format, so an operation that builds its result in
        // target does not find it already fitting.
        target.SetSizeAndFormat(3, 3, pf24bit, false);
    }

    // Shared by both tests after an interrupted run. The progress pointers must be cleared and the
    // failing transfer disarmed beforehand, because the checks themselves copy, open and read
    // bitmaps. A null counter skips the progress check.
    void ExpectCleanFailure(TvkMemBitmap& source, TvkMemBitmap& target, const CountedProgress* counted)
    {
        // Comes first, before the copies and reads below open brackets of their own.
        ExpectIdle(source);
        ExpectIdle(target);
        if (counted)
        {
            // Levels opened by the operation must have been closed during unwinding, leaving just
            // the one that was there at the start.
            EXPECT_EQ(counted->Depth(), 1u);
        }
        for (TvkMemBitmap* bitmap : {&source, &target})
        {
            // Nothing is asserted here: an exception or a hang while copying or opening the write
            // bracket is what would give away a leftover lock.
            TvkMemBitmap other(*bitmap);
            other.BeginWrite();
            other.EndWrite();
        }
        if (GetParam().source == SourceAfterFailure::Unchanged)
        {
            EXPECT_EQ(source.GetPixelFormat(), kRGBA16);
            EXPECT_EQ(ReadPixels(source), m_Original);
        }
    }
};

TEST_P(MemBitmapFailure, CancelledAtEveryStep)
{
    int cancelled = 0;
    // Moves the abort one step later per round until a run completes. An operation with three
    // steps is cancelled at 1, 2 and 3 and completes in round 4, giving cancelled = 3. The bound
    // stops the loop if no run ever completes.
    for (int step = 1; step < 500; ++step)
    {
        TvkMemBitmap source, target;
        MakeBitmaps(source, target);
        CountedProgress counted;
        counted.abortAt = step;
        // Attached after MakeBitmaps, so steps taken while filling the bitmaps do not count.
        source.m_Progress = target.m_Progress = counted.progress.get();
        bool aborted = false;
        try
        {
            GetParam().run(source, target);
        }
        catch (const TvkAbort&)
        {
            aborted = true;
        }
        // The counter is declared after the bitmaps and destroyed before them, so they must not
        // keep pointers to it. Detaching also keeps the checks below from being aborted or
        // counted.
        source.m_Progress = target.m_Progress = nullptr;
        if (!aborted)
            break;
        ++cancelled;
        SCOPED_TRACE(step);
        ExpectCleanFailure(source, target, &counted);
    }
    // Guards against a loop that passes without testing anything: a first run that completes
    // leaves cancelled at 0, which is right only for operations that report no steps.
    if (GetParam().reportsSteps)
        EXPECT_GT(cancelled, 1);
    else
        EXPECT_EQ(cancelled, 0);
}

TEST_P(MemBitmapFailure, FailedAtEverySwapTransfer)
{
    int failed = 0;
    for (int transfer = 1; transfer < 2000; ++transfer)
    {
        TvkMemBitmap source, target;
        MakeBitmaps(source, target);
        // Counted from the transfers already made, so those of MakeBitmaps and earlier rounds do
        // not matter. With 12 made so far and transfer = 3, number 15 fails.
        m_Memory.files->failingTransfer = m_Memory.files->transfers + transfer;
        std::string message;
        try
        {
            GetParam().run(source, target);
        }
        catch (const TvkException& error)
        {
            message = std::string(error.GetMessage().utf8_str());
        }
        // Disarmed before the checks, which cause swap transfers themselves with a budget of 0. An
        // empty message then means the run finished before reaching the chosen transfer, and the
        // loop ends.
        m_Memory.files->failingTransfer = 0;
        if (message.empty())
            break;
        ++failed;
        SCOPED_TRACE(transfer);
        EXPECT_NE(message.find("failed"), std::string::npos) << message;
        ExpectCleanFailure(source, target, nullptr);
    }
    const std::string name = GetParam().name;
    // These two may finish without a swap transfer, so zero failures are accepted for them. For
    // the others zero would mean the loop had tested nothing.
    if (name != "SetSize" && name != "TakeOver")
    {
        EXPECT_GT(failed, 0) << "the operation never reached its swap files";
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, MemBitmapFailure, testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });
}
