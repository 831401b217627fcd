// The batch stitcher window's commands: menus, tools and buttons, the controller's events and
// timers, dropped files, the recent lists and the list's request to open a project.
#include "BatchStitcherFrame.h"

#include "AboutDialog.h"
#include "BatchBuilderFrame.h"
#include "TbqFileDropTarget.h"
#include "TbqMessageBoxes.h"
#include "TorxBatchStitcherController.h"
#include "TorxBatchStitcherProjectSmartListCtrl.h"
#include "TorxDataUnit.h"
#include "TorxHelpPageRequest.h"
#include "TorxProjectFiles.h"
#include "TvkException.h"

#include <wx/menu.h>

#include <functional>

namespace
{
// A command of the menus and tools (a menu item and its tool share the id).
using Command = std::function<void()>;
}

void BatchStitcherFrame::BindCommands()
{
    Bind(wxEVT_CLOSE_WINDOW, &BatchStitcherFrame::OnClose, this);
    Bind(orxEVT_BATCHSTITCHER_STARTUP, &BatchStitcherFrame::OnStartup, this);
    Bind(wxEVT_MENU, &BatchStitcherFrame::OnAddProjects, this, kBatchStitcherAddProjectsId);
    Bind(wxEVT_MENU, &BatchStitcherFrame::OnRemoveProjects, this, kBatchStitcherRemoveProjectsId);
    Bind(wxEVT_MENU, &BatchStitcherFrame::OnOpenList, this, kBatchStitcherOpenListId);
    Bind(wxEVT_MENU, &BatchStitcherFrame::OnSaveList, this, kBatchStitcherSaveListId);
    Bind(wxEVT_MENU, &BatchStitcherFrame::OnRecentList, this, kBatchStitcherFirstRecentId,
         kBatchStitcherFirstRecentId + kBatchStitcherMaxRecentLists - 1);
    // The check items and the check tool show the controller's state after every command,
    // also one that changed nothing.
    const std::pair<int, Command> commands[] = {
        {kBatchStitcherRemoveAllId, [this] { m_Controller->RemoveAllJobs(); }},
        {kBatchStitcherCloseListId, [this] { m_Controller->CloseBatchList(); }},
        {kBatchStitcherCloseWhenDoneId, [this] { m_Controller->SetCloseWhenDone(!m_Controller->GetCloseWhenDone()); }},
        {kBatchStitcherExitId, [this] { Close(false); }},
        {kBatchStitcherStartId, [this] { m_Controller->OnStart(); }},
        {kBatchStitcherStopId, [this] { m_Controller->SetActive(false, true); }},
        {kBatchStitcherPauseId, [this] { m_Controller->OnPause(); }},
        {kBatchStitcherBuilderId, [this] { ShowBatchBuilderFrame(this, &m_DataUnit, false); }},
        {kBatchStitcherHelpId, [] { RequestHelpPage("stitcher.htm"); }},
        {kBatchStitcherAboutId, [this] { ShowAboutDialog(this); }},
    };
    for (const auto& [id, command] : commands)
    {
        // clang 14 cannot capture a structured binding by name, only a copy of it.
        Bind(
            wxEVT_MENU,
            [this, command = command](wxCommandEvent&) {
                // Refreshed also when the command throws: a check mark the toolkit flipped
                // must not stay wrong.
                try
                {
                    command();
                }
                catch (...)
                {
                    if (m_Controller)
                        UpdateCommands();
                    throw;
                }
                UpdateCommands();
            },
            id);
    }
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_Controller->ClearLog(); }, kBatchStitcherClearLogId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_Controller->SetActive(false, true); }, kBatchStitcherStopButtonId);
    Bind(orxEVT_BATCH_QUEUE_OPEN_PROJECT, &BatchStitcherFrame::OnOpenProject, this, kBatchStitcherJobListId);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { BringToFront(); }, kBatchStitcherRaiseTimerId);
    // The list tells nobody of a new selection: the remove command follows it at the status
    // line's pace.
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            UpdateStatus();
            UpdateCommands();
        },
        kBatchStitcherStatusTimerId);
}

void BatchStitcherFrame::OnAddProjects(wxCommandEvent&)
{
    std::vector<wxString> files;
    m_DataUnit.ChooseProjectFiles(files, false, true);
    m_Controller->AddFiles(files, false);
}

void BatchStitcherFrame::OnRemoveProjects(wxCommandEvent&)
{
    m_JobList->RemoveSelected();
    UpdateTitle();
    UpdateCommands();
}

void BatchStitcherFrame::OnOpenList(wxCommandEvent&)
{
    if (m_Controller->IsJobRunning())
        return;
    wxString path;
    m_DataUnit.OpenBatchList(path);
    m_Controller->OpenBatchList(path);
}

void BatchStitcherFrame::OnSaveList(wxCommandEvent&)
{
    wxString path = m_Controller->GetBatchListFile();
    m_DataUnit.SaveBatchList(path);
    m_Controller->SaveListAs(path);
}

void BatchStitcherFrame::OnRecentList(wxCommandEvent& event)
{
    const std::vector<wxString>& lists = m_DataUnit.GetRecentFiles();
    const int index = event.GetId() - kBatchStitcherFirstRecentId;
    if (index >= static_cast<int>(lists.size()))
    {
        event.Skip();
        return;
    }
    // A copy: opening the list reorders the recent lists.
    const wxString path = lists[index];
    m_Controller->OpenBatchList(path);
}

void BatchStitcherFrame::OnFilesDropped(wxCommandEvent& event)
{
    wxPoint point;
    wxArrayString dropped;
    static_cast<TbqFileDropTarget*>(event.GetEventObject())->GetDrop(point, dropped);
    BringToFront();
    m_JobList->SetFocus();
    try
    {
        m_Controller->AddFiles(std::vector<wxString>(dropped.begin(), dropped.end()), false);
    }
    catch (const TvkAbort&)
    {
    }
    catch (const TvkException& failure)
    {
        ShowWarningMessage(failure.GetMessage());
    }
}

void BatchStitcherFrame::OnOpenProject(wxCommandEvent& event)
{
    OpenInNewInstance(event.GetString());
}
