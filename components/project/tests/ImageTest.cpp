// Image records: defaults, field identifiers, and the two copies between images.
#include "RecordTestSupport.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using Keys = std::vector<const void*>;

// Pins the values a new image starts with. Several are not zero: hfov 50, crop radius 0.5,
// rotation 4, blend weight 100, and -1 for the theoretical hfov, the aperture and the capture
// time. The copy tests below rely on these numbers to tell a field that was left alone from one
// that was copied.
TEST(ImageDefaults, FieldByField)
{
    TorxProject project(false);
    const TorxImage i(&project);
    EXPECT_EQ(i.project, &project);
    EXPECT_TRUE(i.fileName.Get().empty());
    // The two arrays are sampled at their first and last elements. The optimize flags differ among
    // themselves: Y, P, R, V, A, B and C start on, while D, E, G, T and the viewpoint start off.
    ExpectFields({FIELD(i, width, 0), FIELD(i, height, 0), FIELD(i, yaw, 0), FIELD(i, pitch, 0), FIELD(i, roll, 0),
                  FIELD(i, lens.hfov, 50), FIELD(i, lens.theoreticalHfov, -1), FIELD(i, lens.focalLengthMultiplier, 1),
                  FIELD(i, ownLens, 0), FIELD(i, shift.first, 0), FIELD(i, shift.second, 0), FIELD(i, ownShift, 0),
                  FIELD(i, shear.first, 0), FIELD(i, shear.second, 0), FIELD(i, ownShear, 0),
                  FIELD(i, crop.enabled, 0), FIELD(i, crop.radius, 0.5), FIELD(i, ownCrop, 0),
                  FIELD(i, viewpoint[0], 0), FIELD(i, viewpoint[4], 0), FIELD(i, optimizeY, 1),
                  FIELD(i, optimizeP, 1), FIELD(i, optimizeR, 1), FIELD(i, optimizeV, 1), FIELD(i, optimizeA, 1),
                  FIELD(i, optimizeB, 1), FIELD(i, optimizeC, 1), FIELD(i, optimizeD, 0), FIELD(i, optimizeE, 0),
                  FIELD(i, optimizeG, 0), FIELD(i, optimizeT, 0), FIELD(i, optimizeViewpoint, 0),
                  FIELD(i, useControlPoints, 1), FIELD(i, includeInPreview, 1), FIELD(i, includeInStitch, 1),
                  FIELD(i, linkToPrevious, 0), FIELD(i, rotation, 4), FIELD(i, statisticsValue, 0),
                  FIELD(i, statisticsValueSet, 0), FIELD(i, blendWeight, 100), FIELD(i, exposureParams[0], 0),
                  FIELD(i, exposureParams[3], 0), FIELD(i, usePhotometric, 1), FIELD(i, metadata.aperture, -1),
                  FIELD(i, metadata.captureTime, -1)});
}

TEST(ImageFieldIds, EveryFieldHasItsOwnNonNegativeValue)
{
    TorxProject project(false);
    TorxImage image(&project);
    // Nested groups are listed by the address of the whole member. The first member inside such a
    // group can share that address, so adding it here could bring a duplicate identifier and fail
    // the check below. The viewpoint is listed by element because its elements have separate
    // identifiers.
    const void* fields[] = {&image.fileName, &image.metadata, &image.width, &image.height, &image.yaw,
                            &image.pitch, &image.roll, &image.lens, &image.ownLens, &image.shift,
                            &image.ownShift, &image.shear, &image.ownShear, &image.crop, &image.ownCrop,
                            &image.viewpoint[0], &image.viewpoint[4], &image.optimizeY, &image.optimizeViewpoint,
                            &image.useControlPoints, &image.includeInPreview, &image.includeInStitch,
                            &image.linkToPrevious, &image.rotation, &image.statisticsValue,
                            &image.statisticsValueSet, &image.blendWeight, &image.exposureParams,
                            &image.usePhotometric};
    std::set<int> ids;
    for (const void* field : fields)
    {
        const int id = image.GetFieldId(field);
        EXPECT_GE(id, 0);
        // insert() reports false in second when the identifier is already in the set, so two
        // fields sharing one value fail here and the value is printed.
        EXPECT_TRUE(ids.insert(id).second) << id;
    }
    // The same member has the same identifier in every image.
    TorxImage other(&project);
    EXPECT_EQ(other.GetFieldId(&other.rotation), image.GetFieldId(&image.rotation));
    // Identifiers are checked above to be zero or more, so a negative kAllFields cannot be
    // mistaken for one of these fields.
    EXPECT_LT(TorxImage::kAllFields, 0);
    // The address must lie in the image that is asked. Both images have the same layout and
    // project, yet a field of the other one is refused with an exception.
    EXPECT_THROW(image.GetFieldId(&other.rotation), TvkException);
}

// For lens, shift, shear and crop the copy depends on the source's own flag: a flagged group comes
// from the source image, an unflagged one from the project. The remaining values come from the
// source, except for the few that stay behind.
TEST(ImageCopyValues, TakesTheProjectGroupsWhereTheOtherHasNone)
{
    TorxProject project(false);
    // The project, the source and the defaults hold different values, so a result tells where it
    // came from: an hfov of 77 is the project's, 20 would be the source's and 50 an untouched
    // default.
    project.lens.hfov = 77;
    project.shift = {1, 2};
    project.shear = {3, 4};
    project.crop.enabled = true;
    project.crop.left = 0.25;
    TorxImage other(&project);
    other.fileName.Set("/a.jpg");
    other.width = 10;
    other.metadata.iso = 100;
    other.linkToPrevious = true;
    other.includeInPreview = false;
    other.includeInStitch = false;
    other.useControlPoints = false;
    other.yaw = 1;
    other.pitch = 2;
    other.roll = 3;
    other.lens.hfov = 20;
    // Shift is the one group flagged as own. The lens, shear and crop values set on the source are
    // decoys: shear.first must end as the project's 3 and not as 7.
    other.ownShift = true;
    other.shift = {5, 6};
    other.shear = {7, 8};
    other.crop.enabled = false;
    other.viewpoint = {1, 2, 3, 4, 5};
    other.optimizeY = false;
    other.optimizeViewpoint = true;
    other.rotation = 2;
    other.statisticsValue = 9;
    other.statisticsValueSet = true;
    other.blendWeight = 50;
    other.exposureParams = {1, 2, 3, 4};
    other.usePhotometric = false;

    TorxImage image(&project);
    KeySpy spy(image);
    image.CopyValuesFrom(other);
    // A whole copy is announced once with a null key, which stands for the image as a whole,
    // instead of once per field.
    EXPECT_EQ(spy.keys, (Keys{nullptr}));
    ExpectFields({FIELD(image, includeInPreview, 0), FIELD(image, includeInStitch, 0),
                  FIELD(image, useControlPoints, 0), FIELD(image, yaw, 1), FIELD(image, pitch, 2),
                  FIELD(image, roll, 3), FIELD(image, ownLens, 0), FIELD(image, lens.hfov, 77),
                  FIELD(image, ownShift, 1), FIELD(image, shift.first, 5), FIELD(image, ownShear, 0),
                  FIELD(image, shear.first, 3), FIELD(image, ownCrop, 0), FIELD(image, crop.enabled, 1),
                  FIELD(image, crop.left, 0.25), FIELD(image, viewpoint[2], 3), FIELD(image, optimizeY, 0),
                  FIELD(image, optimizeViewpoint, 1), FIELD(image, rotation, 2), FIELD(image, statisticsValue, 9),
                  FIELD(image, statisticsValueSet, 1), FIELD(image, blendWeight, 50),
                  FIELD(image, exposureParams[3], 4), FIELD(image, usePhotometric, 0),
                  // Not copied:
                  FIELD(image, width, 0), FIELD(image, metadata.iso, -1), FIELD(image, linkToPrevious, 0)});
    EXPECT_TRUE(image.fileName.Get().empty());
}

// Gives an image values that differ from the defaults, both shared ones and per-image ones such as
// rotation, blend weight and includeInStitch. Copying into a default image therefore changes every
// field set here that the copy covers.
TorxImage& Linked(TorxImage& image)
{
    image.yaw = 10;
    image.pitch = 20;
    image.roll = 30;
    image.ownLens = true;
    image.ownShift = true;
    image.ownShear = true;
    image.ownCrop = true;
    image.lens.hfov = 40;
    image.lens.theoreticalHfov = 45;
    image.shift = {1, 2};
    image.shear = {3, 4};
    image.crop.enabled = true;
    image.viewpoint = {5, 6, 7, 8, 9};
    // Both flags are set to the opposite of their defaults. The other optimize flags keep their
    // defaults, which is why these two alone appear among the expected keys.
    image.optimizeY = false;
    image.optimizeT = true;
    image.rotation = 1;
    image.blendWeight = 7;
    image.includeInStitch = false;
    return image;
}

TEST(ImageCopyLinked, EverySharedValueInOrder)
{
    TorxProject project(false);
    TorxImage source(&project);
    Linked(source);
    TorxImage image(&project);
    KeySpy spy(image);
    image.CopyLinkedValues(source, nullptr);
    // Keys appear just for values that differ, so the lens type, equal on both sides, is missing.
    // The order is compared too: angles, own flags, lens, shift, shear, crop, viewpoint, optimize
    // flags. The crop is reported as one key, the pairs and the viewpoint element by element.
    EXPECT_EQ(spy.keys,
              (Keys{&image.yaw, &image.pitch, &image.roll, &image.ownLens, &image.ownShift, &image.ownShear,
                    &image.ownCrop, &image.lens.hfov, &image.lens.theoreticalHfov, &image.shift.first,
                    &image.shift.second, &image.shear.first, &image.shear.second, &image.crop,
                    &image.viewpoint[0], &image.viewpoint[1], &image.viewpoint[2], &image.viewpoint[3],
                    &image.viewpoint[4], &image.optimizeY, &image.optimizeT}));
    // All inside this image's write lock.
    for (int depth : spy.writeDepths)
        EXPECT_GE(depth, 1);
    // Per-image values stay.
    EXPECT_EQ(image.rotation, 4);
    EXPECT_EQ(image.blendWeight, 100);
    EXPECT_TRUE(image.includeInStitch);
    // The hfov is copied just before this value, and the 45 from the source must still stand at
    // the end.
    EXPECT_EQ(image.lens.theoreticalHfov, 45);

    spy.Clear();
    // After the first copy the shared values are equal, so a second one must stay silent and still
    // give back its write lock.
    image.CopyLinkedValues(source, nullptr);
    EXPECT_TRUE(spy.keys.empty());
    EXPECT_EQ(image.GetLockCounts().writeDepth, 0);
}

struct NamedFieldCase
{
    const char* name;
    // A function rather than an address, because the images do not exist yet when the cases are
    // built. The test calls it with its own source image.
    std::function<const void*(const TorxImage&)> field;
};

class ImageCopyLinkedNamed : public testing::TestWithParam<NamedFieldCase>
{
};

// Copying one named field of the source notifies exactly that field of this image.
TEST_P(ImageCopyLinkedNamed, CopiesOnlyThatField)
{
    TorxProject project(false);
    TorxImage source(&project);
    Linked(source);
    TorxImage image(&project);
    KeySpy spy(image);
    const void* sourceField = GetParam().field(source);
    image.CopyLinkedValues(source, sourceField);
    // Both images have the same type, so the byte distance of the field from the start of the
    // source, added to the start of the target, gives the matching field there.
    const std::ptrdiff_t offset = static_cast<const char*>(sourceField) - reinterpret_cast<const char*>(&source);
    EXPECT_EQ(spy.keys, (Keys{reinterpret_cast<const char*>(&image) + offset}));
}

// A row has to name a field that Linked() changes, since an equal value gives no notification and
// the expected single key would be missing.
INSTANTIATE_TEST_SUITE_P(
    Fields, ImageCopyLinkedNamed,
    testing::Values(NamedFieldCase{"Pitch", [](const TorxImage& i) -> const void* { return &i.pitch; }},
                    NamedFieldCase{"OwnCrop", [](const TorxImage& i) -> const void* { return &i.ownCrop; }},
                    NamedFieldCase{"LensHfov", [](const TorxImage& i) -> const void* { return &i.lens.hfov; }},
                    NamedFieldCase{"Theoretical",
                                   [](const TorxImage& i) -> const void* { return &i.lens.theoreticalHfov; }},
                    NamedFieldCase{"ShiftE", [](const TorxImage& i) -> const void* { return &i.shift.second; }},
                    NamedFieldCase{"ShearG", [](const TorxImage& i) -> const void* { return &i.shear.first; }},
                    NamedFieldCase{"Crop", [](const TorxImage& i) -> const void* { return &i.crop; }},
                    NamedFieldCase{"Viewpoint3", [](const TorxImage& i) -> const void* { return &i.viewpoint[3]; }},
                    NamedFieldCase{"OptimizeT", [](const TorxImage& i) -> const void* { return &i.optimizeT; }}),
    CaseName());

TEST(ImageCopyLinked, AFieldThatIsNotSharedCopiesNothing)
{
    TorxProject project(false);
    TorxImage source(&project);
    Linked(source);
    TorxImage image(&project);
    KeySpy spy(image);
    // Rotation is 1 against 4 and blend weight 7 against 100, so the silence comes from the fields
    // not being shared and not from equal values.
    image.CopyLinkedValues(source, &source.rotation);
    image.CopyLinkedValues(source, &source.blendWeight);
    EXPECT_TRUE(spy.keys.empty());
    EXPECT_EQ(image.rotation, 4);
}
}
