/*
 * Computes which image goes in which pane from indices alone, without touching a view. Each
 * function returns its result and leaves the shown pair as it was; the caller stores it.
 */
#include "TorxPairNavigation.h"

#include <algorithm>

int WrapImageIndex(int index, int step, int count)
{
    // The remainder keeps the dividend's sign: 0 - 1 with count 5 gives -1, adding 5 gives 4.
    return ((index + step) % count + count) % count;
}

TorxShownPair PlaceImagePair(const TorxShownPair& shown, int a, int b, const std::vector<int>& images)
{
    TorxShownPair result = shown;
    if (a < 0 && b < 0)
        return result;
    if (images.empty() && b >= 0)
    {
        result.left = a;
        result.right = b;
        return result;
    }
    bool right = !shown.lastRight;
    if (!images.empty())
    {
        if (a == shown.left || a == shown.right)
            right = a != shown.left;
        else
        {
            // The first listed image that is shown gives up its pane: with 0 and 1 shown, a = 3
            // and the list {7, 0}, 3 replaces 0 on the left.
            const auto partner = std::find_if(images.begin(), images.end(),
                                              [&](int image) { return image == shown.left || image == shown.right; });
            if (partner != images.end())
                right = *partner != shown.left;
        }
    }
    else if (a == shown.left || a == shown.right)
        return result;
    (right ? result.right : result.left) = a;
    result.lastRight = right;
    return result;
}

bool IsPointShownSwapped(int image1, int image2, const TorxShownPair& shown)
{
    return image1 != image2 && (image1 == shown.right || image2 == shown.left);
}

int RemapShownImage(int event, int a, int count, int shown, bool& force)
{
    force = false;
    switch (event)
    {
    case 0:
        return count > 0 ? std::clamp(shown, 0, count - 1) : -1;
    // An image at a itself moved up too, so the view keeps its picture.
    case 1:
        return shown >= a ? shown + 1 : shown;
    case 3:
        if (shown > a)
            return shown - 1;
        if (shown < a)
            return shown;
        // The next image moves into the removed one's place, or the last one when none follows.
        force = true;
        return shown < count ? shown : count - 1;
    default:
        return shown;
    }
}
