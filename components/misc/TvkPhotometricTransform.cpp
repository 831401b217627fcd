// The photometric correction of one source image.
#include "TvkPhotometricTransform.h"

TvkPhotometricTransform::TvkPhotometricTransform()
    : inverseResponse(NewSharedCurve()), response(NewSharedCurve()), vignetting(NewSharedCurve())
{
}
