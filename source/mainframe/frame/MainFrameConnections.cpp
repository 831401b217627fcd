// MainFrame's connections made at run time: the bitmap collection's events, the data unit's
// notifications, file drops, the output file's drag handle, the thumbnail strip and the keys
// that delete selected points or images.
#include "MainFrame.h"

#include "TbqFileDropTarget.h"
#include "TbqMessageBoxes.h"
#include "TbqWindowControls.h"
#include "TorxDataUnit.h"
#include "TorxOutputFileCheck.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TvkExtNotebook.h"

#include <wx/dnd.h>
#include <wx/utils.h>

#include <initializer_list>

namespace
{
constexpr int kOutputFileTextId = 10174;
constexpr int kOutputIconId = 10325;
constexpr int kThumbnailStripId = 10045;
constexpr int kSourceImagesPageId = 10006;
constexpr int kSourceImagesGridId = 10191;
constexpr std::initializer_list<int> kControlPointKeyWindows{10112, 10113, 10117};

// Delete or Backspace with neither Ctrl nor Alt: Shift does not matter.
bool IsDeleteKey(const wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    return (key == WXK_DELETE || key == WXK_BACK) && !event.ControlDown() && !event.AltDown();
}

// Dropping files on the frame is off while its own drag runs, whatever ends the drag.
class DropPause
{
public:
    explicit DropPause(wxWindow* window) : m_Window(window) { EnableFileDrop(m_Window, false); }
    ~DropPause() { EnableFileDrop(m_Window, true); }
    DropPause(const DropPause&) = delete;
    DropPause& operator=(const DropPause&) = delete;

private:
    wxWindow* m_Window;
};
} // namespace

void MainFrame::ConnectSources()
{
    TorxProjectBitmapCollection& bitmaps = m_DataUnit->GetBitmaps();
    bitmaps.Bind(orxEVT_BITMAPCOLLECTION_PREVIEW_REFRESH, &MainFrame::OnPreviewRefresh, this);
    bitmaps.Bind(orxEVT_BITMAPCOLLECTION_ERROR, &MainFrame::OnCollectionError, this);
    m_DataUnit->GetProjectStateCallbacks().Add(&MainFrame::OnProjectState, this);
    m_SourcesConnected = true;
}

void MainFrame::DisconnectSources()
{
    if (!m_SourcesConnected)
        return;
    m_SourcesConnected = false;
    m_DataUnit->GetProjectStateCallbacks().Remove(&MainFrame::OnProjectState, this);
    TorxProjectBitmapCollection& bitmaps = m_DataUnit->GetBitmaps();
    bitmaps.Unbind(orxEVT_BITMAPCOLLECTION_PREVIEW_REFRESH, &MainFrame::OnPreviewRefresh, this);
    bitmaps.Unbind(orxEVT_BITMAPCOLLECTION_ERROR, &MainFrame::OnCollectionError, this);
}

void MainFrame::OnProjectState(void* frame, int)
{
    // The modified flag or the file name changed: both are in the title, and the default output
    // file follows the project file. The output texts' refresh reads the output file text again
    // unless it holds a name still being typed, which the first change of a typed name sets off.
    auto* self = static_cast<MainFrame*>(frame);
    self->RequestUpdate(UpdateKindTitle);
    self->RequestUpdate(UpdateKindOutputFileTexts);
}

void MainFrame::ConnectFrameHandlers()
{
    if (wxWindow* text = FindWindow(kOutputFileTextId))
        text->Bind(wxEVT_KILL_FOCUS, &MainFrame::OnOutputFileKillFocus, this);
    m_DropTarget = InstallFileDropTarget(this, &MainFrame::OnFilesDropped, this);
    if (wxWindow* icon = FindWindow(kOutputIconId))
        icon->Bind(wxEVT_LEFT_DOWN, &MainFrame::OnOutputIconMouseDown, this);
    ConnectOptionsCommands();
    ConnectAssistantCommands();
    ConnectOutputCommands();
    ConnectFileCommands();
    ConnectImageCommands();
    ConnectOptimizerCommands();
    ConnectControlPointCommands();
    ConnectUpdateCheck();
    ConnectToolsCommands();
}

void MainFrame::ConnectPageHandlers()
{
    if (wxWindow* strip = FindWindow(kThumbnailStripId))
    {
        ConnectAllControlEvents(strip, wxEventHandler(MainFrame::OnThumbnailMouse), this);
        strip->SetCursor(wxCursor(wxCURSOR_HAND));
    }
    for (int id : kControlPointKeyWindows)
    {
        if (wxWindow* window = FindWindow(id))
            window->Bind(wxEVT_CHAR, &MainFrame::OnControlPointKey, this);
    }
    if (wxWindow* grid = FindWindow(kSourceImagesGridId))
        grid->Bind(wxEVT_CHAR, &MainFrame::OnSourceImagesKey, this);
}

void MainFrame::OnOutputFileKillFocus(wxFocusEvent& event)
{
    m_DataUnit->GetProject().FixOutputFileExtension();
    event.Skip();
}

void MainFrame::OnOutputIconMouseDown(wxMouseEvent&)
{
    const wxString path = m_DataUnit->GetOutputFilePath();
    CheckOutputFileExists(path);
    wxFileDataObject data;
    data.AddFile(path);
    DropPause pause(this);
    if (m_OutputDragRunner)
    {
        m_OutputDragRunner(data);
        return;
    }
    wxDropSource source(data, this);
    source.DoDragDrop(wxDrag_CopyOnly);
}

void MainFrame::OnThumbnailMouse(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN)
    {
        if (auto* notebook = dynamic_cast<wxBookCtrlBase*>(FindWindow(kMainNotebookId)))
        {
            for (size_t page = 0; page < notebook->GetPageCount(); ++page)
            {
                if (notebook->GetPage(page)->GetId() == kSourceImagesPageId)
                    notebook->SetSelection(page);
            }
        }
    }
    event.Skip();
}

void MainFrame::OnFilesDropped(wxCommandEvent&)
{
    Raise();
    wxPoint point;
    wxArrayString files;
    m_DropTarget->GetDrop(point, files);
    // A dropped project replaces this one as Open does: what is still typed is taken first.
    if (CommitPendingEdits())
        m_DataUnit->OpenDroppedFiles(files);
}

void MainFrame::OnControlPointKey(wxKeyEvent& event)
{
    if (!IsDeleteKey(event))
    {
        event.Skip();
        return;
    }
    // Only points that the page shows are deleted.
    RestrictSelectionToPair();
    m_DataUnit->DeleteSelectedControlPoints();
}

void MainFrame::OnSourceImagesKey(wxKeyEvent& event)
{
    if (IsDeleteKey(event))
        m_DataUnit->RemoveImages(m_Updater->GetSelectedImages());
    else
        event.Skip();
}

void MainFrame::OnToolWindowActivate(wxActivateEvent& event)
{
    event.Skip();
}

void MainFrame::OnPreviewRefresh(wxThreadEvent& event)
{
    RequestUpdate(UpdateKindAll);
    event.Skip();
}

void MainFrame::OnCollectionError(wxThreadEvent& event)
{
    m_PendingErrors.push_back(event.GetString());
    event.Skip();
    // Errors already queued behind this one are taken first, so that they share one box.
    if (m_ShowingErrors || m_ErrorsScheduled)
        return;
    m_ErrorsScheduled = true;
    CallAfter([this] {
        m_ErrorsScheduled = false;
        ShowPendingErrors();
    });
}

void MainFrame::ShowPendingErrors()
{
    // Errors that arrive while the box is up join the next one; one box at a time.
    m_ShowingErrors = true;
    try
    {
        while (!m_PendingErrors.empty())
        {
            wxString text;
            for (const wxString& message : m_PendingErrors)
                text += (text.empty() ? wxString() : wxString("\n\n")) + message;
            m_PendingErrors.clear();
            ShowErrorMessage(text);
        }
    }
    catch (...)
    {
        m_ShowingErrors = false;
        throw;
    }
    m_ShowingErrors = false;
}
