// The "#-" directive lines of a project file as the writer produces them.
#include "PosixFileIo.h"
#include "TbqFileSystem.h"
#include "TbqNumberText.h"
#include "TbqPaths.h"
#include "TorxModeWords.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TorxIsoDateTime.h"
#include "TorxScriptText.h"
#include "TorxTextWords.h"

#include <algorithm>
#include <initializer_list>

namespace
{
// Turns a project into the "#-" lines of its project file: one pass writes the project-wide
// settings, another the lines of a single image. The project pass walks a constant table in order,
// so the position of a row is the position of its line, and new settings are added as rows. Each
// row is handed the same pair of project and destination path and decides from these alone whether
// to appear and with what value. The image pass writes its lines directly and stores the image
// path relative to the destination only when that name leads back to the same file. Finished lines
// go to the script text in call order.
struct Context
{
    TorxProject& project;
    // Path of the project file being written. It may be empty, which the row for relative source
    // image paths tests for.
    const wxString& destinationPath;
};

// One project directive: its keyword, the value after it, and whether it is written at all.
struct WrittenDirective
{
    // Keyword and value are joined with nothing between them, so a blank that belongs there must
    // be part of this text. Keywords followed by an index list have none at the end, because each
    // list entry brings its own.
    const char* keyword;
    // Null for a row that is a bare flag: the line then consists of the keyword alone, and its
    // presence is the information.
    wxString (*value)(const Context&);
    // Null means there is no condition. When set, it is asked before the value is built, so a
    // value function may rely on its row's test having passed.
    bool (*written)(const Context&);
};

// A bool passed here converts to int, so true is written as 1 and false as 0.
wxString Int(int value)
{
    return wxString::Format("%d", value);
}

wxString Numbers(std::initializer_list<double> values)
{
    return DoubleListToString(values);
}

// Every item preceded by one blank; an empty list gives an empty text.
template <class Items, class Format>
wxString ListOf(const Items& items, Format format)
{
    wxString text;
    // Counts every item, including those for which the callback adds nothing, so the number passed
    // on is the item's position in the container and not its place in the text.
    int index = 0;
    // The containers hold pointers that are dereferenced without a test, so none of their entries
    // may be null.
    for (const auto& item : items)
        format(text, *item, index++);
    // Blanks are the callback's business: this function only strings together what the callback
    // appends. The index lists and blend weights add a leading blank per entry, while DigitsOf
    // adds none.
    return text;
}

// " %u" of every index whose item satisfies the test.
template <class Items, class Test>
wxString IndicesWhere(const Items& items, Test test)
{
    // Indices start at 0 and refer to the container's current order. If the first and third of
    // three items pass the test, the result is " 0 2"; if none passes, it is empty.
    return ListOf(items, [&](wxString& text, const auto& item, int index) {
        if (test(item))
            text += wxString::Format(" %u", static_cast<unsigned>(index));
    });
}

// One digit (or number) per image, without separators.
template <class Value>
wxString DigitsOf(const TorxProject& project, Value value)
{
    // The place in the text identifies the image, so every image contributes, even with a zero.
    // Three images with the values 0, 1 and 1 give "011".
    return ListOf(project.images, [&](wxString& text, const TorxImage& image, int) { text += Int(value(image)); });
}

// Translates a numeric code into the word used in the file. The first matching pair wins, and a
// code that is not listed gets the fallback word, so a newly added code is written as that
// fallback until it has its own pair here.
wxString WordOf(int code, std::initializer_list<std::pair<int, const char*>> words, const char* otherwise)
{
    for (const auto& [wordCode, word] : words)
        if (wordCode == code)
            return word;
    return otherwise;
}

// Hands out a reference into the project, not a copy, so the table rows read the current settings.
const TorxHdrSettings& Hdr(const Context& c)
{
    return c.project.hdrSettings;
}

const TorxOutputSettings& Output(const Context& c)
{
    return c.project.outputSettings;
}

const TorxProjectDefaults& Defaults(const Context& c)
{
    return c.project.defaults;
}

// These three codes are used only in the tests of the HDR TIFF and PSD parameter rows, where they
// help describe the settings for which no line is written.
constexpr int kLzw = 2;
constexpr int kPackBits = 1;
constexpr int kAssociated = 0;

// In the order of the file. A row without a test is always written.
const WrittenDirective kProjectDirectives[] = {
    {"#-previewwidth ", [](const Context& c) { return Int(c.project.previewWidth); }, nullptr},
    {"#-previewheight ", [](const Context& c) { return Int(c.project.previewHeight); }, nullptr},
    {"#-vfov ", [](const Context& c) { return DoubleToString(Output(c).vfov); }, nullptr},
    {"#-resolution ", [](const Context& c) { return Int(c.project.resolution); }, nullptr},
    {"#-fixaspect ", [](const Context& c) { return Int(c.project.fixAspect); }, nullptr},
    {"#-outputfile ", [](const Context& c) { return CheckedValue(Output(c).outputFile); }, nullptr},
    {"#-ccdcrop ", [](const Context& c) { return DoubleToString(c.project.lens.focalLengthMultiplier); }, nullptr},
    {"#-hasbeenoptimized ", [](const Context& c) { return Int(c.project.hasBeenOptimized); }, nullptr},
    {"#-morphmode ", [](const Context& c) { return Int(c.project.morphMode); }, nullptr},
    {"#-jpegparameters ", [](const Context& c) { return Output(c).jpegParams.Format(); }, nullptr},
    {"#-tiffparameters ", [](const Context& c) { return Output(c).tiffParams.Format(); }, nullptr},
    {"#-psdparameters ", [](const Context& c) { return Output(c).psdParams.Format(); }, nullptr},
    {"#-qtvrparameters ", [](const Context& c) { return Output(c).qtvrParams.Format(); }, nullptr},
    {"#-honorexiforientation ", [](const Context& c) { return BoolToString(c.project.honorExifOrientation); }, nullptr},
    {"#-exrparameters ", [](const Context& c) { return Hdr(c).exrParams.Format(); }, nullptr},
    {"#-hdrenabled", nullptr, [](const Context& c) { return Hdr(c).enabled; }},
    {"#-hdroutputhdrlayers", nullptr, [](const Context& c) { return Hdr(c).outputHdrLayers; }},
    {"#-hdroutputhdrblendplanes", nullptr, [](const Context& c) { return Hdr(c).outputHdrBlendPlanes; }},
    {"#-hdroutputhdrblended", nullptr, [](const Context& c) { return Hdr(c).outputHdrBlended; }},
    {"#-hdroutputtonemapped", nullptr, [](const Context& c) { return Hdr(c).outputToneMapped; }},
    {"#-hdroutputlayers", nullptr, [](const Context& c) { return Hdr(c).outputLayers; }},
    {"#-hdroutputblendplanes", nullptr, [](const Context& c) { return Hdr(c).outputBlendPlanes; }},
    // Only the formats that have a word; any other code reads back as TIFF either way.
    {"#-hdrfileformat ",
     [](const Context& c) {
         // The row's own test runs first and keeps out codes outside the range of formats that
         // have a word, so the empty fallback is not meant to reach the file.
         return WordOf(Hdr(c).fileFormat, {{1, "psd"}, {2, "psb"}, {3, "openexr"}, {4, "hdr"}}, "");
     },
     [](const Context& c) { return Hdr(c).fileFormat >= kHdrFormatPsd && Hdr(c).fileFormat <= kHdrFormatRadiance; }},
    {"#-hdrmethod ", [](const Context& c) { return wxString(Hdr(c).method == kFusion ? "fuse" : "truehdr"); }, nullptr},
    {"#-hdrtiffparameters ", [](const Context& c) { return Hdr(c).tiffParams.Format(); },
     [](const Context& c) {
         // The line is left out only when all three settings match: compression 2, float depth and
         // alpha 0. Changing just one of them, such as compression to 1, writes the complete
         // parameter text, not only the changed part. A missing line therefore stands for exactly
         // this combination, and changing the condition changes what an absent line means.
         const TorxTiffParams& tiff = Hdr(c).tiffParams;
         return tiff.compression != kLzw || tiff.depth != kFloatDepth || tiff.alpha != kAssociated;
     }},
    {"#-hdrpsdparameters ", [](const Context& c) { return Hdr(c).psdParams.Format(); },
     [](const Context& c) { return Hdr(c).psdParams.depth != kFloatDepth || Hdr(c).psdParams.compression != kPackBits; }},
    {"#-tonemapsettings ", [](const Context& c) { return Hdr(c).toneMapSettings.Format(); }, nullptr},
    {"#-fusesettings ", [](const Context& c) { return Hdr(c).fuseSettings.Format(); }, nullptr},
    {"#-cameracurve ", [](const Context& c) { return DoubleListToString(c.project.cameraCurveParams); }, nullptr},
    {"#-vignettingparams ", [](const Context& c) { return DoubleListToString(c.project.vignettingParams); }, nullptr},
    {"#-wbexposure ",
     [](const Context& c) {
         // Exactly the first three entries are written, in index order; they carry no names, so
         // their position is their meaning.
         const auto& wb = c.project.wbExposure;
         return Numbers({wb[0], wb[1], wb[2]});
     },
     nullptr},
    {"#-pmoptexposuremode ", [](const Context& c) { return FormatExposureMode(c.project.pmOptExposureMode); }, nullptr},
    {"#-pmoptvignettingmode ", [](const Context& c) { return FormatVignettingMode(c.project.pmOptVignettingMode); },
     nullptr},
    {"#-pmoptwbmode ", [](const Context& c) { return FormatWhiteBalanceMode(c.project.pmOptWbMode); }, nullptr},
    {"#-pmoptflaremode ", [](const Context& c) { return FormatVignettingMode(c.project.pmOptFlareMode); }, nullptr},
    {"#-pmoptcameracurvemode ",
     [](const Context& c) { return FormatCameraCurveMode(c.project.pmOptCameraCurveMode); }, nullptr},
    {"#-exposurecorrection ", [](const Context& c) { return BoolToString(c.project.exposureCorrection); }, nullptr},
    {"#-nopmimages",
     [](const Context& c) { return IndicesWhere(c.project.images, [](const TorxImage& i) { return !i.usePhotometric; }); },
     [](const Context& c) {
         // The line appears only if at least one image would be listed. The similar index rows
         // further down, such as "#-cpinactive", have no such test and leave a bare keyword when
         // their list is empty.
         return std::any_of(c.project.images.begin(), c.project.images.end(),
                            [](const auto& image) { return !image->usePhotometric; });
     }},
    {"#-blendweight",
     [](const Context& c) {
         // One weight per image in image order, whatever its value. With two images the line is
         // the keyword, a blank, the first weight, a blank and the second weight.
         return ListOf(c.project.images, [](wxString& text, const TorxImage& image, int) {
             text += ' ' + DoubleToString(image.blendWeight);
         });
     },
     nullptr},
    {"#-optviewpoint ", [](const Context& c) { return DigitsOf(c.project, [](const TorxImage& i) { return int(i.optimizeViewpoint); }); },
     nullptr},
    {"#-colorcorrectlayers", nullptr, [](const Context& c) { return c.project.colorCorrectLayers; }},
    {"#-useexif", [](const Context& c) { return Int(c.project.useExif); }, nullptr},
    {"#-stitcher ",
     [](const Context& c) { return WordOf(c.project.stitcher, {{1, "orvex_pano12"}, {2, "weftmaker"}}, "orvex"); },
     nullptr},
    {"#-blender ", [](const Context& c) { return WordOf(c.project.blender, {{1, "enblend"}, {2, "seamweave"}}, "orvex"); },
     nullptr},
    {"#-optimizer ", [](const Context& c) { return WordOf(c.project.optimizer, {{1, "pano12"}}, "orvex"); }, nullptr},
    {"#-interpolator ",
     [](const Context& c) {
         // The listed codes skip 3, so 3 is written as "lanczos2", and so is any code above 4 or
         // below 0.
         return WordOf(Output(c).interpolator,
                       {{0, "bicubic_soft"}, {1, "bicubic_normal"}, {2, "bicubic_sharp"}, {4, "bilinear"}}, "lanczos2");
     },
     nullptr},
    {"#-nofasttransform", nullptr, [](const Context& c) { return !Output(c).fastTransform; }},
    {"#-simpleproject", nullptr, [](const Context& c) { return c.project.simpleProject; }},
    {"#-autocpdone", nullptr, [](const Context& c) { return c.project.autoControlPointsDone; }},
    {"#-templateapplied", nullptr, [](const Context& c) { return c.project.templateApplied; }},
    {"#-simpleoptimizer", nullptr, [](const Context& c) { return c.project.simpleOptimizer; }},
    {"#-imgrotate", [](const Context& c) { return DigitsOf(c.project, [](const TorxImage& i) { return i.rotation; }); },
     nullptr},
    {"#-linkpitch", nullptr, [](const Context& c) { return c.project.linkPitch; }},
    {"#-linkroll", nullptr, [](const Context& c) { return c.project.linkRoll; }},
    {"#-cpinactive",
     [](const Context& c) { return IndicesWhere(c.project.images, [](const TorxImage& i) { return !i.useControlPoints; }); },
     nullptr},
    {"#-imginactive",
     [](const Context& c) { return IndicesWhere(c.project.images, [](const TorxImage& i) { return !i.includeInStitch; }); },
     nullptr},
    {"#-linktoprevious",
     [](const Context& c) { return IndicesWhere(c.project.images, [](const TorxImage& i) { return i.linkToPrevious; }); },
     nullptr},
    {"#-previewinactive",
     [](const Context& c) {
         // The sense is turned round: the project stores which images take part, the line names
         // those that do not. With all images included, only the keyword is written.
         return IndicesWhere(c.project.images, [](const TorxImage& i) { return !i.includeInPreview; });
     },
     nullptr},
    {"#-outputcrop ",
     [](const Context& c) {
         // The order is left, right, top, bottom, not the clockwise or corner order often used for
         // rectangles. The numbers have no labels, so swapping two would silently change the crop.
         const TorxOutputSettings& o = Output(c);
         return Numbers({o.cropLeft, o.cropRight, o.cropTop, o.cropBottom});
     },
     nullptr},
    {"#-morphcp",
     [](const Context& c) {
         // The indices count through the project's whole control point container, not per image,
         // so they hold only as long as the points keep that order.
         return IndicesWhere(c.project.controlPoints, [](const TorxControlPoint& p) { return p.morph; });
     },
     nullptr},
    {"#-nooptcp",
     [](const Context& c) {
         // Lists the points that are switched off. Active points are not mentioned, so an empty
         // list means that all of them are active.
         return IndicesWhere(c.project.controlPoints, [](const TorxControlPoint& p) { return !p.active; });
     },
     nullptr},
    {"#-alignsettings_generatecp ", [](const Context& c) { return BoolToString(Defaults(c).generateControlPoints); }, nullptr},
    {"#-alignsettings_optimize ", [](const Context& c) { return BoolToString(Defaults(c).optimize); }, nullptr},
    {"#-alignsettings_optimizeprealign ", [](const Context& c) { return BoolToString(Defaults(c).optimizePrealign); },
     nullptr},
    {"#-alignsettings_straighten ", [](const Context& c) { return BoolToString(Defaults(c).straighten); }, nullptr},
    {"#-alignsettings_fit ", [](const Context& c) { return BoolToString(Defaults(c).fit); }, nullptr},
    {"#-alignsettings_chooseprojection ", [](const Context& c) { return BoolToString(Defaults(c).chooseProjection); },
     nullptr},
    {"#-alignsettings_setoptimumsize ", [](const Context& c) { return BoolToString(Defaults(c).setOptimumSize); }, nullptr},
    {"#-alignsettings_limitsize ", [](const Context& c) { return DoubleToString(Defaults(c).limitSize); }, nullptr},
    {"#-alignsettings_optimizeexposure ", [](const Context& c) { return BoolToString(Defaults(c).optimizeExposure); },
     nullptr},
    {"#-hdrsettings_defaultlinkmode ",
     [](const Context& c) { return FormatModeWord(Defaults(c).hdrDefaultLinkMode, kHdrLinkModeWords); }, nullptr},
    {"#-hdrsettings_donotask ", [](const Context& c) { return BoolToString(Defaults(c).hdrDoNotAsk); }, nullptr},
    {"#-batchsettings_align ", [](const Context& c) { return BoolToString(Defaults(c).batchAlign); }, nullptr},
    {"#-batchsettings_stitch ", [](const Context& c) { return BoolToString(Defaults(c).batchStitch); }, nullptr},
    {"#-batchsettings_stitchonlyifcontrolpoints ",
     [](const Context& c) { return BoolToString(Defaults(c).batchStitchOnlyIfControlPoints); }, nullptr},
    {"#-defaultprojectfilenamemode ",
     [](const Context& c) { return FormatModeWord(Defaults(c).projectFileNameMode, kProjectFileNameModeWords); }, nullptr},
    {"#-defaultprojectfilename_custom ", [](const Context& c) { return QuotedValue(Defaults(c).projectFileNameCustom); },
     nullptr},
    {"#-defaultprojectfoldermode ",
     [](const Context& c) { return FormatModeWord(Defaults(c).projectFolderMode, kProjectFolderModeWords); }, nullptr},
    {"#-defaultprojectfolder_custom ", [](const Context& c) { return QuotedValue(Defaults(c).projectFolderCustom); },
     nullptr},
    {"#-defaultpanoramafilenamemode ",
     [](const Context& c) { return FormatModeWord(Defaults(c).panoramaFileNameMode, kPanoramaFileNameModeWords); },
     nullptr},
    {"#-defaultpanoramafilename_custom ", [](const Context& c) { return QuotedValue(Defaults(c).panoramaFileNameCustom); },
     nullptr},
    {"#-defaultpanoramafoldermode ",
     [](const Context& c) { return FormatModeWord(Defaults(c).panoramaFolderMode, kPanoramaFolderModeWords); }, nullptr},
    {"#-defaultpanoramafolder_custom ", [](const Context& c) { return QuotedValue(Defaults(c).panoramaFolderCustom); },
     nullptr},
    // Relative paths need a file to be relative to.
    {"#-userelativesourceimagepaths ",
     [](const Context& c) {
         // Without a destination path this writes false even if the setting is on. Only the
         // written value is affected; the project's own setting stays as it was.
         return BoolToString(Defaults(c).useRelativeSourceImagePaths && !c.destinationPath.empty());
     },
     nullptr},
    {"#-optimizeraskreinitialize ", [](const Context& c) { return BoolToString(Defaults(c).optimizerAskReinitialize); },
     nullptr},
    {"#-globalcrop ", [](const Context& c) { return c.project.crop.Format(); }, nullptr},
    {"#-theoreticalhfov ", [](const Context& c) { return DoubleToString(c.project.lens.theoreticalHfov); }, nullptr},
    {"#-rect_compression_x ", [](const Context& c) { return DoubleToString(Output(c).rectCompressionX); }, nullptr},
    {"#-rect_compression_y ", [](const Context& c) { return DoubleToString(Output(c).rectCompressionY); }, nullptr},
    {"#-cylindrical_compression_y ", [](const Context& c) { return DoubleToString(Output(c).cylindricalCompressionY); },
     nullptr},
    {"#-transverse_cylindrical_compression_x ",
     [](const Context& c) { return DoubleToString(Output(c).transverseCylindricalCompressionX); }, nullptr},
    {"#-vedutismo_compression_x ", [](const Context& c) { return DoubleToString(Output(c).vedutismoCompressionX); },
     nullptr},
    {"#-transverse_vedutismo_compression_y ",
     [](const Context& c) { return DoubleToString(Output(c).transverseVedutismoCompressionY); }, nullptr},
    {"#-stereographic_compression ", [](const Context& c) { return DoubleToString(Output(c).stereographicCompression); },
     nullptr},
    {"#-rectifisheye_compression ", [](const Context& c) { return DoubleToString(Output(c).rectifisheyeCompression); },
     nullptr},
};

wxString MetadataFields(const TorxImageMetadata& m)
{
    // The fields have no names in the line, so their order is the format. A new field can go only
    // where the reader expects it. Each GPS number is passed along with its own valid flag, so
    // latitude, longitude and altitude can be missing independently while every field still has
    // its place in this list.
    return JoinWords({
        DoubleToString(m.aperture),
        DoubleToString(m.exposureTime),
        DoubleToString(m.iso),
        FormatIsoDateTime(m.captureTime),
        FormatMetadataPixelFormat(m.pixelFormat),
        DoubleToString(m.exposureBias),
        Int(m.whiteBalance),
        Int(m.colorSpace),
        Int(m.interoperability),
        FormatOptionalDouble(m.gpsLatitude, m.gpsLatitudeValid),
        FormatOptionalDouble(m.gpsLongitude, m.gpsLongitudeValid),
        FormatOptionalDouble(m.gpsAltitude, m.gpsAltitudeValid),
        m.linear ? "linear" : "curve",
        DoubleToString(m.focalLength),
    });
}
}

// Writes one line per table row, in table order, skipping the rows whose test says no. The
// per-image lines are not part of this; they come from WriteImageDirectives, which is called for
// one image at a time.
void WriteProjectDirectives(TorxScriptText& out, TorxProject& project, const wxString& destinationPath)
{
    // Holds references only, so building it copies neither the project nor the path, and both must
    // outlive the loop.
    const Context context{project, destinationPath};
    for (const WrittenDirective& directive : kProjectDirectives)
    {
        // The null check has to come first: most rows have no test, and calling a null function
        // pointer is undefined.
        if (directive.written && !directive.written(context))
            continue;
        // The empty wxString stands in for a missing value and gives both branches one type, so
        // the keyword is joined to a wxString in either case.
        out.AddLine(directive.keyword + (directive.value ? directive.value(context) : wxString()));
    }
}

// Whether the relative name, opened from the destination's folder as the system opens it,
// reaches the image. The name is made by words, but the system follows a linked folder before
// its "..": a name climbing out of a folder reached through a link lands beside the folder the
// link points into. A missing image is taken at its word.
bool ReachesImage(const wxString& relative, const wxString& image, const wxString& destinationPath)
{
    // Looks at the file itself rather than its spelling, since two different paths can name one
    // file and two similar ones can name different files.
    const platform::FileIdentity target = platform::GetFileIdentity(NativePath(image));
    if (!target.exists)
        return true;
    // Folder and name are simply joined, so the folder part must still end with its separator.
    // Example: the project lies in /a/link, a link to /x/y, and the image is /a/img/1.jpg. The
    // relative name ../img/1.jpg then opens /x/img/1.jpg, which is missing or another file, so the
    // answer is false.
    const platform::FileIdentity reached =
        platform::GetFileIdentity(NativePath(ExtractFilePath(destinationPath) + relative));
    // Both numbers are needed, because an inode number is unique only within its device. Existence
    // is checked first, as the numbers of a missing file mean nothing.
    return reached.exists && reached.device == target.device && reached.inode == target.inode;
}

// Chooses the name under which an image is stored. The relative form is used only if the setting
// is on, the destination is absolute, a relative name can be made and that name reaches the image.
// If one of these fails, the path is written as the project holds it, so a relative name that
// leads elsewhere is not stored.
wxString QuotedImagePath(const TorxProject& project, const TorxImage& image, const wxString& destinationPath)
{
    const wxString path = image.fileName.Get();
    // The path is checked as the user knows it, before it is made relative.
    CheckStorableImagePath(path);
    // A destination that is empty or itself relative gives no fixed folder to start from, so no
    // relative name is attempted.
    if (!project.defaults.useRelativeSourceImagePaths || !IsAbsolutePath(destinationPath))
        return QuotedValue(path);
    // The destination's own folder has no relative name; the reader needs one.
    const wxString relative = MakeRelativePath(path, destinationPath);
    // The empty name is tested first; otherwise the check would look up the destination folder
    // itself instead of an image.
    if (relative.empty() || !ReachesImage(relative, path, destinationPath))
        return QuotedValue(path);
    // At this point the name is not empty and either leads to the same file or belongs to an image
    // that does not exist at the moment.
    return QuotedValue(relative);
}

// Writes the lines of one image, beginning with its size and path. The lines carry no image
// number, so the caller must call this in image order and put the lines where they belong to the
// right image.
void WriteImageDirectives(TorxScriptText& out, TorxProject& project, TorxImage& image, const wxString& destinationPath)
{
    // Only the two sizes go through the format string; the path is appended afterwards, so a
    // percent sign in a file name is not taken for a format code. An image of 4000 by 3000 gives
    // "#-imgfile 4000 3000 " followed by the quoted path. The path comes last and the format's
    // final blank separates it from the height.
    out.AddLine(wxString::Format("#-imgfile %d %d ", image.width, image.height) +
                QuotedImagePath(project, image, destinationPath));
    out.AddLine("#-metadata " + MetadataFields(image.metadata));
    // Bound by reference to avoid a copy. Exactly five values are written, so the viewpoint must
    // hold at least that many.
    const auto& v = image.viewpoint;
    out.AddLine("#-viewpoint " + Numbers({v[0], v[1], v[2], v[3], v[4]}));
    // Four values in index order, again identified only by position.
    const auto& e = image.exposureParams;
    out.AddLine("#-exposureparams " + Numbers({e[0], e[1], e[2], e[3]}));
    // The line is written only for an image with a crop of its own, so its absence tells that the
    // image has none. The project's "#-globalcrop" line, in contrast, is always written.
    if (image.ownCrop)
        out.AddLine("#-imgcrop " + image.crop.Format());
}
