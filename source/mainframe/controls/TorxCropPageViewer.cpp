// The crop page's viewer and its size texts.
#include "TorxCropPageViewer.h"

#include "TbqLockableObservable.h"
#include "TbqWindowUtilities.h"
#include "TorxFrameControls.h"
#include "TorxImage.h"
#include "TorxProject.h"
#include "TvkBitmapScrollBox.h"

#include <wx/string.h>

// Brings the linked controls, the two size texts and the viewer's rectangle in line with one
// image, holding the project's read lock from start to end. The links are refreshed first, whether
// or not the index names an image; an index without one then clears the texts and returns early.
// Both size texts are written even when no viewer is found.
void RefreshCropPage(wxWindow& frame, TorxProject& project, int image, const TbqodControlLinkList* links)
{
    const TbqReadLocker read(&project);
    if (links != nullptr)
    {
        for (int id : kCropLinkIds)
        {
            if (TbqodControlLink* link = FindControlLinkById(*links, id))
                link->UpdateControl();
        }
    }
    // Null when the id is missing and also when the window is of another class, so each use below
    // checks it.
    auto* viewer = dynamic_cast<TvkBitmapScrollBox*>(FindChildWindowById(kCropViewerId, &frame));
    if (!project.IsImageIndex(image))
    {
        SetControlTextIfChanged(frame, kCropWidthTextId, wxString());
        SetControlTextIfChanged(frame, kCropHeightTextId, wxString());
        if (viewer != nullptr)
            viewer->SetRectangleMode(kCropViewerNoRectangle);
        return;
    }
    TorxImage& shown = *project.images[image];
    const TvkRect crop = shown.GetCropPixelRect();
    SetControlTextIfChanged(frame, kCropWidthTextId, wxString::Format("%d", crop.width));
    SetControlTextIfChanged(frame, kCropHeightTextId, wxString::Format("%d", crop.height));
    if (viewer != nullptr)
    {
        viewer->SetRectangle(wxRect(crop.x, crop.y, crop.width, crop.height));
        viewer->SetRectangleMode(shown.IsCircularFisheye() ? kCropViewerCircle : kCropViewerRectangle);
    }
}
