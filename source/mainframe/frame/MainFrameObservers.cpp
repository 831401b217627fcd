// MainFrame as the observer of its viewers, tab bars and tool windows. The control-point and
// crop pages answer most of these; until they exist the frame answers with nothing.
#include "MainFrame.h"

#include "TbqLockableObservable.h"
#include "TorxImagePanes.h"
#include "TorxDataUnit.h"
#include "TorxProject.h"
#include "TvkBitmapScrollBox.h"
#include "TvkwxTabBar.h"

#include <wx/statusbr.h>

namespace
{
constexpr int kCropViewerId = 10101;
constexpr int kLeftViewerId = 10113;

// The control points joining the two shown images, in project order.
std::vector<TorxControlPoint*> PairPoints(TorxProject& project, int left, int right)
{
    std::vector<TorxControlPoint*> points;
    for (const auto& point : project.controlPoints)
    {
        if ((point->image1 == left && point->image2 == right) || (point->image1 == right && point->image2 == left))
            points.push_back(point.get());
    }
    return points;
}

int SideOf(TvkBitmapScrollBox* viewer)
{
    return viewer->GetId() == kLeftViewerId ? 0 : 1;
}
} // namespace

int MainFrame::GetPointCount(TvkBitmapScrollBox* viewer)
{
    if (viewer->GetId() == kCropViewerId)
        return 0;
    TorxProject& project = m_DataUnit->GetProject();
    TbqReadLocker lock(&project);
    const int count = int(PairPoints(project, m_Shown.leftImage, m_Shown.rightImage).size());
    return count + (m_PendingPoint.exists && m_PendingPoint.side == SideOf(viewer) ? 1 : 0);
}

void MainFrame::SetPointPosition(TvkBitmapScrollBox* viewer, int index, const wxPoint& pixel)
{
    const int side = SideOf(viewer);
    TorxProject& project = m_DataUnit->GetProject();
    std::vector<TorxControlPoint*> points;
    {
        TbqReadLocker lock(&project);
        points = PairPoints(project, m_Shown.leftImage, m_Shown.rightImage);
    }
    if (index == int(points.size()))
    {
        if (m_PendingPoint.exists && m_PendingPoint.side == side)
        {
            m_PendingPoint.x = pixel.x;
            m_PendingPoint.y = pixel.y;
        }
        return;
    }
    if (index < 0 || index >= int(points.size()))
        return;
    // The end on this viewer's side is the one in the image the viewer shows.
    const int image = side == 0 ? m_Shown.leftImage : m_Shown.rightImage;
    TbqUpdateLocker lock(&project);
    TorxControlPoint& point = *points[index];
    if (point.image1 == image)
    {
        point.x1 = pixel.x;
        point.y1 = pixel.y;
    }
    else
    {
        point.x2 = pixel.x;
        point.y2 = pixel.y;
    }
}

void MainFrame::OnPixelInfo(TvkBitmapScrollBox* viewer, int, const wxString& text)
{
    if (viewer->GetId() == kCropViewerId || !m_OptionFlags.showPixelStatus)
        return;
    if (wxStatusBar* status = GetStatusBar())
        status->SetStatusText(text, 0);
}

void MainFrame::OnTabSelected(TvkwxTabBar* bar)
{
    const int pane = PaneOfTabBar(bar->GetId());
    if (pane >= 0)
        ShowImageInPane(pane, bar->GetSelection(), false);
    RequestUpdate(UpdateKindAll);
}

wxString MainFrame::GetTabLabel(TvkwxTabBar*, int index, bool& highlight)
{
    highlight = false;
    return wxString::Format("%d", index);
}

void MainFrame::OnNumericalTransformRequested(TPanoramaEditor*)
{
    m_NumericalTransformFrame->Show();
    m_NumericalTransformFrame->Raise();
}

// The slots below belong to the pages' commands.
void MainFrame::GetPoint(TvkBitmapScrollBox*, int, TvkBitmapScrollBoxPoint&) {}
void MainFrame::GetSelectedPoints(TvkBitmapScrollBox*, std::set<int>&) {}
void MainFrame::OnClick(TvkBitmapScrollBox*, const wxPoint&, bool, int&) {}
void MainFrame::OnNotify(TvkBitmapScrollBox*, int) {}
void MainFrame::SetSelectedPoints(TvkBitmapScrollBox*, const std::set<int>&) {}
void MainFrame::OnViewChanged(TvkBitmapScrollBox*) {}
void MainFrame::OnPointClicked(TvkBitmapScrollBox*, int) {}
void MainFrame::OnPointDragged(TvkBitmapScrollBox*, int) {}
void MainFrame::OnMouseInsideChanged(TvkBitmapScrollBox*) {}
void MainFrame::OnGoToControlPoint(int) {}
void MainFrame::OnShowImagePair(int, int, const std::vector<int>&) {}
// The editor's command states and activation are ignored.
void MainFrame::OnCommandStateChanged(TPanoramaEditor*) {}
void MainFrame::OnActivated(TPanoramaEditor*) {}
