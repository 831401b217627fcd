// The batch stitcher's queue list: one row per job in the colour of its state, a progress gauge
// under the running job's text, and the commands that open, remove and re-tag jobs.
#pragma once

#include "TorxBatchListItem.h"
#include "TvkSmartListCtrl.h"

#include <wx/colour.h>
#include <wx/event.h>
#include <wx/font.h>

#include <functional>
#include <memory>

class wxGauge;
class wxMenu;

// Sent by the list when the user opens a job: id the list's window id, string the job's file
// name as stored. A command event, it travels up to the window that holds the list.
wxDECLARE_EVENT(orxEVT_BATCH_QUEUE_OPEN_PROJECT, wxCommandEvent);

// Every change goes into the queue; the list keeps no job data of its own. Which job runs is
// the owner's to know: the list asks the running index source whenever it needs it. GUI
// thread only.
class TorxBatchStitcherProjectSmartListCtrl : public TvkSmartListCtrl
{
public:
    // The batch stitcher window's id for its queue list.
    static constexpr int kListId = 10691;
    // The context menu's commands.
    static constexpr int kOpenProjectId = 10076;
    static constexpr int kRemoveSelectedId = 10690;
    static constexpr int kSetDoneId = 10331;
    static constexpr int kSetQueuedId = 10334;
    static constexpr int kDeleteWhenDoneId = 10064;

    static constexpr int kLeftMargin = 10;
    static constexpr int kVerticalMargin = 5;
    static constexpr int kGaugeMargin = 4;
    static constexpr int kGaugeWidth = 120;
    static constexpr int kGaugeHeight = 16;

    TorxBatchStitcherProjectSmartListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                                          const wxSize& size = wxDefaultSize, long style = 0,
                                          const wxString& name = wxASCII_STR(wxPanelNameStr));
    ~TorxBatchStitcherProjectSmartListCtrl() override;

    // Observed, not owned; null detaches.
    void SetBatchList(TorxBatchQueue* queue);
    // The controller owns the one running index; without a source no job runs.
    void SetRunningIndexSource(std::function<int()> runningIndex);
    // Call after the source's running index changed: lays the row heights and the gauge out
    // again (the row that stopped running shrinks, the running one grows).
    void SetRunningItem(int row);
    // The source's running index when it names a job the list has a row for, else -1.
    int GetRunningItem() const;
    // 0-100; values beyond are held at the ends.
    void SetProgress(int percent);
    // The selected jobs except the running one.
    void RemoveSelected();
    // What the row shows: a job deleted when done by its name alone, marked as temporary; any
    // other by its path as queued. Empty for a row that is no job.
    wxString GetJobText(int row) const;
    wxGauge* GetGauge() const { return m_Gauge; }
    wxMenu* GetContextMenu() const { return m_ContextMenu.get(); }
    // 0 until the list could measure its text.
    int GetTextHeight() const { return m_TextHeight; }

protected:
    int GetItemHeight(int row, int layoutWidth) override;
    void DrawItem(wxGraphicsContext& context, int row, const wxSize& size, const wxRegion& clip) override;
    void OnLayoutWidthChanged() override;
    void OnRowsShifted(int start, int delta) override;
    void OnScrolled() override;
    void OnRowHeightChanged(int row) override;
    virtual void ShowContextMenu(wxContextMenuEvent& event);

private:
    bool IsQueueRow(int row) const;
    bool AnySelectedDeletesWhenDone() const;
    // change(job) returns whether it changed the job; the running job is left out unless
    // runningToo.
    void ChangeSelectedJobs(const std::function<bool(TorxBatchListItem&)>& change, bool runningToo);
    void EnsureTextHeight();
    void PlaceGauge();
    void SendOpenRequest();

    void OnCharKey(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnActivated(wxContextMenuEvent& event);
    void OnOpenCommand(wxCommandEvent& event);
    void OnRemoveCommand(wxCommandEvent& event);
    void OnSetDone(wxCommandEvent& event);
    void OnSetQueued(wxCommandEvent& event);
    void OnToggleDeleteWhenDone(wxCommandEvent& event);

    TorxBatchQueue* m_Queue = nullptr;
    std::unique_ptr<wxMenu> m_ContextMenu;
    std::function<int()> m_RunningIndex;
    wxGauge* m_Gauge = nullptr;
    wxFont m_TextFont;
    int m_TextHeight = 0;

    wxDECLARE_EVENT_TABLE();
};
