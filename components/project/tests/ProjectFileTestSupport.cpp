// Generated projects and the field-by-field comparison of the project-file tests.
#include "ProjectFileTestSupport.h"

#include "TorxOutputFileTypes.h"
#include "TorxProjectionTable.h"
#include "TorxValueRanges.h"
#include "TvkFieldOfView.h"

namespace
{
// The value, or the field's limit with its sign where the value lies beyond: the limits of
// the reader themselves read back.
double Within(double value, TorxRangedField field)
{
    // Only the maximum is looked up, so the range is taken as symmetric around zero. With a limit
    // of 10, -2.5 stays as it is, 1e300 becomes 10 and -1e300 would become -10.
    const double limit = RangeOf(field).maximum;
    return std::fabs(value) <= limit ? value : std::copysign(limit, value);
}

// A field of view beyond the projection's limit brought back as the project's own reaction
// does.
double WithinFovLimit(double fov, TvkWarpProjection code, bool vertical)
{
    // GetFovLimits fills all four values; resetValue is needed for the call alone. A field of view
    // equal to the maximum is replaced too when maximumAllowed is false: with a maximum of 180
    // that is not allowed itself, 180 becomes the usable value while 179.9 stays.
    double maximum = 0, usable = 0, resetValue = 0;
    bool maximumAllowed = false;
    GetFovLimits(code, vertical, maximum, maximumAllowed, usable, resetValue);
    return fov > maximum || (fov == maximum && !maximumAllowed) ? usable : fov;
}

// A fraction of at least 0 and below 0.5 whose text reads back.
double Fraction(double value)
{
    // The sign is dropped first, because fmod keeps the sign of its first argument. -2.75 gives
    // 0.25 and 1.5 gives 0. The values of ProjectRandom::Double are whole numbers divided by a
    // power of two, so the remainder is exact.
    return std::fmod(std::fabs(value), 0.5);
}

// Serves the project's lens and the lenses that images own. It leaves theoreticalHfov and
// focalLengthMultiplier alone; GenerateProject sets these two for the project's lens.
void GenerateLens(ProjectRandom& random, TorxLensParams& lens)
{
    // Tenths of a degree from 0.1 to 360. This is a first draw that may be too wide for the lens
    // type, which is not known yet.
    lens.hfov = random.Int(1, 3600) / 10.0;
    lens.a = Within(random.AnyDouble(), TorxRangedField::LensCoefficient);
    lens.b = Within(random.AnyDouble(), TorxRangedField::LensCoefficient);
    lens.c = Within(random.AnyDouble(), TorxRangedField::LensCoefficient);
    lens.lensType = random.Int(0, 4);
    // Has to follow the draw of lensType, since the limit depends on it. An angle left above the
    // limit would be changed by the project and then differ after reading.
    lens.hfov = WithinFovLimit(lens.hfov, ToWarperLensType(lens.lensType), false);
}

// A shift or shear within what the reader takes.
TorxParamPair GeneratePair(ProjectRandom& random, TorxRangedField field)
{
    const double first = Within(random.AnyDouble(), field);
    return {first, Within(random.AnyDouble(), field)};
}

void GenerateCrop(ProjectRandom& random, TorxCropRect& crop)
{
    // The edges are drawn independently, so left may lie beyond right; the file has to keep the
    // numbers, not a sensible crop. A whole number divided by 1000 is the double nearest to its
    // short decimal text, so 0.123 reads back to the same value.
    crop.enabled = random.Bool();
    for (double* edge : {&crop.left, &crop.right, &crop.top, &crop.bottom, &crop.centerX, &crop.centerY, &crop.radius})
        *edge = random.Int(0, 1000) / 1000.0;
}

void GenerateMetadata(ProjectRandom& random, TorxImageMetadata& m)
{
    // Each number here has a short decimal text or is an exact binary fraction: apertures in
    // tenths from 1 to 22, exposure times from 1 down to 1/8192, bias in quarters from -2 to 2.
    m.aperture = random.Int(10, 220) / 10.0;
    m.exposureTime = 1.0 / (1 << random.Int(0, 13));
    m.iso = random.Int(50, 6400);
    m.exposureBias = random.Int(-8, 8) / 4.0;
    // Whole seconds between 1971 and 2100, or none.
    m.captureTime = random.Bool() ? -1 : static_cast<std::int64_t>(random.Int(1, 2000000)) * 2048 * 1000;
    m.pixelFormat = TvkPixelFormat(random.Int(1, 4), static_cast<TvkPixelDataType>(random.Int(0, 2)));
    m.whiteBalance = random.Int(-1, 1);
    m.colorSpace = random.Bool() ? -1 : 65535;
    m.interoperability = random.Bool() ? 3 : 98;
    m.gpsLatitudeValid = random.Bool();
    // A coordinate without its valid flag stays 0. CompareMetadata compares the number whatever
    // the flag says, so a random value here would be reported if the file left it out. Longitude
    // and altitude follow the same rule.
    m.gpsLatitude = m.gpsLatitudeValid ? random.Int(-900000, 900000) / 10000.0 : 0.0;
    m.gpsLongitudeValid = random.Bool();
    m.gpsLongitude = m.gpsLongitudeValid ? random.Int(-1800000, 1800000) / 10000.0 : 0.0;
    m.gpsAltitudeValid = random.Bool();
    m.gpsAltitude = m.gpsAltitudeValid ? random.Double() : 0.0;
    m.linear = random.Bool();
    m.focalLength = random.Int(-1, 600);
}

void GenerateImage(ProjectRandom& random, TorxImage& image, int index)
{
    // The path mixes a non-ASCII folder, blanks and the # with which directive lines begin, so the
    // name must survive quoting and UTF-8. The index keeps the names within a project distinct.
    image.fileName.Set(wxString::Format(U("/photos/行%d/IMG #%d %d.jpg"), random.Int(0, 2), index, random.Int(0, 99)));
    image.width = random.Int(1, 8000);
    image.height = random.Int(1, 8000);
    GenerateMetadata(random, image.metadata);
    image.yaw = random.AnyDouble();
    image.pitch = random.AnyDouble();
    image.roll = random.AnyDouble();
    // Lens values are drawn only for an image that owns its lens, while shift, shear and crop
    // below get values whatever their flag says.
    image.ownLens = random.Bool();
    if (image.ownLens)
        GenerateLens(random, image.lens);
    image.ownShift = random.Bool();
    image.shift = GeneratePair(random, TorxRangedField::LensShift);
    image.ownShear = random.Bool();
    image.shear = GeneratePair(random, TorxRangedField::LensShear);
    image.ownCrop = random.Bool();
    GenerateCrop(random, image.crop);
    for (double& value : image.viewpoint)
        value = random.AnyDouble();
    // The file keeps lens, shift and shear flags only with the image's own values.
    for (bool* flag : {&image.optimizeY, &image.optimizeP, &image.optimizeR, &image.optimizeViewpoint})
        *flag = random.Bool();
    // The && skips the draw when the image has no lens of its own, so the number of draws depends
    // on earlier results. Adding, removing or moving a draw anywhere changes every value generated
    // after it for the same start value.
    for (bool* flag : {&image.optimizeV, &image.optimizeA, &image.optimizeB, &image.optimizeC})
        *flag = image.ownLens && random.Bool();
    for (bool* flag : {&image.optimizeD, &image.optimizeE})
        *flag = image.ownShift && random.Bool();
    for (bool* flag : {&image.optimizeG, &image.optimizeT})
        *flag = image.ownShear && random.Bool();
    image.useControlPoints = random.Bool();
    image.includeInPreview = random.Bool();
    image.includeInStitch = random.Bool();
    // The first image has no previous one to link to, so its flag stays false.
    image.linkToPrevious = index > 0 && random.Bool();
    image.rotation = random.Int(0, 4);
    // Double gives negative numbers as well; a weight is kept at 0 or above.
    image.blendWeight = std::fabs(random.Double());
    for (double& value : image.exposureParams)
        value = random.AnyDouble();
    image.usePhotometric = random.Bool();
}

void GenerateOutput(ProjectRandom& random, TorxProject& p)
{
    TorxOutputSettings& o = p.outputSettings;
    o.outputFile = random.Bool() ? wxString() : U("/输出/pano #1.jpg");
    o.hfov = random.Int(1, 3600) / 10.0;
    o.vfov = random.Int(1, 1800) / 10.0;
    o.featherWidth = random.Int(0, 500);
    // Drawn between the raw angles and their limits, because the limits for width and height both
    // depend on the projection.
    o.projection = random.Int(0, 12);
    o.hfov = WithinFovLimit(o.hfov, ToWarperProjection(o.projection), false);
    o.vfov = WithinFovLimit(o.vfov, ToWarperProjection(o.projection), true);
    // Decides which file type is drawn below. With 2 it is the panorama tools type, and
    // outputFileType and outputLayerMode stay untouched; with 0 or 1 it is the other way round.
    p.stitcher = random.Int(0, 2);
    // The p line names the type of the stitcher in use only.
    if (p.stitcher == 2)
        o.panoramaToolsFileType = random.Int(0, 11);
    else
    {
        o.outputFileType = random.Int(0, 4);
        p.outputLayerMode = random.Int(0, 2);
    }
    o.panoramaToolsInterpolator = random.Int(0, 23);
    o.interpolator = random.Int(0, 4);
    o.gamma = random.Double();
    o.fastTransform = random.Bool();
    o.jpegParams = {random.Bool(), random.Int(0, 100)};
    o.tiffParams = {random.Int(0, 2), random.Int(0, 2), random.Int(0, 3)};
    // Here packing and depth combine freely; the restriction on float files in GenerateHdr applies
    // to the HDR settings alone.
    o.psdParams = {random.Int(0, 1), random.Int(0, 2), random.Int(0, 1)};
    o.qtvrParams.windowWidth = random.Int(100, 2000);
    o.qtvrParams.autoCubeFaceSize = random.Bool();
    o.qtvrParams.initialFov = random.Double();
    // Left and top stay below 0.5 while right and bottom stay above it, so the crop has a positive
    // size whatever is drawn. Draws of 2.25 and -0.75, for example, give 0.25 and 1 - 0.25 = 0.75.
    o.cropLeft = Fraction(random.Double());
    o.cropRight = 1 - Fraction(random.Double());
    o.cropTop = Fraction(random.Double());
    o.cropBottom = 1 - Fraction(random.Double());
    for (double* value : {&o.rectCompressionX, &o.rectCompressionY, &o.cylindricalCompressionY,
                          &o.transverseCylindricalCompressionX, &o.vedutismoCompressionX,
                          &o.transverseVedutismoCompressionY, &o.stereographicCompression,
                          &o.rectifisheyeCompression})
        *value = random.AnyDouble();
}

void GenerateHdr(ProjectRandom& random, TorxHdrSettings& hdr)
{
    for (bool* flag : {&hdr.enabled, &hdr.outputHdrLayers, &hdr.outputHdrBlendPlanes, &hdr.outputHdrBlended,
                       &hdr.outputToneMapped, &hdr.outputLayers, &hdr.outputBlendPlanes})
        *flag = random.Bool();
    hdr.fileFormat = random.Int(0, 4);
    hdr.method = random.Int(0, 1);
    // One particular combination is forced in half of the projects. Left to the free draw it would
    // come up in 1 of 3 * 3 * 4 = 36 cases.
    hdr.tiffParams = random.Bool() ? TorxTiffParams{2, 2, 0} : TorxTiffParams{random.Int(0, 2), random.Int(0, 2), random.Int(0, 3)};
    // Packing with depth 2 is taken out again below, because it does not come back unchanged;
    // APackedFloatPsdComesBackUnpackedWithTheNewProjectsLayout covers that case by itself.
    hdr.psdParams = {random.Int(0, 1), random.Int(0, 2), random.Int(0, 1)};
    // A float PSD is never packed.
    if (hdr.psdParams.depth == 2)
        hdr.psdParams.compression = 0;
    hdr.exrParams.alpha = random.Int(0, 1);
    hdr.toneMapSettings.compressionStrength = random.Double();
    hdr.toneMapSettings.dynamicRadius = random.Bool();
    hdr.toneMapSettings.projection = random.Int(0, 12);
    hdr.fuseSettings.wellExposedMean = random.Double();
    hdr.fuseSettings.darkerRange = random.Double();
}

void GenerateDefaults(ProjectRandom& random, TorxProjectDefaults& d)
{
    for (bool* flag : {&d.generateControlPoints, &d.optimize, &d.optimizePrealign, &d.straighten, &d.fit,
                       &d.chooseProjection, &d.setOptimumSize, &d.optimizeExposure, &d.hdrDoNotAsk, &d.batchAlign,
                       &d.batchStitch, &d.batchStitchOnlyIfControlPoints, &d.useRelativeSourceImagePaths,
                       &d.optimizerAskReinitialize})
        *flag = random.Bool();
    // May be negative, zero or fractional; the test asks for the same number back, not for a
    // usable limit.
    d.limitSize = random.Double();
    d.hdrDefaultLinkMode = random.Int(0, 2);
    d.projectFileNameMode = random.Int(0, 1);
    d.projectFolderMode = random.Int(0, 1);
    d.panoramaFileNameMode = random.Int(0, 1);
    d.panoramaFolderMode = random.Int(0, 2);
    // The blanks at both ends are part of the value, so a reader that trims it would fail the
    // comparison, as would one that stops at the #.
    d.projectFileNameCustom = U(" 全景 #1 ");
    d.projectFolderCustom = random.Bool() ? wxString() : "/custom/folder";
    d.panoramaFileNameCustom = U("名'称");
    // The value starts with two backslashes and has a third one inside. It checks that the text is
    // neither shortened nor doubled on its way through the file.
    d.panoramaFolderCustom = "\\\\server\\share";
}

void GeneratePoints(ProjectRandom& random, TorxProject& p)
{
    // The images must exist before this runs, since the points refer to them by index. Without
    // images there is no valid index, and Int(0, -1) would break the precondition of
    // uniform_int_distribution.
    const int count = static_cast<int>(p.images.size());
    if (count == 0)
        return;
    for (int i = random.Int(0, 12); i > 0; --i)
    {
        TorxControlPoint point;
        // Both indices come from the full range, so a point may join an image with itself.
        point.image1 = random.Int(0, count - 1);
        point.image2 = random.Int(0, count - 1);
        // Positions are not tied to the size of the image: they may be negative or lie beyond its
        // edge, and have to be kept all the same.
        point.x1 = random.Int(-100, 8000);
        point.y1 = random.Int(-100, 8000);
        point.x2 = random.Int(-100, 8000);
        point.y2 = random.Int(-100, 8000);
        point.type = random.Int(0, 5);
        point.distance = random.Bool() ? -1.0 : random.AnyDouble();
        point.active = random.Bool();
        point.morph = random.Bool();
        p.AddControlPoint(&point);
    }
}

// Adds the name when the two values differ and does nothing otherwise, so one run collects all
// differences instead of stopping at the first.
template <class Value>
void Compare(std::vector<std::string>& differences, const std::string& name, const Value& a, const Value& b)
{
    // Plain numbers count as equal when both are NaN, and 0.0 equals -0.0. Lists and records take
    // the other branch and rely on their own ==, so a NaN inside a std::vector would be reported
    // as a difference.
    if constexpr (std::is_floating_point_v<Value>)
    {
        if (a == b || (std::isnan(a) && std::isnan(b)))
            return;
    }
    else if (a == b)
        return;
    differences.push_back(name);
}

// Expects d, prefix, a and b under exactly these names where it is used, with prefix a std::string
// so that the field name can be appended. With the prefix "images[0].lens." COMPARE(hfov) reports
// "images[0].lens.hfov".
#define COMPARE(field) Compare(d, prefix + #field, a.field, b.field)

// Shared by the project's lens and the lens of each image; the prefix tells them apart in the
// result. As in the other comparisons, a new field has to be added by hand, or its loss in the
// file goes unnoticed here.
void CompareLens(std::vector<std::string>& d, const std::string& prefix, const TorxLensParams& a,
                 const TorxLensParams& b)
{
    COMPARE(hfov);
    COMPARE(theoreticalHfov);
    // Expands to a.a and b.a, the coefficient a of either lens; the next line likewise compares
    // a.b with b.b.
    COMPARE(a);
    COMPARE(b);
    COMPARE(c);
    COMPARE(lensType);
    COMPARE(focalLengthMultiplier);
}

void CompareMetadata(std::vector<std::string>& d, const std::string& prefix, const TorxImageMetadata& a,
                     const TorxImageMetadata& b)
{
    COMPARE(aperture);
    COMPARE(exposureTime);
    COMPARE(iso);
    COMPARE(exposureBias);
    COMPARE(captureTime);
    COMPARE(pixelFormat);
    COMPARE(whiteBalance);
    COMPARE(colorSpace);
    COMPARE(interoperability);
    COMPARE(gpsLongitude);
    COMPARE(gpsLongitudeValid);
    COMPARE(gpsLatitude);
    COMPARE(gpsLatitudeValid);
    COMPARE(gpsAltitude);
    COMPARE(gpsAltitudeValid);
    COMPARE(linear);
    COMPARE(focalLength);
}

void CompareImage(std::vector<std::string>& d, const std::string& prefix, const TorxImage& a, const TorxImage& b)
{
    // Written out because the name is reached through Get, which COMPARE cannot express while
    // reporting the plain field name.
    Compare(d, prefix + "fileName", a.fileName.Get(), b.fileName.Get());
    CompareMetadata(d, prefix + "metadata.", a.metadata, b.metadata);
    COMPARE(width);
    COMPARE(height);
    COMPARE(yaw);
    COMPARE(pitch);
    COMPARE(roll);
    // Compared even where ownLens is false, so an image that uses the project's lens must end up
    // with the same values in its own record too.
    CompareLens(d, prefix + "lens.", a.lens, b.lens);
    COMPARE(ownLens);
    COMPARE(shift);
    COMPARE(ownShift);
    COMPARE(shear);
    COMPARE(ownShear);
    COMPARE(crop);
    COMPARE(ownCrop);
    COMPARE(viewpoint);
    COMPARE(optimizeY);
    COMPARE(optimizeP);
    COMPARE(optimizeR);
    COMPARE(optimizeV);
    COMPARE(optimizeA);
    COMPARE(optimizeB);
    COMPARE(optimizeC);
    COMPARE(optimizeD);
    COMPARE(optimizeE);
    COMPARE(optimizeG);
    COMPARE(optimizeT);
    COMPARE(optimizeViewpoint);
    COMPARE(useControlPoints);
    COMPARE(includeInPreview);
    COMPARE(includeInStitch);
    COMPARE(linkToPrevious);
    COMPARE(rotation);
    COMPARE(blendWeight);
    COMPARE(exposureParams);
    COMPARE(usePhotometric);
}

void CompareOutput(std::vector<std::string>& d, const std::string& prefix, const TorxOutputSettings& a,
                   const TorxOutputSettings& b)
{
    COMPARE(outputFile);
    COMPARE(hfov);
    COMPARE(vfov);
    COMPARE(featherWidth);
    COMPARE(projection);
    COMPARE(panoramaToolsFileType);
    COMPARE(panoramaToolsInterpolator);
    COMPARE(interpolator);
    COMPARE(gamma);
    COMPARE(fastTransform);
    COMPARE(outputFileType);
    COMPARE(jpegParams);
    COMPARE(tiffParams);
    COMPARE(psdParams);
    // Compared as a whole, so a difference in any member its == looks at is reported under this
    // one name.
    COMPARE(qtvrParams);
    COMPARE(cropLeft);
    COMPARE(cropRight);
    COMPARE(cropTop);
    COMPARE(cropBottom);
    COMPARE(rectCompressionX);
    COMPARE(rectCompressionY);
    COMPARE(cylindricalCompressionY);
    COMPARE(transverseCylindricalCompressionX);
    COMPARE(vedutismoCompressionX);
    COMPARE(transverseVedutismoCompressionY);
    COMPARE(stereographicCompression);
    COMPARE(rectifisheyeCompression);
}

void CompareHdr(std::vector<std::string>& d, const std::string& prefix, const TorxHdrSettings& a,
                const TorxHdrSettings& b)
{
    COMPARE(enabled);
    COMPARE(outputHdrLayers);
    COMPARE(outputHdrBlendPlanes);
    COMPARE(outputHdrBlended);
    COMPARE(outputToneMapped);
    COMPARE(outputLayers);
    COMPARE(outputBlendPlanes);
    COMPARE(fileFormat);
    COMPARE(tiffParams);
    COMPARE(psdParams);
    COMPARE(exrParams);
    // GenerateHdr does not vary this value; the line notices a reader that changes it.
    COMPARE(displayExposure);
    COMPARE(toneMapSettings);
    COMPARE(method);
    COMPARE(fuseSettings);
}

void CompareDefaults(std::vector<std::string>& d, const std::string& prefix, const TorxProjectDefaults& a,
                     const TorxProjectDefaults& b)
{
    COMPARE(generateControlPoints);
    COMPARE(optimize);
    COMPARE(optimizePrealign);
    COMPARE(straighten);
    COMPARE(fit);
    COMPARE(chooseProjection);
    COMPARE(setOptimumSize);
    COMPARE(limitSize);
    COMPARE(optimizeExposure);
    COMPARE(hdrDefaultLinkMode);
    COMPARE(hdrDoNotAsk);
    COMPARE(batchAlign);
    COMPARE(batchStitch);
    COMPARE(batchStitchOnlyIfControlPoints);
    COMPARE(projectFileNameMode);
    COMPARE(projectFileNameCustom);
    COMPARE(projectFolderMode);
    COMPARE(projectFolderCustom);
    COMPARE(panoramaFileNameMode);
    COMPARE(panoramaFileNameCustom);
    COMPARE(panoramaFolderMode);
    COMPARE(panoramaFolderCustom);
    COMPARE(useRelativeSourceImagePaths);
    COMPARE(optimizerAskReinitialize);
}
}

// The same start value gives the same project with a given standard library, because all values
// come from one generator in a fixed order. Images come before points and the colour reference,
// which need their number, and the steps that depend on the finished project come last.
void GenerateProject(TorxProject& p, unsigned start)
{
    ProjectRandom random(start);
    // Lives until the function returns, so all changes below are made within one write on the
    // project.
    TbqUpdateLocker write(&p);
    GenerateLens(random, p.lens);
    // Set after GenerateLens, which does not touch it; -1 stands in for a value in about half of
    // the projects.
    p.lens.theoreticalHfov = random.Bool() ? -1.0 : random.Double();
    p.lens.focalLengthMultiplier = random.Int(1, 80) / 10.0;
    p.shift = GeneratePair(random, TorxRangedField::LensShift);
    p.shear = GeneratePair(random, TorxRangedField::LensShear);
    GenerateCrop(random, p.crop);
    for (bool* flag : {&p.optimizeV, &p.optimizeA, &p.optimizeB, &p.optimizeC, &p.optimizeD, &p.optimizeE,
                       &p.optimizeG, &p.optimizeT})
        *flag = random.Bool();
    p.previewWidth = random.Int(1, 4000);
    p.previewHeight = random.Int(1, 4000);
    p.outputWidth = random.Int(1, 40000);
    p.outputHeight = random.Int(1, 40000);
    p.fixAspect = random.Bool();
    // A new project has true here, so the reader must really set the value and cannot pass by
    // leaving it alone.
    p.simpleOptimizer = false;
    p.hasBeenOptimized = random.Bool();
    p.morphMode = random.Int(0, 3);
    p.linkPitch = random.Bool();
    p.linkRoll = random.Bool();
    p.blender = random.Int(0, 2);
    p.autoControlPointsDone = random.Bool();
    p.templateApplied = random.Bool();
    // The version that project files carry in this test suite. A new project has -1, and reading
    // replaces it, so the original needs the number in advance to compare equal.
    p.loadedFileVersion = 31;
    p.colorCorrectLayers = random.Bool();
    p.optimizer = random.Int(0, 1);
    p.useExif = random.Bool();
    p.resolution = random.Int(1, 2400);
    // Emptied first, or the draws would be added to the values already there. The vignetting list
    // may stay empty with 0 to 4 values, while the camera curve gets at least one of up to 5.
    p.vignettingParams.clear();
    for (int i = random.Int(0, 4); i > 0; --i)
        p.vignettingParams.push_back(random.AnyDouble());
    p.cameraCurveParams.clear();
    for (int i = random.Int(1, 5); i > 0; --i)
        p.cameraCurveParams.push_back(random.AnyDouble());
    for (double& value : p.wbExposure)
        value = random.AnyDouble();
    p.pmOptExposureMode = random.Int(0, 4);
    p.pmOptVignettingMode = random.Int(0, 2);
    p.pmOptWbMode = random.Int(0, 3);
    p.pmOptFlareMode = random.Int(0, 2);
    p.pmOptCameraCurveMode = random.Int(0, 2);
    p.exposureCorrection = random.Bool();
    p.honorExifOrientation = random.Bool();
    GenerateOutput(random, p);
    GenerateHdr(random, p.hdrSettings);
    GenerateDefaults(random, p.defaults);
    // Zero images is a valid draw: it gives a project without points and with colour reference 0.
    const int count = random.Int(0, 6);
    for (int index = 0; index < count; ++index)
        GenerateImage(random, *p.AppendImage(), index);
    GeneratePoints(random, p);
    // Drawn once the images exist, as the reference is an index among them. Without correction or
    // without images it is 0, the value the reader gives, and not the -1 of a new project.
    p.colorCorrection = random.Bool();
    p.colorCorrectionMode = p.colorCorrection ? random.Int(0, 2) : 0;
    // The reference the file keeps: an image that exists, or none.
    p.colorReferenceImage = p.colorCorrection && count > 0 ? random.Int(0, count - 1) : 0;
    // Runs after all images have their values and link flags; called earlier, it would miss what
    // is drawn later.
    p.SyncLinkedImageValues();
    // Comes last because UsesAdvancedSettings judges the settings drawn above. A project that uses
    // any of them is not marked as simple.
    p.simpleProject = random.Bool() && !p.UsesAdvancedSettings();
}

// Listeners, curve tables and locks are left out, which lets a live project compare equal to a
// plain one. An empty result means that no compared field differs.
std::vector<std::string> DifferingFields(const TorxProject& a, const TorxProject& b)
{
    std::vector<std::string> d;
    // Empty, as the project's own fields are reported by their bare names; COMPARE needs a
    // variable of this name.
    std::string prefix;
    Compare(d, "images.size", a.images.size(), b.images.size());
    Compare(d, "controlPoints.size", a.controlPoints.size(), b.controlPoints.size());
    // Stops at the shorter list. With 3 images against 2, the result holds "images.size" and the
    // differences of the first two, and nothing is read past the end.
    for (size_t i = 0; i < std::min(a.images.size(), b.images.size()); ++i)
        CompareImage(d, "images[" + std::to_string(i) + "].", *a.images[i], *b.images[i]);
    // Points are compared as a whole, so the result names the index of a differing point but not
    // the member.
    for (size_t i = 0; i < std::min(a.controlPoints.size(), b.controlPoints.size()); ++i)
        Compare(d, "controlPoints[" + std::to_string(i) + "]", *a.controlPoints[i], *b.controlPoints[i]);
    // GenerateProject leaves this alone, so the line checks that reading adds nothing to it.
    COMPARE(morphData);
    CompareOutput(d, "outputSettings.", a.outputSettings, b.outputSettings);
    CompareLens(d, "lens.", a.lens, b.lens);
    COMPARE(shift);
    COMPARE(shear);
    COMPARE(crop);
    COMPARE(optimizeV);
    COMPARE(optimizeA);
    COMPARE(optimizeB);
    COMPARE(optimizeC);
    COMPARE(optimizeD);
    COMPARE(optimizeE);
    COMPARE(optimizeG);
    COMPARE(optimizeT);
    COMPARE(previewWidth);
    COMPARE(previewHeight);
    COMPARE(outputWidth);
    COMPARE(outputHeight);
    COMPARE(fixAspect);
    COMPARE(simpleOptimizer);
    COMPARE(colorReferenceImage);
    COMPARE(colorCorrection);
    COMPARE(colorCorrectionMode);
    COMPARE(hasBeenOptimized);
    COMPARE(morphMode);
    COMPARE(linkPitch);
    COMPARE(linkRoll);
    COMPARE(stitcher);
    COMPARE(blender);
    COMPARE(outputLayerMode);
    COMPARE(simpleProject);
    COMPARE(autoControlPointsDone);
    COMPARE(templateApplied);
    COMPARE(loadedFileVersion);
    COMPARE(colorCorrectLayers);
    COMPARE(optimizer);
    COMPARE(useExif);
    CompareHdr(d, "hdrSettings.", a.hdrSettings, b.hdrSettings);
    COMPARE(resolution);
    COMPARE(vignettingParams);
    COMPARE(cameraCurveParams);
    COMPARE(wbExposure);
    COMPARE(pmOptExposureMode);
    COMPARE(pmOptVignettingMode);
    COMPARE(pmOptWbMode);
    COMPARE(pmOptFlareMode);
    COMPARE(pmOptCameraCurveMode);
    COMPARE(exposureCorrection);
    CompareDefaults(d, "defaults.", a.defaults, b.defaults);
    COMPARE(honorExifOrientation);
    return d;
}
