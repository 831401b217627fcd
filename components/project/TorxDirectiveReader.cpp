// The "#-" directive lines of a project file as the reader recognises and converts them.
#include "TbqNumberText.h"
#include "TbqStringSplitting.h"
#include "TorxIsoDateTime.h"
#include "TorxModeWords.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TorxScriptReader.h"
#include "TorxValueRanges.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace
{
using Reader = TorxScriptReader;

// A value taken with StripPrefixAndTrim instead of from a fixed position.
constexpr int kStrip = -1;

// Matches a "#-" line against an ordered table of prefixes and hands the text after the keyword to
// the conversion of the first matching row. Conversions write straight into the project, or into
// the reader's own lists, switches and pending record. Earlier lines steer later ones: the file
// version decides how a viewpoint is read, and an own crop counts only after a global crop. A line
// that no row takes is reported to the caller as not read, while a malformed value can throw.
struct DirectiveRow
{
    // A blank at the end belongs to the match: with it, the keyword must be followed by a blank;
    // without it, a longer keyword with the same beginning matches too. That is why the order of
    // the rows matters.
    const char* prefix;
    // The position of the value in the line, or kStrip.
    int valueAt;
    // Such a row is passed over when the reader's kind is not kProjectFile, so the same line in
    // another kind of input is left to the later rows.
    bool projectFileOnly;
    // The value arrives as constant text; a conversion that takes it apart word by word works on
    // its own copy.
    void (*read)(Reader& reader, const wxString& value);
};

[[noreturn]] void ThrowInvalidFormat()
{
    // FromUTF8 is needed because a plain narrow literal would be converted by the current locale,
    // which may not be UTF-8.
    throw TvkException(TranslateText(wxString::FromUTF8("无效的文件格式")));
}

wxString NextArgument(wxString& rest)
{
    wxString argument;
    // Takes the argument off the front of rest, so the order of successive calls is the order of
    // the fields in the line.
    ExtractFirstArgument(rest, argument);
    return argument;
}

bool HasMoreWords(const wxString& rest)
{
    // Trimmed first, so blanks at the end of a line do not count as one more word and start a
    // conversion of nothing.
    return !TrimString(rest).empty();
}

// The numbers of an index list.
std::vector<int> ReadIndexList(const wxString& value)
{
    // An empty value gives an empty list without an error. Callers assign the result, so a
    // repeated directive replaces the earlier list instead of adding to it.
    std::vector<int> indices;
    wxString rest = value;
    while (HasMoreWords(rest))
        indices.push_back(StringToInt(NextArgument(rest)));
    return indices;
}

template <size_t N>
void ReadNumbers(const wxString& value, std::array<double, N>& numbers)
{
    wxString rest = value;
    // Exactly N words are read and later ones are ignored. The numbers are stored one at a time,
    // so an exception leaves the earlier ones already replaced; a local array, as in ReadViewpoint
    // and ReadOutputCrop, keeps such a partial read out of the settings.
    for (double& number : numbers)
        number = StringToDouble(NextArgument(rest));
}

// The code of the word among the pairs; the field keeps its value for any other word.
void ReadWord(const wxString& word, std::initializer_list<std::pair<const char*, int>> words, int& field)
{
    // The comparison is exact. Directives that accept any letter case pass the result of
    // LowerWord, and their words in the table must therefore be in lower case.
    for (const auto& [text, code] : words)
        if (word == text)
        {
            field = code;
            return;
        }
}

wxString LowerWord(const wxString& value)
{
    return TrimString(value).Lower();
}

// Like the three accessors after it, returns a reference into the reader's project, so a table row
// can assign a setting in a single expression.
TorxProject& P(Reader& r)
{
    return r.project;
}

TorxOutputSettings& Output(Reader& r)
{
    return r.project.outputSettings;
}

TorxHdrSettings& Hdr(Reader& r)
{
    return r.project.hdrSettings;
}

TorxProjectDefaults& Defaults(Reader& r)
{
    return r.project.defaults;
}

void ReadViewpoint(Reader& r, const wxString& value)
{
    std::array<double, 5> viewpoint{};
    ReadNumbers(value, viewpoint);
    // Older files kept the third value unscaled.
    if (r.fileVersion < 19)
    {
        // Turns the unscaled value into its natural logarithm: 1 becomes 0 and 2 becomes about
        // 0.693. The lower limit of 1e-10 keeps zero and negative input finite, at about -23.03.
        // The version known at this moment decides, so the file version line has to come before
        // the viewpoints.
        viewpoint[2] = std::log(std::max(viewpoint[2], 1e-10));
        // Snaps tiny logarithms to an exact 0: a stored 1.000001 gives about 0.000001 and counts
        // as no change of scale.
        if (std::fabs(viewpoint[2]) < 1e-5)
            viewpoint[2] = 0.0;
    }
    // Assigned in one step after the conversions, so a malformed number leaves the pending
    // viewpoint as it was.
    r.pending.viewpoint = viewpoint;
}

void ReadImageFile(Reader& r, const wxString& value)
{
    wxString rest = value;
    const wxString width = NextArgument(rest);
    const wxString height = NextArgument(rest);
    // Both size words have been taken off the line before either is converted, which leaves the
    // path as the next argument.
    r.pending.width = ParseTruncatedInt(width, true);
    r.pending.height = ParseTruncatedInt(height, true);
    r.pending.fileLine = r.LineNumber();
    // Stored before the check for further words; when that check throws, the pending record
    // already holds this line's size, line number and name.
    r.pending.fileName = NextArgument(rest);
    // The writer ends the line with the quoted path; anything after it is a damaged line.
    if (HasMoreWords(rest))
        ThrowInvalidFormat();
}

void ReadMetadata(Reader& r, const wxString& value)
{
    // Works on a copy of the metadata already pending, or on a fresh record. The fields reset
    // below do not carry over from an earlier line, but GPS values and focal length do when this
    // line ends before them.
    TorxImageMetadata m = r.pending.metadata.value_or(TorxImageMetadata());
    wxString rest = value;
    // Camera values from a file's EXIF; older files may hold "nan" or "inf" from a broken one.
    m.aperture = ParseMeasuredDouble(NextArgument(rest), -1.0);
    m.exposureTime = ParseMeasuredDouble(NextArgument(rest), -1.0);
    m.iso = ParseMeasuredDouble(NextArgument(rest), -1.0);
    m.captureTime = ParseIsoDateTime(NextArgument(rest));
    ParseMetadataPixelFormat(NextArgument(rest), m.pixelFormat);
    // The optional fields get their defaults before the rest of the line is read, so a short line
    // from an older file does not keep values of an earlier one.
    m.exposureBias = 0.0;
    m.whiteBalance = m.colorSpace = m.interoperability = -1;
    m.linear = false;
    // Later fields are optional, read in order while the line holds words.
    const auto more = [&] { return HasMoreWords(rest); };
    // Fields are told apart by position alone, so one can be present only if those before it are.
    // After the five required arguments, a line with seven sets the exposure bias and white
    // balance and leaves the colour space at -1.
    if (more())
        m.exposureBias = ParseMeasuredDouble(NextArgument(rest), 0.0);
    for (std::int32_t* field : {&m.whiteBalance, &m.colorSpace, &m.interoperability})
        if (more())
            *field = StringToInt(NextArgument(rest));
    // One argument is taken for each coordinate, whether or not it turns out valid, so the fields
    // after it keep their places. The number and its validity flag are passed together to stay in
    // step.
    for (auto [number, valid] : {std::pair{&m.gpsLatitude, &m.gpsLatitudeValid}, {&m.gpsLongitude, &m.gpsLongitudeValid},
                                 {&m.gpsAltitude, &m.gpsAltitudeValid}})
        if (more())
            ParseOptionalDouble(NextArgument(rest), *number, *valid);
    // Any other word leaves the flag false but still uses up its place, so the focal length can
    // follow it.
    if (more())
        m.linear = NextArgument(rest) == "linear";
    if (more())
        m.focalLength = ParseMeasuredDouble(NextArgument(rest), -1.0);
    // The only write to the pending metadata; an exception from one of the conversions above
    // leaves the earlier record in place.
    r.pending.metadata = m;
}

void ReadPathSeparator(Reader& r, const wxString& value)
{
    // The test for empty text must come first, because value[0] needs a character to exist. A line
    // that ends right after the keyword gives empty text and is refused here.
    if (value.empty() || (value[0] != '/' && value[0] != '\\'))
        ThrowInvalidFormat();
    // Just the first character counts; anything after it on the line is ignored.
    r.pathSeparator = static_cast<wxChar>(value[0].GetValue());
}

// Each edge within the panorama, and the far one beyond the near one.
void CheckCropEdges(Reader& r, double nearEdge, double farEdge)
{
    for (const double edge : {nearEdge, farEdge})
        r.CheckRange(TorxRangedField::CropEdge, edge, DoubleToString(edge));
    // This range depends on the other edge, so it is formed here, from the near edge up to 1,
    // instead of being looked up as a fixed field range.
    r.CheckRange([nearEdge] { return TorxValueRange{nearEdge, false, 1, true}; }, farEdge, DoubleToString(farEdge));
}

void ReadOutputCrop(Reader& r, const wxString& value)
{
    std::array<double, 4> crop{};
    ReadNumbers(value, crop);
    TorxOutputSettings& o = Output(r);
    // The order here is left, right, top, bottom, unlike the text of TorxCropRect, which puts top
    // before right. Exchanging the two orders would still parse and would give a wrong crop.
    o.cropLeft = crop[0];
    o.cropRight = crop[1];
    o.cropTop = crop[2];
    o.cropBottom = crop[3];
    // The arguments go in as near edge, then far edge, separately for each direction, because the
    // far edge's range is built from the near one.
    CheckCropEdges(r, o.cropLeft, o.cropRight);
    CheckCropEdges(r, o.cropTop, o.cropBottom);
}

// A panorama or preview side.
int ReadCanvasSide(Reader& r, const wxString& value)
{
    const int side = StringToInt(value);
    // Checked before the side is returned, so if the check throws, the caller's preview size is
    // not assigned.
    r.CheckRange(TorxRangedField::CanvasSide, side, TrimString(value));
    return side;
}

void ReadVerticalFov(Reader& r, const wxString& value)
{
    TorxOutputSettings& o = Output(r);
    o.vfov = StringToDouble(value);
    r.CheckRange(TorxRangedField::PanoramaVfov, o.vfov, TrimString(value));
}

void ReadBlendWeights(Reader& r, const wxString& value)
{
    // The list is filled first and its weights are checked one by one afterwards; an empty list
    // passes without a check.
    StringToDoubleList(value, r.blendWeights);
    for (const double weight : r.blendWeights)
        r.CheckRange(TorxRangedField::BlendWeight, weight, DoubleToString(weight));
}

// The first directive in this order whose prefix starts the line takes it; a longer keyword
// therefore stands before any shorter one that begins it.
const DirectiveRow kDirectives[] = {
    {"#-alignsettings_generatecp ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).generateControlPoints = StringToBool(v); }},
    {"#-alignsettings_optimize ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).optimize = StringToBool(v); }},
    {"#-alignsettings_optimizeprealign ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).optimizePrealign = StringToBool(v); }},
    {"#-alignsettings_straighten ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).straighten = StringToBool(v); }},
    {"#-alignsettings_fit ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).fit = StringToBool(v); }},
    {"#-alignsettings_chooseprojection ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).chooseProjection = StringToBool(v); }},
    {"#-alignsettings_setoptimumsize ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).setOptimumSize = StringToBool(v); }},
    {"#-alignsettings_limitsize ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).limitSize = StringToDouble(v); }},
    {"#-alignsettings_optimizeexposure ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).optimizeExposure = StringToBool(v); }},
    {"#-hdrsettings_defaultlinkmode ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).hdrDefaultLinkMode = ParseModeWord(v, kHdrLinkModeWords); }},
    {"#-hdrsettings_donotask ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).hdrDoNotAsk = StringToBool(v); }},
    {"#-batchsettings_align ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).batchAlign = StringToBool(v); }},
    {"#-batchsettings_stitch ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).batchStitch = StringToBool(v); }},
    {"#-batchsettings_stitchonlyifcontrolpoints ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).batchStitchOnlyIfControlPoints = StringToBool(v); }},
    {"#-defaultprojectfilenamemode ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).projectFileNameMode = ParseModeWord(v, kProjectFileNameModeWords); }},
    {"#-defaultprojectfilename_custom ", kStrip, false, [](Reader& r, const wxString& v) { wxString rest = v; Defaults(r).projectFileNameCustom = NextArgument(rest); }},
    {"#-defaultprojectfoldermode ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).projectFolderMode = ParseModeWord(v, kProjectFolderModeWords); }},
    {"#-defaultprojectfolder_custom ", kStrip, false, [](Reader& r, const wxString& v) { wxString rest = v; Defaults(r).projectFolderCustom = NextArgument(rest); }},
    {"#-defaultpanoramafilenamemode ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).panoramaFileNameMode = ParseModeWord(v, kPanoramaFileNameModeWords); }},
    {"#-defaultpanoramafilename_custom ", kStrip, false, [](Reader& r, const wxString& v) { wxString rest = v; Defaults(r).panoramaFileNameCustom = NextArgument(rest); }},
    {"#-defaultpanoramafoldermode ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).panoramaFolderMode = ParseModeWord(v, kPanoramaFolderModeWords); }},
    {"#-defaultpanoramafolder_custom ", kStrip, false, [](Reader& r, const wxString& v) { wxString rest = v; Defaults(r).panoramaFolderCustom = NextArgument(rest); }},
    {"#-userelativesourceimagepaths ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).useRelativeSourceImagePaths = StringToBool(v); }},
    {"#-optimizeraskreinitialize ", kStrip, false, [](Reader& r, const wxString& v) { Defaults(r).optimizerAskReinitialize = StringToBool(v); }},
    {"#-theoreticalhfov ", kStrip, false, [](Reader& r, const wxString& v) { P(r).lens.theoreticalHfov = StringToDouble(v); }},
    {"#-rect_compression_x ", kStrip, false, [](Reader& r, const wxString& v) { Output(r).rectCompressionX = StringToDouble(v); }},
    {"#-rect_compression_y ", kStrip, false, [](Reader& r, const wxString& v) { Output(r).rectCompressionY = StringToDouble(v); }},
    {"#-cylindrical_compression_y ", kStrip, false, [](Reader& r, const wxString& v) { Output(r).cylindricalCompressionY = StringToDouble(v); }},
    {"#-transverse_cylindrical_compression_x ", kStrip, false, [](Reader& r, const wxString& v) { Output(r).transverseCylindricalCompressionX = StringToDouble(v); }},
    {"#-vedutismo_compression_x ", kStrip, false, [](Reader& r, const wxString& v) { Output(r).vedutismoCompressionX = StringToDouble(v); }},
    {"#-transverse_vedutismo_compression_y ", kStrip, false, [](Reader& r, const wxString& v) { Output(r).transverseVedutismoCompressionY = StringToDouble(v); }},
    {"#-stereographic_compression ", kStrip, false, [](Reader& r, const wxString& v) { Output(r).stereographicCompression = StringToDouble(v); }},
    {"#-rectifisheye_compression ", kStrip, false, [](Reader& r, const wxString& v) { Output(r).rectifisheyeCompression = StringToDouble(v); }},
    {"#-outputcrop ", 13, false, ReadOutputCrop},
    {"#-simpleoptimizer", 17, false, [](Reader& r, const wxString&) { r.simpleOptimizer = true; }},
    {"#-simpleproject", 15, false, [](Reader& r, const wxString&) { P(r).simpleProject = true; }},
    {"#-fileversion", 13, false, [](Reader& r, const wxString& v) {
         // Kept in the reader for any kind of input, because later directives are converted
         // according to it.
         r.fileVersion = StringToInt(v);
         // Only a project file's own version is recorded in the project; reading another kind of
         // input leaves the recorded one alone.
         if (r.kind == kProjectFile)
             P(r).loadedFileVersion = r.fileVersion;
     }},
    {"#-pathseparator", 16, false, ReadPathSeparator},
    {"#-jpegquality", 13, false, [](Reader& r, const wxString& v) { Output(r).jpegParams.quality = StringToInt(v); }},
    {"#-jpegparameters", 16, false, [](Reader& r, const wxString& v) { Output(r).jpegParams.Parse(v); }},
    {"#-tiffparameters", 16, false, [](Reader& r, const wxString& v) { Output(r).tiffParams.Parse(v); }},
    {"#-psdparameters", 15, false, [](Reader& r, const wxString& v) { Output(r).psdParams.Parse(v); }},
    {"#-qtvrparameters", 16, false, [](Reader& r, const wxString& v) { Output(r).qtvrParams.Parse(v); }},
    {"#-previewwidth", 14, false, [](Reader& r, const wxString& v) { P(r).previewWidth = ReadCanvasSide(r, v); }},
    {"#-previewheight", 15, false, [](Reader& r, const wxString& v) { P(r).previewHeight = ReadCanvasSide(r, v); }},
    {"#-autoheight", 12, false, [](Reader& r, const wxString& v) { r.autoHeight = StringToBool(v); }},
    {"#-fixaspect", 11, false, [](Reader& r, const wxString& v) { P(r).fixAspect = StringToBool(v); }},
    {"#-disableenblend", 16, false, [](Reader& r, const wxString&) { r.disableEnblend = true; }},
    {"#-morphmode", 11, false, [](Reader& r, const wxString& v) { P(r).morphMode = StringToInt(v); }},
    {"#-vfov", 6, false, ReadVerticalFov},
    {"#-resolution", 12, false, [](Reader& r, const wxString& v) { P(r).resolution = ParseTruncatedInt(v, false); }},
    {"#-ccdcrop", 9, false, [](Reader& r, const wxString& v) { P(r).lens.focalLengthMultiplier = StringToDouble(v); }},
    {"#-imgrotate", 11, false, [](Reader& r, const wxString& v) { r.rotations = TrimString(v); }},
    {"#-linkpitch", 11, false, [](Reader& r, const wxString&) { P(r).linkPitch = true; }},
    {"#-linkroll", 10, false, [](Reader& r, const wxString&) { P(r).linkRoll = true; }},
    {"#-nofasttransform", 17, false, [](Reader& r, const wxString&) { Output(r).fastTransform = false; }},
    {"#-stitcher", 10, false, [](Reader& r, const wxString& v) { ReadWord(LowerWord(v), {{"orvex_pano12", 1}, {"weftmaker", 2}, {"orvex", 0}}, P(r).stitcher); }},
    {"#-blender", 9, false, [](Reader& r, const wxString& v) { ReadWord(LowerWord(v), {{"enblend", 1}, {"seamweave", 2}, {"orvex", 0}}, P(r).blender); }},
    {"#-interpolator", 14, false, [](Reader& r, const wxString& v) {
         // Set before the lookup, so an unlisted word gives 3. In the other word directives an
         // unknown word leaves the field at its earlier value.
         Output(r).interpolator = 3;
         ReadWord(LowerWord(v), {{"bicubic_soft", 0}, {"bicubic_normal", 1}, {"bicubic_sharp", 2}, {"bilinear", 4}}, Output(r).interpolator);
     }},
    {"#-optimizer", 11, false, [](Reader& r, const wxString& v) { ReadWord(LowerWord(v), {{"pano12", 1}, {"orvex", 0}}, P(r).optimizer); }},
    {"#-colorcorrectlayers", 20, false, [](Reader& r, const wxString&) { P(r).colorCorrectLayers = true; }},
    {"#-hdrenabled", 12, false, [](Reader& r, const wxString&) { Hdr(r).enabled = true; }},
    {"#-hdroutputhdrlayers", 20, false, [](Reader& r, const wxString&) { Hdr(r).outputHdrLayers = true; }},
    {"#-hdroutputhdrblendplanes", 25, false, [](Reader& r, const wxString&) { Hdr(r).outputHdrBlendPlanes = true; }},
    {"#-hdroutputhdrblended", 21, false, [](Reader& r, const wxString&) { Hdr(r).outputHdrBlended = true; }},
    {"#-hdroutputtonemapped", 21, false, [](Reader& r, const wxString&) { Hdr(r).outputToneMapped = true; }},
    {"#-hdroutputlayers", 17, false, [](Reader& r, const wxString&) { Hdr(r).outputLayers = true; }},
    {"#-hdroutputblendplanes", 22, false, [](Reader& r, const wxString&) { Hdr(r).outputBlendPlanes = true; }},
    {"#-hdrfileformat ", 16, false, [](Reader& r, const wxString& v) {
         // Trimmed but not lower-cased, unlike the stitcher and blender words: "TIFF" matches no
         // pair, and the format stays as it was.
         ReadWord(TrimString(v), {{"tiff", 0}, {"psd", 1}, {"psb", 2}, {"openexr", 3}, {"hdr", 4}}, Hdr(r).fileFormat);
     }},
    {"#-hdrmethod ", 12, false, [](Reader& r, const wxString& v) { Hdr(r).method = TrimString(v) == "fuse" ? 1 : 0; }},
    {"#-hdrtiffparameters", 19, false, [](Reader& r, const wxString& v) { Hdr(r).tiffParams.Parse(v); }},
    {"#-hdrpsdparameters", 18, false, [](Reader& r, const wxString& v) { Hdr(r).psdParams.Parse(v); }},
    {"#-exrparameters", 15, false, [](Reader& r, const wxString& v) { Hdr(r).exrParams.Parse(v); }},
    {"#-tonemapsettings", 17, false, [](Reader& r, const wxString& v) { Hdr(r).toneMapSettings.Parse(v); }},
    {"#-fusesettings ", 15, false, [](Reader& r, const wxString& v) { Hdr(r).fuseSettings.Parse(v); }},
    {"#-linktoprevious", 16, false, [](Reader& r, const wxString& v) { r.linkToPrevious = ReadIndexList(v); }},
    // The one character after these keywords is the writer's blank.
    {"#-cameracurve", 14, false, [](Reader& r, const wxString& v) { StringToDoubleList(v, P(r).cameraCurveParams); }},
    {"#-vignettingparams", 19, false, [](Reader& r, const wxString& v) { StringToDoubleList(v, P(r).vignettingParams); }},
    {"#-wbexposure ", 13, false, [](Reader& r, const wxString& v) {
         std::vector<double> values;
         StringToDoubleList(v, values);
         // The shorter of the two lengths limits the copy. A list with fewer values leaves the
         // rest of the array unchanged, and surplus values are dropped instead of being written
         // past its end.
         std::copy_n(values.begin(), std::min(values.size(), P(r).wbExposure.size()), P(r).wbExposure.begin());
     }},
    {"#-pmoptexposuremode ", 20, false, [](Reader& r, const wxString& v) { P(r).pmOptExposureMode = ParseExposureMode(v); }},
    {"#-pmoptvignettingmode ", 22, false, [](Reader& r, const wxString& v) { P(r).pmOptVignettingMode = ParseVignettingMode(v); }},
    {"#-pmoptwbmode ", 14, false, [](Reader& r, const wxString& v) { P(r).pmOptWbMode = ParseWhiteBalanceMode(v); }},
    {"#-pmoptflaremode ", 17, false, [](Reader& r, const wxString& v) { P(r).pmOptFlareMode = ParseVignettingMode(v); }},
    {"#-pmoptcameracurvemode ", 23, false, [](Reader& r, const wxString& v) { P(r).pmOptCameraCurveMode = ParseCameraCurveMode(v); }},
    {"#-exposurecorrection ", 21, false, [](Reader& r, const wxString& v) { P(r).exposureCorrection = StringToBool(v); }},
    {"#-nopmimages ", 13, false, [](Reader& r, const wxString& v) { StringToIntSet(v, r.noPhotometricImages); }},
    {"#-blendweight ", 14, false, ReadBlendWeights},
    {"#-optviewpoint ", 15, false, [](Reader& r, const wxString& v) { r.optimizeViewpoints = v; }},
    {"#-viewpoint ", 12, false, ReadViewpoint},
    {"#-exposureparams ", 17, false, [](Reader& r, const wxString& v) { ReadNumbers(v, r.pending.exposureParams); }},
    {"#-globalcrop ", kStrip, false, [](Reader& r, const wxString& v) {
         P(r).crop.Parse(v);
         // Set after Parse, so a malformed global crop, which throws, does not make the own crops
         // count.
         r.hasGlobalCrop = true;
     }},
    // Own crops are told apart from the global one, so they count only once it is known.
    {"#-imgcrop ", kStrip, false, [](Reader& r, const wxString& v) {
         // The line still counts as read, because ReadDirective returns true after this
         // conversion. Its value is not parsed, so a malformed own crop raises no error here.
         if (!r.hasGlobalCrop)
             return;
         // Parsed into a separate record, so the pending crop is set only from a line that was
         // read completely.
         TorxCropRect crop;
         crop.Parse(v);
         r.pending.crop = crop;
     }},
    {"#-honorexiforientation ", 23, true, [](Reader& r, const wxString& v) { P(r).honorExifOrientation = StringToBool(v); }},
    {"#-useexif", 9, true, [](Reader& r, const wxString& v) { P(r).useExif = StringToBool(v); }},
    {"#-autocpdone", 12, true, [](Reader& r, const wxString&) { P(r).autoControlPointsDone = true; }},
    {"#-templateapplied", 17, true, [](Reader& r, const wxString&) { P(r).templateApplied = true; }},
    {"#-nooptcp", 9, true, [](Reader& r, const wxString& v) { r.noOptimizeControlPoints = ReadIndexList(v); }},
    {"#-morphcp", 9, true, [](Reader& r, const wxString& v) { r.morphControlPoints = ReadIndexList(v); }},
    {"#-cpinactive", 12, true, [](Reader& r, const wxString& v) { r.controlPointsInactive = ReadIndexList(v); }},
    {"#-imginactive", 13, true, [](Reader& r, const wxString& v) { r.imagesInactive = ReadIndexList(v); }},
    {"#-previewinactive", 17, true, [](Reader& r, const wxString& v) { r.previewInactive = ReadIndexList(v); }},
    {"#-hasbeenoptimized", 18, true, [](Reader& r, const wxString& v) { r.hasBeenOptimized = StringToBool(v); }},
    {"#-outputfile ", 13, true, [](Reader& r, const wxString& v) { Output(r).outputFile = TrimString(v); }},
    {"#-imgfile ", 10, true, ReadImageFile},
    {"#-metadata ", 11, true, ReadMetadata},
};
}

// Tries the rows in table order and runs the first one that applies to this kind of input and
// matches. True means that a row took the line, even if its conversion ignored the value. False
// covers lines without "#-", unknown keywords, and project-file keywords in other input.
// Exceptions from a conversion pass through to the caller.
bool TorxScriptReader::ReadDirective(const wxString& line)
{
    // The prefixes as texts, made once.
    static const std::vector<wxString> prefixes = [] {
        // One text for each row, in table order, because the loop below uses the same index for
        // both.
        std::vector<wxString> texts;
        for (const DirectiveRow& directive : kDirectives)
            texts.push_back(wxString::FromUTF8(directive.prefix));
        return texts;
    }();
    if (!line.StartsWith("#-"))
        return false;
    // Order decides between overlapping keywords: "#-optimizeraskreinitialize 1" also begins with
    // "#-optimizer", and reaches its own conversion because its row stands earlier in the table.
    for (size_t row = 0; row < std::size(kDirectives); ++row)
    {
        const DirectiveRow& directive = kDirectives[row];
        if (directive.projectFileOnly && kind != kProjectFile)
            continue;
        if (!StartsWith(line, prefixes[row]))
            continue;
        wxString value = line;
        // The strip form also trims the value; the fixed position does not. "#-previewwidth 800"
        // has its value at 14, so the conversion receives " 800" with the blank, while
        // "#-pathseparator /" has it at 16, past the blank, because its first character is what
        // counts.
        if (directive.valueAt == kStrip)
            StripPrefixAndTrim(value, prefixes[row]);
        else
        {
            // A line may end before the value's position: the value is then empty.
            const size_t at = static_cast<size_t>(directive.valueAt);
            // Switches without a value depend on this as well: "#-linkpitch" is 11 characters long
            // and its value position is 11, so the conversion gets empty text, which it ignores.
            value = at < line.length() ? line.substr(at) : wxString();
        }
        // The conversion may change this reader as well as the project, and those changes are in
        // force for the next line.
        directive.read(*this, value);
        return true;
    }
    return false;
}
