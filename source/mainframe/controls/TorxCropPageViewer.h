// The crop page's viewer and its size texts, shown for one image of the project.
#pragma once

#include "TbqodControlLinkList.h"

class TorxProject;
class wxWindow;

constexpr int kCropViewerId = 10101;
constexpr int kCropWidthTextId = 10059;
constexpr int kCropHeightTextId = 10066;

// Rectangle modes of the viewer: none, a rectangle, a circle.
constexpr int kCropViewerNoRectangle = 0;
constexpr int kCropViewerRectangle = 1;
constexpr int kCropViewerCircle = 2;

// The crop page's linked controls (the crop edges' texts among them), showing the image shown.
constexpr int kCropLinkIds[] = {10092, 10137, 10093, 10095, 10097};

// Under the project's read lock: the links of kCropLinkIds among links (when given) show their
// values again; then for a valid image, its crop in pixels into the viewer, width and height
// into the texts, and the circle mode for a circular fisheye, else the rectangle mode; for any
// other index the texts are emptied and the viewer shows no rectangle.
void RefreshCropPage(wxWindow& frame, TorxProject& project, int image, const TbqodControlLinkList* links = nullptr);
