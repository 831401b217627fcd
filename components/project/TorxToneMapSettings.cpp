// The tone-mapping settings of a project, their text form and the tone mapper's parameters.
#include "TorxToneMapSettings.h"

#include "TbqNumberText.h"
#include "TorxProjectionTable.h"
#include "TorxRecordAssign.h"
#include "TorxTextWords.h"
#include "TvkToneMapper.h"

#include <algorithm>
#include <cmath>

namespace
{
// Turns the tone-mapping settings into a line of words and back, copies them into an observed
// record, and derives the tone mapper's parameters from them and the panorama's size. Format and
// Parse share one fixed word order, so a new field belongs at the end of both and must be read as
// optional, or shorter lines stop loading. BuildToneMapperParams takes fullCircle and projection
// as they stand, so both must be current before it runs.
constexpr double kBaseRadius = 0.15;
// The logarithm and the power in BuildToneMapperParams use the same 3; changing only one of them
// makes the scales miss the intended radius.
constexpr double kRadiusFactor = 3.0;

// The tone mapper widens its horizontal filters towards the poles by the projection.
int HorzStretchModeOf(int projection)
{
    switch (projection)
    {
    case 1:
        return 2;
    case 2:
        return 1;
    case 7:
        return 3;
    // Other codes get the mode that a panorama short of the full circle gets.
    default:
        return 0;
    }
}
}

wxString TorxToneMapSettings::Format() const
{
    return JoinWords({DoubleToString(compressionStrength), DoubleToString(outputGain), DoubleToString(detailScale),
                      BoolToString(dynamicRadius), DoubleToString(saturation), DoubleToString(adaptationCeiling),
                      DoubleToString(finalFilterAmount), BoolToString(fullCircle), FormatProjectionName(projection),
                      DoubleToString(redWeight), DoubleToString(greenWeight), DoubleToString(blueWeight)});
}

void TorxToneMapSettings::Parse(const wxString& text)
{
    // Starting from a copy of this record, not from defaults, lets a short line keep the present
    // values for the words it lacks.
    TorxToneMapSettings read = *this;
    TorxWordReader words(text);
    read.compressionStrength = StringToDouble(words.Next());
    read.outputGain = StringToDouble(words.Next());
    read.detailScale = StringToDouble(words.Next());
    read.dynamicRadius = StringToBool(words.Next());
    read.saturation = StringToDouble(words.Next());
    ReadOptionalDouble(words, read.adaptationCeiling);
    ReadOptionalDouble(words, read.finalFilterAmount);
    const wxString fullCircleWord = words.Next();
    if (!fullCircleWord.empty())
        read.fullCircle = StringToBool(fullCircleWord);
    const wxString projectionWord = words.Next();
    if (!projectionWord.empty())
        read.projection = ParseProjectionName(projectionWord);
    ReadOptionalDouble(words, read.redWeight);
    ReadOptionalDouble(words, read.greenWeight);
    ReadOptionalDouble(words, read.blueWeight);
    *this = read;
}

bool TorxToneMapSettings::Assign(const TorxToneMapSettings& other, TbqLockableObservable& owner)
{
    // The results are joined with |= because || would skip the remaining setters after the first
    // change.
    bool changed = owner.SetDouble(&compressionStrength, other.compressionStrength);
    changed |= owner.SetDouble(&outputGain, other.outputGain);
    changed |= owner.SetDouble(&detailScale, other.detailScale);
    changed |= owner.SetBool(&dynamicRadius, other.dynamicRadius);
    changed |= owner.SetDouble(&saturation, other.saturation);
    changed |= owner.SetDouble(&adaptationCeiling, other.adaptationCeiling);
    changed |= owner.SetDouble(&finalFilterAmount, other.finalFilterAmount);
    changed |= owner.SetBool(&fullCircle, other.fullCircle);
    // The projection mirrors the project's own and is set where the tone mapper runs.
    TbqUpdateLocker update(&owner);
    // The flags are taken before the weights are overwritten, and all three weights are stored
    // before the first notification, so a listener never sees a mix of old and new weights.
    const bool redChanged = redWeight != other.redWeight;
    const bool greenChanged = greenWeight != other.greenWeight;
    const bool blueChanged = blueWeight != other.blueWeight;
    redWeight = other.redWeight;
    greenWeight = other.greenWeight;
    blueWeight = other.blueWeight;
    if (redChanged)
        owner.NotifyChanged(&redWeight);
    if (greenChanged)
        owner.NotifyChanged(&greenWeight);
    if (blueChanged)
        owner.NotifyChanged(&blueWeight);
    return changed || redChanged || greenChanged || blueChanged;
}

void BuildToneMapperParams(const TorxToneMapSettings& settings, TvkToneMapper& mapper, int width, int height)
{
    const double size = std::sqrt(static_cast<double>(width) * height);
    // Written so that a NaN size (negative area) counts as 1.
    const double radius = (size > 1.0 ? size : 1.0) * 0.1;
    // Threefold steps from kBaseRadius up to radius. For 4000 x 2000 pixels size is about 2828,
    // radius 282.8 and steps about 6.87; for a single pixel radius is 0.1 and steps about -0.37.
    const double steps = std::log(radius / kBaseRadius) / std::log(3.0);

    mapper.SetRadiusFactor(kRadiusFactor);
    int scales = 1;
    if (settings.dynamicRadius)
    {
        mapper.SetRangeParameter(settings.detailScale);
        mapper.SetDynamicRadiusMode(-1.0);
        mapper.SetBaseRadius(kBaseRadius);
        // Rounds up and adds one for the base radius itself, so 6.87 steps give 8 scales. The
        // bound of 2 matters for tiny images, where -0.37 steps would give 1.
        scales = std::max(static_cast<int>(std::ceil(steps)) + 1, 2);
    }
    else
    {
        mapper.SetDynamicRadiusMode(0.0);
        // Places the single radius geometrically between kBaseRadius at detailScale 0 and the full
        // radius at 1; with 6.87 steps, 0.5 gives about 6.5.
        mapper.SetBaseRadius(kBaseRadius * std::pow(3.0, settings.detailScale * steps));
    }
    mapper.SetNumScales(scales);
    mapper.SetCompressionStrength(settings.compressionStrength);
    mapper.SetOutputGain(settings.outputGain);
    mapper.SetSaturation(settings.saturation);
    mapper.SetAdaptationCeiling(settings.adaptationCeiling);
    mapper.SetFinalFilterAmount(settings.finalFilterAmount);
    mapper.SetFinalFilterRadius(radius);
    mapper.SetLuminanceWeights(settings.redWeight, settings.greenWeight, settings.blueWeight);
    if (settings.fullCircle)
        mapper.SetHorzStretchMode(HorzStretchModeOf(settings.projection), 360.0);
    else
        mapper.SetHorzStretchMode(0, 0.0);
}
