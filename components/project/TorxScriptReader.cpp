// The reader of project files and Panorama Tools scripts: the resets before the first line,
// the dispatch of every line, and the conversions after the last one.
#include "TorxScriptReader.h"

#include "TbqFileSystem.h"
#include "TbqNumberText.h"
#include "TbqPaths.h"
#include "TbqStringSplitting.h"
#include "TbqTextFiles.h"
#include "TorxImageInfo.h"
#include "TorxModeWords.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TvkEmorResponse.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <sys/stat.h>


namespace
{
// Reads a project file or script in three stages: values the text may leave out are reset, each
// line goes through ReadOneLine, and checks, collected lists and version conversions follow the
// last line. The line handlers gather in the reader's members what can be judged only when all
// images and points are known. The order of the last stage matters, because later steps use
// earlier results. ParseProjectScript reads into a copy when the project already has content and
// notifies the listeners afterwards; ReadProjectFile does the same under an update locker.
const char kProjectHeader[] = "# orVex project file";
constexpr int kEquirectangular = 2;
constexpr int kNoMorphing = 2;
constexpr int kLzwCompression = 2;
constexpr int kNoCompression = 0;
constexpr int kAssociatedAlpha = 0;
// The comment after every control point of a project file: its number and distance.
const wxString kDistanceComment = wxString::FromUTF8("# 控制点编号") + wxString(' ', 12);
// What PToptimizer writes after its results for each control point.
const wxString kOptimizerDistanceComment = "# Control Point No ";
// CheckComplete needs a line that equals this text exactly as a sign that the file reached its
// end.
const wxString kOptimizerComment = wxString::FromUTF8("# 优化器:");

wxString InvalidFormatText()
{
    return TranslateText(wxString::FromUTF8("无效的文件格式"));
}

// Runs the step of one line; its failure names the file and the line.
template <class Step>
void ReadAtLine(const wxString& path, int line, Step step)
{
    try
    {
        step();
    }
    catch (const TvkAbort&)
    {
        // An abort passes on unchanged, without the file and line that the handler below adds.
        throw;
    }
    catch (const TvkException& error)
    {
        throw TvkException(FormatTextLineFailure(path, line, error.GetMessage()));
    }
}

bool IsRegularFile(const wxString& path)
{
    struct stat status;
    // stat follows symbolic links, so a link to a regular file counts as one; a path that cannot
    // be examined does not.
    return stat(NativePath(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Every index of the list that lies in [0, count).
template <class Apply>
void ForEachIndex(const std::vector<int>& list, int count, Apply apply)
{
    // Numbers that fit no image or point are ignored, so a list in the text can never lead to an
    // access outside the vectors.
    for (const int index : list)
        if (index >= 0 && index < count)
            apply(index);
}

// Whether the optimiser script holds the point.
bool IsOptimizedPoint(TorxProject& project, const TorxControlPoint& point)
{
    // The index tests must stand before the subscripts, which rely on them.
    return point.active && project.IsImageIndex(point.image1) && project.IsImageIndex(point.image2) &&
           project.images[point.image1]->useControlPoints && project.images[point.image2]->useControlPoints;
}

bool IsWindowsPath(const wxString& path)
{
    // The blank stands in for the first letter of an empty path, which has none to read.
    const wxUniChar letter = path.empty() ? wxUniChar(' ') : path.Lower()[0];
    // Needs the backslash: "C:\a.jpg" is a Windows path here, "C:/a.jpg" is not.
    const bool drive = path.length() >= 3 && letter >= 'a' && letter <= 'z' && path[1] == ':' && path[2] == '\\';
    return drive || path.StartsWith("\\\\");
}
}

TorxScriptReader::TorxScriptReader(TorxProject& project, int kind, bool orientationOnly, const wxString& basePath)
    : project(project), kind(kind), m_OrientationOnly(orientationOnly), m_BasePath(basePath)
{
}

void TorxScriptReader::Read(const wxString& text, bool checkHeader)
{
    ResetBeforeReading();
    size_t position = 0;
    // The other two kinds are never checked for a header, whatever the caller asks.
    const bool headerChecked = checkHeader && (kind == kOptimizerScript || kind == kProjectFile);
    if (headerChecked)
    {
        CheckHeader(::ReadLine(text, position));
        m_LineNumber = 1;
    }
    // Must come before the loop, or it would wipe out what the lines state.
    if (kind == kOptimizerScript || kind == kProjectFile)
        ResetStatedValues();
    while (position < text.length())
    {
        const wxString line = ::ReadLine(text, position);
        ReadAtLine(m_BasePath, ++m_LineNumber, [&] { ReadOneLine(line); });
    }

    // Placed after the loop because the version is itself read from the text.
    if (headerChecked && kind == kProjectFile && fileVersion >= 31)
        CheckComplete(text);
    CheckControlPointImages();
    // The projection and the lens types have their final values from the text now, so ranges that
    // depend on them can be worked out.
    CheckRanges();
    const bool optimizerOrProject = kind == kOptimizerScript || kind == kProjectFile;
    if (optimizerOrProject)
    {
        // Must come before ConvertOldVersions, which asks for morph control points: their flags
        // are set from a list here.
        ApplyCollectedLists();
        ReadAtLine(m_BasePath, m_OptimizerVariablesLine, [&] { ApplyOptimizerVariables(); });
    }
    project.SyncLinkedImageValues();
    if (optimizerOrProject)
    {
        project.simpleOptimizer = simpleOptimizer;
        project.UpdateSimpleOptimizerVariables();
        ApplyColorReference();
        if (fileVersion < 5)
            ConvertVersionBelow5();
        ApplyRotations();
        ConvertOldVersions();
    }
    if (kind == kProjectFile)
        ConvertProjectFile();
    // A float PSD cannot be packed.
    if (project.hdrSettings.psdParams.depth == kFloatDepth)
        project.hdrSettings.psdParams.compression = 0;
    // Only a project left without any curve parameters gets the default ones; existing ones stay.
    if (project.cameraCurveParams.empty())
        SetDefaultEmorCoefficients(project.cameraCurveParams, 5);
}

void TorxScriptReader::ResetBeforeReading()
{
    TorxProject& p = project;
    // Optimiser results hold none of these: their image lines, or their "C" lines for morph-to-fit.
    if (kind != kStitcherScript && kind != kMorphOptimizerScript)
    {
        TorxOutputSettings& output = p.outputSettings;
        output.cropLeft = output.cropTop = 0.0;
        output.cropRight = output.cropBottom = 1.0;
        TorxHdrSettings& hdr = p.hdrSettings;
        hdr.enabled = hdr.outputHdrLayers = hdr.outputHdrBlendPlanes = hdr.outputHdrBlended = false;
        hdr.outputToneMapped = hdr.outputLayers = hdr.outputBlendPlanes = false;
        hdr.fileFormat = kHdrFormatTiff;
        hdr.tiffParams.compression = kLzwCompression;
        hdr.tiffParams.depth = kFloatDepth;
        hdr.tiffParams.alpha = kAssociatedAlpha;
        hdr.psdParams.compression = kNoCompression;
        hdr.psdParams.depth = kFloatDepth;
        p.defaults.ResetAll(nullptr);
    }
    switch (kind)
    {
    case kMorphOptimizerScript:
        // ReadScriptLine appends each "C" line, so results of an earlier run must go first.
        p.morphData.clear();
        break;
    case kProjectFile:
        p.autoControlPointsDone = false;
        p.templateApplied = false;
        p.morphMode = kNoMorphing;
        p.useExif = true;
        break;
    case kOptimizerScript:
        p.useExif = false;
        break;
    case kStitcherScript:
        // Marks every distance as unknown, so a point that the results do not mention keeps no old
        // value. ReadDistanceComment fills in the measured ones.
        for (const auto& point : p.controlPoints)
            point->distance = -1.0;
        break;
    }
}

void TorxScriptReader::CheckHeader(const wxString& firstLine)
{
    // The whole first line must match; even a trailing blank makes the file refused.
    if (firstLine != kProjectHeader)
        throw TvkException(TranslateText(wxString::FromUTF8("这不是 Orvex 方案文件。")));
}

void TorxScriptReader::ResetStatedValues()
{
    // Values that a project file or optimiser script states only when they are on.
    TorxProject& p = project;
    p.simpleOptimizer = p.simpleProject = false;
    p.outputSettings.fastTransform = true;
    p.linkPitch = p.linkRoll = false;
    p.colorCorrectLayers = false;
    p.optimizer = 0;
    p.outputSettings.interpolator = 3;
}

void TorxScriptReader::ReadOneLine(const wxString& line)
{
    // ReadScriptLine drops everything after #, so the distances in these comment lines must be
    // picked out here.
    if (line.StartsWith(kDistanceComment) || (kind == kStitcherScript && line.StartsWith(kOptimizerDistanceComment)))
        ReadDistanceComment(line);
    if (line == kOptimizerComment)
        m_SawOptimizerComment = true;
    if (line.StartsWith("#-dummyimage"))
    {
        // m_DummyNext holds for the next image line only, while m_HasDummy stays set and shifts
        // the image numbers of all later lines by 1.
        m_DummyNext = m_HasDummy = true;
        return;
    }
    // Directives go first; only a line that ReadDirective does not take is read as a letter line.
    if ((kind == kOptimizerScript || kind == kProjectFile) && ReadDirective(line))
        return;
    ReadScriptLine(line);
}

void TorxScriptReader::ReadDistanceComment(const wxString& line)
{
    // In a project file the distances stand before "*", next to their control points; in optimizer
    // results they stand after it.
    const bool taken = (kind == kProjectFile && !m_InResults) || (kind == kStitcherScript && m_InResults);
    const size_t colon = line.find(": ");
    if (!taken || colon == wxString::npos)
        return;
    // A distance the optimiser could not measure reads as unknown, as the writer now writes it.
    const double distance = ParseMeasuredDouble(line.substr(colon + 2), -1.0);
    const int count = static_cast<int>(project.controlPoints.size());
    // Optimiser results count only the points that the optimiser script held.
    while (kind == kStitcherScript && m_DistanceCounter < count &&
           !IsOptimizedPoint(project, *project.controlPoints[m_DistanceCounter]))
        ++m_DistanceCounter;
    // After a result for point 0, with point 1 inactive, the next result goes to point 2. Results
    // beyond the last point are dropped.
    if (m_DistanceCounter < count)
        project.controlPoints[m_DistanceCounter]->distance = distance;
    ++m_DistanceCounter;
}

// A complete file shows three signs: the optimizer comment line was seen, the text ends with a
// line break, and no file name still waits for its image line.
void TorxScriptReader::CheckComplete(const wxString& text) const
{
    // The writer ends every project file so; anything else was cut short.
    if (!m_SawOptimizerComment || !text.EndsWith("\n") || pending.fileName)
        throw TvkException(m_BasePath.empty() ? InvalidFormatText() : InvalidFormatText() + ": " + m_BasePath);
}

void TorxScriptReader::CheckControlPointImages() const
{
    const auto& points = project.controlPoints;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        if (project.IsImageIndex(points[i]->image1) && project.IsImageIndex(points[i]->image2))
            continue;
        // A point of the text names its line; the images it names are known only now.
        const auto line = m_PointLines.find(i);
        if (line == m_PointLines.end())
            throw TvkException(InvalidFormatText());
        throw TvkException(FormatTextLineFailure(m_BasePath, line->second, InvalidFormatText()));
    }
}

void TorxScriptReader::CheckRange(std::function<TorxValueRange()> range, double value, const wxString& text)
{
    // The value is copied now, but the range is worked out only when the check runs and so follows
    // later changes of the projection or lens type.
    m_RangeChecks.push_back({m_LineNumber, [range = std::move(range), value, text] { range().Check(value, text); }});
}

void TorxScriptReader::CheckRange(TorxRangedField field, double value, const wxString& text)
{
    CheckRange([field] { return RangeOf(field); }, value, text);
}

void TorxScriptReader::CheckRanges() const
{
    // The checks run in the order in which the lines queued them, and the first failure ends the
    // reading.
    for (const RangeCheck& range : m_RangeChecks)
        ReadAtLine(m_BasePath, range.line, range.check);
}

void TorxScriptReader::CheckImageSizes() const
{
    // After the probe: a size that the probe replaces is no fault of the file.
    const TorxValueRange side = RangeOf(TorxRangedField::ImageSide);
    for (const auto& [index, line] : m_ImageFileLines)
    {
        const TorxImage& image = *project.images[index];
        ReadAtLine(m_BasePath, line, [&] {
            side.Check(image.width, IntToString(image.width));
            side.Check(image.height, IntToString(image.height));
        });
    }
}

void TorxScriptReader::ApplyCollectedLists()
{
    auto& images = project.images;
    auto& points = project.controlPoints;
    const int imageCount = static_cast<int>(images.size());
    const int pointCount = static_cast<int>(points.size());
    // The lists name only the exceptions, so points and images that are not listed keep their
    // flags.
    ForEachIndex(noOptimizeControlPoints, pointCount, [&](int i) { points[i]->active = false; });
    ForEachIndex(morphControlPoints, pointCount, [&](int i) { points[i]->morph = true; });
    ForEachIndex(controlPointsInactive, imageCount, [&](int i) { images[i]->useControlPoints = false; });
    ForEachIndex(imagesInactive, imageCount, [&](int i) { images[i]->includeInStitch = false; });
    for (const auto& image : images)
        image->linkToPrevious = false;
    // Image 0 has no predecessor, so an entry 0 is ignored: the list 0, 2 links only image 2.
    ForEachIndex(linkToPrevious, imageCount, [&](int i) { images[i]->linkToPrevious = i != 0; });
    // A list shorter than the images leaves the remaining ones as they are, and surplus weights
    // are ignored.
    for (size_t i = 0; i < std::min(blendWeights.size(), images.size()); ++i)
        images[i]->blendWeight = blendWeights[i];
    // The text has one character per image: "101" turns images 0 and 2 on and image 1 off. A blank
    // left at the front would shift every flag by one image.
    const wxString viewpoints = TrimString(optimizeViewpoints);
    for (size_t i = 0; i < std::min(viewpoints.length(), images.size()); ++i)
        images[i]->optimizeViewpoint = viewpoints[i] != '0';
    ForEachIndex(previewInactive, imageCount, [&](int i) { images[i]->includeInPreview = false; });
}

void TorxScriptReader::ApplyRotations()
{
    auto& images = project.images;
    // One digit per image: "02" leaves image 0 at rotation 0 and gives image 1 rotation 2. Any
    // other character keeps the image's rotation but still takes up its position.
    for (size_t i = 0; i < std::min(rotations.length(), images.size()); ++i)
        if (rotations[i] >= '0' && rotations[i] <= '3')
            images[i]->rotation = rotations[i].GetValue() - '0';
}

void TorxScriptReader::ConvertVersionBelow5()
{
    project.fixAspect = true;
    // Only an equirectangular panorama with autoHeight gets the fixed 180 degrees; otherwise
    // UpdateVfovFromHfov sets the vertical field of view.
    if (project.outputSettings.projection == kEquirectangular && autoHeight)
    {
        project.outputSettings.vfov = 180.0;
        project.UpdateOutputHeightFromWidth();
    }
    else
        project.UpdateVfovFromHfov();
    project.UpdatePreviewHeightFromWidth();
}

void TorxScriptReader::ConvertOldVersions()
{
    TorxProject& p = project;
    // The version steps build on each other, so their order counts: a version 9 file passes
    // through all three.
    if (fileVersion < 10)
    {
        p.blender = kOwnBlender;
        p.colorCorrectLayers = true;
        p.SetOutputTypeFromPanoramaToolsType();
        if (p.HasMorphControlPoints())
            p.stitcher = kWeftmaker;
        else
        {
            p.stitcher = kOwnStitcher;
            p.FixOutputFileExtension();
        }
        if (kind == kProjectFile)
            p.autoControlPointsDone = true;
    }
    // The stitcher may have been chosen just above. A version 9 file with morph points and the
    // TIFF type first gets kOwnBlender and then, unless disableEnblend is set, kEnblend.
    if (fileVersion < 12 && p.stitcher == kWeftmaker && p.outputSettings.panoramaToolsFileType == kPanoramaToolsTiff)
        p.blender = disableEnblend ? kOwnBlender : kEnblend;
    // For files before version 23 the method follows from whether HDR was enabled.
    if (fileVersion < 23)
        p.hdrSettings.method = p.hdrSettings.enabled ? kTrueHdr : kFusion;
}

void TorxScriptReader::ConvertProjectFile()
{
    TorxProject& p = project;
    // Must come first, because the probe opens the images by the paths resolved here.
    ResolveImagePaths();
    // ProbeImageFiles passes this setting on, so it must be decided before the probe. A file
    // before version 29 that has images turns it off.
    if (fileVersion < 29)
        p.honorExifOrientation = p.images.empty();
    if (fileVersion < 30 || m_ImageWithoutMetadata)
        ProbeImageFiles();
    CheckImageSizes();
    // Runs after the probe, which may have replaced the pixel format that this decision rests on.
    if (fileVersion < 28)
        for (const auto& image : p.images)
            image->metadata.linear = image->metadata.pixelFormat.DataType() == vkpf32BitFloat;
    // For files before version 10, ConvertOldVersions has already set autoControlPointsDone, so
    // batchAlign becomes false for them.
    if (fileVersion < 29)
        p.defaults.batchAlign = !p.autoControlPointsDone;
    if (p.UsesAdvancedSettings())
        p.simpleProject = false;
    if (!hasGlobalCrop)
        ConvertLegacyCropRects();
    // Assigned last, so the value from the text stands whatever the steps above did to the flag.
    p.hasBeenOptimized = hasBeenOptimized;
}

void TorxScriptReader::ResolveImagePaths()
{
    wxChar separator = GetPathSeparatorChar();
    if (pathSeparator)
        separator = *pathSeparator;
    else
    {
        bool windows = false;
        bool posix = false;
        for (const auto& image : project.images)
        {
            const wxString path = image->fileName.Get();
            windows = windows || IsWindowsPath(path);
            posix = posix || path.StartsWith("/");
        }
        // The separator is guessed only when the image paths agree: if all absolute paths are like
        // "C:\a.jpg" it is the backslash. With both styles, or only relative names, the one of
        // this platform stays.
        if (windows != posix)
            separator = windows ? '\\' : '/';
    }
    const wxString from(separator);
    const wxString to(GetPathSeparatorChar());
    for (const auto& image : project.images)
    {
        // Separators are converted before the path is joined to the base path, which is not
        // converted.
        wxString path = ConvertPathSeparators(image->fileName.Get(), from, to);
        if (!m_BasePath.empty())
            path = MakeAbsolutePath(path, m_BasePath);
        image->fileName.Set(path);
    }
    // The output file gets its separators converted but, unlike the images, is not made absolute.
    project.outputSettings.outputFile = ConvertPathSeparators(project.outputSettings.outputFile, from, to);
}

void TorxScriptReader::ProbeImageFiles()
{
    for (const auto& image : project.images)
    {
        // Only regular files: a FIFO or device would block or never end.
        const wxString path = image->fileName.Get();
        if (!IsRegularFile(path))
            continue;
        int width = 0;
        int height = 0;
        int rotation = 0;
        TorxImageMetadata metadata;
        // An image that cannot be read is no error here: it keeps the size and metadata from the
        // text, and CheckImageSizes still judges that size.
        if (!GetImageInfo(path, &width, &height, &rotation, project.honorExifOrientation, &metadata))
            continue;
        image->width = width;
        image->height = height;
        image->metadata = metadata;
    }
}

void TorxScriptReader::ConvertLegacyCropRects()
{
    for (int index = 0; index < static_cast<int>(project.images.size()); ++index)
    {
        TorxImage& image = *project.images[index];
        const TvkRect full{0, 0, image.width, image.height};
        const auto found = m_LegacyCrops.find(index);
        // An image without a crop item counts as showing its whole area.
        const TvkRect rect = found == m_LegacyCrops.end() ? full : found->second;
        const bool circular = image.IsCircularFisheye();
        TorxCropRect crop;
        // For other lenses a full rectangle means no crop and leaves the default. A circular
        // fisheye always takes its crop from the rectangle, even from the full one.
        if (circular || !(rect == full))
            crop.SetFromPixelRect(circular, rect, image.width, image.height, nullptr);
        // Image 0 supplies the project's crop, so it must be handled first; the images after it
        // are compared with that.
        if (index == 0)
            project.crop = crop;
        // An image whose crop equals that of image 0 shares the project's crop, and only a
        // different one becomes its own.
        image.ownCrop = index != 0 && !crop.Equals(project.crop, circular);
        image.crop = image.ownCrop ? crop : project.crop;
    }
}

void ParseProjectScript(const wxString& text, int kind, TorxProject& project, bool checkHeader, bool orientationOnly,
                        const wxString& basePath)
{
    TVK_ASSERT(kind >= kStitcherScript && kind <= kMorphOptimizerScript);
    // Only a project without images and control points is read in place; if a line fails, it keeps
    // what was read up to then.
    if (project.images.empty() && project.controlPoints.empty())
        TorxScriptReader(project, kind, orientationOnly, basePath).Read(text, checkHeader);
    else
    {
        // A project with content takes the result only once the whole text was read.
        TorxProject copy(false);
        copy = project;
        TorxScriptReader(copy, kind, orientationOnly, basePath).Read(text, checkHeader);
        project = copy;
    }
    // The listeners hear of the change once, and only after a successful reading. Event 0 is not
    // one of those that clear hasBeenOptimized, so the flag just read survives.
    project.NotifyStructureChanged(0, 0, 0);
    project.NotifyAll();
}

void ReadProjectFile(const wxString& text, int kind, TorxProject& project, bool checkHeader, bool orientationOnly,
                     const wxString& basePath)
{
    // The locker lives until the function returns, so it also covers the notifications that
    // ParseProjectScript sends at its end.
    TbqUpdateLocker write(&project);
    ParseProjectScript(text, kind, project, checkHeader, orientationOnly, basePath);
}
