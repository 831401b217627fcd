// MainFrame's three image panes: which image each shows, its bitmap, exposure, rotation and zoom,
// kept current when the bitmap collection loads a shown image.
#include "MainFrame.h"

#include "TorxBusyCounter.h"
#include "TorxControlPointListModel.h"
#include "TorxCropPageViewer.h"
#include "TorxDataUnit.h"
#include "TorxImagePanes.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxZoomChoices.h"
#include "TvkExtNotebook.h"
#include "TvkBitmapScrollBox.h"
#include "TvkwxTabBar.h"

#include <wx/choice.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace
{
constexpr int kCropPageId = 10009;
constexpr int kImageDisplayIds[] = {10045, 10191, 10119};

// Null stands both for a missing window and for one of another class, so callers need only one
// test.
template <class Window>
Window* FindIn(wxWindow& frame, int id)
{
    return dynamic_cast<Window*>(frame.FindWindow(id));
}

TvkBitmapScrollBox* ViewerOf(wxWindow& frame, int pane)
{
    return FindIn<TvkBitmapScrollBox>(frame, kImagePanes[pane].viewerId);
}

void RefreshControlPointTabs(wxWindow& frame)
{
    for (int pane : {kLeftPane, kRightPane})
    {
        if (auto* bar = FindIn<TvkwxTabBar>(frame, kImagePanes[pane].tabBarId))
            bar->RefreshTab(-1);
    }
}
} // namespace

// Makes an image the one shown in a pane and brings all that depends on it up to date: tab,
// bitmap, page contents, rotation tools and pair mapping.
void MainFrame::ShowImageInPane(int pane, int image, bool force)
{
    TorxBusyCounterScope busy(m_BusyCounter);
    TorxProject& project = m_DataUnit->GetProject();
    // Held to the end, so the image count cannot change between the clamping and the use of the
    // index. LoadPaneBitmap and the refreshers lock the project again, so the lock has to allow
    // nested reading by one thread.
    TbqReadLocker lock(&project);
    // Only the upper end is limited: with five images a request for 7 gives 4, and with an empty
    // project every request gives -1 or less, meaning no image.
    image = std::min(image, project.GetImageCount() - 1);
    // A reference into m_Shown, so the assignment further down changes the frame's own record.
    int& shown = ShownImageOf(m_Shown, pane);
    if (image == shown && !force)
        return;
    // When the call comes from OnTabSelected the bar already stands on this image and is left
    // alone.
    if (auto* bar = FindIn<TvkwxTabBar>(*this, kImagePanes[pane].tabBarId); bar && bar->GetSelection() != image)
        bar->SetSelection(image, false);
    // Must come before the calls below, which read the shown image from m_Shown rather than take
    // it as an argument.
    shown = image;
    LoadPaneBitmap(pane);
    if (pane == kCropPane)
    {
        RefreshCropPage(*this, project, m_Shown.cropImage, &m_Links);
    }
    else
    {
        // The list is filtered by the pair of images, so a change in either of the two panes sets
        // both again.
        if (m_ControlPointModel)
            m_ControlPointModel->SetFilter(m_Shown.leftImage, m_Shown.rightImage, -1);
        DropPendingPoint();
        RefreshControlPointTypeChoice();
        SelectControlPointType(0);
        RefreshControlPointTabs(*this);
    }
    RefreshRotationTools(-1);
    m_PairMapping.Invalidate();
    RequestUpdate(UpdateKindAll);
}

// Puts the shown image's bitmap into the pane's viewer, or an empty area if there is none. An
// index outside the project is treated as -1 and gives an area of size zero.
void MainFrame::LoadPaneBitmap(int pane)
{
    TorxProject& project = m_DataUnit->GetProject();
    int image = ShownImageOf(m_Shown, pane);
    wxSize size(0, 0);
    {
        // The size is copied here so that the bitmap is requested without this function's lock.
        TbqReadLocker lock(&project);
        if (image >= 0 && image < project.GetImageCount())
            size = wxSize(project.images[image]->width, project.images[image]->height);
        else
            image = -1;
    }
    if (TvkBitmapScrollBox* viewer = ViewerOf(*this, pane))
    {
        // The bitmap may still be empty for a valid image. The viewer then keeps the image's true
        // size, and OnSourceBitmapsChanged calls this function again when the source bitmap
        // changes.
        const TvkMemBitmap bitmap = image >= 0 ? m_DataUnit->GetBitmaps().GetSourceBitmap(image) : TvkMemBitmap();
        if (!bitmap.IsEmpty())
            viewer->SetBitmap(bitmap);
        else
            viewer->ClearBitmap(size);
    }
    RefreshDisplayMultipliers(image);
}

// Recomputes the colour multipliers of the panes that show the given image, or of all panes for
// -1. One image can be open in several panes, so the loop does not stop at the first match.
void MainFrame::RefreshDisplayMultipliers(int image)
{
    TorxProject& project = m_DataUnit->GetProject();
    TbqReadLocker lock(&project);
    for (int pane : {kLeftPane, kRightPane, kCropPane})
    {
        const int shown = ShownImageOf(m_Shown, pane);
        TvkBitmapScrollBox* viewer = ViewerOf(*this, pane);
        if (!viewer || shown < 0 || shown >= project.GetImageCount() || (image != -1 && shown != image))
            continue;
        TorxImage& source = *project.images[shown];
        TorxDisplayExposure exposure;
        exposure.projectExposure = project.wbExposure[2];
        exposure.projectRed = project.wbExposure[0];
        exposure.projectBlue = project.wbExposure[1];
        exposure.preview = project.hdrSettings.displayExposure;
        exposure.imageRed = source.exposureParams[0];
        exposure.imageBlue = source.exposureParams[1];
        exposure.imageExposure = source.exposureParams[3];
        const TorxDisplayMultipliers multipliers = ComputeDisplayMultipliers(exposure);
        viewer->SetDisplayMultipliers(multipliers.red, multipliers.green, multipliers.blue);
        viewer->SetApplyDisplayCurves(source.IsLinear());
    }
}

void MainFrame::RefreshRotationTools(int image)
{
    TorxProject& project = m_DataUnit->GetProject();
    TbqReadLocker lock(&project);
    // An image index of -1 again means all panes; otherwise only those showing that image are
    // touched.
    for (int pane : {kCropPane, kLeftPane, kRightPane})
    {
        const int shown = ShownImageOf(m_Shown, pane);
        if (image != -1 && shown != image)
            continue;
        const int tool = kImagePanes[pane].autoRotationToolId;
        if (shown < 0 || shown >= project.GetImageCount())
        {
            // A pane without an image shows its automatic rotation tool as ticked.
            SetCommandState(tool, false, false, true, true);
            continue;
        }
        TorxImage& source = *project.images[shown];
        // Rotation value 4 is the automatic setting. The turns given to the viewer below are
        // worked out from it together with the image's upright rotation.
        SetCommandState(tool, false, false, true, source.rotation == 4);
        if (TvkBitmapScrollBox* viewer = ViewerOf(*this, pane))
            viewer->SetRotation(ShownQuarterTurns(source.rotation, source.GetUprightRotation()), false);
    }
}

void MainFrame::OnImageFieldChanged(int image, int field)
{
    // Field ids are member offsets, the same in every image.
    static const TorxImage probe(nullptr);
    // Tells whether the changed field is one of those listed. kAllFields matches every list, so
    // all the blocks below run for it, while the id of crop alone runs only the second.
    const auto changed = [field](std::initializer_list<const void*> members) {
        return field == TorxImage::kAllFields || std::any_of(members.begin(), members.end(), [&](const void* member) {
                   return probe.GetFieldId(member) == field;
               });
    };
    if (changed({&probe.rotation, &probe.roll}))
        RefreshRotationTools(image);
    if (changed({&probe.crop}))
    {
        TorxProject& project = m_DataUnit->GetProject();
        // The crop factor shown on the lens page is read through the first image's crop.
        if (image <= 0)
            project.NotifyChanged(&project.lens.focalLengthMultiplier);
        if (image == -1 || image == m_Shown.cropImage)
            RefreshCropPage(*this, project, m_Shown.cropImage, &m_Links);
    }
    const auto& e = probe.exposureParams;
    // The red and blue balance and the exposure; flare does not change the display.
    if (changed({&e[0], &e[1], &e[3]}))
    {
        RefreshDisplayMultipliers(image);
        RefreshImageDisplays();
    }
}

void MainFrame::OnImageListChanged(bool wholeProject)
{
    TorxProject& project = m_DataUnit->GetProject();
    RefreshCropPage(*this, project, m_Shown.cropImage, &m_Links);
    RefreshRotationTools(-1);
    // The crop factor shown on the lens page is read through the first image.
    project.NotifyChanged(&project.lens.focalLengthMultiplier);
    RequestUpdate(UpdateKindVignettingGraph);
    RequestUpdate(UpdateKindResponseCurveGraph);
    // A changed list within the same project ends here; the rest is needed only when the project
    // as a whole was replaced.
    if (!wholeProject)
        return;
    ApplyDisplayCurves();
    RefreshDisplayMultipliers(-1);
    // A new project may bring another stitcher and output projection.
    RefreshStitcherChoice();
    BindCompressionFields();
    RequestUpdate(UpdateKindControlPointTabs);
}

void MainFrame::RefreshImageDisplays()
{
    for (int id : kImageDisplayIds)
    {
        if (wxWindow* window = FindWindow(id))
            window->Refresh();
    }
}

// Sets the viewers and then the choice's entry, for zooms that did not come from the choice
// itself, such as the wheel's. ApplyChoiceZoom does the viewers alone.
void MainFrame::SetZoomCode(int choiceId, int code)
{
    ApplyChoiceZoom(choiceId, code);
    if (auto* choice = FindIn<wxChoice>(*this, choiceId))
        SelectZoomInChoice(choice, code);
}

void MainFrame::ApplyChoiceZoom(int choiceId, int code)
{
    for (int pane : PanesOfZoomChoice(choiceId))
        ApplyZoomCode(ViewerOf(*this, pane), code);
}

void MainFrame::StepZoom(int choiceId, int direction)
{
    std::vector<int> zooms;
    for (int pane : PanesOfZoomChoice(choiceId))
    {
        if (TvkBitmapScrollBox* viewer = ViewerOf(*this, pane))
            zooms.push_back(viewer->GetZoom());
    }
    if (zooms.empty())
        return;
    // Two panes step from their common average, in whole numbers: 2 and 4 give 3, 2 and 3 give 2.
    // Zooms of opposite sign can meet at zero, as -2 and 2 do, and 0 and -1 are taken as 1 to give
    // the step a proper start.
    int zoom = zooms.size() > 1 ? (zooms[0] + zooms[1]) / 2 : zooms[0];
    if (zoom == 0 || zoom == -1)
        zoom = 1;
    SetZoomCode(choiceId, NextZoomStep(zoom, direction > 0));
}

int MainFrame::ActiveZoomChoice()
{
    auto* notebook = FindIn<TvkExtNotebook>(*this, kMainNotebookId);
    // Any page but the crop page, and also a missing notebook, leads to the choice of the points
    // page.
    return notebook && notebook->GetSelectedPageId() == kCropPageId ? kCropZoomChoiceId : kPointsZoomChoiceId;
}

bool MainFrame::OnWheel(TvkBitmapScrollBox* viewer, int kind, int delta, const wxPoint& pixel,
                        const wxPoint& clientPosition)
{
    // The choice follows the selected page, not the viewer, so on the points page both panes zoom.
    // The zoom has to be set before the scrolling below, which places the pixel at the new scale.
    const int choice = ActiveZoomChoice();
    if (kind == 1)
        SetZoomCode(choice, 0);
    else if (kind == 2)
        SetZoomCode(choice, 1);
    else
        StepZoom(choice, delta > 0 ? 1 : -1);
    // The bitmap pixel under the pointer stays under it.
    viewer->ScrollBitmapPointTo(pixel, clientPosition, true);
    return true;
}

void MainFrame::OnSourceBitmapsChanged(void* frame, int type, int first, int end, int)
{
    // The panes show source bitmaps only; the collection clips the range to the image list.
    if (type != TorxProjectBitmapCollection::Source)
        return;
    // The function is static, so the frame comes in as the untyped argument, which must have been
    // a MainFrame pointer.
    auto* self = static_cast<MainFrame*>(frame);
    for (int pane : {kLeftPane, kRightPane, kCropPane})
    {
        const int shown = ShownImageOf(self->m_Shown, pane);
        // The end is exclusive: a range from 2 to 4 reloads the panes showing image 2 or 3. A pane
        // without an image holds a negative index and stays out of any range that starts at 0.
        if (shown >= first && shown < end)
            self->LoadPaneBitmap(pane);
    }
}
