// The crop page's edge routines over the pixel rectangle of the image shown.
#include "TorxCropLinkCallbacks.h"

#include "TorxProject.h"

namespace
{
// Reads and writes the crop edges and the own-crop flag of one image. Getter and setter lock the
// project first and then look the image up through the index the user data points to, so a changed
// index takes effect at the next call. The setter turns the pixel rectangle into edges, lets
// MoveEdge shift one of them, and stores the result as position and size again.
TorxImage* ShownImage(void* userData, TorxProject& project)
{
    const int index = *static_cast<const int*>(userData);
    return project.IsImageIndex(index) ? project.images[index].get() : nullptr;
}

// right and bottom lie one past the last pixel: x 10 and width 100 give right 110.
struct Edges
{
    int left, top, right, bottom;
};

Edges MoveEdge(Edges e, int id, int value, bool circle)
{
    const int width = e.right - e.left;
    if (id == kCropLeftTextId || id == kCropRightTextId)
    {
        if (id == kCropLeftTextId)
        {
            // An edge moved past its opposite pushes that one along: with left 10 and right 110, a
            // left of 200 gives 200 and 201.
            e.right = value < e.right ? e.right : value + 1;
            e.left = value;
        }
        else
        {
            e.left = e.left < value ? e.left : value - 1;
            e.right = value;
        }
        if (circle)
        {
            // The new width becomes the height around the old vertical centre: 0 to 100 with a new
            // width of 60 gives 20 to 80.
            e.top = (e.top + e.bottom - (e.right - e.left)) / 2;
            e.bottom = e.top + (e.right - e.left);
        }
    }
    else if (id == kCropTopTextId)
    {
        // For a circle the whole square shifts vertically and keeps its size; left and right stay.
        e.bottom = circle ? value + width : (value < e.bottom ? e.bottom : value + 1);
        e.top = value;
    }
    else if (id == kCropBottomTextId)
    {
        e.top = circle ? value - width : (e.top < value ? e.top : value - 1);
        e.bottom = value;
    }
    return e;
}
} // namespace

void GetCropField(void* userData, int userValue, TbqLockableObservable* object, int& value)
{
    auto& project = *static_cast<TorxProject*>(object);
    TbqReadLocker lock(&project);
    value = 0;
    TorxImage* image = ShownImage(userData, project);
    if (!image)
        return;
    if (userValue == kOwnCropCheckId)
    {
        value = image->ownCrop ? 1 : 0;
        return;
    }
    const TvkRect r = image->GetCropPixelRect();
    const Edges edges{r.x, r.y, r.x + r.width, r.y + r.height};
    switch (userValue)
    {
    case kCropLeftTextId: value = edges.left; break;
    case kCropTopTextId: value = edges.top; break;
    case kCropRightTextId: value = edges.right; break;
    case kCropBottomTextId: value = edges.bottom; break;
    default: break;
    }
}

bool SetCropField(void* userData, int userValue, TbqLockableObservable* object, int value, wxString&)
{
    auto& project = *static_cast<TorxProject*>(object);
    TbqUpdateLocker lock(&project);
    TorxImage* image = ShownImage(userData, project);
    if (!image)
        return true;
    if (userValue == kOwnCropCheckId)
    {
        image->SetBool(&image->ownCrop, value != 0);
        return true;
    }
    const TvkRect r = image->GetCropPixelRect();
    const Edges e = MoveEdge({r.x, r.y, r.x + r.width, r.y + r.height}, userValue, value, image->IsCircularFisheye());
    image->SetCropPixelRect(TvkRect{e.left, e.top, e.right - e.left, e.bottom - e.top});
    return true;
}
