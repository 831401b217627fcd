// MainFrame as the observer of its viewers, tab bars and tool windows. The control-point and
// crop pages answer most of these; until they exist the frame answers with nothing.
#include "MainFrame.h"

#include "TorxImagePanes.h"
#include "TvkBitmapScrollBox.h"
#include "TvkwxTabBar.h"

#include <wx/statusbr.h>

namespace
{
constexpr int kCropViewerId = 10101;

// Viewers are told apart by window id alone: whatever is not the crop viewer counts as a points
// viewer, so a further viewer would need its own test here.
bool IsPointsViewer(const TvkBitmapScrollBox* viewer)
{
    return viewer->GetId() != kCropViewerId;
}
} // namespace

int MainFrame::GetPointCount(TvkBitmapScrollBox* viewer)
{
    // The crop viewer has no control points, so it is told zero.
    return IsPointsViewer(viewer) ? GetPointsViewerPointCount(viewer) : 0;
}

void MainFrame::GetPoint(TvkBitmapScrollBox* viewer, int index, TvkBitmapScrollBoxPoint& point)
{
    // For the crop viewer the point stays as the caller passed it in.
    if (IsPointsViewer(viewer))
        GetPointsViewerPoint(viewer, index, point);
}

void MainFrame::GetSelectedPoints(TvkBitmapScrollBox* viewer, std::set<int>& selected)
{
    if (IsPointsViewer(viewer))
        GetPointsViewerSelection(viewer, selected);
}

void MainFrame::OnClick(TvkBitmapScrollBox* viewer, const wxPoint& pixel, bool flag, int& index)
{
    // The index is left untouched when the click comes from the crop viewer or the flag is set;
    // only the remaining clicks may change it.
    if (IsPointsViewer(viewer) && !flag)
        OnPointsViewerClick(viewer, pixel, index);
}

void MainFrame::OnNotify(TvkBitmapScrollBox* viewer, int code)
{
    if (IsPointsViewer(viewer))
        OnPointsViewerNotify(code);
}

void MainFrame::SetPointPosition(TvkBitmapScrollBox* viewer, int index, const wxPoint& pixel)
{
    if (IsPointsViewer(viewer))
        MovePointsViewerPoint(viewer, index, pixel);
}

void MainFrame::SetSelectedPoints(TvkBitmapScrollBox* viewer, const std::set<int>& selected)
{
    if (IsPointsViewer(viewer))
        SetPointsViewerSelection(viewer, selected);
}

void MainFrame::OnViewChanged(TvkBitmapScrollBox* viewer)
{
    if (IsPointsViewer(viewer))
        OnPointsViewerChanged(viewer);
}

void MainFrame::OnPointClicked(TvkBitmapScrollBox* viewer, int)
{
    // The point's index is not needed, since the magnifiers are refreshed as a whole.
    if (IsPointsViewer(viewer))
        UpdateMagnifiers();
}

void MainFrame::OnPointDragged(TvkBitmapScrollBox* viewer, int index)
{
    if (IsPointsViewer(viewer))
        OnPointsViewerDragged(viewer, index);
}

void MainFrame::OnMouseInsideChanged(TvkBitmapScrollBox* viewer)
{
    if (IsPointsViewer(viewer))
        UpdateMagnifiers();
}

void MainFrame::OnPixelInfo(TvkBitmapScrollBox* viewer, int, const wxString& text)
{
    // The option is read on each call from the flags that LoadSaveSettings stores, so a change in
    // the options dialog applies from the next pixel on.
    if (!IsPointsViewer(viewer) || !m_OptionFlags.showPixelStatus)
        return;
    if (wxStatusBar* status = GetStatusBar())
        status->SetStatusText(text, 0);
}

void MainFrame::OnTabSelected(TvkwxTabBar* bar)
{
    // A negative pane means that the bar belongs to none of the image panes.
    const int pane = PaneOfTabBar(bar->GetId());
    // Without force, ShowImageInPane returns early if the pane already shows this image.
    if (pane >= 0)
        ShowImageInPane(pane, bar->GetSelection(), false);
    // Requested for every bar, also when no pane changed its image.
    RequestUpdate(UpdateKindAll);
}

void MainFrame::OnNumericalTransformRequested(TPanoramaEditor*)
{
    // Show does nothing for a frame that is already visible, so Raise is needed to bring it in
    // front of the others.
    m_NumericalTransformFrame->Show();
    m_NumericalTransformFrame->Raise();
}

// The editor's command states and activation are ignored.
void MainFrame::OnCommandStateChanged(TPanoramaEditor*) {}
void MainFrame::OnActivated(TPanoramaEditor*) {}
