// The panorama editor window: the fast blend of the editor's preview collection, the numerical
// transform and viewer tools and staying on top.
#include "TPanoramaEditor.h"

#include "MPanoramaEditorObserver.h"
#include "TbqConfig.h"
#include "TbqEmbeddedPictures.h"
#include "TbqMenuUtilities.h"
#include "TbqViewerApps.h"
#include "TorxDataUnit.h"
#include "TorxHelpTexts.h"
#include "TorxPanoramaInViewer.h"
#include "TorxProject.h"
#include "TorxTranslateUtf8.h"
#include "TvkBitmapScrollBox.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"

#include <wx/sizer.h>
#include <wx/toolbar.h>

wxIMPLEMENT_DYNAMIC_CLASS(TPanoramaEditor, wxFrame);

namespace
{
// Wraps the loader, which fills a bitmap passed to it, so that a picture can stand directly in an
// AddTool call.
wxBitmap Picture(const char* name)
{
    wxBitmap bitmap;
    LoadEmbeddedPNG(name, bitmap);
    return bitmap;
}
}

// The steps depend on each other: the frame must exist before its controls, and the controls
// before the canvas size event can be bound. The data unit is used at once, so it may not be null
// here, unlike in the default constructor.
TPanoramaEditor::TPanoramaEditor(wxFrame* parent, TorxDataUnit* dataUnit, long style) : m_DataUnit(dataUnit)
{
    Create(parent, wxID_ANY, TranslateUtf8("全景图编辑器"), wxDefaultPosition, wxSize(600, 400),
           wxDEFAULT_FRAME_STYLE | wxFRAME_NO_TASKBAR | style, "TPanoramaEditor");
    CreateControls();
    m_FormPos.Attach(this, &m_DataUnit->GetConfig(), "PanoramaEditor", true, true);
    m_DataUnit->GetBitmaps().Bind(orxEVT_BITMAPCOLLECTION_PREVIEW_REFRESH, &TPanoramaEditor::OnPreviewRefresh, this);
    // A new blend is told to the collection's observers, not by the refresh event.
    m_DataUnit->GetBitmaps().AddObserver(this, &TPanoramaEditor::OnBitmapsChanged, true);
    // The canvas's own size event: the frame's comes before its sizer has placed the canvas.
    m_Canvas->Bind(wxEVT_SIZE, &TPanoramaEditor::OnCanvasSize, this);
    Bind(wxEVT_ACTIVATE, &TPanoramaEditor::OnActivate, this);
    Bind(wxEVT_TOOL, &TPanoramaEditor::OnTransform, this, kPanoramaEditorTransformToolId);
    Bind(wxEVT_TOOL, &TPanoramaEditor::OnShowInViewer, this, kPanoramaEditorViewerToolId);
    Bind(wxEVT_TOOL, &TPanoramaEditor::OnStayOnTop, this, kPanoramaEditorOnTopToolId);
    m_Accelerators.Attach(this, {kPanoramaEditorTransformToolId, kPanoramaEditorViewerToolId, kPanoramaEditorOnTopToolId});
}

// Undoes the two registrations made with the collection, which lives on in the data unit and would
// otherwise call into a destroyed window. Both calls must name the same method and object as the
// constructor did.
TPanoramaEditor::~TPanoramaEditor()
{
    // An editor made by class name has no data unit and registered nothing.
    if (!m_DataUnit)
        return;
    m_DataUnit->GetBitmaps().RemoveObserver(this, &TPanoramaEditor::OnBitmapsChanged);
    m_DataUnit->GetBitmaps().Unbind(orxEVT_BITMAPCOLLECTION_PREVIEW_REFRESH, &TPanoramaEditor::OnPreviewRefresh, this);
}

void TPanoramaEditor::CreateControls()
{
    m_ToolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
    m_ToolBar->AddTool(kPanoramaEditorTransformToolId, wxString(), Picture("tools_numericaltransform.png"));
    m_ToolBar->AddTool(kPanoramaEditorViewerToolId, wxString(), Picture("preview.png"));
    // A check tool, because OnStayOnTop reads the new state from the event's IsChecked.
    m_ToolBar->AddCheckTool(kPanoramaEditorOnTopToolId, wxString(), Picture("alwaysontop.png"));
    m_ToolBar->Realize();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_Canvas = new TvkBitmapScrollBox(this, wxID_ANY);
    m_Canvas->SetFitToWindow(true);
    sizer->Add(m_Canvas, 1, wxEXPAND);
    SetSizer(sizer);
}

void TPanoramaEditor::SaveSettings()
{
    m_FormPos.Save();
}

void TPanoramaEditor::LoadSettings()
{
    m_FormPos.Restore();
}

// Activation catches up on what was ignored while inactive: refreshes are dropped then, not
// stored, so the blend is fetched anew. Deactivating leaves the last picture on the canvas.
void TPanoramaEditor::SetActive(bool active)
{
    m_Active = active;
    if (!m_Active)
        return;
    // The room goes first, so that the collection knows the canvas size before its blend is asked
    // for.
    HandCanvasRoom();
    RefreshPreview();
}

void TPanoramaEditor::ShowHelpBalloon(bool)
{
}

void TPanoramaEditor::ApplyDisplaySettings()
{
    // The option is read on each call, so a changed "ToolTipMode" takes effect the next time this
    // runs.
    ApplyHelpTexts(this, {m_ToolBar}, GetPanoramaEditorHelpTexts(),
                   m_DataUnit->GetConfig().GetValue("ToolTipMode").AsInt());
}

void TPanoramaEditor::SetAccelerators(const std::vector<wxAcceleratorEntry>& entries)
{
    m_Accelerators.Set(entries);
}

// Fetches the present blend and fits it to the canvas. When there is none, or an empty one, the
// canvas keeps what it showed before instead of going blank.
void TPanoramaEditor::RefreshPreview()
{
    TvkMemBitmap blend;
    if (m_DataUnit->GetBitmaps().GetBitmap(TorxProjectBitmapCollection::Blended, 0, kPreviewCollection, blend) &&
        !blend.IsEmpty())
    {
        m_Canvas->SetBitmap(blend);
        m_Canvas->ZoomToFit();
    }
}

void TPanoramaEditor::HandCanvasRoom()
{
    // A canvas without room in either direction tells the collection nothing, so the last usable
    // size stays in force; 600 by 0, for example, is not passed on.
    const wxSize room = m_Canvas->GetFitRoom();
    if (room.x > 0 && room.y > 0)
        m_DataUnit->SetEditorPreviewSize(room.x, room.y);
}

// Static because the collection calls a plain function with the pointer given at registration;
// that pointer is the editor itself.
void TPanoramaEditor::OnBitmapsChanged(void* editor, int bitmapType, int, int, int collection)
{
    auto* self = static_cast<TPanoramaEditor*>(editor);
    // The collection reports other bitmap types and preview collections here too; only a new blend
    // of the editor's own collection is worth a redraw.
    if (bitmapType == TorxProjectBitmapCollection::Blended && collection == kPreviewCollection && self->m_Active)
        self->RefreshPreview();
}

void TPanoramaEditor::OnPreviewRefresh(wxThreadEvent& event)
{
    // Other windows follow the same refresh.
    event.Skip();
    if (m_Active)
        RefreshPreview();
}

void TPanoramaEditor::OnCanvasSize(wxSizeEvent& event)
{
    // The canvas fits its bitmap to its new size itself.
    event.Skip();
    HandCanvasRoom();
}

// The editor opens no transform window itself; without an observer the tool does nothing.
void TPanoramaEditor::OnTransform(wxCommandEvent&)
{
    if (m_Observer)
        m_Observer->OnNumericalTransformRequested(this);
}

// Shows the current blend in a viewer together with the projection and field of view it needs.
// Without a blend it returns before any setting is read.
void TPanoramaEditor::OnShowInViewer(wxCommandEvent&)
{
    TvkMemBitmap blend;
    if (!m_DataUnit->GetBitmaps().GetBitmap(TorxProjectBitmapCollection::Blended, 0, kPreviewCollection, blend) ||
        blend.IsEmpty())
        return;
    int projection;
    double hfov;
    {
        // The lock covers just the two output settings. The inner block releases it before the
        // viewer is started, so the project is not held during that work.
        TorxProject& project = m_DataUnit->GetProject();
        TbqReadLocker lock(&project);
        projection = project.outputSettings.projection;
        hfov = project.outputSettings.hfov;
    }
    TbqViewerApps viewers;
    m_DataUnit->GetViewerApps(viewers);
    // A copy, so that the quality the file is written with stays off the collection's record.
    TvkMemBitmap copy;
    copy.CopyPixelsFrom(&blend);
    ShowPanoramaInViewer(viewers, copy, projection, hfov, nullptr);
}

void TPanoramaEditor::OnStayOnTop(wxCommandEvent& event)
{
    // Only the one style bit changes and the frame's other styles are kept: checked adds
    // wxSTAY_ON_TOP, unchecked masks it out. The observer hears of it after the style is set, so
    // it finds the new state.
    const long style = GetWindowStyleFlag();
    SetWindowStyleFlag(event.IsChecked() ? style | wxSTAY_ON_TOP : style & ~wxSTAY_ON_TOP);
    if (m_Observer)
        m_Observer->OnCommandStateChanged(this);
}

void TPanoramaEditor::OnActivate(wxActivateEvent& event)
{
    event.Skip();
    // The event also comes when the window loses activation; that is not reported.
    if (event.GetActive() && m_Observer)
        m_Observer->OnActivated(this);
}
