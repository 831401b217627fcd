// The project's photometric tables, the correction of one image, the exposure values of the
// images and the size of a bracketed set.
#include "ProjectTestSupport.h"
#include "TvkEmorResponse.h"
#include "TvkPhotometricTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Checks the lookup tables that a project builds from its photometric parameters, the multipliers
// an image gets from them and the exposure values behind bracket detection. Tables are shared
// through TorxCurvePtr: changing a parameter does nothing until an update method is called, which
// then puts a new table in place while earlier holders keep the old one. GetPhotometricCorrection
// picks up these shared tables and adds the exposures of project and image. GetImageExposureValues
// turns aperture, time and ISO into EV, and DetectBracketSetSize looks for a period in such a
// series.
TEST(PhotometricTransform, Defaults)
{
    const TvkPhotometricTransform t;
    for (const TorxCurvePtr* curve : {&t.inverseResponse, &t.response, &t.vignetting})
    {
        ASSERT_TRUE(*curve);
        EXPECT_EQ((*curve)->GetCount(), 0);
    }
    EXPECT_FALSE(t.inverseResponse.SharesWith(t.response));
    ExpectFields({FIELD(t, redMultiplier, 1), FIELD(t, greenMultiplier, 1), FIELD(t, blueMultiplier, 1),
                  FIELD(t, offset, 0), FIELD(t, radiusScale, 1), FIELD(t, centerX, 0), FIELD(t, centerY, 0),
                  FIELD(t, nearestLookup, 0)});
}

TEST(PhotometricTables, AreBuiltFromTheParametersAndReplacedOnlyWhenTheyChange)
{
    TorxProject p(false);
    const TorxCurvePtr response = p.GetResponseCurve();
    const TorxCurvePtr inverse = p.GetInverseResponseCurve();
    TvkEmorResponse emor;
    emor.SetCoefficients(p.cameraCurveParams);
    emor.BuildLut(1024, true);
    ASSERT_EQ(response->GetCount(), 1024);
    // The loop includes index 1024: a table with a count of 1024 has 1025 values, one at each end
    // of its intervals.
    for (int i = 0; i <= 1024; ++i)
        ASSERT_EQ(response->GetValues()[i], emor.GetTable().GetValues()[i]) << i;
    TorxCurve expectedInverse;
    expectedInverse.Resize(1024);
    expectedInverse.SetInverseOf(emor.GetTable());
    for (int i = 0; i <= 1024; ++i)
        ASSERT_EQ(inverse->GetValues()[i], expectedInverse.GetValues()[i]) << i;

    // The parameters are unchanged, so the update must leave both tables as they are; SharesWith
    // compares the tables' identity, not their contents.
    p.UpdateResponseCurveTables();
    p.UpdateVignettingTable();
    EXPECT_TRUE(p.GetResponseCurve().SharesWith(response));
    EXPECT_TRUE(p.GetInverseResponseCurve().SharesWith(inverse));

    // One changed coefficient replaces both tables, as the inverse is derived from the response.
    p.cameraCurveParams[0] += 0.5;
    p.UpdateResponseCurveTables();
    EXPECT_FALSE(p.GetResponseCurve().SharesWith(response));
    EXPECT_FALSE(p.GetInverseResponseCurve().SharesWith(inverse));
    // The project remembers the parameters its tables were built from, and an update compares
    // against them.
    EXPECT_EQ(p.responseCurveSource, p.cameraCurveParams);
    // The reader keeps the table it got, unchanged.
    EXPECT_EQ(response->GetValues()[300], emor.GetTable().GetValues()[300]);

    // A list holding a NaN is built once, not on every update.
    p.cameraCurveParams.push_back(std::numeric_limits<double>::quiet_NaN());
    // NaN differs from itself, so a plain comparison of the lists would see a change each time and
    // rebuild the tables on each update.
    p.UpdateResponseCurveTables();
    const TorxCurvePtr withNaN = p.GetResponseCurve();
    p.UpdateResponseCurveTables();
    EXPECT_TRUE(p.GetResponseCurve().SharesWith(withNaN));
}

TEST(PhotometricTables, VignettingIsEmptyWhileEveryCoefficientIsZero)
{
    TorxProject p(false);
    EXPECT_EQ(p.GetVignettingTable()->GetCount(), 0);
    p.vignettingParams = {-0.2, 0.05};
    p.UpdateVignettingTable();
    const TorxCurvePtr table = p.GetVignettingTable();
    ASSERT_EQ(table->GetCount(), 200);
    // In the last of the 200 entries the coefficients count in full: 1 - 0.2 + 0.05 = 0.85, and
    // its inverse is about 1.176.
    EXPECT_FLOAT_EQ(table->GetValues()[199], static_cast<float>(1 / (1 - 0.2 + 0.05)));
    p.UpdateVignettingTable();
    EXPECT_TRUE(p.GetVignettingTable().SharesWith(table));
    // Back at zero the project gets an empty table, while the one held here keeps its 200 entries.
    p.vignettingParams = {0.0, 0.0};
    p.UpdateVignettingTable();
    EXPECT_EQ(p.GetVignettingTable()->GetCount(), 0);
    EXPECT_EQ(table->GetCount(), 200);
}

// The four flags decide which further exposures join those of project and image; extra is the sum
// expected from them.
struct CorrectionCase
{
    const char* name;
    bool forDisplay;
    bool exposureCorrection;
    bool hdrEnabled;
    bool statisticsValueSet;
    // The exposure, in EV, that the image's own and the project's add to.
    double extra;
};

class PhotometricCorrection : public testing::TestWithParam<CorrectionCase>
{
};

TEST_P(PhotometricCorrection, CombinesProjectAndImageValues)
{
    const CorrectionCase& c = GetParam();
    TorxProject p(false);
    AddImages(p, 1);
    TorxImage& image = *p.images[0];
    p.wbExposure = {0.25, -0.5, 1.0};              // red, blue, exposure
    image.exposureParams = {0.125, 0.375, 0.02, -0.5}; // red, blue, flare, exposure
    p.hdrSettings.displayExposure = 2.0;
    p.hdrSettings.enabled = c.hdrEnabled;
    p.exposureCorrection = c.exposureCorrection;
    // This value counts only with exposure correction on, HDR off and the value marked as set. The
    // display exposure of 2 counts only for display.
    image.statisticsValue = 0.75;
    image.statisticsValueSet = c.statisticsValueSet;
    TvkPhotometricTransform t;
    image.GetPhotometricCorrection(t, c.forDisplay);
    // For "stitch" e is 0.5. Red gets 0.5 + 0.125 + 0.25 = 0.875 EV, a factor of about 1.834; blue
    // gets 0.375 EV, about 1.297. Green gets 0.25 EV, about 1.189, because it loses what the red
    // and blue settings add.
    const double e = 1.0 - 0.5 + c.extra;
    // Exact comparison works because the EV values are sums of binary fractions, which have no
    // rounding error in whatever order they are added.
    EXPECT_EQ(t.redMultiplier, static_cast<float>(std::exp2(e + 0.125 + 0.25)));
    EXPECT_EQ(t.greenMultiplier, static_cast<float>(std::exp2(e - 0.125 - 0.375 - 0.25 + 0.5)));
    EXPECT_EQ(t.blueMultiplier, static_cast<float>(std::exp2(e + 0.375 - 0.5)));
    // Flare is light to be taken away, so it enters the offset with its sign turned.
    EXPECT_EQ(t.offset, -0.02f);
}

// HDR drops the statistics value but not the display exposure: "hdr_display" keeps 2.0 where
// "corrected_display" has 2.75.
INSTANTIATE_TEST_SUITE_P(
    Settings, PhotometricCorrection,
    testing::Values(CorrectionCase{"stitch", false, false, false, true, 0},
                    CorrectionCase{"display", true, false, false, true, 2.0},
                    CorrectionCase{"corrected", false, true, false, true, 0.75},
                    CorrectionCase{"corrected_display", true, true, false, true, 2.75},
                    CorrectionCase{"corrected_without_value", false, true, false, false, 0},
                    CorrectionCase{"corrected_hdr", false, true, true, true, 0},
                    CorrectionCase{"hdr_display", true, true, true, true, 2.0}),
    CaseName());

TEST(PhotometricCorrection, SharesTheTablesAndCentresTheVignettingOnTheCrop)
{
    TorxProject p(false);
    AddImages(p, 1);
    TorxImage& image = *p.images[0];
    // The rectangle is given as left, top, width and height. The centre is 1200 + 300 + 10 = 1510
    // and 825 + 150 - 20 = 955 with the shift added, and the radius scale is half the crop's
    // diagonal, about 1456.2.
    image.SetCropPixelRect({300, 150, 2400, 1650});
    image.shift = {10, -20};
    TvkPhotometricTransform t;
    image.GetPhotometricCorrection(t, false);
    EXPECT_TRUE(t.response.SharesWith(p.responseCurve));
    EXPECT_TRUE(t.inverseResponse.SharesWith(p.inverseResponseCurve));
    // While the project has no vignetting, the transform holds an empty table of its own instead
    // of the project's.
    EXPECT_EQ(t.vignetting->GetCount(), 0);
    EXPECT_FALSE(t.vignetting.SharesWith(p.vignettingTable));
    EXPECT_EQ(t.centerX, 2400 * 0.5f + 300 + 10);
    EXPECT_EQ(t.centerY, 1650 * 0.5f + 150 - 20);
    EXPECT_EQ(t.radiusScale, static_cast<float>(std::sqrt(2400.0 * 2400 + 1650.0 * 1650) * 0.5));

    p.vignettingParams = {-0.3};
    p.UpdateVignettingTable();
    // The same transform is filled again, so its earlier empty table has to give way to the
    // project's new one.
    image.GetPhotometricCorrection(t, false);
    EXPECT_TRUE(t.vignetting.SharesWith(p.vignettingTable));
}

TEST(PhotometricCorrection, LinearImages)
{
    TorxProject p(false);
    AddImages(p, 1);
    EXPECT_FALSE(p.images[0]->IsLinear());
    p.images[0]->metadata.linear = true;
    EXPECT_TRUE(p.images[0]->IsLinear());
}

// Each triple is aperture, exposure time and ISO. The image count is set first, so that there is
// an image for each of them.
void SetExposures(TorxProject& p, const std::vector<std::array<double, 3>>& exposures)
{
    p.SetImageCount(static_cast<int>(exposures.size()));
    for (size_t i = 0; i < exposures.size(); ++i)
    {
        TorxImageMetadata& m = p.images[i]->metadata;
        m.aperture = exposures[i][0];
        m.exposureTime = exposures[i][1];
        m.iso = exposures[i][2];
    }
}

TEST(ExposureValues, UseEachFactorOnlyWhenEveryImageHasIt)
{
    TorxProject p(false);
    // The leftover 7 shows that the list is emptied even when there are no images.
    std::vector<double> values{7};
    p.GetImageExposureValues(values, true);
    EXPECT_TRUE(values.empty());
    SetExposures(p, {{4, 0.5, 100}, {8, 0.125, 200}});
    p.GetImageExposureValues(values, false);
    // The value is log2(aperture² / time / ISO): 16 / 0.5 / 100 = 0.32 gives about -1.64, and 64 /
    // 0.125 / 200 = 2.56 gives about 1.36.
    EXPECT_EQ(values, (std::vector<double>{std::log2(16 / 0.5 / 100), std::log2(64 / 0.125 / 200)}));
    // One bad ISO and one bad aperture, in different images, remove both factors for the two
    // images, or their values could not be compared. Only the time is left: 0.5 gives 1 and 0.125
    // gives 3.
    p.images[1]->metadata.iso = -1;
    p.images[0]->metadata.aperture = std::numeric_limits<double>::quiet_NaN();
    p.GetImageExposureValues(values, false);
    EXPECT_EQ(values, (std::vector<double>{1, 3}));
    // The flag centres the values on zero: 2 is taken from both 1 and 3.
    p.GetImageExposureValues(values, true);
    EXPECT_EQ(values, (std::vector<double>{-1, 1}));
}

struct BracketCase
{
    const char* name;
    std::vector<double> ev;
    int size;
};

class BracketSets : public testing::TestWithParam<BracketCase>
{
};

TEST_P(BracketSets, FromTheExposureValues)
{
    TorxProject p(false);
    std::vector<std::array<double, 3>> exposures;
    // Aperture 1 adds nothing and ISO -1 counts as missing, so the time alone carries the value:
    // an EV of 2 becomes 0.25 seconds, and -log2(0.25) is 2 again.
    for (double ev : GetParam().ev)
        exposures.push_back({1, std::exp2(-ev), -1});
    SetExposures(p, exposures);
    EXPECT_EQ(p.DetectBracketSetSize(), GetParam().size);
}

// A size is found for a series that repeats or runs back and forth. Equal exposures are no
// bracket, and five values do not divide into pairs, so both give 0.
INSTANTIATE_TEST_SUITE_P(Series, BracketSets,
                         testing::Values(BracketCase{"repeating", {-2, 0, 2, -2, 0, 2}, 3},
                                         BracketCase{"alternating", {-2, 0, 2, 2, 0, -2}, 3},
                                         BracketCase{"constant", {0, 0, 0}, 0}, BracketCase{"none", {}, 0},
                                         BracketCase{"uneven", {-1, 1, -1, 1, -1}, 0}),
                         CaseName());
}
