// The exposure-fusion settings of a project, their text form, and their translation into
// the exposure fuser's parameters.
#pragma once

#include <wx/string.h>

class TbqLockableObservable;
class TvkExposureFuser;

struct TorxFuseSettings
{
    double wellExposedMean = 0.5;
    double highlightParameter = 0.0;
    double wellExposedWidth = 0.2;
    // In EV: how far synthetic exposures brighten the brightest and darken the darkest source.
    double brighterRange = 0.0;
    double darkerRange = 0.0;

    // The five values in their order.
    wxString Format() const;
    // The first two values are required; a later one is read only when its word is there.
    // A missing required or a malformed word throws the number conversion's TvkException
    // and leaves the record as it was.
    void Parse(const wxString& text);
    // Under the owner's write lock, each value in order, notified when it changes; whether any
    // changed.
    bool Assign(const TorxFuseSettings& other, TbqLockableObservable& owner);

    friend bool operator==(const TorxFuseSettings&, const TorxFuseSettings&) = default;
};

// Sets the fuser's weights and its list of synthetic exposure factors. Both ranges are
// taken in [0, 4] EV (NaN as 0), the range the fusion dialog offers.
void BuildFusionParams(const TorxFuseSettings& settings, TvkExposureFuser& fuser);
