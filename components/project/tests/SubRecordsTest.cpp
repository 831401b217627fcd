// Control point, lens, shift/shear pair, crop, metadata and project defaults: defaults,
// clears and the copies with notification.
#include "RecordTestSupport.h"
#include "TorxControlPoint.h"
#include "TorxCropRect.h"
#include "TorxImageMetadata.h"
#include "TorxLensParams.h"
#include "TorxParamPair.h"
#include "TorxProjectDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{
using Keys = std::vector<const void*>;

// Pins the starting value of each listed field, so a changed default fails here by field. The
// pixel format is checked through its channel count and data type.
TEST(SubRecordDefaults, FieldByField)
{
    // A const object without an initialiser compiles only if its class has its own constructor or
    // gives its members defaults. For a class without such a constructor, a new plain number added
    // without a default stops the build here.
    const TorxControlPoint p;
    const TorxLensParams l;
    const TorxParamPair pair;
    const TorxCropRect c;
    const TorxImageMetadata m;
    ExpectFields({FIELD(p, image1, 0), FIELD(p, image2, 0), FIELD(p, x1, 0), FIELD(p, y1, 0), FIELD(p, x2, 0),
                  FIELD(p, y2, 0), FIELD(p, type, 0), FIELD(p, distance, -1), FIELD(p, active, 1), FIELD(p, morph, 0),
                  FIELD(l, hfov, 50), FIELD(l, theoreticalHfov, -1), FIELD(l, a, 0), FIELD(l, b, 0), FIELD(l, c, 0),
                  FIELD(l, lensType, 0), FIELD(l, focalLengthMultiplier, 1), FIELD(pair, first, 0),
                  FIELD(pair, second, 0), FIELD(c, enabled, 0), FIELD(c, left, 0), FIELD(c, right, 0),
                  FIELD(c, top, 0), FIELD(c, bottom, 0), FIELD(c, centerX, 0), FIELD(c, centerY, 0),
                  FIELD(c, radius, 0.5), FIELD(m, aperture, -1), FIELD(m, exposureTime, -1), FIELD(m, iso, -1),
                  FIELD(m, exposureBias, 0), FIELD(m, captureTime, -1), FIELD(m, pixelFormat.NumChannels(), 3),
                  FIELD(m, pixelFormat.DataType(), vkpf8BitInt), FIELD(m, whiteBalance, -1),
                  FIELD(m, colorSpace, -1), FIELD(m, interoperability, -1), FIELD(m, gpsLongitude, 0),
                  FIELD(m, gpsLongitudeValid, 0), FIELD(m, gpsLatitude, 0), FIELD(m, gpsLatitudeValid, 0),
                  FIELD(m, gpsAltitude, 0), FIELD(m, gpsAltitudeValid, 0), FIELD(m, linear, 0),
                  FIELD(m, focalLength, -1)});
}

// Numbers, modes and flags go through the field list; the four custom texts are compared below it.
// The blank at the start of " Panorama" is part of the default.
TEST(SubRecordDefaults, ProjectDefaultsFieldByField)
{
    const TorxProjectDefaults d;
    ExpectFields({FIELD(d, generateControlPoints, 1), FIELD(d, optimize, 1), FIELD(d, optimizePrealign, 1),
                  FIELD(d, straighten, 1), FIELD(d, fit, 1), FIELD(d, chooseProjection, 1),
                  FIELD(d, setOptimumSize, 1), FIELD(d, limitSize, 20), FIELD(d, optimizeExposure, 0),
                  FIELD(d, hdrDefaultLinkMode, 1), FIELD(d, hdrDoNotAsk, 0), FIELD(d, batchAlign, 1),
                  FIELD(d, batchStitch, 1), FIELD(d, batchStitchOnlyIfControlPoints, 1),
                  FIELD(d, projectFileNameMode, 0), FIELD(d, projectFolderMode, 0),
                  FIELD(d, panoramaFileNameMode, 0), FIELD(d, panoramaFolderMode, 0),
                  FIELD(d, useRelativeSourceImagePaths, 1), FIELD(d, optimizerAskReinitialize, 1)});
    EXPECT_EQ(d.projectFileNameCustom, " Panorama");
    EXPECT_TRUE(d.projectFolderCustom.empty());
    EXPECT_TRUE(d.panoramaFileNameCustom.empty());
    EXPECT_TRUE(d.panoramaFolderCustom.empty());
}

// Clear puts the changed fields back to their defaults but leaves captureTime alone. The expected
// record is therefore a new one with only that time filled in. The value needs more than 32 bits,
// so a narrower integer field would fail as well.
TEST(ImageMetadata, ClearKeepsTheCaptureTime)
{
    TorxImageMetadata m;
    m.captureTime = 1234567890123;
    m.aperture = 2.8;
    m.pixelFormat = TvkPixelFormat(4, vkpf16BitInt);
    m.gpsAltitudeValid = true;
    m.linear = true;
    m.whiteBalance = 1;
    m.Clear();
    TorxImageMetadata expected;
    expected.captureTime = 1234567890123;
    EXPECT_EQ(m.aperture, expected.aperture);
    EXPECT_EQ(m.pixelFormat, expected.pixelFormat);
    EXPECT_EQ(m.gpsAltitudeValid, expected.gpsAltitudeValid);
    EXPECT_EQ(m.linear, expected.linear);
    EXPECT_EQ(m.whiteBalance, expected.whiteBalance);
    EXPECT_EQ(m.captureTime, 1234567890123);
}

// The order checked is that of the notifications, which is not the order of the assignments below:
// iso comes after pixelFormat. Observers that depend on the sequence would notice a reordering
// inside Assign.
TEST(ImageMetadata, AssignNotifiesInItsOrder)
{
    OwnerRecord owner;
    TorxImageMetadata m;
    TorxImageMetadata source;
    // All 17 fields get a value other than the default that m still holds. Assign notifies changed
    // fields only, so a field left at its default would be missing from the expected keys.
    source.aperture = 4;
    source.exposureTime = 0.01;
    source.iso = 200;
    source.exposureBias = -1;
    source.captureTime = 5;
    source.pixelFormat = TvkPixelFormat(3, vkpf16BitInt);
    source.whiteBalance = 0;
    source.colorSpace = 1;
    source.interoperability = 98;
    source.gpsLongitude = 1;
    source.gpsLongitudeValid = true;
    source.gpsLatitude = 2;
    source.gpsLatitudeValid = true;
    source.gpsAltitude = 3;
    source.gpsAltitudeValid = true;
    source.linear = true;
    source.focalLength = 35;
    KeySpy spy(owner);
    m.Assign(source, &owner);
    // The keys are the addresses of the fields in m, the record being written, not of those in
    // source.
    EXPECT_EQ(spy.keys, (Keys{&m.aperture, &m.exposureTime, &m.exposureBias, &m.captureTime, &m.pixelFormat, &m.iso,
                              &m.whiteBalance, &m.colorSpace, &m.interoperability, &m.gpsLongitude,
                              &m.gpsLongitudeValid, &m.gpsLatitude, &m.gpsLatitudeValid, &m.gpsAltitude,
                              &m.gpsAltitudeValid, &m.linear, &m.focalLength}));
    // Each of the 17 keys arrives while the owner's write lock is held exactly once. The lock
    // counts further down show that it is released again.
    EXPECT_EQ(spy.writeDepths, std::vector<int>(17, 1));
    EXPECT_EQ(m.pixelFormat, source.pixelFormat);
    EXPECT_EQ(m.focalLength, 35);

    // m now equals source, so a second Assign has nothing to report and must also leave the lock
    // count at zero.
    spy.Clear();
    m.Assign(source, &owner);
    EXPECT_TRUE(spy.keys.empty());
    EXPECT_EQ(owner.GetLockCounts().writeDepth, 0);

    // With no owner there is nobody to lock or notify, but the values are still copied.
    TorxImageMetadata plain;
    plain.Assign(source, nullptr);
    EXPECT_EQ(plain.captureTime, 5);
    EXPECT_TRUE(plain.linear);
}

// The arguments stand in the order of the field indices used by LensAssignCase, from 0 for hfov to
// 6 for the multiplier.
TorxLensParams Lens(double hfov, double theoretical, double a, double b, double c, int type, double multiplier)
{
    TorxLensParams lens;
    lens.hfov = hfov;
    lens.theoreticalHfov = theoretical;
    lens.a = a;
    lens.b = b;
    lens.c = c;
    lens.lensType = type;
    lens.focalLengthMultiplier = multiplier;
    return lens;
}

// Each variant differs from base in exactly one field, taken in index order, so a field left out
// of the comparison makes one of the seven checks fail.
TEST(LensParams, EqualsLensComparesAllSevenFields)
{
    const TorxLensParams base = Lens(60, 55, 0.1, 0.2, 0.3, 2, 1.6);
    EXPECT_TRUE(base.EqualsLens(base));
    const TorxLensParams variants[] = {Lens(61, 55, 0.1, 0.2, 0.3, 2, 1.6), Lens(60, 56, 0.1, 0.2, 0.3, 2, 1.6),
                                       Lens(60, 55, 0.0, 0.2, 0.3, 2, 1.6), Lens(60, 55, 0.1, 0.0, 0.3, 2, 1.6),
                                       Lens(60, 55, 0.1, 0.2, 0.0, 2, 1.6), Lens(60, 55, 0.1, 0.2, 0.3, 3, 1.6),
                                       Lens(60, 55, 0.1, 0.2, 0.3, 2, 1.5)};
    for (const TorxLensParams& variant : variants)
        EXPECT_FALSE(base.EqualsLens(variant));
}

struct LensAssignCase
{
    const char* name;
    TorxLensParams source;
    // Passed on to Assign: when false, theoreticalHfov is not copied, even if it is the named
    // field.
    bool copyTheoretical;
    // Index into the source's fields of the named field; -1 none.
    int namedField;
    // Not the same as "something was copied". When only the theoretical angle differs and the flag
    // is clear, Assign returns true although nothing is notified.
    bool returns;
    // Field indices notified, in order: 0 hfov, 1 theoretical, 2 a, 3 b, 4 c, 5 type, 6 multiplier.
    std::vector<int> notified;
};

class LensAssign : public testing::TestWithParam<LensAssignCase>
{
};

// Gives the address of a field by index. The same index serves for the source, where Assign
// expects the named field, and for the destination, whose addresses are the notified keys. An
// index of -1 must be handled before the call.
const void* LensField(const TorxLensParams& lens, int index)
{
    const void* fields[] = {&lens.hfov, &lens.theoreticalHfov, &lens.a, &lens.b, &lens.c, &lens.lensType,
                            &lens.focalLengthMultiplier};
    return fields[index];
}

// The value counterpart of LensField. The type is widened from int to double, which is exact, so
// one loop can compare all seven fields.
double LensValue(const TorxLensParams& lens, int index)
{
    const double values[] = {lens.hfov, lens.theoreticalHfov, lens.a, lens.b, lens.c, double(lens.lensType),
                             lens.focalLengthMultiplier};
    return values[index];
}

TEST_P(LensAssign, NotifiesChangedFieldsInOrder)
{
    const LensAssignCase& c = GetParam();
    OwnerRecord owner;
    // These are the defaults of a new TorxLensParams, written out so that each case can be read as
    // a difference from them.
    TorxLensParams lens = Lens(50, -1, 0, 0, 0, 0, 1);
    KeySpy spy(owner);
    // The name is an address inside the source, not inside lens; null asks for all fields.
    const void* named = c.namedField < 0 ? nullptr : LensField(c.source, c.namedField);
    EXPECT_EQ(lens.Assign(c.source, &owner, named, c.copyTheoretical), c.returns);
    Keys expected;
    for (int index : c.notified)
        expected.push_back(LensField(lens, index));
    EXPECT_EQ(spy.keys, expected);
    // All seven fields are checked, not just the notified ones: an index missing from the list
    // must still hold its starting value. A silent copy of a changed field would fail here.
    for (int index = 0; index < 7; ++index)
    {
        const bool copied = std::find(c.notified.begin(), c.notified.end(), index) != c.notified.end();
        // One branch is an object and the other a temporary, so the conditional yields a temporary
        // either way. Binding it to the reference keeps it alive until the end of this turn.
        const TorxLensParams& from = copied ? c.source : Lens(50, -1, 0, 0, 0, 0, 1);
        EXPECT_EQ(LensValue(lens, index), LensValue(from, index)) << index;
    }
    EXPECT_EQ(owner.GetLockCounts().writeDepth, 0);
}

// With all fields different, the order is 0, 2, 3, 4, 6, 5, 1: the multiplier precedes the type
// and the theoretical angle comes last. NamedB shows that a name limits the copy to that field,
// though six others differ. NamedTypeUnchanged still returns true because the lenses differ, but
// the named type is 0 on both sides and nothing is sent.
INSTANTIATE_TEST_SUITE_P(
    Copies, LensAssign,
    testing::Values(
        LensAssignCase{"Equal", Lens(50, -1, 0, 0, 0, 0, 1), true, -1, false, {}},
        LensAssignCase{"OnlyTheoreticalDiffersFlagClear", Lens(50, 40, 0, 0, 0, 0, 1), false, -1, true, {}},
        LensAssignCase{"OnlyTheoreticalDiffersFlagSet", Lens(50, 40, 0, 0, 0, 0, 1), true, -1, true, {1}},
        LensAssignCase{"AllDiffer", Lens(70, 65, 0.1, 0.2, 0.3, 3, 1.5), true, -1, true, {0, 2, 3, 4, 6, 5, 1}},
        LensAssignCase{"AllDifferNoTheoretical", Lens(70, 65, 0.1, 0.2, 0.3, 3, 1.5), false, -1, true,
                       {0, 2, 3, 4, 6, 5}},
        LensAssignCase{"NamedB", Lens(70, 65, 0.1, 0.2, 0.3, 3, 1.5), true, 3, true, {3}},
        LensAssignCase{"NamedTypeUnchanged", Lens(70, 65, 0.1, 0.2, 0.3, 0, 1.5), true, 5, true, {}},
        LensAssignCase{"NamedTheoreticalWithoutFlag", Lens(70, 65, 0.1, 0.2, 0.3, 3, 1.5), false, 1, true, {}}),
    CaseName());

// Null owner, null name and a set flag together make a full copy, which EqualsLens then confirms
// over all seven fields.
TEST(LensParams, PlainCopyWithoutOwner)
{
    TorxLensParams lens;
    const TorxLensParams source = Lens(70, 65, 0.1, 0.2, 0.3, 3, 1.5);
    EXPECT_TRUE(lens.Assign(source, nullptr, nullptr, true));
    EXPECT_TRUE(lens.EqualsLens(source));
}

TEST(ParamPair, AssignClearAndCompare)
{
    OwnerRecord owner;
    KeySpy spy(owner);
    TorxParamPair pair;
    EXPECT_FALSE(pair.Assign(TorxParamPair{0, 0}, &owner, nullptr));
    EXPECT_TRUE(spy.keys.empty());
    // A variable rather than a temporary in the call, because the address of its second member is
    // passed along with it. Only the 4 is copied; first stays 0.
    const TorxParamPair source{3, 4};
    EXPECT_TRUE(pair.Assign(source, &owner, &source.second));
    EXPECT_EQ(spy.keys, (Keys{&pair.second}));
    EXPECT_EQ(pair.first, 0);
    spy.Clear();
    // Without a name both members are copied, first before second.
    EXPECT_TRUE(pair.Assign(TorxParamPair{5, 6}, &owner, nullptr));
    EXPECT_EQ(spy.keys, (Keys{&pair.first, &pair.second}));
    EXPECT_EQ(pair, (TorxParamPair{5, 6}));
    pair.Clear();
    EXPECT_EQ(pair, TorxParamPair());
    // The comparison follows floating point rules, where NaN is unequal to itself, so two pairs
    // holding it never match.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE((TorxParamPair{nan, 0}) == (TorxParamPair{nan, 0}));
}

// Builds a crop whose four edges follow from one number: an edge of 0.2 gives left and top 0.2,
// right 0.7 and bottom 0.45. The centre is fixed at values other than zero, so a Clear that
// touched it would show.
TorxCropRect Crop(bool enabled, double edge, double radius)
{
    TorxCropRect crop;
    crop.enabled = enabled;
    crop.left = edge;
    crop.right = edge + 0.5;
    crop.top = edge;
    crop.bottom = edge + 0.25;
    crop.centerX = 0.1;
    crop.centerY = -0.1;
    crop.radius = radius;
    return crop;
}

// On a disabled crop Clear changes nothing and sends nothing, even though the edges are not zero.
// On an enabled one it resets the flag and the four edges but keeps the centre and the radius.
TEST(CropRect, ClearActsOnlyOnAnEnabledCrop)
{
    OwnerRecord owner;
    KeySpy spy(owner);
    TorxCropRect disabled = Crop(false, 0.2, 0.4);
    disabled.Clear(&owner);
    EXPECT_EQ(disabled, Crop(false, 0.2, 0.4));
    EXPECT_TRUE(spy.keys.empty());

    TorxCropRect enabled = Crop(true, 0.2, 0.4);
    enabled.Clear(&owner);
    // One key for the whole record, its own address, however many members changed.
    EXPECT_EQ(spy.keys, (Keys{&enabled}));
    ExpectFields({FIELD(enabled, enabled, 0), FIELD(enabled, left, 0), FIELD(enabled, right, 0),
                  FIELD(enabled, top, 0), FIELD(enabled, bottom, 0), FIELD(enabled, centerX, 0.1),
                  FIELD(enabled, centerY, -0.1), FIELD(enabled, radius, 0.4)});
    TorxCropRect plain = Crop(true, 0.2, 0.4);
    plain.Clear(nullptr);
    EXPECT_FALSE(plain.enabled);
}

// Equal values send nothing. Otherwise flag, edges and radius change together under a single key.
// The write depth seen at that moment is 0, unlike the image metadata and its 1, so a caller that
// needs the lock has to take it.
TEST(CropRect, AssignCopiesAllAtOnceAndNotifiesTheRecordWithoutLocking)
{
    OwnerRecord owner;
    KeySpy spy(owner);
    TorxCropRect crop = Crop(true, 0.2, 0.4);
    crop.Assign(Crop(true, 0.2, 0.4), &owner);
    EXPECT_TRUE(spy.keys.empty());
    crop.Assign(Crop(false, 0.1, 0.3), &owner);
    EXPECT_EQ(crop, Crop(false, 0.1, 0.3));
    EXPECT_EQ(spy.keys, (Keys{&crop}));
    EXPECT_EQ(spy.writeDepths, (std::vector<int>{0}));
}

TEST(ProjectDefaults, AssignNotifiesGroupByGroup)
{
    OwnerRecord owner;
    TorxProjectDefaults d;
    TorxProjectDefaults s;
    // From here on s gets a value other than the default in each of the 24 fields, so that each
    // must appear among the keys.
    s.generateControlPoints = s.optimize = s.optimizePrealign = s.straighten = s.fit = s.chooseProjection =
        s.setOptimumSize = false;
    s.limitSize = 10;
    s.optimizeExposure = true;
    s.hdrDefaultLinkMode = 2;
    s.hdrDoNotAsk = true;
    s.batchAlign = s.batchStitch = s.batchStitchOnlyIfControlPoints = false;
    s.projectFileNameMode = s.projectFolderMode = s.panoramaFileNameMode = 1;
    s.panoramaFolderMode = 2;
    s.projectFileNameCustom = "a";
    s.projectFolderCustom = "b";
    s.panoramaFileNameCustom = "c";
    s.panoramaFolderCustom = "d";
    s.useRelativeSourceImagePaths = false;
    s.optimizerAskReinitialize = false;
    KeySpy spy(owner);
    d.Assign(s, &owner);
    // The order is the nine alignment settings, two for HDR, three for batch work, then the file
    // names and folders, and two single flags. Each mode is followed directly by its custom text.
    EXPECT_EQ(spy.keys,
              (Keys{&d.generateControlPoints, &d.optimize, &d.optimizePrealign, &d.straighten, &d.fit,
                    &d.chooseProjection, &d.setOptimumSize, &d.limitSize, &d.optimizeExposure,
                    &d.hdrDefaultLinkMode, &d.hdrDoNotAsk, &d.batchAlign, &d.batchStitch,
                    &d.batchStitchOnlyIfControlPoints, &d.projectFileNameMode, &d.projectFileNameCustom,
                    &d.projectFolderMode, &d.projectFolderCustom, &d.panoramaFileNameMode,
                    &d.panoramaFileNameCustom, &d.panoramaFolderMode, &d.panoramaFolderCustom,
                    &d.useRelativeSourceImagePaths, &d.optimizerAskReinitialize}));
    EXPECT_EQ(d.panoramaFolderCustom, "d");

    spy.Clear();
    d.Assign(s, &owner);
    EXPECT_TRUE(spy.keys.empty());

    // Reset covers the nine alignment settings only. The link mode stays at 2 and batchAlign stays
    // false, as assigned before.
    d.Reset(&owner);
    EXPECT_EQ(spy.keys, (Keys{&d.generateControlPoints, &d.optimize, &d.optimizePrealign, &d.straighten, &d.fit,
                              &d.chooseProjection, &d.setOptimumSize, &d.limitSize, &d.optimizeExposure}));
    EXPECT_EQ(d.hdrDefaultLinkMode, 2);
    EXPECT_FALSE(d.batchAlign);

    spy.Clear();
    // ResetAll also reaches the other groups: the link mode returns to 1 and the project file name
    // to its default text. The null owner keeps it silent.
    d.ResetAll(nullptr);
    EXPECT_TRUE(spy.keys.empty());
    EXPECT_EQ(d.hdrDefaultLinkMode, 1);
    EXPECT_EQ(d.projectFileNameCustom, " Panorama");
    EXPECT_EQ(owner.GetLockCounts().writeDepth, 0);
}

// Each of the two calls copies its own group. hdrDoNotAsk differs as well but belongs to neither,
// so it stays false in d. The keys follow the order of the calls, batch before alignment.
TEST(ProjectDefaults, AlignAndBatchGroupsAlone)
{
    OwnerRecord owner;
    TorxProjectDefaults d;
    TorxProjectDefaults s;
    s.limitSize = 5;
    s.batchStitch = false;
    s.hdrDoNotAsk = true;
    KeySpy spy(owner);
    d.AssignBatchSettings(s, &owner);
    d.AssignAlignSettings(s, &owner);
    EXPECT_EQ(spy.keys, (Keys{&d.batchStitch, &d.limitSize}));
    EXPECT_FALSE(d.hdrDoNotAsk);
    TorxProjectDefaults plain;
    plain.AssignAlignSettings(s, nullptr);
    EXPECT_EQ(plain.limitSize, 5);
}
}
