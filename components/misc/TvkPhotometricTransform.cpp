// The photometric correction of one source image.
#include "TvkPhotometricTransform.h"

TvkPhotometricTransform::TvkPhotometricTransform()
    : inverseResponse(NewSharedCurve()), response(NewSharedCurve()), vignetting(NewSharedCurve())
{
}

bool TvkPhotometricTransform::HasChannelMultipliers() const
{
    // Written as "not equal" so that a NaN multiplier counts as one.
    return redMultiplier != 1.0f || greenMultiplier != 1.0f || blueMultiplier != 1.0f;
}

bool TvkPhotometricTransform::NeedsCorrection() const
{
    const bool hasResponse = response->GetCount() > 0;
    const bool hasInverse = inverseResponse->GetCount() > 0;
    return hasResponse != hasInverse || HasChannelMultipliers() || vignetting->GetCount() > 0 || offset != 0.0f;
}
