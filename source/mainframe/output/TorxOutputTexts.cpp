// The output rows' texts, read from the project under its read lock.
#include "TorxOutputTexts.h"

#include "TbqNumberText.h"
#include "TbqNumeric.h"
#include "TbqPaths.h"
#include "TorxOutputFileTypes.h"
#include "TorxOutputKind.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxTranslateUtf8.h"

#include <initializer_list>

namespace
{
// Turns the project's current settings into the wording of the output rows and choices.
// BuildOutputFileTexts and BuildFileFormatHtml take the read lock once, and the helpers they call
// here take none of their own. File names come from GetOutputFiles by kind and index, are cut to
// the bare name and then get a prefix for their row. An empty text means that a row has nothing to
// show. The exposure and stitcher items are built from their arguments alone.
constexpr int kOwnTypeQtvr = kOwnTypeMov;
constexpr int kHdrFormatExr = 3;

wxString OutputFileName(TorxProject& project, const wxString& projectFile, int kind, int index)
{
    wxString fileName;
    wxString caption;
    project.GetOutputFiles(kind, index, 0.0, fileName, caption, projectFile);
    return ExtractFileName(fileName);
}

// An output whose names come out empty keeps an empty text rather than a bare prefix.
wxString Prefixed(const char* prefix, const wxString& names)
{
    return names.empty() ? wxString() : TranslateUtf8(prefix) + names;
}

// One row for FillRow. The text pointer aims into the caller's TorxOutputFileTexts, and count
// matters only when the outputs are separate files.
struct OutputRow
{
    wxString* text;
    bool chosen;
    int kind;
    int count;
};

// Separate files name each output's own files; otherwise every chosen output is a layer of the
// row's one file.
void FillRow(TorxProject& project, const wxString& projectFile, bool separate, int singleKind,
             std::initializer_list<OutputRow> rows)
{
    // Looked up once, since all rows then share the same file; with separate files the lookup is
    // skipped and each row asks for its own kind.
    const wxString single = separate ? wxString() : DescribeOutputFiles(project, projectFile, singleKind, 1);
    for (const OutputRow& row : rows)
    {
        // A row that is not chosen keeps the empty text it started with.
        if (!row.chosen)
            continue;
        *row.text = separate ? Prefixed("另存为 ", DescribeOutputFiles(project, projectFile, row.kind, row.count))
                             : Prefixed("图层在 ", single);
    }
}

wxString DescribeLowDynamicRangeFormat(TorxProject& project)
{
    const TorxOutputSettings& output = project.outputSettings;
    // This stitcher goes by its own file type setting, not outputFileType, and only its JPEG types
    // have a description here.
    if (project.stitcher == kWeftmaker)
        return IsJpegPanoramaToolsFileType(output.panoramaToolsFileType) ? output.jpegParams.Describe() : wxString();
    switch (output.outputFileType)
    {
    case kOwnTypeJpeg:
        return output.jpegParams.Describe();
    case kOwnTypeTiff:
        return output.tiffParams.Describe();
    case kOwnTypePsd:
    case kOwnTypePsb:
        return output.psdParams.Describe();
    case kOwnTypeQtvr:
        return output.qtvrParams.Describe();
    default:
        return wxString();
    }
}

wxString DescribeHdrFormat(TorxProject& project)
{
    const TorxHdrSettings& hdr = project.hdrSettings;
    // The HDR file format counts only when HDR is on and the method is true HDR; any other method
    // gives no description.
    if (!hdr.enabled || hdr.method != kTrueHdr)
        return wxString();
    switch (hdr.fileFormat)
    {
    case kHdrFormatTiff:
        return hdr.tiffParams.Describe();
    case kHdrFormatPsd:
    case kHdrFormatPsb:
        return hdr.psdParams.Describe();
    case kHdrFormatExr:
        return hdr.exrParams.Describe();
    default:
        return wxString();
    }
}
} // namespace

wxString DescribeOutputFiles(TorxProject& project, const wxString& projectFile, int kind, int count)
{
    if (count < 1)
        return wxString();
    const wxString first = OutputFileName(project, projectFile, kind, 0);
    if (count < 2)
        return first;
    // Indexes start at 0, so a count of 5 asks for outputs 0 and 4 and never looks up the names
    // between them.
    const wxString last = OutputFileName(project, projectFile, kind, count - 1);
    return wxString::Format(TranslateUtf8("%s ... %s"), first, last);
}

TorxOutputFileTexts BuildOutputFileTexts(TorxProject& project, const wxString& projectFile)
{
    TbqReadLocker lock(&project);
    TorxOutputFileTexts texts;
    const TorxHdrSettings& hdr = project.hdrSettings;
    texts.extension = hdr.enabled ? TranslateUtf8("(扩展名被自动添加)") : "." + project.GetOutputExtension();
    // Trim changes its string in place, so it works on a copy. A name made only of spaces counts
    // as not set.
    texts.showNameNote = !wxString(project.outputSettings.outputFile).Trim(true).Trim(false).empty();
    wxString fileName;
    wxString caption;
    // Without a name for the first layer the file rows stay empty; the extension and the name note
    // are already filled in by then.
    if (!project.GetOutputFiles(orxokLayers, 0, 0.0, fileName, caption, projectFile))
        return texts;
    const int images = project.CountStitchedImages();
    const int levels = project.CountExposureLevels();
    // Asked with false for the layer note and the low-dynamic-range rows; the HDR rows ask again
    // with true, so the two groups can differ.
    const bool separate = project.WritesSeparateFiles(false);
    if (separate && project.outputLayerMode != 0)
        texts.layerNote = Prefixed("图层将被另存为 ", DescribeOutputFiles(project, projectFile, orxokLayers, images));
    if (hdr.method != kFusion)
    {
        FillRow(project, projectFile, project.WritesSeparateFiles(true), orxokHdrPanorama,
                {{&texts.hdrPanorama, hdr.outputHdrBlended, orxokHdrBlended, 1},
                 {&texts.hdrBlendPlanes, hdr.outputHdrBlendPlanes, orxokHdrBlendPlanes, levels},
                 {&texts.hdrLayers, hdr.outputHdrLayers, orxokHdrLayers, images}});
    }
    FillRow(project, projectFile, separate, orxokBlended,
            {{&texts.panorama, hdr.outputToneMapped, orxokToneMapped, 1},
             {&texts.layers, hdr.outputLayers, orxokLayers, images},
             {&texts.blendPlanes, hdr.outputBlendPlanes, orxokBlendPlanes, levels}});
    return texts;
}

wxString BuildFileFormatHtml(TorxProject& project, bool hdr)
{
    TbqReadLocker lock(&project);
    const wxString description = hdr ? DescribeHdrFormat(project) : DescribeLowDynamicRangeFormat(project);
    if (description.empty())
        return " ";
    const wxString link = hdr ? "hdrfileformatparams" : "fileformatparams";
    return "<a href=\"" + link + "\">" + description + "</a>";
}

// Rounds by significant digits, not decimal places: 12.34 becomes 12 and 0.1234 becomes 0.12.
double RoundExposureLevel(double value)
{
    return RoundToSignificantDigits(value, 2, true);
}

std::vector<wxString> BuildExposureChoiceItems(const std::set<double>& values)
{
    std::vector<wxString> items;
    // A stored -1.234 is negated and rounded to 1.2, giving "EV +1.2". Each value yields one item
    // even if two round alike, so an item's index equals its value's position in the set.
    for (double value : values)
    {
        // Adding 0 turns the negated 0 into 0, which would otherwise print as "-0".
        const double shown = RoundExposureLevel(-value) + 0.0;
        items.push_back("EV " + wxString(shown > 0 ? "+" : "") + FormatGeneral(shown, 6));
    }
    return items;
}

std::vector<wxString> BuildStitcherChoiceItems(bool hdrEnabled)
{
    // The optional route comes last, so the first two keep their indexes whether HDR is on or off.
    std::vector<wxString> items{TranslateUtf8("Orvex"), TranslateUtf8("Orvex (但使用全景图工具扭曲)")};
    if (!hdrEnabled)
        items.push_back(TranslateUtf8("全景图工具 (Weftmaker / Nona / PTMender)"));
    return items;
}
