// The data unit's checks of the source images as a whole: bracketed exposure sets and source
// files that are no longer where the project says.
#include "TorxDataUnit.h"

#include "TbqFileSystem.h"
#include "TbqMessageBoxes.h"
#include "TbqPaths.h"
#include "TorxProject.h"
#include "TorxTranslateUtf8.h"
#include "TvkException.h"

namespace
{
// The files of the project that are missing: the folder and file name of the last one, and
// whether there was any.
struct MissingImages
{
    bool any = false;
    wxString folder;
    wxString name;
};

MissingImages FindMissingImages(TorxProject& project)
{
    MissingImages missing;
    // The lock covers only the scan. The result holds the last missing path as separate strings,
    // so LocateSourceImages can show its questions without keeping the project locked.
    TbqReadLocker read(&project);
    for (const auto& image : project.images)
    {
        const wxString path = image->fileName.Get();
        if (FileExists(path))
            continue;
        missing.any = true;
        missing.folder = ExtractFilePath(path);
        missing.name = ExtractFileName(path);
    }
    return missing;
}

// The missing images whose file name is in the folder (which ends with a separator).
std::vector<int> ImagesFoundIn(TorxProject& project, const wxString& folder)
{
    std::vector<int> found;
    TbqReadLocker read(&project);
    for (int i = 0; i < project.GetImageCount(); ++i)
    {
        const wxString path = project.images[i]->fileName.Get();
        // An image that still exists at its recorded path is passed over even if the folder holds
        // a file of the same name, so only missing ones are collected. The indices are used after
        // this lock is released and are valid only while the image list keeps its order.
        if (!FileExists(path) && FileExists(folder + ExtractFileName(path)))
            found.push_back(i);
    }
    return found;
}

// What the question after a pass says.
enum class SearchState
{
    First,
    FolderHeldNone,
    StillMissing,
};

// The question has Yes and No only: when nobody can answer, the images stay missing.
bool AskYes(const wxString& question)
{
    try
    {
        return AskYesNo(question, false);
    }
    catch (const TvkAbort&)
    {
        return false;
    }
}

const char* SearchQuestion(SearchState state)
{
    switch (state)
    {
    case SearchState::First:
        return "一个或更多源图像未被找到。你要定位该图像在不同的文件夹吗?";
    case SearchState::FolderHeldNone:
        return "在给定的文件夹找不到图像。你要再试其它文件夹吗?";
    case SearchState::StillMissing:
        break;
    }
    return "仍有一个或更多图像错误。你要再试其它文件夹吗?";
}
}

void TorxDataUnit::LinkBracketedExposures(bool ask)
{
    TorxProject& project = *m_Project;
    const int n = project.DetectBracketSetSize();
    // Zero or less means that no repeating exposure set was found. That is an error for this
    // explicit command, whereas AskBracketedExposureHandling returns quietly.
    if (n <= 0)
        throw TvkException(TranslateUtf8(
            "没有发现 HDR 曝光组合。\n\n要使用这个功能，方案中的图像应该有一个重复的曝光包围序列。曝光时间应该遵循一个重复序列，"
            "例如 1/25, 1/100, 1/400, 1/25, 1/100, 1/400, 等等。\n\n当拍摄包围曝光照片时，请确认设置相机在手动模式(相机转盘拨到 "
            "'M' 模式)。\n如果包围曝光拍摄于自动曝光模式(通常命名为'P'、'Av'或'Tv'模式)，相机将在拍摄期间调整曝光时间。对于在 "
            "Orvex 里创建 HDR 全景图，该结果是不适当的。\n\n"));
    // The result of the question is not tested, so getting past this call counts as consent. The
    // number of sets is a whole division: 12 images in sets of 3 are announced as 4 sets.
    if (ask)
        AskOkCancelOrAbort(wxString::Format(
            TranslateUtf8("方案似乎包含 %d 组 %d 包围曝光。你是否要链接到包围曝光的位置，并把每个组合视为一个单独的图像吗?\n\n"
                          "需要包围图像已经被精确地对准，只有当使用三脚架时才能达到。对于手持拍摄，请选择\"取消\"。"),
            project.GetImageCount() / n, n));
    project.LinkImagesInSetsOf(n);
    AddUndoStep("链接 HDR 包围曝光");
}

void TorxDataUnit::AskBracketedExposureHandling(wxWindow* window)
{
    TorxProject& project = *m_Project;
    int hdrMethod = 0;
    int linkMode = 0;
    {
        // The settings are copied out under a short read lock, which is released before the
        // detection and the dialog run.
        TbqReadLocker read(&project);
        if (project.defaults.hdrDoNotAsk)
            return;
        hdrMethod = project.hdrSettings.method;
        linkMode = project.defaults.hdrDefaultLinkMode;
    }
    const int n = project.DetectBracketSetSize();
    if (n <= 0)
        return;
    const wxString text = wxString::Format(TranslateUtf8("方案似乎包含 %d 组 %d 包围曝光。你要做什么?"),
                                           project.GetImageCount() / n, n);
    // The two local values go into the dialog as presets and are stored below after it is
    // accepted; a cancel throws before the project is touched. Only the choices are recorded here,
    // and no images are linked.
    if (!ShowBracketedExposuresDialog(window, text, linkMode, hdrMethod))
        throw TvkAbort();
    TbqUpdateLocker update(&project);
    project.SetIntUnlocked(&project.hdrSettings.method, hdrMethod);
    project.SetIntUnlocked(&project.defaults.hdrDefaultLinkMode, linkMode);
}

// Each pass scans the project again, asks, and tries one folder, until nothing is missing or the
// user declines or cancels. The result tells whether any image was relocated, even when others are
// still missing. With failWhenMissing the first scan that finds a gap throws before any question
// is asked.
bool TorxDataUnit::LocateSourceImages(TorxProject& project, bool failWhenMissing)
{
    SearchState state = SearchState::First;
    bool relocated = false;
    for (;;)
    {
        const MissingImages missing = FindMissingImages(project);
        if (!missing.any)
            return relocated;
        wxString message = TranslateUtf8("未能加载图像: ") + missing.name + "\n\n";
        if (failWhenMissing)
            throw TvkException(message + TranslateUtf8("一个或更多源图像未被找到。"));
        if (!AskYes(message + TranslateUtf8(SearchQuestion(state))))
            return relocated;
        TbqFolderDialogRequest request;
        request.prompt = TranslateUtf8("探索错误图像在以下文件夹:");
        request.folder = missing.folder;
        wxString chosen;
        if (!PresentFolderDialog(request, chosen))
            return relocated;
        // ImagesFoundIn joins folder and file name by plain concatenation, so the separator has to
        // be there.
        const wxString folder = IncludeTrailingBackslash(chosen);
        const std::vector<int> found = ImagesFoundIn(project, folder);
        // The state affects only the wording of the next question, not the search itself.
        if (found.empty())
            state = SearchState::FolderHeldNone;
        else
        {
            ReplaceImagesFromFolder(project, found, folder);
            relocated = true;
            state = SearchState::StillMissing;
        }
    }
}
