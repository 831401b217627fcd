// Rectangles on the canvas, both corners inclusive.
#include "ml_dib_rect.h"

#include <algorithm>

namespace seamweave
{
// Combines and compares rectangles through the minimum and maximum of their corners, without
// changing any input except the first argument of unite.
void unite(dib_rect& a, const dib_rect& b)
{
    a = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool intersect(const dib_rect& a, const dib_rect& b, dib_rect& c)
{
    // Strict comparisons, because corners are inclusive: {0, 0, 4, 4} and {4, 4, 9, 9} meet in {4,
    // 4, 4, 4}.
    if (b.x1 < a.x0 || a.x1 < b.x0 || b.y1 < a.y0 || a.y1 < b.y0)
        return false;
    c = {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    return true;
}

dib_rect intersection(const dib_rect& a, const dib_rect& b)
{
    dib_rect common = empty_rect;
    intersect(a, b, common);
    return common;
}

bool inside(const dib_rect& a, const dib_rect& b)
{
    return a.x0 >= b.x0 && a.x1 <= b.x1 && a.y0 >= b.y0 && a.y1 <= b.y1;
}
}
