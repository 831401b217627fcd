// The checks before a stitch: the refusals, the warnings the user can silence, and the
// question before existing output files are overwritten.
#include "TorxOutputSizeLimits.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxWarnings.h"

#include "TbqFileSystem.h"
#include "TbqFileUtilities.h"
#include "TbqPaths.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>

namespace
{
// Decimal gigabytes: 4,000,000,000 lies below 2^32 = 4,294,967,296, so an estimate reaches the
// limit a little early.
constexpr double kFourGigabytes = 4000000000.0;
constexpr double kTwoGigabytes = 2000000000.0;
constexpr int kPsdMaximumSize = 30000;
constexpr int kPsbMaximumSize = 300000;
constexpr int kJpegMaximumSize = 25000;
constexpr int kPanoramaToolsJpeg = 7;
// More than this many files are counted rather than listed in the overwrite question.
constexpr int kMostListedFiles = 19;

wxString Translated(const char* utf8)
{
    return TranslateText(wxString::FromUTF8(utf8));
}

// Shared by the warning in CollectStitchWarnings and the refusal in ValidateStitch, as is the
// Photoshop text below.
const char* const kTiff4GBMessage =
    "TIFF 文件可以高达有 4G 大小。估计结果 TIFF 文件的尺寸大于这个尺寸，产生一个不可读取的文件。请切换到不同的格式(例如 Photoshop "
    "大文件.psb)。";
const char* const kPsd4GBMessage =
    "Photoshop (.psd) 文件可以高达 4G 大小。估计结果 Photoshop 文件的尺寸大于这个尺寸，产生一个不可读取的文件。请切换到不同的格式("
    "例如 Photoshop 大文件.psb)。";

// Refusals leave by exception, so the first one ends the whole check and the callers need no
// return after it.
[[noreturn]] void Refuse(const char* utf8)
{
    throw TvkException(Translated(utf8));
}
}

// The two lists run in parallel: messages[i] is the text and keys[i] the name under which it can
// be silenced. Entries are appended, and what the caller already had in the lists stays.
void TorxProject::CollectStitchWarnings(std::vector<wxString>& messages, std::vector<wxString>& keys)
{
    TbqReadLocker read(this);
    const auto warn = [&](const char* message, const char* key) {
        messages.push_back(Translated(message));
        keys.push_back(key);
    };
    if (!hasBeenOptimized && !controlPoints.empty())
        warn("控制点已经被修改，但方案仍未被优化。\n你或许应该马上按下取消，并在处理之前首先运行优化。\n象优化对准图像那样，"
             "控制点匹配得越紧密越好。",
             "StitchControlPointsModified");
    // The size warnings below do not apply to this stitcher, so the control point warning is the
    // only one it can get.
    if (stitcher == kWeftmaker)
        return;
    double ldr = 0;
    double hdr = 0;
    EstimateOutputSizes(ldr, hdr);
    // A negative estimate counts as 0, and an HDR format other than these two adds nothing to
    // either figure.
    double tiff = hdrSettings.fileFormat == kHdrFormatTiff ? std::max(hdr, 0.0) : 0.0;
    double psd = hdrSettings.fileFormat == kHdrFormatPsd ? std::max(hdr, 0.0) : 0.0;
    // The larger file decides, not the sum, since the limit holds per file. An ordinary TIFF of
    // 1.5 GB beside an HDR TIFF of 2.5 GB gives 2.5 GB, and so one 2 GB warning.
    if (outputSettings.outputFileType == kOwnTypeTiff)
        tiff = std::max(tiff, ldr);
    if (outputSettings.outputFileType == kOwnTypePsd)
        psd = std::max(psd, ldr);
    if (tiff >= kFourGigabytes)
        warn(kTiff4GBMessage, "StitchTIFF4GB");
    else if (tiff >= kTwoGigabytes)
        warn("估计结果 TIFF 文件的尺寸大于 2 GB，虽然 TIFF 规格允许文件支持达 4 GB，但一些应用程序读取大于 2 GB "
             "的文件有问题。推荐你选择一个不同的文件格式(例如 .psb)代替。",
             "StitchTIFF2GB");
    if (psd >= kFourGigabytes)
        warn(kPsd4GBMessage, "StitchPSD4GB");
    else if (psd >= kTwoGigabytes)
        warn("估计结果 .psd 文件的尺寸大于 2 GB，虽然 Photoshop 文件在理论上可以支持达 4 GB，但某些 Photoshop "
             "的版本读取大于 2 GB 的文件有困难。推荐你选择 Photoshop 大文件格式(.psb)代替。",
             "StitchPSD2GB");
}

// Throws at the first failed check, so the user sees one reason at a time; returning normally
// means that none of them objected. The read lock is held across all the checks, so they judge the
// same state.
void TorxProject::ValidateStitch(const wxString& projectFile, bool allowOver4GB)
{
    TbqReadLocker read(this);
    CheckOutputFormatSizes();
    // none_of is true for an empty list, so a project without images is refused here as well.
    if (std::none_of(images.begin(), images.end(), [](const auto& image) { return image->includeInStitch; }))
        Refuse("没有图像去拼接!");
    CheckOutputChoice();
    CheckPanoramaToolsRoute();
    const wxString folder = ExtractFilePath(GetAbsoluteOutputFileName(projectFile));
    if (!DirExists(folder))
        throw TvkException(Translated("输出文件夹不存在:\n") + folder);
    // With allowOver4GB the estimate is skipped altogether, and only the pixel limits checked
    // above still restrict the size.
    if (!allowOver4GB && stitcher != kWeftmaker)
    {
        double ldr = 0;
        double hdr = 0;
        EstimateOutputSizes(ldr, hdr);
        const bool hdrTiff = hdrSettings.fileFormat == kHdrFormatTiff;
        const bool hdrPsd = hdrSettings.fileFormat == kHdrFormatPsd;
        if ((hdrTiff && hdr > kFourGigabytes) || (outputSettings.outputFileType == kOwnTypeTiff && ldr > kFourGigabytes))
            Refuse(kTiff4GBMessage);
        if ((hdrPsd && hdr > kFourGigabytes) || (outputSettings.outputFileType == kOwnTypePsd && ldr > kFourGigabytes))
            Refuse(kPsd4GBMessage);
    }
    CheckOutputsAgainstSources(projectFile);
}

// Takes no lock itself; ValidateStitch reaches it with the project's read lock held.
void CheckOutputSizeLimits(const TorxProject& project)
{
    const TorxOutputSettings& outputSettings = project.outputSettings;
    const TorxHdrSettings& hdrSettings = project.hdrSettings;
    bool jpeg;
    bool psd;
    bool psb;
    if (project.stitcher == kWeftmaker)
    {
        // This stitcher has its own file type setting with its own numbering, so outputFileType
        // and the HDR format are not consulted. Types 1 to 3 all fall under the .psd limit.
        const int type = outputSettings.panoramaToolsFileType;
        jpeg = type == kPanoramaToolsJpeg;
        psd = type >= 1 && type <= 3;
        psb = false;
    }
    else
    {
        const int type = outputSettings.outputFileType;
        // Several flags can be set at once, and each limit is then tested. JPEG output with an
        // enabled HDR .psd at 28000 pixels passes the 30000 limit but is refused by the JPEG limit
        // of 25000.
        jpeg = type == kOwnTypeJpeg;
        psb = type == kOwnTypePsb || (hdrSettings.enabled && hdrSettings.fileFormat == kHdrFormatPsb);
        psd = type == kOwnTypePsd || (hdrSettings.enabled && hdrSettings.fileFormat == kHdrFormatPsd);
    }
    // The limits hold for either side, so the longer one is tested: 20000 x 31000 is too large for
    // .psd because of its height.
    const int largest = std::max(project.outputWidth, project.outputHeight);
    if (psd && largest > kPsdMaximumSize)
        Refuse("Photoshop (.psd) 文件不能高于 30000 像素的宽度。请保存到一个不同的文件格式代替。");
    if (psb && largest > kPsbMaximumSize)
        Refuse("Photoshop 大文件 (.psb) 不能高干 300000 像素的宽度。请降低全景图的输出尺寸。");
    if (project.stitcher != kWeftmaker && jpeg && largest > kJpegMaximumSize)
        Refuse("Orvex 不支持保存 JPEG 文件宽于或高于 25000 像素。请保存到一个不同的文件格式代替。");
}

void TorxProject::CheckOutputFormatSizes()
{
    CheckOutputSizeLimits(*this);
}

void TorxProject::CheckOutputChoice()
{
    const TorxHdrSettings& h = hdrSettings;
    // With HDR off there is nothing to choose here. With it on, one of these three outputs is
    // enough whatever the method.
    if (!h.enabled || h.outputBlendPlanes || h.outputToneMapped || h.outputLayers)
        return;
    // Under kFusion the HDR outputs do not count: with outputHdrBlended as the only choice, the
    // stitch is refused.
    if (h.method == kFusion || !(h.outputHdrLayers || h.outputHdrBlendPlanes || h.outputHdrBlended))
        Refuse("没有选定的输出文件，所以什么都没有做。");
}

void TorxProject::CheckPanoramaToolsRoute()
{
    // The restrictions below concern these two stitchers only; any other value passes unchecked.
    if (stitcher != 1 && stitcher != kWeftmaker)
        return;
    const TorxOutputSettings& o = outputSettings;
    // The crop edges are fractions of the panorama, so 0 and 1 mean the full frame. The comparison
    // is exact: even a right edge of 0.999 counts as a crop.
    if (o.cropLeft != 0 || o.cropRight != 1 || o.cropTop != 0 || o.cropBottom != 1)
        Refuse("全景图被裁切；它不被全景图工具支持。请选择'拼接使用: Orvex'。");
    if (o.projection > 2)
        Refuse("该选定的全景图方案只能够使用 Orvex 原生的拼接器进行拼接。请选择'拼接使用: Orvex'。");
    // Images left out of the stitch cannot cause a refusal, whatever corrections they carry.
    const auto includedImageHas = [&](auto condition) {
        return std::any_of(images.begin(), images.end(),
                           [&](const auto& image) { return image->includeInStitch && condition(*image); });
    };
    const auto anyNonZero = [](const auto& values) {
        return std::any_of(std::begin(values), std::end(values), [](double v) { return v != 0; });
    };
    if (includedImageHas([&](const TorxImage& image) { return anyNonZero(image.viewpoint); }))
        Refuse("一个或更多图像使用视点修正；它不被全景图工具支持。请选择'拼接使用: Orvex'。");
    if (o.GetCompressionX() != 0 || o.GetCompressionY() != 0)
        Refuse("这个方案使用水平或垂直压缩投影，它不支持全景图工具。请选择'拼接使用: Orvex'。");
    // Applies to kWeftmaker alone; stitcher 1 may go on with exposure and colour corrections.
    if (stitcher == kWeftmaker &&
        (anyNonZero(wbExposure) || !vignettingParams.empty() || exposureCorrection ||
         includedImageHas([&](const TorxImage& image) { return anyNonZero(image.exposureParams); })))
        Refuse("该方案使用曝光和颜色修正；它不被全景图工具支持。请选择'拼接使用: Orvex'。");
}

void TorxProject::CheckOutputsAgainstSources(const wxString& projectFile)
{
    std::vector<wxString> outputs;
    GetOutputFileList(outputs, projectFile, false);
    for (const wxString& output : outputs)
        CheckNotSourceImage(output);
}

// Brackets its own read, nested in the one ValidateStitch already holds, so it can also be called
// by itself. Every image is compared, even one excluded from the stitch, since its file would be
// overwritten just the same.
void TorxProject::CheckNotSourceImage(const wxString& file)
{
    TbqReadLocker read(this);
    for (const std::unique_ptr<TorxImage>& image : images)
        if (IsSameFile(file, image->fileName.Get()))
            Refuse("输出文件名称与原始图像是相同的；拼接这一方案将覆写其中一个原始图像。请选择不同的输出文件。");
}

namespace
{
// The preview's copy that is only examined: the output name it reserved is freed again, so
// that checks repeated for every preview do not pile up empty files until the program ends.
struct TemporaryCheckCopy
{
    explicit TemporaryCheckCopy(TorxProject& source) : copy(TorxProject::CreateTemporaryCopy(source, false)) {}
    ~TemporaryCheckCopy()
    {
        try
        {
            // The destructor body runs before the members are destroyed, so copy is still there to
            // give the name. An exception must not leave a destructor, as that would end the
            // program, hence the catch of everything.
            RemoveFileIfExists(copy->outputSettings.outputFile);
        }
        catch (...)
        {
            // An empty file left in the private folder goes with the folder at exit.
        }
    }

    std::unique_ptr<TorxProject> copy;
};
}

void TorxProject::CheckBeforeStitch(std::vector<wxString>& messages, std::vector<wxString>& keys,
                                    bool onTemporaryCopy)
{
    // In the other branch the unnamed TemporaryCheckCopy lives until the end of the full
    // statement, so the copy outlasts the call and its reserved file is removed right after.
    if (!onTemporaryCopy)
        CollectStitchWarnings(messages, keys);
    else
        TemporaryCheckCopy(*this).copy->CollectStitchWarnings(messages, keys);
}

void TorxProject::CheckOutputLimits(const wxString& projectFile, bool onTemporaryCopy, bool allowOver4GB)
{
    // When ValidateStitch throws on the copy, unwinding still destroys the temporary, so the
    // reserved file is removed after a refusal too.
    if (!onTemporaryCopy)
        ValidateStitch(projectFile, allowOver4GB);
    else
        TemporaryCheckCopy(*this).copy->ValidateStitch(projectFile, allowOver4GB);
}

void TorxProject::ConfirmOverwriteOutputFiles(const wxString& projectFile)
{
    std::vector<wxString> existing;
    GetOutputFileList(existing, projectFile, true);
    // With nothing to overwrite, no question is asked.
    if (existing.empty())
        return;
    // The wording depends on the count: one file is named in the sentence, 2 to 19 are listed one
    // per line, and from 20 on only the number is given.
    wxString question;
    if (existing.size() == 1)
        question = wxString::Format(Translated("输出文件 %s 已经存在。你是否要覆写它?"), existing.front());
    else if (existing.size() <= kMostListedFiles)
    {
        question = Translated("以下文件已经存在:\n\n");
        for (const wxString& name : existing)
            question += name + "\n";
        question += Translated("\n你是否要覆写这些文件?");
    }
    else
        question = wxString::Format(Translated("%d 文件将被覆写。你确认吗?"), static_cast<int>(existing.size()));
    WarnOkCancelOrAbort(question);
}
