// The data unit's commands on whole project files: new, open, save, templates, the default
// project settings and the question about unsaved changes.
#include "TorxDataUnit.h"

#include "TbqConfig.h"
#include "TbqFileUtilities.h"
#include "TbqMessageBoxes.h"
#include "TbqTextEncoding.h"
#include "TorxProject.h"
#include "TorxProjectFile.h"
#include "TorxProjectFiles.h"
#include "TorxUserFolders.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <wx/filename.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{
// The oldest default settings file whose settings a new project takes.
constexpr int kFirstDefaultSettingsVersion = 10;

// The whole file read into a project of its own, so that a failure changes nothing else.
std::unique_ptr<TorxProject> ReadProjectFromFile(const wxString& path)
{
    auto project = std::make_unique<TorxProject>(false);
    ReadProjectFile(ReadTextFileLines(path), kProjectFile, *project, true, false, path);
    return project;
}

} // namespace

// The project file name is always absolute: the output is resolved against it.
wxString ResolveAbsolutePath(const wxString& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path.utf8_string()), error);
    if (error)
        return path;
    const std::filesystem::path file = absolute.filename();
    if (file.empty() || file == "." || file == "..")
        return wxString::FromUTF8(absolute.string());
    const std::filesystem::path folder = std::filesystem::weakly_canonical(absolute.parent_path(), error);
    if (error)
        return wxString::FromUTF8(absolute.string());
    return wxString::FromUTF8((folder / file).string());
}

void TorxDataUnit::ReplaceProject(TorxProject& content, const wxString& path, bool addToRecentList)
{
    ClearControlPointSelectionQuiet();
    *m_Project = content;
    m_UndoHandler.Clear(true);
    SetProjectFileName(path);
    if (addToRecentList)
        AddToRecentList(path);
    SetModified(false);
}

void TorxDataUnit::SetProjectFileName(const wxString& path)
{
    if (path == m_ProjectFileName)
        return;
    m_ProjectFileName = path;
    m_ProjectStateCallbacks.Notify(1);
}

void TorxDataUnit::NewProject(bool useDefaults, bool askSave)
{
    if (askSave)
        AskSaveChanges();
    TorxProject content(false);
    const wxString defaultsPath = GetDefaultProjectPath();
    if (useDefaults && wxFileName::FileExists(defaultsPath))
    {
        // Defaults that cannot be read are passed over as those of an older version are:
        // the hidden file would otherwise stop every start and every new project.
        std::unique_ptr<TorxProject> defaults;
        try
        {
            defaults = ReadProjectFromFile(defaultsPath);
        }
        catch (const TvkAbort&)
        {
            throw;
        }
        catch (const TvkException&)
        {
        }
        if (defaults && defaults->loadedFileVersion >= kFirstDefaultSettingsVersion)
            content.ApplyTemplate(*defaults);
    }
    ReplaceProject(content, "", false);
}

void TorxDataUnit::OpenProject(const wxString& path, bool askSave)
{
    if (askSave)
        AskSaveChanges();
    const wxString absolute = ResolveAbsolutePath(path);
    const std::unique_ptr<TorxProject> content = ReadProjectFromFile(absolute);
    const bool relocated = LocateSourceImages(*content, false);
    ReplaceProject(*content, absolute, true);
    // The file still names the old places: closing must offer to save the new ones.
    if (relocated)
        SetModified(true);
}

void TorxDataUnit::SaveProject()
{
    if (m_ProjectFileName.empty())
        SaveProjectAs();
    else
        SaveProjectToFile(m_ProjectFileName);
}

void TorxDataUnit::SaveProjectToFile(const wxString& path)
{
    const wxString absolute = ResolveAbsolutePath(path);
    WriteProjectToFile(absolute, *m_Project);
    AddToRecentList(absolute);
    SetProjectFileName(absolute);
    SetModified(false);
    m_UndoHandler.Clear(true);
}

void TorxDataUnit::AskSaveChanges()
{
    if (!m_Modified)
        return;
    wxString message = TranslateText(wxString::FromUTF8("当前方案已被改变。保存改变到 %s 吗?"));
    message.Replace("%s", GetTitleText());
    const std::vector<TbqMessageButton> buttons{
        {wxID_SAVE, TranslateText(wxString::FromUTF8("保存(&S)"))},
        {wxID_NO, TranslateText(wxString::FromUTF8("不保存(&D)"))},
        {wxID_CANCEL, TranslateText(wxString::FromUTF8("取消(&C)"))},
    };
    const int pressed = PresentMessage(message, wxICON_QUESTION, false, buttons);
    if (pressed == wxID_SAVE)
        SaveProject();
    else if (pressed != wxID_NO)
        throw TvkAbort();
}

void TorxDataUnit::ApplyTemplateFile(const wxString& path)
{
    const std::unique_ptr<TorxProject> templateProject = ReadProjectFromFile(path);
    m_Project->ApplyTemplate(*templateProject);
    m_UndoHandler.Add(TranslateText(wxString::FromUTF8("应用模板")), 0, false);
}

void TorxDataUnit::ListTemplateFiles()
{
    m_TemplateFiles.clear();
    const wxString folder = GetTemplateFolder();
    if (wxFileName::DirExists(folder))
        ListFiles(folder, "*.orp", m_TemplateFiles, false, true);
    std::sort(m_TemplateFiles.begin(), m_TemplateFiles.end());
}

void TorxDataUnit::MakeDefaultProjectSettings()
{
    TorxProject settings(false);
    settings = *m_Project;
    settings.ClearImagesAndControlPoints();
    settings.hasBeenOptimized = true;
    settings.autoControlPointsDone = false;
    WriteProjectToFile(GetDefaultProjectPath(), settings);
}

bool DefaultProjectSettingsExist()
{
    return wxFileName::FileExists(GetDefaultProjectPath());
}

void TorxDataUnit::ResetDefaultProjectSettings(bool ask)
{
    if (!DefaultProjectSettingsExist())
        return;
    if (ask)
        AskOkCancelOrAbort(TranslateText(wxString::FromUTF8(
            "对于新建的方案它将删除你已保存的默认设置。\n当你开始新建方案，Orvex 将使用它特有的默认参数。")));
    DeleteFileOrThrow(GetDefaultProjectPath());
}
