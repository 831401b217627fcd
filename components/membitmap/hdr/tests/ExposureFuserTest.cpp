// Exposure fuser parameters: defaults, stores and the stages each setter marks dirty.
#include "TvkExposureFuser.h"
#include "TvkMemBitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// Sees the dirty flags as a finished run would leave them.
class RunFuser : public TvkExposureFuser
{
public:
    // A default fuser starts with all three flags set, so clearing them here lets a test see which
    // flag a setter raises.
    RunFuser() { Ran(); }
    // Writes the base class's members directly, which only a derived class can do here; no fusion
    // takes place.
    void Ran() { m_PyramidsDirty = m_WeightsDirty = m_ExtrasDirty = false; }
};

// Compares all three flags, so a setter that marks a stage too many fails just as one that marks
// too few.
void ExpectDirty(const TvkExposureFuser& fuser, bool pyramids, bool weights, bool extras)
{
    EXPECT_EQ(fuser.ArePyramidsDirty(), pyramids);
    EXPECT_EQ(fuser.AreWeightsDirty(), weights);
    EXPECT_EQ(fuser.AreExtrasDirty(), extras);
}

TEST(ExposureFuser, Defaults)
{
    // The plain class is used because RunFuser's constructor would clear the flags that the last
    // check expects to be set.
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
    // 0.5 and 0.2 are the defaults, so both calls store what is already there and must leave the
    // weights clean.
    fuser.SetWellExposedMean(0.5);
    fuser.SetWellExposedWidth(0.2);
    ExpectDirty(fuser, false, false, false);
    fuser.SetWellExposedMean(0.4);
    EXPECT_EQ(fuser.GetWellExposedMean(), 0.4);
    ExpectDirty(fuser, false, true, false);

    // The first fuser's weights flag is already set and would hide whether the width setter raises
    // it, so a clean fuser is needed.
    RunFuser other;
    other.SetWellExposedWidth(0.3);
    EXPECT_EQ(other.GetWellExposedWidth(), 0.3);
    ExpectDirty(other, false, true, false);
}

TEST(ExposureFuser, HighlightParameterMarksNothing)
{
    RunFuser fuser;
    // 0.7 differs from the default 0.0, so the flags stay clear despite a real change.
    fuser.SetHighlightParameter(0.7);
    EXPECT_EQ(fuser.GetHighlightParameter(), 0.7);
    ExpectDirty(fuser, false, false, false);
}

struct ExtrasCase
{
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only letters, digits or underscores.
    const char* name;
    std::vector<float> before;
    std::vector<float> after;
    // The extras flag expected after the second store, the one that replaces before with after.
    bool dirty;
};

class ExposureFuserExtras : public testing::TestWithParam<ExtrasCase>
{
};

TEST_P(ExposureFuserExtras, AreStoredOnlyWhenTheListsDiffer)
{
    RunFuser fuser;
    fuser.SetExtraExposures(GetParam().before);
    // Storing a non-empty first list marks the extras. Without this reset the Equal case, {2, 0.5}
    // stored twice, would still show the mark of the first call and fail.
    fuser.Ran();
    fuser.SetExtraExposures(GetParam().after);
    ExpectDirty(fuser, false, false, GetParam().dirty);
    const std::vector<float>& stored = fuser.GetExtraExposures();
    // Stops the test on a length mismatch, because the loop indexes both lists by the stored size.
    ASSERT_EQ(stored.size(), GetParam().after.size());
    for (size_t i = 0; i < stored.size(); ++i)
    {
        // NaN compares unequal even to itself, so EXPECT_EQ would fail on a NaN that was stored
        // correctly.
        if (std::isnan(GetParam().after[i]))
            EXPECT_TRUE(std::isnan(stored[i]));
        else
            EXPECT_EQ(stored[i], GetParam().after[i]);
    }
}

// For the same reason the NanElement case expects dirty extras although both its lists look alike.
const float kNan = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Lists, ExposureFuserExtras,
    testing::Values(ExtrasCase{"BothEmpty", {}, {}, false}, ExtrasCase{"Equal", {2.0f, 0.5f}, {2.0f, 0.5f}, false},
                    ExtrasCase{"Longer", {2.0f}, {2.0f, 0.5f}, true}, ExtrasCase{"Shorter", {2.0f, 0.5f}, {2.0f}, true},
                    ExtrasCase{"Emptied", {2.0f}, {}, true}, ExtrasCase{"OneElement", {2.0f, 0.5f}, {2.0f, 0.25f}, true},
                    ExtrasCase{"NanElement", {kNan}, {kNan}, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct PyramidSetterCase
{
    const char* name;
    // Receives the bitmap from the test body, so that the pointer given to AddImage is still valid
    // when the flags are checked.
    std::function<void(TvkExposureFuser&, TvkMemBitmap& image)> change;
    bool dirty;
};

class ExposureFuserPyramidSetters : public testing::TestWithParam<PyramidSetterCase>
{
};

TEST_P(ExposureFuserPyramidSetters, MarkThePyramidsOnlyWhenTheyChange)
{
    RunFuser fuser;
    TvkMemBitmap image;
    // Cases named Same pass the default value again and expect no mark. ClearImages expects one
    // even though this fuser holds no images.
    GetParam().change(fuser, image);
    ExpectDirty(fuser, GetParam().dirty, false, false);
}

// Starts from default parameters, so a case differs from the fuser's state in just the field it
// changes. The lambdas passed in capture nothing, which lets them convert to this plain function
// pointer.
TvkPyramidProjectionParams ParamsWith(void (*change)(TvkPyramidProjectionParams&))
{
    TvkPyramidProjectionParams params;
    change(params);
    return params;
}

INSTANTIATE_TEST_SUITE_P(
    Setters, ExposureFuserPyramidSetters,
    testing::Values(
        PyramidSetterCase{"SameProjection", [](auto& f, auto&) { f.SetProjectionParams({}); }, false},
        PyramidSetterCase{"NorthPole",
                          [](auto& f, auto&) {
                              f.SetProjectionParams(ParamsWith([](auto& p) { p.northpolewrap = true; }));
                          },
                          true},
        PyramidSetterCase{"SouthPole",
                          [](auto& f, auto&) {
                              f.SetProjectionParams(ParamsWith([](auto& p) { p.southpolewrap = true; }));
                          },
                          true},
        PyramidSetterCase{"StretchMode",
                          [](auto& f, auto&) {
                              f.SetProjectionParams(ParamsWith([](auto& p) { p.horzstretchmode = vkhsCylindrical; }));
                          },
                          true},
        PyramidSetterCase{"FullWidth",
                          [](auto& f, auto&) {
                              f.SetProjectionParams(ParamsWith([](auto& p) { p.full360width = 100; }));
                          },
                          true},
        PyramidSetterCase{"RowOffset",
                          [](auto& f, auto&) { f.SetProjectionParams(ParamsWith([](auto& p) { p.rowoffset = -3; })); },
                          true},
        PyramidSetterCase{"SameLevelType", [](auto& f, auto&) { f.SetLevelDataType(vkpf8BitInt); }, false},
        PyramidSetterCase{"LevelType", [](auto& f, auto&) { f.SetLevelDataType(vkpf32BitFloat); }, true},
        PyramidSetterCase{"SameHintA", [](auto& f, auto&) { f.SetStorageHintA(false); }, false},
        PyramidSetterCase{"HintA", [](auto& f, auto&) { f.SetStorageHintA(true); }, true},
        PyramidSetterCase{"SameHintB", [](auto& f, auto&) { f.SetStorageHintB(false); }, false},
        PyramidSetterCase{"HintB", [](auto& f, auto&) { f.SetStorageHintB(true); }, true},
        PyramidSetterCase{"AddImage", [](auto& f, auto& image) { f.AddImage(&image); }, true},
        PyramidSetterCase{"ClearImages", [](auto& f, auto&) { f.ClearImages(); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExposureFuser, PyramidSettersStoreTheirValues)
{
    TvkExposureFuser fuser;
    EXPECT_EQ(fuser.GetLevelDataType(), vkpf8BitInt);
    // One check covers both hints: the OR is false only if both are off, as the AND further down
    // is true only if both are on.
    EXPECT_FALSE(fuser.GetStorageHintA() || fuser.GetStorageHintB());
    TvkPyramidProjectionParams params;
    params.full360width = 360;
    params.rowoffset = 7;
    fuser.SetProjectionParams(params);
    fuser.SetLevelDataType(vkpf16BitInt);
    fuser.SetStorageHintA(true);
    fuser.SetStorageHintB(true);
    EXPECT_EQ(fuser.GetProjectionParams(), params);
    EXPECT_EQ(fuser.GetLevelDataType(), vkpf16BitInt);
    EXPECT_TRUE(fuser.GetStorageHintA() && fuser.GetStorageHintB());
    TvkMemBitmap first, second;
    fuser.AddImage(&first);
    fuser.AddImage(&second);
    // Compares addresses in the order of adding, so the fuser must hand back the caller's own
    // bitmaps. The outer parentheses keep the macro from splitting its argument at the comma
    // inside the braces.
    EXPECT_EQ(fuser.GetImages(), (std::vector<TvkMemBitmap*>{&first, &second}));
    fuser.ClearImages();
    EXPECT_TRUE(fuser.GetImages().empty());
}
}
