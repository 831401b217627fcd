// The exposure fuser's runs: sources, synthetic exposures, the stages each setting rebuilds,
// cancelling at every step, and the bitmaps it frees.
#include "BitmapFromSamples.h"
#include "TvkExposureFuser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using namespace bitmaptest;

constexpr TvkPixelFormat kRgbFloat{3, vkpf32BitFloat};
constexpr TvkPixelFormat kRgbaFloat{4, vkpf32BitFloat};
constexpr TvkPixelFormat kRgba16{4, vkpf16BitInt};

// A lit scene: diagonal ramps in three colours, times gain, clipped, 8-bit.
TvkMemBitmap Scene(int width, int height, double gain)
{
    std::vector<double> samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
            {
                // The numerator stays below the denominator, so ramps run from 0.1 to just under
                // 0.9. Gain 1 therefore never clips, gain 0.5 stays below 0.45, and gain 2 turns
                // every ramp above 0.5 white. The factor c + 1 gives each colour its own slope
                // down the rows.
                const double ramp = 0.1 + 0.8 * (x + (c + 1) * y) / (width + 3.0 * height);
                samples.push_back(std::round(std::min(ramp * gain, 1.0) * 255));
            }
    return BitmapFromSamples(pf24bit, width, height, samples);
}

TvkMemBitmap Grey(int width, int height, double value)
{
    return BitmapFromSamples(pf24bit, width, height, std::vector<double>(std::size_t(width) * height * 3, value));
}

std::vector<double> SamplesOf(TvkMemBitmap& bitmap)
{
    // The samples come back in the bitmap's own scale, so a white byte is 255 and a white float is
    // 1.
    return linetest::Unpack(bitmap.GetPixelFormat(), ReadPixels(bitmap));
}

TEST(ExposureFuserRun, WithoutSourcesLeavesAnEmptyDestination)
{
    TvkExposureFuser fuser;
    fuser.SetExtraExposures({4.0f, 0.25f});
    // The destination starts with a size of its own, so the zeros below show that the run emptied
    // it and not merely that it was never filled.
    TvkMemBitmap destination = Grey(5, 4, 10);
    fuser.Run(nullptr, destination);
    EXPECT_EQ(destination.GetWidth(), 0);
    EXPECT_EQ(destination.GetHeight(), 0);
    // Even a run with nothing to build must clear the three flags. The extras that were set
    // produce no planes, as there is no source to derive them from.
    EXPECT_FALSE(fuser.ArePyramidsDirty() || fuser.AreWeightsDirty() || fuser.AreExtrasDirty());
    EXPECT_TRUE(fuser.GetBlender().planes.empty());
}

TEST(ExposureFuserRun, RefusesASourceOfAnotherSize)
{
    // One source differs in width and one in height, so a check of a single dimension wouldn't
    // pass.
    TvkMemBitmap first = Grey(8, 8, 10), wider = Grey(9, 8, 10), taller = Grey(8, 9, 10), same = Grey(8, 8, 10);
    TvkExposureFuser fuser;
    fuser.AddImage(&first);
    for (TvkMemBitmap* other : {&wider, &taller})
        EXPECT_EQ(MessageOf([&] { fuser.AddImage(other); }), "应该有相同的尺寸!");
    fuser.AddImage(&same);
    // The refused bitmaps must not have entered the list, and a refusal must not stop a later
    // source of the right size.
    EXPECT_EQ(fuser.GetImages(), (std::vector<TvkMemBitmap*>{&first, &same}));
}

TEST(ExposureFuserRun, ADestinationWithoutColourChannelsIsRefused)
{
    TvkMemBitmap source = Scene(24, 20, 1);
    TvkExposureFuser fuser;
    fuser.AddImage(&source);
    TvkMemBitmap destination;
    // A single-channel destination is the refused case. The same fuser then runs into a
    // three-channel one, which shows that the refusal leaves it usable.
    destination.SetSizeAndFormat(1, 1, pfFloat, false);
    EXPECT_EQ(MessageOf([&] { fuser.Run(nullptr, destination); }), "目标位图应该有 3 或 4 个通道");
    destination.SetSizeAndFormat(1, 1, pf24bit, false);
    fuser.Run(nullptr, destination);
    EXPECT_EQ(destination.GetWidth(), 24);
}

struct SingleSourceCase
{
    const char* name;
    // The sample type in which the pyramid levels are kept; it limits how exactly the source can
    // come back.
    int levelType;
    TvkPixelFormat destination;
    double tolerance; // in the destination's own scale
};

class ExposureFuserSingleSource : public testing::TestWithParam<SingleSourceCase>
{
};

// With one source there is nothing to mix, so splitting it into levels and putting them together
// again must return it within the rounding of the level type.
TEST_P(ExposureFuserSingleSource, ReproducesIt)
{
    TvkMemBitmap source = Scene(40, 30, 1);
    TvkExposureFuser fuser;
    fuser.AddImage(&source);
    fuser.SetLevelDataType(GetParam().levelType);
    TvkMemBitmap destination;
    // The bitmap carries the wanted pixel format into the run; its size of one pixel is replaced
    // by the source's.
    destination.SetSizeAndFormat(1, 1, GetParam().destination, false);
    fuser.Run(nullptr, destination);
    ASSERT_EQ(destination.GetWidth(), 40);
    ASSERT_EQ(destination.GetHeight(), 30);
    const std::vector<double> result = SamplesOf(destination);
    const std::vector<double> expected = SamplesOf(source);
    const int channels = GetParam().destination.NumChannels();
    const double full = GetParam().destination.DataType() == vkpf16BitInt ? 65535 : 1;
    double worst = 0;
    for (std::size_t i = 0; i < result.size(); ++i)
    {
        const std::size_t pixel = i / channels, channel = i % channels;
        // Source bytes are brought to the destination's scale: 100 becomes 25700 in 16 bits. The
        // source has no alpha, so a fourth channel is expected to be opaque.
        const double wanted = channel == 3 ? full : expected[pixel * 3 + channel] / 255 * full;
        // Collecting the largest error gives one message with the worst deviation instead of one
        // for each sample.
        worst = std::max(worst, std::abs(result[i] - wanted));
    }
    EXPECT_LE(worst, GetParam().tolerance);
}

// The tolerances follow the level type: three byte steps for 8-bit levels, 1e-5 for float levels,
// and two units of 65535 for 16-bit levels.
INSTANTIATE_TEST_SUITE_P(Levels, ExposureFuserSingleSource,
                         testing::Values(SingleSourceCase{"ByteLevels", vkpf8BitInt, kRgbFloat, 3.0 / 255},
                                         SingleSourceCase{"FloatLevels", vkpf32BitFloat, kRgbFloat, 1e-5},
                                         SingleSourceCase{"WordLevelsWithAlpha", vkpf16BitInt, kRgba16, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CurveCase
{
    const char* name;
    float factor;
    TvkPixelFormat format;
    std::vector<double> samples;  // normalised
    std::vector<double> expected; // normalised
};

class ExposureCurve : public testing::TestWithParam<CurveCase>
{
};

// The value of full intensity in the format's data type, used to convert between the normalised
// numbers of the cases and raw samples.
double Scale(const TvkPixelFormat& format)
{
    return format.DataType() == vkpf8BitInt ? 255 : format.DataType() == vkpf16BitInt ? 65535 : 1;
}

TEST_P(ExposureCurve, ChangesColoursByThePowerOfTheFactor)
{
    const CurveCase& c = GetParam();
    const double full = Scale(c.format);
    std::vector<double> raw;
    for (double v : c.samples)
        raw.push_back(full == 1 ? v : std::round(v * full));
    // The samples form a single row, so their number must be a multiple of the channel count.
    TvkMemBitmap source = BitmapFromSamples(c.format, static_cast<int>(raw.size()) / c.format.NumChannels(), 1, raw);
    TvkMemBitmap destination;
    ApplyExposureCurve(nullptr, source, destination, c.factor);
    ASSERT_EQ(destination.GetPixelFormat(), c.format);
    const std::vector<double> result = SamplesOf(destination);
    ASSERT_EQ(result.size(), c.expected.size());
    // An integer result may be off by half a unit through rounding, and 0.51 adds a little room
    // for the arithmetic; floats must agree to 2e-6.
    for (std::size_t i = 0; i < result.size(); ++i)
        EXPECT_NEAR(result[i], c.expected[i] * full, full == 1 ? 2e-6 : 0.51) << "sample " << i;
    ExpectIdle(source);
    ExpectIdle(destination);
}

// g = f^(1/2.2); the knee of a darkening factor joins (0.9, 0.9 g) to (1, 1).
double Brightened(double f, double v)
{
    // Factor 4 gives g of about 1.878, so 0.5 becomes 0.939, while 0.8 would become 1.502 and is
    // cut to 1.
    return std::min(v * std::pow(f, 1 / 2.2), 1.0);
}
double Knee(double f, double v)
{
    // The line passes through (1, 1) with slope k. For factor 0.25, g is about 0.533 and k about
    // 5.21, so 0.95 becomes 0.74, and at 0.9 the result is 0.479, the same as 0.9 g.
    const double g = std::pow(f, 1 / 2.2), k = (1 - 0.9 * g) / 0.1;
    return k * v + 1 - k;
}

INSTANTIATE_TEST_SUITE_P(
    Factors, ExposureCurve,
    testing::Values(
        CurveCase{"TwoStopsBrighter", 4.0f, kRgbFloat, {0.5, 0.2, 0.8}, {Brightened(4, 0.5), Brightened(4, 0.2), 1}},
        CurveCase{"TwoStopsDarker", 0.25f, kRgbFloat, {0.5, 0.89, 0.95}, {Brightened(0.25, 0.5), Brightened(0.25, 0.89), Knee(0.25, 0.95)}},
        CurveCase{"WhiteStaysWhiteWhenDarkening", 0.25f, kRgbFloat, {1, 0.9, 0}, {1, Knee(0.25, 0.9), 0}},
        CurveCase{"OneChangesNothing", 1.0f, kRgbFloat, {0.7, 0.95, 0.1}, {0.7, 0.95, 0.1}},
        CurveCase{"FloatsAreClamped", 1.0f, kRgbFloat, {-0.5, 1.5, 0.25}, {0, 1, 0.25}},
        CurveCase{"AlphaPasses", 4.0f, kRgbaFloat, {0.5, 0.5, 0.5, 0.3}, {Brightened(4, 0.5), Brightened(4, 0.5), Brightened(4, 0.5), 0.3}},
        CurveCase{"Bytes", 0.25f, pf32bit, {100.0 / 255, 240.0 / 255, 1, 128.0 / 255},
                  {Brightened(0.25, 100.0 / 255), Knee(0.25, 240.0 / 255), 1, 128.0 / 255}},
        CurveCase{"Words", 2.0f, kRgba16, {16384.0 / 65535, 32768.0 / 65535, 49151.0 / 65535, 1},
                  {Brightened(2, 16384.0 / 65535), Brightened(2, 32768.0 / 65535), 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExposureFuserRun, FindsTheBrightestAndDarkestByTheirResiduals)
{
    // The fourth bitmap repeats the value of the second, so the test also settles which index wins
    // a tie.
    TvkMemBitmap mid = Grey(16, 16, 120), dark = Grey(16, 16, 30), bright = Grey(16, 16, 220),
                 darkAgain = Grey(16, 16, 30);
    TvkExposureFuser fuser;
    int brightest = 0, darkest = 0;
    // Without sources both results are set to -1 and nothing is thrown, although no pyramid
    // exists.
    fuser.FindBrightestAndDarkest(brightest, darkest);
    EXPECT_EQ(brightest, -1);
    EXPECT_EQ(darkest, -1);
    for (TvkMemBitmap* source : {&mid, &dark, &bright, &darkAgain})
        fuser.AddImage(source);
    // With sources present the search needs their pyramids, so it is refused until a run has built
    // them.
    EXPECT_EQ(MessageOf([&] { fuser.FindBrightestAndDarkest(brightest, darkest); }), "Pyramid 仍未构造!");
    TvkMemBitmap destination;
    fuser.Run(nullptr, destination);
    fuser.FindBrightestAndDarkest(brightest, darkest);
    // The indices follow the order of AddImage: 220 is at 2, and of the two bitmaps of 30 the
    // earlier one, at 1, is taken.
    EXPECT_EQ(brightest, 2);
    EXPECT_EQ(darkest, 1);
}

TEST(ExposureFuserRun, SyntheticExposuresComeFromTheBrightestOrTheDarkestSource)
{
    TvkMemBitmap dark = Grey(16, 16, 40), bright = Grey(16, 16, 100);
    TvkExposureFuser fuser;
    fuser.AddImage(&dark);
    fuser.AddImage(&bright);
    // The factors cover three choices: above 1 and exactly 1 start from the brightest source,
    // below 1 from the darkest.
    fuser.SetExtraExposures({4.0f, 0.25f, 1.0f});
    TvkMemBitmap destination;
    fuser.Run(nullptr, destination);
    const auto& planes = fuser.GetBlender().planes;
    // The planes hold the two sources first and then the synthetic exposures in the order their
    // factors were given.
    ASSERT_EQ(planes.size(), 5u);
    EXPECT_EQ(planes[0]->image, &dark);
    EXPECT_EQ(planes[1]->image, &bright);
    // The brightest source's 100 at factor 4 gives 188, the darkest source's 40 at factor 0.25
    // gives 21, and factor 1 repeats the 100.
    const double expected[] = {std::round(Brightened(4, 100.0 / 255) * 255),
                               std::round(Brightened(0.25, 40.0 / 255) * 255), 100};
    for (int k = 0; k < 3; ++k)
    {
        TvkMemBitmap& image = *planes[2 + k]->image;
        for (double sample : SamplesOf(image))
            ASSERT_EQ(sample, expected[k]) << "extra " << k;
        // A synthetic exposure takes part in the blend like a source, so it needs weights and a
        // pyramid of as many levels.
        ASSERT_NE(planes[2 + k]->weights, nullptr);
        EXPECT_EQ(planes[2 + k]->pyramid.Laplacians.size(), planes[0]->pyramid.Laplacians.size());
    }
}

TEST(ExposureFuserRun, ASecondRunWithoutChangesRebuildsNothingAndGivesTheSameResult)
{
    TvkMemBitmap dark = Scene(30, 20, 0.5), bright = Scene(30, 20, 2);
    TvkExposureFuser fuser;
    fuser.AddImage(&dark);
    fuser.AddImage(&bright);
    TvkMemBitmap first, second;
    fuser.Run(nullptr, first);
    // The mean is set to the value the fuser already has, which must not mark the weights. The
    // highlight parameter is really changed, but the weights don't depend on it.
    fuser.SetWellExposedMean(0.5);
    fuser.SetHighlightParameter(3);
    EXPECT_FALSE(fuser.AreWeightsDirty());
    fuser.Run(nullptr, second);
    EXPECT_EQ(ReadPixels(first), ReadPixels(second));
}

// What one run rebuilt, found by what it left of the last run's bitmaps.
struct Rebuilds
{
    // Each field counts planes, not levels or rows, so with two sources and one extra the largest
    // value is 3 for the first three fields and 1 for the synthetic images.
    int imagePyramids = 0;
    int weightMaps = 0;
    int weightPyramids = 0;
    int syntheticImages = 0;

    bool operator==(const Rebuilds&) const = default;
};

// Prints the counts in the order in which the cases below write them, so a failed comparison can
// be read against the table.
std::ostream& operator<<(std::ostream& out, const Rebuilds& r)
{
    return out << "{" << r.imagePyramids << ", " << r.weightMaps << ", " << r.weightPyramids << ", "
               << r.syntheticImages << "}";
}

// Holds handles to every plane's bitmaps (so that none can be made again at the same place)
// and marks the weights, then counts what the next run replaced or rewrote.
class RebuildSpy
{
public:
    // Must be constructed after a run, while every plane has its image, weights and pyramids. The
    // fuser is held by reference and has to outlive the spy.
    explicit RebuildSpy(const TvkExposureFuser& fuser) : m_Fuser(fuser)
    {
        for (const auto& plane : fuser.GetBlender().planes)
        {
            m_Bands.push_back(plane->pyramid.Laplacians.at(0));
            m_WeightLevels.push_back(plane->weightPyramid.Gaussians.at(0));
            m_Images.push_back(*plane->image);
            m_Weights.push_back(*plane->weights);
            // The marker is written through the copied handle and later read from the plane, which
            // works because copies share their pixels. A weight map that still starts with -1 was
            // therefore not computed again, even if a rebuild would reuse the same bitmap.
            WritePixels(m_Weights.back(), linetest::Pack(pfFloat, std::vector<double>(
                                                                     std::size_t(m_Weights.back().GetWidth()) *
                                                                         m_Weights.back().GetHeight(),
                                                                     -1)));
        }
    }

    // Compares plane by plane at equal indices. A plane beyond those seen at construction counts
    // as rebuilt, while planes that have disappeared count as nothing, so removing the extras
    // yields zeros.
    Rebuilds Count()
    {
        Rebuilds rebuilds;
        const auto& planes = m_Fuser.GetBlender().planes;
        for (std::size_t i = 0; i < planes.size(); ++i)
        {
            const bool known = i < m_Bands.size();
            rebuilds.imagePyramids += !known || planes[i]->pyramid.Laplacians.at(0) != m_Bands[i];
            rebuilds.weightPyramids += !known || planes[i]->weightPyramid.Gaussians.at(0) != m_WeightLevels[i];
            // Indices from the number of sources upwards are synthetic. The images of the sources
            // belong to the caller and are left out of the count.
            rebuilds.syntheticImages += i >= m_Fuser.GetImages().size() && (!known || *planes[i]->image != m_Images[i]);
            rebuilds.weightMaps += SamplesOf(*planes[i]->weights)[0] != -1;
        }
        return rebuilds;
    }

private:
    const TvkExposureFuser& m_Fuser;
    std::vector<TvkMemBitmap> m_Bands, m_WeightLevels, m_Images, m_Weights;
};

struct SetterCase
{
    const char* name;
    // The second parameter is a spare source for the cases that add one. The test owns it and
    // keeps it alive through the second run.
    std::function<void(TvkExposureFuser&, TvkMemBitmap& other)> change;
    Rebuilds expected;
};

class ExposureFuserRebuilds : public testing::TestWithParam<SetterCase>
{
};

TEST_P(ExposureFuserRebuilds, OnlyWhatTheSettingInvalidates)
{
    TvkMemBitmap dark = Scene(24, 16, 0.5), bright = Scene(24, 16, 2), other = Scene(24, 16, 1);
    TvkExposureFuser fuser;
    fuser.AddImage(&dark);
    fuser.AddImage(&bright);
    fuser.SetExtraExposures({2.0f});
    TvkMemBitmap destination;
    fuser.Run(nullptr, destination);
    // The spy has to be placed between the two runs and before the change, so that it sees the
    // first run's bitmaps and whatever the setter itself drops is counted as well.
    RebuildSpy spy(fuser);
    GetParam().change(fuser, other);
    fuser.Run(nullptr, destination);
    EXPECT_EQ(spy.Count(), GetParam().expected);
    EXPECT_FALSE(fuser.ArePyramidsDirty() || fuser.AreWeightsDirty() || fuser.AreExtrasDirty());
}

TvkPyramidProjectionParams Wrapped()
{
    TvkPyramidProjectionParams params;
    // The wrap width equals the width of the test's scenes, so the picture closes on itself.
    params.full360width = 24;
    return params;
}

// Two sources and one extra make three planes. Mean and width touch the weights and their pyramids
// alone, hence {0, 3, 3, 0}. New extras leave the two source planes as they are and build two
// synthetic ones. Projection, level type and the storage hints rebuild every plane. An added
// source makes four planes, all of them built, because the synthetic exposure may then have to
// come from another source.
INSTANTIATE_TEST_SUITE_P(
    Setters, ExposureFuserRebuilds,
    testing::Values(
        SetterCase{"Nothing", [](TvkExposureFuser&, TvkMemBitmap&) {}, {0, 0, 0, 0}},
        SetterCase{"SameMean", [](TvkExposureFuser& f, TvkMemBitmap&) { f.SetWellExposedMean(0.5); }, {0, 0, 0, 0}},
        SetterCase{"Highlight", [](TvkExposureFuser& f, TvkMemBitmap&) { f.SetHighlightParameter(2); }, {0, 0, 0, 0}},
        SetterCase{"Mean", [](TvkExposureFuser& f, TvkMemBitmap&) { f.SetWellExposedMean(0.4); }, {0, 3, 3, 0}},
        SetterCase{"Width", [](TvkExposureFuser& f, TvkMemBitmap&) { f.SetWellExposedWidth(0.3); }, {0, 3, 3, 0}},
        SetterCase{"Extras", [](TvkExposureFuser& f, TvkMemBitmap&) { f.SetExtraExposures({0.5f, 3.0f}); },
                   {2, 2, 2, 2}},
        SetterCase{"SameExtras", [](TvkExposureFuser& f, TvkMemBitmap&) { f.SetExtraExposures({2.0f}); },
                   {0, 0, 0, 0}},
        SetterCase{"NoExtras", [](TvkExposureFuser& f, TvkMemBitmap&) { f.SetExtraExposures({}); }, {0, 0, 0, 0}},
        SetterCase{"Projection", [](TvkExposureFuser& f, TvkMemBitmap&) { f.SetProjectionParams(Wrapped()); },
                   {3, 3, 3, 1}},
        SetterCase{"LevelType", [](TvkExposureFuser& f, TvkMemBitmap&) { f.SetLevelDataType(vkpf16BitInt); },
                   {3, 3, 3, 1}},
        SetterCase{"HintA", [](TvkExposureFuser& f, TvkMemBitmap&) { f.SetStorageHintA(true); }, {3, 3, 3, 1}},
        SetterCase{"HintB", [](TvkExposureFuser& f, TvkMemBitmap&) { f.SetStorageHintB(true); }, {3, 3, 3, 1}},
        SetterCase{"AddImage", [](TvkExposureFuser& f, TvkMemBitmap& other) { f.AddImage(&other); }, {4, 4, 4, 1}},
        SetterCase{"ClearAndAddImage",
                   [](TvkExposureFuser& f, TvkMemBitmap& other) {
                       // Clearing the sources keeps the extra factors, so the one new source and
                       // its synthetic exposure make two planes.
                       f.ClearImages();
                       f.AddImage(&other);
                   },
                   {2, 2, 2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets the fuser up, then changes a setting after a first run, or not.
struct AbortCase
{
    const char* name;
    std::function<void(TvkExposureFuser&)> change; // null: the first run is the one cancelled
};

class ExposureFuserAbort : public testing::TestWithParam<AbortCase>
{
};

// Cancels a run at its first step, then with a new fuser at its second, and so on. After each
// cancellation the same fuser runs again and must give the bytes of one that was never
// interrupted, so a stage left half done must still be marked as to be built.
TEST_P(ExposureFuserAbort, AtEveryStepThenARerunEqualsAFreshFuser)
{
    // Small pictures keep the steps few: every row of every stage is one.
    TvkMemBitmap dark = Scene(16, 10, 0.5), bright = Scene(16, 10, 2);
    auto setUp = [&](TvkExposureFuser& fuser) {
        // A single thread makes the steps come in the same order every time, so each value of
        // abortAt stands for one definite point of the run.
        fuser.m_ThreadCount = 1;
        fuser.AddImage(&dark);
        fuser.AddImage(&bright);
        fuser.SetExtraExposures({4.0f});
    };
    std::vector<std::uint8_t> expected;
    {
        TvkExposureFuser fresh;
        setUp(fresh);
        // The reference gets the changed setting before its one run and so has no results of older
        // settings to fall back on.
        if (GetParam().change)
            GetParam().change(fresh);
        TvkMemBitmap destination;
        fresh.Run(nullptr, destination);
        expected = ReadPixels(destination);
    }
    // There is no upper limit, since the number of steps isn't known beforehand. The loop ends
    // with the first abortAt that the run finishes without reaching.
    for (int abortAt = 1;; ++abortAt)
    {
        TvkExposureFuser fuser;
        setUp(fuser);
        TvkMemBitmap destination;
        if (GetParam().change)
        {
            // This run has no progress and can't be cancelled; the steps counted below belong to
            // the rebuild after the change alone.
            fuser.Run(nullptr, destination);
            GetParam().change(fuser);
        }
        CountedProgress counted;
        counted.abortAt = abortAt;
        bool aborted = false;
        try
        {
            fuser.Run(counted.progress.get(), destination);
        }
        catch (const TvkAbort&)
        {
            aborted = true;
        }
        // However deep in the stages the exception arose, every progress level entered during the
        // run must have been left again.
        EXPECT_EQ(counted.Depth(), 1u) << abortAt;
        ExpectIdle(dark);
        ExpectIdle(bright);
        ExpectIdle(destination);
        fuser.Run(nullptr, destination);
        ASSERT_EQ(ReadPixels(destination), expected) << "cancelled at step " << abortAt;
        // The test for the end comes after the comparison, so the run that finishes uncancelled is
        // checked too.
        if (!aborted)
            break;
    }
}

// The cases cancel a full build, a rebuild of weights alone, and a rebuild in which the synthetic
// exposure is replaced.
INSTANTIATE_TEST_SUITE_P(
    Runs, ExposureFuserAbort,
    testing::Values(AbortCase{"FirstRun", nullptr},
                    AbortCase{"NewMean", [](TvkExposureFuser& f) { f.SetWellExposedMean(0.35); }},
                    AbortCase{"NewExtras", [](TvkExposureFuser& f) { f.SetExtraExposures({0.25f}); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExposureFuserMemory, RebuildsAndTheDestructorFreeAllButTheSources)
{
    // Declared before the bitmaps so that it is destroyed after them, as they hold memory counted
    // by its manager.
    TestMemory memory;
    TvkMemBitmap dark = Scene(32, 24, 0.5), bright = Scene(32, 24, 2);
    const std::vector<std::uint8_t> darkPixels = ReadPixels(dark), brightPixels = ReadPixels(bright);
    // The baseline is taken when the sources exist and nothing else does. It must be reached again
    // exactly once the block below has destroyed the fuser and the destination.
    const std::int64_t sourcesOnly = memory.manager->GetStatistics().allocated;
    {
        TvkMemBitmap destination;
        TvkExposureFuser fuser;
        fuser.AddImage(&dark);
        fuser.AddImage(&bright);
        fuser.SetExtraExposures({4.0f, 0.25f});
        fuser.Run(nullptr, destination);
        const std::int64_t afterRun = memory.manager->GetStatistics().allocated;
        EXPECT_GT(afterRun, sourcesOnly);
        // Every change keeps the number, size and type of the planes: two extras replace two, and
        // the level type goes to 16 bits and back, which marks the pyramids but ends at the old
        // type. The memory in use must therefore be the same after each run, and a larger value
        // means that a replaced bitmap wasn't freed.
        const std::vector<std::function<void()>> changes{
            [&] { fuser.SetWellExposedWidth(0.1); }, [&] { fuser.SetExtraExposures({2.0f, 0.5f}); },
            [&] {
                fuser.SetLevelDataType(vkpf16BitInt);
                fuser.SetLevelDataType(vkpf8BitInt);
            },
            [&] { fuser.SetStorageHintA(true); }};
        // The changes add up on one fuser, so each run starts from what the one before left.
        for (std::size_t i = 0; i < changes.size(); ++i)
        {
            changes[i]();
            fuser.Run(nullptr, destination);
            EXPECT_EQ(memory.manager->GetStatistics().allocated, afterRun) << "change " << i;
        }
    }
    EXPECT_EQ(memory.manager->GetStatistics().allocated, sourcesOnly);
    // The sources must come through all runs, and the fuser's destruction, with their pixels
    // unchanged.
    EXPECT_EQ(ReadPixels(dark), darkPixels);
    EXPECT_EQ(ReadPixels(bright), brightPixels);
}

TEST(ExposureFuserMemory, FreeImageBitmapsFreesOnlyWhatTheFuserMade)
{
    TvkMemBitmap dark = Scene(16, 16, 0.5), bright = Scene(16, 16, 2);
    TvkExposureFuser fuser;
    fuser.AddImage(&dark);
    fuser.AddImage(&bright);
    fuser.SetExtraExposures({4.0f});
    TvkMemBitmap destination;
    fuser.Run(nullptr, destination);
    // Both kinds are freed at once. The planes themselves stay in the list, and the pointers to
    // the caller's bitmaps stay in place.
    fuser.FreeImageBitmaps(true, true);
    const auto& planes = fuser.GetBlender().planes;
    ASSERT_EQ(planes.size(), 3u);
    EXPECT_EQ(planes[0]->image, &dark);
    EXPECT_EQ(planes[1]->image, &bright);
    // The synthetic exposure was made by the fuser, so its image goes, while the weights go for
    // sources and synthetic planes alike.
    EXPECT_EQ(planes[2]->image, nullptr);
    for (const auto& plane : planes)
        EXPECT_EQ(plane->weights, nullptr);
    EXPECT_EQ(dark.GetWidth(), 16);
}

// Freed weights or synthetic images are stages to build again: the next run must not blend
// without weights or compute weights of an image that is gone.
struct FreeCase
{
    const char* name;
    // The first two flags are the arguments of FreeImageBitmaps; newMean adds a change of setting
    // between the freeing and the next run.
    bool images;
    bool weights;
    bool newMean;
};

class ExposureFuserAfterFree : public testing::TestWithParam<FreeCase>
{
};

TEST_P(ExposureFuserAfterFree, TheNextRunEqualsAFreshFuser)
{
    TvkMemBitmap dark = Scene(16, 12, 0.5), bright = Scene(16, 12, 2);
    auto setUp = [&](TvkExposureFuser& fuser) {
        fuser.AddImage(&dark);
        fuser.AddImage(&bright);
        fuser.SetExtraExposures({4.0f, 0.25f});
        // The reference has the new mean from the start, while the fuser under test gets it after
        // its first run and the freeing. Both end with equal settings, so equal bytes are
        // required.
        if (GetParam().newMean)
            fuser.SetWellExposedMean(0.4);
    };
    TvkExposureFuser fresh;
    setUp(fresh);
    TvkMemBitmap expected;
    fresh.Run(nullptr, expected);

    TvkExposureFuser fuser;
    fuser.AddImage(&dark);
    fuser.AddImage(&bright);
    fuser.SetExtraExposures({4.0f, 0.25f});
    TvkMemBitmap destination;
    fuser.Run(nullptr, destination);
    // The destination still holds the first run's result, and the run after this must replace it
    // using bitmaps built anew.
    fuser.FreeImageBitmaps(GetParam().images, GetParam().weights);
    if (GetParam().newMean)
        fuser.SetWellExposedMean(0.4);
    fuser.Run(nullptr, destination);
    EXPECT_EQ(ReadPixels(destination), ReadPixels(expected));
}

// With images freed and a new mean, weights have to be computed for a synthetic image that is
// gone, so that image must be made again first. Without the new mean, freed images alone must not
// change the result either.
INSTANTIATE_TEST_SUITE_P(
    Frees, ExposureFuserAfterFree,
    testing::Values(FreeCase{"Weights", false, true, false}, FreeCase{"Images", true, false, false},
                    FreeCase{"Both", true, true, false}, FreeCase{"ImagesThenNewMean", true, false, true},
                    FreeCase{"BothThenNewMean", true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });
}
