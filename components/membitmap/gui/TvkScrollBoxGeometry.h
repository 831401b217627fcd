// The bitmap viewer's geometry as pure functions of its state: quarter turns, zoom scaling,
// the bitmap-to-canvas mapping, the fit zoom, the rectangle's handles and edits, point labels
// and the magnifier's mapping and placement.
#pragma once

#include <wx/gdicmn.h>

// Quarter turn r (0 to 3, clockwise on the screen) of a point of a width x height bitmap.
wxRealPoint RotatePoint(const wxRealPoint& p, double width, double height, int rotation);
// The inverse turn, for a point of the turned picture; width and height are the bitmap's.
wxRealPoint UnrotatePoint(const wxRealPoint& p, double width, double height, int rotation);
// A pure direction turned without size, and back.
wxRealPoint RotateVector(const wxRealPoint& v, int rotation);
wxRealPoint UnrotateVector(const wxRealPoint& v, int rotation);

// Corners (left, top, right, bottom) of a rectangle, kept ordered by every turn.
struct TvkCorners
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};
TvkCorners RotateCorners(const TvkCorners& c, double width, double height, int rotation);

// Zoom n >= 2 multiplies by n, -n <= -2 divides by n, any other zoom leaves the value.
double ZoomScale(double v, int zoom);
double ZoomUnscale(double v, int zoom);

// Handle codes of the rectangle: 0 none, 1 left, 2 top, 3 right, 4 bottom, 5 top-left,
// 6 bottom-left, 7 top-right, 8 bottom-right, 9 inside (move).
struct TvkRectangleHit
{
    int code = 0;
    wxStockCursor cursor = wxCURSOR_NONE;
};

// What the mapping between bitmap pixels and the canvas depends on.
struct TvkScrollBoxGeometry
{
    int width = 0;  // W
    int height = 0; // H
    int zoom = 1;
    int rotation = 0;
    int margin = 10;
    int rectangleMode = 0; // 0 none, 1 rectangle, 2 circle
    wxRect rectangle;

    // Where the image's corner lies on the canvas: the margin, moved right and down by what a
    // rectangle sticking out to the left or above would otherwise leave off the canvas.
    wxPoint OriginOffset() const;
    wxRealPoint BitmapToVirtual(const wxRealPoint& p) const;
    wxRealPoint VirtualToBitmap(const wxRealPoint& v) const;
    TvkCorners BitmapRectToVirtual(const TvkCorners& c) const;
    // Floored mapping of a pixel's centre, and the pixel under a canvas position.
    wxPoint PixelToCanvas(const wxPoint& pixel) const;
    wxPoint CanvasToPixel(const wxRealPoint& v) const;
    // The virtual size of the scrolled area.
    wxSize CanvasSize() const;
    // The image on the canvas: floored mapping of (0, 0, W, H).
    wxRect ImageArea() const;
    // The rectangle's outline on the canvas: first corner floored, second rounded up.
    wxRect RectangleWindowRect() const;
    TvkRectangleHit HitTestRectangle(const wxPoint& q) const;
};

// The room a window of that full size has for a bitmap shown whole at full size.
wxSize FitRoom(const wxSize& windowSize, int margin);

// The largest reduction (as a zoom code) that shows the bitmap in a window of that full size;
// never enlarges, at most 1/20.
int FitZoom(const wxSize& windowSize, int margin, int width, int height, int rotation);

// The rectangle after a drag of handle by (dx, dy) client pixels from start; circle mode keeps
// height = width. A side that collapses to 0 or less becomes 1 at the middle of the span.
wxRect EditRectangle(const wxRect& start, int handle, double dx, double dy, bool circle, int rotation, int zoom);

// The label box next to the symbol at p: lower right unless p is nearer the right or bottom
// of area.
wxRect PlaceLabel(const wxPoint& p, const wxSize& labelSize, const wxRect& area);

// The magnifier box's mapping: the target pixel's centre lies at the box centre.
struct TvkLoupeGeometry
{
    wxRect box{0, 0, 150, 100};
    int zoom = 9;
    int rotation = 0;
    wxPoint target;

    wxRealPoint Centre() const;
    wxRealPoint BitmapToLoupe(const wxRealPoint& p) const;
    wxRealPoint LoupeToBitmap(const wxRealPoint& q) const;
    TvkCorners BitmapRectToLoupe(const TvkCorners& c) const;
    TvkCorners LoupeRectToBitmap(const TvkCorners& c) const;
};

// Beside the target's canvas position p in the visible area: the side flags change only when
// the box no longer fits on one side. Returns the box's corner.
wxPoint PlaceLoupeBox(const wxPoint& p, const wxSize& boxSize, const wxRect& visible, bool& left, bool& above);
