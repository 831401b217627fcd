// Bringing a window rectangle onto one of the displays, and the displays' usable areas.
#include "TbqDisplayFit.h"

#include <wx/display.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace
{
constexpr std::int64_t kReachable = 40;

// Brings a 64-bit coordinate back to int, stopping at the ends of the range instead of wrapping.
int Saturate(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// One axis of the taskbar cut: start and extent of the area, start and end of the taskbar.
void CutEdge(std::int64_t& start, std::int64_t& extent, std::int64_t barStart, std::int64_t barEnd)
{
    // An area 0 to 1000 with a bar 0 to 50 becomes start 50, extent 950; a bar 950 to 1000 leaves
    // start 0, extent 950. A bar touching neither end cuts nothing.
    const std::int64_t end = start + extent;
    if (barStart <= start && barEnd > start)
    {
        extent -= barEnd - start;
        start = barEnd;
    }
    else if (barStart < end && barEnd >= end)
        extent = barStart - start;
}
}

wxRect SubtractTaskbarFromDisplay(const wxRect& area, const wxRect& taskbar)
{
    std::int64_t x = area.x, y = area.y, width = area.width, height = area.height;
    const std::int64_t barLeft = taskbar.x, barTop = taskbar.y;
    const std::int64_t barRight = barLeft + taskbar.width, barBottom = barTop + taskbar.height;
    // A bar spanning the full height stands at a side and cuts the width; one spanning the full
    // width cuts the height.
    if (barTop <= y && barBottom >= y + height)
        CutEdge(x, width, barLeft, barRight);
    if (barLeft <= x && barRight >= x + width)
        CutEdge(y, height, barTop, barBottom);
    return wxRect(Saturate(x), Saturate(y), Saturate(width), Saturate(height));
}

wxRect FitRectToAreas(const wxRect& rect, const std::vector<wxRect>& displays, const wxRect& taskbar)
{
    wxRect result = rect;
    std::optional<unsigned __int128> best;
    const std::int64_t x = rect.x, y = rect.y, width = rect.width;
    for (const wxRect& display : displays)
    {
        const wxRect a = SubtractTaskbarFromDisplay(display, taskbar);
        const std::int64_t top = a.y, bottom = std::int64_t{a.y} + a.height;
        const std::int64_t left = a.x, right = std::int64_t{a.x} + a.width;
        // The top edge stays at or below the area's top and at least 40 above its bottom: in an
        // area 0 to 1000, a y of 990 becomes 960.
        std::int64_t ny = std::max(y, top);
        if (ny > bottom - kReachable)
            ny = bottom - kReachable;
        // Sideways the window may hang out as long as 40 pixels reach in: 300 wide at x -290, with
        // the area starting at 0, it moves to -260.
        std::int64_t nx = x;
        if (x + width < left + kReachable)
            nx = left + kReachable - width;
        if (nx > right - kReachable)
            nx = right - kReachable;
        // Both moves stay below 2^34, so their squares and sum fit in 128 bits.
        const auto dx = static_cast<unsigned __int128>(nx > x ? nx - x : x - nx);
        const auto dy = static_cast<unsigned __int128>(ny > y ? ny - y : y - ny);
        const unsigned __int128 d = dx * dx + dy * dy;
        // The smallest move wins, and on a tie the earlier display. Without displays the rectangle
        // is returned unchanged.
        if (!best || d < *best)
        {
            best = d;
            result = wxRect(Saturate(nx), Saturate(ny), rect.width, rect.height);
        }
    }
    return result;
}

wxRect GetTaskbarRect()
{
    // An empty rectangle spans no area of positive size, so SubtractTaskbarFromDisplay leaves such
    // areas whole.
    return wxRect();
}

wxRect FitRectToDisplays(int x, int y, int width, int height)
{
    std::vector<wxRect> areas;
    for (unsigned int i = 0; i < wxDisplay::GetCount(); ++i)
        areas.push_back(wxDisplay(i).GetClientArea());
    return FitRectToAreas(wxRect(x, y, width, height), areas, GetTaskbarRect());
}
