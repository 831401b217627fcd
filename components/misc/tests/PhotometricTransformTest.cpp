// Which photometric transforms count as changing pixels and as having channel multipliers.
#include "TvkPhotometricTransform.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
// Starts from a default transform, changes a few fields and checks two yes-or-no answers: whether
// pixels need correction and whether channel multipliers are present. Each case is independent,
// and the table shows which fields influence which answer.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Makes a new curve with the given number of entries. The entries are not assigned here, so the
// cases depend on a curve being present, not on its values.
TorxCurvePtr CurveOf(int count)
{
    TorxCurvePtr curve = NewSharedCurve();
    curve->Resize(count);
    return curve;
}

struct PredicateCase
{
    const char* name;
    // Applied to a default transform, so fields that a case does not mention keep their neutral
    // values.
    std::function<void(TvkPhotometricTransform&)> change;
    bool needsCorrection;
    bool hasChannelMultipliers;
};

class PhotometricPredicates : public testing::TestWithParam<PredicateCase>
{
};

TEST_P(PhotometricPredicates, FollowTheFields)
{
    TvkPhotometricTransform t;
    GetParam().change(t);
    EXPECT_EQ(t.NeedsCorrection(), GetParam().needsCorrection);
    EXPECT_EQ(t.HasChannelMultipliers(), GetParam().hasChannelMultipliers);
}

// A multiplier other than 1 turns both answers true, while a response curve, vignetting or an
// offset affects only the first. NaN compares unequal to every number, so a NaN multiplier or
// offset counts as a change.
INSTANTIATE_TEST_SUITE_P(
    Transforms, PhotometricPredicates,
    testing::Values(
        PredicateCase{"identity", [](TvkPhotometricTransform&) {}, false, false},
        PredicateCase{"response_only", [](TvkPhotometricTransform& t) { t.response = CurveOf(1024); }, true, false},
        PredicateCase{"inverse_only", [](TvkPhotometricTransform& t) { t.inverseResponse = CurveOf(1); }, true,
                      false},
        PredicateCase{"both_responses_cancel",
                      [](TvkPhotometricTransform& t) {
                          // Either curve alone asks for correction, but both together count as
                          // none, even though they are two separate objects.
                          t.response = CurveOf(1024);
                          t.inverseResponse = CurveOf(1024);
                      },
                      false, false},
        PredicateCase{"red", [](TvkPhotometricTransform& t) { t.redMultiplier = 2.0f; }, true, true},
        PredicateCase{"green", [](TvkPhotometricTransform& t) { t.greenMultiplier = 0.5f; }, true, true},
        PredicateCase{"blue_nan", [](TvkPhotometricTransform& t) { t.blueMultiplier = kNaN; }, true, true},
        PredicateCase{"vignetting", [](TvkPhotometricTransform& t) { t.vignetting = CurveOf(200); }, true, false},
        PredicateCase{"offset", [](TvkPhotometricTransform& t) { t.offset = -0.02f; }, true, false},
        PredicateCase{"offset_nan", [](TvkPhotometricTransform& t) { t.offset = kNaN; }, true, false},
        PredicateCase{"geometry_only",
                      [](TvkPhotometricTransform& t) {
                          // These fields alone alter neither answer, since no curve, multiplier or
                          // offset is set beside them.
                          t.radiusScale = 100.0f;
                          t.centerX = 5.0f;
                          t.nearestLookup = true;
                      },
                      false, false}),
    [](const auto& info) { return std::string(info.param.name); });
}
