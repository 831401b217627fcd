// The bitmap viewer's overlays: the owner's points with their labels and selection, the
// rectangle or circle, the blinking of selected labels and the pointer crosshair.
#include "TvkBitmapScrollBox.h"

#include "TvkGraphicsDrawing.h"

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/region.h>

#include <cmath>
#include <cstdlib>

namespace
{
// Half the side of the square around a symbol that hits it.
constexpr int kSymbolReach = 7;
// Above this many points a full repaint is cheaper than one per point.
constexpr int kSinglyRefreshedPoints = 20;
// Timer ticks (50 ms) between two phases of the selected labels.
constexpr int kBlinkTicks = 6;
// Half the side of the crosshair square.
constexpr int kCrosshairReach = 20;

// Draws, hit-tests and refreshes the overlays on the picture. The points and their selection
// belong to the observer and are fetched anew for each operation; this code keeps just the blink
// state, the rectangle and the crosshair. Changes follow one pattern: refresh the old place, store
// the new state, refresh the new place. A refresh only covers what is drawn if GetPointBounds,
// RefreshRectangle and CrosshairSquare agree with the drawing code, so sizes have to change on
// both sides.
wxRect CrosshairSquare(const wxPoint& p)
{
    return {p.x - kCrosshairReach, p.y - kCrosshairReach, 2 * kCrosshairReach + 1, 2 * kCrosshairReach + 1};
}
}

// Uses m_Observer unchecked; callers test it first.
TvkBitmapScrollBoxPoint TvkBitmapScrollBox::GetPointOf(int index)
{
    TvkBitmapScrollBoxPoint point;
    m_Observer->GetPoint(this, index, point);
    return point;
}

// The area a point can paint: a square of 15 pixels around p, joined with its label. For p.x = 100
// the square spans 93 to 107, just enough for the longest symbol arms of 7. Shape 4 has no label.
wxRect TvkBitmapScrollBox::GetPointBounds(int shape, const wxPoint& p, const wxRect& area) const
{
    wxRect bounds(p.x - kSymbolReach, p.y - kSymbolReach, 2 * kSymbolReach + 1, 2 * kSymbolReach + 1);
    if (shape != 4)
        bounds.Union(PlaceLabel(p, m_LabelSize, area));
    return bounds;
}

bool TvkBitmapScrollBox::HitTestPoint(int shape, const wxPoint& p, const wxPoint& q) const
{
    // The comparison is strict, so the symbol is hit up to 6 pixels away on both axes, and 7
    // misses.
    if (std::abs(q.x - p.x) < kSymbolReach && std::abs(q.y - p.y) < kSymbolReach)
        return true;
    const wxRect canvas(wxPoint(0, 0), m_CanvasSize);
    return shape != 4 && PlaceLabel(p, m_LabelSize, canvas).Contains(q);
}

int TvkBitmapScrollBox::HitTestPoints(const wxPoint& q)
{
    if (!m_Observer)
        return -1;
    // Runs backwards because DrawPoints draws ascending: where points overlap, the one drawn last
    // lies on top and is hit first.
    for (int index = m_Observer->GetPointCount(this) - 1; index >= 0; --index)
    {
        const TvkBitmapScrollBoxPoint point = GetPointOf(index);
        if (HitTestPoint(point.shape, m_Geometry.PixelToCanvas({point.x, point.y}), q))
            return index;
    }
    return -1;
}

// Takes the position from the observer at the time of the call. A point that moves therefore needs
// one call before the move, to clear the old place, and one after it.
void TvkBitmapScrollBox::RefreshPoint(int index)
{
    if (!m_Observer || index < 0)
        return;
    const TvkBitmapScrollBoxPoint point = GetPointOf(index);
    RefreshVirtualRect(GetPointBounds(point.shape, m_Geometry.PixelToCanvas({point.x, point.y}),
                                      wxRect(wxPoint(0, 0), m_CanvasSize)));
    RefreshLoupe();
}

void TvkBitmapScrollBox::RefreshPointSet(const std::set<int>& indices)
{
    // 20 points are still refreshed one by one; 21 cause a single full repaint.
    if (indices.size() > kSinglyRefreshedPoints)
    {
        UpdateLoupe();
        FullRepaint();
        return;
    }
    for (const int index : indices)
        RefreshPoint(index);
}

void TvkBitmapScrollBox::RefreshPoints()
{
    if (!m_Observer)
        return;
    std::set<int> all;
    for (int index = 0, count = m_Observer->GetPointCount(this); index < count; ++index)
        all.insert(index);
    RefreshPointSet(all);
}

void TvkBitmapScrollBox::UpdatePoints()
{
    UpdateLoupe();
    RefreshPoints();
}

void TvkBitmapScrollBox::SetSelectedPoints(const std::set<int>& selected)
{
    if (!m_Observer)
        return;
    std::set<int> old;
    m_Observer->GetSelectedPoints(this, old);
    // The old selection is refreshed too, or labels that lose their selection could keep its look
    // on screen. Restarting the blink afterwards shows the new selection at once.
    RefreshPointSet(old);
    m_Observer->SetSelectedPoints(this, selected);
    RefreshPointSet(selected);
    BlinkStep(true);
}

// Gives -1 without an observer, with nothing selected and also with several points selected.
int TvkBitmapScrollBox::GetSingleSelectedPoint()
{
    if (!m_Observer)
        return -1;
    std::set<int> selected;
    m_Observer->GetSelectedPoints(this, selected);
    return selected.size() == 1 ? *selected.begin() : -1;
}

// Called per timer tick, it flips the phase on every sixth call, so at 50 ms a phase lasts 300 ms.
// A reset sets the phase to false and the counter to 0, so the same call flips it to true and the
// labels start in their contrasting colour.
void TvkBitmapScrollBox::BlinkStep(bool reset)
{
    if (reset)
    {
        m_BlinkCounter = 0;
        m_BlinkPhase = false;
    }
    if (m_BlinkCounter % kBlinkTicks == 0)
    {
        m_BlinkPhase = !m_BlinkPhase;
        std::set<int> selected;
        if (m_Observer)
            m_Observer->GetSelectedPoints(this, selected);
        if (!selected.empty())
        {
            RefreshPointSet(selected);
            RefreshLoupe();
        }
    }
    ++m_BlinkCounter;
}

// Draws the points in index order, for the main view or the loupe. The selection is fetched once
// and the bitmap stays open for reading over the whole loop, since IsDarkAt reads a pixel per
// drawn point.
void TvkBitmapScrollBox::DrawPoints(wxGraphicsContext& context, const wxRegion& clip, bool inLoupe)
{
    if (!m_Observer)
        return;
    TvkMemBitmap bitmap = ContrastBitmap(inLoupe);
    const TvkPhotometricTransform transform = m_Display.MakeTransform();
    std::set<int> selected;
    m_Observer->GetSelectedPoints(this, selected);
    const wxRect area = inLoupe ? m_Loupe.box : wxRect(wxPoint(0, 0), m_CanvasSize);
    bitmap.BeginRead();
    try
    {
        for (int index = 0, count = m_Observer->GetPointCount(this); index < count; ++index)
        {
            const TvkBitmapScrollBoxPoint point = GetPointOf(index);
            // Half a pixel is added to aim at the middle of the bitmap pixel, not its corner,
            // which matters once a pixel is enlarged.
            const wxRealPoint centre(point.x + 0.5, point.y + 0.5);
            const wxRealPoint at = inLoupe ? m_Loupe.BitmapToLoupe(centre) : m_Geometry.BitmapToVirtual(centre);
            const wxPoint p(static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.y)));
            // Skips points whose symbol and label both miss the clip, before any pixel is read.
            if (!RectTouchesRegion(clip, GetPointBounds(point.shape, p, area)))
                continue;
            const bool dark = IsDarkAt(p, inLoupe, bitmap, transform);
            DrawPoint(context, clip, point, index, selected.count(index) != 0, p, inLoupe,
                      inLoupe ? m_LoupeShowLabels : true, dark);
        }
    }
    catch (...)
    {
        bitmap.EndRead();
        throw;
    }
    bitmap.EndRead();
}

void TvkBitmapScrollBox::DrawPoint(wxGraphicsContext& context, const wxRegion& clip,
                                   const TvkBitmapScrollBoxPoint& point, int index, bool selected, const wxPoint& p,
                                   bool inLoupe, bool showLabel, bool dark)
{
    const wxRect label = PlaceLabel(p, m_LabelSize, wxRect(wxPoint(0, 0), m_CanvasSize));
    context.SetPen(wxPen(dark ? *wxWHITE : *wxBLACK, 1, wxPENSTYLE_SOLID));
    // Shape 3 is a diagonal cross. The others are upright crosses with arms of 4, except that
    // shape 1 has horizontal and shape 2 vertical arms of 7.
    if (point.shape == 3)
    {
        StrokeLine(context, p.x - 4, p.y - 4, p.x + 4, p.y + 4);
        StrokeLine(context, p.x - 4, p.y + 4, p.x + 4, p.y - 4);
    }
    else
    {
        const int a = point.shape == 1 ? 7 : 4;
        const int b = point.shape == 2 ? 7 : 4;
        StrokeLine(context, p.x - a, p.y, p.x + a, p.y);
        StrokeLine(context, p.x, p.y - b, p.x, p.y + b);
    }
    if (!showLabel || point.shape == 4)
        return;
    // A label being dragged shrinks to a grey outline without its number, but not while the drag
    // threshold is still pending.
    const bool dragging = selected && m_DragMode == 1 && m_DraggedPoint == index && !m_ThresholdPending;
    wxColour colour = point.colour;
    if (dragging)
    {
        context.SetPen(*wxGREY_PEN);
        context.SetBrush(*wxTRANSPARENT_BRUSH);
    }
    else
    {
        context.SetPen(*wxBLACK_PEN);
        // In the blink phase the fill becomes black or white, and the number is then chosen
        // against that new fill. Pure red sums to 255, so it turns white, and its number turns
        // black. Labels in the loupe don't blink.
        if (selected && m_BlinkPhase && !inLoupe)
            colour = ContrastColour(colour);
        context.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    }
    DrawRoundedRect(context, label.x, label.y, label.width - 1, label.height - 1, 2);
    if (dragging)
        return;
    context.SetFont(m_LabelFont, ContrastColour(colour));
    DrawAlignedText(context, clip, wxRect(label.x + 1, label.y + 1, label.width - 2, label.height - 1),
                    wxString::Format("%d", index), wxALIGN_CENTER, wxALIGN_CENTER);
    if (selected && HasFocus())
    {
        context.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_SHORT_DASH));
        context.SetBrush(*wxTRANSPARENT_BRUSH);
        DrawRoundedRect(context, label.x, label.y, label.width - 1, label.height - 1, 2);
    }
}

void TvkBitmapScrollBox::DrawRectangleOverlay(wxGraphicsContext& context)
{
    if (m_Geometry.rectangleMode == 0)
        return;
    // The rectangle is used in canvas coordinates here, whatever its name says, because OnPaint
    // has already shifted the context.
    const wxRect r = m_Geometry.RectangleWindowRect();
    context.SetBrush(*wxTRANSPARENT_BRUSH);
    // Black dots over a solid white line keep the outline visible on light and dark pictures
    // alike.
    for (const wxPen& pen : {wxPen(*wxWHITE, 1, wxPENSTYLE_SOLID), wxPen(*wxBLACK, 1, wxPENSTYLE_DOT)})
    {
        context.SetPen(pen);
        if (m_Geometry.rectangleMode == 1)
            DrawRect(context, r.x, r.y, r.width - 1, r.height - 1);
        else
            context.DrawEllipse(r.x, r.y, r.width - 1, r.height - 1);
    }
}

void TvkBitmapScrollBox::RefreshRectangle()
{
    const wxRect r = m_Geometry.RectangleWindowRect();
    // The curve of mode 2 runs through the inside of its rectangle, so all of it is refreshed. A
    // plain rectangle needs only four strips one pixel wide: for x = 10 and width 50, the right
    // one lies at 59.
    if (m_Geometry.rectangleMode == 2)
    {
        RefreshVirtualRect(r);
        return;
    }
    RefreshVirtualRect({r.x, r.y, r.width, 1});
    RefreshVirtualRect({r.x, r.y + r.height - 1, r.width, 1});
    RefreshVirtualRect({r.x, r.y, 1, r.height});
    RefreshVirtualRect({r.x + r.width - 1, r.y, 1, r.height});
}

void TvkBitmapScrollBox::SetRectangle(const wxRect& rectangle, bool notify)
{
    if (rectangle == m_Geometry.rectangle)
        return;
    if (m_Geometry.rectangleMode == 0)
        m_Geometry.rectangle = rectangle;
    else
    {
        const wxPoint before = m_Geometry.OriginOffset();
        // Must come before the assignment, as RefreshRectangle works from the stored rectangle and
        // would otherwise miss the old outline.
        RefreshRectangle();
        m_Geometry.rectangle = rectangle;
        UpdateVirtualSize();
        // A new rectangle can change the virtual size and with it the origin. If the origin moved,
        // the whole picture shifts and refreshing the outline isn't enough.
        if (before == m_Geometry.OriginOffset())
            RefreshRectangle();
        else
        {
            UpdateLoupe();
            FullRepaint();
        }
    }
    // The observer hears of it last, when the new rectangle and layout are in place. An unchanged
    // rectangle returned earlier and gives no notice.
    if (notify && m_Observer)
        m_Observer->OnRectangleChanged(this);
}

void TvkBitmapScrollBox::SetRectangleMode(int mode)
{
    if (mode == m_Geometry.rectangleMode)
        return;
    m_Geometry.rectangleMode = mode;
    UpdateLoupe();
    FullRepaint();
}

void TvkBitmapScrollBox::SetPointerCrosshair(bool shown, const wxPoint& position)
{
    if (shown == m_CrosshairShown && position == m_CrosshairPosition)
        return;
    // The old square has to be refreshed before the position is overwritten, or the old cross
    // would stay on screen.
    if (m_CrosshairShown)
        RefreshVirtualRect(CrosshairSquare(m_CrosshairPosition));
    m_CrosshairShown = shown;
    m_CrosshairPosition = position;
    RefreshVirtualRect(CrosshairSquare(position));
}
