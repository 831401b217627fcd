// The batch stitcher window: the frame around the batch stitcher's controller, which it hosts,
// with the queue list, the log, the status row, menus, tools, recent lists and drops.
#pragma once

#include "TbqFormPos.h"
#include "TorxBatchStitcherHost.h"

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

class TorxBatchStitcherController;
class TorxBatchStitcherProjectSmartListCtrl;
class TorxDataUnit;
class TvkExtNotebook;
class wxBoxSizer;
class wxButton;
class wxMenu;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
class wxToolBar;

// Posted by the window to itself when it is made: start-up runs once the event loop does.
wxDECLARE_EVENT(orxEVT_BATCHSTITCHER_STARTUP, wxCommandEvent);

enum
{
    kBatchStitcherFrameId = 10326,
    kBatchStitcherMainPanelId = 10329,
    kBatchStitcherNotebookId = 5105,
    kBatchStitcherJobsPageId = 10655,
    kBatchStitcherLogPageId = 10656,
    kBatchStitcherJobListId = 10691,
    kBatchStitcherLogId = 10227,
    kBatchStitcherStatusPanelId = 10332,
    kBatchStitcherStatusTextId = 10341,
    kBatchStitcherToolBarId = 10328,

    kBatchStitcherAddProjectsId = 5000,
    kBatchStitcherRemoveProjectsId = 5001,
    kBatchStitcherRemoveAllId = 10261,
    kBatchStitcherOpenListId = 10257,
    kBatchStitcherRecentListsId = 10693,
    kBatchStitcherSaveListId = 10241,
    kBatchStitcherCloseListId = 10249,
    kBatchStitcherCloseWhenDoneId = 10337,
    kBatchStitcherExitId = 5006,
    kBatchStitcherStartId = 10335,
    kBatchStitcherStopId = 10336,
    kBatchStitcherPauseId = 10258,
    kBatchStitcherBuilderId = 10692,
    kBatchStitcherHelpId = 5015,
    kBatchStitcherAboutId = 5014,
    kBatchStitcherClearLogId = 10330,
    kBatchStitcherStopButtonId = 5115,

    // Entry i of the recent batch lists is item kBatchStitcherFirstRecentId + i.
    kBatchStitcherFirstRecentId = 9900,
    kBatchStitcherMaxRecentLists = 10,

    kBatchStitcherRaiseTimerId = 9000,
    kBatchStitcherStatusTimerId = 9001,
};

class BatchStitcherFrame : public wxFrame, public TorxBatchStitcherHost
{
public:
    // The frame over the data unit, which it does not own; the controller, its queue and its
    // pool are made with it.
    BatchStitcherFrame(TorxDataUnit& dataUnit, wxWindow* parent, wxWindowID id, const wxString& title,
                       const wxPoint& position, const wxSize& size, long style);
    // The queue leaves the list, then the pool stops, cancelling a running job and waiting for
    // its worker; what the worker posted meanwhile goes with the controller.
    ~BatchStitcherFrame() override;
    BatchStitcherFrame(const BatchStitcherFrame&) = delete;
    BatchStitcherFrame& operator=(const BatchStitcherFrame&) = delete;

    // Before the start-up event: the arguments it processes, the socket it then serves (empty:
    // none) and the single-instance lock (-1: none). Handed-over command lines also bring the
    // window to the front, 200 ms after they arrive.
    void PrepareService(const std::vector<wxString>& startupArguments, const wxString& socketPath, int lockFd);

    TorxBatchStitcherController& GetController() { return *m_Controller; }
    TorxBatchStitcherProjectSmartListCtrl* GetJobList() const { return m_JobList; }
    TvkExtNotebook* GetNotebook() const { return m_Notebook; }
    wxTextCtrl* GetLog() const { return m_Log; }
    wxStaticText* GetStatusText() const { return m_StatusText; }
    wxButton* GetStopButton() const { return m_StopButton; }
    wxMenu* GetRecentMenu() const { return m_RecentMenu; }
    wxTimer& GetRaiseTimer() { return m_RaiseTimer; }
    wxTimer& GetStatusTimer() { return m_StatusTimer; }

    void UpdateCommands();
    void UpdateStatus();
    void UpdateTitle();
    void RebuildRecentMenu();

    // The controller's host.
    void AppendLog(const wxString& text, bool replacesPlaceholder, bool showLog) override;
    void ClearLog(const wxString& placeholder) override;
    void SetTitle(const wxString& title) override;
    void RequestClose() override;
    bool WaitsForItsUser() const override { return true; }
    void RefreshCommands() override;
    void RefreshRecentLists() override;

protected:
    // Leaves the minimised state and raises the window.
    virtual void BringToFront();

private:
    void CreateControls();
    void CreateMenus();
    void CreateTools();
    void BindCommands();
    void ApplyHelpTexts();
    void ShowRunningRow();

    void OnClose(wxCloseEvent& event);
    void OnStartup(wxCommandEvent& event);
    void OnCommandLineEvent(wxThreadEvent& event);
    void OnFilesDropped(wxCommandEvent& event);
    void OnRecentList(wxCommandEvent& event);
    void OnOpenProject(wxCommandEvent& event);
    void OnAddProjects(wxCommandEvent& event);
    void OnRemoveProjects(wxCommandEvent& event);
    void OnOpenList(wxCommandEvent& event);
    void OnSaveList(wxCommandEvent& event);

    TorxDataUnit& m_DataUnit;
    wxMenu* m_FileMenu = nullptr;
    wxMenu* m_RecentMenu = nullptr;
    TvkExtNotebook* m_Notebook = nullptr;
    TorxBatchStitcherProjectSmartListCtrl* m_JobList = nullptr;
    wxTextCtrl* m_Log = nullptr;
    wxPanel* m_StatusPanel = nullptr;
    wxBoxSizer* m_StatusSizer = nullptr;
    wxStaticText* m_StatusText = nullptr;
    wxButton* m_StopButton = nullptr;
    wxToolBar* m_ToolBar = nullptr;
    std::vector<wxToolBar*> m_ToolBars;
    TbqFormPos m_FormPos;
    wxTimer m_RaiseTimer;
    wxTimer m_StatusTimer;
    // The running row the list was last told of, and whether it is told again soon.
    int m_ShownRunningIndex = -1;
    bool m_RunningRowPending = false;
    std::unique_ptr<TorxBatchStitcherController> m_Controller;
};
