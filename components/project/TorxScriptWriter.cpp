// The writer of project files and Panorama Tools scripts: the layout of each kind and its
// letter lines (p, m, i/o, c, v).
#include "TbqNumberText.h"
#include "TbqPaths.h"
#include "TorxOutputFileTypes.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TorxProjectionTable.h"
#include "TorxScriptText.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// A line break would start a line of its own; a zero character ends the text when the file
// is read back.
bool BreaksTheText(const wxString& text, bool allowLineBreaks)
{
    // Line breaks pass only when allowLineBreaks is set, as AddLines does for text made of whole
    // lines. A zero character is refused either way.
    for (wxUniChar ch : text)
        if (ch == '\0' || (!allowLineBreaks && (ch == '\r' || ch == '\n')))
            return true;
    return false;
}

[[noreturn]] void ThrowInvalidValue(const wxString& value)
{
    throw TvkException(TranslateText(wxString::FromUTF8("无效值: ")) + value);
}

// Each item brings its own leading space, so items can be joined straight after the letter of a
// line: "p" + Item('w', 800) gives "p w800". The number overloads below all end here.
wxString Item(char letter, const wxString& value)
{
    return wxString(' ') + letter + value;
}

wxString Item(char letter, double value)
{
    return Item(letter, DoubleToString(value));
}

// The cast makes the argument match %lld on platforms where std::int64_t is long rather than long
// long.
wxString Item(char letter, std::int64_t value)
{
    return Item(letter, wxString::Format("%lld", static_cast<long long>(value)));
}

// Without this overload a plain int argument would be ambiguous, since it converts equally well to
// double and to std::int64_t.
wxString Item(char letter, int value)
{
    return Item(letter, static_cast<std::int64_t>(value));
}

// The lens type is not included. Callers write it as an item of its own, because it is spelled out
// even where these four values are replaced by references.
wxString LensItems(const TorxLensParams& lens)
{
    return Item('v', lens.hfov) + Item('a', lens.a) + Item('b', lens.b) + Item('c', lens.c);
}

wxString PairItems(char first, char second, const TorxParamPair& pair)
{
    return Item(first, pair.first) + Item(second, pair.second);
}

// The value of the first image that optimises the angle, or 0.
double FirstOptimised(const TorxProject& project, bool TorxImage::*flag, double TorxImage::*angle)
{
    // The order of the images decides. If images 1 and 2 optimise roll and hold 3 and 5, the
    // result is 3, and the dummy line then carries r3 as the shared starting value.
    for (const auto& image : project.images)
        if ((*image).*flag)
            return (*image).*angle;
    return 0.0;
}

// False for a project without images. The test is a plain function pointer, so a lambda passed
// here must not capture anything.
bool AnyImage(const TorxProject& project, bool (*test)(const TorxImage&))
{
    return std::any_of(project.images.begin(), project.images.end(), [&](const auto& image) { return test(*image); });
}

// Whether the first image has lens, shift or shear values of its own, so that it cannot carry
// the values the other images share.
bool FirstImageOwnsValues(const TorxProject& project)
{
    // front() on an empty vector is undefined, so this test has to come first.
    if (project.images.empty())
        return false;
    const TorxImage& first = *project.images.front();
    return first.ownLens || first.ownShift || first.ownShear;
}

// Builds one text for one kind of output. Two decisions are made at construction and shape
// everything after: whether a dummy image takes number 0, and whether images spell out shared
// values instead of naming them with "=0". Image lines, control points and optimiser variables
// must all follow the same decisions, or their numbers would name different images. The text piles
// up in m_Out, so Write is meant for a single call per object.
class ScriptWriter
{
public:
    ScriptWriter(TorxProject& project, int kind, const wxString& destinationPath)
        : m_Project(project), m_Kind(kind), m_DestinationPath(destinationPath), m_HasDummy(WritesDummyImage()),
          m_EveryImageFull(WritesFullValuesForEveryImage())
    {
    }

    wxString Write();

private:
    bool Is(std::initializer_list<int> kinds) const
    {
        return std::find(kinds.begin(), kinds.end(), m_Kind) != kinds.end();
    }
    bool WritesDummyImage() const;
    bool WritesFullValuesForEveryImage() const;
    bool IsLeftOut(const TorxImage& image) const;
    // A dummy image takes number 0 and pushes the real ones up by one, so project index 2 becomes
    // 3. Control points and optimiser variables both number through here to stay in step with the
    // order of the image lines.
    int ScriptNumber(int index) const { return index + (m_HasDummy ? 1 : 0); }

    void WriteHeader();
    void WritePanoramaLine();
    wxString OutputTypeItem() const;
    wxString ColorCorrectionItem() const;
    void WriteModeLine();
    void WriteDummyImage();
    void WriteImages();
    wxString ImageItems(TorxImage& image, int index);
    bool IsMorphImage(int index);
    void WriteMorphDummyImage();
    void WriteControlPoints();
    bool WritesControlPoint(int index);
    void WriteOptimizerVariables();
    std::vector<wxString> OptimizerVariableNames() const;
    void WriteMorphData();

    // Members are initialised in this order, and the constructor computes m_HasDummy and
    // m_EveryImageFull with methods that read m_Project and m_Kind, so those two must stay
    // declared first. The project and the path are references and have to outlive the writer.
    TorxProject& m_Project;
    const int m_Kind;
    const wxString& m_DestinationPath;
    const bool m_HasDummy;
    const bool m_EveryImageFull;
    TorxScriptText m_Out;
};

// The dummy carries what no real image can. An optimiser script needs it when the first image has
// values of its own, since "=0" would then hand those to the others, and when roll or pitch is
// linked, since the shared angle needs a line to live on. A project file has it even without
// images.
bool ScriptWriter::WritesDummyImage() const
{
    if (m_Kind == kProjectFile)
        return true;
    if (m_Kind != kOptimizerScript || m_Project.images.empty())
        return false;
    return FirstImageOwnsValues(m_Project) || m_Project.linkPitch || m_Project.linkRoll;
}

// A "=0" reference names the first image line of the text. Stitcher scripts can leave images out,
// the first one included, so there every image states its values in full.
bool ScriptWriter::WritesFullValuesForEveryImage() const
{
    if (Is({kStitcherScript, kPreviewStitcherScript}))
        return true;
    // The morph optimiser script has no dummy image, and a reference to the first image's own
    // values would give another image the wrong lens.
    return m_Kind == kMorphOptimizerScript && FirstImageOwnsValues(m_Project);
}

// Optimiser scripts and project files leave out no image. ScriptNumber depends on this, as it adds
// only the dummy's offset and does not allow for gaps.
bool ScriptWriter::IsLeftOut(const TorxImage& image) const
{
    return (m_Kind == kStitcherScript && !image.includeInStitch) ||
           (m_Kind == kPreviewStitcherScript && !image.includeInPreview);
}

// The order of the calls fixes the image numbers: the dummy must precede the images to be number
// 0, and the morph dummy must follow them to be number images.size().
wxString ScriptWriter::Write()
{
    WriteHeader();
    WritePanoramaLine();
    if (Is({kStitcherScript, kProjectFile, kPreviewStitcherScript}))
        WriteModeLine();
    if (m_Kind == kProjectFile)
    {
        m_Out.AddLine("");
        m_Out.AddLine(wxString::FromUTF8("# 输入图像:"));
    }
    if (m_HasDummy)
        WriteDummyImage();
    WriteImages();
    if (m_Kind == kMorphOptimizerScript)
        WriteMorphDummyImage();
    if (m_Kind == kProjectFile)
    {
        m_Out.AddLine("");
        m_Out.AddLine(wxString::FromUTF8("# 控制点:"));
    }
    if (Is({kOptimizerScript, kProjectFile, kMorphOptimizerScript}))
    {
        WriteControlPoints();
        WriteOptimizerVariables();
    }
    else
        WriteMorphData();
    return m_Out.GetText();
}

void ScriptWriter::WriteHeader()
{
    switch (m_Kind)
    {
    case kOptimizerScript:
        m_Out.AddLine(wxString::FromUTF8("# ptOptimizer 脚本文件由 orVex 创建"));
        return;
    case kProjectFile:
        m_Out.AddLine("# orVex project file");
        m_Out.AddLine("#-encoding utf8");
        // The literal is wrapped in wxString because adding a plain character to a bare literal
        // would be pointer arithmetic.
        m_Out.AddLine(wxString("#-pathseparator ") + GetPathSeparatorChar());
        m_Out.AddLine("#-fileversion 31");
        WriteProjectDirectives(m_Out, m_Project, m_DestinationPath);
        m_Out.AddLine(wxString::FromUTF8("# 全景图设置:"));
        return;
    case kMorphOptimizerScript:
        m_Out.AddLine(wxString::FromUTF8("# ptOptimizer (变体适用)脚本文件由 orVex 创建"));
        return;
    default:
        m_Out.AddLine(wxString::FromUTF8("# Weftmaker 脚本文件由 orVex 创建"));
    }
}

void ScriptWriter::WritePanoramaLine()
{
    const TorxOutputSettings& output = m_Project.outputSettings;
    const wxString projection = Item('f', FormatProjectionName(output.projection));
    if (m_Kind == kPreviewStitcherScript)
    {
        // The feather scales with the preview; an output without width leaves it as it is.
        std::int64_t feather = output.featherWidth;
        // The feather is already 64-bit, so the product is formed without int overflow, and
        // multiplying before dividing keeps the precision. Feather 100 with preview width 600 and
        // output width 4000 gives 60000 / 4000 = 15. The division truncates, so a feather of 5
        // becomes 0.
        if (m_Project.outputWidth > 0)
            feather = feather * m_Project.previewWidth / m_Project.outputWidth;
        // The preview has a fixed file type and its own size; the output type chosen in the
        // project plays no part here.
        m_Out.AddLine("p" + Item('n', "\"JPEG q90\"") + Item('w', m_Project.previewWidth) +
                      Item('h', m_Project.previewHeight) + projection + Item('v', output.hfov) + Item('u', feather) +
                      ColorCorrectionItem());
        return;
    }
    m_Out.AddLine("p" + Item('w', m_Project.outputWidth) + Item('h', m_Project.outputHeight) + projection +
                  Item('v', output.hfov) + Item('u', output.featherWidth) + OutputTypeItem() + ColorCorrectionItem());
}

wxString ScriptWriter::OutputTypeItem() const
{
    const TorxOutputSettings& output = m_Project.outputSettings;
    wxString type;
    bool jpeg;
    if (m_Project.stitcher == kWeftmaker)
    {
        type = FormatPanoramaToolsFileType(output.panoramaToolsFileType);
        jpeg = IsJpegPanoramaToolsFileType(output.panoramaToolsFileType);
    }
    else
    {
        type = FormatOutputFileType(output.outputFileType, m_Project.outputLayerMode);
        jpeg = output.outputFileType == kOwnTypeJpeg;
    }
    // The options join the type inside the quotes: a progressive file of quality 90 adds " g1 q90"
    // before the closing quote.
    if (jpeg)
        type += wxString::Format(" g%d q%d", output.jpegParams.progressive ? 1 : 0, output.jpegParams.quality);
    return Item('n', '"' + type + '"');
}

wxString ScriptWriter::ColorCorrectionItem() const
{
    if (!m_Project.colorCorrection)
        return wxString();
    // Starts as the project index and drops by one for each left-out image before it: reference 3
    // with images 0 and 2 left out gives 1. The loop is bounded by the project's field rather than
    // by this variable, which shrinks while the loop runs. If the reference image itself is left
    // out, the whole item is dropped.
    int reference = m_Project.colorReferenceImage;
    const int count = static_cast<int>(m_Project.images.size());
    if (reference >= 0 && reference < count && IsLeftOut(*m_Project.images[reference]))
        return wxString();
    // The reference counts among the images the text holds.
    for (int i = 0; i < std::min(m_Project.colorReferenceImage, count); ++i)
        if (IsLeftOut(*m_Project.images[i]))
            --reference;
    // Mode 1 writes b, mode 2 writes d, and every other mode falls back to k.
    const char letter = m_Project.colorCorrectionMode == 1 ? 'b' : m_Project.colorCorrectionMode == 2 ? 'd' : 'k';
    return Item(letter, reference);
}

void ScriptWriter::WriteModeLine()
{
    const TorxOutputSettings& output = m_Project.outputSettings;
    m_Out.AddLine("m" + Item('g', output.gamma) + Item('i', output.panoramaToolsInterpolator) +
                  (output.fastTransform ? " f0" : ""));
}

// Angles other than zero appear only in an optimiser script with the matching link, where the
// linked images say "r=0" or "p=0" and so take them from this line. In a project file each image
// line states its own angles and the dummy keeps zero.
void ScriptWriter::WriteDummyImage()
{
    double roll = 0.0;
    double pitch = 0.0;
    if (m_Kind == kOptimizerScript && m_Project.linkRoll)
        roll = FirstOptimised(m_Project, &TorxImage::optimizeR, &TorxImage::roll);
    if (m_Kind == kOptimizerScript && m_Project.linkPitch)
        pitch = FirstOptimised(m_Project, &TorxImage::optimizeP, &TorxImage::pitch);
    m_Out.AddLine("#-dummyimage");
    m_Out.AddLine(wxString::FromUTF8("# 以下行包含一个'虚拟图像'包含一些方案的全局参数"));
    // The values are the project's own lens, shift and shear, the ones that "v=0", "d=0" and the
    // like refer to. The dummy is an i line for the optimiser and an o line in a project file,
    // matching the lines of the real images there.
    m_Out.AddLine(wxString(m_Kind == kOptimizerScript ? "i" : "o") + " w1 h1 y0" + Item('r', roll) +
                  Item('p', pitch) + LensItems(m_Project.lens) + Item('f', m_Project.lens.lensType) +
                  PairItems('d', 'e', m_Project.shift) + PairItems('g', 't', m_Project.shear));
}

void ScriptWriter::WriteImages()
{
    for (int index = 0; index < static_cast<int>(m_Project.images.size()); ++index)
    {
        TorxImage& image = *m_Project.images[index];
        if (IsLeftOut(image))
            continue;
        // The directives must come right before their image line, because the reader holds them as
        // pending values until the next image line takes them.
        if (m_Kind == kProjectFile)
            WriteImageDirectives(m_Out, m_Project, image, m_DestinationPath);
        const wxString items = ImageItems(image, index);
        // Stitcher scripts get both an i and an o line with the same items, optimiser scripts only
        // the i line, and project files only the o line.
        if (m_Kind != kProjectFile)
            m_Out.AddLine("i" + items);
        if (Is({kStitcherScript, kProjectFile, kPreviewStitcherScript}))
            m_Out.AddLine("o" + items);
    }
}

wxString ScriptWriter::ImageItems(TorxImage& image, int index)
{
    const bool stitcher = Is({kStitcherScript, kPreviewStitcherScript});
    const bool optimizer = Is({kOptimizerScript, kMorphOptimizerScript});
    const TvkRect crop = image.GetCropPixelRect();
    wxString items;
    // The stitcher opens the name from the script's own folder.
    if (stitcher)
        items += Item('n', QuotedImagePath(m_Project, image, m_DestinationPath));
    // The optimiser sees the cropped picture as the whole image, which is why WriteControlPoints
    // subtracts the crop origin as well. The stitcher gets the full size and the crop separately
    // as a C item. A project file has neither w nor h on this line.
    if (optimizer)
        items += Item('w', crop.width) + Item('h', crop.height);
    else if (stitcher)
        items += Item('w', image.width) + Item('h', image.height);
    const TorxLensParams& lens = image.ownLens ? image.lens : m_Project.lens;
    items += Item('f', lens.lensType) + Item('y', image.yaw);
    const bool optimizerLinks = m_Kind == kOptimizerScript;
    // Only an image that optimises the angle follows the link; any other keeps its own angle even
    // while linking is on. This is the same condition by which FirstOptimised picks the value of
    // the dummy.
    items += optimizerLinks && m_Project.linkRoll && image.optimizeR ? wxString(" r=0") : Item('r', image.roll);
    items += optimizerLinks && m_Project.linkPitch && image.optimizeP ? wxString(" p=0") : Item('p', image.pitch);
    // Values shared with the image carrying the project's values are named by reference.
    const bool fullValues = m_EveryImageFull || (index == 0 && !m_HasDummy);
    // Without a dummy, image 0 is the carrier and writes the project's values in full; with one,
    // even image 0 refers to the dummy. The carrier never has values of its own in a text that
    // uses references, so "=0" yields the project's values. Lens, shift and shear are decided
    // separately: an image with its own lens can still write " d=0 e=0".
    items += image.ownLens || fullValues ? LensItems(lens) : wxString(" v=0 a=0 b=0 c=0");
    items += image.ownShift || fullValues ? PairItems('d', 'e', image.ownShift ? image.shift : m_Project.shift)
                                          : wxString(" d=0 e=0");
    items += image.ownShear || fullValues ? PairItems('g', 't', image.ownShear ? image.shear : m_Project.shear)
                                          : wxString(" g=0 t=0");
    const bool cropped = crop.x != 0 || crop.y != 0 || crop.width != image.width || crop.height != image.height;
    // The order is left, right, top, bottom, not position and size: a crop at 10,20 of 100 by 50
    // gives C10,110,20,70. The origin is widened before the addition so that the sum cannot
    // overflow an int.
    if (!optimizer && cropped)
        items += Item('C', wxString::Format("%lld,%lld,%lld,%lld", static_cast<long long>(crop.x),
                                            static_cast<long long>(crop.x) + crop.width,
                                            static_cast<long long>(crop.y),
                                            static_cast<long long>(crop.y) + crop.height));
    if (stitcher && IsMorphImage(index))
        items += " o";
    return items;
}

// The index is the project's, not the number in the script. One morph point on either side is
// enough; the points are searched afresh for every image.
bool ScriptWriter::IsMorphImage(int index)
{
    for (int i = 0; i < static_cast<int>(m_Project.controlPoints.size()); ++i)
    {
        const TorxControlPoint& point = *m_Project.controlPoints[i];
        if ((point.image1 == index || point.image2 == index) && m_Project.IsMorphControlPoint(i))
            return true;
    }
    return false;
}

// Has to follow directly after the real images. A morph script has no dummy at the front, so with
// four images this line is image 4, and OptimizerVariableNames names its yaw as y4.
void ScriptWriter::WriteMorphDummyImage()
{
    m_Out.AddLine("");
    m_Out.AddLine(wxString::FromUTF8("# 虚拟图像决定变体适合参数:"));
    m_Out.AddLine("i w10 h10 y0 r0 p0 v90 f0");
}

// For the optimiser kind the image indices are used without a check, so they must be valid
// beforehand; WriteControlPoints calls CheckControlPointImages before its loop.
bool ScriptWriter::WritesControlPoint(int index)
{
    const TorxControlPoint& point = *m_Project.controlPoints[index];
    switch (m_Kind)
    {
    case kOptimizerScript:
        return point.active && m_Project.images[point.image1]->useControlPoints &&
               m_Project.images[point.image2]->useControlPoints;
    case kMorphOptimizerScript:
        return m_Project.IsMorphControlPoint(index);
    default:
        return true;
    }
}

void ScriptWriter::WriteControlPoints()
{
    m_Project.CheckControlPointImages();
    for (int index = 0; index < static_cast<int>(m_Project.controlPoints.size()); ++index)
    {
        if (!WritesControlPoint(index))
            continue;
        const TorxControlPoint& point = *m_Project.controlPoints[index];
        // Optimiser scripts describe the cropped images.
        std::int64_t x1 = WholePixelOf(point.x1), y1 = WholePixelOf(point.y1);
        std::int64_t x2 = WholePixelOf(point.x2), y2 = WholePixelOf(point.y2);
        if (m_Kind != kProjectFile)
        {
            // Moves the point from the full image to the cropped one: x 150 with a crop starting
            // at 100 becomes 50. A project file skips this and keeps positions in the full image.
            const TvkRect crop1 = m_Project.images[point.image1]->GetCropPixelRect();
            const TvkRect crop2 = m_Project.images[point.image2]->GetCropPixelRect();
            x1 -= crop1.x;
            y1 -= crop1.y;
            x2 -= crop2.x;
            y2 -= crop2.y;
        }
        // With a dummy in front, a point between images 0 and 2 is written as n1 N3.
        m_Out.AddLine("c" + Item('n', ScriptNumber(point.image1)) + Item('N', ScriptNumber(point.image2)) +
                      Item('x', x1) + Item('y', y1) + Item('X', x2) + Item('Y', y2) + Item('t', point.type));
        // The reader refuses what is no number; a distance the optimiser could not measure
        // is written as unknown, so that the project always reads back.
        if (m_Kind == kProjectFile)
            m_Out.AddLine(wxString::FromUTF8("# 控制点编号") + wxString(' ', 12) + wxString::Format("%d: ", index) +
                          DoubleToString(std::isfinite(point.distance) ? point.distance : -1.0));
    }
}

std::vector<wxString> ScriptWriter::OptimizerVariableNames() const
{
    const TorxProject& p = m_Project;
    std::vector<wxString> names;
    const auto add = [&](bool set, char letter, const wxString& number) {
        if (set)
            names.push_back(letter + number);
    };
    // The yaw of the trailing morph dummy is the only unknown here; the optimise flags of the
    // project and its images are ignored.
    if (m_Kind == kMorphOptimizerScript)
    {
        add(true, 'y', wxString::Format("%d", static_cast<int>(p.images.size())));
        return names;
    }
    if (m_Kind == kProjectFile)
    {
        // A letter without a number is a flag of the project itself, which keeps it apart from the
        // numbered flags of single images. It is written whether or not an image uses the shared
        // value. Only the first element spells out std::pair, and the rest take its type.
        for (const auto& [set, letter] : {std::pair{p.optimizeV, 'v'}, {p.optimizeA, 'a'}, {p.optimizeB, 'b'},
                                         {p.optimizeC, 'c'}, {p.optimizeD, 'd'}, {p.optimizeE, 'e'},
                                         {p.optimizeG, 'g'}, {p.optimizeT, 't'}})
            add(set, letter, "");
    }
    else
    {
        // A shared value is worth optimising only if some image uses it. If every image has its
        // own lens, v0, a0, b0 and c0 are left out even when the project's flags are set.
        const bool projectLens = AnyImage(p, [](const TorxImage& i) { return !i.ownLens; });
        const bool projectShift = AnyImage(p, [](const TorxImage& i) { return !i.ownShift; });
        const bool projectShear = AnyImage(p, [](const TorxImage& i) { return !i.ownShear; });
        for (const auto& [set, letter] : {std::pair{projectLens && p.optimizeV, 'v'}, {projectLens && p.optimizeA, 'a'},
                                         {projectLens && p.optimizeB, 'b'}, {projectLens && p.optimizeC, 'c'},
                                         {projectShift && p.optimizeD, 'd'}, {projectShift && p.optimizeE, 'e'},
                                         {projectShear && p.optimizeG, 'g'}, {projectShear && p.optimizeT, 't'}})
            add(set, letter, "0");
    }
    const bool linksInScript = m_Kind == kOptimizerScript;
    for (int index = 0; index < static_cast<int>(p.images.size()); ++index)
    {
        const TorxImage& image = *p.images[index];
        const wxString n = wxString::Format("%d", ScriptNumber(index));
        // An image's lens, shift and shear flags count only while it owns those values; otherwise
        // the shared ones above stand for it. In an optimiser script a linked roll or pitch is
        // skipped here too, so that it is not solved per image as well as on the dummy.
        for (const auto& [set, letter] :
             {std::pair{image.ownLens && image.optimizeV, 'v'}, {image.ownLens && image.optimizeA, 'a'},
              {image.ownLens && image.optimizeB, 'b'}, {image.ownLens && image.optimizeC, 'c'},
              {image.ownShift && image.optimizeD, 'd'}, {image.ownShift && image.optimizeE, 'e'},
              {image.ownShear && image.optimizeG, 'g'}, {image.ownShear && image.optimizeT, 't'},
              {image.optimizeY, 'y'}, {image.optimizeR && !(linksInScript && p.linkRoll), 'r'},
              {image.optimizeP && !(linksInScript && p.linkPitch), 'p'}})
            add(set, letter, n);
    }
    // The 0 names the dummy, which is present whenever a link is set and there are images. In an
    // optimiser script r0 replaces the separate roll names; a project file lists both, so the link
    // and the flags of the single images are kept.
    add(p.linkRoll && AnyImage(p, [](const TorxImage& i) { return i.optimizeR; }), 'r', "0");
    add(p.linkPitch && AnyImage(p, [](const TorxImage& i) { return i.optimizeP; }), 'p', "0");
    return names;
}

void ScriptWriter::WriteOptimizerVariables()
{
    m_Out.AddLine("");
    m_Out.AddLine(wxString::FromUTF8("# 优化器:"));
    const std::vector<wxString> names = OptimizerVariableNames();
    // The optimiser script keeps its lines short.
    const size_t perLine = m_Kind == kOptimizerScript ? 10 : names.size();
    // 23 names in an optimiser script give lines of 10, 10 and 3. Other kinds put all names on one
    // line, which matters for project files because the reader counts only the last such text.
    // Without names perLine may be 0, but then the loop never runs and no v line is written.
    for (size_t start = 0; start < names.size(); start += perLine)
    {
        wxString line = "v";
        for (size_t i = start; i < std::min(names.size(), start + perLine); ++i)
            line += ' ' + names[i];
        m_Out.AddLine(line);
    }
}

void ScriptWriter::WriteMorphData()
{
    // Returns before the heading, so no heading stands without data. AddLines appends no line end,
    // so the data has to bring its own.
    if (m_Project.morphData.empty())
        return;
    m_Out.AddLine(wxString::FromUTF8("# 变体适合数据:"));
    m_Out.AddLines(m_Project.morphData);
}
}


void TorxScriptText::AddLine(const wxString& line)
{
    TVK_ASSERT(!BreaksTheText(line, false));
    m_Text += line;
    m_Text += "\r\n";
}

void TorxScriptText::AddLines(const wxString& lines)
{
    if (BreaksTheText(lines, true))
        ThrowInvalidValue(lines);
    m_Text += lines;
}

// Returns the argument itself, not a copy, so a result taken from a temporary must be used within
// the same expression.
const wxString& CheckedValue(const wxString& value)
{
    if (BreaksTheText(value, false))
        ThrowInvalidValue(value);
    return value;
}

// An empty value is accepted and gives two quotes with nothing between them.
wxString QuotedValue(const wxString& value)
{
    if (value.find('"') != wxString::npos)
        ThrowInvalidValue(value);
    return '"' + CheckedValue(value) + '"';
}

void CheckStorableImagePath(const wxString& path)
{
    // The reader refuses an image line without a file name.
    if (path.empty())
        ThrowInvalidValue(path);
    // Called only for its checks; the quoted text is dropped. Sharing the function keeps this test
    // in line with what can be written.
    QuotedValue(path);
}

// Takes no lock itself. The writer decides on the dummy first and relies on that decision until
// the end, so the project must not change during the call.
wxString WriteProjectScript(TorxProject& project, int kind, const wxString& destinationPath)
{
    TVK_ASSERT(kind >= kStitcherScript && kind <= kMorphOptimizerScript);
    return ScriptWriter(project, kind, destinationPath).Write();
}

wxString WriteProjectFile(TorxProject& project, int kind, const wxString& destinationPath)
{
    // The lock lasts until the function returns, so the whole text is built under it. Despite the
    // function's name, any kind of script can be written this way.
    TbqReadLocker read(&project);
    return WriteProjectScript(project, kind, destinationPath);
}
