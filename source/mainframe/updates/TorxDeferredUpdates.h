// The main window's deferred refreshes: requests of one kind merge until the posted event of
// that kind is dispatched, then the kind's routine runs (GUI thread only).
#pragma once

#include <wx/event.h>

#include <array>
#include <functional>
#include <mutex>
#include <set>

// Posted to the main window, the kind in the event's integer, the window as event object, id 0.
wxDECLARE_EVENT(orxEVT_MAINFRAME_UPDATE, wxCommandEvent);

enum MainFrameUpdateKind : int
{
    UpdateKindAll = 0,
    UpdateKindStartupTasks,
    UpdateKindOutputFileTexts,
    UpdateKindFileFormatTexts,
    UpdateKindTitle,
    UpdateKindLayoutCurrentPage,
    UpdateKindOptimizerChoices,
    UpdateKindExposureStatus,
    UpdateKindSelectionMenuLabels,
    UpdateKindVignettingGraph,
    UpdateKindResponseCurveGraph,
    UpdateKindAssistantStatus,
    UpdateKindControlPointTabs,
    UpdateKindQueuedFiles,
    UpdateKindCount
};

class TorxDeferredUpdates
{
public:
    // Events are posted to target (the frame), which routes them to Dispatch.
    explicit TorxDeferredUpdates(wxEvtHandler& target);
    TorxDeferredUpdates(const TorxDeferredUpdates&) = delete;
    TorxDeferredUpdates& operator=(const TorxDeferredUpdates&) = delete;

    // The routine of kind; an empty one does nothing. Kinds outside the table are ignored.
    void SetRoutine(int kind, std::function<void()> routine);
    // Nothing during shutdown (no application object) or while kind is pending; otherwise
    // kind becomes pending and one event is posted for it. Any thread may ask: the project's
    // listeners run on the thread of whoever changed the project.
    void Request(int kind);
    // The event's kind leaves the pending set before its routine runs, so that the routine
    // may request its own kind anew; a kind outside the table does nothing more.
    void Dispatch(const wxCommandEvent& event);

private:
    wxEvtHandler& m_Target;
    std::mutex m_PendingLock;
    std::set<int> m_Pending;
    std::array<std::function<void()>, UpdateKindCount> m_Routines;
};
