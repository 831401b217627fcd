// The tone mapper at work: documented cases, assertions, cache rebuilds, cancellation, memory
// and a numpy model of the range bitmap and the mapping; and the gamma table cache it uses.
#include "BitmapFromSamples.h"
#include "BitmapOpsOracle.h"
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"
#include "TvkGammaTableCache.h"
#include "TvkToneMapper.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <limits>

namespace
{
using namespace bitmaptest;
using namespace linetest;

// Tables are keyed by the exact gamma, so the same value must give back the same pointer and
// another value another table.
TEST(GammaTableCache, OneTableOfTheFixedSizePerGamma)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TvkGammaTableCache cache(500);
    const TvkGammaTable* table = cache.Get(1 / 2.2);
    EXPECT_EQ(table->GetCount(), 500);
    EXPECT_EQ(table->GetGamma(), 1 / 2.2);
    EXPECT_EQ(cache.Get(1 / 2.2), table);
    EXPECT_NE(cache.Get(2.2), table);
    // NaN is unequal to itself, so a plain comparison would miss the entry and add a table for
    // each call. Both calls must find one table, which with 1 / 2.2 and 2.2 makes the three
    // counted next.
    EXPECT_EQ(cache.Get(nan), cache.Get(nan));
    EXPECT_EQ(cache.GetNumTables(), 3u);
    cache.Clear();
    EXPECT_EQ(cache.GetNumTables(), 0u);
    // The pointer in table is not used again after Clear; a new Get has to build a table of the
    // full size.
    EXPECT_EQ(cache.Get(2.2)->GetCount(), 500);

    TvkGammaTableCache tooSmall(1);
    // With one entry asked for, gamma 2.0 must fail with a message, and the count below shows that
    // the failed attempt is not kept as an entry.
    EXPECT_NE(MessageOf([&] { tooSmall.Get(2.0); }), "");
    EXPECT_EQ(tooSmall.GetNumTables(), 0u) << "a failed table leaves no entry";
    // Gamma 1 works even in this cache: its table has two entries, whatever size the cache was
    // given.
    EXPECT_EQ(tooSmall.Get(1.0)->GetCount(), 2);
}

// Left half 0.01, right half 4.0: two flat areas and one strong edge.
TvkMemBitmap SteppedSource(int width, int height, const TvkPixelFormat& format = kRGB32F)
{
    std::vector<double> samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < format.NumChannels(); ++c)
            {
                // Alpha is the last channel and holds 2.5 on both halves. Being above 1, it would
                // show any clamping, and being the same everywhere, any scaling by the local
                // brightness.
                const bool alpha = format.HasAlpha() && c == format.NumChannels() - 1;
                // Samples are interleaved row by row. For a width of 40, columns 0 to 19 are dark
                // and 20 to 39 are bright.
                samples.push_back(alpha ? 2.5 : x < width / 2 ? 0.01 : 4.0);
            }
    return BitmapFromSamples(format, width, height, samples);
}

// Runs the whole mapping on a linear source with input gamma 1 and also checks that neither bitmap
// is left busy. The mapper keeps its caches, so callers can look at them afterwards.
std::vector<double> ProcessedSamples(TvkToneMapper& mapper, TvkMemBitmap& source, const TvkPixelFormat& to = kRGB32F)
{
    mapper.SetSourceBitmap(&source, false, 1.0);
    TvkMemBitmap destination;
    destination.SetPixelFormat(to.NumChannels(), to.DataType());
    mapper.Process(destination);
    ExpectIdle(destination);
    ExpectIdle(source);
    // Process may change the channel count that was asked for: an RGBA source turns an RGB
    // destination into four channels. The pixels are therefore unpacked by the format the
    // destination has now, not by the one in to.
    return Unpack(destination.GetPixelFormat(), ReadPixels(destination));
}

// Gives the full message that a failed assertion in the tone mapper carries. Expression, path and
// line are all part of the compared text, so the tests match only if all three agree.
std::string AssertionText(const char* expression, int line)
{
    return std::string(FormatAssertionFailure(expression, "components/misc/TvkToneMapper", line).utf8_str());
}

TEST(ToneMapper, ConstantSourceUnderTheDefaults)
{
    // 12 x 5 pixels with three channels need 180 samples.
    TvkMemBitmap source = BitmapFromSamples(kRGB32F, 12, 5, std::vector<double>(180, 0.5));
    TvkToneMapper mapper;
    const auto out = ProcessedSamples(mapper, source);
    // Every filtered bitmap is the constant, so A = 0.5 and Z = 1 / 1.5.
    for (double value : out)
        ASSERT_NEAR(value, 0.5 / 1.5, 1e-6);
    const auto range = Unpack(kMono32F, ReadPixels(*mapper.GetRangeBitmap()));
    for (double value : range)
        ASSERT_NEAR(value, 6.015625, 1e-5);
    // The default weights 0.27, 0.67 and 0.06 add up to 1, so a grey of 0.5 has the luminance 0.5,
    // and so has the mean.
    EXPECT_NEAR(mapper.GetMeanLuminance(), 0.5, 1e-6);
}

struct MapCase
{
    const char* name;
    std::function<void(TvkToneMapper&)> set;
    // The format of the source and the one asked of the destination; the result has the channels
    // of the source.
    TvkPixelFormat from, to;
    // The sample expected at the right half's first row centre, per channel.
    std::vector<double> right;
};

TEST(ToneMapper, DocumentedCases)
{
    // An empty last field means that the expected value is worked out from the filtered bitmap;
    // otherwise the listed values are compared. Mode 20 lies beyond the eight default scales, so
    // the last one applies everywhere and the expected value needs no range bitmap.
    const MapCase cases[] = {
        {"output gamma 1 keeps float values above 1", [](TvkToneMapper& m) {
             m.SetOutputGain(3);
             m.SetDynamicRadiusMode(20);
         },
         kRGB32F, kRGB32F, {}},
        {"output gamma 2.2 clamps before the table", [](TvkToneMapper& m) {
             m.SetOutputGain(3);
             m.SetDynamicRadiusMode(20);
             m.SetOutputGamma(2.2);
         },
         kRGB32F, kRGB32F, {1, 1, 1}},
        {"alpha passes unscaled and unclamped", [](TvkToneMapper& m) { m.SetDynamicRadiusMode(20); }, kRGBA32F,
         kRGB32F, {}},
    };
    const int width = 40, height = 6;
    for (const MapCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TvkMemBitmap source = SteppedSource(width, height, c.from);
        TvkToneMapper mapper;
        c.set(mapper);
        const auto out = ProcessedSamples(mapper, source, c.to);
        const int channels = c.from.NumChannels();
        ASSERT_EQ(out.size(), std::size_t(width) * height * channels);
        // The pixel in row 3, column 38 is number 3 * 40 + 38 = 158, so its first sample is at 474
        // with three channels. Dividing by the channels gives 158 again, the index in the filtered
        // bitmap, which has one channel.
        const std::size_t right = (std::size_t(height / 2) * width + width - 2) * channels;
        const double adapted = Unpack(kMono32F, ReadPixels(*mapper.GetGaussFilteredBitmaps()[7]))[right / channels];
        // The scale factor is 2^gain / (A + 1), with A taken from the mapper's own filter bank.
        // This checks the mapping step alone and not the filters.
        const double z = std::exp2(mapper.GetOutputGain()) / (adapted + 1);
        for (int ch = 0; ch < channels; ++ch)
        {
            double expected = c.right.empty() ? 4.0 * z : c.right[ch];
            // Alpha must skip the factor z that the colour channels are multiplied by.
            if (ch == 3)
                expected = 2.5;
            EXPECT_NEAR(out[right + ch], expected, 1e-5 * expected) << "channel " << ch;
        }
        if (c.from.HasAlpha())
        {
            // Exact, unlike the tolerance above: alpha is passed on without arithmetic, and 2.5
            // has an exact float value.
            EXPECT_EQ(out[right + 3], 2.5);
        }
        else if (c.right.empty())
        {
            // Makes sure that the case does test values above 1. A is an average of 0.01 and 4 and
            // cannot exceed 4, so with gain 3 the result is at least 4 * 8 / 5 = 6.4.
            EXPECT_GT(out[right], 1.0);
        }
    }
}

TEST(ToneMapper, FinalFilterThresholdAndSign)
{
    TvkMemBitmap source = SteppedSource(40, 6);
    // Each amount gets a new mapper, so the results differ by the final filter alone.
    auto withAmount = [&](double amount) {
        TvkToneMapper mapper;
        mapper.SetFinalFilterAmount(amount);
        mapper.SetFinalFilterRadius(3);
        return ProcessedSamples(mapper, source);
    };
    // Across the edge: the jump between the columns beside it.
    auto edgeJump = [](const std::vector<double>& out) { return out[(20) * 3] - out[(19) * 3]; };
    const auto plain = withAmount(0);
    // An amount this close to zero counts as none, so the result must be equal to the last bit and
    // not just similar.
    EXPECT_EQ(withAmount(0.0005), plain);
    // A negative amount softens the step between columns 19 and 20, a positive one sharpens it;
    // the unfiltered jump lies between the two.
    EXPECT_LT(edgeJump(withAmount(-0.5)), edgeJump(plain));
    EXPECT_GT(edgeJump(withAmount(0.5)), edgeJump(plain));
}

// Looks at column 0, which is far from the edge in the middle but next to the bright column 39
// once the image closes to a circle. A span of 359 must still count as open.
TEST(ToneMapper, OnlyAFullCircleWraps)
{
    TvkMemBitmap source = SteppedSource(40, 6);
    auto leftEdge = [&](double span) {
        TvkToneMapper mapper;
        mapper.SetHorzStretchMode(0, span);
        mapper.SetNumScales(3);
        ProcessedSamples(mapper, source);
        // With three scales, index 2 is the last filtered bitmap; its first sample is row 0,
        // column 0.
        return Unpack(kMono32F, ReadPixels(*mapper.GetGaussFilteredBitmaps()[2]))[0];
    };
    EXPECT_NEAR(leftEdge(359), 0.01, 0.01) << "no wrap: only the dark half reaches column 0";
    EXPECT_GT(leftEdge(360), 0.5) << "wrapped: the bright last columns reach column 0";
}

// Walks through the preconditions of MapToDestination in the order in which they are checked: each
// build removes one complaint and lets the next one show. MessageOf returns an empty text when
// nothing fails.
TEST(ToneMapper, AssertionsStopTheStep)
{
    TvkToneMapper mapper;
    TvkMemBitmap destination;
    EXPECT_EQ(MessageOf([&] { mapper.Process(destination); }), AssertionText("m_SourceBitmap != NULL", 219));
    TvkMemBitmap source = SteppedSource(8, 4);
    mapper.SetSourceBitmap(&source, false, 1.0);
    EXPECT_EQ(MessageOf([&] { mapper.MapToDestination(destination); }), AssertionText("!m_MonoBitmapInvalid", 625));
    // Building the luminance clears only its own flag, so the next complaint is about the filter
    // bank.
    mapper.BuildMonoBitmap(false);
    EXPECT_EQ(MessageOf([&] { mapper.MapToDestination(destination); }),
              AssertionText("!m_GaussFilteredBitmapsInvalid", 626));
    mapper.BuildGaussFilteredBitmaps(false);
    EXPECT_EQ(MessageOf([&] { mapper.MapToDestination(destination); }), AssertionText("!m_RangeBitmapInvalid", 631));
    // Mode 0 names a scale directly. The range bitmap is still invalid here, but its check no
    // longer applies.
    mapper.SetDynamicRadiusMode(0);
    EXPECT_EQ(MessageOf([&] { mapper.MapToDestination(destination); }), "") << "a fixed scale needs no range";
    TvkMemBitmap colour = SteppedSource(8, 4);
    // The peak limit takes only bitmaps with one float channel; this one has three.
    EXPECT_EQ(MessageOf([&] { TvkToneMapper::LimitHorizontalPeaks(colour); }), AssertionText("pf == pfFloat", 935));
    ExpectIdle(colour);
    ExpectIdle(destination);
}

// A sample above both neighbours is cut down to the higher of them, any other stays. In this row
// only the peaks 9 and 8 change, to 2 and 3.
TEST(ToneMapper, LimitHorizontalPeaksWorksLeftToRightInPlace)
{
    TvkMemBitmap row = BitmapFromSamples(kMono32F, 7, 1, {5, 1, 9, 2, 8, 3, 7});
    TvkToneMapper::LimitHorizontalPeaks(row);
    // x=1: min(1, max(5, 9)) = 1; x=2: min(9, max(1, 2)) = 2; x=3: min(2, max(2, 8)) = 2;
    // x=4: min(8, max(2, 3)) = 3; x=5: min(3, max(3, 7)) = 3. The edges stay.
    EXPECT_EQ(Unpack(kMono32F, ReadPixels(row)), (std::vector<double>{5, 1, 2, 2, 3, 3, 7}));
}

// Counts the cache rebuilds that Process causes.
class SpyToneMapper : public TvkToneMapper
{
public:
    void BuildMonoBitmap(bool force) override
    {
        // The flag has to be read before the base call, which clears it. A call that finds a valid
        // cache adds 0, so the count shows real rebuilds and not calls.
        builds[0] += force || IsMonoBitmapInvalid();
        TvkToneMapper::BuildMonoBitmap(force);
    }
    void BuildGaussFilteredBitmaps(bool force) override
    {
        builds[1] += force || AreGaussFilteredBitmapsInvalid();
        TvkToneMapper::BuildGaussFilteredBitmaps(force);
    }
    void BuildRangeBitmap(bool force) override
    {
        builds[2] += force || IsRangeBitmapInvalid();
        TvkToneMapper::BuildRangeBitmap(force);
    }
    // In the order luminance, filter bank, range bitmap; the test sets it back to zero between two
    // runs.
    std::array<int, 3> builds{0, 0, 0};
};

struct RebuildCase
{
    const char* name;
    // Applied between two runs of Process. The source is passed too, so that a case can set the
    // same bitmap again.
    std::function<void(TvkToneMapper&, TvkMemBitmap&)> change;
    std::array<int, 3> builds; // mono, filtered, range
};

TEST(ToneMapper, EachSettingRebuildsOnlyWhatDependsOnIt)
{
    // The caches form a chain from luminance to filter bank to range bitmap, so a change to one
    // also rebuilds those after it. Settings used only in the final mapping rebuild nothing.
    // Setting base radius 1 and 8 scales repeats the defaults and must not count as a change. With
    // a fixed scale, Process leaves even an invalid range bitmap alone.
    const RebuildCase cases[] = {
        {"source", [](TvkToneMapper& m, TvkMemBitmap& s) { m.SetSourceBitmap(&s, false, 1.0); }, {1, 1, 1}},
        {"luminance weights", [](TvkToneMapper& m, TvkMemBitmap&) { m.SetLuminanceWeights(0.3, 0.6, 0.1); }, {1, 1, 1}},
        {"base radius", [](TvkToneMapper& m, TvkMemBitmap&) { m.SetBaseRadius(2); }, {0, 1, 1}},
        {"radius factor", [](TvkToneMapper& m, TvkMemBitmap&) { m.SetRadiusFactor(2); }, {0, 1, 1}},
        {"scales", [](TvkToneMapper& m, TvkMemBitmap&) { m.SetNumScales(4); }, {0, 1, 1}},
        {"stretch", [](TvkToneMapper& m, TvkMemBitmap&) { m.SetHorzStretchMode(1, 360); }, {0, 1, 1}},
        {"range", [](TvkToneMapper& m, TvkMemBitmap&) { m.SetRangeParameter(0.2); }, {0, 0, 1}},
        {"strength", [](TvkToneMapper& m, TvkMemBitmap&) { m.SetCompressionStrength(1); }, {0, 0, 1}},
        {"gain", [](TvkToneMapper& m, TvkMemBitmap&) { m.SetOutputGain(1); }, {0, 0, 0}},
        {"saturation", [](TvkToneMapper& m, TvkMemBitmap&) { m.SetSaturation(1); }, {0, 0, 0}},
        {"ceiling", [](TvkToneMapper& m, TvkMemBitmap&) { m.SetAdaptationCeiling(1); }, {0, 0, 0}},
        {"output gamma", [](TvkToneMapper& m, TvkMemBitmap&) { m.SetOutputGamma(2.2); }, {0, 0, 0}},
        {"final filter", [](TvkToneMapper& m, TvkMemBitmap&) { m.SetFinalFilterAmount(0.5); }, {0, 0, 0}},
        {"final radius", [](TvkToneMapper& m, TvkMemBitmap&) { m.SetFinalFilterRadius(5); }, {0, 0, 0}},
        {"fixed scale", [](TvkToneMapper& m, TvkMemBitmap&) { m.SetDynamicRadiusMode(1.5); }, {0, 0, 0}},
        {"fixed scale skips a stale range",
         [](TvkToneMapper& m, TvkMemBitmap&) { m.SetDynamicRadiusMode(1.5); m.SetRangeParameter(0.2); }, {0, 0, 0}},
        {"unchanged values", [](TvkToneMapper& m, TvkMemBitmap&) { m.SetBaseRadius(1); m.SetNumScales(8); }, {0, 0, 0}},
    };
    TvkMemBitmap source = SteppedSource(16, 6);
    for (const RebuildCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new mapper for each case keeps the settings of one case out of the next.
        SpyToneMapper mapper;
        mapper.SetSourceBitmap(&source, false, 1.0);
        TvkMemBitmap destination;
        mapper.Process(destination);
        // The first run has to build each cache exactly once, or the counts after the change would
        // mean nothing.
        EXPECT_EQ(mapper.builds, (std::array<int, 3>{1, 1, 1}));
        mapper.builds = {0, 0, 0};
        c.change(mapper, source);
        mapper.Process(destination);
        EXPECT_EQ(mapper.builds, c.builds);
    }
}

// A mapper of its own for every run, set up alike.
std::unique_ptr<TvkToneMapper> MapperFor(TvkMemBitmap& source, bool finalFilter)
{
    // The mapper keeps a pointer to the source, which must outlive it. Progress is left unset, so
    // each test attaches its own.
    auto mapper = std::make_unique<TvkToneMapper>();
    mapper->SetSourceBitmap(&source, false, 2.0);
    mapper->SetOutputGamma(2.2);
    mapper->SetNumScales(4);
    if (finalFilter)
        mapper->SetFinalFilterAmount(0.5);
    return mapper;
}

TEST(ToneMapper, CancelledAtEveryStepThenRunAgainEqualsAFreshMapper)
{
    TvkMemBitmap source = SteppedSource(14, 5);
    // Covers Process both with and without the final filter, as the two need not pass the same
    // steps.
    for (bool finalFilter : {false, true})
    {
        SCOPED_TRACE(finalFilter ? "with final filter" : "without final filter");
        TvkMemBitmap fresh;
        fresh.SetPixelFormat(3, vkpf16BitInt);
        int steps = 0;
        {
            // Declared before the mapper and so destroyed after it, which keeps m_Progress valid
            // for the mapper's whole life. This first run is not cancelled and gives both the
            // reference pixels and the number of steps.
            CountedProgress counted;
            auto mapper = MapperFor(source, finalFilter);
            mapper->m_Progress = counted.progress.get();
            mapper->Process(fresh);
            steps = counted.Steps();
        }
        // Without this, a mapper that reports hardly any progress would let the loop below pass
        // while testing next to nothing.
        ASSERT_GT(steps, 20);
        for (int abortAt = 1; abortAt <= steps; ++abortAt)
        {
            SCOPED_TRACE(abortAt);
            CountedProgress counted;
            counted.abortAt = abortAt;
            auto mapper = MapperFor(source, finalFilter);
            mapper->m_Progress = counted.progress.get();
            TvkMemBitmap destination;
            destination.SetPixelFormat(3, vkpf16BitInt);
            EXPECT_THROW(mapper->Process(destination), TvkAbort);
            // The exception must unwind the nested progress levels down to the outermost one, or
            // the second run would start too deep.
            EXPECT_EQ(counted.Depth(), 1u);
            ExpectIdle(source);
            ExpectIdle(destination);
            // The mapper must not leave its progress object attached to the caller's bitmap, which
            // may live longer.
            EXPECT_EQ(destination.m_Progress, nullptr);
            // Zero turns cancelling off. The same mapper and destination run again, so any
            // half-built cache still taken as valid would show up as different pixels.
            counted.abortAt = 0;
            mapper->Process(destination);
            ASSERT_EQ(ReadPixels(destination), ReadPixels(fresh));
        }
    }
}

// A build forced on valid caches (as the dialog may ask) and cancelled midway must not leave
// its half-built cache marked valid: neither the next Process nor a later rebuild of the caches
// after it may read it.
TEST(ToneMapper, AForcedBuildCancelledMidwayIsBuiltAgain)
{
    struct ForcedBuild
    {
        const char* name;
        std::function<void(TvkToneMapper&)> build;
    };
    const ForcedBuild builds[] = {
        {"luminance", [](TvkToneMapper& m) { m.BuildMonoBitmap(true); }},
        {"filter bank", [](TvkToneMapper& m) { m.BuildGaussFilteredBitmaps(true); }},
        {"range", [](TvkToneMapper& m) { m.BuildRangeBitmap(true); }},
    };
    TvkMemBitmap source = SteppedSource(14, 5);
    // Each call uses a new destination, so nothing from an earlier run can hide a wrong pixel.
    auto processed = [](TvkToneMapper& mapper) {
        TvkMemBitmap destination;
        destination.SetPixelFormat(3, vkpf16BitInt);
        mapper.Process(destination);
        return ReadPixels(destination);
    };
    auto fresh = MapperFor(source, false);
    const auto expected = processed(*fresh);
    // Base radius 2 rebuilds the filter bank and the range bitmap but keeps the luminance, so the
    // second result depends on the cached luminance being whole.
    fresh->SetBaseRadius(2);
    const auto expectedWiderFilters = processed(*fresh);
    for (const ForcedBuild& b : builds)
    {
        SCOPED_TRACE(b.name);
        int steps = 0;
        {
            auto mapper = MapperFor(source, false);
            // Makes all caches valid first, so that the build below happens only because it is
            // forced. Progress is attached afterwards, and just the steps of that build are
            // counted.
            processed(*mapper);
            CountedProgress counted;
            mapper->m_Progress = counted.progress.get();
            b.build(*mapper);
            steps = counted.Steps();
        }
        ASSERT_GT(steps, 0);
        for (int abortAt = 1; abortAt <= steps; ++abortAt)
        {
            SCOPED_TRACE(abortAt);
            auto mapper = MapperFor(source, false);
            processed(*mapper);
            {
                CountedProgress counted;
                counted.abortAt = abortAt;
                mapper->m_Progress = counted.progress.get();
                EXPECT_THROW(b.build(*mapper), TvkAbort);
                // Detached before counted goes out of scope; the runs below would otherwise use a
                // dangling pointer.
                mapper->m_Progress = nullptr;
            }
            std::vector<std::uint8_t> again, wider;
            // MessageOf turns an exception into a readable failure. This run must rebuild what was
            // cancelled instead of reading it.
            ASSERT_EQ(MessageOf([&] { again = processed(*mapper); }), "");
            ASSERT_EQ(again, expected);
            // Now the filters are built anew from the luminance. A luminance left half-built but
            // marked valid would spoil this result.
            mapper->SetBaseRadius(2);
            ASSERT_EQ(MessageOf([&] { wider = processed(*mapper); }), "");
            ASSERT_EQ(wider, expectedWiderFilters);
        }
    }
}

TEST(ToneMapper, RebuildsAndTheDestructorFreeEveryCacheButNeverTheSource)
{
    // Declared first and so destroyed last, after every bitmap whose memory it counts.
    TestMemory memory;
    TvkMemBitmap source = SteppedSource(64, 16);
    const auto sourcePixels = ReadPixels(source);
    const std::int64_t withSource = memory.manager->GetStatistics().allocated;
    TvkMemBitmap destination;
    std::int64_t afterFirst = 0;
    {
        TvkToneMapper mapper;
        mapper.SetSourceBitmap(&source, false, 1.0);
        mapper.SetFinalFilterAmount(0.5);
        mapper.Process(destination);
        afterFirst = memory.manager->GetStatistics().allocated;
        EXPECT_GT(afterFirst, withSource);
        for (int run = 0; run < 3; ++run)
        {
            mapper.SetSourceBitmap(&source, false, 1.0);
            mapper.Process(destination);
            // Each run builds all caches again, so the total stays the same only if the old ones
            // are freed.
            EXPECT_EQ(memory.manager->GetStatistics().allocated, afterFirst) << "run " << run;
        }
        // Releasing must also set the flags: an emptied cache still marked valid would be read by
        // the next Process.
        mapper.ReleaseCaches();
        EXPECT_EQ(mapper.GetMonoBitmap(), nullptr);
        EXPECT_TRUE(mapper.GetGaussFilteredBitmaps().empty());
        EXPECT_TRUE(mapper.IsMonoBitmapInvalid() && mapper.AreGaussFilteredBitmapsInvalid() &&
                    mapper.IsRangeBitmapInvalid());
        mapper.Process(destination);
        EXPECT_EQ(memory.manager->GetStatistics().allocated, afterFirst) << "released caches are built again";
    }
    // Everything the first run allocated, the mapper's caches as well as the destination. With the
    // mapper gone the total must be lower than this.
    const std::int64_t destinationBytes = afterFirst - withSource;
    EXPECT_LT(memory.manager->GetStatistics().allocated, withSource + destinationBytes);
    TvkMemBitmap empty;
    // Assigning an empty bitmap frees the destination's pixels, and then exactly the source must
    // remain.
    destination = empty;
    EXPECT_EQ(memory.manager->GetStatistics().allocated, withSource);
    EXPECT_EQ(ReadPixels(source), sourcePixels);
}

TEST(ToneMapper, AgreesWithNumpyOnOurFilterBank)
{
    ORVEX_NEED_SCIPY();
    struct
    {
        const char* name;
        // The rows below fill these fields by position, so a new field needs a value at the same
        // place in each row.
        double mode, strength, gain, saturation, ceiling, outputGamma;
        TvkPixelFormat to;
    } cases[] = {
        {"defaults", -1, 0, 0, 0, 20, 1, kRGB32F},
        {"scale mode 2.5", 2.5, 0, 0, 0, 20, 1, kRGB32F},
        {"scale mode 20", 20, 0, 0, 0, 20, 1, kRGB32F},
        {"curve and colour", -1, 1.5, 0.5, 0.7, 1, 2.2, kRGB16},
        {"8-bit, fixed", 0.25, -1, 1, -0.5, 20, 1.8, kRGB8},
    };
    opsoracle::Dump dump;
    TvkMemBitmap source = SteppedSource(48, 20);
    for (const auto& c : cases)
    {
        TvkToneMapper mapper;
        mapper.SetDynamicRadiusMode(c.mode);
        mapper.SetCompressionStrength(c.strength);
        mapper.SetOutputGain(c.gain);
        mapper.SetSaturation(c.saturation);
        mapper.SetAdaptationCeiling(c.ceiling);
        mapper.SetOutputGamma(c.outputGamma);
        mapper.SetSourceBitmap(&source, false, 1.0);
        TvkMemBitmap destination;
        destination.SetPixelFormat(c.to.NumChannels(), c.to.DataType());
        mapper.Process(destination);
        // Source first, then the filtered bitmaps by scale, then the result: ten bitmaps with
        // eight scales. As the bank itself is recorded, the comparison covers the range choice and
        // the mapping, not the filters.
        std::vector<TvkMemBitmap*> bitmaps{&source};
        for (const auto& filtered : mapper.GetGaussFilteredBitmaps())
            bitmaps.push_back(filtered.get());
        bitmaps.push_back(&destination);
        // The values are passed without names, so their order must stay in step with what the
        // script reads. The number of scales comes first and tells how many filtered bitmaps lie
        // between source and result.
        dump.Record(opsoracle::Kind::ToneMap,
                    {double(mapper.GetNumScales()), c.mode, c.strength, c.gain, c.saturation, c.ceiling, c.outputGamma,
                     mapper.GetRangeParameter(), mapper.GetMeanLuminance()},
                    bitmaps);
    }
    // Runs once, after all cases have been recorded.
    dump.Check("tone_map", "hdr_tone_check.py");
}

// Sources of every layout and of one or two pixels across: the range walk, the peak limit and
// the scale choice stay inside their rows and the bank, whatever the mode and scale count.
TEST(ToneMapper, TinySourcesOfEveryLayout)
{
    const TvkPixelFormat formats[] = {kGrey8, kGreyA16, kRGBA8, kRGBA32F, kRGB32F};
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 3}, {3, 1}, {2, 2}, {5, 1}};
    // Makes 5 * 5 * 4 * 3 * 2 = 600 runs. Mode -1 chooses the scale per pixel; 2.5 already lies
    // past the end of a bank of one or two scales, and 1e30 does not even fit an int, so it has to
    // be limited before it becomes an index.
    for (const auto& f : formats)
        for (auto [w, h] : sizes)
            for (double mode : {-1.0, 0.0, 2.5, 1e30})
                for (int scales : {1, 2, 8})
                    for (double amount : {0.0, 0.5})
                    {
                        std::vector<double> samples;
                        for (int i = 0; i < w * h * f.NumChannels(); ++i)
                            samples.push_back((i % 7) * 0.1);
                        TvkMemBitmap source = BitmapFromSamples(f, w, h, samples);
                        TvkToneMapper mapper;
                        mapper.SetNumScales(scales);
                        mapper.SetDynamicRadiusMode(mode);
                        mapper.SetFinalFilterAmount(amount);
                        mapper.SetOutputGamma(2.2);
                        mapper.SetSourceBitmap(&source, false, 2.0);
                        TvkMemBitmap destination;
                        destination.SetPixelFormat(1, vkpf8BitInt);
                        ASSERT_EQ(MessageOf([&] { mapper.Process(destination); }), "");
                        // One channel was asked for, but the destination must take over the
                        // channel count of the source.
                        ASSERT_EQ(destination.GetPixelFormat().NumChannels(), f.NumChannels());
                    }
}

// NaN, infinities and huge values in the source, in linear and logarithmic sources and with
// thresholds that are infinite or negative, reach the bank only through clamped indices.
TEST(ToneMapper, NonFiniteSamplesAndThresholds)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (bool logarithmic : {false, true})
        for (double mode : {-1.0, 1.5})
            for (double range : {0.05, 1e300, -5.0})
            {
                std::vector<double> samples;
                const double values[] = {nan, inf, -inf, 1e30, -1e30, 0.5, 0, 3};
                // As 5 and 8 have no common factor, eight samples in a row use each value once, in
                // the order nan, 0.5, -inf, 3, -1e30, inf, 0, 1e30. One pixel thus mixes finite
                // and other values.
                for (int i = 0; i < 8 * 4 * 3; ++i)
                    samples.push_back(values[(i * 5) % 8]);
                TvkMemBitmap source = BitmapFromSamples(kRGB32F, 8, 4, samples);
                TvkToneMapper mapper;
                mapper.SetNumScales(4);
                mapper.SetRangeParameter(range);
                mapper.SetDynamicRadiusMode(mode);
                mapper.SetFinalFilterAmount(0.5);
                mapper.SetOutputGamma(2.2);
                mapper.SetSourceBitmap(&source, logarithmic, 2.0);
                TvkMemBitmap destination;
                destination.SetPixelFormat(3, vkpf16BitInt);
                // Only the absence of a failure is checked; the pixels themselves are not
                // compared.
                ASSERT_EQ(MessageOf([&] { mapper.Process(destination); }), "");
            }
}
}
