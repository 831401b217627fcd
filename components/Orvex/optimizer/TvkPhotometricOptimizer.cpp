// The photometric optimizer's model: residuals, parameter vector and one least-squares fit.
#include "TvkPhotometricOptimizer.h"

#include "TvkException.h"
#include "TvkLmDif.h"

#include <algorithm>
#include <cmath>

namespace
{
// Where the model divides by a multiplier or a falloff, values at or below 0 would give
// infinities; they are raised to this.
constexpr double kSmallestDivisor = 1e-5;

// Green is the reciprocal of red times blue, so the three factors multiply to 1: red 2 and blue
// 1.25 give green 0.4. White balance thus needs two parameters, and a change of overall level is
// left to the exposure. Neither multiplier may be 0.
double WhiteBalanceFactor(const TvkPhotometricImageParams& image, int channel)
{
    switch (channel)
    {
    case 0:
        return image.red;
    case 1:
        return 1.0 / (image.red * image.blue);
    default:
        return image.blue;
    }
}

float ChannelValue(const TvkPhotometricObservation& o, int channel)
{
    return channel == 0 ? o.red : (channel == 1 ? o.green : o.blue);
}

float LargestChannel(const TvkPhotometricObservation& o)
{
    return std::max({o.red, o.green, o.blue});
}

double RobustDifference(double d, double k)
{
    if (k <= 0.0)
        return d;
    const double sign = d < 0.0 ? -1.0 : 1.0;
    const double a = std::fabs(d);
    return a <= k ? sign * a * a : sign * (2.0 * k * a - k * k);
}

// Pairs exposed far apart compare poorly; in mode 1 nearly equal exposures say little about
// the curve.
double ExposureWeight(double gap, int mode)
{
    // The gap is in stops, as it comes from base 2 logarithms. The weight is continuous at 2 stops
    // and falls to 0.25 at 5.
    double w = gap > 2.0 ? 1.0 / (gap - 1.0) : 1.0;
    // A gap of 0.5 gives 0.5. The floor of 0.1 keeps pairs of equal exposure from dropping out of
    // the fit altogether.
    if (mode == 1)
        w *= gap > 1.0 ? 1.0 : std::max(gap, 0.1);
    return w;
}

// Pairs near black or near clipping carry little colour.
double ColourRatioWeight(double brightest)
{
    // Ramps down at both ends: a brightest value of 0.1 gives 0.5, and so does 0.975. The clamp
    // turns values above 1, whose ramp goes negative, into 0.
    double w = 1.0;
    if (brightest < 0.2)
        w = brightest / 0.2;
    else if (brightest > 0.95)
        w = (1.0 - brightest) / (1.0 - 0.95);
    return std::clamp(w, 0.0, 1.0);
}

// Picks the observation whose largest channel lies nearest 0.6; the first wins a tie. An empty
// sample also yields 0, which is no valid index there, so users of the result must check for
// emptiness first.
int ReferenceObservation(const TvkPhotometricSample& sample)
{
    int best = 0;
    double bestDistance = HUGE_VAL;
    for (std::size_t k = 0; k < sample.observations.size(); ++k)
    {
        const double distance = std::fabs(LargestChannel(sample.observations[k]) - 0.6);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = static_cast<int>(k);
        }
    }
    return best;
}
} // namespace

// Both pointers are only stored and the destructor deletes nothing, so the caller keeps ownership.
TvkPhotometricOptimizer::TvkPhotometricOptimizer(TorxProject* project, TorxSourceBitmapQuery* bitmaps)
    : m_Project(project), m_Bitmaps(bitmaps)
{
}

TvkPhotometricOptimizer::~TvkPhotometricOptimizer() = default;

// Must agree with what PackParameters writes and UnpackParameters reads. One curve of 3
// coefficients, 3 vignetting coefficients and two images with free white balance and exposure make
// 3 + 3 + 2 * 3 = 12.
int TvkPhotometricOptimizer::CountParameters() const
{
    int count = (m_FreeResponse ? CountCurves() * m_ResponseCount : 0) + (m_FreeVignetting ? m_VignettingCount : 0);
    for (const TvkPhotometricImageParams& image : m_Images)
        count += (image.freeWhiteBalance ? 2 : 0) + (image.freeExposure ? 1 : 0) + (image.freeFlare ? 1 : 0);
    return count;
}

// Every observation but the reference gives one residual per channel, so four observations give 9
// and a lone one gives none. ComputeResiduals must write exactly this many.
int TvkPhotometricOptimizer::CountResiduals() const
{
    int count = 0;
    for (const TvkPhotometricSample& sample : m_Samples)
        count += 3 * std::max(0, static_cast<int>(sample.observations.size()) - 1);
    if (m_FreeResponse && m_ResponseRegularisation > 0.0)
        count += CountCurves() * m_ResponseCount;
    return count;
}

void TvkPhotometricOptimizer::PrepareFit(TvkMatrix<double>& parameters, TvkMatrix<double>& residuals)
{
    // These logarithms are not refreshed by UnpackParameters, so the pair weights stay constant
    // while a fit varies the exposures.
    m_LogExposures.clear();
    for (const TvkPhotometricImageParams& image : m_Images)
        m_LogExposures.push_back(std::log2(std::max(image.exposure, 0.00001)));
    // All three curves are resized even when one serves every channel. The lengths must equal the
    // counts in CountParameters, since packing copies whole vectors.
    if (m_FreeResponse)
        for (std::vector<double>& curve : m_ResponseCoefficients)
            curve.resize(static_cast<std::size_t>(std::max(0, m_ResponseCount)), 0.0);
    if (m_FreeVignetting)
        m_VignettingCoefficients.resize(static_cast<std::size_t>(std::max(0, m_VignettingCount)), 0.0);

    // One reference per sample, in the order of m_Samples, chosen once so that each residual row
    // keeps its meaning through the fit. Samples must not be added, removed or reordered before
    // the next PrepareFit.
    m_ReferenceObservations.clear();
    for (const TvkPhotometricSample& sample : m_Samples)
    {
        // ComputeSampleResiduals indexes m_Images and m_LogExposures with these numbers without
        // checking them.
        for (const TvkPhotometricObservation& o : sample.observations)
            TVK_ASSERT(o.image >= 0 && o.image < static_cast<int>(m_Images.size()));
        m_ReferenceObservations.push_back(ReferenceObservation(sample));
    }
    BuildImageGroups(m_Samples, m_ImageGroups);
    m_GroupOfImage.clear();
    for (std::size_t g = 0; g < m_ImageGroups.size(); ++g)
        for (std::int32_t image : m_ImageGroups[g])
            m_GroupOfImage[image] = static_cast<std::int32_t>(g);

    parameters.Resize(1, CountParameters());
    residuals.Resize(1, CountResiduals());
    PackParameters(parameters.GetData());
    // With a fixed response, ComputeResiduals rebuilds a table only when it is empty; emptying
    // them here makes it pick up coefficients changed since the last fit.
    for (int j = 0; j < 3; ++j)
        m_LinearisationTables[j].SetSize(0);
    ComputeResiduals(residuals.GetData(), -1);
}

// The order is curves, vignetting, then per image ln red, ln blue, ln exposure and flare.
// Logarithms keep the multipliers positive whatever step the minimiser takes, but need positive
// values here; flare is stored as it is because it may be 0 or negative.
void TvkPhotometricOptimizer::PackParameters(double* destination) const
{
    double* out = destination;
    if (m_FreeResponse)
        for (int j = 0; j < CountCurves(); ++j)
            out = std::copy(m_ResponseCoefficients[j].begin(), m_ResponseCoefficients[j].end(), out);
    if (m_FreeVignetting)
        out = std::copy(m_VignettingCoefficients.begin(), m_VignettingCoefficients.end(), out);
    for (const TvkPhotometricImageParams& image : m_Images)
    {
        if (image.freeWhiteBalance)
        {
            *out++ = std::log(image.red);
            *out++ = std::log(image.blue);
        }
        if (image.freeExposure)
            *out++ = std::log(image.exposure);
        if (image.freeFlare)
            *out++ = image.flare;
    }
}

// Overwrites the model with the values in source, reading them in PackParameters' order. Source
// itself is not normalised, so the minimiser's numbers can differ from the stored ones by a
// group's common level.
void TvkPhotometricOptimizer::UnpackParameters(const double* source)
{
    const double* in = source;
    if (m_FreeResponse)
    {
        for (int j = 0; j < CountCurves(); ++j)
            for (double& c : m_ResponseCoefficients[j])
                c = *in++;
        // Only the first curve is in the vector; the copies keep the other two channels'
        // coefficients equal to it.
        if (m_SingleResponse)
            m_ResponseCoefficients[1] = m_ResponseCoefficients[2] = m_ResponseCoefficients[0];
    }
    if (m_FreeVignetting)
        for (double& c : m_VignettingCoefficients)
            c = *in++;
    // White balance and exposure stay logarithms until the groups are normalised.
    for (TvkPhotometricImageParams& image : m_Images)
    {
        if (image.freeWhiteBalance)
        {
            image.red = *in++;
            image.blue = *in++;
        }
        if (image.freeExposure)
            image.exposure = *in++;
        if (image.freeFlare)
            image.flare = *in++;
    }
    // Has to run exactly once per unpacking: it turns the logarithms back into multipliers, and a
    // second call would exponentiate the multipliers themselves.
    NormaliseGroups();
}

void TvkPhotometricOptimizer::NormaliseGroups()
{
    // Per group: mean ln red, mean ln blue, mean ln exposure over the free images, and the
    // smallest free flare. A group with no free value of a kind leaves that kind alone.
    struct GroupLevels
    {
        double red = 0, blue = 0, exposure = 0, flare = 0;
    };
    std::vector<GroupLevels> levels(m_ImageGroups.size());
    for (std::size_t g = 0; g < m_ImageGroups.size(); ++g)
    {
        int balanced = 0, exposed = 0;
        double smallestFlare = 1000000.0;
        bool anyFlare = false;
        for (std::int32_t i : m_ImageGroups[g])
        {
            if (i < 0 || i >= static_cast<int>(m_Images.size()))
                continue;
            const TvkPhotometricImageParams& image = m_Images[static_cast<std::size_t>(i)];
            if (image.freeWhiteBalance)
            {
                levels[g].red += image.red;
                levels[g].blue += image.blue;
                ++balanced;
            }
            if (image.freeExposure)
            {
                levels[g].exposure += image.exposure;
                ++exposed;
            }
            if (image.freeFlare)
            {
                smallestFlare = std::min(smallestFlare, image.flare);
                anyFlare = true;
            }
        }
        if (balanced > 0)
        {
            levels[g].red /= balanced;
            levels[g].blue /= balanced;
        }
        if (exposed > 0)
            levels[g].exposure /= exposed;
        // The smallest free flare of a group becomes 0: -0.01 and 0.03 turn into 0 and 0.04.
        levels[g].flare = anyFlare ? smallestFlare : 0.0;
    }
    // Runs over the images and not the groups, because an image without samples also holds
    // logarithms that must be turned back.
    for (std::size_t i = 0; i < m_Images.size(); ++i)
    {
        TvkPhotometricImageParams& image = m_Images[i];
        // An image that no sample links to counts as group 0; without groups nothing shifts.
        const std::int32_t g = m_GroupOfImage[static_cast<std::int32_t>(i)];
        const GroupLevels level = g < static_cast<int>(levels.size()) ? levels[static_cast<std::size_t>(g)]
                                                                       : GroupLevels{};
        if (image.freeWhiteBalance)
        {
            image.red = std::exp(image.red - level.red);
            image.blue = std::exp(image.blue - level.blue);
        }
        if (image.freeExposure)
            image.exposure = std::exp(image.exposure - level.exposure);
        if (image.freeFlare)
            image.flare -= level.flare;
    }
}

// The order matters: the inverse can only be formed from a monotonic table, so the linearisation
// table is repaired first. The slope comes from the model's curve rather than from the repaired
// table, and the coefficients are remembered so that ComputeResiduals can tell when the tables are
// stale.
void TvkPhotometricOptimizer::RebuildTables(int channel)
{
    m_ScratchModel.SetCoefficients(m_ResponseCoefficients[channel]);
    m_ScratchModel.FillTable(m_LinearisationTables[channel], true);
    MakeTableMonotonic(m_LinearisationTables[channel]);
    m_ResponseTables[channel].SetSize(1024);
    m_ResponseTables[channel].SetInverseOf(m_LinearisationTables[channel]);
    m_MinimumSlopes[channel] = m_SlopePenalty ? m_ScratchModel.GetMinimumSlope() : 0.0;
    m_TableCoefficients[channel] = m_ResponseCoefficients[channel];
}

// Writes the samples' rows in order, then the regularisation rows, matching CountResiduals. It
// needs the references, logarithms and groups that PrepareFit sets up.
void TvkPhotometricOptimizer::ComputeResiduals(double* destination, int parameterIndex)
{
    double smallestSlope = 0.0;
    for (int j = 0; j < CountCurves(); ++j)
    {
        // Only a trial of one of this channel's coefficients changes its tables.
        if (m_LinearisationTables[j].IsEmpty() ||
            (m_FreeResponse && (parameterIndex < 0 || m_TableCoefficients[j] != m_ResponseCoefficients[j])))
            RebuildTables(j);
        // Starting from 0, the minimum never becomes positive, so only a falling curve is
        // penalised. A slope of -0.02 ends as a penalty of 0.2 after the factor of 10 below.
        smallestSlope = std::min(smallestSlope, m_MinimumSlopes[j]);
    }
    double penalty = 0.0;
    if (m_FreeResponse && m_SlopePenalty)
        penalty -= smallestSlope;
    if (m_FreeVignetting && m_VignettingPenalty)
        penalty += std::max(0.0, GetVignettingPenalty(m_VignettingCoefficients));
    penalty *= 10.0;

    double* out = destination;
    for (std::size_t s = 0; s < m_Samples.size(); ++s)
    {
        TvkPhotometricSample& sample = m_Samples[s];
        const SampleFit fit = ComputeSampleResiduals(sample, m_ReferenceObservations[s], penalty, out);
        // A sample that writes no residuals keeps its previous error, which is -1 if it was never
        // evaluated.
        if (fit.written > 0)
            sample.error = std::sqrt(fit.squares / fit.written);
        out += fit.written;
    }
    // These rows pull the coefficients towards 0: a coefficient of 0.5 at a strength of 0.1 adds a
    // residual of 0.05.
    if (m_FreeResponse && m_ResponseRegularisation > 0.0)
        for (int j = 0; j < CountCurves(); ++j)
            for (double c : m_ResponseCoefficients[j])
                *out++ = c * m_ResponseRegularisation;
}

// Compares every other observation with the reference and writes three values for each in either
// branch, so the number written does not depend on the mode.
TvkPhotometricOptimizer::SampleFit TvkPhotometricOptimizer::ComputeSampleResiduals(const TvkPhotometricSample& sample,
                                                                                    int reference, double penalty,
                                                                                    double* out) const
{
    SampleFit fit;
    if (sample.observations.empty())
        return fit;
    const TvkPhotometricObservation& ref = sample.observations[static_cast<std::size_t>(reference)];
    const TvkPhotometricImageParams& a = m_Images[static_cast<std::size_t>(ref.image)];
    // The reference's falloff divides only in the colour ratios; as a factor of the prediction
    // it stays as it is, so that a falloff at or below 0 still pulls the fit back.
    const double factorA = EvaluateVignettingPolynomial(m_VignettingCoefficients, ref.r2);
    const double falloffA = std::max(factorA, kSmallestDivisor);
    const double logExposureA = m_LogExposures[static_cast<std::size_t>(ref.image)];
    for (std::size_t k = 0; k < sample.observations.size(); ++k)
    {
        if (static_cast<int>(k) == reference)
            continue;
        const TvkPhotometricObservation& o = sample.observations[k];
        const TvkPhotometricImageParams& b = m_Images[static_cast<std::size_t>(o.image)];
        const double falloffB = std::max(EvaluateVignettingPolynomial(m_VignettingCoefficients, o.r2), kSmallestDivisor);
        if (m_ResidualMode == 2)
        {
            double normalA[3], normalB[3];
            double sumA = 0.0, sumB = 0.0;
            const double brightest = std::max({0.0f, LargestChannel(ref), LargestChannel(o)});
            // Each colour is reduced to its channels' shares of their sum. Exposure and falloff
            // are common to the three channels and cancel there, so this mode responds to white
            // balance and the response curve; flare does not enter.
            for (int c = 0; c < 3; ++c)
            {
                const TvkLookupTable& linearise = m_LinearisationTables[m_SingleResponse ? 0 : c];
                const double va = ChannelValue(ref, c), vb = ChannelValue(o, c);
                const double linA = a.linear ? va : linearise.LookUp(va);
                const double linB = b.linear ? vb : linearise.LookUp(vb);
                normalA[c] = std::max(0.0, linA / (a.exposure * falloffA * WhiteBalanceFactor(a, c)));
                normalB[c] = std::max(0.0, linB / (b.exposure * falloffB * WhiteBalanceFactor(b, c)));
                sumA += normalA[c];
                sumB += normalB[c];
            }
            // A black pixel would otherwise divide by 0; with a sum of 1 its shares simply stay
            // near 0.
            sumA = sumA <= 1e-10 ? 1.0 : sumA;
            sumB = sumB <= 1e-10 ? 1.0 : sumB;
            const double weight = ColourRatioWeight(brightest);
            for (int c = 0; c < 3; ++c)
            {
                const double r = (normalA[c] / sumA - normalB[c] / sumB) * weight;
                out[fit.written++] = r;
                fit.squares += r * r;
            }
            continue;
        }
        const double gap = std::fabs(logExposureA - m_LogExposures[static_cast<std::size_t>(o.image)]);
        const double weight = ExposureWeight(gap, m_ResidualMode);
        // The error judges how well the sample fits: the response mode's emphasis on
        // differently exposed pairs steers the fit, and would make exactly those pairs stand
        // out to the pruning, which then cuts the only links across an exposure step.
        const double plainWeight = ExposureWeight(gap, 0);
        for (int c = 0; c < 3; ++c)
        {
            const int channel = m_SingleResponse ? 0 : c;
            const double vb = ChannelValue(o, c);
            const double linB = b.linear ? vb : m_LinearisationTables[channel].LookUp(vb);
            // Takes the other image's linear value back to scene light, removes its flare, adds
            // the reference's and applies the reference's factors. With no flare and other factors
            // 1, a linear value of 0.2 at exposure 0.5 predicts 0.4 at exposure 1.
            double predicted = a.exposure * factorA * WhiteBalanceFactor(a, c) *
                               (linB / (b.exposure * falloffB * WhiteBalanceFactor(b, c)) - b.flare + a.flare);
            // The reference's recorded value lies on its response curve, so the linear prediction
            // is mapped onto it; the clamp makes light beyond full scale compare as clipped.
            if (!a.linear)
                predicted = m_ResponseTables[channel].LookUp(std::clamp(predicted, 0.0, 1.0));
            const double d = RobustDifference(predicted - ChannelValue(ref, c), m_RobustThreshold);
            // The penalty takes the sign of the difference so that it always enlarges the
            // residual; with a fixed sign it could cancel one and reward a bad curve.
            const double shift = d >= 0.0 ? penalty : -penalty;
            out[fit.written++] = weight * d + shift;
            fit.squares += (plainWeight * d + shift) * (plainWeight * d + shift);
        }
    }
    return fit;
}

// Each trial is written into the optimizer itself, so during a fit the members hold the latest
// trial, not the best values so far.
void TvkPhotometricOptimizer::ResidualCallback(void* userData, TvkLmDif*, const double* parameters,
                                               double* residuals, int parameterIndex, TvkMultiLevelProgress*, int,
                                               int)
{
    auto* optimizer = static_cast<TvkPhotometricOptimizer*>(userData);
    optimizer->UnpackParameters(parameters);
    optimizer->ComputeResiduals(residuals, parameterIndex);
}

void TvkPhotometricOptimizer::FitParameters(TvkMultiLevelProgress* progress)
{
    // The hook replaces everything below, including PrepareFit, so the sample errors and tables
    // stay as they were unless the hook updates them.
    if (m_FitHook)
    {
        m_FitHook(*this);
        return;
    }
    TvkMatrix<double> parameters, residuals;
    PrepareFit(parameters, residuals);
    TvkLmDif minimiser;
    minimiser.residualFunction = &TvkPhotometricOptimizer::ResidualCallback;
    minimiser.userData = this;
    minimiser.Minimize(progress, parameters, residuals);
    // The last trial need not be the accepted result, so the final parameters are read back and
    // the tables and sample errors are evaluated again for them.
    UnpackParameters(parameters.GetData());
    ComputeResiduals(residuals.GetData(), -1);
}

// PrepareFit already ends with a full evaluation, so the parameter column is simply dropped. The
// references, groups and sample errors are renewed along the way.
void TvkPhotometricOptimizer::ComputeErrors(TvkMatrix<double>& residuals)
{
    TvkMatrix<double> parameters;
    PrepareFit(parameters, residuals);
}

// Gives each image a group id and merges ids when a sample joins them. Samples seeing {0, 1}, {2,
// 3} and {1, 2} first give ids 0, 0, 1, 1; the third relabels id 1 to 0, leaving one group of
// four. Images in no sample appear in no group.
void BuildImageGroups(const std::vector<TvkPhotometricSample>& samples, std::vector<std::vector<std::int32_t>>& groups)
{
    std::map<std::int32_t, std::int32_t> idOfImage;
    std::int32_t nextId = 0;
    for (const TvkPhotometricSample& sample : samples)
    {
        std::int32_t current = -1;
        for (const TvkPhotometricObservation& o : sample.observations)
        {
            const auto found = idOfImage.find(o.image);
            if (found == idOfImage.end())
            {
                if (current < 0)
                    current = nextId++;
                idOfImage[o.image] = current;
                continue;
            }
            const std::int32_t id = found->second;
            if (current < 0)
                current = id;
            else if (id != current)
                for (auto& entry : idOfImage)
                    if (entry.second == id)
                        entry.second = current;
        }
    }
    groups.clear();
    // Merging leaves gaps among the ids, so they are renumbered here. The map is walked by
    // ascending image, so each group opens at its smallest image and fills in order.
    std::map<std::int32_t, std::size_t> groupOfId;
    for (const auto& [image, id] : idOfImage)
    {
        const auto [entry, added] = groupOfId.try_emplace(id, groups.size());
        if (added)
            groups.emplace_back();
        groups[entry->second].push_back(image);
    }
}
