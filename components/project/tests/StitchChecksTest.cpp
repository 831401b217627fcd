// The checks before a stitch: refusals, silenceable warnings, the overwrite question and
// the temporary copies they may run on.
#include "RecordTestSupport.h"
#include "TbqFileSystem.h"
#include "TorxPrivateFolder.h"
#include "TorxProject.h"
#include "TorxWarnings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Expected texts for the tests below, compared in full with what the project throws or collects.
// The tests start from a project that passes, alter settings or files, and then look at the
// message, at the lock counts and, for temporary copies, at the copied settings. A change of
// wording in the project therefore has to be repeated here.
const char* const kPsdTooLarge = "Photoshop (.psd) 文件不能高于 30000 像素的宽度。请保存到一个不同的文件格式代替。";
const char* const kPsbTooLarge = "Photoshop 大文件 (.psb) 不能高干 300000 像素的宽度。请降低全景图的输出尺寸。";
const char* const kJpegTooLarge = "Orvex 不支持保存 JPEG 文件宽于或高于 25000 像素。请保存到一个不同的文件格式代替。";
const char* const kNoImages = "没有图像去拼接!";
const char* const kNoOutputs = "没有选定的输出文件，所以什么都没有做。";
const char* const kCropped = "全景图被裁切；它不被全景图工具支持。请选择'拼接使用: Orvex'。";
const char* const kProjection = "该选定的全景图方案只能够使用 Orvex 原生的拼接器进行拼接。请选择'拼接使用: Orvex'。";
const char* const kViewpoint = "一个或更多图像使用视点修正；它不被全景图工具支持。请选择'拼接使用: Orvex'。";
const char* const kCompression = "这个方案使用水平或垂直压缩投影，它不支持全景图工具。请选择'拼接使用: Orvex'。";
const char* const kPhotometric = "该方案使用曝光和颜色修正；它不被全景图工具支持。请选择'拼接使用: Orvex'。";
const char* const kSameAsSource =
    "输出文件名称与原始图像是相同的；拼接这一方案将覆写其中一个原始图像。请选择不同的输出文件。";
// Serves both as a refusal and as a warning. An estimate above 4,000,000,000 bytes is refused with
// this text, while exactly that size passes validation and yields the same text as a warning.
// kPsd4GB is used in both roles too.
const char* const kTiff4GB = "TIFF 文件可以高达有 4G 大小。估计结果 TIFF 文件的尺寸大于这个尺寸，产生一个不可读取的文件。"
                             "请切换到不同的格式(例如 Photoshop 大文件.psb)。";
const char* const kTiff2GB = "估计结果 TIFF 文件的尺寸大于 2 GB，虽然 TIFF 规格允许文件支持达 4 GB，但一些应用程序读取大于 2 "
                             "GB 的文件有问题。推荐你选择一个不同的文件格式(例如 .psb)代替。";
const char* const kPsd4GB = "Photoshop (.psd) 文件可以高达 4G 大小。估计结果 Photoshop 文件的尺寸大于这个尺寸，产生一个不可读取"
                            "的文件。请切换到不同的格式(例如 Photoshop 大文件.psb)。";
const char* const kPsd2GB = "估计结果 .psd 文件的尺寸大于 2 GB，虽然 Photoshop 文件在理论上可以支持达 4 GB，但某些 Photoshop "
                            "的版本读取大于 2 GB 的文件有困难。推荐你选择 Photoshop 大文件格式(.psb)代替。";
const char* const kControlPoints = "控制点已经被修改，但方案仍未被优化。\n你或许应该马上按下取消，并在处理之前首先运行优化。\n"
                                   "象优化对准图像那样，控制点匹配得越紧密越好。";

// A project that passes every check: one source image and a JPEG output beside it.
class StitchProject : public testing::Test
{
protected:
    StitchProject()
    {
        // The source has to exist on disk, because some cases reach it through a symbolic link or
        // a parent folder and expect it to be recognised as the same file.
        WriteBytes(folder.Native("img.jpg"), "source");
        TorxImage* image = p.AppendImage();
        image->fileName.Set(folder.Path("img.jpg"));
        image->width = 1200;
        image->height = 900;
        p.outputSettings.outputFile = folder.Path("pano.jpg");
        // At 1000 x 500 the output is far below the pixel and byte limits, so a case that raises
        // one side doesn't trip a limit through the other.
        p.outputWidth = 1000;
        p.outputHeight = 500;
    }

    wxString ProjectFile() const { return folder.Path("pano.orp"); }
    // Returns the text of the exception, so a test can tell which check refused and not merely
    // that one did. The false argument keeps the 4 GB refusal active; passing true lifts it.
    wxString Refusal() { return ThrownMessage([&] { p.ValidateStitch(ProjectFile(), false); }); }
    void ExpectPasses()
    {
        EXPECT_NO_THROW(p.ValidateStitch(ProjectFile(), false));
        // Validation must give back its read lock. A reader left behind would not show in the
        // result of the call itself, so it is counted here.
        EXPECT_EQ(p.GetLockCounts().activeReaders, 0);
    }

    // Declared before the project, so the folder exists first and is destroyed last, after the
    // project that refers to files in it.
    TemporaryFolder folder;
    TorxProject p{false};
};

// One row of the refusal table. The change receives the folder as well as the project because some
// rows must create files or links before they can point the output at them.
struct RefusalCase
{
    const char* name;
    std::function<void(TorxProject&, const TemporaryFolder&)> change;
    const char* message;
};

// Each row must break one rule without breaking another that is checked earlier, since only the
// first failure is reported. That is why many rows set more than the value under test: they shrink
// the other side or pick another file type. The vignetting row shows that a parameter counts as a
// correction even when its value is zero.
const RefusalCase kRefusalCases[] = {
    {"PsdTooWide", [](TorxProject& p, auto&) { p.outputSettings.outputFileType = 2, p.outputWidth = 30001; },
     kPsdTooLarge},
    {"HdrPsdTooHigh",
     [](TorxProject& p, auto&) {
         p.hdrSettings.enabled = true, p.hdrSettings.fileFormat = 1, p.outputHeight = 30001;
         // Moves the ordinary output from JPEG to TIFF. At 30001 pixels high, the JPEG limit of
         // 25000 would be exceeded as well, and the refusal could then come from the wrong output.
         p.outputSettings.outputFileType = 1;
     },
     kPsdTooLarge},
    {"WeftmakerPsd", [](TorxProject& p, auto&) { p.stitcher = 2, p.outputSettings.panoramaToolsFileType = 3, p.outputWidth = 30001; },
     kPsdTooLarge},
    {"PsbTooWide",
     [](TorxProject& p, auto&) { p.outputSettings.outputFileType = 3, p.outputWidth = 300001, p.outputHeight = 1; },
     kPsbTooLarge},
    {"HdrPsbTooHigh",
     [](TorxProject& p, auto&) {
         // A width of 1 keeps the byte estimate tiny, so the 300001 pixel height alone causes the
         // refusal.
         p.hdrSettings.enabled = true, p.hdrSettings.fileFormat = 2, p.outputHeight = 300001, p.outputWidth = 1;
         p.outputSettings.outputFileType = 1;
     },
     kPsbTooLarge},
    {"JpegTooWide", [](TorxProject& p, auto&) { p.outputWidth = 25001; }, kJpegTooLarge},
    {"JpegTooHighOnThePanoramaToolsLibrary", [](TorxProject& p, auto&) { p.stitcher = 1, p.outputHeight = 25001; },
     kJpegTooLarge},
    {"NoStitchedImage", [](TorxProject& p, auto&) { p.images[0]->includeInStitch = false; }, kNoImages},
    {"HdrWithoutOutputs",
     [](TorxProject& p, auto&) {
         TorxHdrSettings& h = p.hdrSettings;
         // With HDR enabled, the ordinary output file no longer counts as something to write: once
         // tone mapping and the blended HDR file are both off, nothing is left.
         h.enabled = true, h.outputToneMapped = false, h.method = 0, h.outputHdrBlended = false;
     },
     kNoOutputs},
    {"FusionWithOnlyHdrOutputs",
     [](TorxProject& p, auto&) {
         TorxHdrSettings& h = p.hdrSettings;
         // The blended HDR file is requested here, yet the project is still refused: with method 1
         // that flag doesn't count as an output. Under method 0 the same flag does count, as the
         // HDR TIFF size row relies on.
         h.enabled = true, h.outputToneMapped = false, h.method = 1, h.outputHdrBlended = true;
     },
     kNoOutputs},
    {"CroppedOnThePanoramaToolsLibrary", [](TorxProject& p, auto&) { p.stitcher = 1, p.outputSettings.cropTop = 0.1; },
     kCropped},
    {"ProjectionOnWeftmaker", [](TorxProject& p, auto&) { p.stitcher = 2, p.outputSettings.projection = 3; },
     kProjection},
    {"Viewpoint", [](TorxProject& p, auto&) { p.stitcher = 1, p.images[0]->viewpoint[2] = 0.5; }, kViewpoint},
    {"Compression",
     [](TorxProject& p, auto&) { p.stitcher = 1, p.outputSettings.projection = 1, p.outputSettings.cylindricalCompressionY = 0.3; },
     kCompression},
    {"WeftmakerWhiteBalance", [](TorxProject& p, auto&) { p.stitcher = 2, p.wbExposure[1] = 0.2; }, kPhotometric},
    {"WeftmakerVignetting", [](TorxProject& p, auto&) { p.stitcher = 2, p.vignettingParams = {0}; }, kPhotometric},
    {"WeftmakerExposureCorrection", [](TorxProject& p, auto&) { p.stitcher = 2, p.exposureCorrection = true; },
     kPhotometric},
    {"WeftmakerImageExposure", [](TorxProject& p, auto&) { p.stitcher = 2, p.images[0]->exposureParams[3] = 1; },
     kPhotometric},
    {"TiffOver4GB",
     [](TorxProject& p, auto&) { p.outputSettings.outputFileType = 1, p.outputWidth = 40001, p.outputHeight = 25000; },
     kTiff4GB},
    {"HdrTiffOver4GB",
     [](TorxProject& p, auto&) {
         TorxHdrSettings& h = p.hdrSettings;
         h.enabled = true, h.method = 0, h.fileFormat = 0, h.outputToneMapped = false;
         // 20001 x 12500 is 250,012,500 pixels, and at 16 bytes each that makes 4,000,200,000
         // bytes, just past the limit. The width stays below 25000 so that the JPEG limit can't
         // interfere.
         p.outputWidth = 20001, p.outputHeight = 12500; // 16 bytes per float pixel
     },
     kTiff4GB},
    {"PsdOver4GB",
     [](TorxProject& p, auto&) {
         // The depth decides this row. 30000 x 30000 is 900,000,000 pixels: 3.6 billion bytes at
         // four bytes a pixel would pass, but depth 1 doubles that to 7.2 billion. Both sides are
         // exactly at the PSD pixel limit, which is still allowed.
         p.outputSettings.outputFileType = 2, p.outputSettings.psdParams.depth = 1, p.outputWidth = 30000,
         p.outputHeight = 30000;
     },
     kPsd4GB},
    {"OutputIsTheSource", [](TorxProject& p, const TemporaryFolder& f) { p.outputSettings.outputFile = f.Path("img.jpg"); },
     kSameAsSource},
    {"OutputIsTheSourceThroughAFolderAndDotDot",
     [](TorxProject& p, const TemporaryFolder& f) {
         // The folder must really exist, or the path through it and back up would not resolve to
         // the source on disk.
         std::filesystem::create_directory(f.Native("sub"));
         p.outputSettings.outputFile = f.Path("sub/../img.jpg");
     },
     kSameAsSource},
    {"OutputIsTheSourceThroughALink",
     [](TorxProject& p, const TemporaryFolder& f) {
         // The link has a different name from its target, so comparing the path strings would miss
         // that writing to it overwrites the source.
         std::filesystem::create_symlink(f.Native("img.jpg"), f.Native("link.jpg"));
         p.outputSettings.outputFile = f.Path("link.jpg");
     },
     kSameAsSource},
    {"OutputIsTheSourceThroughALinkInAFolderNotUtf8",
     [](TorxProject& p, const TemporaryFolder& f) {
         // The byte 0xFE can't occur in valid UTF-8, so this folder name can't be decoded as
         // ordinary text. The paths are built from native bytes and converted with PathFromNative,
         // and the comparison must still find the file behind the link.
         const std::string odd = f.Native("odd-\xfe");
         std::filesystem::create_directory(odd);
         WriteBytes(odd + "/img.jpg", "source");
         std::filesystem::create_symlink(odd + "/img.jpg", odd + "/link.jpg");
         p.images[0]->fileName.Set(PathFromNative(odd + "/img.jpg"));
         p.outputSettings.outputFile = PathFromNative(odd + "/link.jpg");
     },
     kSameAsSource},
    {"LayerIsTheSource",
     [](TorxProject& p, const TemporaryFolder& f) {
         WriteBytes(f.Native("shot0000.tif"), "source");
         p.images[0]->fileName.Set(f.Path("shot0000.tif"));
         // The output name itself differs from the source. With layers on, the first layer gets a
         // four-digit number before the extension, so shot.tif leads to shot0000.tif, which is the
         // source image.
         p.outputSettings.outputFile = f.Path("shot.tif");
         p.outputSettings.outputFileType = 1;
         p.outputLayerMode = 2;
     },
     kSameAsSource},
};

class Refusals : public StitchProject, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(Refusals, EachCheckAlone)
{
    // Proves that the untouched project passes, so the refusal that follows can be put down to the
    // row's change.
    ExpectPasses();
    GetParam().change(p, folder);
    EXPECT_EQ(Refusal(), U(GetParam().message));
    // The read lock must also be released when validation leaves by an exception.
    EXPECT_EQ(p.GetLockCounts().activeReaders, 0);
}

INSTANTIATE_TEST_SUITE_P(Checks, Refusals, testing::ValuesIn(kRefusalCases), CaseName());

TEST_F(StitchProject, MissingOutputFolder)
{
    p.outputSettings.outputFile = folder.Path("missing/pano.jpg");
    // The message ends with the folder, including its trailing slash, and leaves out the file
    // name.
    EXPECT_EQ(Refusal(), U("输出文件夹不存在:\n") + folder.Path("missing/"));
}

// Pins the order of the checks by working backwards. Failures are never repaired, only added, so
// each new message proves that its check runs before those already failing. Read from the bottom
// up, the order is pixel limits, stitched images, outputs, cropping, colour corrections, output
// folder.
TEST_F(StitchProject, ChecksInOrder)
{
    // Each step adds a failure that an earlier check reports.
    p.outputSettings.outputFile = folder.Path("missing/pano.jpg");
    EXPECT_EQ(Refusal(), U("输出文件夹不存在:\n") + folder.Path("missing/"));
    p.stitcher = 2;
    p.wbExposure[0] = 1;
    EXPECT_EQ(Refusal(), U(kPhotometric));
    p.outputSettings.cropLeft = 0.2;
    EXPECT_EQ(Refusal(), U(kCropped));
    p.hdrSettings.enabled = true;
    p.hdrSettings.outputToneMapped = false;
    EXPECT_EQ(Refusal(), U(kNoOutputs));
    p.images[0]->includeInStitch = false;
    EXPECT_EQ(Refusal(), U(kNoImages));
    // With stitcher 2 the file type is taken from this field and not from outputFileType. The
    // height of 40000 set next is above the 30000 limit for PSD.
    p.outputSettings.panoramaToolsFileType = 1;
    p.outputHeight = 40000;
    EXPECT_EQ(Refusal(), U(kPsdTooLarge));
}

TEST_F(StitchProject, SizeBeforeSameFile)
{
    // Two settings are wrong at once: the output path equals the source path, and 40001 x 25000 x
    // 4 bytes gives 4,000,100,000. The size must be the one reported.
    p.outputSettings.outputFileType = 1;
    p.outputWidth = 40001;
    p.outputHeight = 25000;
    p.outputSettings.outputFile = folder.Path("img.tif");
    p.images[0]->fileName.Set(folder.Path("img.tif"));
    EXPECT_EQ(Refusal(), U(kTiff4GB));
}

struct BoundaryCase
{
    int type;
    int width;
    int height;
    const char* message; // null: passes
};

TEST_F(StitchProject, SizeLimitsAtTheirBoundaries)
{
    // The limits are inclusive: 30000, 300000 and 25000 pixels pass, and one more on either side
    // is refused. The 40000 x 20000 pair shows PSB accepting what PSD refuses. The last two rows
    // do the same for bytes: 40000 x 25000 x 4 is exactly 4,000,000,000 and passes, while one more
    // column does not.
    const BoundaryCase cases[] = {
        {2, 30000, 100, nullptr},      {2, 30001, 100, kPsdTooLarge}, {2, 100, 30001, kPsdTooLarge},
        {3, 300000, 1, nullptr},       {3, 300001, 1, kPsbTooLarge},  {3, 1, 300001, kPsbTooLarge},
        {2, 40000, 20000, kPsdTooLarge}, {3, 40000, 20000, nullptr}, {0, 25000, 25000, nullptr},    {0, 25001, 100, kJpegTooLarge},
        {0, 100, 25001, kJpegTooLarge}, {1, 40000, 25000, nullptr},   {1, 40001, 25000, kTiff4GB},
    };
    for (const BoundaryCase& c : cases)
    {
        p.outputSettings.outputFileType = c.type;
        // A name without an extension serves the rows of every type, so only type and size vary.
        p.outputSettings.outputFile = folder.Path("pano");
        p.outputWidth = c.width;
        p.outputHeight = c.height;
        const std::string row = std::to_string(c.type) + " " + std::to_string(c.width) + "x" + std::to_string(c.height);
        if (c.message)
            EXPECT_EQ(Refusal(), U(c.message)) << row;
        else
            EXPECT_NO_THROW(p.ValidateStitch(ProjectFile(), false)) << row;
    }
}

TEST_F(StitchProject, Over4GBAllowedOnRequestAndOnWeftmaker)
{
    p.outputSettings.outputFileType = 1;
    p.outputWidth = 40001;
    p.outputHeight = 25000;
    EXPECT_EQ(Refusal(), U(kTiff4GB));
    // Same project and same size as the refusal just above; only the last argument differs, so it
    // alone lifts the 4 GB check.
    EXPECT_NO_THROW(p.ValidateStitch(ProjectFile(), true));
    p.stitcher = 2;
    // With stitcher 2 the 4 GB check doesn't refuse, even though the argument is false again. This
    // field replaces outputFileType for that stitcher.
    p.outputSettings.panoramaToolsFileType = 8;
    EXPECT_NO_THROW(p.ValidateStitch(ProjectFile(), false));
}

TEST_F(StitchProject, NamesDifferingInCaseAreDifferentFiles)
{
    WriteBytes(folder.Native("pano.jpg"), "source");
    p.images[0]->fileName.Set(folder.Path("pano.jpg"));
    p.outputSettings.outputFile = folder.Path("Pano.jpg");
    struct stat lower;
    struct stat upper;
    // On a file system that ignores case, both names lead to one inode and the output really would
    // be the source, so the expectation doesn't hold there. Where case matters, the first stat
    // fails because no Pano.jpg exists, and the test goes on.
    if (stat(folder.Native("Pano.jpg").c_str(), &upper) == 0 && stat(folder.Native("pano.jpg").c_str(), &lower) == 0 &&
        lower.st_ino == upper.st_ino)
        GTEST_SKIP() << "the test folder's file system ignores case";
    ExpectPasses();
}

// One row of the warning table. The expected pairs hold a message and its key, in the order in
// which they must be collected; an empty list means no warning.
struct WarningCase
{
    const char* name;
    std::function<void(TorxProject&)> change;
    std::vector<std::pair<const char*, const char*>> expected;
};

// The byte thresholds for warnings are inclusive, unlike the refusals. 25000 x 20000 x 4 is
// exactly 2,000,000,000 bytes and warns, while 24999 x 20000 x 4 is 1,999,920,000 and does not.
// From 4,000,000,000 the 4 GB warning takes the place of the 2 GB one, so a file gets at most one
// size warning.
const WarningCase kWarningCases[] = {
    {"Nothing", [](TorxProject&) {}, {}},
    {"ControlPointsNotOptimized",
     [](TorxProject& p) {
         p.AddControlPoint(nullptr);
         p.hasBeenOptimized = false;
     },
     {{kControlPoints, "StitchControlPointsModified"}}},
    {"OptimizedControlPoints",
     [](TorxProject& p) {
         p.AddControlPoint(nullptr);
         p.hasBeenOptimized = true;
     },
     {}},
    {"NotOptimizedWithoutControlPoints", [](TorxProject& p) { p.hasBeenOptimized = false; }, {}},
    {"Tiff2GB", [](TorxProject& p) { p.outputSettings.outputFileType = 1, p.outputWidth = 25000, p.outputHeight = 20000; },
     {{kTiff2GB, "StitchTIFF2GB"}}},
    {"TiffJustBelow2GB",
     [](TorxProject& p) { p.outputSettings.outputFileType = 1, p.outputWidth = 24999, p.outputHeight = 20000; }, {}},
    {"TiffExactly4GB",
     [](TorxProject& p) { p.outputSettings.outputFileType = 1, p.outputWidth = 40000, p.outputHeight = 25000; },
     {{kTiff4GB, "StitchTIFF4GB"}}},
    {"Psd2GB", [](TorxProject& p) { p.outputSettings.outputFileType = 2, p.outputWidth = 25000, p.outputHeight = 20000; },
     {{kPsd2GB, "StitchPSD2GB"}}},
    {"Psd4GB",
     [](TorxProject& p) {
         // Depth 1 takes eight bytes a pixel: 500,000,000 pixels make 4,000,000,000 bytes. The
         // Psd2GB row has the same dimensions without the depth and reaches only half of that.
         p.outputSettings.outputFileType = 2, p.outputSettings.psdParams.depth = 1, p.outputWidth = 25000,
         p.outputHeight = 20000;
     },
     {{kPsd4GB, "StitchPSD4GB"}}},
    {"HdrTiff",
     [](TorxProject& p) {
         TorxHdrSettings& h = p.hdrSettings;
         h.enabled = true, h.method = 0, h.fileFormat = 0, h.outputToneMapped = false;
         // 125,000,000 pixels at 16 bytes each give exactly 2,000,000,000 bytes, the lowest size
         // that warns.
         p.outputWidth = 25000, p.outputHeight = 5000;
     },
     {{kTiff2GB, "StitchTIFF2GB"}}},
    {"HdrPsdAndLdrTiff",
     [](TorxProject& p) {
         TorxHdrSettings& h = p.hdrSettings;
         h.enabled = true, h.method = 0, h.fileFormat = 1, h.psdParams.depth = 2;
         p.outputSettings.outputFileType = 1, p.outputSettings.tiffParams.depth = 1;
         // Both files are estimated separately from the same 250,000,000 pixels. The TIFF at eight
         // bytes a pixel reaches 2,000,000,000 and the HDR PSD at 16 bytes reaches 4,000,000,000,
         // so two warnings appear, the TIFF's first.
         p.outputWidth = 25000, p.outputHeight = 10000;
     },
     {{kTiff2GB, "StitchTIFF2GB"}, {kPsd4GB, "StitchPSD4GB"}}},
    {"WeftmakerGivesNoSizeWarning",
     [](TorxProject& p) {
         p.stitcher = 2, p.outputSettings.outputFileType = 1, p.outputWidth = 40000, p.outputHeight = 25000;
         p.AddControlPoint(nullptr);
         p.hasBeenOptimized = false;
     },
     {{kControlPoints, "StitchControlPointsModified"}}},
};

class Warnings : public StitchProject, public testing::WithParamInterface<WarningCase>
{
};

TEST_P(Warnings, MessagesWithTheirKeys)
{
    GetParam().change(p);
    // An entry already in each list shows that the call appends and doesn't clear what the caller
    // collected before. The two lists run in parallel: a message and its key share an index.
    std::vector<wxString> messages{"kept"};
    std::vector<wxString> keys{"kept"};
    p.CollectStitchWarnings(messages, keys);
    std::vector<wxString> expectedMessages{"kept"};
    std::vector<wxString> expectedKeys{"kept"};
    for (const auto& [message, key] : GetParam().expected)
    {
        expectedMessages.push_back(U(message));
        expectedKeys.push_back(key);
    }
    EXPECT_EQ(messages, expectedMessages);
    EXPECT_EQ(keys, expectedKeys);
}

INSTANTIATE_TEST_SUITE_P(Cases, Warnings, testing::ValuesIn(kWarningCases), CaseName());

// Answers the overwrite question without a dialog and remembers what was asked.
struct WarningAnswer
{
    // Static because the warning hook is a plain function that can't carry an object. The state
    // outlives a test, so the fixture resets it each time.
    static inline std::vector<wxString> asked;
    static inline bool ok = true;
    static bool Answer(const wxString& text)
    {
        asked.push_back(text);
        return ok;
    }
};

class OverwriteQuestion : public StitchProject
{
protected:
    // Swaps in the recording answer and keeps the function it replaces, which the destructor puts
    // back so that later tests don't run with this one.
    OverwriteQuestion() : m_Previous(SetWarningFunction(&WarningAnswer::Answer))
    {
        WarningAnswer::asked.clear();
        WarningAnswer::ok = true;
        // Layers only: one TIFF file per stitched image.
        p.outputSettings.outputFileType = 1;
        p.outputLayerMode = 1;
        p.outputSettings.outputFile = folder.Path("out.tif");
        // The base fixture already added one image, so 24 more make 25, enough for the largest
        // case in the table.
        for (int i = 1; i < 25; ++i)
            p.AppendImage();
    }
    ~OverwriteQuestion() override { SetWarningFunction(m_Previous); }

public:
    // Public because the question lambdas call it through a reference to this class. Test bodies
    // belong to a derived class, and C++ doesn't let those use a protected member through a base
    // reference.
    wxString Layer(int n) const { return folder.Path(wxString::Format("out%04d.tif", n).ToStdString()); }

private:
    TorxWarningFunction m_Previous;
};

TEST_F(OverwriteQuestion, NamesOneListsFewCountsMany)
{
    // Zero existing files ask nothing, one is named in the question, up to 19 are listed one per
    // line, and from 20 on only the number is given. The rows at 19 and 20 fix that boundary.
    const struct
    {
        int existing;
        std::function<wxString(const OverwriteQuestion&)> question;
    } cases[] = {
        {0, nullptr},
        {1, [](const OverwriteQuestion& t) { return wxString::Format(U("输出文件 %s 已经存在。你是否要覆写它?"), t.Layer(0)); }},
        {3,
         [](const OverwriteQuestion& t) {
             return U("以下文件已经存在:\n\n") + t.Layer(0) + "\n" + t.Layer(1) + "\n" + t.Layer(2) + "\n" +
                    U("\n你是否要覆写这些文件?");
         }},
        {19,
         [](const OverwriteQuestion& t) {
             wxString text = U("以下文件已经存在:\n\n");
             for (int n = 0; n < 19; ++n)
                 text += t.Layer(n) + "\n";
             return text + U("\n你是否要覆写这些文件?");
         }},
        {20, [](const OverwriteQuestion&) { return U("20 文件将被覆写。你确认吗?"); }},
        {25, [](const OverwriteQuestion&) { return U("25 文件将被覆写。你确认吗?"); }},
    };
    // Carried over between rows, so each row writes only the files still lacking. The rows must
    // therefore stay in ascending order of existing files.
    int written = 0;
    for (const auto& c : cases)
    {
        for (; written < c.existing; ++written)
            WriteBytes(std::string(Layer(written).fn_str()), "old");
        // Forgets the question of the previous row; otherwise the comparison with a single
        // expected question would fail from the second asking row on.
        WarningAnswer::asked.clear();
        p.ConfirmOverwriteOutputFiles(ProjectFile());
        if (!c.question)
            EXPECT_TRUE(WarningAnswer::asked.empty());
        else
            EXPECT_EQ(WarningAnswer::asked, std::vector<wxString>{c.question(*this)}) << c.existing;
    }
}

TEST_F(OverwriteQuestion, CancelAborts)
{
    // One existing layer in the middle of the sequence is enough to raise the question. Refusing
    // it must end in TvkAbort after a single question, with the read lock released.
    WriteBytes(std::string(Layer(4).fn_str()), "old");
    WarningAnswer::ok = false;
    EXPECT_THROW(p.ConfirmOverwriteOutputFiles(ProjectFile()), TvkAbort);
    EXPECT_EQ(WarningAnswer::asked.size(), 1u);
    EXPECT_EQ(p.GetLockCounts().activeReaders, 0);
}

mode_t ModeOf(const wxString& path)
{
    // lstat looks at the entry itself, so a symbolic link in place of the file would not pass with
    // its target's mode. The mask drops the file type bits and leaves the permission bits for an
    // exact comparison.
    struct stat status;
    EXPECT_EQ(lstat(path.fn_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

class TemporaryCopies : public StitchProject
{
protected:
    // Gives the source values that differ from what a copy is expected to hold, so a setting that
    // is merely carried over shows up. The two images are crossed: the first is previewed but not
    // stitched, the second is hidden from the preview.
    TemporaryCopies()
    {
        TorxImage* hidden = p.AppendImage();
        hidden->includeInPreview = false;
        p.images[0]->includeInStitch = false;
        p.previewWidth = 640;
        p.previewHeight = 320;
        p.outputLayerMode = 2;
        p.stitcher = 2;
        p.blender = 1;
        p.outputSettings.outputFileType = 1;
        p.outputSettings.jpegParams.quality = 80;
        p.outputSettings.qtvrParams.autoCubeFaceSize = false;
        p.outputSettings.qtvrParams.jpegQuality = 50;
        TorxHdrSettings& h = p.hdrSettings;
        h.outputHdrLayers = h.outputHdrBlendPlanes = h.outputHdrBlended = h.outputLayers = h.outputBlendPlanes = true;
        h.outputToneMapped = false;
    }

    // In the private folder, reserved there for this copy alone.
    static void ExpectPrivateOutput(const wxString& outputFile, const wxString& extension)
    {
        EXPECT_TRUE(outputFile.StartsWith(GetTemporaryOutputFolder() + "_orxtmp_")) << outputFile;
        // Eight characters for the prefix _orxtmp_, six that vary from copy to copy, then the
        // extension; with .jpg that is 18 characters after the folder.
        EXPECT_EQ(outputFile.length(), GetTemporaryOutputFolder().length() + 8 + 6 + extension.length()) << outputFile;
        EXPECT_TRUE(outputFile.EndsWith(extension)) << outputFile;
        EXPECT_EQ(ModeOf(outputFile.BeforeLast('/')), 0700u);
        // Reading the mode also proves that the file already exists: the copy reserves its name by
        // creating the file, accessible to its owner alone.
        EXPECT_EQ(ModeOf(outputFile), 0600u);
    }

    // Gathers the six output switches so that one comparison covers them all. The expected arrays
    // depend on this order; the fourth entry, for example, is tone mapping.
    static std::array<bool, 6> OutputFlags(const TorxHdrSettings& h)
    {
        return {h.outputHdrLayers, h.outputHdrBlendPlanes, h.outputHdrBlended,
                h.outputToneMapped, h.outputLayers,        h.outputBlendPlanes};
    }
};

TEST_F(TemporaryCopies, StitchCopyShowsWhatThePreviewShows)
{
    for (bool hdr : {false, true})
    {
        p.hdrSettings.enabled = hdr;
        const std::unique_ptr<TorxProject> copy = TorxProject::CreateTemporaryCopy(p, false);
        EXPECT_FALSE(copy->ownListeners);
        ASSERT_EQ(copy->images.size(), 2u);
        // The source has these two flags the other way round for stitching; the copy takes them
        // from includeInPreview.
        EXPECT_TRUE(copy->images[0]->includeInStitch);
        EXPECT_FALSE(copy->images[1]->includeInStitch);
        EXPECT_EQ(copy->images[0]->fileName.Get(), folder.Path("img.jpg"));
        ExpectFields({FIELD(*copy, outputLayerMode, 0), FIELD(*copy, stitcher, 2), FIELD(*copy, blender, 1),
                      FIELD(*copy, outputSettings.outputFileType, 0), FIELD(*copy, outputSettings.jpegParams.quality, 100),
                      FIELD(*copy, outputWidth, 640), FIELD(*copy, outputHeight, 320),
                      FIELD(*copy, hdrSettings.enabled, hdr)});
        // Whether HDR is on or off, the copy is left with the tone-mapped picture as its one
        // output, although the source had every other switch set.
        EXPECT_EQ(OutputFlags(copy->hdrSettings), (std::array<bool, 6>{false, false, false, true, false, false}));
        ExpectPrivateOutput(copy->outputSettings.outputFile, ".jpg");
        // The source is not touched.
        EXPECT_EQ(p.outputSettings.outputFile, folder.Path("pano.jpg"));
        EXPECT_FALSE(p.images[0]->includeInStitch);
    }
}

TEST_F(TemporaryCopies, MovieCopyLeavesWeftmaker)
{
    const std::unique_ptr<TorxProject> copy = TorxProject::CreateTemporaryCopy(p, true);
    // Stitcher 2 is replaced by 0 for a movie, while stitcher 1, tried at the end, is kept.
    ExpectFields({FIELD(*copy, stitcher, 0), FIELD(*copy, outputSettings.outputFileType, 4),
                  FIELD(*copy, outputSettings.qtvrParams.autoCubeFaceSize, 1),
                  FIELD(*copy, outputSettings.qtvrParams.jpegQuality, 100),
                  FIELD(*copy, outputSettings.jpegParams.quality, 100), FIELD(*copy, outputLayerMode, 0)});
    ExpectPrivateOutput(copy->outputSettings.outputFile, ".mov");
    p.stitcher = 1;
    EXPECT_EQ(TorxProject::CreateTemporaryCopy(p, true)->stitcher, 1);
}

TEST_F(TemporaryCopies, PreviewCopyForEachMethod)
{
    const struct
    {
        int method;
        std::array<bool, 6> flags;
    } cases[] = {{1, {false, false, false, false, false, true}}, {0, {false, false, true, false, false, false}}};
    // The size comes from the arguments, not from the source's 640 x 320 preview, and HDR is
    // switched on whatever the source says. The method picks the single output: blend planes for
    // 1, the blended HDR file for 0. The reserved name has no extension.
    for (const auto& c : cases)
    {
        const std::unique_ptr<TorxProject> copy = TorxProject::CreateTemporaryPreviewCopy(p, 300, 200, c.method);
        ExpectFields({FIELD(*copy, hdrSettings.enabled, 1), FIELD(*copy, hdrSettings.method, c.method),
                      FIELD(*copy, hdrSettings.fileFormat, 4), FIELD(*copy, outputSettings.outputFileType, 0),
                      FIELD(*copy, blender, 0), FIELD(*copy, stitcher, 0), FIELD(*copy, outputWidth, 300),
                      FIELD(*copy, outputHeight, 200), FIELD(*copy, outputLayerMode, 2)});
        EXPECT_EQ(OutputFlags(copy->hdrSettings), c.flags) << c.method;
        ExpectPrivateOutput(copy->outputSettings.outputFile, "");
    }
}

TEST_F(TemporaryCopies, TwoCopiesAtOnceGetTwoNames)
{
    // Both copies are alive together, so the second can't be given the name the first has
    // reserved.
    const std::unique_ptr<TorxProject> first = TorxProject::CreateTemporaryCopy(p, false);
    const std::unique_ptr<TorxProject> second = TorxProject::CreateTemporaryCopy(p, false);
    EXPECT_NE(first->outputSettings.outputFile, second->outputSettings.outputFile);
}

TEST_F(TemporaryCopies, ChecksOnACopyDeleteIt)
{
    // The baseline already includes the fixture's project. Coming back to it shows that the copy
    // was destroyed, also when the check on it threw.
    const int live = TorxProject::CountLiveProjects();
    // The copy stitches only the previewed image, so it has nothing to stitch.
    p.images[1]->includeInStitch = true;
    p.images[1]->includeInPreview = false;
    p.images[0]->includeInPreview = false;
    // Stitcher 2 gives no size warnings, so the TIFF warning expected at the end needs another
    // one.
    p.stitcher = 0;
    EXPECT_EQ(ThrownMessage([&] { p.CheckOutputLimits(ProjectFile(), true, false); }), U(kNoImages));
    EXPECT_EQ(TorxProject::CountLiveProjects(), live);
    EXPECT_NO_THROW(p.CheckOutputLimits(ProjectFile(), false, false));

    // The copy writes a JPEG, so the project's large TIFF gives no warning there.
    p.outputSettings.outputFileType = 1;
    // The preview gets the same large size, so the copy's lack of a warning is due to its JPEG
    // type and not to smaller dimensions. At 40000 wide it is past the JPEG limit, yet the call
    // returns: CheckBeforeStitch collects warnings and leaves refusals to the limit checks.
    p.outputWidth = p.previewWidth = 40000;
    p.outputHeight = p.previewHeight = 25000;
    std::vector<wxString> messages;
    std::vector<wxString> keys;
    p.CheckBeforeStitch(messages, keys, true);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(TorxProject::CountLiveProjects(), live);
    p.CheckBeforeStitch(messages, keys, false);
    EXPECT_EQ(keys, std::vector<wxString>{"StitchTIFF4GB"});
}
}
