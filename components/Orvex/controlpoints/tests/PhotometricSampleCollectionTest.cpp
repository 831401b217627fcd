// The photometric samples on small synthetic shots: which points and observations are kept,
// the budget, cancellation at every step, the thinning and the local contrast.
#include "BitmapTestSupport.h"
#include "PhotometricShotsSupport.h"
#include "Random15.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPointMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using bitmaptest::CountedProgress;
using phototest::MakeBitmap;
using phototest::SyntheticProject;

// Fills an 80 by 60 bitmap with one value. Where the format has alpha, that is the last channel,
// so for grey with alpha channel 0 takes value and channel 1 takes alpha.
TvkMemBitmap Flat(const TvkPixelFormat& format, float value, float alpha = 1.0f)
{
    return MakeBitmap(80, 60, format, [&](int, int, int c) {
        return format.HasAlpha() && c == format.NumChannels() - 1 ? alpha : value;
    });
}

// One grey level in one format; kept tells whether points of that level must survive as samples or
// be refused altogether.
struct WindowCase
{
    const char* name;
    TvkPixelFormat format;
    float value;
    float alpha;
    bool kept;
};

// Googletest finds this by the parameter's type and prints the name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const WindowCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExposureWindow : public testing::TestWithParam<WindowCase>
{
};

// Two identical flat shots 10 degrees apart with a 40 degree field share a wide overlap, so an
// empty result points to the value or the alpha and not to the geometry. In the kept cases every
// observation must return the value put in, in all three colours even for a one-channel bitmap.
TEST_P(ExposureWindow, KeepsOpaqueWellExposedPointsAndEveryFloatValue)
{
    const WindowCase& c = GetParam();
    SyntheticProject shots;
    shots.project.lens.hfov = 40;
    shots.Add(Flat(c.format, c.value, c.alpha), 0);
    shots.Add(Flat(c.format, c.value, c.alpha), 10);
    // Points are drawn at random; the start is set right before the collection so that nothing
    // earlier shifts the sequence.
    platform::SetRandomStart(3);
    const auto samples = shots.Collect(40, 10);
    if (!c.kept)
    {
        EXPECT_TRUE(samples.empty());
        return;
    }
    ASSERT_FALSE(samples.empty());
    for (const auto& sample : samples)
    {
        ASSERT_EQ(sample.observations.size(), 2u);
        // Collection leaves error at -1, and a flat bitmap has no neighbour that differs, so its
        // contrast is exactly 0.
        EXPECT_EQ(sample.error, -1.0);
        EXPECT_EQ(sample.contrast, 0.0f);
        for (const auto& o : sample.observations)
        {
            EXPECT_NEAR(o.red, c.value, 1e-6);
            EXPECT_NEAR(o.green, c.value, 1e-6);
            EXPECT_NEAR(o.blue, c.value, 1e-6);
        }
    }
}

// Values are exact in their formats: 128 / 255, 64879 / 65535.
INSTANTIATE_TEST_SUITE_P(
    Values, ExposureWindow,
    testing::Values(WindowCase{"EightBitMidGrey", {3, vkpf8BitInt}, 128 / 255.0f, 1, true},
                    WindowCase{"EightBitDark", {3, vkpf8BitInt}, 7 / 255.0f, 1, false},
                    WindowCase{"EightBitClipped", {3, vkpf8BitInt}, 1.0f, 1, false},
                    WindowCase{"SixteenBitJustBelowClipping", {3, vkpf16BitInt}, 64879 / 65535.0f, 1, true},
                    WindowCase{"SixteenBitAtClipping", {3, vkpf16BitInt}, 65200 / 65535.0f, 1, false},
                    WindowCase{"FloatBlack", {3, vkpf32BitFloat}, 0.0f, 1, true},
                    WindowCase{"FloatAboveWhite", {3, vkpf32BitFloat}, 3.0f, 1, true},
                    WindowCase{"GreyRepeatsItsChannel", {1, vkpf8BitInt}, 128 / 255.0f, 1, true},
                    WindowCase{"GreyAlphaOpaque", {2, vkpf8BitInt}, 128 / 255.0f, 153 / 255.0f, true},
                    WindowCase{"GreyAlphaHalfTransparent", {2, vkpf8BitInt}, 128 / 255.0f, 127 / 255.0f, false},
                    WindowCase{"RgbaTransparent", {4, vkpf8BitInt}, 128 / 255.0f, 0.0f, false}),
    [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

struct NonFiniteCase
{
    const char* name;
    float value;
};

void PrintTo(const NonFiniteCase& c, std::ostream* out)
{
    *out << c.name;
}

class NonFiniteFloatPixels : public testing::TestWithParam<NonFiniteCase>
{
};

// Float images trust every value, but a value that is not a number or endless would make
// every later fit end in not-a-number: such pixels give neither samples nor observations, and
// the contrast measure stays finite beside them.
TEST_P(NonFiniteFloatPixels, GiveNoSamplesAndLeaveContrastFinite)
{
    const float bad = GetParam().value;
    const TvkPixelFormat format{3, vkpf32BitFloat};
    // Every fourth column and, in the green channel, every fifth row hold the bad value.
    const auto pattern = [bad](int x, int y, int c) { return x % 4 == 1 || (c == 1 && y % 5 == 2) ? bad : 0.4f; };
    SyntheticProject shots;
    shots.project.lens.hfov = 40;
    shots.Add(MakeBitmap(80, 60, format, pattern), 0);
    shots.Add(MakeBitmap(80, 60, format, pattern), 10);
    platform::SetRandomStart(3);
    const auto samples = shots.Collect(40, 10);
    ASSERT_FALSE(samples.empty());
    for (const auto& sample : samples)
    {
        ASSERT_TRUE(std::isfinite(sample.contrast));
        ASSERT_GE(sample.observations.size(), 2u);
        for (const auto& o : sample.observations)
        {
            ASSERT_TRUE(std::isfinite(o.red) && std::isfinite(o.green) && std::isfinite(o.blue))
                << o.red << " " << o.green << " " << o.blue;
            // All good pixels hold 0.4, so any other red would mean that a bad neighbour was
            // blended in.
            EXPECT_FLOAT_EQ(o.red, 0.4f);
        }
    }
    const TvkMemBitmap bitmap = MakeBitmap(20, 20, format, pattern);
    // Pixel (10, 10) is good, but columns 9 and 13 and, in green, rows 7 and 12 within its reach
    // are bad. The remaining neighbours equal the centre, so skipping the bad ones gives exactly
    // 0.
    EXPECT_EQ(LocalContrast(bitmap, 10, 10), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Values, NonFiniteFloatPixels,
                         testing::Values(NonFiniteCase{"NotANumber", std::nanf("")},
                                         NonFiniteCase{"PositiveEndless", HUGE_VALF},
                                         NonFiniteCase{"NegativeEndless", -HUGE_VALF}),
                         [](const testing::TestParamInfo<NonFiniteCase>& info) { return info.param.name; });

// A source file smaller than the image the project records (the file was replaced after the
// project was saved): positions beyond the file have no colour, and a float image, which has
// no brightness window, must not take the reader's black there for a measurement.
TEST(PhotometricSamples, ObservationsOutsideASmallerSourceFileAreDropped)
{
    const TvkPixelFormat format{3, vkpf32BitFloat};
    const auto grey = [](int, int, int) { return 0.4f; };
    SyntheticProject shots;
    shots.project.lens.hfov = 40;
    shots.Add(MakeBitmap(80, 60, format, grey), 0);
    shots.Add(MakeBitmap(80, 60, format, grey), 10);
    // Swapped in after Add, which recorded 80 by 60 from the first bitmap; the project therefore
    // still expects positions up to there while the source ends at 40 by 30.
    shots.sources.bitmaps[1] = MakeBitmap(40, 30, format, grey);
    platform::SetRandomStart(3);
    const auto samples = shots.Collect(40, 10);
    ASSERT_FALSE(samples.empty());
    for (const auto& sample : samples)
    {
        for (const auto& o : sample.observations)
        {
            EXPECT_FLOAT_EQ(o.red, 0.4f) << "image " << o.image << " at " << o.x << ", " << o.y;
            if (o.image == 1)
            {
                EXPECT_TRUE(o.x < 40 && o.y < 30) << o.x << ", " << o.y;
            }
        }
    }
}

// With a third image not selected the budget (total 200, quota 80) leaves every chosen sample
// in place: at most 10 per radial bin, plus up to 8 per brightness bin for images that have a
// brightness window.
TEST(PhotometricSamples, FloatImagesFillOnlyTheRadialBins)
{
    // Runs from 0.1 at x = 0 to 0.89 at x = 79, so the shots offer many brightness levels.
    const auto ramp = [](int x, int, int) { return 0.1f + 0.01f * x; };
    int counts[2] = {0, 0};
    for (const bool isFloat : {false, true})
    {
        const TvkPixelFormat format{3, isFloat ? vkpf32BitFloat : vkpf8BitInt};
        SyntheticProject shots;
        shots.project.lens.hfov = 40;
        shots.Add(MakeBitmap(80, 60, format, ramp), 0);
        shots.Add(MakeBitmap(80, 60, format, ramp), 10);
        shots.Add(MakeBitmap(80, 60, format, ramp), 180, false);
        platform::SetRandomStart(6);
        counts[isFloat] = static_cast<int>(shots.Collect(200, 0).size());
    }
    // Two selected images with 8 radial bins of 10 give at most 160; the 8-bit count can pass that
    // because its brightness bins add to it.
    EXPECT_LE(counts[1], 2 * 8 * 10);
    EXPECT_GT(counts[0], 2 * 8 * 10) << counts[1];
}

// Each block builds its own project. The three empty cases set no random start, since no choice of
// points could give a sample there; the last case sets one because it inspects the samples.
TEST(PhotometricSamples, OnlySelectedImagesThatOverlapGiveSamples)
{
    const TvkPixelFormat rgb{3, vkpf8BitInt};
    const auto grey = [&] { return Flat(rgb, 0.5f); };
    {
        SCOPED_TRACE("no image");
        SyntheticProject shots;
        EXPECT_TRUE(shots.Collect(40, 10).empty());
    }
    {
        SCOPED_TRACE("one selected image: every point is seen once");
        SyntheticProject shots;
        shots.Add(grey(), 0);
        shots.Add(grey(), 5, false);
        EXPECT_TRUE(shots.Collect(40, 10).empty());
    }
    {
        SCOPED_TRACE("no overlap");
        SyntheticProject shots;
        shots.Add(grey(), 0);
        shots.Add(grey(), 120);
        EXPECT_TRUE(shots.Collect(40, 10).empty());
    }
    SCOPED_TRACE("the middle image not selected");
    SyntheticProject shots;
    shots.Add(grey(), 0);
    shots.Add(grey(), 5, false);
    shots.Add(grey(), 10);
    platform::SetRandomStart(5);
    const auto samples = shots.Collect(40, 10);
    ASSERT_FALSE(samples.empty());
    // Observations carry the index in the project, not the rank among the selected images: the
    // second selected image is 2, and 1 must not occur.
    EXPECT_EQ(phototest::CountObservations(samples, 1), 0);
    for (const auto& sample : samples)
        EXPECT_EQ(sample.observations.size(), 2u);
}

TEST(PhotometricSamples, ObservationsLieWhereTheirImagesSeeThePoint)
{
    SyntheticProject shots;
    shots.project.lens.hfov = 40;
    const TvkPixelFormat rgb{3, vkpf8BitInt};
    // A smooth ramp, so that points differ in brightness and contrast.
    const auto ramp = [](int x, int y, int c) { return 0.2f + 0.006f * x + 0.002f * y + 0.01f * c; };
    // The ramp peaks at pixel (79, 59) in channel 2 with 0.2 + 0.474 + 0.118 + 0.02 = 0.812, so no
    // part of the shots is clipped.
    shots.Add(MakeBitmap(80, 60, rgb, ramp), 0);
    shots.Add(MakeBitmap(80, 60, rgb, ramp), 12);
    platform::SetRandomStart(9);
    const auto samples = shots.Collect(60, 10);
    ASSERT_GE(samples.size(), 20u);
    for (const auto& sample : samples)
    {
        for (const auto& o : sample.observations)
        {
            TvkWarpImageParams params;
            shots.project.images[o.image]->GetWarpParams(params);
            double x = 0, y = 0;
            // Projects the sample's direction anew through the image's own parameters, so the
            // stored position is checked against the geometry and not against itself.
            ASSERT_TRUE(AnglesToPixel(params, sample.yaw, sample.pitch, x, y));
            EXPECT_NEAR(o.x, x, 1e-3);
            EXPECT_NEAR(o.y, y, 1e-3);
            // r2 is the squared distance from the centre (40, 30) over the squared half diagonal
            // 50: the corner (0, 0) gives (1600 + 900) / 2500 = 1.
            EXPECT_NEAR(o.r2, ((x - 40) * (x - 40) + (y - 30) * (y - 30)) / (50.0 * 50.0), 1e-5);
            float values[3];
            // Read at the stored o.x and o.y, not at the projected x and y, which may differ by
            // 1e-3; hence the exact comparison of the colours below.
            shots.sources.bitmaps[o.image].GetPixelBilinear(o.x, o.y, values);
            EXPECT_EQ(o.red, values[0]);
            EXPECT_EQ(o.green, values[1]);
            EXPECT_EQ(o.blue, values[2]);
        }
    }
}

TEST(PhotometricSamples, CircularFisheyePointsStayInsideTheImageCircles)
{
    SyntheticProject shots;
    shots.project.lens.lensType = 2;
    shots.project.lens.hfov = 180;
    const TvkPixelFormat rgb{3, vkpf8BitInt};
    shots.Add(Flat(rgb, 0.5f), 0);
    shots.Add(Flat(rgb, 0.5f), 40);
    // The crop is a 60 by 60 square starting at column 10, so its inscribed circle has centre (40,
    // 30) and radius 30, and the corners of the square lie outside it.
    for (auto& image : shots.project.images)
        image->SetCropPixelRect(TvkRect{10, 0, 60, 60});
    platform::SetRandomStart(4);
    const auto samples = shots.Collect(100, 10);
    ASSERT_FALSE(samples.empty());
    // The circle of diameter 60 about (40, 30): radius limit 30 / (60 sqrt 2 / 2).
    const double limit = 30 / (30 * std::sqrt(2.0));
    for (const auto& sample : samples)
    {
        for (const auto& o : sample.observations)
        {
            // The limit squares to 0.5. Here r2 is measured against the half diagonal of the crop,
            // 42.43, rather than that of the bitmap, 50.
            EXPECT_LT(o.r2, limit * limit);
            EXPECT_LT(std::hypot(o.x - 40, o.y - 30), 30.0);
        }
    }
}

// A progress step for the outer level, then per selected image one and one per try, then one,
// then per selected image one and one per sample left after the first thinning.
TEST(PhotometricSamples, FewImagesStillGetTenPerImageAndFiveHundredTries)
{
    SyntheticProject shots;
    const TvkPixelFormat rgb{3, vkpf8BitInt};
    shots.Add(Flat(rgb, 0.5f), 0);
    shots.Add(Flat(rgb, 0.5f), 5);
    shots.Add(Flat(rgb, 0.5f), 10, false);
    CountedProgress counted;
    // This push stands for the level a caller has open; the depth of 2 must be back once the
    // collection returns.
    counted.progress->Push();
    platform::SetRandomStart(8);
    const auto samples = shots.Collect(0, 1, counted.progress.get());
    // A total of 3 (one per image, the unselected one included): the quota is raised to 10,
    // and both thinnings keep 3 (1.2 x 3 truncated, then 3).
    EXPECT_EQ(samples.size(), 3u);
    // That is 1 + 1002 + 1 + 8 = 1012 steps: each of the two selected images spends 500 tries and
    // later visits the 3 samples left by the first thinning, while the unselected one adds none.
    EXPECT_EQ(counted.Steps(), 1 + 2 * (1 + 500) + 1 + 2 * (1 + 3));
    EXPECT_EQ(counted.Depth(), 2u);
}

// A first run without cancelling counts the steps; then the collection is repeated once for each
// step and cancelled there. Every run starts from the same random state, so step abortAt falls on
// the same place as in the counting run. After each TvkAbort the progress depth must be back at
// the caller's level and no lock may still be held.
TEST(PhotometricSamples, CancelAtEveryStepReleasesLevelsBracketsAndLocks)
{
    SyntheticProject shots;
    const TvkPixelFormat rgb{3, vkpf8BitInt};
    shots.Add(Flat(rgb, 0.5f), 0);
    shots.Add(Flat(rgb, 0.5f), 5);
    int steps = 0;
    {
        CountedProgress counted;
        counted.progress->Push();
        platform::SetRandomStart(8);
        shots.Collect(0, 1, counted.progress.get());
        steps = counted.Steps();
    }
    // Makes sure the loop below covers the tries too: two images with 500 tries each give more
    // than 1000 steps.
    ASSERT_GT(steps, 1000);
    for (int abortAt = 1; abortAt <= steps; ++abortAt)
    {
        CountedProgress counted;
        counted.abortAt = abortAt;
        counted.progress->Push();
        platform::SetRandomStart(8);
        EXPECT_THROW(shots.Collect(0, 1, counted.progress.get()), TvkAbort) << "step " << abortAt;
        ASSERT_EQ(counted.Depth(), 2u) << "step " << abortAt;
        const TbqReadWriteLock::Counts lock = shots.project.GetLockCounts();
        ASSERT_EQ(lock.activeReaders, 0);
        ASSERT_EQ(lock.writeDepth, 0);
        // Readers are counted in each bitmap's record, so a read bracket left open by the
        // exception shows up here.
        for (const TvkMemBitmap& bitmap : shots.sources.bitmaps)
            ASSERT_EQ(bitmap.GetRecord().m_Lock.GetCounts().activeReaders, 0) << "step " << abortAt;
    }
}

// Samples seeing the listed images.
std::vector<TvkPhotometricSample> SamplesSeeing(const std::vector<std::vector<int>>& images)
{
    std::vector<TvkPhotometricSample> samples;
    for (const auto& list : images)
    {
        TvkPhotometricSample sample;
        // The running number 0, 1, 2 and so on in yaw identifies a sample, which lets the thinning
        // test check the order afterwards.
        sample.yaw = static_cast<double>(samples.size());
        for (int image : list)
            sample.observations.push_back(TvkPhotometricObservation{image});
        samples.push_back(sample);
    }
    return samples;
}

// An empty list is allowed: Repeat({}, 6) leads to six samples that no image sees.
std::vector<std::vector<int>> Repeat(const std::vector<int>& images, int times)
{
    return std::vector<std::vector<int>>(times, images);
}

std::vector<std::vector<int>> Join(std::vector<std::vector<int>> a, const std::vector<std::vector<int>>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The size expected after thinning, remaining, is exact. It may exceed maxCount, because
// minPerImage wins over the limit.
struct ThinCase
{
    const char* name;
    std::vector<std::vector<int>> images;
    int maxCount;
    int minPerImage;
    std::size_t remaining;
    // Images whose observations all stay.
    std::vector<int> spared;
};

void PrintTo(const ThinCase& c, std::ostream* out)
{
    *out << c.name;
}

class Thinning : public testing::TestWithParam<ThinCase>
{
};

TEST_P(Thinning, RemovesAtRandomButSparesScarceImages)
{
    const ThinCase& c = GetParam();
    auto samples = SamplesSeeing(c.images);
    const auto before = samples;
    platform::SetRandomStart(11);
    // A sample may go only while its images stay at minPerImage or above. With 20 samples of {0,
    // 1}, 3 of {0, 2}, limit 10 and minimum 3, all 13 removals hit the first group and leave 7 +
    // 3.
    ThinSamples(samples, c.maxCount, c.minPerImage);
    EXPECT_EQ(samples.size(), c.remaining);
    for (int image : c.spared)
        EXPECT_EQ(phototest::CountObservations(samples, image), phototest::CountObservations(before, image)) << image;
    // What stays keeps its order.
    for (std::size_t i = 1; i < samples.size(); ++i)
        EXPECT_LT(samples[i - 1].yaw, samples[i].yaw);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, Thinning,
    testing::Values(ThinCase{"NothingAtTheLimit", Repeat({0, 1}, 5), 5, 0, 5, {0, 1}},
                    ThinCase{"DownToTheLimit", Repeat({0, 1}, 30), 12, 2, 12, {}},
                    ThinCase{"NegativeLimitCountsAsZero", Repeat({}, 6), -3, 0, 0, {}},
                    ThinCase{"ScarceImageSpared", Join(Repeat({0, 1}, 20), Repeat({0, 2}, 3)), 10, 3, 10, {2}},
                    // Image 1 reaches 2 after 8 removals; then no candidate is left.
                    ThinCase{"StopsAboveTheLimitWithoutCandidates", Join(Repeat({0, 1}, 10), Repeat({0, 2}, 2)), 0,
                             2, 4, {2}}),
    [](const testing::TestParamInfo<ThinCase>& info) { return info.param.name; });

// A bright position outside the bitmap, such as (-1, -1), means that no pixel is bright at all.
struct ContrastCase
{
    const char* name;
    TvkPixelFormat format;
    int x;
    int y;
    // The one pixel that differs from the black rest: white, with alpha as given.
    int brightX;
    int brightY;
    float brightAlpha;
    // Each neighbour adds its squared differences over the channels divided by its squared
    // distance; the sum is divided by the number of neighbours. White two pixels away gives 3 / 4
    // / 48 = 0.015625. Seen from (10, 10), pixel (13, 13) is at squared distance 18, beyond 16,
    // and adds nothing, whereas (14, 10) is at exactly 16 and counts.
    double contrast;
};

void PrintTo(const ContrastCase& c, std::ostream* out)
{
    *out << c.name;
}

class Contrast : public testing::TestWithParam<ContrastCase>
{
};

TEST_P(Contrast, MeanSquaredDifferenceOverSquaredDistance)
{
    const ContrastCase& c = GetParam();
    const TvkMemBitmap bitmap = MakeBitmap(20, 20, c.format, [&](int x, int y, int channel) {
        const bool bright = x == c.brightX && y == c.brightY;
        // Alpha is 1 everywhere but at the bright pixel, so brightAlpha alone decides whether a
        // neighbour is skipped: 127 / 255 = 0.498 is skipped, 153 / 255 = 0.6 counts.
        if (c.format.HasAlpha() && channel == c.format.NumChannels() - 1)
            return bright ? c.brightAlpha : 1.0f;
        return bright ? 1.0f : 0.0f;
    });
    EXPECT_NEAR(LocalContrast(bitmap, c.x, c.y), c.contrast, 1e-12);
    // LocalContrast must leave no reader registered on the bitmap when it returns.
    EXPECT_EQ(bitmap.GetRecord().m_Lock.GetCounts().activeReaders, 0);
}

// 48 neighbours lie within distance 4 inside the bitmap, 16 at a corner; a white neighbour
// differs by 1 in each of three channels (grey repeats its one).
INSTANTIATE_TEST_SUITE_P(
    Neighbourhoods, Contrast,
    testing::Values(ContrastCase{"Flat", {3, vkpf8BitInt}, 10, 10, -1, -1, 1, 0.0},
                    ContrastCase{"NextNeighbour", {3, vkpf8BitInt}, 10, 10, 11, 10, 1, 3.0 / 48},
                    ContrastCase{"TwoAway", {3, vkpf16BitInt}, 10, 10, 10, 12, 1, 3.0 / 4 / 48},
                    ContrastCase{"Diagonal", {3, vkpf32BitFloat}, 10, 10, 13, 13, 1, 0.0},
                    ContrastCase{"EdgeOfTheWindow", {3, vkpf32BitFloat}, 10, 10, 14, 10, 1, 3.0 / 16 / 48},
                    ContrastCase{"GreyRepeatsItsChannel", {1, vkpf8BitInt}, 10, 10, 11, 10, 1, 3.0 / 48},
                    ContrastCase{"Corner", {3, vkpf8BitInt}, 0, 0, 1, 0, 1, 3.0 / 16},
                    ContrastCase{"TransparentNeighbourSkipped", {4, vkpf8BitInt}, 10, 10, 11, 10, 127 / 255.0f, 0.0},
                    ContrastCase{"OpaqueEnoughNeighbourCounts", {2, vkpf8BitInt}, 10, 10, 11, 10, 153 / 255.0f,
                                 3.0 / 48},
                    ContrastCase{"CentreAgainstBlackNeighbours", {3, vkpf8BitInt}, 10, 10, 10, 10, 1,
                                 3.0 *
                                     (4 / 1.0 + 4 / 2.0 + 4 / 4.0 + 8 / 5.0 + 4 / 8.0 + 4 / 9.0 + 8 / 10.0 + 8 / 13.0 +
                                      4 / 16.0) /
                                     48}),
    [](const testing::TestParamInfo<ContrastCase>& info) { return info.param.name; });
}
