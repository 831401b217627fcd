// Stitching through an outside Panorama Tools script stitcher (Weftmaker, PTMender, Nona): a
// working copy of the project, the script, the run in the images' folder and the blend step.
#include "TbqPanoramaToolsBridge.h"

#include "TbqBlendPlugin.h"
#include "TbqFileSystem.h"
#include "TbqFileUtilities.h"
#include "TbqFileVersionInfo.h"
#include "TbqMessageBoxes.h"
#include "TbqPano12Library.h"
#include "TbqPaths.h"
#include "TbqProcessRunnerV2.h"
#include "TbqTextFiles.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TorxProjectFileNames.h"
#include "TorxUniqueFileName.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <cstdio>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <wx/filefn.h>

namespace
{
constexpr std::uint64_t kVersion2_5 = std::uint64_t{2} << 48 | std::uint64_t{5} << 32;
constexpr std::uint64_t kVersion2_6 = std::uint64_t{2} << 48 | std::uint64_t{6} << 32;

wxString Text(const char* utf8)
{
    return TranslateText(wxString::FromUTF8(utf8));
}

// What the stitcher of this version can be given.
struct StitcherAbilities
{
    bool handlesCrops = true;
    bool handlesColourCorrection = false;
};

StitcherAbilities AskAboutVersion(const wxString& application)
{
    const wxString text = ReadFileVersionInfo(application).versionText;
    const std::uint64_t version = ParseVersionString(text);
    if (version == 0)
        return {};
    if (version >= kVersion2_6)
        return {true, true};
    const wxString question =
        version < kVersion2_5
            ? wxString::Format(Text("Orvex 需要全景图工具 2.5 或较新的版本的 Weftmaker。你的 Weftmaker 版本为 %s 并且它可能不起"
                                    "作用。\n请检查设置选项/参数并确认你指定 Weftmaker 2.5 或更新的版本。\n\n你是否要继续?"),
                               text)
            : wxString::Format(Text("你正在运行一个较旧版本的全景图工具；你的 Weftmaker 应用程序版本为 %s。\n推荐你升级到新近的全景"
                                    "图工具。"),
                               text) +
                  Text("新近的版本可以在全景图工具的下载页面 https://panotools.sourceforge.net/ 获得。") +
                  Text("\n\n如果你已下载一个更新的全景图工具，请检查设置选项/参数并确认你指定已下载的最近版本的 "
                       "Weftmaker。\n\n你是否要继续?");
    if (ShowMessageBox(question, wxICON_INFORMATION, true, false) != wxID_OK)
        throw TvkAbort();
    return {false, false};
}

// The included images' common folder, with its trailing separator.
wxString CheckImages(TorxProject& project, bool preview)
{
    wxString folder;
    bool any = false;
    for (const auto& image : project.images)
    {
        if (!image->includeInStitch && !(preview && image->includeInPreview))
            continue;
        const wxString file = image->fileName.Get();
        if (!FileExists(file))
            throw TvkException(wxString::Format(Text("图像不存在: %s"), file));
        if (!any)
            folder = ExtractFilePath(file);
        else if (ExtractFilePath(file) != folder)
            throw TvkException(
                Text("该方案被设置到使用 Weftmaker / PTMender / Nona 来拼接。这需要在方案里的图像在相同的文件夹内。"));
        any = true;
    }
    if (!any)
        throw TvkException(Text("没有图像去拼接。请检查至少一个图像被选定在'包含图像'列表里。"));
    return folder;
}

void CheckStitcher(const wxString& application)
{
    if (application.empty())
        throw TvkException(Text("为了拼接使用 Weftmaker / PTMender / Nona，Orvex 需要知道 Weftmaker, PTMender 或 Nona "
                                "应用程序在哪里可以被找到。请在选项的全景图工具标签里配置它。"));
    if (!wxFileExists(application))
        throw TvkException(wxString::Format(Text("不能运行 Weftmaker:\n文件 '%s' 未找到。\n\n请在选项的全景图工具标签里检查 "
                                                 "Weftmaker 应用程序的配置。"),
                                            application));
}

// What the stitcher leaves in a folder: looked at without following links, so a link planted
// there is removed and never what it points to.
void RemoveStitcherLeftovers(const wxString& folder)
{
    std::vector<wxString> entries;
    {
        const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.utf8_string().c_str()), ::closedir);
        if (!listing)
            return;
        while (const dirent* entry = ::readdir(listing.get()))
            if (IsStitcherLeftover(wxString::FromUTF8(entry->d_name)))
                entries.push_back(folder + wxString::FromUTF8(entry->d_name));
    }
    for (const wxString& entry : entries)
    {
        struct stat status{};
        if (::lstat(entry.utf8_string().c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            RemoveDirectoryTree(entry);
        else
            DeleteFileOrThrow(entry);
    }
}

void RemoveStitcherLeftoversNoThrow(const wxString& folder)
{
    try
    {
        RemoveStitcherLeftovers(folder);
    }
    catch (const TvkException&)
    {
    }
}

// A preview goes to a temporary JPEG; otherwise the project's output file, whose folder must exist.
wxString ChooseOutput(TorxProject& project, const wxString& projectFile, bool preview)
{
    if (preview)
        return MakeUniqueFileName(TvkVirtualMemoryManagerV2::Global().GetBestSwapFolder(10000000) + "_orxtmp_",
                                  ".jpg");
    const wxString output = project.GetAbsoluteOutputFileName(projectFile);
    if (output.empty())
        throw TvkException(Text("你没有为该方案选定一个输出文件名称。请在 Orvex 打开这个方案，并在'创建全景图'标签上"
                                "填写'输出文件名称'。"));
    if (!DirExists(ExtractFilePath(output)))
        throw TvkException(wxString::Format(Text("输出目录 %s 不存在。"), ExtractFilePath(output)));
    return output;
}

// A TIFF for an outside blender is stitched as one TIFF per image: the numbered layer files.
std::vector<wxString> SwitchToLayerFiles(TorxProject& project, const wxString& output)
{
    std::vector<wxString> layers;
    if (project.outputSettings.panoramaToolsFileType != kPanoramaToolsTiff ||
        (project.blender != kEnblend && project.blender != kSeamweave))
        return layers;
    project.outputSettings.panoramaToolsFileType = kPanoramaToolsTiffLayers;
    for (const auto& image : project.images)
        if (image->includeInStitch)
            layers.push_back(InsertFileNumber(output, static_cast<int>(layers.size())));
    return layers;
}

// Whether the stitcher wrote the expected result. A reserved preview name is held by our own
// empty file, which alone is no result.
bool ResultWritten(const wxString& file, bool reserved)
{
    if (!reserved)
        return FileExists(file);
    struct stat status{};
    return ::stat(file.utf8_string().c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

// The stitcher is given the name without its extension and adds its own, in its own case
// ("rowA-panorama.JPG" for a JPEG), which names another file where cases differ.
struct OtherCaseFile
{
    wxString path;
    // As it stood before the stitcher ran (not followed where it is a link).
    bool existed = false;
    struct stat before{};
};

std::vector<OtherCaseFile> NoteOtherCaseFiles(const wxString& file)
{
    std::vector<OtherCaseFile> files;
    const wxString extension = GetDottedExtension(file);
    for (const wxString& variant : {extension.Upper(), extension.Lower()})
    {
        OtherCaseFile other;
        other.path = ReplaceFileExtension(file, variant);
        if (other.path == file)
            continue;
        other.existed = ::lstat(NativePath(other.path).c_str(), &other.before) == 0;
        files.push_back(other);
    }
    return files;
}

bool SameFileUnchanged(const struct stat& before, const struct stat& now)
{
    return before.st_dev == now.st_dev && before.st_ino == now.st_ino && before.st_size == now.st_size &&
           before.st_mtim.tv_sec == now.st_mtim.tv_sec && before.st_mtim.tv_nsec == now.st_mtim.tv_nsec;
}

// What the stitcher wrote under another case is moved to the name the project or the preview
// asks for. A file there that it left as it was is someone's own: never moved, never taken for
// the result.
void TakeResultInOtherCase(const wxString& file, const std::vector<OtherCaseFile>& others)
{
    for (const OtherCaseFile& other : others)
    {
        struct stat now{};
        // A preview's name is reserved by an empty file of its own.
        if (ResultWritten(file, true) || ::lstat(NativePath(other.path).c_str(), &now) != 0 || !S_ISREG(now.st_mode) ||
            (other.existed && SameFileUnchanged(other.before, now)))
            continue;
        // A failed move leaves the file missing, which the caller reports.
        if (::rename(NativePath(other.path).c_str(), NativePath(file).c_str()) != 0)
            return;
    }
}

void DeleteOldResults(const wxString& output, bool layered)
{
    if (!layered)
    {
        DeleteFileOrThrow(output);
        return;
    }
    for (int n = 0; FileExists(InsertFileNumber(output, n)); ++n)
        DeleteFileOrThrow(InsertFileNumber(output, n));
}

void RemoveFilesNoThrow(const std::vector<wxString>& files)
{
    for (const wxString& file : files)
    {
        try
        {
            DeleteFileOrThrow(file);
        }
        catch (const TvkException&)
        {
        }
    }
}

void RunStitcher(const wxString& application, const wxString& output, const wxString& script, const wxString& folder,
                 TvkMultiLevelProgress* progress)
{
    TbqProcessRunnerV2 runner;
    try
    {
        // The stitcher shows its own progress: its streams are this process's.
        runner.Start({application, "-o", ReplaceFileExtension(output, ""), script}, true, folder);
        runner.CollectOutput(progress);
    }
    catch (const TvkException&)
    {
        runner.CloseNoThrow();
        throw;
    }
    runner.CloseNoThrow();
}
}

bool IsStitcherLeftover(const wxString& file)
{
    return ExtractFileName(file).StartsWith("_Weftmaker_tmp_");
}

int ContainsText(const wxString& text, const wxString& part)
{
    const int position = text.Find(part);
    return position == wxNOT_FOUND ? 0 : position + 1;
}

wxString TbqPanoramaToolsBridge::Stitch(TorxProject& project, const wxString& projectFile, bool showScript, bool preview)
{
    TorxProject work(false);
    work = project;
    TvkProgressLevelScope level(progress, 1);
    std::vector<wxString> removals;
    std::vector<wxString> leftoverFolders;
    // A preview's picture is the caller's only once it is returned.
    wxString previewOutput;
    try
    {
        const wxString imagesFolder = CheckImages(work, preview);
        CheckStitcher(stitcherApp);
        const StitcherAbilities abilities = AskAboutVersion(stitcherApp);
        if (work.colorCorrection && !abilities.handlesColourCorrection &&
            !AskWarningOkCancel(Text("你的方案使用颜色修正，但你的 Weftmaker 版本不支持它。颜色修正配置将被忽略。你要继续吗?")))
            throw TvkAbort();
        OptimizeMorph(work, preview);
        const wxString output = ChooseOutput(work, projectFile, preview);
        if (preview)
            previewOutput = output;
        const std::vector<wxString> layers = preview ? std::vector<wxString>() : SwitchToLayerFiles(work, output);
        const int type = work.outputSettings.panoramaToolsFileType;
        const bool layered = !preview && (type == kPanoramaToolsTiffLayers || type == kPanoramaToolsTiffMaskLayers);
        if (!abilities.handlesCrops)
        {
            level.StepTo(20);
            CropImages(work, imagesFolder, removals);
        }
        const wxString scriptFile = WriteScriptFile(work, imagesFolder, showScript, preview, removals);
        // The preview's name in the swap folder, which others may share, stays held by our own
        // file: freeing it would let anyone place a link there for the stitcher to write through.
        if (!preview)
            DeleteOldResults(output, layered);
        // Files of these names from an earlier run stay the user's until deleted just above.
        removals.insert(removals.end(), layers.begin(), layers.end());

        level.StepTo(layers.empty() ? 100 : 60);
        if (progress)
            progress->SetText(Text("运行全景图工具拼接器..."));
        leftoverFolders = {imagesFolder};
        if (ExtractFilePath(output) != imagesFolder)
            leftoverFolders.push_back(ExtractFilePath(output));
        const std::vector<OtherCaseFile> otherCaseFiles =
            layered ? std::vector<OtherCaseFile>() : NoteOtherCaseFiles(output);
        RunStitcher(stitcherApp, output, scriptFile, imagesFolder, progress);
        for (const wxString& folder : leftoverFolders)
            RemoveStitcherLeftovers(folder);
        leftoverFolders.clear();
        TakeResultInOtherCase(output, otherCaseFiles);
        if (!ResultWritten(layered ? InsertFileNumber(output, 0) : output, preview))
            throw TvkException(Text("拼接器没有生成全景图。可能你取消了它，又或者发生了一些错误。"));
        if (!layers.empty())
        {
            level.StepTo(100);
            BlendLayerFiles(layers, output, work.blender, work.outputSettings.hfov > 359.9);
        }
        for (const wxString& file : removals)
            DeleteFileOrThrow(file);
        return output;
    }
    catch (...)
    {
        RemoveFilesNoThrow(removals);
        if (!previewOutput.empty())
            RemoveFilesNoThrow({previewOutput});
        for (const wxString& folder : leftoverFolders)
            RemoveStitcherLeftoversNoThrow(folder);
        throw;
    }
}

wxString TbqPanoramaToolsBridge::WriteScriptFile(TorxProject& project, const wxString& imagesFolder, bool showScript,
                                                 bool preview, std::vector<wxString>& removals)
{
    const wxString scriptFile = MakeUniqueFileName(imagesFolder + "_orxtmp_", ".txt");
    removals.push_back(scriptFile);
    wxString script = WriteProjectFile(project, preview ? kPreviewStitcherScript : kStitcherScript, scriptFile);
    if (showScript && scriptEditor &&
        !scriptEditor->EditScript(Text("脚本将被发送到 Weftmaker 。只有你知道你正在做什么的情况下才编辑它..."), script))
        throw TvkAbort();
    // The stitcher opens the image paths as the bytes it reads: the bytes of our own file names.
    WriteTextFile(script, scriptFile, wxConvUTF8);
    return scriptFile;
}

void TbqPanoramaToolsBridge::BlendLayerFiles(const std::vector<wxString>& layers, const wxString& output, int kind,
                                             bool wrap)
{
    TbqBlendPlugin plugin;
    plugin.seamweaveOptions = seamweaveOptions;
    plugin.enblendOptions = enblendOptions;
    plugin.seamweaveApp = seamweaveApp;
    plugin.enblendApp = enblendApp;
    plugin.progress = progress;
    plugin.showConsole = showConsole;
    blendPlugin = &plugin;
    try
    {
        plugin.Run(layers, output, kind, wrap, {}, false, false);
    }
    catch (...)
    {
        blendPlugin = nullptr;
        throw;
    }
    blendPlugin = nullptr;
}

void TbqPanoramaToolsBridge::OptimizeMorph(TorxProject& project, bool preview)
{
    if (!project.HasMorphControlPoints())
        return;
    const int width = project.outputWidth;
    const int height = project.outputHeight;
    if (preview)
    {
        project.outputWidth = project.previewWidth;
        project.outputHeight = project.previewHeight;
    }
    try
    {
        wxString result;
        OptimizeWithPanoTools(WriteProjectFile(project, kMorphOptimizerScript, ""), result);
        ReadProjectFile(result, kMorphOptimizerScript, project, false, false, "");
    }
    catch (...)
    {
        project.outputWidth = width;
        project.outputHeight = height;
        throw;
    }
    project.outputWidth = width;
    project.outputHeight = height;
}

void TbqPanoramaToolsBridge::OptimizeWithPanoTools(const wxString& script, wxString& result)
{
    const wxString file =
        MakeUniqueFileName(TvkVirtualMemoryManagerV2::Global().GetBestSwapFolder(1000000) + "orxtemp", ".txt");
    try
    {
        WriteTextFile(script, file, wxConvUTF8);
        {
            TbqPano12Library library;
            library.RunFilterMain(file);
        }
        result = ReadTextFile(file, wxConvUTF8);
    }
    catch (...)
    {
        RemoveFilesNoThrow({file});
        throw;
    }
    DeleteFileOrThrow(file);
    if (!ContainsText(result, "generated by Panorama Tools"))
        throw TvkException(Text("优化失败"));
}

void TbqPanoramaToolsBridge::CropImages(TorxProject& project, const wxString& imagesFolder,
                                        std::vector<wxString>& files)
{
    const int count = static_cast<int>(project.images.size());
    TvkProgressLevelScope level(progress, count);
    for (int i = 0; i < count; ++i)
    {
        TorxImage& image = *project.images[static_cast<std::size_t>(i)];
        level.StepToItem(i);
        if (progress)
            progress->SetText(wxString::Format(Text("裁切图像 %d..."), i));
        const TvkRect rectangle = image.GetCropPixelRect();
        if (rectangle == TvkRect{0, 0, image.width, image.height})
            continue;
        const wxString file = MakeUniqueFileName(imagesFolder + "_crop_", ".tif");
        files.push_back(file);
        CropImageFile(image.fileName.Get(), file, rectangle);
        image.fileName.Set(file);
        image.width = rectangle.width;
        image.height = rectangle.height;
        image.crop.SetFromPixelRect(image.IsCircularFisheye(), TvkRect{0, 0, rectangle.width, rectangle.height},
                                    rectangle.width, rectangle.height, &image);
    }
}

void TbqPanoramaToolsBridge::CropImageFile(const wxString& source, const wxString& destination,
                                           const TvkRect& rectangle)
{
    TvkProgressLevelScope level(progress, 1);
    level.StepTo(33);
    TvkMemBitmap image;
    image.m_Progress = progress;
    image.LoadFromFile(source, false);
    level.StepTo(66);
    TvkMemBitmap cropped;
    cropped.m_Progress = progress;
    cropped.SetPixelFormat(4, vkpf8BitInt);
    cropped.CopyRectFrom(image, rectangle, 0, true);
    level.StepTo(100);
    cropped.SaveToFile(destination, nullptr);
}
