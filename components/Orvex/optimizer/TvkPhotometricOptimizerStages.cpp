// The staged photometric fits: exposure, vignetting and response, white balance, growing the
// curves to five coefficients and pruning badly fitting samples between fits.
#include "TvkPhotometricOptimizer.h"

#include "TvkMultiLevelProgress.h"

#include <algorithm>
#include <cmath>

namespace
{
struct StageSwitches
{
    bool vignetting, response, exposure, fineTuneExposure, whiteBalance, flare;
};

// Stages 1 to 10, each with whether it runs; stage 5 only prunes and takes no progress share.
std::array<bool, 10> RunningStages(const StageSwitches& s)
{
    return {s.exposure,
            s.vignetting || s.response,
            s.whiteBalance,
            s.whiteBalance && (s.vignetting || s.response),
            !s.exposure,
            s.vignetting || s.exposure,
            s.response,
            s.fineTuneExposure,
            s.fineTuneExposure && s.response,
            s.whiteBalance};
}

class StageRunner
{
public:
    StageRunner(TvkPhotometricOptimizer& optimizer, TvkMultiLevelProgress* progress, const StageSwitches& switches,
                const std::set<int>& imageSet)
        : m_Optimizer(optimizer), m_Progress(progress), m_Switches(switches), m_ImageSet(imageSet),
          m_Running(RunningStages(switches)), m_Level(progress, 1)
    {
        for (std::size_t stage = 0; stage < m_Running.size(); ++stage)
            m_FitCount += stage != 4 && m_Running[stage] ? 1 : 0;
    }

    bool Runs(int stage) const { return m_Running[static_cast<std::size_t>(stage - 1)]; }

    void Fit()
    {
        m_Level.StepTo(100.0 * ++m_FitsDone / m_FitCount);
        m_Optimizer.FitParameters(m_Progress);
    }

    // A fit that left the inverse curve falling somewhere runs again, now with the penalty on.
    void CheckSlope()
    {
        TvkEmorResponse model;
        model.SetCoefficients(m_Optimizer.m_ResponseCoefficients[0]);
        if (model.GetMinimumSlope() < 0.0)
            m_Optimizer.FitParameters(m_Progress);
    }

    // Only a point recorded at different exposures shows the curve's shape. Residual mode 1
    // weighs every pair closer than a tenth of a stop alike: views that close share one exposure,
    // and a curve freed on them follows the noise, falling as often as not. The falloff darkens
    // the frame's edge as an exposure step would, so with it counted, shots of one exposure
    // still show the curve where their views of a point lie at different distances from the
    // centre.
    bool ViewsShowTheCurve(bool countFalloff) const
    {
        const TvkPhotometricOptimizer& o = m_Optimizer;
        const auto stops = [&o, countFalloff](const TvkPhotometricObservation& view) {
            const double falloff =
                countFalloff ? EvaluateVignettingPolynomial(o.m_VignettingCoefficients, view.r2) : 1.0;
            return std::log2(std::max(o.m_Images[static_cast<std::size_t>(view.image)].exposure * falloff, 0.00001));
        };
        const auto darker = [&stops](const TvkPhotometricObservation& a, const TvkPhotometricObservation& b) {
            return stops(a) < stops(b);
        };
        return std::any_of(m_Optimizer.m_Samples.begin(), m_Optimizer.m_Samples.end(),
                           [&stops, &darker](const TvkPhotometricSample& sample) {
                               const auto [darkest, brightest] = std::minmax_element(
                                   sample.observations.begin(), sample.observations.end(), darker);
                               return darkest != sample.observations.end() &&
                                      stops(*brightest) - stops(*darkest) >= 0.1;
                           });
    }

    void Prune()
    {
        PruneSamples(m_Optimizer.m_Samples, 10 * static_cast<int>(m_Optimizer.m_Images.size()) + 300, 0.8, 10);
    }

    template <class Change>
    void InSet(Change change)
    {
        for (int i : m_ImageSet)
            if (i >= 0 && i < static_cast<int>(m_Optimizer.m_Images.size()))
                change(m_Optimizer.m_Images[static_cast<std::size_t>(i)]);
    }

    template <class Change>
    void OnAll(Change change)
    {
        for (TvkPhotometricImageParams& image : m_Optimizer.m_Images)
            change(image);
    }

    // Stages 2, 4, 7 and 9 fit the curves with the slope penalty off and check the slope after.
    // The curve is free only where the views show it. A falloff held fixed counts as a known
    // exposure step; one fitted here counts once found: the fit then runs again with the curve
    // free, as that falloff and the curve are fitted together.
    void FitCurves(bool response)
    {
        TvkPhotometricOptimizer& o = m_Optimizer;
        o.m_FreeResponse = response && ViewsShowTheCurve(!o.m_FreeVignetting);
        o.m_SlopePenalty = false;
        Fit();
        if (response && !o.m_FreeResponse && o.m_FreeVignetting && ViewsShowTheCurve(true))
        {
            o.m_FreeResponse = true;
            o.FitParameters(m_Progress);
        }
        o.m_SlopePenalty = true;
        if (response)
            CheckSlope();
        OnAll([](TvkPhotometricImageParams& image) { image.freeFlare = false; });
    }

    void FitWhiteBalance()
    {
        m_Optimizer.m_FreeVignetting = m_Optimizer.m_FreeResponse = false;
        InSet([](TvkPhotometricImageParams& image) { image.freeWhiteBalance = true; });
        m_Optimizer.m_ResidualMode = 2;
        Fit();
        OnAll([](TvkPhotometricImageParams& image) { image.freeWhiteBalance = false; });
    }

    TvkPhotometricOptimizer& m_Optimizer;
    TvkMultiLevelProgress* m_Progress;
    StageSwitches m_Switches;
    const std::set<int>& m_ImageSet;

private:
    std::array<bool, 10> m_Running;
    TvkProgressLevelScope m_Level;
    int m_FitCount = 0;
    int m_FitsDone = 0;
};

void PrepareStages(TvkPhotometricOptimizer& o, const StageSwitches& s, const std::set<int>& imageSet)
{
    for (std::size_t i = 0; i < o.m_Images.size(); ++i)
    {
        TvkPhotometricImageParams& image = o.m_Images[i];
        const bool inSet = imageSet.count(static_cast<int>(i)) > 0;
        if (s.whiteBalance && inSet)
            image.red = image.blue = 1.0;
        if (s.flare && inSet)
            image.flare = 0.0;
        image.freeWhiteBalance = image.freeExposure = image.freeFlare = false;
    }
    if (s.response)
    {
        for (std::vector<double>& curve : o.m_ResponseCoefficients)
            SetDefaultEmorCoefficients(curve, 3);
        o.m_SingleResponse = true;
    }
    if (s.vignetting)
        o.m_VignettingCoefficients.clear();
    o.m_FreeResponse = o.m_FreeVignetting = false;
    o.m_SlopePenalty = o.m_VignettingPenalty = true;
}

void RunEstimationStages(StageRunner& run)
{
    TvkPhotometricOptimizer& o = run.m_Optimizer;
    const StageSwitches& s = run.m_Switches;
    if (run.Runs(1))
    {
        o.m_VignettingCount = 3;
        o.m_FreeVignetting = s.vignetting;
        o.m_FreeResponse = false;
        run.InSet([](TvkPhotometricImageParams& image) { image.freeExposure = true; });
        o.m_ResidualMode = 0;
        run.Fit();
        run.OnAll([](TvkPhotometricImageParams& image) { image.freeExposure = false; });
    }
    if (run.Runs(2))
    {
        o.m_ResponseCount = 3;
        o.m_VignettingCount = 3;
        o.m_FreeVignetting = s.vignetting;
        run.InSet([&s](TvkPhotometricImageParams& image) { image.freeFlare = s.flare; });
        o.m_ResidualMode = s.vignetting ? 0 : 1;
        run.FitCurves(s.response);
    }
    if (run.Runs(3))
        run.FitWhiteBalance();
    if (run.Runs(4))
    {
        run.InSet([&s](TvkPhotometricImageParams& image) { image.freeFlare = s.flare; });
        o.m_FreeVignetting = s.vignetting;
        o.m_ResidualMode = s.vignetting ? 0 : 1;
        run.FitCurves(s.response);
    }
    if (run.Runs(5))
        run.Prune();
}

void RunRefinementStages(StageRunner& run)
{
    TvkPhotometricOptimizer& o = run.m_Optimizer;
    const StageSwitches& s = run.m_Switches;
    const auto freeExposureAndFlare = [&s](bool exposure) {
        return [&s, exposure](TvkPhotometricImageParams& image) {
            image.freeExposure = exposure;
            image.freeFlare = s.flare;
        };
    };
    const auto clearExposureAndFlare = [](TvkPhotometricImageParams& image) {
        image.freeExposure = image.freeFlare = false;
    };
    if (run.Runs(6))
    {
        // Without the vignetting switch the stored falloff stays as a fixed value.
        if (s.vignetting)
            o.m_VignettingCoefficients.clear();
        o.m_VignettingCount = 5;
        o.m_FreeVignetting = s.vignetting;
        o.m_FreeResponse = false;
        run.InSet(freeExposureAndFlare(s.exposure));
        o.m_ResidualMode = 0;
        run.Fit();
        run.Prune();
        run.OnAll(clearExposureAndFlare);
    }
    if (run.Runs(7))
    {
        for (std::vector<double>& curve : o.m_ResponseCoefficients)
            SetDefaultEmorCoefficients(curve, 5);
        o.m_ResponseCount = 5;
        o.m_FreeVignetting = false;
        o.m_ResidualMode = 1;
        run.FitCurves(true);
        run.Prune();
    }
    if (run.Runs(8))
    {
        run.InSet(freeExposureAndFlare(true));
        o.m_FreeVignetting = s.vignetting;
        o.m_FreeResponse = false;
        o.m_ResidualMode = 0;
        run.Fit();
        run.Prune();
        run.OnAll(clearExposureAndFlare);
    }
    if (run.Runs(9))
    {
        o.m_FreeVignetting = false;
        o.m_ResidualMode = 1;
        run.FitCurves(true);
        run.Prune();
    }
    if (run.Runs(10))
        run.FitWhiteBalance();
}
} // namespace

void TvkPhotometricOptimizer::Optimize(TvkMultiLevelProgress* progress, bool vignetting, bool response,
                                       bool exposure, bool fineTuneExposure, bool whiteBalance, bool flare,
                                       std::set<int> imageSet, bool allImages)
{
    const StageSwitches switches{vignetting, response, exposure, fineTuneExposure, whiteBalance, flare};
    if (!(vignetting || response || exposure || fineTuneExposure || whiteBalance || flare))
        return;
    StageRunner run(*this, progress, switches, imageSet);
    if (allImages)
        for (std::size_t i = 0; i < m_Images.size(); ++i)
            imageSet.insert(static_cast<int>(i));
    PrepareStages(*this, switches, imageSet);
    RunEstimationStages(run);
    RunRefinementStages(run);
}
