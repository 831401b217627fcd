// HDR, tone-mapping and fusion settings: defaults, text forms and the parameters they give.
#include "RecordTestSupport.h"
#include "TorxHdrSettings.h"
#include "TvkExposureFuser.h"
#include "TvkToneMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Checks the HDR settings, with their nested tone-mapping and fusion records, from defaults and
// text forms through to the values handed to the tone mapper and exposure fuser. Parsing needs a
// minimum number of leading words and treats the rest as optional; text that is too short or has a
// malformed number is rejected and the record stays unchanged. The builder tests fill a settings
// record, pass it to BuildToneMapperParams or BuildFusionParams, and read the outcome back through
// the getters of the receiving object.
TEST(HdrDefaults, FieldByField)
{
    const TorxHdrSettings h;
    // These are references into h, so the nested defaults are checked as they appear inside a full
    // settings record.
    const TorxToneMapSettings& t = h.toneMapSettings;
    const TorxFuseSettings& f = h.fuseSettings;
    // The embedded TIFF and PSD records do not use their standalone defaults: both start at depth
    // 2, with TIFF compression 2 and PSD compression 0, where the separate records start at depth
    // 0 and compression 1.
    ExpectFields({FIELD(h, enabled, 0), FIELD(h, outputHdrLayers, 0), FIELD(h, outputHdrBlendPlanes, 0),
                  FIELD(h, outputHdrBlended, 1), FIELD(h, outputToneMapped, 1), FIELD(h, outputLayers, 0),
                  FIELD(h, outputBlendPlanes, 0), FIELD(h, fileFormat, 4), FIELD(h, tiffParams.compression, 2),
                  FIELD(h, tiffParams.depth, 2), FIELD(h, tiffParams.alpha, 0), FIELD(h, psdParams.compression, 0),
                  FIELD(h, psdParams.depth, 2), FIELD(h, psdParams.layout, 0), FIELD(h, exrParams.alpha, 0),
                  FIELD(h, displayExposure, 0), FIELD(h, method, 1),
                  FIELD(t, compressionStrength, 0), FIELD(t, outputGain, 0), FIELD(t, detailScale, 0.5),
                  FIELD(t, dynamicRadius, 1), FIELD(t, saturation, 0), FIELD(t, adaptationCeiling, 20),
                  FIELD(t, finalFilterAmount, 0), FIELD(t, fullCircle, 0), FIELD(t, projection, 2),
                  FIELD(t, redWeight, 0.27), FIELD(t, blueWeight, 0.06), FIELD(t, greenWeight, 0.67),
                  FIELD(f, wellExposedMean, 0.5), FIELD(f, highlightParameter, 0), FIELD(f, wellExposedWidth, 0.2),
                  FIELD(f, brighterRange, 0), FIELD(f, darkerRange, 0)});
}

// The format number is an index into this order, so the default fileFormat 4 gives "hdr". Numbers
// just outside either end give an empty text instead of failing.
TEST(HdrFileFormats, Extensions)
{
    const char* const extensions[] = {"tif", "psd", "psb", "exr", "hdr"};
    for (int format = 0; format < 5; ++format)
        EXPECT_EQ(GetHdrFileFormatExtension(format), extensions[format]);
    EXPECT_EQ(GetHdrFileFormatExtension(5), "");
    EXPECT_EQ(GetHdrFileFormatExtension(-1), "");
}

TEST(ToneMapText, DefaultRecord)
{
    EXPECT_EQ(TorxToneMapSettings().Format(), "0 0 0.5 1 0 20 0 0 2 0.27 0.67 0.06");
}

// Five words are the minimum. The last seven fields keep whatever the record held, not their
// defaults, which is why they are changed before parsing.
TEST(ToneMapText, FiveValuesKeepTheLaterFields)
{
    TorxToneMapSettings t;
    t.adaptationCeiling = 7;
    t.fullCircle = true;
    t.projection = 5;
    t.greenWeight = 0.5;
    TorxToneMapSettings expected = t;
    t.Parse("1.5 -2 0.25 0 3");
    expected.compressionStrength = 1.5;
    expected.outputGain = -2;
    expected.detailScale = 0.25;
    expected.dynamicRadius = false;
    expected.saturation = 3;
    EXPECT_EQ(t, expected);

    // On a fresh record the kept fields are the defaults, so the written text ends in "20 0 0 2
    // 0.27 0.67 0.06".
    TorxToneMapSettings older;
    older.Parse("1 1 1 1 1");
    EXPECT_EQ(older.Format(), "1 1 1 1 1 20 0 0 2 0.27 0.67 0.06");
}

TEST(ToneMapText, AllTwelveWordsWithTheWeightsInRedGreenBlueOrder)
{
    TorxToneMapSettings t;
    // The ninth word may be a projection name as well as a number; this one gives 3. The weights
    // are read as red, green, blue, although the record stores red, blue, green.
    t.Parse(U("1 2 3 0 4 5 6 1 圆形 0.1 0.2 0.3"));
    ExpectFields({FIELD(t, compressionStrength, 1), FIELD(t, outputGain, 2), FIELD(t, detailScale, 3),
                  FIELD(t, dynamicRadius, 0), FIELD(t, saturation, 4), FIELD(t, adaptationCeiling, 5),
                  FIELD(t, finalFilterAmount, 6), FIELD(t, fullCircle, 1), FIELD(t, projection, 3),
                  FIELD(t, redWeight, 0.1), FIELD(t, greenWeight, 0.2), FIELD(t, blueWeight, 0.3)});
    // An unknown projection name is not an error. It sets 2 and does not keep the 3 from the
    // previous parse.
    t.Parse("1 2 3 0 4 5 6 1 unknown");
    EXPECT_EQ(t.projection, 2);
}

class ToneMapParseFailure : public testing::TestWithParam<MalformedCase>
{
};

TEST_P(ToneMapParseFailure, ThrowsAndKeepsTheRecord)
{
    TorxToneMapSettings t;
    // These fields match the first, ninth and twelfth words, so a write made before the fault was
    // found would show at the start, middle or end of the record.
    t.compressionStrength = 9;
    t.projection = 7;
    t.blueWeight = 0.125;
    ExpectFailedParseKeepsRecord(t, GetParam());
}

// Optional words may be absent but not malformed: "2O" with a letter O fails although five words
// would have been enough. Flags must be integers, so both "true" and "0.5" are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ToneMapParseFailure,
    testing::Values(MalformedCase{"Empty", "", "缺少数值"},
                    MalformedCase{"FourValues", "1 2 3 1", "缺少数值"},
                    MalformedCase{"BadFirst", "a 2 3 1 0", "a 是不正确的浮点值"},
                    MalformedCase{"BadFlag", "1 2 3 true 0", "true 是不正确的整数值"},
                    MalformedCase{"BadCeiling", "1 2 3 1 0 2O", "2O 是不正确的浮点值"},
                    MalformedCase{"BadFullCircle", "1 2 3 1 0 20 0 0.5", "0.5 是不正确的整数值"},
                    MalformedCase{"BadLastWeight", "1 2 3 1 0 20 0 0 2 0.2 0.7 .1x", ".1x 是不正确的浮点值"}),
    CaseName());

// Two words are the minimum here. The last three fields are optional and keep their old values, as
// darkerRange does with 2 after "0.25 1".
TEST(FuseText, DefaultRecordAndShortTexts)
{
    EXPECT_EQ(TorxFuseSettings().Format(), "0.5 0 0.2 0 0");
    TorxFuseSettings f;
    f.darkerRange = 2;
    f.Parse("0.25 1");
    ExpectFields({FIELD(f, wellExposedMean, 0.25), FIELD(f, highlightParameter, 1), FIELD(f, wellExposedWidth, 0.2),
                  FIELD(f, brighterRange, 0), FIELD(f, darkerRange, 2)});
    f.Parse("0.25 1 0.5 3 4");
    ExpectFields({FIELD(f, wellExposedWidth, 0.5), FIELD(f, brighterRange, 3), FIELD(f, darkerRange, 4)});
}

class FuseParseFailure : public testing::TestWithParam<MalformedCase>
{
};

TEST_P(FuseParseFailure, ThrowsAndKeepsTheRecord)
{
    ExpectFailedParseKeepsRecord(TorxFuseSettings{0.1, 0.2, 0.3, 0.4, 0.5}, GetParam());
}

// A comma never acts as a decimal separator or a word break, so "1,5," is reported whole as one
// bad number.
INSTANTIATE_TEST_SUITE_P(Texts, FuseParseFailure,
                         testing::Values(MalformedCase{"Empty", "", "缺少数值"},
                                         MalformedCase{"OneValue", "0.5", "缺少数值"},
                                         MalformedCase{"BadSecond", "0.5 -", "- 是不正确的浮点值"},
                                         MalformedCase{"BadLast", "0.5 0 0.2 1 1,5,", "1,5, 是不正确的浮点值"}),
                         CaseName());

class SettingsRoundTrip : public LocaleTest
{
};

TEST_P(SettingsRoundTrip, RandomValidRecordsReadBackExactly)
{
    RandomValues random(11);
    for (int i = 0; i < 300; ++i)
    {
        // Braces follow the record order, which ends in red, blue, green. Projections are written
        // as numbers, so the values 0 to 12 must all read back unchanged.
        const TorxToneMapSettings t{random.Double(), random.Double(), random.Double(), random.Bool(),
                                    random.Double(), random.Double(), random.Double(), random.Bool(),
                                    random.Int(0, 12), random.Double(), random.Double(), random.Double()};
        TorxToneMapSettings toneRead;
        toneRead.Parse(t.Format());
        EXPECT_EQ(toneRead, t) << t.Format();
        const TorxFuseSettings f{random.Double(), random.Double(), random.Double(), random.Double(), random.Double()};
        TorxFuseSettings fuseRead;
        fuseRead.Parse(f.Format());
        EXPECT_EQ(fuseRead, f) << f.Format();
    }
}

INSTANTIATE_LOCALE_TEST(SettingsRoundTrip);

// The fields from width to projection are inputs; those from scales to span are the values
// expected from the mapper.
struct ToneMapperCase
{
    const char* name;
    int width;
    int height;
    bool dynamicRadius;
    double detailScale;
    bool fullCircle;
    int projection;
    int scales;
    double baseRadius;
    double scaleMode;
    double rangeParameter;
    double filterRadius;
    int stretchMode;
    double span;
};

class ToneMapperParams : public testing::TestWithParam<ToneMapperCase>
{
};

TEST_P(ToneMapperParams, ReadBackThroughTheGetters)
{
    const ToneMapperCase c = GetParam();
    // The last three values are red 0.2, blue 0.1 and green 0.7. They all differ, so confusing
    // this order with the red, green, blue order of the text would fail below.
    TorxToneMapSettings s{1.25, -0.5, c.detailScale, c.dynamicRadius, 0.75, 12, 0.3, c.fullCircle, c.projection,
                          0.2, 0.1, 0.7};
    TvkToneMapper mapper;
    BuildToneMapperParams(s, mapper, c.width, c.height);
    EXPECT_EQ(mapper.GetRadiusFactor(), 3.0);
    EXPECT_EQ(mapper.GetNumScales(), c.scales);
    // The tolerance is relative because the radius may go through square root, logarithm and
    // power, where the last bits can differ. The values passed straight through are compared
    // exactly.
    EXPECT_NEAR(mapper.GetBaseRadius(), c.baseRadius, 1e-9 * c.baseRadius);
    EXPECT_EQ(mapper.GetDynamicRadiusMode(), c.scaleMode);
    EXPECT_EQ(mapper.GetRangeParameter(), c.rangeParameter);
    EXPECT_NEAR(mapper.GetFinalFilterRadius(), c.filterRadius, 1e-9 * c.filterRadius);
    EXPECT_EQ(mapper.GetHorzStretchMode(), c.stretchMode);
    EXPECT_EQ(mapper.GetHorzSpan(), c.span);
    ExpectFields({FIELD(mapper, GetCompressionStrength(), 1.25), FIELD(mapper, GetOutputGain(), -0.5),
                  FIELD(mapper, GetSaturation(), 0.75), FIELD(mapper, GetAdaptationCeiling(), 12),
                  FIELD(mapper, GetFinalFilterAmount(), 0.3), FIELD(mapper, GetRedWeight(), 0.2),
                  FIELD(mapper, GetGreenWeight(), 0.7), FIELD(mapper, GetBlueWeight(), 0.1)});
}

// sqrt(4000 x 2000) x 0.1 = 282.84271247461900; steps = ln(282.84 / 0.15) / ln 3 = 6.8679.
const double kPanoramaRadius = std::sqrt(8e6) * 0.1;
// Counts how many times 0.15 must be tripled to reach the panorama radius. It must stay below
// kPanoramaRadius, since constants in one file are initialised in order of definition.
const double kPanoramaSteps = std::log(kPanoramaRadius / 0.15) / std::log(3.0);

// With a dynamic radius, detailScale becomes the range parameter and the base radius stays 0.15;
// about 6.87 steps give 8 scales. With a fixed radius there is one scale, the range is 0.05, and
// detailScale picks a point along the steps: 0.15 x 3^(0.5 x 6.868) is about 6.51. Sizes 1x1 and
// -5x7 both give radius 0.1 and 2 scales, so a negative area never reaches the square root. A full
// circle sets the span to 360 and maps projections 1, 2, 7 and 0 to stretch modes 2, 1, 3 and 0.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ToneMapperParams,
    testing::Values(
        ToneMapperCase{"Dynamic4000x2000", 4000, 2000, true, 0.5, false, 2, 8, 0.15, -1, 0.5, kPanoramaRadius, 0, 0},
        ToneMapperCase{"Dynamic1x1", 1, 1, true, 0.3, false, 2, 2, 0.15, -1, 0.3, 0.1, 0, 0},
        ToneMapperCase{"DynamicNegativeArea", -5, 7, true, 0.3, false, 2, 2, 0.15, -1, 0.3, 0.1, 0, 0},
        ToneMapperCase{"Fixed4000x2000", 4000, 2000, false, 0.5, false, 2, 1,
                       0.15 * std::pow(3.0, 0.5 * kPanoramaSteps), 0, 0.05, kPanoramaRadius, 0, 0},
        ToneMapperCase{"FullCircleCylindrical", 4000, 2000, true, 0.5, true, 1, 8, 0.15, -1, 0.5, kPanoramaRadius, 2,
                       360},
        ToneMapperCase{"FullCircleEquirectangular", 4000, 2000, true, 0.5, true, 2, 8, 0.15, -1, 0.5, kPanoramaRadius,
                       1, 360},
        ToneMapperCase{"FullCircleMercator", 4000, 2000, true, 0.5, true, 7, 8, 0.15, -1, 0.5, kPanoramaRadius, 3,
                       360},
        ToneMapperCase{"FullCircleRectilinear", 4000, 2000, true, 0.5, true, 0, 8, 0.15, -1, 0.5, kPanoramaRadius, 0,
                       360}),
    CaseName());

// Guards the constants used as expected values above, independently of the mapper, so a mistake in
// them cannot hide behind a matching result.
TEST(ToneMapperParams, PanoramaOf4000x2000MatchesTheWorkedNumbers)
{
    EXPECT_NEAR(std::sqrt(8e6), 2828.4, 0.05);
    EXPECT_NEAR(kPanoramaRadius, 282.8, 0.05);
    EXPECT_NEAR(kPanoramaSteps, 6.87, 0.005);
}

// The two ranges are in EV, and the factors are powers of two, with the brighter ones listed
// before the darker ones.
struct FusionCase
{
    const char* name;
    double brighter;
    double darker;
    std::vector<float> factors;
};

class FusionParams : public testing::TestWithParam<FusionCase>
{
};

TEST_P(FusionParams, FactorsExactInFloat)
{
    const TorxFuseSettings s{0.45, 0.125, 0.3, GetParam().brighter, GetParam().darker};
    TvkExposureFuser fuser;
    // A leftover exposure is planted first. BuildFusionParams must replace the list, even with an
    // empty one, or 99 would remain in the BothZero case.
    fuser.SetExtraExposures({99.0f});
    BuildFusionParams(s, fuser);
    EXPECT_EQ(fuser.GetWellExposedMean(), 0.45);
    EXPECT_EQ(fuser.GetHighlightParameter(), 0.125);
    EXPECT_EQ(fuser.GetWellExposedWidth(), 0.3);
    EXPECT_EQ(fuser.GetExtraExposures(), GetParam().factors);
}

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// In these cases a range is split into equal steps of at most 2 EV. Brighter 3 takes two steps of
// 1.5, giving 2^1.5 = 2.83 and 2^3 = 8; darker 2.5 gives 2^-1.25 and 2^-2.5. Ranges above 4,
// including infinity, are cut to 4, which yields 4 and 16 or 0.25 and 0.0625. Zero, negative and
// NaN ranges add nothing, and a NaN on one side does not suppress the other.
INSTANTIATE_TEST_SUITE_P(
    Ranges, FusionParams,
    testing::Values(FusionCase{"ThreeAndOne", 3, 1, {2.8284271247461903f, 8.0f, 0.5f}},
                    FusionCase{"BothZero", 0, 0, {}}, FusionCase{"NegativeAndNan", -2, kNan, {}},
                    FusionCase{"OneAndTwoAndAHalf", 1, 2.5, {2.0f, 0.42044820762685725f, 0.17677669529663687f}},
                    FusionCase{"CappedAtFourEv", 1e9, kInfinity, {4.0f, 16.0f, 0.25f, 0.0625f}},
                    FusionCase{"NanBrighter", kNan, 2, {0.25f}}),
    CaseName());
}
