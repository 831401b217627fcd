// Exposure fuser parameters: defaults, stores and the stages each setter marks dirty.
#include "TvkExposureFuser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Sees the dirty flags as a finished run would leave them.
class RunFuser : public TvkExposureFuser
{
public:
    // Starts with all three flags clear, so a flag seen later was raised by a setter and not left
    // over from construction, which marks everything dirty.
    RunFuser() { Ran(); }
    void Ran() { m_PyramidsDirty = m_WeightsDirty = m_ExtrasDirty = false; }
};

void ExpectDirty(const TvkExposureFuser& fuser, bool pyramids, bool weights, bool extras)
{
    EXPECT_EQ(fuser.ArePyramidsDirty(), pyramids);
    EXPECT_EQ(fuser.AreWeightsDirty(), weights);
    EXPECT_EQ(fuser.AreExtrasDirty(), extras);
}

TEST(ExposureFuser, Defaults)
{
    const TvkExposureFuser fuser;
    EXPECT_EQ(fuser.GetWellExposedMean(), 0.5);
    EXPECT_EQ(fuser.GetHighlightParameter(), 0.0);
    EXPECT_EQ(fuser.GetWellExposedWidth(), 0.2);
    EXPECT_TRUE(fuser.GetExtraExposures().empty());
    ExpectDirty(fuser, true, true, true);
}

TEST(ExposureFuser, WeightSettersMarkTheWeightsOnlyWhenTheyChange)
{
    RunFuser fuser;
    fuser.SetWellExposedMean(0.5);
    fuser.SetWellExposedWidth(0.2);
    ExpectDirty(fuser, false, false, false);
    fuser.SetWellExposedMean(0.4);
    EXPECT_EQ(fuser.GetWellExposedMean(), 0.4);
    ExpectDirty(fuser, false, true, false);

    // A second fuser is needed because the first already has its weights flag raised, which would
    // hide a width setter that marks nothing.
    RunFuser other;
    other.SetWellExposedWidth(0.3);
    EXPECT_EQ(other.GetWellExposedWidth(), 0.3);
    ExpectDirty(other, false, true, false);
}

TEST(ExposureFuser, HighlightParameterMarksNothing)
{
    RunFuser fuser;
    // 0.7 differs from the default 0.0, so this is a real change and still no stage becomes dirty.
    fuser.SetHighlightParameter(0.7);
    EXPECT_EQ(fuser.GetHighlightParameter(), 0.7);
    ExpectDirty(fuser, false, false, false);
}

struct ExtrasCase
{
    const char* name;
    std::vector<float> before;
    std::vector<float> after;
    // Expected extras flag after the second store; the other two flags must stay clear in every
    // case.
    bool dirty;
};

class ExposureFuserExtras : public testing::TestWithParam<ExtrasCase>
{
};

TEST_P(ExposureFuserExtras, AreStoredOnlyWhenTheListsDiffer)
{
    RunFuser fuser;
    fuser.SetExtraExposures(GetParam().before);
    // Clears the flag raised by storing the first list; without this, the Equal case would still
    // see it and fail.
    fuser.Ran();
    fuser.SetExtraExposures(GetParam().after);
    ExpectDirty(fuser, false, false, GetParam().dirty);
    const std::vector<float>& stored = fuser.GetExtraExposures();
    // Stops the test on a size mismatch, since the loop indexes the expected list by the stored
    // size.
    ASSERT_EQ(stored.size(), GetParam().after.size());
    for (size_t i = 0; i < stored.size(); ++i)
    {
        // NaN compares unequal to itself, so EXPECT_EQ would fail even on a correctly stored
        // element.
        if (std::isnan(GetParam().after[i]))
            EXPECT_TRUE(std::isnan(stored[i]));
        else
            EXPECT_EQ(stored[i], GetParam().after[i]);
    }
}

const float kNan = std::numeric_limits<float>::quiet_NaN();

// OneElement keeps the length and changes only 0.5 to 0.25, so comparing sizes alone would miss
// it. NanElement stores the same list twice yet expects dirty, because an elementwise comparison
// never finds NaN equal. The names become test name suffixes, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Lists, ExposureFuserExtras,
    testing::Values(ExtrasCase{"BothEmpty", {}, {}, false}, ExtrasCase{"Equal", {2.0f, 0.5f}, {2.0f, 0.5f}, false},
                    ExtrasCase{"Longer", {2.0f}, {2.0f, 0.5f}, true}, ExtrasCase{"Shorter", {2.0f, 0.5f}, {2.0f}, true},
                    ExtrasCase{"Emptied", {2.0f}, {}, true}, ExtrasCase{"OneElement", {2.0f, 0.5f}, {2.0f, 0.25f}, true},
                    ExtrasCase{"NanElement", {kNan}, {kNan}, true}),
    [](const auto& info) { return std::string(info.param.name); });
}
