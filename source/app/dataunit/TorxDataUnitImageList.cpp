// The data unit's commands on the list of source images: add (with the related images of a
// series), remove, replace, move, sort, reverse and unlink.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TbqMessageBoxes.h"
#include "TbqPaths.h"
#include "TbqVariant.h"
#include "TorxCameraValues.h"
#include "TorxImage.h"
#include "TorxImageInfo.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TorxRelatedImages.h"
#include "TorxTranslateUtf8.h"
#include "TvkException.h"

#include <algorithm>

namespace
{
// The related-images question: Yes is disabled while the do-not-ask-again box is ticked.
constexpr int kYesButton = 5100;
constexpr int kNoButton = 5101;

// Runs the body under the project's write lock with its structure notifications suspended;
// the lock ends first, then the notifications resume, also when the body throws.
template <class Body>
void ChangeImageList(TorxProject& project, Body body)
{
    project.SuspendStructureNotifications();
    try
    {
        TbqUpdateLocker update(&project);
        body();
    }
    catch (...)
    {
        project.ResumeStructureNotifications();
        throw;
    }
    project.ResumeStructureNotifications();
}

// The label with its count, or the singular label for one.
wxString CountedLabel(const char* one, const char* many, std::size_t count)
{
    return count == 1 ? TranslateUtf8(one) : wxString::Format(TranslateUtf8(many), static_cast<int>(count));
}
}

void TorxDataUnit::AddUndoStep(const char* label)
{
    m_UndoHandler.Add(TranslateUtf8(label), 0, false);
}

void TorxDataUnit::AddImages(wxWindow* parent)
{
    std::vector<wxString> list;
    ChooseSourceImages(parent, list, false, wxString());
    AutoAddRelatedImages(list, 0, 0);
}

void TorxDataUnit::OfferRelatedImages(std::vector<wxString>& paths)
{
    std::vector<wxString> related;
    FindRelatedImages(paths.front(), related, m_Config->GetValue("AutoAddRelatedImagesThreshold").AsInt(),
                      m_Config->GetValue("AutoAddRelatedImagesUseExif").AsBool());
    {
        TbqReadLocker read(m_Project.get());
        std::erase_if(related, [this](const wxString& path) {
            return std::any_of(m_Project->images.begin(), m_Project->images.end(),
                               [&path](const auto& image) { return image->fileName.Equals(path); });
        });
    }
    if (related.empty())
        return;
    const std::vector<TbqMessageButton> buttons{{kYesButton, TranslateUtf8("是(&Y)"), true},
                                                {kNoButton, TranslateUtf8("否(&N)"), false}};
    bool ticked = false;
    const int pressed = ShowMessageWithCheckBox(
        wxString::Format(TranslateUtf8("Orvex 在同一文件夹发现 %d 个图像在附近同时拍摄。你要添加它们到你的方案吗?"),
                         static_cast<int>(related.size())),
        wxICON_QUESTION, buttons, TranslateUtf8("不再询问"), ticked);
    if (pressed == kYesButton && !ticked)
        paths.insert(paths.end(), related.begin(), related.end());
    if (ticked)
        m_Config->SetValue("AutoAddRelatedImages", false);
}

void TorxDataUnit::AutoAddRelatedImages(const std::vector<wxString>& paths, double yaw, double pitch)
{
    if (paths.empty())
        return;
    // A file the project could not save is refused before it is offered with its series.
    for (const wxString& path : paths)
        CheckStorableImagePath(path);
    const int countBefore = GetImageCount();
    std::vector<wxString> list = paths;
    if (list.size() == 1 && m_Config->GetValue("AutoAddRelatedImages").AsBool())
        OfferRelatedImages(list);
    for (auto related = list.begin() + paths.size(); related != list.end(); ++related)
        CheckStorableImagePath(*related);
    std::sort(list.begin(), list.end(), TbqUtf16Less());

    // Every file is probed before the first is added: one that cannot be read would stand in
    // the project as a checker pattern and stop the alignment later, so it is named and left
    // out; the readable ones are added.
    std::vector<wxString> readable;
    std::vector<TorxImageFileFacts> facts;
    wxString refusals;
    for (const wxString& path : list)
    {
        try
        {
            facts.push_back(GetReadableImageInfo(path, m_Project->honorExifOrientation));
            readable.push_back(path);
        }
        catch (const TvkException& error)
        {
            refusals += (refusals.empty() ? wxString() : wxString("\n")) + error.GetMessage();
        }
    }
    if (!refusals.empty())
        ShowWarningMessage(refusals);
    if (readable.empty())
        return;
    list = readable;

    TorxCameraValues camera;
    bool useExif = false;
    ChangeImageList(*m_Project, [&] {
        useExif = m_Project->useExif;
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            if (useExif && m_Project->GetImageCount() == 0)
                GetImageFocalLengthInfo(list[i], camera);
            AddImage(list[i], facts[i], yaw, pitch);
        }
    });
    if (countBefore == 0 && GetImageCount() > 0)
    {
        if (useExif)
            SetLensFromExif(nullptr, true, camera);
        EnableHdrForFloatImage();
    }
    m_UndoHandler.Add(CountedLabel("添加图像", "添加 %d 个图像", list.size()), 0, false);
}

void TorxDataUnit::EnableHdrForFloatImage()
{
    TorxProject& project = *m_Project;
    TbqUpdateLocker update(&project);
    const TorxImageMetadata& metadata = project.images.front()->metadata;
    if (!metadata.linear || metadata.pixelFormat.DataType() != vkpf32BitFloat)
        return;
    project.SetBool(&project.hdrSettings.enabled, true);
    project.SetIntUnlocked(&project.hdrSettings.method, kTrueHdr);
}

void TorxDataUnit::AddImage(const wxString& path, const TorxImageFileFacts& facts, double yaw, double pitch)
{
    TorxImage& image = *m_Project->AppendImage();
    {
        TbqUpdateLocker lock(&image);
        image.SetIntPairUnlocked(&image.width, facts.width, &image.height, facts.height);
    }
    image.SetFileName(path);
    image.SetDouble(&image.yaw, yaw);
    image.SetDouble(&image.pitch, pitch);
    image.SetDouble(&image.roll, RollForRotation(facts.rotation));
    image.CopyGlobalValues(*m_Project);
    image.metadata.Assign(facts.metadata, &image);
}

void TorxDataUnit::RemoveImages(const std::vector<int>& indices)
{
    if (indices.empty())
        return;
    // Each named image goes once, whatever the order or repeats of the list.
    std::vector<int> ordered = indices;
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    ClearControlPointSelectionQuiet();
    ChangeImageList(*m_Project, [&] {
        // A bad index lies at either end; the model refuses it before anything is removed,
        // rather than after the images behind it are gone without an undo step.
        if (!m_Project->IsImageIndex(ordered.front()))
            m_Project->RemoveImage(ordered.front());
        for (auto index = ordered.rbegin(); index != ordered.rend(); ++index)
            m_Project->RemoveImage(*index);
    });
    m_UndoHandler.Add(CountedLabel("移除图像", "移除 %d 图像", ordered.size()), 0, false);
}

void TorxDataUnit::ReplaceImage(int index, const wxString& path)
{
    bool aspectChanged = false;
    bool sizeChanged = false;
    m_Project->RefreshImageFromFile(index, path, aspectChanged, sizeChanged);
    AddUndoStep("替换图像");
    if (aspectChanged)
        ShowWarningMessage(TranslateUtf8("替换图像与原来的图像有不同的纵横比。控制点已按比例匹配到新的尺寸，但结果很可能不是你想要的。"));
}

void TorxDataUnit::ReplaceImagesFromFolder(TorxProject& project, const std::vector<int>& indices,
                                           const wxString& folder)
{
    const wxString prefix = IncludeTrailingBackslash(folder);
    for (int index : indices)
        TVK_ASSERT(project.IsImageIndex(index));
    // Any file may fail to be read, the last as well as the first: the images are replaced in
    // a copy, which becomes the project only when every file was read. A failure changes
    // nothing.
    TorxProject replaced(false);
    replaced = project;
    bool anyReplaced = false;
    bool anyAspectChanged = false;
    for (int index : indices)
    {
        const wxString current = replaced.images[index]->fileName.Get();
        const wxString replacement = prefix + ExtractFileName(current);
        if (replacement == current)
            continue;
        bool aspectChanged = false;
        bool sizeChanged = false;
        replaced.RefreshImageFromFile(index, replacement, aspectChanged, sizeChanged);
        anyReplaced = true;
        anyAspectChanged = anyAspectChanged || aspectChanged;
    }
    if (anyReplaced)
    {
        TbqUpdateLocker update(&project);
        project = replaced;
    }
    if (anyAspectChanged)
        ShowWarningMessage(TranslateUtf8("至少一个图像已经以不同的纵横比的图像所替换。控制点已按比例匹配到新的尺寸，但结果很可能不是你想要的。"));
}

void TorxDataUnit::ReplaceImages(const std::vector<int>& indices, const wxString& folder)
{
    ReplaceImagesFromFolder(*m_Project, indices, folder);
    AddUndoStep("替换图像");
}

void TorxDataUnit::MoveImageUp(int index)
{
    if (index <= 0)
        return;
    m_Project->SwapImages(index, index - 1);
    AddUndoStep("上移图像");
}

void TorxDataUnit::MoveImageDown(int index)
{
    if (index >= GetImageCount() - 1)
        return;
    m_Project->SwapImages(index, index + 1);
    AddUndoStep("下移图像");
}

void TorxDataUnit::SortImages()
{
    m_Project->SortImagesByFileName();
    AddUndoStep("排序图像");
}

void TorxDataUnit::ReverseImages()
{
    m_Project->ReverseImageOrder();
    AddUndoStep("反序图像");
}

void TorxDataUnit::UnlinkAllImages()
{
    m_Project->UnlinkAllImages();
    AddUndoStep("解除全部链接");
}
