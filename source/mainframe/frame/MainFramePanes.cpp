// MainFrame's image panes: which image the two control-point views and the crop view show, and
// the zoom of their zoom choices.
#include "MainFrame.h"

#include "TbqLockableObservable.h"
#include "TorxControlPointListModel.h"
#include "TorxCropPageViewer.h"
#include "TorxDataUnit.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxZoomChoices.h"
#include "TvkBitmapScrollBox.h"
#include "TvkExtNotebook.h"
#include "TvkwxTabBar.h"

#include <wx/choice.h>

#include <algorithm>

namespace
{
constexpr int kPaneViewerIds[] = {10113, 10117, 10101};
constexpr int kPaneTabBarIds[] = {10099, 10068, 10148};
constexpr int kCropZoomChoiceId = 10098;
constexpr int kPointsZoomChoiceId = 10108;
constexpr int kCropPageId = 10009;
} // namespace

void MainFrame::ShowImageInPane(int pane, int image, bool force)
{
    ++m_BusyCounter;
    struct Lower
    {
        int& counter;
        ~Lower() { --counter; }
    } lower{m_BusyCounter};
    TorxProject& project = m_DataUnit->GetProject();
    wxSize size;
    {
        TbqReadLocker lock(&project);
        image = std::min(image, project.GetImageCount() - 1);
        if (project.IsImageIndex(image))
            size = wxSize(project.images[image]->width, project.images[image]->height);
    }
    int* shown[] = {&m_Shown.leftImage, &m_Shown.rightImage, &m_Shown.cropImage};
    if (image == *shown[pane] && !force)
        return;
    if (auto* bar = dynamic_cast<TvkwxTabBar*>(FindWindow(kPaneTabBarIds[pane])); bar && bar->GetSelection() != image)
        bar->SetSelection(image, false);
    *shown[pane] = image;
    if (auto* viewer = dynamic_cast<TvkBitmapScrollBox*>(FindWindow(kPaneViewerIds[pane])))
    {
        TvkMemBitmap bitmap;
        if (image >= 0 && m_DataUnit->GetBitmaps().GetBitmap(TorxProjectBitmapCollection::Source, image, -1, bitmap))
            viewer->SetBitmap(bitmap);
        else
            viewer->ClearBitmap(size);
    }
    if (pane < 2)
    {
        m_ControlPointModel->SetFilter(m_Shown.leftImage, m_Shown.rightImage, -1);
        DropPendingPoint();
        RefreshControlPointTypeChoice();
        SelectControlPointType(0);
        for (int id : {kPaneTabBarIds[0], kPaneTabBarIds[1]})
        {
            if (auto* bar = dynamic_cast<TvkwxTabBar*>(FindWindow(id)))
                bar->RefreshTab(-1);
        }
    }
    else
        RefreshCropPage(*this, project, m_Shown.cropImage, &m_Links);
    m_PairMapping.Invalidate();
    RequestUpdate(UpdateKindAll);
}

void MainFrame::SetZoomCode(int choiceId, int code)
{
    if (auto* choice = dynamic_cast<wxChoice*>(FindWindow(choiceId)))
        SelectZoomInChoice(choice, code);
    for (int pane = 0; pane < 3; ++pane)
    {
        auto* viewer = dynamic_cast<TvkBitmapScrollBox*>(FindWindow(kPaneViewerIds[pane]));
        if (!viewer || (pane == 2) != (choiceId == kCropZoomChoiceId))
            continue;
        viewer->SetFitToWindow(code == 0);
        if (code != 0)
            viewer->SetZoom(code, true);
    }
}

void MainFrame::ZoomByWheel(TvkBitmapScrollBox* viewer, int kind, int delta, const wxPoint& pixel,
                            const wxPoint& clientPosition)
{
    auto* notebook = dynamic_cast<TvkExtNotebook*>(FindWindow(kMainNotebookId));
    const int choiceId =
        notebook && notebook->GetSelectedPageId() == kCropPageId ? kCropZoomChoiceId : kPointsZoomChoiceId;
    int code = kind == 2 ? 1 : 0;
    if (kind == 0)
    {
        auto* choice = dynamic_cast<wxChoice*>(FindWindow(choiceId));
        code = NextZoomStep(choice ? GetZoomFromChoice(choice) : 0, delta > 0);
    }
    SetZoomCode(choiceId, code);
    viewer->ScrollBitmapPointTo(pixel, clientPosition, true);
}
