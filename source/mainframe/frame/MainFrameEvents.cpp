// MainFrame's frame-level handlers: close, activation, size, menu highlight, page change,
// iconising, the deferred updates and the small commands of the static event table.
#include "MainFrame.h"

#include "ProfilerFrame.h"
#include "TbqBalloon.h"
#include "TbqConfig.h"
#include "TbqLockableObservable.h"
#include "TbqMessageBoxes.h"
#include "TbqUndoHandler.h"
#include "TbqWindowControls.h"
#include "TorxDataUnit.h"
#include "TorxMainFrameAccelerators.h"
#include "TorxProject.h"
#include "TorxToolBitmaps.h"
#include "TorxZoomChoices.h"
#include "TvkException.h"
#include "TvkExtNotebook.h"
#include "TvkwxStaticHtml.h"

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/thread.h>

#include <utility>

namespace
{
// Window events are turned into calls on m_DataUnit, m_Updater and m_Updates, with little state
// kept in the frame itself. RequestUpdate passes a kind of refresh to m_Updates, and the
// orxEVT_MAINFRAME_UPDATE event is dispatched by that same object. Closing goes through
// PrepareClose first, so an abort there can stop the close before the window position is saved.
// Iconizing and restoring form a pair that shares m_Iconized and m_DisabledWhileIconized.
constexpr int kUndoId = 10397;
constexpr int kRedoId = 10398;
constexpr int kRotateLeftId = 10051;
constexpr int kRotateRightId = 10052;
constexpr int kUseExifLensId = 10054;
constexpr int kExposureStatusId = 10536;
constexpr int kControlPointZoomId = 10108;
constexpr int kAssistantPageId = 10005;
constexpr int kFocusedButtonId = 10324;
constexpr int kBalloonMilliseconds = 10000;
// The build stops if the library gives wxID_EXIT another value, so the number and the name cannot
// drift apart.
static_assert(wxID_EXIT == 5006);

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
    EVT_CLOSE(MainFrame::OnClose)
    EVT_ACTIVATE(MainFrame::OnActivate)
    EVT_SIZE(MainFrame::OnSize)
    EVT_MENU_HIGHLIGHT_ALL(MainFrame::OnMenuHighlight)
    EVT_NOTEBOOK_PAGE_CHANGED(kMainNotebookId, MainFrame::OnPageChanged)
    EVT_ICONIZE(MainFrame::OnIconize)
    EVT_COMMAND(wxID_ANY, orxEVT_MAINFRAME_UPDATE, MainFrame::OnDeferredUpdate)
    EVT_MENU(wxID_EXIT, MainFrame::OnExit)
    EVT_MENU(kUndoId, MainFrame::OnUndo)
    EVT_MENU(kRedoId, MainFrame::OnRedo)
    EVT_MENU(kRotateLeftId, MainFrame::OnRotatePanoramaLeft)
    EVT_MENU(kRotateRightId, MainFrame::OnRotatePanoramaRight)
    EVT_CHECKBOX(kUseExifLensId, MainFrame::OnUseExifLensCheck)
    EVT_CHECKBOX(10640, MainFrame::OnRequestFullUpdate)
    EVT_CHECKBOX(10641, MainFrame::OnRequestFullUpdate)
    EVT_CHECKBOX(10645, MainFrame::OnRequestFullUpdate)
wxEND_EVENT_TABLE()
// clang-format on

void MainFrame::RequestUpdate(int kind)
{
    // At shutdown nothing is left to refresh.
    if (wxTheApp && m_Updates)
        m_Updates->Request(kind);
}

// On the main thread the work has finished when this returns. From another thread it is only
// queued and runs later in the event loop, so the caller must not count on its result, and
// whatever it captures must live until then.
void MainFrame::OnUserInterfaceThread(std::function<void()> work)
{
    if (wxThread::IsMain())
        work();
    else
        CallAfter(std::move(work));
}

void MainFrame::OnDeferredUpdate(wxCommandEvent& event)
{
    m_Updates->Dispatch(event);
}

void MainFrame::UpdateAll()
{
    m_Updater->UpdateAll();
}

void MainFrame::SetCommandState(int id, bool setEnabled, bool enabled, bool setCheck, bool checked)
{
    m_Updater->SetCommandState(id, setEnabled, enabled, setCheck, checked);
}

wxBitmap MainFrame::LoadToolBitmap(const wxString& iconName)
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::LoadToolBitmap(iconName);
}

void MainFrame::BuildAcceleratorTable()
{
    std::vector<wxAcceleratorEntry> entries;
    // The list is a snapshot of the menu bar, so a later change of shortcuts needs another call.
    // With no menu bar the three tool windows get an empty list.
    if (const wxMenuBar* bar = GetMenuBar())
        entries = CollectForwardedAccelerators(*bar);
    InstallZoomAccelerators(*this);
    m_PanoramaEditor->SetAccelerators(entries);
    m_ControlPointsFrame->SetAccelerators(entries);
    m_NumericalTransformFrame->SetAccelerators(entries);
}

void MainFrame::QueueFilesToOpen(const std::vector<wxString>& files)
{
    // Files are appended, so several calls before the queue is served keep their order.
    // OpenQueuedFiles empties the queue when the requested update arrives.
    m_QueuedFiles.insert(m_QueuedFiles.end(), files.begin(), files.end());
    RequestUpdate(UpdateKindQueuedFiles);
}

void MainFrame::UpdateTitle()
{
    wxString title = m_DataUnit->GetTitleText();
    if (m_DataUnit->IsModified())
        title += " *";
    title += " - Orvex Pro";
    // An unchanged title is not set again, which spares the window a needless repaint of its
    // caption.
    if (title != GetTitle())
        SetTitle(title);
}

void MainFrame::EnsureShown()
{
    // The tool windows load their settings only when the frame goes from hidden to shown; a
    // repeated call leaves them as the user has placed them.
    if (IsShown())
        return;
    Show();
    m_ControlPointsFrame->LoadSettings();
    m_PanoramaEditor->LoadSettings();
    m_NumericalTransformFrame->LoadSettings();
}

void MainFrame::EnableToolWindows()
{
    // The list names its element type because pointers to different window classes could not
    // otherwise be deduced as one list. A null pointer is skipped.
    for (wxWindow* window : std::initializer_list<wxWindow*>{m_NumericalTransformFrame, m_PanoramaEditor,
                                                             m_ControlPointsFrame})
    {
        if (window)
            window->Enable();
    }
}

void MainFrame::RunStartupTasks()
{
    RestoreControlPointView();
    m_ControlPointsFrame->LoadSettings();
    m_PanoramaEditor->LoadSettings();
    m_NumericalTransformFrame->LoadSettings();
    Raise();
    LayoutRecursively(this);
    try
    {
        CheckCommandLineFiles();
    }
    catch (const TvkException& failure)
    {
        ShowErrorMessage(failure.GetMessage());
        // A failure while opening the files ends the start: focus and update check are skipped.
        // Close(false) still passes through OnClose, which may veto it.
        Close(false);
        return;
    }
    wxWindow* button = FindWindow(kFocusedButtonId);
    if (button && button->IsEnabled())
        button->SetFocus();
    RunAutomaticUpdateCheck();
}

void MainFrame::LayoutCurrentPage()
{
    FitListAreaToContent();
    auto* notebook = dynamic_cast<wxBookCtrlBase*>(FindWindow(kMainNotebookId));
    if (wxWindow* page = notebook ? notebook->GetCurrentPage() : nullptr)
        LayoutRecursively(page);
}

void MainFrame::PrepareClose()
{
    // This comes first because it can throw TvkAbort: at that point no settings have been written
    // and no window has been hidden.
    m_DataUnit->AskSaveChanges();
    m_ControlPointsFrame->SaveSettings();
    m_PanoramaEditor->SaveSettings();
    m_NumericalTransformFrame->SaveSettings();
    m_PanoramaEditor->Hide();
    m_ControlPointsFrame->Hide();
    m_NumericalTransformFrame->Hide();
    m_MemoryStatsFrame->Hide();
    ShowProfiler(nullptr, false);
    // Without the zoom control the stored value stays as it was.
    if (auto* zoom = dynamic_cast<wxChoice*>(FindWindow(kControlPointZoomId)))
        m_DataUnit->GetConfig().SetValue("CPZoom", TbqVariant(GetZoomFromChoice(zoom)));
}

void MainFrame::OnClose(wxCloseEvent& event)
{
    try
    {
        PrepareClose();
    }
    catch (const TvkAbort&)
    {
        // The user kept the project: the frame stays as it was, and nothing is reported.
        if (event.CanVeto())
        {
            // Only a close that can be vetoed stops here. A forced one goes on after the abort,
            // saves the position and lets the frame be destroyed.
            event.Veto();
            return;
        }
    }
    m_FormPos.Save();
    // Skipping hands the event to the default handler, which destroys the frame; without it the
    // window would stay open.
    event.Skip();
}

void MainFrame::OnActivate(wxActivateEvent& event)
{
    if (event.GetActive())
        ShowUpdateCheckResult();
    // The default handler must still see activation, as it gives the focus back to the child that
    // had it.
    event.Skip();
}

void MainFrame::OnSize(wxSizeEvent& event)
{
    // Size events can arrive before the control exists, hence the test. The text is laid out 100
    // pixels narrower than the frame: 1200 gives 1100.
    if (auto* status = dynamic_cast<TvkwxStaticHtml*>(FindWindow(kExposureStatusId)))
        status->SetLayoutWidth(event.GetSize().GetWidth() - 100);
    RequestUpdate(UpdateKindControlPointTabs);
    event.Skip();
}

void MainFrame::OnMenuHighlight(wxMenuEvent& event)
{
    // This event comes for each item the pointer passes, so the throttle decides when the template
    // list is worth building again.
    if (m_TemplateThrottle->ShouldRebuild())
    {
        RebuildTemplateMenu();
    }
    event.Skip();
}

void MainFrame::SetTemplateMenuClock(std::function<std::uint64_t()> clock)
{
    // The new throttle starts afresh and keeps nothing of what the old one remembered.
    m_TemplateThrottle = std::make_unique<TorxTemplateMenuThrottle>(std::move(clock));
}

void MainFrame::OnPageChanged(wxBookCtrlEvent& event)
{
    // Adding pages while the frame is being built can raise this event before the other controls
    // exist.
    if (!m_FullyCreated)
        return;
    auto* notebook = dynamic_cast<wxBookCtrlBase*>(event.GetEventObject());
    // A selection of -1 means no page; the balloon code then gets wxID_ANY, which matches no real
    // page.
    wxWindow* page = notebook && event.GetSelection() >= 0 ? notebook->GetPage(event.GetSelection()) : nullptr;
    ShowBalloonOnPageChange(page ? page->GetId() : wxID_ANY);
    RequestUpdate(UpdateKindAll);
    // The page may have changed while out of sight: the control-point area, for one, holds
    // more in an advanced project.
    if (page)
        LayoutCurrentPage();
}

void MainFrame::ShowBalloonOnPageChange(int page)
{
    if (!m_Balloon)
        return;
    bool show = false;
    if (m_DataUnit->GetConfig().GetValue("ShowBalloons").AsBool())
    {
        TorxProject& project = m_DataUnit->GetProject();
        // The lock covers just the reading of the project flag and is released before the balloon
        // is shown.
        TbqReadLocker lock(&project);
        show = project.simpleProject && !m_BalloonShown && page != kAssistantPageId;
    }
    if (show)
    {
        m_Balloon->ShowFor(kBalloonMilliseconds);
        // Once shown, the balloon is not brought up again by this method, and the next page change
        // takes the other branch and hides it.
        m_BalloonShown = true;
    }
    else
        m_Balloon->Hide();
}

void MainFrame::OnIconize(wxIconizeEvent& event)
{
    // The event tells the new state: a window manager need not have changed it yet.
    const bool iconized = event.IsIconized();
    // A repeated event with the same state is ignored, so the children are not disabled twice and
    // the list of what to restore is not filled again.
    if (iconized != m_Iconized)
    {
        m_Iconized = iconized;
        if (iconized)
            DisableChildWindows(this, m_DisabledWhileIconized);
        else
        {
            RestoreChildWindows(this, m_DisabledWhileIconized);
            m_DisabledWhileIconized.clear();
            Raise();
        }
    }
    event.Skip();
}

void MainFrame::OnExit(wxCommandEvent&)
{
    // False lets OnClose veto, so leaving by the menu asks about unsaved changes just as closing
    // the window does.
    Close(false);
}

void MainFrame::OnUndo(wxCommandEvent&)
{
    m_DataUnit->GetUndoHandler().Undo();
}

void MainFrame::OnRedo(wxCommandEvent&)
{
    m_DataUnit->GetUndoHandler().Redo();
}

void MainFrame::OnRotatePanoramaLeft(wxCommandEvent&)
{
    m_DataUnit->RotatePanorama(90);
}

void MainFrame::OnRotatePanoramaRight(wxCommandEvent&)
{
    m_DataUnit->RotatePanorama(-90);
}

void MainFrame::OnUseExifLensCheck(wxCommandEvent& event)
{
    // Clearing the box never loads a lens. The event travels on to further handlers only when the
    // box is ticked and the load succeeds.
    if (event.IsChecked() && m_DataUnit->LoadLensFromExif(this, true))
        event.Skip();
}

void MainFrame::OnRequestFullUpdate(wxCommandEvent&)
{
    RequestUpdate(UpdateKindAll);
}
