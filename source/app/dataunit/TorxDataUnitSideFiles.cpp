// The data unit's file choosers for every file besides projects, and the export of the
// project as a script for the Panorama Tools programs.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TbqFileDialogRequest.h"
#include "TbqFileUtilities.h"
#include "TbqMessageBoxes.h"
#include "TbqPaths.h"
#include "TbqTextFiles.h"
#include "TorxFileFilters.h"
#include "TorxProjectFiles.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TorxTranslateUtf8.h"
#include "TvkException.h"

#include <wx/filedlg.h>

namespace
{
// Runs the file dialogs for curves, HDR settings, batch lists, panoramas, source images and script
// export. Every dialog goes through Choose, which throws TvkAbort on a cancel, so the code after
// it runs only with an answer and a cancel leaves the caller's path and the remembered folder
// alone. The curve, HDR and batch-list commands are plain values that RunSideFileCommand
// translates and passes to ChooseFileToSave or ChooseFileToOpen. Most choosers start in a folder
// read from the configuration and write the new one back afterwards.
constexpr long kOpenStyle = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
constexpr long kOpenManyStyle = kOpenStyle | wxFD_MULTIPLE;

struct SideFileKind
{
    const char* extension;
    const char* description;
};

constexpr SideFileKind kCameraResponseCurve{"orxcurve", "相机响应曲线"};
constexpr SideFileKind kVignettingCurve{"orxvignetting", "渐晕曲线"};
constexpr SideFileKind kHdrSettings{"orxhdrparams", "HDR 设置"};
constexpr SideFileKind kBatchList{"orxbatch", "Orvex 批量列表"};

TbqFileDialogRequest MakeRequest(const char* title, const wxString& filter, long style)
{
    TbqFileDialogRequest request;
    request.title = TranslateUtf8(title);
    request.filter = filter;
    request.style = style;
    return request;
}

TbqFileDialogAnswer Choose(const TbqFileDialogRequest& request)
{
    TbqFileDialogAnswer answer;
    // Callers take paths.front() without a check, so a true result has to come with at least one
    // path.
    if (!PresentFileDialog(request, answer))
        throw TvkAbort();
    return answer;
}

wxString SupportedImagesFilter()
{
    wxString filter;
    BuildFileFilter(filter, TranslateUtf8("支持的格式"), GetImageFileExtensions(), true);
    return filter;
}
}

void TorxDataUnit::ChooseFileToSave(wxString& path, const wxString& folderKey, const wxString& extension,
                                    const wxString& description, const wxString& title, bool overwritePrompt)
{
    TbqFileDialogRequest request;
    request.title = title;
    // The extension comes without its dot: "orxcurve" gives the pattern "*.orxcurve".
    request.filter = wxString::Format("%s (*.%s)|*.%s", description, extension, extension);
    request.style = overwritePrompt ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_SAVE;
    if (!folderKey.empty())
        request.folder = m_Config->GetValue(folderKey).ToString();
    // A given path outranks the remembered folder when saving, because it is assigned second.
    // ChooseFileToOpen does the reverse.
    if (!path.empty())
    {
        request.folder = ExtractFilePath(path);
        // A folder alone (the batch-list folder) proposes no name.
        if (!ExtractFileName(path).empty())
            request.fileName = ExtractFileName(ReplaceFileExtension(path, extension));
    }
    const TbqFileDialogAnswer answer = Choose(request);
    wxString chosen = answer.paths.front();
    // The comparison ignores case, and a different extension is extended rather than replaced:
    // with "orxbatch" expected, "list.txt" becomes "list.txt.orxbatch".
    if (ExtractFileExt(chosen).Lower() != extension.Lower())
        chosen += "." + extension;
    path = chosen;
    if (!folderKey.empty())
        m_Config->SetValue(folderKey, answer.folder);
}

void TorxDataUnit::ChooseFileToOpen(wxString& path, const wxString& folderKey, const wxString& extension,
                                    const wxString& description, const wxString& title)
{
    TbqFileDialogRequest request;
    request.title = title;
    request.filter = wxString::Format("%s (*.%s)|*.%s|%s", description, extension, extension,
                                      TranslateUtf8("全部文件 (*.*)|*.*"));
    request.style = kOpenStyle;
    if (!folderKey.empty())
        request.folder = m_Config->GetValue(folderKey).ToString();
    // The remembered folder wins when opening; the folder of the current path is used only when
    // none has been stored yet.
    if (request.folder.empty() && !path.empty())
        request.folder = ExtractFilePath(path);
    const TbqFileDialogAnswer answer = Choose(request);
    path = answer.paths.front();
    if (!folderKey.empty())
        m_Config->SetValue(folderKey, answer.folder);
}

namespace
{
// The curve, HDR and batch-list commands differ only in these values.
struct SideFileCommand
{
    // Selects ChooseFileToSave when true and ChooseFileToOpen when false.
    bool save;
    const char* title;
    // Configuration key of the remembered folder. An empty key makes the choosers neither read nor
    // write one.
    const char* folderKey;
    SideFileKind kind;
};

void RunSideFileCommand(TorxDataUnit& unit, const SideFileCommand& command, wxString& path)
{
    const wxString extension = command.kind.extension;
    const wxString description = TranslateUtf8(command.kind.description);
    const wxString title = TranslateUtf8(command.title);
    // Saving through a command asks before overwriting, since the last argument is fixed to true;
    // ChooseQTVROutputFile leaves that decision to its caller.
    if (command.save)
        unit.ChooseFileToSave(path, command.folderKey, extension, description, title, true);
    else
        unit.ChooseFileToOpen(path, command.folderKey, extension, description, title);
}

// The dialog starts in the batch-list folder when no path is given; a cancel hands back the
// path as it was.
void RunBatchListCommand(TorxDataUnit& unit, const SideFileCommand& command, wxString& path)
{
    // The dialog works on a copy. If Choose throws, the assignment to path below is never reached,
    // so the start folder does not leak into the caller's path.
    wxString chosen = path.empty() ? unit.GetBatchListFolder() : path;
    RunSideFileCommand(unit, command, chosen);
    path = chosen;
}
}

void TorxDataUnit::SaveCameraResponseCurve(wxString& path)
{
    // Saving and loading share one folder key, so a curve just saved is offered from the same
    // folder when loading. The vignetting and HDR pairs work the same way.
    RunSideFileCommand(*this, {true, "保存相机响应曲线", "LastUsedCameraResponseCurveFolder", kCameraResponseCurve},
                       path);
}

void TorxDataUnit::LoadCameraResponseCurve(wxString& path)
{
    RunSideFileCommand(*this, {false, "加载相机响应曲线", "LastUsedCameraResponseCurveFolder", kCameraResponseCurve},
                       path);
}

void TorxDataUnit::SaveVignettingCurve(wxString& path)
{
    RunSideFileCommand(*this, {true, "保存渐晕曲线", "LastUsedVignettingCurveFolder", kVignettingCurve}, path);
}

void TorxDataUnit::LoadVignettingCurve(wxString& path)
{
    RunSideFileCommand(*this, {false, "加载渐晕曲线", "LastUsedVignettingCurveFolder", kVignettingCurve}, path);
}

void TorxDataUnit::SaveHDRSettings(wxString& path)
{
    RunSideFileCommand(*this, {true, "保存 HDR 设置", "LastUsedHDRParametersFolder", kHdrSettings}, path);
}

void TorxDataUnit::LoadHDRSettings(wxString& path)
{
    RunSideFileCommand(*this, {false, "加载 HDR 设置", "LastUsedHDRParametersFolder", kHdrSettings}, path);
}

void TorxDataUnit::OpenBatchList(wxString& path)
{
    RunBatchListCommand(*this, {false, "打开批量列表", "", kBatchList}, path);
}

void TorxDataUnit::SaveBatchList(wxString& path)
{
    RunBatchListCommand(*this, {true, "保存批量列表", "", kBatchList}, path);
}

void TorxDataUnit::ChooseQTVROutputFile(wxString& path, const wxString& extension, bool overwritePrompt)
{
    // The description is built from the extension: "mov" reads ".mov files (*.mov)" in the dialog
    // when the suffix is left untranslated.
    ChooseFileToSave(path, "LastUsedSaveQTVRFolder", extension, "." + extension + TranslateUtf8(" files"),
                     TranslateUtf8("另存为"), overwritePrompt);
}

void TorxDataUnit::ChooseOutputFile()
{
    const wxString extension = m_Project->GetOutputExtension();
    // The style is wxFD_SAVE alone, so picking an existing file raises no overwrite question at
    // this point; only the output setting changes here and no file is written.
    TbqFileDialogRequest request = MakeRequest(
        "保存全景图", wxString::Format(TranslateUtf8("*.%s|*.%s|全部文件 (*.*)|*.*"), extension, extension), wxFD_SAVE);
    const wxString current = GetOutputFilePath();
    request.folder = ExtractFilePath(current);
    request.fileName = ExtractFileName(current);
    const TbqFileDialogAnswer answer = Choose(request);
    // The update lock is taken after the dialog has closed, so the project is not locked while the
    // user is choosing. The Unlocked setter relies on this lock being held.
    TbqUpdateLocker update(m_Project.get());
    m_Project->SetStringUnlocked(&m_Project->outputSettings.outputFile,
                                 m_Project->GetOutputFileWithExtension(answer.paths.front()));
}

void TorxDataUnit::ExportProject()
{
    wxString path;
    int filterIndex = 0;
    ChooseExportFile(path, filterIndex);
    // The index counts from 0 in the order of the filter text in ChooseExportFile: 1, the second
    // entry, selects the optimizer script and any other value the stitcher script. Reordering the
    // filter entries means changing this test too.
    WriteExport(path, filterIndex == 1 ? kOptimizerScript : kStitcherScript);
}

void TorxDataUnit::ChooseExportFile(wxString& path, int& filterIndex)
{
    TbqFileDialogRequest request =
        MakeRequest("导出方案",
                    TranslateUtf8("Weftmaker 脚本 (*.txt)|*.txt|PTEditor / PTOptimizer 脚本 (*.txt)|*.txt"),
                    wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // This folder is read but not written back, so exporting to another place does not move the
    // folder remembered under this key.
    request.folder = m_Config->GetValue("LastUsedProjectFolder").ToString();
    const TbqFileDialogAnswer answer = Choose(request);
    path = answer.paths.front();
    filterIndex = answer.filterIndex;
}

void TorxDataUnit::WriteExport(const wxString& path, int kind)
{
    wxString script;
    {
        // The script is built in memory under the read lock, and the file is written after the
        // lock is released, so a slow disk does not hold up changes to the project.
        TbqReadLocker read(m_Project.get());
        script = WriteProjectFile(*m_Project, kind, path);
    }
    WriteTextFile(script, path, wxConvUTF8);
}

void TorxDataUnit::ChooseStitchedPanoramas(std::vector<wxString>& list, bool multiple)
{
    TbqFileDialogRequest request =
        MakeRequest("打开全景图", SupportedImagesFilter(), multiple ? kOpenManyStyle : kOpenStyle);
    request.folder = m_Config->GetValue("LastUsedOpenStitchedPanoramaFolder").ToString();
    const TbqFileDialogAnswer answer = Choose(request);
    // The chosen files are appended and earlier entries stay, unlike ChooseSourceImages, which
    // replaces the whole list.
    list.insert(list.end(), answer.paths.begin(), answer.paths.end());
    m_Config->SetValue("LastUsedOpenStitchedPanoramaFolder", answer.folder);
}

void TorxDataUnit::ChooseStitchedPanorama(wxString& path)
{
    std::vector<wxString> list;
    ChooseStitchedPanoramas(list, false);
    // front() on an empty vector is undefined behaviour, so an empty result is treated like a
    // cancel.
    if (list.empty())
        throw TvkAbort();
    path = list.front();
}

void TorxDataUnit::ChooseSourceImages(wxWindow* parent, std::vector<wxString>& list, bool replace,
                                      const wxString& folder)
{
    TbqFileDialogRequest request =
        MakeRequest(replace ? "替换图像" : "添加图像", SupportedImagesFilter(), kOpenManyStyle);
    request.parent = parent;
    request.folder = folder;
    // A folder passed in wins over everything else. Without one, replacing starts at the first
    // listed image and adding starts in the remembered folder; replacing with an empty list
    // presets nothing.
    if (folder.empty() && replace && !list.empty())
    {
        request.folder = ExtractFilePath(list.front());
        request.fileName = ExtractFileName(list.front());
    }
    else if (folder.empty() && !replace)
        request.folder = m_Config->GetValue("LastUsedSourceImageFolder").ToString();
    const TbqFileDialogAnswer answer = Choose(request);
    // The list is input as well as output: its first entry may have preset the dialog, so it is
    // overwritten only once an answer exists.
    list = answer.paths;
    // Replacing images updates this folder too, so the next addition starts where the replacement
    // was found.
    m_Config->SetValue("LastUsedSourceImageFolder", answer.folder);
}

wxString TorxDataUnit::ChooseImageFile(wxWindow* parent, bool replace)
{
    std::vector<wxString> list;
    // The list is empty at this point, so a replacement gets its own title but no preset folder or
    // name, while an addition starts in the remembered folder. Of several files picked, only the
    // first is returned.
    ChooseSourceImages(parent, list, replace, wxString());
    return list.front();
}
