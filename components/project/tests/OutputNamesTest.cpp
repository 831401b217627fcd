// Output file names: default project file, panorama file and extension, output files and captions.
#include "RecordTestSupport.h"
#include "TorxOutputKind.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

namespace
{
// Checks how a project derives file names: its own default name, the panorama name and the names
// and captions of the single outputs. The panorama name starts from the configured output file or,
// if that is blank, from the folder and name defaults. It is then resolved against the project
// file and given the extension of the chosen type. Output names build on it by adding a suffix for
// the kind, and outputs that share one layered document get a caption instead of a file of their
// own. With HDR on, the panorama name carries no extension, because ordinary and HDR outputs may
// use different formats.
TorxImage& AddImage(TorxProject& project, const wxString& fileName)
{
    project.images.push_back(std::make_unique<TorxImage>(&project));
    project.images.back()->fileName.Set(fileName);
    return *project.images.back();
}

struct OutputFileCase
{
    int kind;
    // Number of the layer or blend plane. Kinds that exist once ignore it.
    int n;
    // Exposure value, which shows in captions but not in file names.
    double ev;
    bool hdr;
    bool layered;
    const char* file;
    const char* caption;
};

// Separate: TIFF files for both classes; layered: a PSD document for both (16-bit HDR layers).
// HDR on uses tone mapping, HDR off keeps the default fusion method.
void SetUpOutputs(TorxProject& p, bool hdr, bool layered)
{
    p.hdrSettings.enabled = hdr;
    // Method 0 is tone mapping and 1 is fusion; the caption of kind 0 depends on it.
    p.hdrSettings.method = hdr ? 0 : 1;
    p.outputSettings.outputFileType = layered ? 2 : 1;
    // Type 2 with layout 0 puts the layers into one document, while type 1 writes a file for each.
    p.outputSettings.psdParams.layout = 0;
    p.hdrSettings.fileFormat = layered ? 1 : 0;
    p.hdrSettings.psdParams.depth = 1;
}

// Kinds 0 to 3 use the ordinary format, 4 to 7 the HDR one. Layer 7 of kind 3 becomes pano0007,
// padded to four digits, while kind 6 gives pano_layer_7 without padding. In a layered document
// the suffix is dropped and the number moves to the caption. Exposure values carry a sign and two
// decimals, as in +2.00, but zero is a plain 0. Kind 3 shows its value with HDR on and omits it
// with HDR off.
const OutputFileCase kOutputFileCases[] = {
    // HDR off, separate TIFF files.
    {0, 0, 0, false, false, "/p/pano.tif", ""},
    {1, 0, 0, false, false, "/p/pano.tif", ""},
    {2, 2, -1.5, false, false, "/p/pano_b_2.tif", ""},
    {3, 7, 0, false, false, "/p/pano0007.tif", ""},
    {4, 0, 0, false, false, "/p/pano_hdr.tif", ""},
    {5, 2, -1.5, false, false, "/p/pano_hdr_2.tif", ""},
    {6, 7, 2, false, false, "/p/pano_layer_7.tif", ""},
    {7, 0, 0, false, false, "/p/pano_hdr.tif", ""},
    // HDR off, layers of one PSD document.
    {0, 0, 0, false, true, "/p/pano.psd", "曝光融合"},
    {1, 0, 0, false, true, "/p/pano.psd", "混合全景图"},
    {2, 2, -1.5, false, true, "/p/pano.psd", "混合平面 (EV -1.50)"},
    {3, 7, -1.5, false, true, "/p/pano.psd", "图像 7"},
    {4, 0, 0, false, true, "/p/pano_hdr.psd", "HDR 混合"},
    {5, 2, 2, false, true, "/p/pano_hdr.psd", "HDR 混合平面 (EV +2.00)"},
    {6, 7, 0, false, true, "/p/pano_hdr.psd", "HDR 图层 7 (EV 0)"},
    {7, 0, 0, false, true, "/p/pano_hdr.psd", ""},
    // HDR on: the panorama name has no extension; each class names its own.
    {0, 0, 0, true, false, "/p/pano.tif", ""},
    {1, 0, 0, true, false, "/p/pano.tif", ""},
    {2, 1, 2, true, false, "/p/pano_b_1.tif", ""},
    {3, 12, 0, true, false, "/p/pano0012.tif", ""},
    {4, 0, 0, true, false, "/p/pano_hdr.tif", ""},
    {5, 0, 0, true, false, "/p/pano_hdr_0.tif", ""},
    {6, 3, 0, true, false, "/p/pano_layer_3.tif", ""},
    {7, 0, 0, true, false, "/p/pano_hdr.tif", ""},
    {0, 0, 0, true, true, "/p/pano.psd", "色调映射"},
    {1, 0, 0, true, true, "/p/pano.psd", "混合全景图"},
    {2, 1, 0, true, true, "/p/pano.psd", "混合平面 (EV 0)"},
    {3, 7, -1.5, true, true, "/p/pano.psd", "图像 7 (EV -1.50)"},
    {4, 0, 0, true, true, "/p/pano_hdr.psd", "HDR 混合"},
    {5, 2, -1.5, true, true, "/p/pano_hdr.psd", "HDR 混合平面 (EV -1.50)"},
    {6, 7, 2, true, true, "/p/pano_hdr.psd", "HDR 图层 7 (EV +2.00)"},
    {7, 0, 0, true, true, "/p/pano_hdr.psd", ""},
};

// The expected table is the same for each parameter of this fixture, so a caption such as "EV
// -1.50" must keep its decimal point whatever the locale.
class OutputFiles : public LocaleTest
{
};

TEST_P(OutputFiles, NameAndCaptionOfEveryKind)
{
    for (const OutputFileCase& c : kOutputFileCases)
    {
        // A new project for each row keeps the settings of one row out of the next.
        TorxProject p(false);
        SetUpOutputs(p, c.hdr, c.layered);
        // Both outputs start with text, so a caption that should be empty must really be cleared.
        wxString file = "stale";
        wxString caption = "stale";
        ASSERT_TRUE(p.GetOutputFiles(c.kind, c.n, c.ev, file, caption, "/p/pano.orp"));
        const std::string row = "kind " + std::to_string(c.kind) + (c.hdr ? " hdr" : "") + (c.layered ? " layered" : "");
        EXPECT_EQ(file, U(c.file)) << row;
        EXPECT_EQ(caption, U(c.caption)) << row;
    }
}

TEST_P(OutputFiles, LayeredNameKeepsTheDotsOfAnHdrBaseName)
{
    TorxProject p(false);
    SetUpOutputs(p, true, true);
    // With HDR on, the panorama name becomes "/p/pano.old." and its final dot says that ".old" is
    // part of the name. The type's extension then replaces nothing and gives pano.old.psd.
    p.outputSettings.outputFile = "pano.old.tif";
    wxString file;
    wxString caption;
    ASSERT_TRUE(p.GetOutputFiles(orxokBlended, 0, 0, file, caption, "/p/x.orp"));
    EXPECT_EQ(file, "/p/pano.old.psd");
    ASSERT_TRUE(p.GetOutputFiles(orxokHdrLayers, 1, 0, file, caption, "/p/x.orp"));
    // The suffix goes after the whole base name, and the marking dot must not end up in front of
    // it.
    EXPECT_EQ(file, "/p/pano.old_hdr.psd");
}

INSTANTIATE_LOCALE_TEST(OutputFiles);

TEST(OutputFiles, UnknownKindIsAnAssertion)
{
    TorxProject p(false);
    wxString file;
    wxString caption;
    // The nearest values outside kinds 0 to 7. The call must throw rather than return false.
    for (int kind : {-1, 8})
        EXPECT_TRUE(ThrownMessage([&] { p.GetOutputFiles(kind, 0, 0, file, caption, "/p/pano.orp"); })
                        .StartsWith(U("声明失败")));
}

struct ExtensionCase
{
    const char* name;
    // Selects which of the two types below sets the extension: 0 takes ownType, 2 takes
    // panoramaToolsType.
    int stitcher;
    int ownType;
    int panoramaToolsType;
    bool hdr;
    const char* outputFile;
    const char* expected;
};

const ExtensionCase kExtensionCases[] = {
    {"EmptyNameTakesTheProjectName", 0, 0, 7, false, "", "/p/pano.jpg"},
    {"BlanksOnlyCountAsEmpty", 0, 0, 7, false, "   ", "/p/pano.jpg"},
    {"RelativeResolvesAgainstTheProject", 0, 0, 7, false, "sub/out.jpg", "/p/sub/out.jpg"},
    {"TrimmedBeforeResolving", 0, 0, 7, false, "  out.jpg ", "/p/out.jpg"},
    {"AbsoluteStays", 0, 1, 7, false, "/abs/x.tif", "/abs/x.tif"},
    {"JpegSpellingKept", 0, 0, 7, false, "out.jpeg", "/p/out.jpeg"},
    {"PngBecomesTif", 0, 1, 7, false, "out.png", "/p/out.tif"},
    {"MissingExtensionAdded", 0, 3, 7, false, "out", "/p/out.psb"},
    {"MovieType", 0, 4, 7, false, "out.jpg", "/p/out.mov"},
    {"WeftmakerUsesItsOwnType", 2, 1, 7, false, "out.tif", "/p/out.jpg"},
    {"WeftmakerTiffSpellingKept", 2, 0, 9, false, "out.tiff", "/p/out.tiff"},
    {"HdrRemovesTheExtensionAndMarksTheDot", 0, 0, 7, true, "pano.old.tif", "/p/pano.old."},
    {"HdrFinalDotStays", 0, 0, 7, true, "pano.old.", "/p/pano.old."},
    {"HdrNameWithoutDotStays", 0, 0, 7, true, "pano", "/p/pano"},
    {"HdrSingleExtensionRemoved", 0, 0, 7, true, "pano.tif", "/p/pano"},
    {"HdrDotInTheFolderOnly", 0, 0, 7, true, "/a.b/pano", "/a.b/pano"},
};

class OutputExtension : public testing::TestWithParam<ExtensionCase>
{
};

TEST_P(OutputExtension, AbsoluteOutputFileName)
{
    const ExtensionCase& c = GetParam();
    TorxProject p(false);
    p.stitcher = c.stitcher;
    p.outputSettings.outputFileType = c.ownType;
    p.outputSettings.panoramaToolsFileType = c.panoramaToolsType;
    p.hdrSettings.enabled = c.hdr;
    p.outputSettings.outputFile = U(c.outputFile);
    const wxString name = p.GetAbsoluteOutputFileName("/p/pano.orp");
    EXPECT_EQ(name, U(c.expected));
    // A corrected name is valid and stays as it is.
    EXPECT_TRUE(p.HasValidOutputExtension(name));
    EXPECT_EQ(p.GetOutputFileWithExtension(name), name);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputExtension, testing::ValuesIn(kExtensionCases), CaseName());

TEST(OutputExtension, ExtensionOfEachRoute)
{
    TorxProject p(false);
    EXPECT_EQ(p.GetOutputExtension(), "jpg");
    p.outputSettings.outputFileType = 3;
    EXPECT_EQ(p.GetOutputExtension(), "psb");
    p.stitcher = 2;
    // Type 3 stays set, which shows that stitcher 2 disregards it.
    p.outputSettings.panoramaToolsFileType = 10;
    EXPECT_EQ(p.GetOutputExtension(), "tif");
    p.hdrSettings.enabled = true;
    // HDR takes precedence over the stitcher and both types.
    EXPECT_EQ(p.GetOutputExtension(), "");
}

TEST(OutputExtension, FixNotifiesOnlyARealChange)
{
    TorxProject p(false);
    p.outputSettings.outputFile = "/p/out.png";
    KeySpy spy(p);
    p.FixOutputFileExtension();
    EXPECT_EQ(p.outputSettings.outputFile, "/p/out.jpg");
    // One notification, for the changed field, sent while the write lock is held at depth 1.
    EXPECT_EQ(spy.keys, (std::vector<const void*>{&p.outputSettings.outputFile}));
    EXPECT_EQ(spy.writeDepths, (std::vector<int>{1}));
    spy.Clear();
    // The name is correct by now, so a second call must stay silent.
    p.FixOutputFileExtension();
    EXPECT_TRUE(spy.keys.empty());
    // Each write lock must be released again, also when nothing changed.
    EXPECT_EQ(p.GetLockCounts().writeDepth, 0);
}

struct SeparateCase
{
    int stitcher;
    int ownType;
    int psdLayout;
    int panoramaToolsType;
    int hdrFormat;
    int hdrDepth;
    int hdrLayout;
    // Expected answer for the ordinary outputs; the next field is the one for the HDR outputs.
    bool separate;
    bool hdrSeparate;
};

TEST(OutputFiles, WritesSeparateFiles)
{
    // For stitcher 0, types 2 and 3 share one document if the layout is 0 and split with layout 1;
    // types 0 and 1 write separate files. Stitcher 2 goes by its own type: 9 and 10 give separate
    // files, while 3, 7 and 8 do not. The HDR answer depends on the HDR format and layout alone:
    // formats 1 and 2 with layout 0 share a document, and the other combinations here do not.
    const SeparateCase cases[] = {
        {0, 0, 0, 7, 4, 2, 0, true, true},   {0, 1, 0, 7, 0, 0, 0, true, true},
        {0, 2, 0, 7, 1, 0, 0, false, false}, {0, 3, 0, 7, 2, 1, 0, false, false},
        {0, 2, 1, 7, 1, 0, 1, true, true},   {0, 3, 1, 7, 2, 2, 0, true, true},
        {1, 2, 0, 7, 3, 0, 0, false, true},  {2, 2, 0, 7, 1, 0, 0, false, false},
        {2, 1, 0, 8, 0, 0, 0, false, true},  {2, 1, 0, 9, 0, 0, 0, true, true},
        {2, 1, 0, 10, 0, 0, 0, true, true},  {2, 0, 0, 3, 0, 0, 0, false, true},
    };
    for (const SeparateCase& c : cases)
    {
        TorxProject p(false);
        p.stitcher = c.stitcher;
        p.outputSettings.outputFileType = c.ownType;
        p.outputSettings.psdParams.layout = c.psdLayout;
        p.outputSettings.panoramaToolsFileType = c.panoramaToolsType;
        p.hdrSettings.fileFormat = c.hdrFormat;
        p.hdrSettings.psdParams.depth = c.hdrDepth;
        p.hdrSettings.psdParams.layout = c.hdrLayout;
        const std::string row = std::to_string(c.stitcher) + "/" + std::to_string(c.ownType) + "/" +
                                std::to_string(c.panoramaToolsType) + "/" + std::to_string(c.hdrFormat);
        EXPECT_EQ(p.WritesSeparateFiles(false), c.separate) << row;
        EXPECT_EQ(p.WritesSeparateFiles(true), c.hdrSeparate) << row;
    }
}

struct FolderCase
{
    const char* name;
    // 0 is the folder of the project file, 1 that of the first image, 2 the custom one.
    int folderMode;
    const char* folderCustom;
    // 0 takes the project's name, 1 the custom one.
    int nameMode;
    const char* nameCustom;
    const char* expected;
};

// Custom values count in their own mode only, hence the "ignored" entries. A relative custom
// folder lies under the project's, so "out" gives /p/out, and an empty one means the project
// folder itself. The extension of a custom name gives way to that of the type: R.png becomes
// R.jpg.
const FolderCase kFolderCases[] = {
    {"ProjectFolder", 0, "/ignored", 0, "ignored", "/p/pano.jpg"},
    {"SourceFolder", 1, "", 0, "", "/src/pano.jpg"},
    {"CustomFolder", 2, "/custom", 0, "", "/custom/pano.jpg"},
    {"CustomFolderWithSeparator", 2, "/custom/", 0, "", "/custom/pano.jpg"},
    {"RelativeCustomFolder", 2, "out", 0, "", "/p/out/pano.jpg"},
    {"EmptyCustomFolder", 2, "", 0, "", "/p/pano.jpg"},
    {"CustomName", 0, "", 1, "Result", "/p/Result.jpg"},
    {"CustomNameAndFolder", 2, "/c", 1, "R.png", "/c/R.jpg"},
};

class PanoramaFolder : public testing::TestWithParam<FolderCase>
{
};

TEST_P(PanoramaFolder, FromTheDefaults)
{
    const FolderCase& c = GetParam();
    TorxProject p(false);
    // The image lies outside /p, so the source folder and the project folder give different
    // results. The output file stays empty, as the defaults apply only then.
    AddImage(p, "/src/a.jpg");
    p.defaults.panoramaFolderMode = c.folderMode;
    p.defaults.panoramaFolderCustom = U(c.folderCustom);
    p.defaults.panoramaFileNameMode = c.nameMode;
    p.defaults.panoramaFileNameCustom = U(c.nameCustom);
    EXPECT_EQ(p.GetAbsoluteOutputFileName("/p/pano.orp"), U(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, PanoramaFolder, testing::ValuesIn(kFolderCases), CaseName());

TEST(PanoramaFolder, SourceFolderWithoutImagesIsTheProjectFolder)
{
    TorxProject p(false);
    // Mode 1 needs an image to take the folder from; without one it acts like mode 0.
    p.defaults.panoramaFolderMode = 1;
    EXPECT_EQ(p.GetAbsoluteOutputFileName("/p/pano.orp"), "/p/pano.jpg");
}

// Project files are placed among real files, so each case gets its own folder.
class DefaultProjectFile : public testing::Test
{
protected:
    TemporaryFolder folder;
    TorxProject project{false};

    // Path as the project reports it, for expected values and image names; folder.Native serves to
    // create files.
    wxString In(const std::string& name) const { return folder.Path(name); }
};

TEST_F(DefaultProjectFile, BesideTheFirstImage)
{
    AddImage(project, In("IMG_1.jpg"));
    // The second image lies elsewhere and must not affect the result.
    AddImage(project, "/elsewhere/IMG_2.jpg");
    EXPECT_EQ(project.GetDefaultProjectFileName(), In("IMG_1 Panorama.orp"));
}

TEST_F(DefaultProjectFile, CountsUpPastExistingFiles)
{
    AddImage(project, In("IMG_1.jpg"));
    WriteBytes(folder.Native("IMG_1 Panorama.orp"), "x");
    // The plain name and (1) are both taken, so the search moves on to (2). The number follows the
    // word Panorama, ahead of the extension.
    WriteBytes(folder.Native("IMG_1 Panorama (1).orp"), "x");
    EXPECT_EQ(project.GetDefaultProjectFileName(), In("IMG_1 Panorama (2).orp"));
}

TEST_F(DefaultProjectFile, CustomNameAndFolder)
{
    AddImage(project, "/src/IMG_1.jpg");
    project.defaults.projectFileNameMode = 1;
    // The blanks around the name are trimmed, and a custom name gets no "Panorama" appended.
    project.defaults.projectFileNameCustom = "  Trip  ";
    project.defaults.projectFolderMode = 1;
    project.defaults.projectFolderCustom = In("");
    EXPECT_EQ(project.GetDefaultProjectFileName(), In("Trip.orp"));
    // A relative custom folder lies beside the first image.
    project.defaults.projectFolderCustom = "sub";
    EXPECT_EQ(project.GetDefaultProjectFileName(), "/src/sub/Trip.orp");
}

TEST_F(DefaultProjectFile, WithoutAnAbsoluteImageInTheDocumentsFolder)
{
    // The documents folder is looked up through the environment, so it must point into the test
    // folder before the first call, or the result would depend on the user's own settings.
    ScopedEnvironment environment;
    const std::string configHome = folder.Native("config");
    std::filesystem::create_directory(configHome);
    // The user-dirs.dirs file in the configuration folder names the documents folder. That folder
    // is not created here, so a name is returned even if it does not exist.
    WriteBytes(configHome + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + folder.Native("docs") + "\"\n");
    environment.Set("XDG_CONFIG_HOME", configHome.c_str());
    EXPECT_EQ(project.GetDefaultProjectFileName(), In("docs/Panorama.orp"));
    // A relative image name says nothing about where the user keeps files.
    AddImage(project, "relative.jpg");
    EXPECT_EQ(project.GetDefaultProjectFileName(), In("docs/Panorama.orp"));
}

TEST_F(DefaultProjectFile, EmptyOrRelativeProjectFileUsesTheDefault)
{
    AddImage(project, In("IMG_1.jpg"));
    // Neither value gives a folder to resolve against, so the default project file, IMG_1
    // Panorama.orp beside the first image, takes its place and lends the panorama its name.
    for (const wxString& projectFile : {wxString(), wxString("x.orp")})
        EXPECT_EQ(project.GetAbsoluteOutputFileName(projectFile), In("IMG_1 Panorama.jpg"));
}
}
