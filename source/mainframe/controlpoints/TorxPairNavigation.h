// Which images the two control-point views show after a navigation: stepping through the pairs,
// a pair asked for by the control-point window, a control point to go to, and the shown images
// after images were inserted or removed.
#pragma once

#include <vector>

// index + step wrapped into [0, count - 1]; count > 0.
int WrapImageIndex(int index, int step, int count);

struct TorxShownPair
{
    int left = -1;
    int right = -1;
    // The pane last used for a single image is the right one.
    bool lastRight = false;
};

// The control-point window asks for image a (and b, or one of the listed partners): a goes
// where it or a listed partner is already shown, else to the pane not used last. With no list,
// a and b go left and right when b is an image, else a goes to the pane not used last unless shown.
TorxShownPair PlaceImagePair(const TorxShownPair& shown, int a, int b, const std::vector<int>& images);

// Whether the control point between images 1 and 2 is shown with image 1 on the right, so that
// an image already shown keeps its side.
bool IsPointShownSwapped(int image1, int image2, const TorxShownPair& shown);

// A view's image after structure event 0 (all changed), 1 (image inserted at a) or 3 (image a
// removed) with count images now (-1 without images); force tells that the view must show it
// afresh.
int RemapShownImage(int event, int a, int count, int shown, bool& force);
