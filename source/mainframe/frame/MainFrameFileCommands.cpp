// MainFrame's file, template and folder commands: new, open, save, export, templates, the
// recent projects, the default project settings, the open-folder submenu, the two folder
// buttons of the project settings page, the command line's files and the queue of files
// handed to the running program.
#include "MainFrame.h"

#include "OrvexApp.h"
#include "TbqFileDialogRequest.h"
#include "TbqLockableObservable.h"
#include "TbqMessageBoxes.h"
#include "TbqPaths.h"
#include "TbqUndoHandler.h"
#include "TorxCommandLineFiles.h"
#include "TorxDataUnit.h"
#include "TorxProject.h"
#include "TorxProjectFiles.h"
#include "TorxProjectFolders.h"
#include "TorxRecentMenu.h"
#include "TorxShowInExplorer.h"
#include "TvkException.h"
#include "TvkExtNotebook.h"
#include "TvkTranslation.h"

#include <wx/menu.h>

#include <algorithm>
#include <array>

namespace
{
constexpr int kAssistantPageId = 10005;
constexpr int kFirstTemplateItem = 9800;
constexpr int kOtherTemplateItem = 10689;
constexpr int kTemplateItem = 10314;
constexpr int kResetDefaultsItem = 10364;
// Template items past this many are passed on: the ids above belong to other commands.
constexpr int kMaxTemplateItems = 50;
constexpr int kPanoramaFolderButton = 10215;
constexpr int kProjectFolderButton = 10534;
// The default panorama folder mode "custom" and the default project folder mode "custom".
constexpr int kCustomPanoramaFolderMode = 2;
constexpr int kCustomProjectFolderMode = 1;

struct MenuCommand
{
    int id;
    void (MainFrame::*handler)(wxCommandEvent&);
};
} // namespace

void MainFrame::ConnectFileCommands()
{
    const std::array commands{
        MenuCommand{5002, &MainFrame::OnNewProject},
        MenuCommand{5000, &MainFrame::OnOpenProject},
        MenuCommand{5003, &MainFrame::OnSaveProject},
        MenuCommand{5004, &MainFrame::OnSaveProjectAs},
        MenuCommand{10020, &MainFrame::OnExportProject},
        MenuCommand{10685, &MainFrame::OnSaveAsTemplate},
        MenuCommand{kTemplateItem, &MainFrame::OnTemplateTool},
        MenuCommand{kOtherTemplateItem, &MainFrame::OnOtherTemplate},
        MenuCommand{10021, &MainFrame::OnMakeDefaultSettings},
        MenuCommand{kResetDefaultsItem, &MainFrame::OnResetDefaultSettings},
        MenuCommand{10716, &MainFrame::OnOpenSourceImageFolder},
        MenuCommand{10717, &MainFrame::OnOpenOutputFolder},
        MenuCommand{10720, &MainFrame::OnOpenProjectFolder},
        MenuCommand{10718, &MainFrame::OnOpenTemplateFolder},
        MenuCommand{10719, &MainFrame::OnOpenBatchListFolder},
    };
    for (const MenuCommand& command : commands)
        Bind(wxEVT_MENU, command.handler, this, command.id);
    Bind(wxEVT_MENU, &MainFrame::OnMenuCommand, this);
    Bind(wxEVT_BUTTON, &MainFrame::OnChoosePanoramaFolder, this, kPanoramaFolderButton);
    Bind(wxEVT_BUTTON, &MainFrame::OnChooseProjectFolder, this, kProjectFolderButton);
    m_Updates->SetRoutine(UpdateKindQueuedFiles, [this] { OpenQueuedFiles(); });
}

void MainFrame::OpenQueuedFiles()
{
    // As for a drop, what is typed is taken first. A refusal brings the stored value back once
    // its message is answered: the files wait in the queue for the next try, which then opens them.
    if (!CommitPendingEdits())
    {
        RequestUpdate(UpdateKindQueuedFiles);
        return;
    }
    std::vector<wxString> files;
    files.swap(m_QueuedFiles);
    m_DataUnit->OpenDroppedFiles(wxArrayString(files.size(), files.data()));
}

void MainFrame::CheckCommandLineFiles()
{
    if (auto* app = dynamic_cast<OrvexApp*>(wxApp::GetInstance()))
        OpenCommandLineFiles(*m_DataUnit, app->GetArguments());
}

void MainFrame::OnNewProject(wxCommandEvent&)
{
    m_DataUnit->NewProject(true, true);
    if (auto* notebook = dynamic_cast<TvkExtNotebook*>(FindWindow(kMainNotebookId)))
        notebook->SelectPage(kAssistantPageId);
}

void MainFrame::OnOpenProject(wxCommandEvent&)
{
    m_DataUnit->OpenProjectDialog();
}

void MainFrame::OnSaveProject(wxCommandEvent&)
{
    m_DataUnit->SaveProject();
}

void MainFrame::OnSaveProjectAs(wxCommandEvent&)
{
    m_DataUnit->SaveProjectAs();
}

void MainFrame::OnExportProject(wxCommandEvent&)
{
    m_DataUnit->ExportProject();
}

void MainFrame::OnSaveAsTemplate(wxCommandEvent&)
{
    m_DataUnit->SaveAsTemplate();
    RebuildTemplateMenu();
}

void MainFrame::OnTemplateTool(wxCommandEvent&)
{
    RebuildTemplateMenu();
    // A submenu of the menu bar cannot pop up by itself: the popup is built from the same list,
    // so its ids are those of the submenu.
    wxMenu popup;
    m_DataUnit->BuildTemplateMenu(&popup, kFirstTemplateItem, kOtherTemplateItem);
    PopupMenu(&popup);
}

void MainFrame::OnOtherTemplate(wxCommandEvent&)
{
    wxString path;
    m_DataUnit->ChooseProjectFile(path, true);
    m_DataUnit->ApplyTemplateFile(path);
}

void MainFrame::OnMenuCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    const int recent = static_cast<int>(m_DataUnit->GetRecentFiles().size());
    const int templates = std::min(static_cast<int>(m_DataUnit->GetTemplateFiles().size()), kMaxTemplateItems);
    if (id >= kFirstRecentProjectItem && id < kFirstRecentProjectItem + recent)
    {
        // The list changes when the project opens: the path is taken first.
        const wxString path = m_DataUnit->GetRecentFiles()[static_cast<std::size_t>(id - kFirstRecentProjectItem)];
        m_DataUnit->OpenProject(path, true);
    }
    else if (id >= kFirstTemplateItem && id < kFirstTemplateItem + templates)
    {
        const wxString path = m_DataUnit->GetTemplateFiles()[static_cast<std::size_t>(id - kFirstTemplateItem)];
        m_DataUnit->ApplyTemplateFile(path);
    }
    else
        event.Skip();
}

void MainFrame::OnMakeDefaultSettings(wxCommandEvent&)
{
    AskOkCancelOrAbort(TranslateText(wxString::FromUTF8("你是否要对新的方案使用当前默认配置?")));
    m_DataUnit->MakeDefaultProjectSettings();
    SetCommandState(kResetDefaultsItem, true, DefaultProjectSettingsExist(), false, false);
}

void MainFrame::OnResetDefaultSettings(wxCommandEvent&)
{
    m_DataUnit->ResetDefaultProjectSettings(true);
    SetCommandState(kResetDefaultsItem, true, DefaultProjectSettingsExist(), false, false);
}

void MainFrame::OnOpenSourceImageFolder(wxCommandEvent&)
{
    const wxString folder = GetSourceImageFolder(m_DataUnit->GetProject());
    if (!folder.empty())
        ShowInExplorer(folder);
}

void MainFrame::OnOpenOutputFolder(wxCommandEvent&)
{
    const wxString folder = GetOutputFolder(m_DataUnit->GetProject(), m_DataUnit->GetProjectFileName());
    if (!folder.empty())
        ShowInExplorer(folder);
}

void MainFrame::OnOpenProjectFolder(wxCommandEvent&)
{
    ShowInExplorer(GetProjectFileOrDefault(m_DataUnit->GetProject(), m_DataUnit->GetProjectFileName()));
}

void MainFrame::OnOpenTemplateFolder(wxCommandEvent&)
{
    // The option may name the folder without its '/': the folder itself opens, not its parent.
    ShowInExplorer(IncludeTrailingBackslash(m_DataUnit->GetTemplateFolder()));
}

void MainFrame::OnOpenBatchListFolder(wxCommandEvent&)
{
    ShowInExplorer(IncludeTrailingBackslash(m_DataUnit->GetBatchListFolder()));
}

wxString MainFrame::ChooseFolder(const wxString& current, const wxString& prompt)
{
    TbqFolderDialogRequest request;
    request.parent = this;
    request.prompt = prompt;
    request.folder = ResolveFolderAgainstProject(m_DataUnit->GetProject(), m_DataUnit->GetProjectFileName(), current);
    request.mustExist = true;
    wxString folder;
    if (!PresentFolderDialog(request, folder))
        throw TvkAbort();
    return folder;
}

void MainFrame::SetCustomFolder(wxString* folder, std::int32_t* mode, int customMode, const wxString& prompt)
{
    TorxProject& project = m_DataUnit->GetProject();
    wxString current;
    {
        TbqReadLocker lock(&project);
        current = *folder;
    }
    const wxString chosen = ChooseFolder(current, prompt);
    TbqUpdateLocker lock(&project);
    project.SetStringUnlocked(folder, chosen);
    project.SetIntUnlocked(mode, customMode);
    m_DataUnit->GetUndoHandler().Add(TranslateText(wxString::FromUTF8("编辑")), 0, false);
}

void MainFrame::OnChoosePanoramaFolder(wxCommandEvent&)
{
    TorxProjectDefaults& defaults = m_DataUnit->GetProject().defaults;
    SetCustomFolder(&defaults.panoramaFolderCustom, &defaults.panoramaFolderMode, kCustomPanoramaFolderMode,
                    TranslateText(wxString::FromUTF8("拼接全景图的默认文件夹:")));
}

void MainFrame::OnChooseProjectFolder(wxCommandEvent&)
{
    TorxProjectDefaults& defaults = m_DataUnit->GetProject().defaults;
    SetCustomFolder(&defaults.projectFolderCustom, &defaults.projectFolderMode, kCustomProjectFolderMode,
                    TranslateText(wxString::FromUTF8("贮存方案文件的默认文件夹:")));
}
