// Settings copies: from another project, from a template, whole projects, and the simple-mode reset.
#include "ProjectTestSupport.h"
#include "RecordTestSupport.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

namespace
{
// Puts the image straight into the list instead of going through AppendImage. The returned
// reference stays good when more images are added, because the list holds pointers and the images
// themselves do not move.
TorxImage& AddPlainImage(TorxProject& project)
{
    project.images.push_back(std::make_unique<TorxImage>(&project));
    return *project.images.back();
}

TEST(SimpleSettings, ResetRestoresWhatSimpleModeAssumes)
{
    // Both states are needed because the expected batchAlign is the opposite of this flag: a
    // project whose automatic points are already done does not ask for another alignment.
    for (bool autoControlPointsDone : {false, true})
    {
        TorxProject p(false);
        TorxImage& image = AddPlainImage(p);
        image.ownLens = image.ownShift = image.ownShear = true;
        image.includeInStitch = image.includeInPreview = false;
        // The crop is the exception among the image values set here. The reset takes away the
        // image's own lens, shift and shear and includes it everywhere again, but its own crop has
        // to survive.
        image.ownCrop = true;
        p.simpleOptimizer = false;
        p.optimizer = 1;
        p.optimizeV = false;
        p.stitcher = 2;
        p.blender = 1;
        p.outputSettings.fastTransform = false;
        p.outputSettings.interpolator = 0;
        p.defaults.fit = false;
        p.defaults.projectFileNameMode = 1;
        p.honorExifOrientation = false;
        p.autoControlPointsDone = autoControlPointsDone;
        p.ResetToSimpleSettings();
        ExpectFields({FIELD(image, ownLens, 0), FIELD(image, ownShift, 0), FIELD(image, ownShear, 0),
                      FIELD(image, includeInStitch, 1), FIELD(image, includeInPreview, 1),
                      FIELD(image, ownCrop, 1), FIELD(p, simpleOptimizer, 1), FIELD(p, optimizer, 0),
                      FIELD(p, optimizeV, 1), FIELD(p, stitcher, 0), FIELD(p, blender, 0),
                      FIELD(p, outputSettings.fastTransform, 1), FIELD(p, outputSettings.interpolator, 3),
                      FIELD(p, defaults.fit, 1), FIELD(p, defaults.projectFileNameMode, 0),
                      FIELD(p, defaults.batchAlign, !autoControlPointsDone),
                      // With images the EXIF orientation stays as the user chose it.
                      FIELD(p, honorExifOrientation, 0)});
        EXPECT_EQ(p.GetLockCounts().writeDepth, 0);
    }
}

TEST(SimpleSettings, ResetWithoutImagesHonoursExifOrientation)
{
    TorxProject p(false);
    p.honorExifOrientation = false;
    // The spy starts after the flag has been changed, so it records only what the reset itself
    // causes.
    KeySpy spy(p);
    p.ResetToSimpleSettings();
    EXPECT_TRUE(p.honorExifOrientation);
    // Every other value is already the simple one, so only the orientation is heard.
    EXPECT_EQ(spy.keys, (std::vector<const void*>{&p.honorExifOrientation}));
}

// One field of the expected notification order, with the change that makes the source differ there.
struct NotifiedField
{
    // The address of the field inside the target project, which is what a listener receives.
    const void* key;
    // Makes the change in whichever project is passed in. The tests apply it to the source, so
    // that the copy finds a difference to the target in this field.
    std::function<void(TorxProject&)> differ;
};

// One overload for each field type in the list below, chosen by the type of the field. A new field
// of another type needs its own overload here. Changing a single member of a record is enough,
// since the whole record counts as different then.
void Differ(bool& value) { value = !value; }
void Differ(std::int32_t& value) { value += 1; }
void Differ(double& value) { value += 0.5; }
void Differ(wxString& value) { value += "x"; }
void Differ(std::vector<double>& value) { value.push_back(1); }
void Differ(TorxCropRect& value) { value.left += 0.1; }
void Differ(TorxJpegParams& value) { value.quality -= 1; }
void Differ(TorxTiffParams& value) { value.alpha += 1; }
void Differ(TorxPsdParams& value) { value.layout += 1; }
void Differ(TorxQtvrParams& value) { value.cubeFaceSize += 1; }
void Differ(TorxExrParams& value) { value.alpha += 1; }
void Differ(TorxToneMapSettings& value) { value.saturation += 1; }
void Differ(TorxFuseSettings& value) { value.darkerRange += 1; }

// The key of a field of target, and the change of the same field in another project.
template <class Field>
NotifiedField On(TorxProject& target, Field& field)
{
    // The distance from the start of the project to the field is the same in every TorxProject, so
    // it finds the matching field in the source. This works only for fields stored inside the
    // object itself. For an element of a vector, which lives in separate memory, the distance
    // would lead nowhere in another project.
    const std::ptrdiff_t offset = reinterpret_cast<char*>(&field) - reinterpret_cast<char*>(&target);
    // The distance is captured by value and the target is not, so the function can be kept and
    // applied to any project later.
    return {&field, [offset](TorxProject& source) { Differ(*reinterpret_cast<Field*>(reinterpret_cast<char*>(&source) + offset)); }};
}

// Notified whatever the source holds.
NotifiedField Always(const void* key)
{
    return {key, [](TorxProject&) {}};
}

// Lists the settings in the order in which a complete copy announces them, and serves both to make
// the source differ and to state the expected keys. The addresses belong to t, so the project must
// outlive the list. A setting added to the copy has to be entered at the position where it is
// notified.
std::vector<NotifiedField> CopyOrder(TorxProject& t)
{
    TorxOutputSettings& o = t.outputSettings;
    TorxHdrSettings& h = t.hdrSettings;
    TorxProjectDefaults& d = t.defaults;
    return {
        On(t, o.hfov), On(t, o.vfov), On(t, o.featherWidth), On(t, o.projection), On(t, o.panoramaToolsInterpolator),
        On(t, o.gamma), On(t, o.outputFile), On(t, o.fastTransform), On(t, o.outputFileType),
        On(t, o.panoramaToolsFileType), On(t, o.interpolator), On(t, o.cropLeft), On(t, o.cropRight), On(t, o.cropTop),
        On(t, o.cropBottom), On(t, o.rectCompressionX), On(t, o.rectCompressionY), On(t, o.cylindricalCompressionY),
        On(t, o.transverseCylindricalCompressionX), On(t, o.vedutismoCompressionX),
        On(t, o.transverseVedutismoCompressionY), On(t, o.stereographicCompression), On(t, o.rectifisheyeCompression),
        On(t, o.jpegParams), On(t, o.tiffParams), On(t, o.psdParams), On(t, o.qtvrParams),
        On(t, t.lens.hfov), On(t, t.lens.a), On(t, t.lens.b), On(t, t.lens.c), On(t, t.lens.focalLengthMultiplier),
        On(t, t.lens.lensType), On(t, t.lens.theoreticalHfov), On(t, t.shift.first), On(t, t.shift.second),
        On(t, t.shear.first), On(t, t.shear.second), On(t, t.crop),
        On(t, t.optimizeV), On(t, t.optimizeA), On(t, t.optimizeB), On(t, t.optimizeC), On(t, t.optimizeD),
        On(t, t.optimizeE), On(t, t.optimizeG), On(t, t.optimizeT),
        On(t, t.outputWidth), On(t, t.outputHeight), On(t, t.previewWidth), On(t, t.previewHeight),
        On(t, t.fixAspect), Always(&t.simpleOptimizer), On(t, t.colorReferenceImage), On(t, t.colorCorrection),
        On(t, t.colorCorrectionMode), On(t, t.morphData), On(t, t.morphMode), On(t, t.linkPitch), On(t, t.linkRoll),
        On(t, t.stitcher), On(t, t.blender), On(t, t.outputLayerMode), On(t, t.simpleProject), On(t, t.useExif),
        On(t, t.autoControlPointsDone), On(t, t.loadedFileVersion), On(t, t.hasBeenOptimized),
        On(t, t.templateApplied), On(t, t.honorExifOrientation),
        On(t, t.colorCorrectLayers), On(t, t.optimizer), On(t, h.enabled), On(t, h.outputHdrLayers),
        On(t, h.outputHdrBlendPlanes), On(t, h.outputHdrBlended), On(t, h.outputToneMapped), On(t, h.fileFormat),
        On(t, h.outputLayers), On(t, h.outputBlendPlanes), On(t, h.displayExposure), On(t, h.method),
        On(t, h.tiffParams), On(t, h.psdParams), On(t, h.toneMapSettings), On(t, h.fuseSettings), On(t, h.exrParams),
        On(t, t.resolution),
        On(t, t.vignettingParams), On(t, t.cameraCurveParams), On(t, t.wbExposure[0]), On(t, t.wbExposure[1]),
        On(t, t.wbExposure[2]), On(t, t.pmOptExposureMode), On(t, t.pmOptVignettingMode), On(t, t.pmOptWbMode),
        On(t, t.pmOptFlareMode), On(t, t.pmOptCameraCurveMode), On(t, t.exposureCorrection),
        On(t, d.generateControlPoints), On(t, d.optimize), On(t, d.optimizePrealign), On(t, d.straighten),
        On(t, d.fit), On(t, d.chooseProjection), On(t, d.setOptimumSize), On(t, d.limitSize), On(t, d.optimizeExposure),
        On(t, d.hdrDefaultLinkMode), On(t, d.hdrDoNotAsk), On(t, d.batchAlign), On(t, d.batchStitch),
        On(t, d.batchStitchOnlyIfControlPoints), On(t, d.projectFileNameMode), On(t, d.projectFileNameCustom),
        On(t, d.projectFolderMode), On(t, d.projectFolderCustom), On(t, d.panoramaFileNameMode),
        On(t, d.panoramaFileNameCustom), On(t, d.panoramaFolderMode), On(t, d.panoramaFolderCustom),
        On(t, d.useRelativeSourceImagePaths), On(t, d.optimizerAskReinitialize),
    };
}

std::vector<const void*> Keys(const std::vector<NotifiedField>& fields)
{
    std::vector<const void*> keys;
    for (const NotifiedField& field : fields)
        keys.push_back(field.key);
    return keys;
}

TEST(CopySettings, NotifiesEveryChangedFieldInOrder)
{
    TorxProject target(false);
    TorxProject source(false);
    const std::vector<NotifiedField> order = CopyOrder(target);
    // Every listed field now differs between the projects except simpleOptimizer, whose entry
    // changes nothing and which is expected all the same.
    for (const NotifiedField& field : order)
        field.differ(source);
    KeySpy spy(target);
    // With the second argument false this is a full copy and not a template, so history fields
    // such as loadedFileVersion are included. The third one being true brings the name of the
    // output file along.
    target.CopySettingsFrom(source, false, true);
    EXPECT_EQ(spy.keys, Keys(order));
    // The copy writes to the target and reads from the source, so both locks have to be free
    // afterwards. The depth counter for size updates must be back at zero too, or later size
    // changes would still be treated as part of the copy.
    EXPECT_EQ(target.GetLockCounts().writeDepth, 0);
    EXPECT_EQ(source.GetLockCounts().activeReaders, 0);
    EXPECT_EQ(target.sizeUpdateDepth, 0);
}

TEST(CopySettings, EqualProjectsNotifyNothing)
{
    TorxProject target(false);
    TorxProject source(false);
    for (TorxProject* p : {&target, &source})
    {
        // This has to be off for the test to be silent: when it is on in the source it is notified
        // even if the target has the same value. The two lines after it give a string and a vector
        // equal content in separate storage, so the comparison must go by content.
        p->simpleOptimizer = false;
        p->outputSettings.outputFile = "/p/out.jpg";
        p->vignettingParams = {0.5, 0.25};
    }
    KeySpy spy(target);
    target.CopySettingsFrom(source, false, true);
    // The parameter records are silent as well when they are equal. That differs from calling
    // Assign on the output settings directly, which announces its four records in any case.
    EXPECT_TRUE(spy.keys.empty());
}

TEST(CopySettings, SimpleOptimizerIsAlwaysFreshlyNotified)
{
    const struct
    {
        bool target;
        bool source;
        // The result follows the source alone: the key is heard when the source is on, whatever
        // the target held, and not when it is off. It is as if the target were switched off
        // silently before the new value is set. So true to true is notified and true to false is
        // not.
        bool notified;
    } cases[] = {{true, false, false}, {true, true, true}, {false, true, true}, {false, false, false}};
    for (const auto& c : cases)
    {
        TorxProject target(false);
        TorxProject source(false);
        target.simpleOptimizer = c.target;
        source.simpleOptimizer = c.source;
        KeySpy spy(target);
        target.CopySettingsFrom(source, false, true);
        EXPECT_EQ(target.simpleOptimizer, c.source);
        EXPECT_EQ(spy.keys == std::vector<const void*>{&target.simpleOptimizer}, c.notified) << c.target << c.source;
    }
}

TEST(CopySettings, TemplateLeavesHistoryAndTheTheoreticalFieldOfView)
{
    TorxProject target(false);
    TorxProject source(false);
    source.lens.theoreticalHfov = 60;
    source.autoControlPointsDone = true;
    source.loadedFileVersion = 30;
    // A new project starts with this flag on, so the source has to turn it off. Otherwise the
    // expected 1 in the target would not show whether the flag had been left alone.
    source.hasBeenOptimized = false;
    source.templateApplied = true;
    source.outputSettings.outputFile = "/t/theirs.jpg";
    target.outputSettings.outputFile = "/p/mine.jpg";
    target.CopySettingsFrom(source, true, false);
    // The expected numbers are the defaults of the untouched target, -1 for the theoretical field
    // of view and for the file version among them. None of the source's values set above may
    // appear.
    ExpectFields({FIELD(target, lens.theoreticalHfov, -1), FIELD(target, autoControlPointsDone, 0),
                  FIELD(target, loadedFileVersion, -1), FIELD(target, hasBeenOptimized, 1),
                  FIELD(target, templateApplied, 0)});
    EXPECT_EQ(target.outputSettings.outputFile, "/p/mine.jpg");
}

TEST(CopySettings, FromItselfReturnsAtOnce)
{
    TorxProject p(true);
    KeySpy spy(p);
    p.CopySettingsFrom(p, false, true);
    p.ApplyTemplate(p);
    EXPECT_TRUE(spy.keys.empty());
    EXPECT_EQ(p.GetLockCounts().writeDepth, 0);
}

TEST(CopySettings, CurveTablesAreShared)
{
    TorxProject target(false);
    TorxProject source(false);
    source.cameraCurveParams = {3.0, -0.2, 0.1};
    source.vignettingParams = {1.0, -0.3};
    // The tables are computed from the parameters, so they have to be updated after the parameters
    // are set and before the copy.
    source.UpdateResponseCurveTables();
    source.UpdateVignettingTable();
    target.CopySettingsFrom(source, false, false);
    // The target must refer to the very same table data and not merely to equal numbers, so a copy
    // neither duplicates nor recomputes the curves.
    EXPECT_TRUE(target.responseCurve.SharesWith(source.responseCurve));
    EXPECT_TRUE(target.inverseResponseCurve.SharesWith(source.inverseResponseCurve));
    EXPECT_TRUE(target.vignettingTable.SharesWith(source.vignettingTable));
}

TEST(CopySettings, FixedAspectSizesArriveAsInTheSource)
{
    TorxProject target(true);
    TorxProject source(false);
    // The sizes have the ratios 5:1 and 9:1. If setting the width made the target work out the
    // height from a fixed aspect, or the other way round, at least one of the four numbers would
    // come out different.
    source.outputWidth = 5000;
    source.outputHeight = 1000;
    source.previewWidth = 900;
    source.previewHeight = 100;
    target.CopySettingsFrom(source, false, false);
    ExpectFields({FIELD(target, outputWidth, 5000), FIELD(target, outputHeight, 1000),
                  FIELD(target, previewWidth, 900), FIELD(target, previewHeight, 100)});
}

TEST(ApplyTemplate, TakesSettingsAndImageValuesButKeepsThisProjectsFiles)
{
    // A project without images adopts the template's EXIF orientation, while one with images keeps
    // its own, because its pictures are already placed accordingly. The expected value of that
    // field is therefore withImages itself.
    for (bool withImages : {false, true})
    {
        TorxProject p(true);
        TorxProject t(false);
        if (withImages)
            for (int i = 0; i < 2; ++i)
            {
                TorxImage* image = p.AppendImage();
                image->fileName.Set(wxString::Format("/p/%d.jpg", i));
                image->width = 3000;
            }
        // The template has three images and the project at most two. Values are handed over by
        // position, yaw 10 to the first and 20 to the second. The third has no partner and must
        // not create an image, and an empty project stays empty.
        for (int i = 0; i < 3; ++i)
        {
            TorxImage* image = t.AppendImage();
            image->yaw = 10.0 * (i + 1);
            image->fileName.Set("/t/x.jpg");
            image->width = 100;
        }
        // Covers both kinds of lens: image 1 brings its own 33 degrees, and image 0 is on the
        // project lens and has to end up with the template's 77.
        t.images[1]->ownLens = true;
        t.images[1]->lens.hfov = 33;
        t.lens.hfov = 77;
        p.outputSettings.outputFile = "/p/mine.jpg";
        t.outputSettings.outputFile = "/t/theirs.jpg";
        p.loadedFileVersion = 12;
        t.loadedFileVersion = 30;
        p.honorExifOrientation = true;
        t.honorExifOrientation = false;
        p.hasBeenOptimized = true;
        // The template itself is not marked, so the mark found afterwards must have been set by
        // applying it and cannot have been copied.
        t.templateApplied = false;
        p.ApplyTemplate(t);
        ExpectFields({FIELD(p, hasBeenOptimized, 0), FIELD(p, templateApplied, 1), FIELD(p, loadedFileVersion, 12),
                      FIELD(p, honorExifOrientation, withImages), FIELD(p, lens.hfov, 77)});
        EXPECT_EQ(p.outputSettings.outputFile, "/p/mine.jpg");
        if (withImages)
        {
            ASSERT_EQ(p.images.size(), 2u);
            ExpectFields({FIELD(*p.images[0], yaw, 10), FIELD(*p.images[1], yaw, 20), FIELD(*p.images[0], lens.hfov, 77),
                          FIELD(*p.images[1], lens.hfov, 33), FIELD(*p.images[1], ownLens, 1),
                          FIELD(*p.images[1], width, 3000)});
            EXPECT_EQ(p.images[1]->fileName.Get(), "/p/1.jpg");
        }
        EXPECT_EQ(p.GetLockCounts().writeDepth, 0);
        EXPECT_EQ(t.GetLockCounts().activeReaders, 0);
    }
}

TEST(ApplyTemplate, CorrectsTheExtensionForTheTemplatesType)
{
    TorxProject p(false);
    TorxProject t(false);
    // The template brings type 1 but not its file name. The project's name stays, and only its
    // extension has to follow the new type, from .jpg to .tif.
    t.outputSettings.outputFileType = 1;
    p.outputSettings.outputFile = "/p/mine.jpg";
    p.ApplyTemplate(t);
    EXPECT_EQ(p.outputSettings.outputFile, "/p/mine.tif");
}

// A point with distinct values in every field.
TorxControlPoint Point(int image1, int image2, int x)
{
    // For x = 7 the numbers are 7, 8, 9 and 10 with type 7 % 3 = 1 and distance 3.5, so a mix-up
    // of two coordinates in a copy would be noticed.
    TorxControlPoint point = MakePoint(image1, image2, x, x + 1, x + 2, x + 3, x % 3);
    point.distance = x * 0.5;
    return point;
}

void FillSource(TorxProject& source)
{
    for (int i = 0; i < 4; ++i)
    {
        TorxImage* image = source.AppendImage();
        image->fileName.Set(wxString::Format("/s/%d.jpg", i));
        image->width = 1000 + i;
        image->height = 700 + i;
        image->yaw = 5.0 * i;
        image->metadata.iso = 100 * (i + 1);
    }
    // Images 2 and 3 are linked to the one before, which makes a chain of 1, 2 and 3. The copy has
    // to reproduce the links and not just the values.
    source.images[2]->linkToPrevious = true;
    source.images[3]->linkToPrevious = true;
    source.images[1]->ownLens = true;
    source.images[1]->lens.hfov = 21;
    // The order 7, 3, 9 is not sorted, so a copy that rearranged the points would fail. The image
    // pairs are 3-0, 3-0 and 1-2, all within the four images.
    for (int x : {7, 3, 9})
    {
        const TorxControlPoint point = Point(x % 4, (x + 1) % 4, x);
        source.AddControlPoint(&point);
    }
    source.hasBeenOptimized = false;
}

void ExpectSameImagesAndPoints(const TorxProject& copy, const TorxProject& source)
{
    // The sizes are checked first because the loop uses the same index in both lists. A failure
    // here leaves only this helper, and the calling test goes on.
    ASSERT_EQ(copy.images.size(), source.images.size());
    for (size_t i = 0; i < source.images.size(); ++i)
    {
        const TorxImage& a = *copy.images[i];
        const TorxImage& b = *source.images[i];
        EXPECT_EQ(a.fileName.Get(), b.fileName.Get()) << i;
        ExpectFields({FIELD(a, width, b.width), FIELD(a, height, b.height), FIELD(a, yaw, b.yaw),
                      FIELD(a, linkToPrevious, b.linkToPrevious), FIELD(a, ownLens, b.ownLens),
                      FIELD(a, lens.hfov, b.lens.hfov), FIELD(a, metadata.iso, b.metadata.iso)});
    }
    ASSERT_EQ(copy.controlPoints.size(), source.controlPoints.size());
    for (size_t i = 0; i < source.controlPoints.size(); ++i)
        EXPECT_EQ(*copy.controlPoints[i], *source.controlPoints[i]) << i;
}

TEST(ProjectAssignment, CopiesImagesLinksAndPointsWithTwoEventsZero)
{
    TorxProject source(false);
    FillSource(source);
    TorxProject copy(false);
    // The copy starts with more images than the source, linked in one chain, and with a point
    // between images 4 and 5. Neither of these images exists after the assignment, so old images,
    // links and points all have to go.
    for (int i = 0; i < 6; ++i)
        copy.AppendImage()->linkToPrevious = i > 0;
    const TorxControlPoint stale = Point(4, 5, 1);
    copy.AddControlPoint(&stale);
    EventRecorder recorder(copy, true);
    copy = source;
    ExpectSameImagesAndPoints(copy, source);
    EXPECT_FALSE(copy.hasBeenOptimized);
    // Removing six images and a point and adding four images and three points must not be reported
    // one by one. Listeners get just two general events, and the suspend count below must return
    // to zero so that later changes are heard again.
    EXPECT_EQ(recorder.events, (StructureEvents{{0, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(copy.structureSuspendCount, 0);
    EXPECT_EQ(copy.GetLockCounts().writeDepth, 0);
}

TEST(ProjectAssignment, LiveProjectTakesTheSameValues)
{
    TorxProject source(false);
    FillSource(source);
    // FillSource leaves this flag off. The live project must end up with it on, after all its
    // images and points have been exchanged.
    source.hasBeenOptimized = true;
    source.lens.hfov = 64;
    // Brings the 64 degrees to the source's images on the project lens, since the comparison looks
    // at the lens of each image and not only at that of the project.
    source.SyncLinkedImageValues();
    TorxProject live(true);
    for (int i = 0; i < 2; ++i)
        live.AppendImage();
    live = source;
    ExpectSameImagesAndPoints(live, source);
    EXPECT_TRUE(live.hasBeenOptimized);
    EXPECT_EQ(live.images[0]->lens.hfov, 64);
}

TEST(ProjectAssignment, FromItselfChangesNothing)
{
    TorxProject p(false);
    FillSource(p);
    EventRecorder recorder(p, true);
    TorxProject& same = p;
    p = same;
    // An assignment that emptied the target before reading the source would lose all four images
    // and three points here.
    EXPECT_EQ(p.images.size(), 4u);
    EXPECT_EQ(p.controlPoints.size(), 3u);
    EXPECT_TRUE(recorder.events.empty());
}

// Throws once it is armed and the named field changes.
struct ThrowingListener
{
    const void* field = nullptr;
    static void OnChanged(void* self, const void* key)
    {
        // A listener that is not armed has a null field. Without the first condition a
        // notification with a null key would match it and throw.
        if (key && key == static_cast<ThrowingListener*>(self)->field)
            throw TvkException("listener");
    }
};

TEST(ProjectAssignment, ThrowingListenerLeavesNotificationsResumedAndLocksReleased)
{
    TorxProject source(false);
    FillSource(source);
    TorxProject live(true);
    live.AppendImage();
    const TorxControlPoint point = Point(0, 0, 0);
    live.AddControlPoint(&point);
    // Set after the point has been added, so that the flag is certainly on when the assignment
    // begins. Only then does removing the old point change it and trigger the listener in the
    // middle of the exchange.
    live.hasBeenOptimized = true;
    source.hasBeenOptimized = true;
    ThrowingListener listener{&live.hasBeenOptimized};
    live.AddListener(&live.hasBeenOptimized, &ThrowingListener::OnChanged, &listener);
    // Removing the old points clears hasBeenOptimized of the live project.
    EXPECT_EQ(ThrownMessage([&] { live = source; }), "listener");
    // The exception leaves while structure events are suspended and locks are held. The project
    // can be used afterwards only if all of that is undone on the way out.
    EXPECT_EQ(live.structureSuspendCount, 0);
    EXPECT_EQ(live.GetLockCounts().writeDepth, 0);
    EXPECT_EQ(source.GetLockCounts().activeReaders, 0);
    // The listener is declared after the project and is destroyed first, so it is taken off here
    // before the project could call it through a stale pointer.
    live.RemoveListener(&live.hasBeenOptimized, &ThrowingListener::OnChanged, &listener);
}
}
