// The exposure-fusion settings of a project, their text form and the fuser's parameters.
#include "TorxFuseSettings.h"

#include "TbqNumberText.h"
#include "TorxRecordAssign.h"
#include "TorxTextWords.h"
#include "TvkExposureFuser.h"

#include <cmath>
#include <vector>

namespace
{
// Stores the five fusion values as text, copies them between records and passes them to the
// exposure fuser. Format and Parse depend on the same word order, with the optional values last.
// BuildFusionParams hands over the mean, highlight parameter and width as they are, but limits the
// two EV ranges and expands them into one list of factors, the brighter ones first.
constexpr double kMaximumRange = 4.0;

double ClampRange(double range)
{
    // Written as a negation so that NaN, which fails every comparison, also ends up as 0.
    if (!(range > 0.0))
        return 0.0;
    return range < kMaximumRange ? range : kMaximumRange;
}

// Factors at most 2 EV apart, covering the range; the exponent runs in single precision.
void AppendExposureFactors(double range, float direction, std::vector<float>& factors)
{
    // With a range of 0 the count below would be 0 and the step 0 / 0.
    if (range <= 0.0)
        return;
    // A range of 3 EV gives ceil(1.5) = 2 factors with a step of 1.5 EV; 4 EV gives 2 factors with
    // a step of 2.
    const int count = static_cast<int>(std::ceil(range * 0.5));
    const float step = static_cast<float>(range / count);
    float exponent = 0.0f;
    for (int k = 1; k <= count; ++k)
    {
        // For 3 EV the exponents are 1.5 and 3, giving factors of about 2.83 and 8; with direction
        // -1 they are about 0.354 and 0.125.
        exponent += direction * step;
        factors.push_back(static_cast<float>(std::exp2(static_cast<double>(exponent))));
    }
}
}

wxString TorxFuseSettings::Format() const
{
    return JoinWords({DoubleToString(wellExposedMean), DoubleToString(highlightParameter),
                      DoubleToString(wellExposedWidth), DoubleToString(brighterRange), DoubleToString(darkerRange)});
}

void TorxFuseSettings::Parse(const wxString& text)
{
    // The conversions below can throw, so they fill a copy that replaces the record only at the
    // end.
    TorxFuseSettings read = *this;
    TorxWordReader words(text);
    read.wellExposedMean = StringToDouble(words.Next());
    read.highlightParameter = StringToDouble(words.Next());
    ReadOptionalDouble(words, read.wellExposedWidth);
    ReadOptionalDouble(words, read.brighterRange);
    ReadOptionalDouble(words, read.darkerRange);
    *this = read;
}

bool TorxFuseSettings::Assign(const TorxFuseSettings& other, TbqLockableObservable& owner)
{
    TbqUpdateLocker update(&owner);
    bool changed = AssignField(&owner, wellExposedMean, other.wellExposedMean);
    // The operator |= always evaluates its right side; a short-circuiting || would skip the
    // remaining fields after the first change.
    changed |= AssignField(&owner, highlightParameter, other.highlightParameter);
    changed |= AssignField(&owner, wellExposedWidth, other.wellExposedWidth);
    changed |= AssignField(&owner, brighterRange, other.brighterRange);
    changed |= AssignField(&owner, darkerRange, other.darkerRange);
    return changed;
}

void BuildFusionParams(const TorxFuseSettings& settings, TvkExposureFuser& fuser)
{
    fuser.SetWellExposedMean(settings.wellExposedMean);
    fuser.SetHighlightParameter(settings.highlightParameter);
    fuser.SetWellExposedWidth(settings.wellExposedWidth);
    std::vector<float> factors;
    AppendExposureFactors(ClampRange(settings.brighterRange), 1.0f, factors);
    AppendExposureFactors(ClampRange(settings.darkerRange), -1.0f, factors);
    // Called even when both ranges are 0, in which case the list is empty.
    fuser.SetExtraExposures(factors);
}
