// The letter lines of a project file or Panorama Tools script as the reader takes them:
// p, m, c, o, v and the "C" lines of morph-to-fit results.
#include "TbqNumberText.h"
#include "TbqStringSplitting.h"
#include "TorxModeWords.h"
#include "TorxOutputFileTypes.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TorxProjectionTable.h"
#include "TorxScriptReader.h"
#include "TorxValueRanges.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace
{
// Takes one script line apart and stores its values in the project. ReadScriptLine picks the
// handler by the first word, the kind of text and whether the "*" line has passed. Image lines
// also use up what earlier lines left in the reader: the pending values, the dummy flag and the
// image counter. Range checks are only queued here, because a range may depend on an item that
// comes later. Optimizer variables and the colour reference are likewise kept, and
// ApplyOptimizerVariables and ApplyColorReference use them once all images are known.
[[noreturn]] void ThrowInvalidFormat()
{
    throw TvkException(TranslateText(wxString::FromUTF8("无效的文件格式")));
}

// The items of a letter line: each a letter and its value, blank-separated.
std::vector<wxString> ItemsOf(const wxString& rest)
{
    std::vector<wxString> items;
    SplitArguments(rest, items);
    // The line handlers read item[0] and substr(1) without a test, so an empty item must not reach
    // them.
    std::erase_if(items, [](const wxString& item) { return item.empty(); });
    return items;
}

using LensValue = TorxScriptReader::LensValue;

// The range of a value whatever the lens type.
template <TorxRangedField field>
TorxValueRange AnyLensRange(int)
{
    return RangeOf(field);
}

// The lens, shift and shear values of an image line, with the flag that makes them the image's
// own and the range of each.
const LensValue kLensValues[] = {
    {'v', [](TorxProject& p) -> double& { return p.lens.hfov; }, [](TorxImage& i) -> double& { return i.lens.hfov; },
     &TorxImage::ownLens, LensFovRange},
    {'a', [](TorxProject& p) -> double& { return p.lens.a; }, [](TorxImage& i) -> double& { return i.lens.a; },
     &TorxImage::ownLens, AnyLensRange<TorxRangedField::LensCoefficient>},
    {'b', [](TorxProject& p) -> double& { return p.lens.b; }, [](TorxImage& i) -> double& { return i.lens.b; },
     &TorxImage::ownLens, AnyLensRange<TorxRangedField::LensCoefficient>},
    {'c', [](TorxProject& p) -> double& { return p.lens.c; }, [](TorxImage& i) -> double& { return i.lens.c; },
     &TorxImage::ownLens, AnyLensRange<TorxRangedField::LensCoefficient>},
    {'d', [](TorxProject& p) -> double& { return p.shift.first; },
     [](TorxImage& i) -> double& { return i.shift.first; }, &TorxImage::ownShift,
     AnyLensRange<TorxRangedField::LensShift>},
    {'e', [](TorxProject& p) -> double& { return p.shift.second; },
     [](TorxImage& i) -> double& { return i.shift.second; }, &TorxImage::ownShift,
     AnyLensRange<TorxRangedField::LensShift>},
    {'g', [](TorxProject& p) -> double& { return p.shear.first; },
     [](TorxImage& i) -> double& { return i.shear.first; }, &TorxImage::ownShear,
     AnyLensRange<TorxRangedField::LensShear>},
    {'t', [](TorxProject& p) -> double& { return p.shear.second; },
     [](TorxImage& i) -> double& { return i.shear.second; }, &TorxImage::ownShear,
     AnyLensRange<TorxRangedField::LensShear>},
};

// A script image number as a project image index; a number that has no index is refused.
int ImageIndex(const wxString& value, int shift)
{
    // The shift is 1 when the script has a dummy image, which takes number 0: number 3 then means
    // project index 2, and number 0 becomes -1. The subtraction is done in 64 bits because the
    // smallest int minus 1 would overflow.
    const std::int64_t index = static_cast<std::int64_t>(StringToInt(value)) - shift;
    if (index < std::numeric_limits<int>::min())
        ThrowInvalidFormat();
    return static_cast<int>(index);
}

// The first word inside the quotes of a p line's "n" item.
wxString FirstQuotedWord(const wxString& value)
{
    wxString word = value;
    if (word.StartsWith("\""))
        word.Remove(0, 1);
    // The word ends at the first blank or closing quote, so "TIFF_m c:LZW" gives TIFF_m.
    const size_t end = word.find_first_of(" \"");
    return end == wxString::npos ? word : word.substr(0, end);
}
}

void TorxScriptReader::ReadScriptLine(const wxString& line)
{
    // Everything after # is dropped, so a line that is only a comment becomes empty and ends here.
    wxString rest = line.BeforeFirst('#');
    rest = TrimString(rest);
    if (rest.empty())
        return;
    wxString word;
    ExtractFirstArgument(rest, word);
    // The "*" line divides the text. Before it, o lines count for optimizer scripts and project
    // files; after it they count only for stitcher scripts, while p and c lines are ignored.
    const bool optimizerOrProject = kind == kOptimizerScript || kind == kProjectFile;
    if (word == "*")
        m_InResults = true;
    else if (word == "v")
    {
        // The variables name images that may not have been read yet, so the items are stored and a
        // later v line replaces an earlier one. The line number lets a failure in
        // ApplyOptimizerVariables still name this line.
        m_OptimizerVariables = rest;
        m_OptimizerVariablesLine = m_LineNumber;
    }
    else if (word == "c" && kind == kProjectFile && !m_InResults)
        ReadControlPointLine(rest);
    else if (word == "m")
        ReadModeLine(rest);
    else if (word == "p" && optimizerOrProject && !m_InResults)
        ReadPanoramaLine(rest);
    else if (word == "C" && kind == kMorphOptimizerScript && m_InResults)
        project.morphData += "C " + rest + "\r\n";
    else if (word == "o" && (m_InResults ? kind == kStitcherScript : optimizerOrProject))
        ReadImageLine(rest);
}

void TorxScriptReader::ReadPanoramaLine(wxString rest)
{
    TorxOutputSettings& output = project.outputSettings;
    for (const wxString& item : ItemsOf(rest))
    {
        const wxString value = item.substr(1);
        switch (item[0].GetValue())
        {
        case 'b':
        case 'd':
        case 'k':
            // One item sets both the reference image and the mode: "d3" means image 3 with mode 2,
            // "k3" the same image with mode 0. The number is brought into the range of the images
            // later, in ApplyColorReference.
            m_ColorReference = StringToInt(value);
            project.colorCorrectionMode = item[0] == 'b' ? 1 : item[0] == 'd' ? 2 : 0;
            break;
        case 'f':
            output.projection = ParseProjectionName(value);
            break;
        case 'w':
            project.outputWidth = StringToInt(value);
            // The value is stored now and judged only after the last line, when a value out of
            // range makes the whole reading fail with this line's number.
            CheckRange(TorxRangedField::CanvasSide, project.outputWidth, item);
            break;
        case 'h':
            project.outputHeight = StringToInt(value);
            CheckRange(TorxRangedField::CanvasSide, project.outputHeight, item);
            break;
        case 'u':
            output.featherWidth = StringToInt(value);
            break;
        case 'v':
            output.hfov = StringToDouble(value);
            // The lambda looks at the projection when the check runs, so the f item may stand
            // after the v item.
            CheckRange([&output] { return PanoramaHfovRange(output.projection); }, output.hfov, item);
            break;
        case 'n':
            // The stitcher decides which setting takes the word, so project.stitcher must already
            // hold its final value when the p line is read.
            if (project.stitcher == kWeftmaker)
                output.panoramaToolsFileType = ParsePanoramaToolsFileType(FirstQuotedWord(value));
            else
                ParseOutputFileType(FirstQuotedWord(value), output.outputFileType, project.outputLayerMode);
            break;
        }
    }
}

void TorxScriptReader::ReadModeLine(wxString rest)
{
    // The m line is taken for every kind of text, before and after "*"; items other than g and i
    // are ignored.
    for (const wxString& item : ItemsOf(rest))
    {
        if (item[0] == 'g')
            project.outputSettings.gamma = StringToDouble(item.substr(1));
        else if (item[0] == 'i')
            project.outputSettings.panoramaToolsInterpolator = StringToInt(item.substr(1));
    }
}

void TorxScriptReader::ReadControlPointLine(wxString rest)
{
    TorxControlPoint point;
    // The shift applies to both image numbers, so the dummy image must have been announced before
    // the first control point.
    const int shift = m_HasDummy ? 1 : 0;
    for (const wxString& item : ItemsOf(rest))
    {
        const wxString value = item.substr(1);
        switch (item[0].GetValue())
        {
        case 'n':
            point.image1 = ImageIndex(value, shift);
            break;
        case 'N':
            point.image2 = ImageIndex(value, shift);
            break;
        case 'x':
            point.x1 = ParseRoundedInt(value);
            break;
        case 'y':
            point.y1 = ParseRoundedInt(value);
            break;
        case 'X':
            point.x2 = ParseRoundedInt(value);
            break;
        case 'Y':
            point.y2 = ParseRoundedInt(value);
            break;
        case 't':
            point.type = StringToInt(value);
            break;
        }
    }
    project.AddControlPoint(&point);
    // Keyed by the index of the point just added, so that CheckControlPointImages can name this
    // line. The images are not checked here because their lines may still follow.
    m_PointLines[project.controlPoints.size() - 1] = m_LineNumber;
}

TorxImage* TorxScriptReader::TakeImageLine()
{
    // Scripts other than project files create no images: their image lines are matched by position
    // with the images already there, and a surplus line gets a null pointer.
    if (kind != kProjectFile)
        return m_ImageLines < static_cast<int>(project.images.size()) ? project.images[m_ImageLines].get() : nullptr;
    // A project file states the file name before the image line; without it there is nothing to
    // create. The message counts images from 1.
    if (!pending.fileName || pending.fileName->empty())
        throw TvkException(TranslateText(wxString::FromUTF8("没有文件名称对于图像 ")) +
                           wxString::Format("%d", m_ImageLines + 1));
    TorxImage* image = project.AppendImage();
    // CheckImageSizes reports a bad size with the line of the file name, not with this image line.
    m_ImageFileLines[project.images.size() - 1] = pending.fileLine;
    image->fileName.Set(*pending.fileName);
    image->width = pending.width;
    image->height = pending.height;
    // Without its line the camera data come from the file after reading.
    if (pending.metadata)
        image->metadata = *pending.metadata;
    else
        m_ImageWithoutMetadata = true;
    // The metadata belong to this image only; if they stayed, a following image without its own
    // would inherit them.
    pending.metadata.reset();
    return image;
}

void TorxScriptReader::ApplyPendingImageValues(TorxImage& image)
{
    if (pending.viewpoint)
        image.viewpoint = *pending.viewpoint;
    // Assigned even when the text stated nothing: the pending values were reset after the previous
    // image, so this image then gets the defaults.
    image.exposureParams = pending.exposureParams;
    // The set holds image positions counted from 0 without the dummy, so this must run before
    // ReadImageLine advances m_ImageLines.
    image.usePhotometric = !noPhotometricImages.contains(m_ImageLines);
    // A stitcher script leaves the crop of the existing image as it is.
    if (kind == kStitcherScript)
        return;
    // Without a crop of its own, the image takes a copy of the project's crop and is marked as
    // sharing it.
    image.ownCrop = pending.crop.has_value();
    image.crop = pending.crop.value_or(project.crop);
}

void TorxScriptReader::ReadImageLine(wxString rest)
{
    const bool dummy = m_DummyNext;
    // The dummy image carries the project's values; without one the first image line does.
    const bool lensLine = dummy || (!m_HasDummy && !m_LensLineTaken);
    // The dummy line must not call TakeImageLine, which would create an image or use up the next
    // one.
    TorxImage* image = dummy ? nullptr : TakeImageLine();
    if (image)
        ApplyPendingImageValues(*image);
    // Values pending at a dummy line are kept for the first real image after it.
    if (!dummy)
    {
        pending.viewpoint.reset();
        pending.exposureParams = {};
        pending.crop.reset();
    }
    for (const wxString& item : ItemsOf(rest))
        ReadImageItem(image, lensLine, item);
    // Without a dummy, only the first image line sets the project's lens, shift and shear values;
    // from here on image lines set only those of their images.
    m_LensLineTaken = true;
    // Advanced only after the items, since ReadCropItem files its rectangle under the current
    // count.
    if (!dummy)
        ++m_ImageLines;
    // Also cleared after the dummy line, so a real image's file name and size must stand between
    // the dummy line and its own line.
    pending.fileName.reset();
    pending.width = pending.height = 0;
    m_DummyNext = false;
}

void TorxScriptReader::ReadImageItem(TorxImage* image, bool lensLine, const wxString& item)
{
    // The dummy line, and lines beyond the project's images, have no image of their own.
    const wxString value = item.substr(1);
    const wxUniChar letter = item[0];
    if (letter == 'y' || letter == 'p' || letter == 'r')
    {
        // Angles have no project-wide value, so those of a dummy or surplus line are dropped.
        if (image)
            (letter == 'y' ? image->yaw : letter == 'p' ? image->pitch : image->roll) = StringToDouble(value);
        return;
    }
    if (letter == 'C' || (letter == 'S' && fileVersion <= 2))
    {
        // Without this test the crop of a dummy line would be filed under the position of the next
        // real image.
        if (image)
            ReadCropItem(value);
        return;
    }
    // Placed after the angles and the crop, which are thus read in this mode too; the lens type,
    // lens, shift and shear are not.
    if (m_OrientationOnly)
        return;
    if (letter == 'f')
    {
        if (kind == kStitcherScript)
            return;
        // Both assignments can happen for one item: without a dummy, the first image line sets the
        // project's lens type and its image's.
        if (lensLine)
            project.lens.lensType = StringToInt(value);
        if (image)
            image->lens.lensType = StringToInt(value);
        return;
    }
    // A letter that is not in the table is ignored.
    for (const LensValue& lensValue : kLensValues)
        if (letter == lensValue.letter)
            return ReadLensItem(image, lensLine, lensValue, value);
}

void TorxScriptReader::ReadLensItem(TorxImage* image, bool lensLine, const LensValue& lensValue, const wxString& value)
{
    // The item is put together again for the error text: letter v and value 50 give "v50".
    const wxString item = lensValue.letter + value;
    // The line that carries the project's values must give numbers.
    if (lensLine)
    {
        double& number = lensValue.projectValue(project);
        number = StringToDouble(value);
        CheckLensValueRange(lensValue, project.lens.lensType, number, item);
    }
    if (!image)
        return;
    // "=0" names the values of another image; files before version 2 had no own lenses.
    if (kind != kStitcherScript && (value.StartsWith("=") || fileVersion < 2))
    {
        (*image).*lensValue.own = false;
        // The image's number stays untouched here; only the flag says that it is not its own.
        return;
    }
    // The flag belongs to a group, ownLens to v, a, b and c, so the last item of the group on the
    // line decides: "v=0 a0.1" leaves ownLens true. A stitcher script changes the numbers but not
    // the flags.
    if (kind != kStitcherScript)
        (*image).*lensValue.own = true;
    double& number = lensValue.imageValue(*image);
    number = StringToDouble(value);
    CheckLensValueRange(lensValue, image->lens.lensType, number, item);
}

// The lens type is taken by reference and read only when CheckRanges runs, so callers must pass a
// field of the project or of one of its images, never a temporary. Images are held by pointer, so
// adding more of them does not move the field.
void TorxScriptReader::CheckLensValueRange(const LensValue& lensValue, const std::int32_t& lensType, double value,
                                           const wxString& text)
{
    // The lens type may stand after the value on its line.
    CheckRange([range = lensValue.range, &lensType] { return range(lensType); }, value, text);
}

void TorxScriptReader::ReadCropItem(const wxString& value)
{
    wxString rest = value;
    rest.Replace(",", " ");
    // The order is left, right, top, bottom, and 64 bits keep the subtractions below from
    // overflowing. "C10,110,20,220" becomes a rectangle at 10, 20 with width 100 and height 200.
    std::int64_t edges[4];
    for (std::int64_t& edge : edges)
    {
        wxString word;
        ExtractFirstArgument(rest, word);
        edge = StringToInt(word);
    }
    const std::int64_t width = edges[1] - edges[0];
    const std::int64_t height = edges[3] - edges[2];
    if (width > std::numeric_limits<int>::max() || width < std::numeric_limits<int>::min() ||
        height > std::numeric_limits<int>::max() || height < std::numeric_limits<int>::min())
        ThrowInvalidFormat();
    // Kept by image position until ConvertLegacyCropRects, which needs the final image sizes.
    m_LegacyCrops[m_ImageLines] =
        TvkRect{static_cast<int>(edges[0]), static_cast<int>(edges[2]), static_cast<int>(width), static_cast<int>(height)};
}

void TorxScriptReader::ApplyOptimizerVariables()
{
    // The v line names only the variables to optimize, so every flag is cleared first; an empty
    // list leaves them all off.
    for (const auto& image : project.images)
        for (bool* flag : {&image->optimizeY, &image->optimizeP, &image->optimizeR, &image->optimizeV,
                           &image->optimizeA, &image->optimizeB, &image->optimizeC, &image->optimizeD,
                           &image->optimizeE, &image->optimizeG, &image->optimizeT})
            *flag = false;
    TorxProject& p = project;
    p.optimizeV = p.optimizeA = p.optimizeB = p.optimizeC = false;
    p.optimizeD = p.optimizeE = p.optimizeG = p.optimizeT = false;
    const int count = static_cast<int>(p.images.size());
    for (const wxString& name : ItemsOf(m_OptimizerVariables))
    {
        // A bare letter gives -1 and means the project. With a dummy image "v0" means the project
        // too, and "v1" means image 0.
        const int index = name.length() > 1 ? ImageIndex(name.substr(1), m_HasDummy ? 1 : 0) : -1;
        // Variables of images beyond the last one are ignored, not refused.
        if (index >= count)
            continue;
        TorxImage* image = index >= 0 ? p.images[index].get() : nullptr;
        // Lens, shift and shear are the project's without an image, and in the oldest files.
        const bool projectWide = !image || fileVersion < 2;
        // In files before version 2 even "v3" sets the project's flag, provided image 3 exists.
        const auto set = [&](bool& projectFlag, bool TorxImage::*imageFlag) {
            if (projectWide)
                projectFlag = true;
            else
                (*image).*imageFlag = true;
        };
        switch (name[0].GetValue())
        {
        case 'v': set(p.optimizeV, &TorxImage::optimizeV); break;
        case 'a': set(p.optimizeA, &TorxImage::optimizeA); break;
        case 'b': set(p.optimizeB, &TorxImage::optimizeB); break;
        case 'c': set(p.optimizeC, &TorxImage::optimizeC); break;
        case 'd': set(p.optimizeD, &TorxImage::optimizeD); break;
        case 'e': set(p.optimizeE, &TorxImage::optimizeE); break;
        case 'g': set(p.optimizeG, &TorxImage::optimizeG); break;
        case 't': set(p.optimizeT, &TorxImage::optimizeT); break;
        // The angles have no project flag, so y, p and r without an image have no effect.
        case 'y':
            if (image)
                image->optimizeY = true;
            break;
        case 'p':
            if (image)
                image->optimizeP = true;
            break;
        case 'r':
            if (image)
                image->optimizeR = true;
            break;
        }
    }
}

void TorxScriptReader::ApplyColorReference()
{
    // Without a b, d or k item the colorCorrection flag keeps the value it had.
    if (!m_ColorReference)
    {
        project.colorReferenceImage = 0;
        return;
    }
    project.colorCorrection = true;
    const int last = static_cast<int>(project.images.size()) - 1;
    // The upper limit is applied first, so a project without images, where last is -1, still ends
    // at 0. With three images, reference 7 becomes 2.
    project.colorReferenceImage = std::max(std::min(*m_ColorReference, last), 0);
}
