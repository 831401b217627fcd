// The staged photometric fits: which fits run for every set of switches, with what free
// values, counts, modes, prunes and progress; cancelling at every step; pruning and ordering
// of samples by error.
#include "BitmapTestSupport.h"
#include "PhotometricTestSupport.h"
#include "TvkEmorResponse.h"
#include "TvkException.h"
#include "TvkLookupTable.h"
#include "TvkMultiLevelProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

namespace
{
struct Switches
{
    bool vignetting, response, exposure, fineTuneExposure, whiteBalance, flare;
};

Switches SwitchesOf(int bits)
{
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0, (bits & 32) != 0};
}

// What one fit saw.
struct FitRecord
{
    bool freeResponse, freeVignetting, slopePenalty;
    int mode, responseCount, vignettingCount;
    std::set<int> exposure, flare, whiteBalance;
    double progress;
    int prunesBefore;

    // The progress goes through the level's span arithmetic.
    bool operator==(const FitRecord& o) const
    {
        return freeResponse == o.freeResponse && freeVignetting == o.freeVignetting && slopePenalty == o.slopePenalty &&
               mode == o.mode && responseCount == o.responseCount && vignettingCount == o.vignettingCount &&
               exposure == o.exposure && flare == o.flare && whiteBalance == o.whiteBalance &&
               std::fabs(progress - o.progress) < 1e-9 && prunesBefore == o.prunesBefore;
    }
};

std::ostream& operator<<(std::ostream& out, const FitRecord& r)
{
    const auto list = [&out](const char* name, const std::set<int>& s) {
        out << " " << name << "{";
        for (int i : s)
            out << i << ",";
        out << "}";
    };
    out << "response " << r.freeResponse << " vignetting " << r.freeVignetting << " slope " << r.slopePenalty
        << " mode " << r.mode << " counts " << r.responseCount << "/" << r.vignettingCount;
    list("E", r.exposure);
    list("F", r.flare);
    list("W", r.whiteBalance);
    return out << " at " << r.progress << " after " << r.prunesBefore << " prunes";
}

// The stage table written out once more, fit by fit.
class ExpectedStages
{
public:
    ExpectedStages(const Switches& s, const std::set<int>& imageSet) : m_Set(imageSet)
    {
        const bool runs[] = {s.exposure, s.vignetting || s.response, s.whiteBalance,
                             s.whiteBalance && (s.vignetting || s.response), s.vignetting || s.exposure, s.response,
                             s.fineTuneExposure, s.fineTuneExposure && s.response, s.whiteBalance};
        for (bool r : runs)
            m_FitStages += r ? 1 : 0;
        const auto maybe = [this](bool on) { return on ? m_Set : std::set<int>{}; };
        if (s.exposure)
            Fit(false, s.vignetting, 0, {0, 3, m_Set, {}, {}});
        if (s.vignetting || s.response)
            CurveFit(s.response, s.vignetting, s.vignetting ? 0 : 1, s.response, 3, 3, maybe(s.flare));
        if (s.whiteBalance)
            Fit(false, false, 2, {0, 0, {}, {}, m_Set});
        if (s.whiteBalance && (s.vignetting || s.response))
            CurveFit(s.response, s.vignetting, s.vignetting ? 0 : 1, s.response, 0, 0, maybe(s.flare));
        const bool anySwitch = s.vignetting || s.response || s.exposure || s.fineTuneExposure || s.whiteBalance || s.flare;
        if (!s.exposure && anySwitch)
            ++m_Prunes;
        if (s.vignetting || s.exposure)
        {
            Fit(false, s.vignetting, 0, {0, 5, maybe(s.exposure), maybe(s.flare), {}});
            ++m_Prunes;
        }
        if (s.response)
        {
            CurveFit(true, false, 1, true, 5, 0, {});
            ++m_Prunes;
        }
        if (s.fineTuneExposure)
        {
            Fit(false, s.vignetting, 0, {0, 0, m_Set, maybe(s.flare), {}});
            ++m_Prunes;
        }
        if (s.fineTuneExposure && s.response)
        {
            CurveFit(true, false, 1, true, 0, 0, {});
            ++m_Prunes;
        }
        if (s.whiteBalance)
            Fit(false, false, 2, {0, 0, {}, {}, m_Set});
    }

    std::vector<FitRecord> fits;
    int finalPrunes() const { return m_Prunes; }

private:
    struct Free
    {
        int responseCount = 0, vignettingCount = 0; // 0: as before
        std::set<int> exposure, flare, whiteBalance;
    };

    void Fit(bool response, bool vignetting, int mode, const Free& free, bool extra = false)
    {
        if (free.responseCount)
            m_ResponseCount = free.responseCount;
        if (free.vignettingCount)
            m_VignettingCount = free.vignettingCount;
        if (!extra)
            ++m_FitsDone;
        fits.push_back({response, vignetting, m_Slope, mode, m_ResponseCount, m_VignettingCount, free.exposure,
                        free.flare, free.whiteBalance, 100.0 * m_FitsDone / m_FitStages, m_Prunes});
        m_Prunes = 0;
    }

    // Curve fits run with the slope penalty off; the recording hook leaves a falling curve
    // behind in every fit with a free response, so a checked fit always runs once more.
    void CurveFit(bool response, bool vignetting, int mode, bool check, int responseCount, int vignettingCount,
                  const std::set<int>& flare)
    {
        m_Slope = false;
        Fit(response, vignetting, mode, {responseCount, vignettingCount, {}, flare, {}});
        m_Slope = true;
        if (check)
            Fit(response, vignetting, mode, {0, 0, {}, flare, {}}, true);
    }

    std::set<int> m_Set;
    int m_FitStages = 0;
    int m_FitsDone = 0;
    int m_Prunes = 0;
    bool m_Slope = true;
    int m_ResponseCount = 3;
    int m_VignettingCount = 3;
};

constexpr int kImages = 6;
constexpr int kSamples = 400;

// Every sample fits equally well except the last, so that each pruning pass removes exactly one.
void MarkOneOutlier(std::vector<TvkPhotometricSample>& samples)
{
    for (TvkPhotometricSample& sample : samples)
        sample.error = 1.0;
    samples.back().error = 1000.0;
}

void PrepareRecordedOptimizer(TvkPhotometricOptimizer& optimizer)
{
    ResetImages(optimizer, kImages, false);
    // Neighbours a stop apart, so that the curve stages free the response.
    for (int i = 1; i < kImages; i += 2)
        optimizer.m_Images[static_cast<std::size_t>(i)].exposure = 2.0;
    for (int k = 0; k < kSamples; ++k)
        optimizer.m_Samples.push_back(
            MakeSample({{k % kImages, 0.5f, 0.5f, 0.5f}, {(k + 1) % kImages, 0.4f, 0.4f, 0.4f}}));
    MarkOneOutlier(optimizer.m_Samples);
}

std::set<int> ImagesWith(const TvkPhotometricOptimizer& o, bool TvkPhotometricImageParams::*flag)
{
    std::set<int> images;
    for (std::size_t i = 0; i < o.m_Images.size(); ++i)
        if (o.m_Images[i].*flag)
            images.insert(static_cast<int>(i));
    return images;
}

class PhotometricStages : public testing::TestWithParam<int>
{
};

TEST_P(PhotometricStages, RunExactlyTheFitsOfTheirSwitches)
{
    const Switches s = SwitchesOf(GetParam());
    const std::set<int> imageSet{1, 3};
    TvkPhotometricOptimizer optimizer(nullptr, nullptr);
    PrepareRecordedOptimizer(optimizer);
    TvkMultiLevelProgress progress;
    std::vector<FitRecord> fits;
    std::size_t samplesSeen = optimizer.m_Samples.size();
    std::vector<double> falling{-8.0};
    optimizer.m_FitHook = [&](TvkPhotometricOptimizer& o) {
        const int prunes = static_cast<int>(samplesSeen - o.m_Samples.size());
        fits.push_back({o.m_FreeResponse, o.m_FreeVignetting, o.m_SlopePenalty, o.m_ResidualMode, o.m_ResponseCount,
                        o.m_VignettingCount, ImagesWith(o, &TvkPhotometricImageParams::freeExposure),
                        ImagesWith(o, &TvkPhotometricImageParams::freeFlare),
                        ImagesWith(o, &TvkPhotometricImageParams::freeWhiteBalance),
                        progress.GetLevels().back().end, prunes});
        samplesSeen = o.m_Samples.size();
        MarkOneOutlier(o.m_Samples);
        if (o.m_FreeResponse)
            o.m_ResponseCoefficients[0] = o.m_SlopePenalty ? std::vector<double>{} : falling;
    };
    {
        TvkEmorResponse model;
        model.SetCoefficients(falling);
        ASSERT_LT(model.GetMinimumSlope(), 0.0) << "the hook's curve must trigger the slope check";
    }
    optimizer.m_Images[0].red = optimizer.m_Images[1].red = 1.5;
    optimizer.m_Images[0].flare = optimizer.m_Images[1].flare = 0.2;
    optimizer.m_VignettingCoefficients = {-0.3};
    optimizer.m_ResponseCoefficients.fill({2.0});

    const std::size_t depth = progress.GetLevels().size();
    optimizer.Optimize(&progress, s.vignetting, s.response, s.exposure, s.fineTuneExposure, s.whiteBalance, s.flare,
                       imageSet, false);

    const ExpectedStages expected(s, imageSet);
    ASSERT_EQ(fits.size(), expected.fits.size());
    for (std::size_t k = 0; k < fits.size(); ++k)
        EXPECT_EQ(fits[k], expected.fits[k]) << "fit " << k;
    EXPECT_EQ(static_cast<int>(samplesSeen - optimizer.m_Samples.size()), expected.finalPrunes());
    EXPECT_EQ(progress.GetLevels().size(), depth) << "the level is closed";
    for (const TvkPhotometricImageParams& image : optimizer.m_Images)
        EXPECT_FALSE(image.freeExposure || image.freeFlare || image.freeWhiteBalance);
    // Start values: only images of the set are reset, and only for the switches given.
    EXPECT_EQ(optimizer.m_Images[0].red, 1.5);
    EXPECT_EQ(optimizer.m_Images[0].flare, 0.2);
    EXPECT_EQ(optimizer.m_Images[1].red, s.whiteBalance ? 1.0 : 1.5);
    EXPECT_EQ(optimizer.m_Images[1].flare, s.flare ? 0.0 : 0.2);
    // Without the switch the stored falloff stays as it was.
    EXPECT_EQ(optimizer.m_VignettingCoefficients.empty(), s.vignetting);
    if (s.response)
    {
        EXPECT_EQ(optimizer.m_ResponseCoefficients[1].size(), 5u) << "stage 7 starts from the five defaults";
    }
}

INSTANTIATE_TEST_SUITE_P(AllSwitchSets, PhotometricStages, testing::Range(0, 64), [](const auto& info) {
    const Switches s = SwitchesOf(info.param);
    std::string name;
    for (const auto& [on, letter] : {std::pair{s.vignetting, 'V'}, std::pair{s.response, 'R'},
                                     std::pair{s.exposure, 'E'}, std::pair{s.fineTuneExposure, 'T'},
                                     std::pair{s.whiteBalance, 'W'}, std::pair{s.flare, 'F'}})
        name += on ? letter : '_';
    return name;
});

TEST(PhotometricStages, AllImagesReplacesTheSet)
{
    TvkPhotometricOptimizer optimizer(nullptr, nullptr);
    PrepareRecordedOptimizer(optimizer);
    std::vector<std::set<int>> exposed;
    optimizer.m_FitHook = [&](TvkPhotometricOptimizer& o) {
        exposed.push_back(ImagesWith(o, &TvkPhotometricImageParams::freeExposure));
    };
    optimizer.Optimize(nullptr, false, false, true, false, false, false, {2}, true);
    ASSERT_EQ(exposed.size(), 2u);
    EXPECT_EQ(exposed[0], (std::set<int>{0, 1, 2, 3, 4, 5}));
}

// Shots closer than a tenth of a stop hold the curve in every stage that would free it, while
// the stages still run their fits; one shot a tenth of a stop off frees it again, and so does
// a falloff of a tenth of a stop or more between a point's views: found beside the curve, the
// fit runs once more with the curve free; held fixed, it frees the curve at once.
struct HoldCase
{
    double offset;  // stops of shot 3 off the others
    double falloff; // what a fit with a free falloff leaves behind at the frame's edge
    // Stages 2, 3, 4, 6, 7, 8, 9 and 10, and the second fits of 2 and 4 where they run.
    std::vector<bool> freeResponse;
};

TEST(PhotometricStages, ShotsOfOneExposureHoldTheCurve)
{
    constexpr bool F = false, T = true;
    const HoldCase cases[] = {
        {0.0, 0.0, {F, F, F, F, F, F, F, F}},
        {0.099, 0.0, {F, F, F, F, F, F, F, F}},
        {0.101, 0.0, {T, F, T, F, T, F, T, F}},
        {0.0, -0.05, {F, F, F, F, F, F, F, F}},
        {0.0, -0.2, {F, T, F, F, T, F, T, F, T, F}},
    };
    for (const HoldCase& c : cases)
    {
        TvkPhotometricOptimizer optimizer(nullptr, nullptr);
        PrepareRecordedOptimizer(optimizer);
        for (TvkPhotometricImageParams& image : optimizer.m_Images)
            image.exposure = 1.5;
        optimizer.m_Images[3].exposure = 1.5 * std::exp2(c.offset);
        for (TvkPhotometricSample& sample : optimizer.m_Samples)
            sample.observations.back().r2 = 1.0f;
        std::vector<bool> freeResponse;
        optimizer.m_FitHook = [&](TvkPhotometricOptimizer& o) {
            freeResponse.push_back(o.m_FreeResponse);
            if (o.m_FreeVignetting)
                o.m_VignettingCoefficients = {c.falloff};
        };
        optimizer.Optimize(nullptr, true, true, false, true, true, false, {}, true);
        EXPECT_EQ(freeResponse, c.freeResponse) << c.offset << " " << c.falloff;
    }
}

// Two linear images with a true exposure ratio of 2: the real fits run end to end.
void PrepareTwoExposures(TvkPhotometricOptimizer& optimizer)
{
    ResetImages(optimizer, 3, true);
    for (int k = 0; k < 60; ++k)
    {
        const float v = 0.1f + 0.006f * static_cast<float>(k);
        optimizer.m_Samples.push_back(MakeSample({{0, v, v, v}, {1, 2 * v, 2 * v, 2 * v}, {2, v, v, v}}));
    }
}

TEST(PhotometricStages, CancellingAtAnyStepLeavesNoLevelOpen)
{
    int steps = 0;
    {
        bitmaptest::CountedProgress counted;
        TvkPhotometricOptimizer optimizer(nullptr, nullptr);
        PrepareTwoExposures(optimizer);
        optimizer.Optimize(counted.progress.get(), false, false, true, true, false, false, {}, true);
        steps = counted.Steps();
        EXPECT_NEAR(optimizer.m_Images[1].exposure / optimizer.m_Images[0].exposure, 2.0, 1e-3);
    }
    ASSERT_GT(steps, 2);
    for (int abortAt = 1; abortAt <= steps; ++abortAt)
    {
        bitmaptest::CountedProgress counted;
        const std::size_t depth = counted.Depth();
        counted.abortAt = abortAt;
        TvkPhotometricOptimizer optimizer(nullptr, nullptr);
        PrepareTwoExposures(optimizer);
        EXPECT_THROW(optimizer.Optimize(counted.progress.get(), false, false, true, true, false, false, {}, true),
                     TvkAbort)
            << abortAt;
        EXPECT_EQ(counted.Depth(), depth) << abortAt;
    }
}

// A row of five shots, each overlapping the next, from a camera with the default three-term
// response unless told otherwise and no falloff unless given one (1 + falloff r^2); the last
// two gathered `brighter` times the light (2/3 stop unless told). Shots 2 and 3, the only pair that tells the two exposures
// apart, share 100 samples, every other pair 250, each stored value with a little noise.
constexpr double kBrighter = 1.5874010519681994;

std::vector<double> DefaultThreeTerms()
{
    std::vector<double> coefficients;
    SetDefaultEmorCoefficients(coefficients, 3);
    return coefficients;
}

struct Camera
{
    explicit Camera(const std::vector<double>& coefficients = DefaultThreeTerms(), double falloff = 0.0)
        : falloff(falloff)
    {
        TvkEmorResponse model;
        model.SetCoefficients(coefficients);
        model.FillTable(linearise, true);
        RespondAsInverse();
    }

    // A plain power-law camera, which three coefficients follow only roughly.
    static Camera Gamma(double gamma)
    {
        Camera camera;
        camera.linearise.SetSize(1024);
        for (int i = 0; i < 1024; ++i)
            camera.linearise[i] = std::pow(i / 1023.0, gamma);
        camera.RespondAsInverse();
        return camera;
    }

    double Falloff(double r2) const { return 1.0 + falloff * r2; }

    void RespondAsInverse()
    {
        respond.SetSize(1024);
        respond.SetInverseOf(linearise);
    }

    TvkLookupTable linearise, respond;
    double falloff;
};

void PrepareRowWithAnExposureStep(TvkPhotometricOptimizer& optimizer, const Camera& camera,
                                  double brighter = kBrighter, std::uint32_t state = 7)
{
    const double gathered[] = {1, 1, 1, brighter, brighter};
    ResetImages(optimizer, 5, false);
    const auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    };
    for (int pair = 0; pair < 4; ++pair)
        for (int k = 0; k < (pair == 2 ? 100 : 250); ++k)
        {
            const double light = 0.05 + 0.3 * uniform();
            const auto seen = [&](int image) {
                const double r2 = uniform();
                const auto value = [&](double tint) {
                    return static_cast<float>(
                        camera.respond.LookUp(light * tint * gathered[image] * camera.Falloff(r2)) +
                        0.004 * (uniform() - 0.5));
                };
                return ObservationValues{image, value(1.0), value(0.9), value(1.1), static_cast<float>(r2)};
            };
            optimizer.m_Samples.push_back(MakeSample({seen(pair), seen(pair + 1)}));
        }
}

int CountSamplesJoining(const std::vector<TvkPhotometricSample>& samples, int first, int second)
{
    return static_cast<int>(std::count_if(samples.begin(), samples.end(), [&](const TvkPhotometricSample& s) {
        const auto sees = [&s](int image) {
            return std::any_of(s.observations.begin(), s.observations.end(),
                               [image](const TvkPhotometricObservation& o) { return o.image == image; });
        };
        return sees(first) && sees(second);
    }));
}

// The response stages weigh pairs of nearly equal exposure down, as they say little about the
// curve; pruning after them must still judge how well a sample fits, or the pairs that carry
// the exposure step stand out, go, and leave the brighter shots in a group of their own.
TEST(PhotometricStages, PruningKeepsThePairsAcrossAnExposureStep)
{
    const Camera camera;
    TvkPhotometricOptimizer optimizer(nullptr, nullptr);
    PrepareRowWithAnExposureStep(optimizer, camera, kBrighter);
    optimizer.Optimize(nullptr, true, true, true, true, false, false, {}, true);
    EXPECT_GE(CountSamplesJoining(optimizer.m_Samples, 2, 3), 80);
    EXPECT_EQ(optimizer.m_ImageGroups.size(), 1u);
    // The fitted model carries a stored value of the first shot to every other shot as the
    // camera does.
    for (int image = 1; image < 5; ++image)
        for (const double v : {0.2, 0.4, 0.6})
        {
            const double ratio = optimizer.m_Images[image].exposure / optimizer.m_Images[0].exposure;
            const double found = optimizer.m_ResponseTables[0].LookUp(ratio * optimizer.m_LinearisationTables[0].LookUp(v));
            const double truth = camera.respond.LookUp((image < 3 ? 1 : kBrighter) * camera.linearise.LookUp(v));
            EXPECT_NEAR(std::log2(found / truth), 0.0, 0.03) << image << " at " << v;
        }
}

// Two stops apart the pairs across the step fit worst of all while the curve still has three
// terms, so the pruning after the exposure fit takes them first; enough of them must stay to
// hold the two exposures together for the later fits.
TEST(PhotometricStages, PruningKeepsTheLastSamplesAcrossATwoStopStep)
{
    const Camera camera = Camera::Gamma(2.2);
    TvkPhotometricOptimizer optimizer(nullptr, nullptr);
    PrepareRowWithAnExposureStep(optimizer, camera, 4.0);
    optimizer.Optimize(nullptr, true, true, true, true, false, false, {}, true);
    EXPECT_GE(CountSamplesJoining(optimizer.m_Samples, 2, 3), 10);
    EXPECT_EQ(optimizer.m_ImageGroups.size(), 1u);
    EXPECT_NEAR(std::log2(optimizer.m_Images[3].exposure / optimizer.m_Images[2].exposure), 2.0, 0.1);
}

// Shots of one exposure show nothing of the curve: fitted on them it follows the samples' noise
// and falls somewhere for about half the noise draws, and rendering's linearisation then folds
// tones over. Over several draws the curve must rise and the exposures stay level.
TEST(PhotometricStages, ShotsOfOneExposureKeepARisingResponse)
{
    const Camera camera;
    for (std::uint32_t start = 1; start <= 16; ++start)
    {
        TvkPhotometricOptimizer optimizer(nullptr, nullptr);
        PrepareRowWithAnExposureStep(optimizer, camera, 1.0, start);
        optimizer.Optimize(nullptr, true, true, true, true, false, false, {}, true);
        TvkEmorResponse model;
        model.SetCoefficients(optimizer.m_ResponseCoefficients[0]);
        EXPECT_GT(model.GetMinimumSlope(), 0.0) << "start " << start;
        for (const TvkPhotometricImageParams& image : optimizer.m_Images)
        {
            EXPECT_NEAR(std::log2(image.exposure / optimizer.m_Images[0].exposure), 0.0, 0.01) << "start " << start;
        }
    }
}

// A falloff shows the curve as an exposure step would: shots of one exposure from a camera
// with a curve of its own and a strong falloff must get both back, so that every view of a
// point is carried to every other as the camera does (to 0.02 stop: the darkest views lie
// below the samples' range).
TEST(PhotometricStages, AFalloffShowsTheCurveOfShotsOfOneExposure)
{
    const Camera camera({2.2, -0.6, 0.25}, -0.5);
    for (std::uint32_t start = 1; start <= 4; ++start)
    {
        TvkPhotometricOptimizer optimizer(nullptr, nullptr);
        PrepareRowWithAnExposureStep(optimizer, camera, 1.0, start);
        optimizer.Optimize(nullptr, true, true, true, true, false, false, {}, true);
        const auto falloff = [&optimizer](double r2) {
            return EvaluateVignettingPolynomial(optimizer.m_VignettingCoefficients, r2);
        };
        for (const double r2 : {0.5, 1.0})
        {
            EXPECT_NEAR(falloff(r2), camera.Falloff(r2), 0.03) << "start " << start << " at " << r2;
        }
        for (const double v : {0.1, 0.3, 0.5})
            for (const auto& [from, to] : {std::pair{0.0, 1.0}, std::pair{1.0, 0.0}, std::pair{0.2, 0.7}})
            {
                const double light = camera.linearise.LookUp(v) / camera.Falloff(from) * camera.Falloff(to);
                const double found = optimizer.m_ResponseTables[0].LookUp(
                    optimizer.m_LinearisationTables[0].LookUp(v) / falloff(from) * falloff(to));
                EXPECT_NEAR(std::log2(found / camera.respond.LookUp(light)), 0.0, 0.02)
                    << "start " << start << " at " << v << " from " << from << " to " << to;
            }
    }
}

struct PruneCase
{
    const char* name;
    std::vector<double> errors;
    int budget;
    std::vector<int> kept; // indexes into the original list
};

class PhotometricPruning : public testing::TestWithParam<PruneCase>
{
};

TEST_P(PhotometricPruning, RemovesOnlyOutstandingErrorsWithinTheBudget)
{
    const PruneCase& c = GetParam();
    std::vector<TvkPhotometricSample> samples;
    for (std::size_t k = 0; k < c.errors.size(); ++k)
    {
        // Images 0 and 1 are common; image 2 appears only in sample 0 (protected by its count).
        samples.push_back(MakeSample({{k == 0 ? 2 : 0, 0.5f, 0.5f, 0.5f}, {1, 0.5f, 0.5f, 0.5f}}));
        samples.back().error = c.errors[k];
        samples.back().yaw = static_cast<double>(k);
    }
    PruneSamples(samples, c.budget, 0.8, 10);
    std::vector<int> kept;
    for (const TvkPhotometricSample& sample : samples)
        kept.push_back(static_cast<int>(sample.yaw));
    EXPECT_EQ(kept, c.kept);
}

std::vector<double> Repeated(std::size_t count, double value, std::vector<std::pair<std::size_t, double>> changes)
{
    std::vector<double> values(count, value);
    for (const auto& [index, v] : changes)
        values[index] = v;
    return values;
}

std::vector<int> AllBut(int count, std::set<int> removed)
{
    std::vector<int> kept;
    for (int k = 0; k < count; ++k)
        if (!removed.count(k))
            kept.push_back(k);
    return kept;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhotometricPruning,
    testing::Values(PruneCase{"empty", {}, 0, {}},
                    PruneCase{"never_evaluated", Repeated(30, -1.0, {}), 0, AllBut(30, {})},
                    PruneCase{"all_zero", Repeated(30, 0.0, {}), 0, AllBut(30, {})},
                    PruneCase{"even_errors_stay", Repeated(30, 1.0, {}), 0, AllBut(30, {})},
                    PruneCase{"two_outliers", Repeated(30, 1.0, {{5, 50.0}, {9, 40.0}}), 0, AllBut(30, {5, 9})},
                    // Sample 0 holds image 2's only observation.
                    PruneCase{"protected_image", Repeated(30, 1.0, {{0, 50.0}, {9, 40.0}}), 0, AllBut(30, {9})},
                    PruneCase{"budget_keeps_all", Repeated(30, 1.0, {{5, 50.0}}), 30, AllBut(30, {})},
                    PruneCase{"at_most_a_fifth",
                              // Equal errors go from the highest index down.
                              Repeated(20, 1.0, {{1, 1e6}, {2, 1e6}, {3, 1e6}, {4, 1e6}, {5, 1e6}, {6, 1e6}}), 0,
                              AllBut(20, {3, 4, 5, 6})}),
    [](const auto& info) { return std::string(info.param.name); });

// Shots 1 and 2 share only twelve samples, each fitting far worse than the rest; pruning
// keeps ten of them, as it keeps ten observations of every image.
TEST(PhotometricPairPruning, KeepsTenSamplesOfEveryPairOfImages)
{
    std::vector<TvkPhotometricSample> samples;
    const auto add = [&samples](int first, int second, int count, double error) {
        for (int k = 0; k < count; ++k)
        {
            samples.push_back(MakeSample({{first, 0.5f, 0.5f, 0.5f}, {second, 0.5f, 0.5f, 0.5f}}));
            samples.back().error = error;
        }
    };
    add(0, 1, 30, 1.0);
    add(1, 2, 12, 50.0);
    add(2, 3, 30, 1.0);
    PruneSamples(samples, 0, 0.8, 10);
    EXPECT_EQ(CountSamplesJoining(samples, 1, 2), 10);
    EXPECT_EQ(samples.size(), 70u);
}

TEST(PhotometricSorting, OrdersByErrorWithTiesInIndexOrder)
{
    std::vector<TvkPhotometricSample> samples(6);
    const double errors[] = {0.5, -1.0, 0.5, 2.0, 0.0, 0.5};
    for (std::size_t k = 0; k < samples.size(); ++k)
        samples[k].error = errors[k];
    std::vector<int> order{42};
    SortSamplesByError(samples, order);
    EXPECT_EQ(order, (std::vector<int>{1, 4, 0, 2, 5, 3}));
}
} // namespace
