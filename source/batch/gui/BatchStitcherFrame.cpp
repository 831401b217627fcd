// The batch stitcher window: creation, what it shows for its controller (log, title, status
// row, commands, recent lists), start-up, closing and destruction.
#include "BatchStitcherFrame.h"

#include "OrvexTestReport.h"
#include "TbqConfig.h"
#include "TbqContentFit.h"
#include "TbqEmbeddedPictures.h"
#include "TbqFileDropTarget.h"
#include "TbqMenuUtilities.h"
#include "TbqPaths.h"
#include "TbqVariant.h"
#include "TbqWindowControls.h"
#include "TorxBatchStitcherController.h"
#include "TorxBatchStitcherProjectSmartListCtrl.h"
#include "TorxDataUnit.h"
#include "TorxHelpTexts.h"
#include "TvkException.h"
#include "TvkExtNotebook.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cmath>
#include <set>

// Shows the state of a TorxBatchStitcherController and passes the window's events on to it. The
// frame owns the controller, which holds the jobs and the worker pool. RefreshCommands, AppendLog
// and the other reporting methods bring its state into the log, menus, status row and job list.
// Start-up is queued as an event, so it runs once the event loop does. Closing first asks the
// controller to become inactive, and the destructor detaches the job list before the controller
// goes.
wxDEFINE_EVENT(orxEVT_BATCHSTITCHER_STARTUP, wxCommandEvent);

namespace
{
// The first delays a single raise of the window; the second repeats, about 20 times a second.
constexpr int kRaiseMilliseconds = 200;
constexpr int kStatusMilliseconds = 50;

}

BatchStitcherFrame::BatchStitcherFrame(TorxDataUnit& dataUnit, wxWindow* parent, wxWindowID id,
                                       const wxString& title, const wxPoint& position, const wxSize& size, long style)
    : m_DataUnit(dataUnit), m_RaiseTimer(this, kBatchStitcherRaiseTimerId),
      m_StatusTimer(this, kBatchStitcherStatusTimerId)
{
    wxFrame::Create(parent, id, title, position, size, style, "frame");
    CreateControls();
    // The size it is made with shows three lines of jobs: the content decides.
    FitWindowToContent(*this);
    Centre(wxBOTH);
    // The batch stitcher shows no previews: its own collection keeps none.
    m_DataUnit.GetBitmaps().SetPreviewOptions(false, false, false);
    // Made after CreateControls, since the controller gets the frame itself and reports into its
    // controls.
    m_Controller = std::make_unique<TorxBatchStitcherController>(*this, m_DataUnit);
    m_Controller->ClearLog();

    // The row keeps its height while the stop button is hidden.
    m_StatusSizer->SetMinSize(wxSize(-1, m_StatusSizer->GetMinSize().GetHeight()));
    m_StatusPanel->Layout();
    m_FormPos.Attach(this, &m_DataUnit.GetConfig(), "BatchStitcher", true, true);
    m_FormPos.Restore();

    m_JobList->SetRunningIndexSource([this] { return m_Controller ? m_Controller->GetRunningIndex() : -1; });
    // The list shows the controller's own job array without owning it, so the destructor has to
    // take the array away again.
    m_JobList->SetBatchList(&m_Controller->GetJobs());
    UpdateStatus();
    // Has to be filled before UpdateCommands and ApplyHelpTexts, which both pass m_ToolBars on.
    m_ToolBars.push_back(m_ToolBar);
    InstallFileDropTarget(this, &BatchStitcherFrame::OnFilesDropped, this);
    UpdateCommands();
    QueueEvent(new wxCommandEvent(orxEVT_BATCHSTITCHER_STARTUP));
    m_RaiseTimer.StartOnce(kRaiseMilliseconds);
    m_StatusTimer.Start(kStatusMilliseconds);

    wxBitmap icon;
    if (LoadEmbeddedPNG("icon64.png", icon))
    {
        wxIcon frameIcon;
        frameIcon.CopyFromBitmap(icon);
        SetIcon(frameIcon);
    }
    ApplyHelpTexts();
    UpdateTitle();
    RebuildRecentMenu();
    m_Notebook->Layout();
}

BatchStitcherFrame::~BatchStitcherFrame()
{
    // The order counts: timers first, then the list's hold on the job array, then the controller
    // that owns the array. The list itself is a child window and is destroyed only later, by the
    // base class.
    m_RaiseTimer.Stop();
    m_StatusTimer.Stop();
    m_JobList->SetBatchList(nullptr);
    // The list outlives the controller by the rest of this destruction.
    m_JobList->SetRunningIndexSource([] { return -1; });
    m_Controller.reset();
}

void BatchStitcherFrame::PrepareService(const std::vector<wxString>& startupArguments, const wxString& socketPath,
                                        int lockFd)
{
    // Unbind finds a handler only by the same event type, method and object it was bound with, so
    // these must match the controller's own binding. The frame's handler replaces that one and
    // calls it directly, so a command line is processed once.
    m_Controller->PrepareService(startupArguments, socketPath, lockFd);
    // The window's handler raises it first and then lets the controller process the line.
    m_Controller->Unbind(orxEVT_BATCHSTITCHER_COMMANDLINE, &TorxBatchStitcherController::OnCommandLineEvent,
                         m_Controller.get());
    m_Controller->Bind(orxEVT_BATCHSTITCHER_COMMANDLINE, &BatchStitcherFrame::OnCommandLineEvent, this);
}

void BatchStitcherFrame::OnCommandLineEvent(wxThreadEvent& event)
{
    // Starting a running timer restarts it, so several command lines arriving within 200
    // milliseconds raise the window once, after the last of them.
    m_RaiseTimer.StartOnce(kRaiseMilliseconds);
    m_Controller->OnCommandLineEvent(event);
}

void BatchStitcherFrame::OnStartup(wxCommandEvent&)
{
    m_Controller->OnStartup();
    // A test that runs the program waits for this: the service is up from here on.
    ReportTestEvent("ready");
}

void BatchStitcherFrame::BringToFront()
{
    RestoreAndRaise(this);
}

void BatchStitcherFrame::ApplyHelpTexts()
{
    // The member of the same name hides the free function, which is why the call below needs the
    // leading "::".
    const int level = m_DataUnit.GetConfig().GetValue("ToolTipMode").AsInt();
    ::ApplyHelpTexts(this, m_ToolBars, GetBatchStitcherHelpTexts(), level);
}

// --- What the controller reports ---

void BatchStitcherFrame::AppendLog(const wxString& text, bool replacesPlaceholder, bool showLog)
{
    // The whole text is set anew. The placeholder left by ClearLog is thus overwritten by the
    // first real entry, while later entries are joined to what is there.
    m_Log->SetValue(replacesPlaceholder ? text : m_Log->GetValue() + text);
    // A test that runs the program reads the log here.
    ReportTestEvent(text);
    if (showLog)
        m_Notebook->SelectPage(kBatchStitcherLogPageId);
}

void BatchStitcherFrame::ClearLog(const wxString& placeholder)
{
    m_Log->SetValue(placeholder);
}

void BatchStitcherFrame::SetTitle(const wxString& title)
{
    // Unchanged titles are skipped. The qualified call reaches the base class; without it the
    // method would call itself.
    if (title != GetTitle())
        wxFrame::SetTitle(title);
}

void BatchStitcherFrame::RequestClose()
{
    // Without force the close event can be vetoed, so OnClose may still keep the window open.
    Close(false);
}

void BatchStitcherFrame::RefreshCommands()
{
    // A job starts while the queue reports an insertion, before the list has heard of the
    // new rows: the list lays out its running row once the report is over.
    if (!m_RunningRowPending && m_Controller->GetRunningIndex() != m_ShownRunningIndex)
    {
        // The flag merges reports: three of them before the event loop runs again queue one
        // ShowRunningRow, not three.
        m_RunningRowPending = true;
        CallAfter(&BatchStitcherFrame::ShowRunningRow);
    }
    UpdateCommands();
    UpdateStatus();
}

void BatchStitcherFrame::ShowRunningRow()
{
    m_RunningRowPending = false;
    const int running = m_Controller->GetRunningIndex();
    // The index may have changed back since the call was queued, for example from 2 to 3 and again
    // to 2; then nothing has to be laid out.
    if (running == m_ShownRunningIndex)
        return;
    m_ShownRunningIndex = running;
    m_JobList->SetRunningItem(running);
}

void BatchStitcherFrame::RefreshRecentLists()
{
    RebuildRecentMenu();
}

void BatchStitcherFrame::UpdateTitle()
{
    SetTitle(m_Controller->GetTitleText());
}

void BatchStitcherFrame::UpdateCommands()
{
    const TorxBatchStitcherController& controller = *m_Controller;
    const bool running = controller.IsJobRunning();
    const bool active = controller.IsActive();
    const bool listOpen = !controller.GetBatchListFile().empty();
    std::set<int> selected;
    m_JobList->GetSelectedItems(selected);
    // With no job running, -1 matches no row, so any selection can be removed. If row 3 is
    // running, selecting only row 3 disables the command, while 3 and 5 together leave it enabled
    // because of row 5.
    const int runningRow = running ? controller.GetRunningIndex() : -1;
    const bool removable =
        std::any_of(selected.begin(), selected.end(), [runningRow](int row) { return row != runningRow; });
    struct Row
    {
        int id;
        bool changeEnabled;
        bool enabled;
        bool changeCheck;
        bool checked;
    };
    // Running and active are separate states: opening a list or pausing depends on a running job,
    // while starting, stopping and closing a list depend on the active state. The close-when-done
    // row has changeEnabled false, so its enabled value has no effect and only its check mark is
    // updated.
    const Row rows[] = {
        {kBatchStitcherRemoveProjectsId, true, removable, false, false},
        {kBatchStitcherRemoveAllId, true, !listOpen && !active, false, false},
        {kBatchStitcherStartId, true, !active, false, false},
        {kBatchStitcherStopId, true, active, false, false},
        {kBatchStitcherPauseId, true, running, true, controller.IsPaused()},
        {kBatchStitcherCloseWhenDoneId, false, false, true, controller.GetCloseWhenDone()},
        {kBatchStitcherOpenListId, true, !running, false, false},
        {kBatchStitcherSaveListId, true, m_Controller->GetJobs().NumElements() > 0, false, false},
        {kBatchStitcherCloseListId, true, listOpen && !active, false, false},
        {kBatchStitcherStopButtonId, true, active, false, false},
    };
    for (const Row& row : rows)
        EnableMenuAndToolItem(row.id, row.changeEnabled, row.enabled, row.changeCheck, row.checked, this,
                              GetMenuBar(), m_ToolBars, {});
}

void BatchStitcherFrame::UpdateStatus()
{
    TorxBatchStitcherController& controller = *m_Controller;
    const bool running = controller.IsJobRunning();
    const wxString text = controller.GetStatusText();
    // A paused or inactive queue leaves the bar at its last value. Halves round up, so 66.5 shows
    // as 67.
    if (running && controller.IsActive() && !controller.IsPaused())
        m_JobList->SetProgress(static_cast<int>(std::floor(controller.GetPool().GetTotalProgress() + 0.5)));
    // The label is written only when it differs, which spares needless repainting on frequent
    // calls.
    if (m_StatusText->GetLabel() != text)
        m_StatusText->SetLabel(text);
    if (m_StopButton->IsShown() != running)
    {
        m_StatusSizer->Show(m_StopButton, running);
        m_StatusSizer->Layout();
        ::SendSizeEvent(this);
    }
}

void BatchStitcherFrame::RebuildRecentMenu()
{
    // Old entries go by id, whichever of the range exist, before new ones reuse the same ids.
    // Entry kBatchStitcherFirstRecentId + i stands for lists[i], so both must keep the same order;
    // lists beyond the maximum get no entry.
    for (int id = kBatchStitcherFirstRecentId; id < kBatchStitcherFirstRecentId + kBatchStitcherMaxRecentLists; ++id)
        if (m_RecentMenu->FindItem(id))
            m_RecentMenu->Destroy(id);
    const std::vector<wxString>& lists = m_DataUnit.GetRecentFiles();
    const int count = std::min(static_cast<int>(lists.size()), static_cast<int>(kBatchStitcherMaxRecentLists));
    for (int i = 0; i < count; ++i)
        m_RecentMenu->Append(kBatchStitcherFirstRecentId + i, LiteralMenuLabel(RemoveFileExt(ExtractFileName(lists[i]))));
}

// --- Closing ---

void BatchStitcherFrame::OnClose(wxCloseEvent& event)
{
    // Saved before the controller is asked, so the position is stored even if the close is then
    // vetoed.
    m_FormPos.Save();
    if (event.CanVeto())
    {
        try
        {
            // Throws TvkAbort if the close is called off; the veto then leaves window and
            // controller in place.
            m_Controller->SetActive(false, true);
        }
        catch (const TvkAbort&)
        {
            event.Veto();
            return;
        }
    }
    else
    {
        // The session ends: nobody can answer, and the job must not outlive the process.
        m_Controller->SetActive(false, false);
        m_Controller->GetPool().StopThreads();
    }
    // Deletion is deferred to the event loop, so the destructor resets the controller only after
    // this handler has returned.
    Destroy();
}
