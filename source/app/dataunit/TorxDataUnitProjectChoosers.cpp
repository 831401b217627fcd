// The data unit's file dialogs for project files: opening projects and templates, saving a
// project or a template, and the commands that open or save through them.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TbqFileDialogRequest.h"
#include "TbqFileUtilities.h"
#include "TbqMessageBoxes.h"
#include "TbqPaths.h"
#include "TorxProject.h"
#include "TorxProjectFiles.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <wx/filedlg.h>

namespace
{
// Asks for project and template paths and hands them to the commands that open or save. Each
// chooser builds a file dialog request, throws TvkAbort when the dialog is cancelled, and
// otherwise returns the choice through its reference parameter, so the commands carry on without
// testing for an empty path. Folders used are kept in the configuration as starting points for
// later dialogs.
wxString ProjectFilter()
{
    return TranslateText(wxString::FromUTF8("Orvex 方案 (*.orp)|*.orp|全部文件 (*.*)|*.*"));
}
}

void TorxDataUnit::OpenProjectDialog()
{
    AskSaveChanges();
    wxString path;
    ChooseProjectFile(path, false);
    // Passes false because the unsaved changes were already asked about above, before the dialog.
    OpenProject(path, false);
}

void TorxDataUnit::SaveProjectAs()
{
    wxString path;
    ChooseSaveProjectFile(path, false);
    SaveProjectToFile(path);
}

void TorxDataUnit::SaveAsTemplate()
{
    wxString path;
    ChooseSaveProjectFile(path, true);
    // Only writes the file: unlike SaveProjectToFile, it leaves the project's file name, modified
    // state and undo steps alone.
    WriteProjectToFile(path, *m_Project);
}

void TorxDataUnit::ChooseProjectFiles(std::vector<wxString>& list, bool forTemplate, bool multiple)
{
    const wxString folderKey = forTemplate ? "LastUsedTemplateFolder" : "LastUsedProjectFolder";
    TbqFileDialogRequest request;
    request.title = TranslateText(wxString::FromUTF8(forTemplate ? "应用模板" : "打开方案"));
    request.filter = ProjectFilter();
    request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST | (multiple ? wxFD_MULTIPLE : 0);
    if (forTemplate)
        request.folder = m_Config->GetValue("OpenTemplateInitiallyGoesToLastUsedFolder").AsBool()
                             ? m_Config->GetValue(folderKey).ToString()
                             : GetTemplateFolder();
    // Project dialogs get their folder here; for templates it is the fallback when the folder
    // found above is empty.
    if (request.folder.empty())
        request.folder = m_Config->GetValue("LastUsedProjectFolder").ToString();
    TbqFileDialogAnswer answer;
    if (!PresentFileDialog(request, answer))
        throw TvkAbort();
    // Appends, so paths already in the caller's list stay.
    list.insert(list.end(), answer.paths.begin(), answer.paths.end());
    m_Config->SetValue(folderKey, answer.folder);
}

void TorxDataUnit::ChooseProjectFile(wxString& path, bool forTemplate)
{
    std::vector<wxString> list;
    ChooseProjectFiles(list, forTemplate, false);
    // A cancelled dialog has thrown by now, so the list is expected to hold a path.
    path = list.front();
}

void TorxDataUnit::ChooseSaveProjectFile(wxString& path, bool forTemplate)
{
    wxString proposed;
    if (forTemplate)
        proposed = IncludeTrailingBackslash(GetTemplateFolder()) + "template.orp";
    else
        proposed = m_ProjectFileName.empty() ? m_Project->GetDefaultProjectFileName() : m_ProjectFileName;
    TbqFileDialogRequest request;
    request.title = TranslateText(wxString::FromUTF8(forTemplate ? "保存模板" : "保存方案"));
    request.filter = ProjectFilter();
    request.folder = ExtractFilePath(proposed);
    request.fileName = ExtractFileName(proposed);
    request.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    TbqFileDialogAnswer answer;
    if (!PresentFileDialog(request, answer))
        throw TvkAbort();
    wxString chosen = answer.paths.front();
    // The case of the extension does not matter: pano.ORP passes, while pano.txt brings the
    // question and becomes pano.orp on yes or stays on no.
    if (GetDottedExtension(chosen).Lower() != ".orp" &&
        AskYesNoOrAbort(TranslateText(wxString::FromUTF8("选择的文件名称有错误的扩展名。你要改变它为 .orp 吗?"))))
        chosen = ReplaceFileExtension(chosen, "orp");
    // Assigned last, so an abort leaves the caller's path unchanged.
    path = chosen;
    if (!forTemplate)
        m_Config->SetValue("LastUsedProjectFolder", answer.folder);
}
