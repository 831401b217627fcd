// Whole stitches of the rowA shots on the own route: exactly the files each output setting
// asks for, the edge cases of the driver, the progress split, cancelling at every abort check
// and a broken source.
#include "StitchTestSupport.h"

#include "TbqFileSystem.h"
#include "TvkMemBitmap.h"
#include "TorxPrivateFolder.h"
#include "TorxProjectCodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace
{
using stitchtest::MakeSmallRowAProject;
using stitchtest::MakeSettings;
using stitchtest::SetHdrOutputs;

// Small enough for a quick stitch, large enough for a few blend levels.
constexpr int kWidth = 160;

// names with count more, pattern formatted with 0 .. count - 1.
std::set<std::string> With(std::set<std::string> names, const char* pattern, int count)
{
    for (int i = 0; i < count; ++i)
        names.insert(wxString::Format(pattern, i).utf8_string());
    return names;
}

std::set<std::string> NamesIn(const wxString& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.utf8_string()))
        names.insert(entry.path().filename().string());
    return names;
}

struct OutputCase
{
    const char* name;
    const char* output;
    std::function<void(TorxProject&)> setUp;
    std::set<std::string> files;
    // The name StitchProject returns, written or not.
    const char* primary;
};

std::vector<OutputCase> OutputCases()
{
    const auto tiffAndExr = [](TorxProject& p) {
        p.outputSettings.outputFileType = kOwnTypeTiff;
        p.hdrSettings.fileFormat = 3;
    };
    return {
        {"HDR off, blended JPEG", "pano.jpg", [](TorxProject& p) { p.outputLayerMode = 0; }, {"pano.jpg"}, "pano.jpg"},
        {"HDR off, layers only", "pano.tif",
         [](TorxProject& p) {
             p.outputLayerMode = 1;
             p.outputSettings.outputFileType = kOwnTypeTiff;
         },
         With({}, "pano%04d.tif", 4), "pano.tif"},
        {"HDR off, layers and blended", "pano.tif",
         [](TorxProject& p) {
             p.outputLayerMode = 2;
             p.outputSettings.outputFileType = kOwnTypeTiff;
         },
         With({"pano.tif"}, "pano%04d.tif", 4), "pano.tif"},
        {"HDR off, layered PSD", "pano.psd",
         [](TorxProject& p) {
             p.outputLayerMode = 2;
             p.outputSettings.outputFileType = kOwnTypePsd;
             p.outputSettings.psdParams.layout = 0;
         },
         {"pano.psd"}, "pano.psd"},
        {"tone mapped with its HDR panorama", "pano",
         [](TorxProject& p) { SetHdrOutputs(p, 0, false, false, true, true, false, false); },
         {"pano.jpg", "pano_hdr.hdr"}, "pano.jpg"},
        {"every output, TIFF and OpenEXR", "pano",
         [&](TorxProject& p) {
             SetHdrOutputs(p, 0, true, true, true, true, true, true);
             tiffAndExr(p);
         },
         With(With({"pano.tif", "pano_b_0.tif", "pano_hdr.exr", "pano_hdr_0.exr"}, "pano%04d.tif", 4),
              "pano_layer_%d.exr", 4),
         "pano.tif"},
        {"fusion writes no HDR file", "pano",
         [&](TorxProject& p) {
             SetHdrOutputs(p, 1, true, true, true, true, true, true);
             tiffAndExr(p);
         },
         With({"pano.tif", "pano_b_0.tif"}, "pano%04d.tif", 4), "pano.tif"},
    };
}

TEST(StitchProjectOutputs, EachSettingWritesExactlyItsFiles)
{
    if (!ToolExists("identify") || !ToolExists("exrheader"))
        GTEST_SKIP() << "identify or exrheader is missing (scripts/install-deps.sh installs them)";
    for (const OutputCase& c : OutputCases())
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        TorxProject project(false);
        MakeSmallRowAProject(project, kWidth, folder.Native(c.output));
        c.setUp(project);
        TbqStitcherSettings settings = MakeSettings(nullptr);
        const wxString primary = settings.StitchProject(project, "", false, nullptr, nullptr);
        EXPECT_EQ(folder.Names(), c.files);
        const std::string size = std::to_string(kWidth) + "x" + std::to_string(kWidth / 2);
        for (const std::string& file : c.files)
        {
            SCOPED_TRACE(file);
            const std::string path = folder.Native(file);
            if (file.ends_with(".exr"))
                EXPECT_EQ(RunTool({"exrheader", path}), 0);
            else
                EXPECT_EQ(stitchtest::IdentifySize(path), size);
        }
        EXPECT_EQ(primary, folder.Path(c.primary));
    }
}

// The alpha channel's largest value (0..1) as ImageMagick reads the file.
std::string LargestAlpha(const std::string& path)
{
    std::string output;
    RunTool({"convert", path, "-alpha", "extract", "-format", "%[fx:maxima]", "info:"}, &output);
    return output;
}

TEST(StitchProjectEdges, AnImageOutsideThePanoramaStillGetsItsEmptyLayerFile)
{
    if (!ToolExists("convert"))
        GTEST_SKIP() << "convert is missing (scripts/install-deps.sh installs it)";
    TemporaryFolder folder;
    TorxProject project(false);
    MakeSmallRowAProject(project, kWidth, folder.Native("pano.tif"));
    TorxImage& behind = *project.AppendImage();
    behind.CopyValuesFrom(*project.images[0]);
    behind.fileName.Set(project.images[0]->fileName.Get());
    behind.width = project.images[0]->width;
    behind.height = project.images[0]->height;
    behind.yaw = 180;
    project.outputLayerMode = 1;
    project.outputSettings.outputFileType = kOwnTypeTiff;
    project.outputSettings.tiffParams.alpha = 1;
    TbqStitcherSettings settings = MakeSettings(nullptr);
    settings.StitchProject(project, "", false, nullptr, nullptr);
    EXPECT_EQ(folder.Names(), With({}, "pano%04d.tif", 5));
    EXPECT_EQ(stitchtest::IdentifySize(folder.Native("pano0004.tif")), "160x80");
    EXPECT_EQ(LargestAlpha(folder.Native("pano0004.tif")), "0");
    EXPECT_EQ(LargestAlpha(folder.Native("pano0000.tif")), "1");
}

// Values that let no image show in the panorama, or that describe an image the warper cannot
// render, used to end in an empty panorama, or one without that image, written as a success.
TEST(StitchProjectEdges, AStitchThatCannotShowItsImagesFailsSayingWhyAndWritesNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(TorxProject&)> spoil;
        // The image named as one that cannot be warped; -1: no image shows in the panorama.
        int unwarpable;
    };
    const auto ownLens = [](TorxProject& p, int i, const std::function<void(TorxLensParams&)>& change) {
        p.images[i]->ownLens = true;
        change(p.images[i]->lens);
    };
    const Case cases[] = {
        {"every image behind the panorama",
         [](TorxProject& p) {
             for (const auto& image : p.images)
                 image->yaw += 180;
         },
         -1},
        {"the panorama's crop left beyond its right",
         [](TorxProject& p) {
             p.outputSettings.cropLeft = 0.9;
             p.outputSettings.cropRight = 0.1;
         },
         -1},
        {"an image's field of view 0", [&](TorxProject& p) { ownLens(p, 2, [](TorxLensParams& l) { l.hfov = 0; }); },
         2},
        {"an image's lens a 1e300", [&](TorxProject& p) { ownLens(p, 1, [](TorxLensParams& l) { l.a = 1e300; }); }, 1},
        {"an image recorded as 0 x 0",
         [](TorxProject& p) {
             p.images[3]->width = 0;
             p.images[3]->height = 0;
         },
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        TorxProject project(false);
        MakeSmallRowAProject(project, kWidth, folder.Native("pano.jpg"));
        c.spoil(project);
        const std::string expected =
            c.unwarpable < 0 ? "没有图像落在全景图里。请检查图像的位置，以及全景图的视角和裁切。"
                             : "图像不能被扭曲: " + project.images[c.unwarpable]->fileName.Get().utf8_string() +
                                   "\n请检查它的大小、视角、镜头、位移和修剪参数。";
        TbqStitcherSettings settings = MakeSettings(nullptr);
        EXPECT_EQ(MessageOf([&] { settings.StitchProject(project, "", false, nullptr, nullptr); }), expected);
        EXPECT_TRUE(folder.Names().empty());
    }
}

TEST(StitchProjectEdges, ForViewingRendersIntoATemporaryFile)
{
    // A movie only for the QuickTime viewer and an equirectangular panorama.
    const struct
    {
        bool quickTimeViewer;
        int projection;
        const char* extension;
    } cases[] = {{false, 2, ".jpg"}, {true, 2, ".mov"}, {true, 1, ".jpg"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.extension);
        TemporaryFolder folder;
        TorxProject project(false);
        MakeSmallRowAProject(project, kWidth, folder.Native("pano.tif"));
        project.outputSettings.outputFileType = kOwnTypeTiff;
        project.outputSettings.projection = c.projection;
        project.previewWidth = kWidth;
        project.previewHeight = kWidth / 2;
        project.images[3]->includeInPreview = false;
        TbqStitcherSettings settings = MakeSettings(nullptr);
        settings.quickTimeViewer = c.quickTimeViewer;
        const wxString name = settings.StitchProject(project, "", true, nullptr, nullptr);
        EXPECT_TRUE(name.StartsWith(GetTemporaryOutputFolder() + "_orxtmp_")) << name;
        EXPECT_TRUE(name.EndsWith(c.extension)) << name;
        EXPECT_TRUE(FileExists(name));
        EXPECT_TRUE(folder.Names().empty());
        RemoveFileIfExists(name);
    }
}

TEST(StitchProjectEdges, AMissingSourceFailsWithTheLoadersMessageAndWritesNothing)
{
    TemporaryFolder folder;
    TorxProject project(false);
    MakeSmallRowAProject(project, kWidth, folder.Native("pano.jpg"));
    project.images[2]->fileName.Set(folder.Path("missing.jpg"));
    TbqStitcherSettings settings = MakeSettings(nullptr);
    const wxString message =
        ThrownMessage([&] { settings.StitchProject(project, "", false, nullptr, nullptr); });
    EXPECT_TRUE(message.Contains("missing.jpg")) << message;
    EXPECT_TRUE(folder.Names().empty());
}

// A JPEG side beyond the format's limit fails at once: every source is missing, so reading
// any of them first would fail with the loader's message instead. A side of exactly the limit
// is one the writer takes, so that stitch goes on to the sources.
struct JpegSides
{
    int width;
    int height;
    bool refused;
};

class StitchProjectJpegLimit : public testing::TestWithParam<JpegSides>
{
};

TEST_P(StitchProjectJpegLimit, IsRefusedBeforeAnySourceIsReadOnlyBeyondTheLimit)
{
    TemporaryFolder folder;
    TorxProject project(false);
    stitchtest::MakeRowAProject(project, kWidth, folder.Native("pano.jpg"));
    for (const auto& image : project.images)
        image->fileName.Set(folder.Path("missing.jpg"));
    project.outputSettings.outputFileType = kOwnTypeJpeg;
    project.outputWidth = GetParam().width;
    project.outputHeight = GetParam().height;
    TbqStitcherSettings settings = MakeSettings(nullptr);
    const wxString message =
        ThrownMessage([&] { settings.StitchProject(project, "", false, nullptr, nullptr); });
    if (GetParam().refused)
        EXPECT_EQ(message.utf8_string(),
                  "Orvex 不支持保存 JPEG 文件宽于或高于 25000 像素。请保存到一个不同的文件格式代替。");
    else
        EXPECT_TRUE(message.Contains("missing.jpg")) << message;
    EXPECT_TRUE(folder.Names().empty());
}

INSTANTIATE_TEST_SUITE_P(WidthOrHeight, StitchProjectJpegLimit,
                         testing::Values(JpegSides{25001, 12500, true}, JpegSides{20000, 25001, true},
                                         JpegSides{25000, 12500, false}, JpegSides{20000, 25000, false}));

TEST(StitchProjectEdges, ATruncatedSourceFailsWithTheReadersMessageAndWritesNothing)
{
    if (!ToolExists("convert"))
        GTEST_SKIP() << "convert is missing (scripts/install-deps.sh installs it)";
    TemporaryFolder folder;
    const std::string whole = folder.Native("whole.tif");
    ASSERT_EQ(RunTool({"convert", stitchtest::SmallRowAShots() + "IMG_101.jpg", "-compress", "none", whole}), 0);
    const std::string bytes = ReadBytes(whole);
    WriteBytes(folder.Native("IMG_101.tif"), bytes.substr(0, bytes.size() / 3));
    TorxProject project(false);
    std::filesystem::create_directory(folder.Native("out"));
    MakeSmallRowAProject(project, kWidth, folder.Native("out/pano.jpg"));
    project.images[1]->fileName.Set(folder.Path("IMG_101.tif"));
    TbqStitcherSettings settings = MakeSettings(nullptr);
    const wxString message =
        ThrownMessage([&] { settings.StitchProject(project, "", false, nullptr, nullptr); });
    // The photo is named before the reader's reason.
    EXPECT_TRUE(message.StartsWith(folder.Path("IMG_101.tif") + ": Error loading TIFF file: ")) << message;
    EXPECT_TRUE(folder.Names("out").empty());
}

// Records the steps of the stitch's own progress level (where each ends) and the texts set on
// that level, in order.
class StageRecorder : public TvkMultiLevelProgress
{
public:
    StageRecorder()
    {
        SetPumpMessages(false);
        SetTextCallback(OnText, this);
    }
    void StepTo(double x) override
    {
        TvkMultiLevelProgress::StepTo(x);
        if (GetLevels().size() == 2)
            steps.push_back(GetLevels()[1].end);
    }

    std::vector<double> steps;
    std::vector<std::string> texts;

private:
    static void OnText(void* self, TvkMultiLevelProgress* progress, const wxString* text, int line)
    {
        if (line == 0 && text && progress->GetLevels().size() == 2)
            static_cast<StageRecorder*>(self)->texts.push_back(text->utf8_string());
    }
};

TEST(StitchProjectProgress, SharesTheBarBetweenWarpBlendAndWrite)
{
    TemporaryFolder folder;
    TorxProject project(false);
    MakeSmallRowAProject(project, kWidth, folder.Native("pano.jpg"));
    StageRecorder progress;
    TbqStitcherSettings settings = MakeSettings(&progress);
    settings.StitchProject(project, "", false, nullptr, nullptr);
    // HDR off with the own blender: warp 60, blend 5, write 10.
    ASSERT_EQ(progress.steps.size(), 3u);
    EXPECT_DOUBLE_EQ(progress.steps[0], 80);
    EXPECT_DOUBLE_EQ(progress.steps[1], 260.0 / 3);
    EXPECT_DOUBLE_EQ(progress.steps[2], 100);
    EXPECT_EQ(progress.texts, (std::vector<std::string>{"扭曲图像...", "混合...", "保存..."}));
    EXPECT_EQ(progress.GetLevels().size(), 1u);
}

// Cancelling at an abort check of the calling thread, at checks spread over every stage,
// leaves nothing half done behind: every file under a final name is one a complete run writes
// and reads back whole, and no temporary file stays.
TEST(StitchProjectCancel, AtAbortChecksOfEveryStageLeavesOnlyCompleteFiles)
{
    if (!ToolExists("identify"))
        GTEST_SKIP() << "identify is missing (scripts/install-deps.sh installs it)";
    const auto setUp = [](TorxProject& project, const std::string& output) {
        MakeSmallRowAProject(project, kWidth, output);
        SetHdrOutputs(project, 0, false, true, true, true, true, false);
        project.outputSettings.outputFileType = kOwnTypeTiff;
        project.hdrSettings.fileFormat = kHdrFormatTiff;
        project.hdrSettings.tiffParams.depth = 1;
    };
    TemporaryFolder completeFolder;
    int checks = 0;
    {
        TorxProject project(false);
        setUp(project, completeFolder.Native("pano"));
        stitchtest::CancellingProgress counting(0);
        TbqStitcherSettings settings = MakeSettings(&counting);
        settings.StitchProject(project, "", false, nullptr, nullptr);
        checks = counting.Checks();
    }
    const std::set<std::string> complete = completeFolder.Names();
    ASSERT_EQ(complete.size(), 7u);
    for (const std::string& file : complete)
        EXPECT_FALSE(stitchtest::IdentifySize(completeFolder.Native(file)).empty()) << file;
    ASSERT_GT(checks, 3);
    const std::set<std::string> temporaryBefore = NamesIn(GetTemporaryOutputFolder());
    // About 24 stitches, the first and the last check among them.
    const int stride = std::max(1, checks / 24);
    for (int k = 1; k <= checks; k = k == checks || k + stride <= checks ? k + stride : checks)
    {
        SCOPED_TRACE(k);
        TemporaryFolder folder;
        TorxProject project(false);
        setUp(project, folder.Native("pano"));
        stitchtest::CancellingProgress cancelling(k);
        TbqStitcherSettings settings = MakeSettings(&cancelling);
        // How often the calling thread checks while it waits for workers varies a little, so
        // a late k may lie beyond this run's last check: then the stitch completes.
        bool cancelled = false;
        try
        {
            settings.StitchProject(project, "", false, nullptr, nullptr);
        }
        catch (const TvkAbort&)
        {
            cancelled = true;
        }
        EXPECT_TRUE(cancelled || cancelling.Checks() < k);
        EXPECT_EQ(cancelling.GetLevels().size(), 1u);
        for (const std::string& file : folder.Names())
        {
            ASSERT_EQ(complete.count(file), 1u) << file;
            TvkMemBitmap written;
            EXPECT_NO_THROW(written.LoadFromFile(folder.Path(file), false)) << file;
            EXPECT_EQ(written.GetWidth(), kWidth) << file;
        }
        EXPECT_NO_THROW({
            project.BeginWrite();
            project.EndWrite();
        });
    }
    EXPECT_EQ(NamesIn(GetTemporaryOutputFolder()), temporaryBefore);
}
}

namespace
{
// The merged HDR panorama goes to the caller instead of its file; the tone-mapped file is
// still written from it.
TEST(StitchProjectHandOver, TheHdrResultGoesToTheCallerInsteadOfItsFile)
{
    TemporaryFolder folder;
    TorxProject project(false);
    MakeSmallRowAProject(project, kWidth, folder.Native("pano"));
    SetHdrOutputs(project, 0, false, false, true, true, false, false);
    TbqStitcherSettings settings = MakeSettings(nullptr);
    TvkMemBitmap hdrResult;
    settings.StitchProject(project, "", false, &hdrResult, nullptr);
    EXPECT_EQ(folder.Names(), std::set<std::string>({"pano.jpg"}));
    EXPECT_EQ(hdrResult.GetWidth(), kWidth);
    EXPECT_EQ(hdrResult.GetHeight(), kWidth / 2);
    EXPECT_EQ(hdrResult.GetPixelFormat().DataType(), 2);
}

// A stitch for viewing that fails leaves neither its temporary file behind nor a trace in the
// caller's project.
TEST(StitchProjectEdges, AFailedStitchForViewingRemovesItsTemporaryFile)
{
    TemporaryFolder folder;
    TorxProject project(false);
    MakeSmallRowAProject(project, kWidth, folder.Native("pano.tif"));
    project.previewWidth = kWidth;
    project.previewHeight = kWidth / 2;
    project.images[2]->fileName.Set(folder.Path("missing.jpg"));
    const std::set<std::string> temporaryBefore = NamesIn(GetTemporaryOutputFolder());
    TbqStitcherSettings settings = MakeSettings(nullptr);
    EXPECT_THROW(settings.StitchProject(project, "", true, nullptr, nullptr), TvkException);
    EXPECT_EQ(NamesIn(GetTemporaryOutputFolder()), temporaryBefore);
    EXPECT_EQ(project.outputSettings.outputFile, folder.Path("pano.tif"));
    EXPECT_TRUE(folder.Names().empty());
}
}

namespace
{
// No output name is refused before any source is read: the missing source's message never
// shows, and the progress level and the caller's project are left as they were.
TEST(StitchProjectEdges, AnEmptyOutputNameIsRefusedBeforeAnySourceIsRead)
{
    // Without an output file the name comes from the defaults, here an empty one: the
    // resolved name is the folder followed by a bare extension.
    const std::vector<std::pair<const char*, bool>> cases = {{"", false}, {"   ", false}, {"", true}};
    for (const auto& [output, hdr] : cases)
    {
        SCOPED_TRACE(std::string("\"") + output + "\", HDR " + (hdr ? "on" : "off"));
        TemporaryFolder folder;
        TorxProject project(false);
        MakeSmallRowAProject(project, kWidth, output);
        if (hdr)
            SetHdrOutputs(project, 0, false, false, false, true, false, false);
        project.defaults.panoramaFileNameMode = 1;
        project.defaults.panoramaFileNameCustom.clear();
        project.images[0]->fileName.Set(folder.Path("missing.jpg"));
        stitchtest::CancellingProgress progress(0);
        TbqStitcherSettings settings = MakeSettings(&progress);
        const wxString message =
            ThrownMessage([&] { settings.StitchProject(project, "", false, nullptr, nullptr); });
        EXPECT_EQ(message, wxString::FromUTF8("这个结果不能被保存，因为没有定义输出文件名称。"
                                              "请在创建全景图标签上选定一个目的文件名称。"));
        EXPECT_EQ(progress.GetLevels().size(), 1u);
        EXPECT_NO_THROW({
            project.BeginWrite();
            project.EndWrite();
        });
    }
}
}
