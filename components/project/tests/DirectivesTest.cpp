// The project directives one by one: the line written, the value read back, the value when
// the line is absent, and whether an optimiser script (kind 1) reads it as a project file does.
#include "ProjectFileTestSupport.h"
#include "TvkTranslation.h"

#include <gtest/gtest.h>

namespace
{
// One row describes one directive and drives the tests below: set changes a project, line is
// looked for in the written text and fed to the reader, and the two predicates judge what was
// read. The list directives further down use the same type, but their tests do not look at clear
// or context.
struct DirectiveRow
{
    // Becomes the last part of the test name, so it must be unique within its table and hold only
    // letters, digits and underscores. In the project table it may differ from the keyword, as
    // generatecp does. In the list table it must equal the keyword, because ListProjectFile finds
    // the lines to drop by it.
    const char* name;
    // A value that differs from the record default and from the reader's reset.
    void (*set)(TorxProject&);
    // The exact line the writer produces for it.
    const char* line;
    // Also applied to projects read without the line, where a shared directive must give false. A
    // value that such a project holds anyway would therefore fail the script test.
    bool (*holdsSetValue)(const TorxProject&);
    // What a project holds after reading a project file without the line.
    bool (*holdsAbsentValue)(const TorxProject&);
    // True when an optimiser script has to ignore the line; false when it has to apply it just as
    // a project file does.
    bool projectFileOnly;
    // For lines written only under a condition: makes it false, so that no line is written.
    void (*clear)(TorxProject&);
    // A line the text needs besides, so that the value is not derived from others.
    const char* context = nullptr;

    // Without this GoogleTest would print a failing row as raw bytes, since it has no other way to
    // show the function pointers.
    friend void PrintTo(const DirectiveRow& row, std::ostream* out) { *out << row.line; }
};

// The lambda captures nothing, so it converts to the plain function pointer in DirectiveRow. The
// preprocessor splits macro arguments at commas that are not inside parentheses, and braces do not
// protect them. That is why values such as (TorxJpegParams{true, 80}) stand in an extra pair of
// parentheses. Several assignments can be joined with semicolons.
#define SET(body) [](TorxProject& p) { body; }
// Needs the same extra parentheses around commas as SET. The cast fixes the return type to bool,
// so the lambda converts to the predicate pointer type whatever the condition yields.
#define HOLDS(condition) [](const TorxProject& p) { return static_cast<bool>(condition); }
// These three shorthands expand to members of p, so they work only inside SET and HOLDS, whose
// lambdas name their parameter p.
#define O p.outputSettings
#define H p.hdrSettings
#define D p.defaults

// The rows stand in the order in which the writer emits the lines, and WrittenInTheTableOrder
// depends on it, so a new row belongs at its place in the file and not at the end. The value that
// clear sets need not be the one read when the line is absent: hdrpsdparameters is not written for
// {1, 2, 0}, yet a file without it reads as {0, 2, 0}. The custom names and folders are written in
// quotes, which keeps the outer blanks of a name; outputfile has no quotes and its value contains
// a blank and a #.
const DirectiveRow kProjectDirectives[] = {
    {"previewwidth", SET(p.previewWidth = 1234), "#-previewwidth 1234", HOLDS(p.previewWidth == 1234), HOLDS(p.previewWidth == 800), false, nullptr},
    {"previewheight", SET(p.previewHeight = 567), "#-previewheight 567", HOLDS(p.previewHeight == 567), HOLDS(p.previewHeight == 800), false, nullptr},
    {"vfov", SET(O.vfov = 33.5), "#-vfov 33.5", HOLDS(O.vfov == 33.5), HOLDS(O.vfov == 100), false, nullptr},
    {"resolution", SET(p.resolution = 150), "#-resolution 150", HOLDS(p.resolution == 150), HOLDS(p.resolution == 300), false, nullptr},
    {"fixaspect", SET(p.fixAspect = false), "#-fixaspect 0", HOLDS(!p.fixAspect), HOLDS(p.fixAspect), false, nullptr},
    {"outputfile", SET(O.outputFile = U("/输出/p #1.tif")), "#-outputfile /输出/p #1.tif", HOLDS(O.outputFile == U("/输出/p #1.tif")), HOLDS(O.outputFile.empty()), true, nullptr},
    {"ccdcrop", SET(p.lens.focalLengthMultiplier = 1.6), "#-ccdcrop 1.6", HOLDS(p.lens.focalLengthMultiplier == 1.6), HOLDS(p.lens.focalLengthMultiplier == 1), false, nullptr},
    {"hasbeenoptimized", SET(p.hasBeenOptimized = false), "#-hasbeenoptimized 0", HOLDS(!p.hasBeenOptimized), HOLDS(p.hasBeenOptimized), true, nullptr},
    {"morphmode", SET(p.morphMode = 1), "#-morphmode 1", HOLDS(p.morphMode == 1), HOLDS(p.morphMode == 2), false, nullptr},
    {"jpegparameters", SET(O.jpegParams = (TorxJpegParams{true, 80})), "#-jpegparameters 80 1", HOLDS(O.jpegParams == (TorxJpegParams{true, 80})), HOLDS(O.jpegParams == TorxJpegParams()), false, nullptr},
    {"tiffparameters", SET(O.tiffParams = (TorxTiffParams{2, 1, 1})), "#-tiffparameters 16bit lzw alpha_unassoc", HOLDS(O.tiffParams == (TorxTiffParams{2, 1, 1})), HOLDS(O.tiffParams == TorxTiffParams()), false, nullptr},
    {"psdparameters", SET(O.psdParams = (TorxPsdParams{0, 2, 1})), "#-psdparameters float none flat", HOLDS(O.psdParams == (TorxPsdParams{0, 2, 1})), HOLDS(O.psdParams == TorxPsdParams()), false, nullptr},
    {"qtvrparameters", SET(O.qtvrParams.windowWidth = 1024), "#-qtvrparameters 1024 600 1 1000 70 0 0 -180 180 0 -90 90 90 10 120", HOLDS(O.qtvrParams.windowWidth == 1024), HOLDS(O.qtvrParams == TorxQtvrParams()), false, nullptr},
    {"honorexiforientation", SET(p.honorExifOrientation = false), "#-honorexiforientation 0", HOLDS(!p.honorExifOrientation), HOLDS(p.honorExifOrientation), true, nullptr},
    {"exrparameters", SET(H.exrParams.alpha = 1), "#-exrparameters withalpha", HOLDS(H.exrParams.alpha == 1), HOLDS(H.exrParams.alpha == 0), false, nullptr},
    {"hdrenabled", SET(H.enabled = true), "#-hdrenabled", HOLDS(H.enabled), HOLDS(!H.enabled), false, SET(H.enabled = false)},
    {"hdroutputhdrlayers", SET(H.outputHdrLayers = true), "#-hdroutputhdrlayers", HOLDS(H.outputHdrLayers), HOLDS(!H.outputHdrLayers), false, SET(H.outputHdrLayers = false)},
    {"hdroutputhdrblendplanes", SET(H.outputHdrBlendPlanes = true), "#-hdroutputhdrblendplanes", HOLDS(H.outputHdrBlendPlanes), HOLDS(!H.outputHdrBlendPlanes), false, SET(H.outputHdrBlendPlanes = false)},
    {"hdroutputhdrblended", SET(H.outputHdrBlended = true), "#-hdroutputhdrblended", HOLDS(H.outputHdrBlended), HOLDS(!H.outputHdrBlended), false, SET(H.outputHdrBlended = false)},
    {"hdroutputtonemapped", SET(H.outputToneMapped = true), "#-hdroutputtonemapped", HOLDS(H.outputToneMapped), HOLDS(!H.outputToneMapped), false, SET(H.outputToneMapped = false)},
    {"hdroutputlayers", SET(H.outputLayers = true), "#-hdroutputlayers", HOLDS(H.outputLayers), HOLDS(!H.outputLayers), false, SET(H.outputLayers = false)},
    {"hdroutputblendplanes", SET(H.outputBlendPlanes = true), "#-hdroutputblendplanes", HOLDS(H.outputBlendPlanes), HOLDS(!H.outputBlendPlanes), false, SET(H.outputBlendPlanes = false)},
    {"hdrfileformat", SET(H.fileFormat = 3), "#-hdrfileformat openexr", HOLDS(H.fileFormat == 3), HOLDS(H.fileFormat == 0), false, SET(H.fileFormat = 0)},
    {"hdrmethod", SET(H.method = 0), "#-hdrmethod truehdr", HOLDS(H.method == 0), HOLDS(H.method == 1), false, nullptr},
    {"hdrtiffparameters", SET(H.tiffParams = (TorxTiffParams{0, 1, 3})), "#-hdrtiffparameters 16bit none alpha_none", HOLDS(H.tiffParams == (TorxTiffParams{0, 1, 3})), HOLDS(H.tiffParams == (TorxTiffParams{2, 2, 0})), false, SET(H.tiffParams = (TorxTiffParams{2, 2, 0}))},
    {"hdrpsdparameters", SET(H.psdParams = (TorxPsdParams{1, 1, 1})), "#-hdrpsdparameters 16bit packbits flat", HOLDS(H.psdParams == (TorxPsdParams{1, 1, 1})), HOLDS(H.psdParams == (TorxPsdParams{0, 2, 0})), false, SET(H.psdParams = (TorxPsdParams{1, 2, 0}))},
    {"tonemapsettings", SET(H.toneMapSettings.compressionStrength = 1.5), "#-tonemapsettings 1.5 0 0.5 1 0 20 0 0 2 0.27 0.67 0.06", HOLDS(H.toneMapSettings.compressionStrength == 1.5), HOLDS(H.toneMapSettings == TorxToneMapSettings()), false, nullptr},
    {"fusesettings", SET(H.fuseSettings.darkerRange = 2), "#-fusesettings 0.5 0 0.2 0 2", HOLDS(H.fuseSettings.darkerRange == 2), HOLDS(H.fuseSettings == TorxFuseSettings()), false, nullptr},
    {"cameracurve", SET(p.cameraCurveParams = (std::vector<double>{1, 2.5})), "#-cameracurve 1 2.5", HOLDS(p.cameraCurveParams == (std::vector<double>{1, 2.5})), HOLDS(p.cameraCurveParams.size() == 5 && p.cameraCurveParams[0] == 3.441228), false, nullptr},
    {"vignettingparams", SET(p.vignettingParams = (std::vector<double>{0.5, -1})), "#-vignettingparams 0.5 -1", HOLDS(p.vignettingParams == (std::vector<double>{0.5, -1})), HOLDS(p.vignettingParams.empty()), false, nullptr},
    {"wbexposure", SET(p.wbExposure = (std::array<double, 3>{1, 2, 3.5})), "#-wbexposure 1 2 3.5", HOLDS(p.wbExposure == (std::array<double, 3>{1, 2, 3.5})), HOLDS(p.wbExposure == (std::array<double, 3>{})), false, nullptr},
    {"pmoptexposuremode", SET(p.pmOptExposureMode = 3), "#-pmoptexposuremode full", HOLDS(p.pmOptExposureMode == 3), HOLDS(p.pmOptExposureMode == 0), false, nullptr},
    {"pmoptvignettingmode", SET(p.pmOptVignettingMode = 2), "#-pmoptvignettingmode keep", HOLDS(p.pmOptVignettingMode == 2), HOLDS(p.pmOptVignettingMode == 1), false, nullptr},
    {"pmoptwbmode", SET(p.pmOptWbMode = 2), "#-pmoptwbmode enabled", HOLDS(p.pmOptWbMode == 2), HOLDS(p.pmOptWbMode == 0), false, nullptr},
    {"pmoptflaremode", SET(p.pmOptFlareMode = 1), "#-pmoptflaremode enabled", HOLDS(p.pmOptFlareMode == 1), HOLDS(p.pmOptFlareMode == 0), false, nullptr},
    {"pmoptcameracurvemode", SET(p.pmOptCameraCurveMode = 1), "#-pmoptcameracurvemode default", HOLDS(p.pmOptCameraCurveMode == 1), HOLDS(p.pmOptCameraCurveMode == 0), false, nullptr},
    {"exposurecorrection", SET(p.exposureCorrection = true), "#-exposurecorrection 1", HOLDS(p.exposureCorrection), HOLDS(!p.exposureCorrection), false, nullptr},
    {"colorcorrectlayers", SET(p.colorCorrectLayers = true), "#-colorcorrectlayers", HOLDS(p.colorCorrectLayers), HOLDS(!p.colorCorrectLayers), false, SET(p.colorCorrectLayers = false)},
    {"useexif", SET(p.useExif = false), "#-useexif0", HOLDS(!p.useExif), HOLDS(p.useExif), true, nullptr},
    {"stitcher", SET(p.stitcher = 2), "#-stitcher weftmaker", HOLDS(p.stitcher == 2), HOLDS(p.stitcher == 0), false, nullptr},
    {"blender", SET(p.blender = 1), "#-blender enblend", HOLDS(p.blender == 1), HOLDS(p.blender == 0), false, nullptr},
    {"optimizer", SET(p.optimizer = 1), "#-optimizer pano12", HOLDS(p.optimizer == 1), HOLDS(p.optimizer == 0), false, nullptr},
    {"interpolator", SET(O.interpolator = 4), "#-interpolator bilinear", HOLDS(O.interpolator == 4), HOLDS(O.interpolator == 3), false, nullptr},
    {"nofasttransform", SET(O.fastTransform = false), "#-nofasttransform", HOLDS(!O.fastTransform), HOLDS(O.fastTransform), false, SET(O.fastTransform = true)},
    {"simpleproject", SET(p.simpleProject = true), "#-simpleproject", HOLDS(p.simpleProject), HOLDS(!p.simpleProject), false, SET(p.simpleProject = false), "#-simpleoptimizer\r\nv v"},
    {"autocpdone", SET(p.autoControlPointsDone = true), "#-autocpdone", HOLDS(p.autoControlPointsDone), HOLDS(!p.autoControlPointsDone), true, SET(p.autoControlPointsDone = false)},
    {"templateapplied", SET(p.templateApplied = true), "#-templateapplied", HOLDS(p.templateApplied), HOLDS(!p.templateApplied), true, SET(p.templateApplied = false)},
    {"simpleoptimizer", SET(p.simpleOptimizer = true), "#-simpleoptimizer", HOLDS(p.simpleOptimizer), HOLDS(!p.simpleOptimizer), false, SET(p.simpleOptimizer = false)},
    {"linkpitch", SET(p.linkPitch = true), "#-linkpitch", HOLDS(p.linkPitch), HOLDS(!p.linkPitch), false, SET(p.linkPitch = false)},
    {"linkroll", SET(p.linkRoll = true), "#-linkroll", HOLDS(p.linkRoll), HOLDS(!p.linkRoll), false, SET(p.linkRoll = false)},
    {"outputcrop", SET(O.cropLeft = 0.125; O.cropRight = 0.875; O.cropTop = 0.25; O.cropBottom = 0.5), "#-outputcrop 0.125 0.875 0.25 0.5", HOLDS(O.cropLeft == 0.125 && O.cropRight == 0.875 && O.cropTop == 0.25 && O.cropBottom == 0.5), HOLDS(O.cropLeft == 0 && O.cropRight == 1 && O.cropTop == 0 && O.cropBottom == 1), false, nullptr},
    {"generatecp", SET(D.generateControlPoints = false), "#-alignsettings_generatecp 0", HOLDS(!D.generateControlPoints), HOLDS(D.generateControlPoints), false, nullptr},
    {"optimize", SET(D.optimize = false), "#-alignsettings_optimize 0", HOLDS(!D.optimize), HOLDS(D.optimize), false, nullptr},
    {"optimizeprealign", SET(D.optimizePrealign = false), "#-alignsettings_optimizeprealign 0", HOLDS(!D.optimizePrealign), HOLDS(D.optimizePrealign), false, nullptr},
    {"straighten", SET(D.straighten = false), "#-alignsettings_straighten 0", HOLDS(!D.straighten), HOLDS(D.straighten), false, nullptr},
    {"fit", SET(D.fit = false), "#-alignsettings_fit 0", HOLDS(!D.fit), HOLDS(D.fit), false, nullptr},
    {"chooseprojection", SET(D.chooseProjection = false), "#-alignsettings_chooseprojection 0", HOLDS(!D.chooseProjection), HOLDS(D.chooseProjection), false, nullptr},
    {"setoptimumsize", SET(D.setOptimumSize = false), "#-alignsettings_setoptimumsize 0", HOLDS(!D.setOptimumSize), HOLDS(D.setOptimumSize), false, nullptr},
    {"limitsize", SET(D.limitSize = 12.5), "#-alignsettings_limitsize 12.5", HOLDS(D.limitSize == 12.5), HOLDS(D.limitSize == 20), false, nullptr},
    {"optimizeexposure", SET(D.optimizeExposure = true), "#-alignsettings_optimizeexposure 1", HOLDS(D.optimizeExposure), HOLDS(!D.optimizeExposure), false, nullptr},
    {"defaultlinkmode", SET(D.hdrDefaultLinkMode = 2), "#-hdrsettings_defaultlinkmode nohdr", HOLDS(D.hdrDefaultLinkMode == 2), HOLDS(D.hdrDefaultLinkMode == 1), false, nullptr},
    {"donotask", SET(D.hdrDoNotAsk = true), "#-hdrsettings_donotask 1", HOLDS(D.hdrDoNotAsk), HOLDS(!D.hdrDoNotAsk), false, nullptr},
    {"batchalign", SET(D.batchAlign = false), "#-batchsettings_align 0", HOLDS(!D.batchAlign), HOLDS(D.batchAlign), false, nullptr},
    {"batchstitch", SET(D.batchStitch = false), "#-batchsettings_stitch 0", HOLDS(!D.batchStitch), HOLDS(D.batchStitch), false, nullptr},
    {"stitchonlyifcontrolpoints", SET(D.batchStitchOnlyIfControlPoints = false), "#-batchsettings_stitchonlyifcontrolpoints 0", HOLDS(!D.batchStitchOnlyIfControlPoints), HOLDS(D.batchStitchOnlyIfControlPoints), false, nullptr},
    {"projectfilenamemode", SET(D.projectFileNameMode = 1), "#-defaultprojectfilenamemode custom", HOLDS(D.projectFileNameMode == 1), HOLDS(D.projectFileNameMode == 0), false, nullptr},
    {"projectfilename_custom", SET(D.projectFileNameCustom = U(" 我的 全景 ")), "#-defaultprojectfilename_custom \" 我的 全景 \"", HOLDS(D.projectFileNameCustom == U(" 我的 全景 ")), HOLDS(D.projectFileNameCustom == TranslateText(" Panorama")), false, nullptr},
    {"projectfoldermode", SET(D.projectFolderMode = 1), "#-defaultprojectfoldermode custom", HOLDS(D.projectFolderMode == 1), HOLDS(D.projectFolderMode == 0), false, nullptr},
    {"projectfolder_custom", SET(D.projectFolderCustom = "/a b/c"), "#-defaultprojectfolder_custom \"/a b/c\"", HOLDS(D.projectFolderCustom == "/a b/c"), HOLDS(D.projectFolderCustom.empty()), false, nullptr},
    {"panoramafilenamemode", SET(D.panoramaFileNameMode = 1), "#-defaultpanoramafilenamemode custom", HOLDS(D.panoramaFileNameMode == 1), HOLDS(D.panoramaFileNameMode == 0), false, nullptr},
    {"panoramafilename_custom", SET(D.panoramaFileNameCustom = "x#y"), "#-defaultpanoramafilename_custom \"x#y\"", HOLDS(D.panoramaFileNameCustom == "x#y"), HOLDS(D.panoramaFileNameCustom.empty()), false, nullptr},
    {"panoramafoldermode", SET(D.panoramaFolderMode = 2), "#-defaultpanoramafoldermode custom", HOLDS(D.panoramaFolderMode == 2), HOLDS(D.panoramaFolderMode == 0), false, nullptr},
    {"panoramafolder_custom", SET(D.panoramaFolderCustom = "/p"), "#-defaultpanoramafolder_custom \"/p\"", HOLDS(D.panoramaFolderCustom == "/p"), HOLDS(D.panoramaFolderCustom.empty()), false, nullptr},
    {"userelativesourceimagepaths", SET(D.useRelativeSourceImagePaths = false), "#-userelativesourceimagepaths 0", HOLDS(!D.useRelativeSourceImagePaths), HOLDS(D.useRelativeSourceImagePaths), false, nullptr},
    {"optimizeraskreinitialize", SET(D.optimizerAskReinitialize = false), "#-optimizeraskreinitialize 0", HOLDS(!D.optimizerAskReinitialize), HOLDS(D.optimizerAskReinitialize), false, nullptr},
    {"globalcrop", SET(p.crop = (TorxCropRect{true, 0.125, 0.875, 0.25, 0.5, 0.01, 0.02, 0.4})), "#-globalcrop 1 0.125 0.25 0.875 0.5 0.01 0.02 0.4", HOLDS(p.crop == (TorxCropRect{true, 0.125, 0.875, 0.25, 0.5, 0.01, 0.02, 0.4})), HOLDS(p.crop == TorxCropRect()), false, nullptr},
    {"theoreticalhfov", SET(p.lens.theoreticalHfov = 61.5), "#-theoreticalhfov 61.5", HOLDS(p.lens.theoreticalHfov == 61.5), HOLDS(p.lens.theoreticalHfov == -1), false, nullptr},
    {"rect_compression_x", SET(O.rectCompressionX = 0.25), "#-rect_compression_x 0.25", HOLDS(O.rectCompressionX == 0.25), HOLDS(O.rectCompressionX == 0), false, nullptr},
    {"rect_compression_y", SET(O.rectCompressionY = 0.25), "#-rect_compression_y 0.25", HOLDS(O.rectCompressionY == 0.25), HOLDS(O.rectCompressionY == 0), false, nullptr},
    {"cylindrical_compression_y", SET(O.cylindricalCompressionY = 0.25), "#-cylindrical_compression_y 0.25", HOLDS(O.cylindricalCompressionY == 0.25), HOLDS(O.cylindricalCompressionY == 0), false, nullptr},
    {"transverse_cylindrical_compression_x", SET(O.transverseCylindricalCompressionX = 0.25), "#-transverse_cylindrical_compression_x 0.25", HOLDS(O.transverseCylindricalCompressionX == 0.25), HOLDS(O.transverseCylindricalCompressionX == 0), false, nullptr},
    {"vedutismo_compression_x", SET(O.vedutismoCompressionX = 0.25), "#-vedutismo_compression_x 0.25", HOLDS(O.vedutismoCompressionX == 0.25), HOLDS(O.vedutismoCompressionX == 1), false, nullptr},
    {"transverse_vedutismo_compression_y", SET(O.transverseVedutismoCompressionY = 0.25), "#-transverse_vedutismo_compression_y 0.25", HOLDS(O.transverseVedutismoCompressionY == 0.25), HOLDS(O.transverseVedutismoCompressionY == 1), false, nullptr},
    {"stereographic_compression", SET(O.stereographicCompression = 0.25), "#-stereographic_compression 0.25", HOLDS(O.stereographicCompression == 0.25), HOLDS(O.stereographicCompression == 1), false, nullptr},
    {"rectifisheye_compression", SET(O.rectifisheyeCompression = 0.25), "#-rectifisheye_compression 0.25", HOLDS(O.rectifisheyeCompression == 0.25), HOLDS(O.rectifisheyeCompression == 1), false, nullptr},
};

// A project read from the text as the data unit opens files.
void ReadFresh(TorxProject& project, const wxString& text, int kind)
{
    // Keeps the remaining reader options the same for all the tests here, so that only the text,
    // the kind and the state of the project passed in differ between calls.
    ReadProjectFile(text, kind, project, true, false, "");
}

class ProjectDirectives : public testing::TestWithParam<DirectiveRow>
{
};

// Follows one directive through writer and reader. The two directions are tested apart: the reader
// gets a minimal text built from the row and not the writer's output, so an error in one cannot
// hide an error in the other.
TEST_P(ProjectDirectives, WrittenReadAndDefaultWhenAbsent)
{
    const DirectiveRow& row = GetParam();
    const wxString line = U(row.line);

    // A new project per row, so that no value set by another row can influence which lines are
    // written.
    TorxProject source(false);
    row.set(source);
    const wxString written = WriteProjectFile(source, kProjectFile, "/p/x.orp");
    // On failure the whole written text is shown, which tells a missing line from one with a
    // different value.
    EXPECT_TRUE(HasLine(written, line)) << Utf8(written);
    // Rows with a clear function stand for lines that are written only under a condition. The same
    // project is changed back and written again, and the line has to be gone.
    if (row.clear)
    {
        row.clear(source);
        EXPECT_FALSE(HasLine(WriteProjectFile(source, kProjectFile, "/p/x.orp"), line));
    }

    // The context goes into both texts, so they differ in nothing but the tested line. Rows
    // without their own context get a harmless encoding line in its place. For simpleproject the
    // context is two lines in one string, joined by CR LF.
    const wxString context = row.context ? wxString(row.context) : wxString("#-encoding utf8");
    TorxProject withLine(false);
    ReadFresh(withLine, MinimalProjectFile({context, line}), kProjectFile);
    EXPECT_TRUE(row.holdsSetValue(withLine));
    // Read into a second new project, because the first already holds the set value and could pass
    // it on.
    TorxProject withoutLine(false);
    ReadFresh(withoutLine, MinimalProjectFile({context}), kProjectFile);
    EXPECT_TRUE(row.holdsAbsentValue(withoutLine));
}

// Reads a bare two-line header, once with the tested line and once without it, as an optimiser
// script. The row's context is not used here.
TEST_P(ProjectDirectives, AnOptimizerScriptReadsOnlyTheSharedOnes)
{
    const DirectiveRow& row = GetParam();
    TorxProject withLine(false);
    ReadFresh(withLine, Lines({"# orVex project file", "#-fileversion 31", U(row.line)}), kOptimizerScript);
    TorxProject withoutLine(false);
    ReadFresh(withoutLine, Lines({"# orVex project file", "#-fileversion 31"}), kOptimizerScript);
    // For a line that scripts ignore, the two projects only have to agree with each other, so the
    // test does not depend on what a new project happens to hold. For a shared line they have to
    // differ: the value is there with the line and not there without it.
    if (row.projectFileOnly)
        EXPECT_EQ(row.holdsSetValue(withLine), row.holdsSetValue(withoutLine));
    else
    {
        EXPECT_TRUE(row.holdsSetValue(withLine));
        EXPECT_FALSE(row.holdsSetValue(withoutLine));
    }
}

// The generator puts the row name into the test name, for example
// Table/ProjectDirectives.WrittenReadAndDefaultWhenAbsent/vfov, so one directive can be run
// through a filter.
INSTANTIATE_TEST_SUITE_P(Table, ProjectDirectives, testing::ValuesIn(kProjectDirectives),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets all rows on one project, so every conditional line is present at the same time. This also
// requires that no row's value suppresses the line of another, which is worth checking when a row
// is added.
TEST(ProjectDirectives, WrittenInTheTableOrder)
{
    TorxProject project(false);
    for (const DirectiveRow& row : kProjectDirectives)
        row.set(project);
    const std::vector<wxString> lines = SplitLines(WriteProjectFile(project, kProjectFile, "/p/x.orp"));
    size_t at = 0;
    for (const DirectiveRow& row : kProjectDirectives)
    {
        // The search starts at the previous hit, so a line that stands earlier in the file is not
        // found and counts as out of order. Other lines may stand in between; only the relative
        // order of the table's lines matters.
        const auto found = std::find(lines.begin() + at, lines.end(), U(row.line));
        // The assertion ends the test at the first missing line, so at is never moved to the end
        // of the list by a failed search.
        ASSERT_NE(found, lines.end()) << row.line << " missing or out of order";
        // The index stays on the line just found and not behind it. This is enough because all the
        // lines in the table differ from each other.
        at = found - lines.begin();
    }
}

// Directives that hold one value per image or per control point, on a project of three
// images and two points; all of them are always written.
using ListRow = DirectiveRow;

// The index is not checked here. The rows use images 0 to 2 and points 0 and 1, so a project must
// have three images and two points before set or a predicate runs on it.
#define IMG(i) (*p.images[i])
// Like IMG, it needs the name p and so works only inside SET and HOLDS.
#define CP(i) (*p.controlPoints[i])

// The lines come in three shapes. Some list the zero-based indices concerned, such as
// "#-nopmimages 0 2" for the first and third image. blendweight gives one number per image, with
// 100 for those left alone. optviewpoint and imgrotate give one digit per image without
// separators: "#-imgrotate304" means rotation 3, 0 and 4, and has no blank after the keyword
// either.
const ListRow kListDirectives[] = {
    {"nopmimages", SET(IMG(0).usePhotometric = false; IMG(2).usePhotometric = false), "#-nopmimages 0 2", HOLDS(!IMG(0).usePhotometric && IMG(1).usePhotometric && !IMG(2).usePhotometric), HOLDS(IMG(0).usePhotometric && IMG(2).usePhotometric), false, nullptr},
    {"blendweight", SET(IMG(1).blendWeight = 12.5), "#-blendweight 100 12.5 100", HOLDS(IMG(1).blendWeight == 12.5), HOLDS(IMG(1).blendWeight == 100), false, nullptr},
    {"optviewpoint", SET(IMG(2).optimizeViewpoint = true), "#-optviewpoint 001", HOLDS(IMG(2).optimizeViewpoint && !IMG(0).optimizeViewpoint), HOLDS(!IMG(2).optimizeViewpoint), false, nullptr},
    {"imgrotate", SET(IMG(0).rotation = 3; IMG(1).rotation = 0), "#-imgrotate304", HOLDS(IMG(0).rotation == 3 && IMG(1).rotation == 0 && IMG(2).rotation == 4), HOLDS(IMG(0).rotation == 4 && IMG(1).rotation == 4), false, nullptr},
    {"cpinactive", SET(IMG(1).useControlPoints = false), "#-cpinactive 1", HOLDS(!IMG(1).useControlPoints && IMG(0).useControlPoints), HOLDS(IMG(1).useControlPoints), true, nullptr},
    {"imginactive", SET(IMG(0).includeInStitch = false; IMG(2).includeInStitch = false), "#-imginactive 0 2", HOLDS(!IMG(0).includeInStitch && IMG(1).includeInStitch && !IMG(2).includeInStitch), HOLDS(IMG(0).includeInStitch && IMG(2).includeInStitch), true, nullptr},
    {"linktoprevious", SET(IMG(2).linkToPrevious = true), "#-linktoprevious 2", HOLDS(IMG(2).linkToPrevious && !IMG(1).linkToPrevious), HOLDS(!IMG(2).linkToPrevious), false, nullptr},
    {"previewinactive", SET(IMG(1).includeInPreview = false), "#-previewinactive 1", HOLDS(!IMG(1).includeInPreview), HOLDS(IMG(1).includeInPreview), true, nullptr},
    {"morphcp", SET(CP(1).morph = true), "#-morphcp 1", HOLDS(CP(1).morph && !CP(0).morph), HOLDS(!CP(1).morph), true, nullptr},
    {"nooptcp", SET(CP(0).active = false), "#-nooptcp 0", HOLDS(!CP(0).active && CP(1).active), HOLDS(CP(0).active), true, nullptr},
};

// Builds the fixed scene that the list rows index into. It is used for writing, for the base text
// in ListProjectFile and for the project that a script updates, so a change to the counts here
// affects the expected line of most rows.
void AddImagesAndPoints(TorxProject& project)
{
    // The simple optimiser would decide the optimise and control-point flags itself.
    project.simpleOptimizer = false;
    for (int i = 0; i < 3; ++i)
    {
        TorxImage& image = *project.AppendImage();
        image.fileName.Set(wxString::Format("/img/%d.jpg", i));
        image.width = 400;
        image.height = 300;
    }
    // The two points join neighbouring images: point 0 links images 0 and 1, point 1 links images
    // 1 and 2. The loop must not run further, since i + 1 has to stay a valid image index.
    for (int i = 0; i < 2; ++i)
    {
        TorxControlPoint point;
        point.image1 = i;
        point.image2 = i + 1;
        // The point is local to the loop body, so the address passed here is valid only until the
        // end of this iteration.
        project.AddControlPoint(&point);
    }
}

// The project file of the three images and two points without its list lines, plus line.
wxString ListProjectFile(const wxString& line)
{
    TorxProject source(false);
    AddImagesAndPoints(source);
    wxString text;
    for (const wxString& written : SplitLines(WriteProjectFile(source, kProjectFile, "")))
    {
        // Compares only the start of the line, without a blank after the name, because the digits
        // of imgrotate follow the keyword directly. As a result, a directive whose name begins
        // with the name of a row would be dropped from the text as well.
        const bool listLine = std::any_of(std::begin(kListDirectives), std::end(kListDirectives),
                                          [&](const ListRow& row) { return written.StartsWith("#-" + wxString(row.name)); });
        // All list lines are dropped, not just the tested one, so the reader has to fall back to
        // its own values for each directive that is not given.
        if (!listLine)
            text += written + "\r\n";
        // Puts the tested line right behind the version line. The text must match exactly: if the
        // writer moves to another file version, nothing is inserted here and the tests that expect
        // the set value fail. An empty line argument gives the base text without any list
        // directive.
        if (written == "#-fileversion 31" && !line.empty())
            text += line + "\r\n";
    }
    return text;
}

class ListDirectives : public testing::TestWithParam<ListRow>
{
};

// Works like the project directive test, with a base text that also contains the images and
// points, since the values would otherwise have nothing to belong to.
TEST_P(ListDirectives, WrittenReadAndDefaultWhenAbsent)
{
    const ListRow& row = GetParam();
    TorxProject source(false);
    AddImagesAndPoints(source);
    // Has to come after AddImagesAndPoints, because set reaches into the images and points by
    // index.
    row.set(source);
    EXPECT_TRUE(HasLine(WriteProjectFile(source, kProjectFile, ""), U(row.line)));

    // Starts without images; the ones that the predicate looks at come from the text being read.
    // If the reader did not create them, the index in IMG would point at nothing.
    TorxProject withLine(false);
    ReadFresh(withLine, ListProjectFile(U(row.line)), kProjectFile);
    EXPECT_TRUE(row.holdsSetValue(withLine));
    TorxProject withoutLine(false);
    ReadFresh(withoutLine, ListProjectFile(""), kProjectFile);
    EXPECT_TRUE(row.holdsAbsentValue(withoutLine));
}

// The counterpart of the project directive script test. Here the script is read into a project
// that already has its images, since the list values are applied to those.
TEST_P(ListDirectives, AnOptimizerScriptReadsOnlyTheSharedOnes)
{
    const ListRow& row = GetParam();
    // Returns whether a project holds the row's set value after reading a script with the given
    // line; an empty string reads the same script without it. Each call builds its own project, so
    // the two results do not influence each other.
    const auto readScript = [&](const wxString& line) {
        TorxProject project(false);
        AddImagesAndPoints(project);
        wxString text = Lines({"# orVex project file", "#-fileversion 31"});
        // The tested line stands in front of the image lines, so the reader meets the list before
        // the images that it refers to.
        if (!line.empty())
            text += line + "\r\n";
        // Image lines that update the project's own images.
        for (const wxString& imageLine : LinesStartingWith(WriteProjectFile(project, kStitcherScript, ""), "o "))
            text += imageLine + "\r\n";
        // Reads back into the same project that supplied the image lines, so the script describes
        // exactly the images already there.
        ReadFresh(project, text, kOptimizerScript);
        return row.holdsSetValue(project);
    };
    // Equality is enough for a line that scripts ignore: reading with and without it must give the
    // same answer. A shared line has to change the answer from false to true.
    if (row.projectFileOnly)
        EXPECT_EQ(readScript(U(row.line)), readScript(""));
    else
    {
        EXPECT_TRUE(readScript(U(row.line)));
        EXPECT_FALSE(readScript(""));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ListDirectives, testing::ValuesIn(kListDirectives),
                         [](const auto& info) { return std::string(info.param.name); });

// With no images and no points each list is empty, yet the bare keyword is still written. The line
// for images excluded from photometric optimisation is the exception: it is left out when there is
// none to name.
TEST(ListDirectives, AlwaysWrittenEvenWhenEmptyExceptTheExcludedPhotometricImages)
{
    TorxProject project(false);
    const wxString text = WriteProjectFile(project, kProjectFile, "");
    // optviewpoint keeps the blank that separates keyword and digits even when no digits follow,
    // so its entry ends in a blank, unlike the others.
    for (const char* line : {"#-blendweight", "#-optviewpoint ", "#-imgrotate", "#-cpinactive", "#-imginactive",
                             "#-linktoprevious", "#-previewinactive", "#-morphcp", "#-nooptcp"})
        EXPECT_TRUE(HasLine(text, line)) << line;
    EXPECT_TRUE(LinesStartingWith(text, "#-nopmimages").empty());
}
}
