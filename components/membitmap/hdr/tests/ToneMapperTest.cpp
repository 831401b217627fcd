// Tone mapper parameters: defaults, stores and the caches each setter invalidates.
#include "TvkToneMapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
// Sees the cache flags as a finished build would leave them.
class BuiltToneMapper : public TvkToneMapper
{
public:
    // A new mapper starts with all three flags set, which would hide whatever a setter does to
    // them.
    BuiltToneMapper() { Built(); }
    // Clears the flags only. No bitmap exists behind them, so this class suits tests of setters
    // but not a run of Process.
    void Built() { m_MonoBitmapInvalid = m_GaussFilteredBitmapsInvalid = m_RangeBitmapInvalid = false; }
};

// The flags expected after a setter call on a mapper whose caches all count as valid.
struct Invalidation
{
    bool mono;
    bool filtered;
    bool range;
};

struct SetterCase
{
    const char* name;
    // Takes a double for integer settings too, so that one table and the same three tests serve
    // every setter.
    std::function<void(TvkToneMapper&, double)> set;
    std::function<double(const TvkToneMapper&)> get;
    double defaultValue;
    Invalidation invalidates;
};

class ToneMapperSetters : public testing::TestWithParam<SetterCase>
{
};

// Compares all three flags, so a setter that invalidates too much fails just like one that
// invalidates too little.
void ExpectFlags(const TvkToneMapper& mapper, Invalidation flags)
{
    EXPECT_EQ(mapper.IsMonoBitmapInvalid(), flags.mono);
    EXPECT_EQ(mapper.AreGaussFilteredBitmapsInvalid(), flags.filtered);
    EXPECT_EQ(mapper.IsRangeBitmapInvalid(), flags.range);
}

TEST_P(ToneMapperSetters, StartAtTheDefault)
{
    const TvkToneMapper mapper;
    EXPECT_EQ(GetParam().get(mapper), GetParam().defaultValue);
    ExpectFlags(mapper, {true, true, true});
}

// Setting the value already held must leave the caches valid, or repeating a setting would cost a
// full rebuild.
TEST_P(ToneMapperSetters, TheStoredValueInvalidatesNothing)
{
    BuiltToneMapper mapper;
    GetParam().set(mapper, GetParam().defaultValue);
    ExpectFlags(mapper, {false, false, false});
}

TEST_P(ToneMapperSetters, ANewValueIsStoredAndInvalidatesItsCaches)
{
    BuiltToneMapper mapper;
    // 3.0 differs from every default in the table. It is also whole and above 1, so the integer
    // settings and the lower limit on the scales keep it unchanged.
    GetParam().set(mapper, 3.0);
    EXPECT_EQ(GetParam().get(mapper), 3.0);
    ExpectFlags(mapper, GetParam().invalidates);
}

// Caches depend on one another in the order luminance, filter bank, range bitmap, so an invalid
// one takes those after it along.
const Invalidation kAll{true, true, true};
const Invalidation kFilteredAndRange{false, true, true};
const Invalidation kRange{false, false, true};
const Invalidation kNone{false, false, false};

// Builds a row from the name alone: BaseRadius becomes SetBaseRadius, GetBaseRadius and the test
// name. Setters with an int or several arguments are written out below.
#define DOUBLE_SETTER(Name, Default, Flags)                                                    \
    SetterCase{#Name, [](TvkToneMapper& m, double v) { m.Set##Name(v); },                      \
               [](const TvkToneMapper& m) { return static_cast<double>(m.Get##Name()); }, Default, Flags}

// Where a setter takes several values, a row varies one and holds the others at their defaults;
// otherwise setting the default again would still be a change. The lambda at the end turns the
// row's name into the test name, so names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Parameters, ToneMapperSetters,
    testing::Values(
        DOUBLE_SETTER(BaseRadius, 1.0, kFilteredAndRange), DOUBLE_SETTER(RadiusFactor, 1.5, kFilteredAndRange),
        SetterCase{"NumScales", [](TvkToneMapper& m, double v) { m.SetNumScales(int(v)); },
                   [](const TvkToneMapper& m) { return double(m.GetNumScales()); }, 8.0, kFilteredAndRange},
        DOUBLE_SETTER(RangeParameter, 0.05, kRange), DOUBLE_SETTER(CompressionStrength, 0.0, kRange),
        DOUBLE_SETTER(DynamicRadiusMode, -1.0, kNone), DOUBLE_SETTER(OutputGain, 0.0, kNone),
        DOUBLE_SETTER(Saturation, 0.0, kNone), DOUBLE_SETTER(AdaptationCeiling, 20.0, kNone),
        DOUBLE_SETTER(FinalFilterAmount, 0.0, kNone), DOUBLE_SETTER(FinalFilterRadius, 50.0, kNone),
        DOUBLE_SETTER(OutputGamma, 1.0, kNone),
        SetterCase{"RedWeight", [](TvkToneMapper& m, double v) { m.SetLuminanceWeights(v, 0.67, 0.06); },
                   [](const TvkToneMapper& m) { return m.GetRedWeight(); }, 0.27, kAll},
        SetterCase{"GreenWeight", [](TvkToneMapper& m, double v) { m.SetLuminanceWeights(0.27, v, 0.06); },
                   [](const TvkToneMapper& m) { return m.GetGreenWeight(); }, 0.67, kAll},
        SetterCase{"BlueWeight", [](TvkToneMapper& m, double v) { m.SetLuminanceWeights(0.27, 0.67, v); },
                   [](const TvkToneMapper& m) { return m.GetBlueWeight(); }, 0.06, kAll},
        SetterCase{"HorzSpan", [](TvkToneMapper& m, double v) { m.SetHorzStretchMode(0, v); },
                   [](const TvkToneMapper& m) { return m.GetHorzSpan(); }, 360.0, kFilteredAndRange},
        SetterCase{"HorzStretchMode",
                   [](TvkToneMapper& m, double v) { m.SetHorzStretchMode(int(v), 360.0); },
                   [](const TvkToneMapper& m) { return double(m.GetHorzStretchMode()); }, 0.0,
                   kFilteredAndRange}),
    [](const auto& info) { return std::string(info.param.name); });

// The same pointer cannot show whether the pixels behind it have changed, so even an identical
// call has to invalidate everything.
TEST(ToneMapper, TheSourceInvalidatesEveryCacheEvenWhenUnchanged)
{
    BuiltToneMapper mapper;
    EXPECT_EQ(mapper.GetSourceBitmap(), nullptr);
    EXPECT_EQ(mapper.GetInputGamma(), 1.0);
    EXPECT_FALSE(mapper.IsLogarithmicSource());
    EXPECT_TRUE(mapper.SetSourceBitmap(nullptr, false, 1.0));
    ExpectFlags(mapper, kAll);
    // Clears the flags again, so that the second call has to raise them itself.
    mapper.Built();
    EXPECT_TRUE(mapper.SetSourceBitmap(nullptr, true, 2.0));
    EXPECT_TRUE(mapper.IsLogarithmicSource());
    EXPECT_EQ(mapper.GetInputGamma(), 2.0);
    ExpectFlags(mapper, kAll);
}

TEST(ToneMapper, FewerThanOneScaleStoresOne)
{
    for (int count : {0, -3})
    {
        BuiltToneMapper mapper;
        // The default is 8, so storing the limited value 1 is a real change and invalidates the
        // filter bank and the range bitmap.
        mapper.SetNumScales(count);
        EXPECT_EQ(mapper.GetNumScales(), 1) << count;
        ExpectFlags(mapper, kFilteredAndRange);
        mapper.Built();
        // The limited 1 is what was stored, so asking for 1 now changes nothing.
        mapper.SetNumScales(1);
        ExpectFlags(mapper, kNone);
    }
}

// NaN is unequal even to itself, so a setter that compares old and new sees a change each time.
// The cost is a needless rebuild, never a stale cache.
TEST(ToneMapper, NanAlwaysCountsAsAChange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    BuiltToneMapper mapper;
    mapper.SetBaseRadius(nan);
    mapper.Built();
    mapper.SetBaseRadius(nan);
    ExpectFlags(mapper, kFilteredAndRange);

    mapper.SetLuminanceWeights(nan, 0.67, 0.06);
    // Clears the flags that the first NaN weight raised, so the check below sees only the effect
    // of the repeated call.
    mapper.Built();
    mapper.SetLuminanceWeights(nan, 0.67, 0.06);
    ExpectFlags(mapper, kAll);
}
}
