// The bitmap viewer's geometry as pure functions of its state.
#include "TvkScrollBoxGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
// How far from an edge of the rectangle a press still takes that edge.
constexpr int kHandleTolerance = 3;
// The gap between the magnifier box and its target.
constexpr int kLoupeGap = 8;

// Restores left <= right and top <= bottom after a turn has swapped the two corners.
TvkCorners Ordered(const wxRealPoint& a, const wxRealPoint& b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Floors each edge by itself and takes the size as the difference, so rectangles that share an
// edge still meet after rounding. Floor also rounds negative values down: -0.5 becomes -1, not 0.
wxRect FlooredRect(const TvkCorners& c)
{
    const int left = static_cast<int>(std::floor(c.left));
    const int top = static_cast<int>(std::floor(c.top));
    return {left, top, static_cast<int>(std::floor(c.right)) - left, static_cast<int>(std::floor(c.bottom)) - top};
}

// 0 before the band, 1 at its start edge, 2 inside, 3 at its end edge, 0 beyond; tested from
// the start edge, so the start wins on a narrow band.
int HandleClass(int q, int start, int extent)
{
    // With start 10 and extent 20, 7 to 13 gives 1, 14 to 26 gives 2 and 27 to 33 gives 3. With
    // extent 4 nothing is left for 2: 7 to 13 gives 1 and 14 to 17 gives 3.
    if (q < start - kHandleTolerance)
        return 0;
    if (q <= start + kHandleTolerance)
        return 1;
    if (q < start + extent - kHandleTolerance)
        return 2;
    if (q <= start + extent + kHandleTolerance)
        return 3;
    return 0;
}

TvkRectangleHit CircleHit(const wxRect& r, const wxPoint& q)
{
    const double cx = r.x + r.width / 2.0;
    const double cy = r.y + r.height / 2.0;
    const double radius = std::abs(r.width) / 2.0;
    const double d = std::hypot(q.x - cx, q.y - cy);
    // The exact centre always moves the circle. Without that test a circle of radius 2 could not
    // be moved at all, since no point lies more than 3 inside its outline.
    if (d == 0 || d - radius < -kHandleTolerance)
        return {9, wxCURSOR_SIZING};
    if (d - radius > kHandleTolerance)
        return {0, wxCURSOR_NONE};
    // Counter-clockwise from the right, with the screen's y axis turned upwards.
    const double a = std::atan2(cy - q.y, q.x - cx) * 180.0 / M_PI;
    // Each handle owns a sector of 45 degrees centred on its direction. The left one straddles the
    // jump from 180 to -180, hence the absolute value; the tests after it run upwards and rely on
    // their order. A point straight above the centre has angle 90 and gives 2.
    if (std::abs(a) > 157.5)
        return {1, wxCURSOR_SIZEWE};
    if (a < -112.5)
        return {6, wxCURSOR_SIZENESW};
    if (a < -67.5)
        return {4, wxCURSOR_SIZENS};
    if (a < -22.5)
        return {8, wxCURSOR_SIZENWSE};
    if (a < 22.5)
        return {3, wxCURSOR_SIZEWE};
    if (a < 67.5)
        return {7, wxCURSOR_SIZENESW};
    if (a < 112.5)
        return {2, wxCURSOR_SIZENS};
    return {5, wxCURSOR_SIZENWSE};
}
}

// Width and height are those of the unturned bitmap. For a 4 x 3 bitmap, turn 1 takes the top-left
// corner (0, 0) to (3, 0), the top right of the turned 3 x 4 picture.
wxRealPoint RotatePoint(const wxRealPoint& p, double width, double height, int rotation)
{
    switch (rotation)
    {
    case 1:
        return {height - p.y, p.x};
    case 2:
        return {width - p.x, height - p.y};
    case 3:
        return {p.y, width - p.x};
    default:
        return p;
    }
}

wxRealPoint UnrotatePoint(const wxRealPoint& p, double width, double height, int rotation)
{
    // The inverse of turn r is turn 4 - r of the turned picture, whose sides swap for odd r.
    const bool odd = rotation % 2 != 0;
    // For a 4 x 3 bitmap and turn 1, the point (3, 0) goes through turn 3 with size 3 x 4 and
    // comes back as (0, 0). The final remainder maps turn 0 to itself.
    return RotatePoint(p, odd ? height : width, odd ? width : height, (4 - rotation) % 4);
}

wxRealPoint RotateVector(const wxRealPoint& v, int rotation)
{
    // With a size of zero just the swap and the signs remain: turn 1 makes (1, 0), rightwards,
    // into (0, 1), downwards.
    return RotatePoint(v, 0, 0, rotation);
}

wxRealPoint UnrotateVector(const wxRealPoint& v, int rotation)
{
    return RotatePoint(v, 0, 0, (4 - rotation) % 4);
}

TvkCorners RotateCorners(const TvkCorners& c, double width, double height, int rotation)
{
    // Written out rather than ordered corner by corner, so that edge moves (which need not
    // be ordered) turn as well.
    switch (rotation)
    {
    case 1:
        // Each new edge is taken from the old edge that lands there: after a clockwise turn the
        // old bottom is on the left and the old left is on top.
        return {height - c.bottom, c.left, height - c.top, c.right};
    case 2:
        return {width - c.right, height - c.bottom, width - c.left, height - c.top};
    case 3:
        return {c.top, width - c.right, c.bottom, width - c.left};
    default:
        return c;
    }
}

double ZoomScale(double v, int zoom)
{
    if (zoom >= 2)
        return v * zoom;
    if (zoom <= -2)
        return v / -zoom;
    return v;
}

double ZoomUnscale(double v, int zoom)
{
    // Flipping the sign turns enlarging into reducing and back: 12 at zoom 3 becomes ZoomScale(12,
    // -3), which is 4. Codes -1 to 1 pass through unchanged.
    return ZoomScale(v, zoom <= -2 || zoom >= 2 ? -zoom : zoom);
}

wxPoint TvkScrollBoxGeometry::OriginOffset() const
{
    wxPoint offset(margin, margin);
    if (rectangleMode == 0)
        return offset;
    // The half pixels put the outline on pixel centres, as in HitTestRectangle. This method turns
    // and scales by itself because BitmapToVirtual calls it and would recurse without end.
    const TvkCorners corners{rectangle.x + 0.5, rectangle.y + 0.5, rectangle.x + 0.5 + rectangle.width,
                             rectangle.y + 0.5 + rectangle.height};
    const TvkCorners turned = RotateCorners(corners, width, height, rotation);
    const int left = static_cast<int>(std::floor(ZoomScale(turned.left, zoom)));
    const int top = static_cast<int>(std::floor(ZoomScale(turned.top, zoom)));
    // With x = -5, zoom 2, no turn and margin 10, left is floor(-4.5 * 2) = -9 and the offset
    // becomes 19, which puts the rectangle's left edge at 10, just inside the margin.
    if (left < 0)
        offset.x -= left;
    if (top < 0)
        offset.y -= top;
    return offset;
}

wxRealPoint TvkScrollBoxGeometry::BitmapToVirtual(const wxRealPoint& p) const
{
    // The order is turn, zoom, offset; VirtualToBitmap undoes the steps in reverse. A change to
    // one needs the same change in the other.
    const wxRealPoint turned = RotatePoint(p, width, height, rotation);
    const wxPoint offset = OriginOffset();
    return {ZoomScale(turned.x, zoom) + offset.x, ZoomScale(turned.y, zoom) + offset.y};
}

wxRealPoint TvkScrollBoxGeometry::VirtualToBitmap(const wxRealPoint& v) const
{
    const wxPoint offset = OriginOffset();
    return UnrotatePoint({ZoomUnscale(v.x - offset.x, zoom), ZoomUnscale(v.y - offset.y, zoom)}, width, height,
                         rotation);
}

TvkCorners TvkScrollBoxGeometry::BitmapRectToVirtual(const TvkCorners& c) const
{
    // Two opposite corners are enough, because quarter turns keep the sides parallel to the axes.
    return Ordered(BitmapToVirtual({c.left, c.top}), BitmapToVirtual({c.right, c.bottom}));
}

wxPoint TvkScrollBoxGeometry::PixelToCanvas(const wxPoint& pixel) const
{
    // Mapping the centre keeps the result inside the pixel's own square under every turn. At zoom
    // 4 with margin 10 and no turn, pixel 3 covers 22 to 25 and maps to 24.
    const wxRealPoint v = BitmapToVirtual({pixel.x + 0.5, pixel.y + 0.5});
    return {static_cast<int>(std::floor(v.x)), static_cast<int>(std::floor(v.y))};
}

wxPoint TvkScrollBoxGeometry::CanvasToPixel(const wxRealPoint& v) const
{
    const wxRealPoint p = VirtualToBitmap(v);
    // Not clipped to the bitmap: at zoom 1, margin 10 and no turn, position 9 gives pixel -1. A
    // cast without floor would give 0.
    return {static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))};
}

wxSize TvkScrollBoxGeometry::CanvasSize() const
{
    wxRect area(0, 0, width, height);
    if (rectangleMode != 0)
    {
        const int left = std::min(area.x, rectangle.x);
        const int top = std::min(area.y, rectangle.y);
        // GetRight and GetBottom name the last pixel inside, so 1 is added to get the edge beyond
        // it.
        const int right = std::max(area.GetRight() + 1, rectangle.x + rectangle.width);
        const int bottom = std::max(area.GetBottom() + 1, rectangle.y + rectangle.height);
        area = wxRect(left, top, right - left, bottom - top);
    }
    // The corner of the area that the turn brings to the lower right.
    const double left = area.x + 0.5;
    const double top = area.y + 0.5;
    const double right = area.x + area.width + 0.5;
    const double bottom = area.y + area.height + 0.5;
    // Indexed by the turn. Turn 1, for example, brings the top-right corner to the lower right, so
    // it takes right and top.
    static constexpr bool kRightSide[4] = {true, true, false, false};
    static constexpr bool kBottomSide[4] = {true, false, false, true};
    const wxRealPoint corner(kRightSide[rotation & 3] ? right : left, kBottomSide[rotation & 3] ? bottom : top);
    const wxRealPoint c = BitmapToVirtual(corner);
    // BitmapToVirtual has already added the margin on the near side; this adds the far one. A
    // bitmap 100 wide at zoom 1 with margin 10 gives 110.5, then 120.
    return {margin + static_cast<int>(c.x), margin + static_cast<int>(c.y)};
}

wxRect TvkScrollBoxGeometry::ImageArea() const
{
    return FlooredRect(BitmapRectToVirtual({0, 0, static_cast<double>(width), static_cast<double>(height)}));
}

wxRect TvkScrollBoxGeometry::RectangleWindowRect() const
{
    const TvkCorners c = BitmapRectToVirtual({static_cast<double>(rectangle.x), static_cast<double>(rectangle.y),
                                              static_cast<double>(rectangle.x) + rectangle.width,
                                              static_cast<double>(rectangle.y) + rectangle.height});
    const int left = static_cast<int>(std::floor(c.left));
    const int top = static_cast<int>(std::floor(c.top));
    // Rounding outwards covers canvas pixels that are touched in part. At zoom -3 with margin 10,
    // x = 4 and width 4 span 11.33 to 12.67, which gives left 11 and width 2.
    return {left, top, static_cast<int>(std::ceil(c.right)) - left, static_cast<int>(std::ceil(c.bottom)) - top};
}

TvkRectangleHit TvkScrollBoxGeometry::HitTestRectangle(const wxPoint& q) const
{
    if (rectangleMode == 0)
        return {};
    const wxRect r = FlooredRect(BitmapRectToVirtual({rectangle.x + 0.5, rectangle.y + 0.5,
                                                      rectangle.x + rectangle.width + 0.5,
                                                      rectangle.y + rectangle.height + 0.5}));
    if (rectangleMode == 2)
        return CircleHit(r, q);
    // The classes refer to edges as seen on the canvas, after the turn, so handle 1 is the left
    // edge on screen. EditRectangle turns the moves back to the bitmap.
    const int column = HandleClass(q.x, r.x, r.width);
    const int row = HandleClass(q.y, r.y, r.height);
    if (row == 0 || column == 0)
        return {};
    static constexpr TvkRectangleHit kHandles[3][3] = {
        {{5, wxCURSOR_SIZENWSE}, {2, wxCURSOR_SIZENS}, {7, wxCURSOR_SIZENESW}},
        {{1, wxCURSOR_SIZEWE}, {9, wxCURSOR_SIZING}, {3, wxCURSOR_SIZEWE}},
        {{6, wxCURSOR_SIZENESW}, {4, wxCURSOR_SIZENS}, {8, wxCURSOR_SIZENWSE}},
    };
    // Class 0 was ruled out above, so the indices run from 0 to 2. The top row with the right
    // column gives 7, the top-right handle.
    return kHandles[row - 1][column - 1];
}

wxSize FitRoom(const wxSize& windowSize, int margin)
{
    return windowSize - wxSize(2 * margin + 4, 2 * margin + 4);
}

int FitZoom(const wxSize& windowSize, int margin, int width, int height, int rotation)
{
    const wxSize room = FitRoom(windowSize, margin);
    const double availableWidth = room.x;
    const double availableHeight = room.y;
    const bool odd = rotation % 2 != 0;
    const double shownWidth = odd ? height : width;
    const double shownHeight = odd ? width : height;
    const double sx = availableWidth < shownWidth && shownWidth > 0 ? availableWidth / shownWidth : 1.0;
    const double sy = availableHeight < shownHeight && shownHeight > 0 ? availableHeight / shownHeight : 1.0;
    // In a window smaller than its margins the room is zero or negative. The lower bound keeps the
    // division below valid and stops the result at -20.
    const double s = std::max(std::min(sx, sy), 0.05);
    // Rounding up makes sure the picture fits: 1000 pixels in a room of 300 give 3.33, so 4, and
    // 250 pixels; a divisor of 3 would need 333. A scale of 1 gives -1, which is returned as zoom
    // 1.
    const int n = -static_cast<int>(std::ceil(1.0 / s));
    return n < -1 ? n : 1;
}

namespace
{
// Moves one edge of the rectangle by d. A circle keeps its bounds square: a corner drag also
// moves the opposite edge by -d and the crossing edges (first, second) by d apart, a side drag
// moves the crossing edges by d / 2 each; sign orients the crossing pair.
void MoveEdge(double& edge, double& opposite, double& first, double& second, double d, int sign, bool circle,
              bool corner)
{
    edge += d;
    if (!circle)
        return;
    if (corner)
        opposite -= d;
    // Dragging a circle's right side by 4 moves the top by -2 and the bottom by 2, so both sides
    // grow by 4 and the left edge stays.
    const double cross = corner ? sign * d : sign * d / 2;
    first += cross;
    second -= cross;
}
}

wxRect EditRectangle(const wxRect& start, int handle, double dx, double dy, bool circle, int rotation, int zoom)
{
    // These are moves of the four edges, not positions. A corner handle passes two of the tests
    // below, one for each axis, and in circle mode the second call adds to the edges the first has
    // moved.
    double l = 0, t = 0, r = 0, b = 0;
    const bool corner = handle >= 5 && handle <= 8;
    if (handle == 1 || handle == 5 || handle == 6)
        MoveEdge(l, r, t, b, dx, 1, circle, corner);
    if (handle == 3 || handle == 7 || handle == 8)
        MoveEdge(r, l, t, b, dx, -1, circle, corner);
    if (handle == 2 || handle == 5 || handle == 7)
        MoveEdge(t, b, l, r, dy, 1, circle, corner);
    if (handle == 4 || handle == 6 || handle == 8)
        MoveEdge(b, t, l, r, dy, -1, circle, corner);
    if (handle == 9)
    {
        // Equal moves on opposite edges floor to the same value, so the size stays unchanged.
        l = r = dx;
        t = b = dy;
    }
    // The window's edge moves as bitmap directions: turned back without size, then unzoomed.
    const TvkCorners moves = RotateCorners({l, t, r, b}, 0, 0, (4 - rotation) % 4);
    const TvkCorners scaled{ZoomUnscale(moves.left, zoom), ZoomUnscale(moves.top, zoom),
                            ZoomUnscale(moves.right, zoom), ZoomUnscale(moves.bottom, zoom)};
    // The position takes the left and top moves, the size the difference between opposite moves.
    // Dragging the right edge by 10 at zoom 4 with no turn gives 2.5, so the width grows by 2.
    const wxRect delta = FlooredRect(scaled);
    wxRect result(start.x + delta.x, start.y + delta.y, start.width + delta.width, start.height + delta.height);
    // Flooring can pull the sides apart: a right drag of 2 at zoom 4 adds 0 to the width, but the
    // crossing moves -0.25 and 0.25 floor to -1 and 0 and add 1 to the height.
    if (circle)
        result.height = result.width;
    if (result.width <= 0)
    {
        // Must precede the reset to 1, as it needs the negative width. With x = 10 and width 4,
        // moving the right edge by -10 gives width -6, so x becomes 7, midway between 10 and 4.
        result.x += result.width / 2;
        result.width = 1;
    }
    if (result.height <= 0)
    {
        result.y += result.height / 2;
        result.height = 1;
    }
    return result;
}

wxRect PlaceLabel(const wxPoint& p, const wxSize& labelSize, const wxRect& area)
{
    // A point exactly in the middle gets its label on the left, and by the same test on the next
    // line, above.
    const int x = p.x - area.x < area.x + area.width - p.x ? p.x + 4 : p.x - labelSize.x - 5;
    const int y = p.y - area.y < area.y + area.height - p.y ? p.y + 4 : p.y - labelSize.y - 5;
    return {x, y, labelSize.x, labelSize.y};
}

wxRealPoint TvkLoupeGeometry::Centre() const
{
    return {box.x + 0.5 + box.width * 0.5, box.y + 0.5 + box.height * 0.5};
}

wxRealPoint TvkLoupeGeometry::BitmapToLoupe(const wxRealPoint& p) const
{
    // Taking the offset from the target pixel's centre first lets the turn work without the
    // bitmap's size. At zoom 9 with no turn, a point one pixel to the right lands 9 to the right
    // of the box centre.
    const wxRealPoint v = RotateVector({p.x - (target.x + 0.5), p.y - (target.y + 0.5)}, rotation);
    const wxRealPoint m = Centre();
    return {m.x + ZoomScale(v.x, zoom), m.y + ZoomScale(v.y, zoom)};
}

wxRealPoint TvkLoupeGeometry::LoupeToBitmap(const wxRealPoint& q) const
{
    // Undoes BitmapToLoupe backwards: box centre, zoom, turn, then target.
    const wxRealPoint m = Centre();
    const wxRealPoint v = UnrotateVector({ZoomUnscale(q.x - m.x, zoom), ZoomUnscale(q.y - m.y, zoom)}, rotation);
    return {target.x + 0.5 + v.x, target.y + 0.5 + v.y};
}

TvkCorners TvkLoupeGeometry::BitmapRectToLoupe(const TvkCorners& c) const
{
    return Ordered(BitmapToLoupe({c.left, c.top}), BitmapToLoupe({c.right, c.bottom}));
}

TvkCorners TvkLoupeGeometry::LoupeRectToBitmap(const TvkCorners& c) const
{
    return Ordered(LoupeToBitmap({c.left, c.top}), LoupeToBitmap({c.right, c.bottom}));
}

wxPoint PlaceLoupeBox(const wxPoint& p, const wxSize& boxSize, const wxRect& visible, bool& left, bool& above)
{
    const int roomLeft = p.x - boxSize.x - visible.x - kLoupeGap;
    const int roomRight = visible.x + visible.width - boxSize.x - p.x - kLoupeGap;
    // While both sides have room the caller's flag stands, so the box does not jump as the target
    // moves; the caller must therefore keep both flags between calls. In a visible width of 400
    // from 0, a box 150 wide at p.x = 100 has -58 on the left and 142 on the right, so it goes
    // right, to 108. If neither side fits, the roomier one is taken, and a tie goes right.
    if (roomLeft <= 0 || roomRight <= 0)
        left = roomRight < roomLeft;
    const int roomAbove = p.y - boxSize.y - visible.y - kLoupeGap;
    const int roomBelow = visible.y + visible.height - boxSize.y - p.y - kLoupeGap;
    if (roomAbove <= 0 || roomBelow <= 0)
        above = roomBelow < roomAbove;
    return {left ? p.x - boxSize.x - kLoupeGap : p.x + kLoupeGap, above ? p.y - boxSize.y - kLoupeGap : p.y + kLoupeGap};
}
