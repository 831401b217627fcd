// The bitmap viewer's magnifier: where it goes, when it shows, and how it draws the pixels
// around its target enlarged, with crosshair, points, frame and shadow.
#include "TvkBitmapScrollBox.h"

#include "TvkBitmapDrawing.h"
#include "TvkGraphicsDrawing.h"

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/region.h>

#include <cmath>

namespace
{
// The shadow rectangle is the magnifier box grown by the margin on each side and moved by the
// offset, so it reaches 12 - 6 = 6 pixels past the box at the left and top and 12 + 6 = 18 at the
// right and bottom.
constexpr int kShadowOffset = 6;
constexpr int kShadowMargin = 12;
constexpr int kShadowAlpha = 180;
}

void TvkBitmapScrollBox::SetLoupeEnabled(bool enabled)
{
    if (enabled == m_LoupeEnabled)
        return;
    // RefreshLoupe does nothing unless the magnifier is enabled and visible, so the call before
    // the change erases it when switching off and the one after paints it when switching on.
    RefreshLoupe();
    m_LoupeEnabled = enabled;
    RefreshLoupe();
}

void TvkBitmapScrollBox::SetLoupeZoom(int zoom)
{
    if (zoom == m_Loupe.zoom)
        return;
    m_Loupe.zoom = zoom;
    RefreshLoupe();
}

void TvkBitmapScrollBox::SetLoupeSize(const wxSize& size)
{
    if (size == m_Loupe.box.GetSize())
        return;
    // The old area is invalidated first, or a shrinking box would leave its former edge and shadow
    // on the canvas.
    RefreshLoupe();
    m_Loupe.box.SetSize(size);
    RefreshLoupe();
}

void TvkBitmapScrollBox::SetLoupeAutoContrast(int percent)
{
    if (percent == m_LoupeAutoContrast)
        return;
    m_LoupeAutoContrast = percent;
    RefreshLoupe();
}

void TvkBitmapScrollBox::SetLoupeShowLabels(bool show)
{
    if (show == m_LoupeShowLabels)
        return;
    m_LoupeShowLabels = show;
    RefreshLoupe();
}

// Picks the pixel to magnify. With the mouse inside, that is the dragged point or, without a drag,
// the pixel under the pointer; pans and rectangle edits hide the magnifier. With the mouse outside
// it is the single selected point, if there is one. When none applies, the old target is kept.
void TvkBitmapScrollBox::UpdateLoupe()
{
    m_Loupe.rotation = m_Geometry.rotation;
    wxPoint target = m_Loupe.target;
    bool visible = false;
    if (m_MouseInside)
    {
        if (m_DragMode == 1 && m_Observer)
        {
            const TvkBitmapScrollBoxPoint point = GetPointOf(m_DraggedPoint);
            target = wxPoint(point.x, point.y);
            visible = true;
        }
        else if (m_DragMode == 0)
        {
            target = m_Geometry.CanvasToPixel(m_LoupePointer);
            visible = true;
        }
    }
    else
    {
        const int single = GetSingleSelectedPoint();
        if (single >= 0)
        {
            const TvkBitmapScrollBoxPoint point = GetPointOf(single);
            target = wxPoint(point.x, point.y);
            visible = true;
        }
    }
    if (visible != m_LoupeVisible)
    {
        RefreshLoupe();
        m_LoupeVisible = visible;
        RefreshLoupe();
    }
    PlaceLoupe(target);
}

void TvkBitmapScrollBox::PlaceLoupe(const wxPoint& target)
{
    const wxPoint p = m_Geometry.PixelToCanvas(target);
    const wxPoint corner = PlaceLoupeBox(p, m_Loupe.box.GetSize(), GetVisibleRect(), m_LoupeLeft, m_LoupeAbove);
    if (corner != m_Loupe.box.GetPosition())
    {
        RefreshLoupe();
        m_Loupe.box.SetPosition(corner);
        RefreshLoupe();
    }
    // The target can change while the box stays put, and the contents then need their own repaint.
    if (target != m_Loupe.target)
    {
        m_Loupe.target = target;
        RefreshLoupe();
    }
}

wxRect TvkBitmapScrollBox::LoupeShadowRect() const
{
    const wxRect& b = m_Loupe.box;
    return {b.x + kShadowOffset - kShadowMargin, b.y + kShadowOffset - kShadowMargin, b.width + 2 * kShadowMargin,
            b.height + 2 * kShadowMargin};
}

void TvkBitmapScrollBox::RefreshLoupe()
{
    // Union is called on a copy because on a non-const wxRect it enlarges the object itself, which
    // would make the box grow with each refresh.
    if (m_LoupeEnabled && m_LoupeVisible)
        RefreshVirtualRect(wxRect(m_Loupe.box).Union(LoupeShadowRect()));
}

void TvkBitmapScrollBox::DrawLoupe(wxGraphicsContext& context, const wxRegion& clip)
{
    if (!m_LoupeEnabled || !m_LoupeVisible)
        return;
    m_Loupe.rotation = m_Geometry.rotation;
    const wxRect b = m_Loupe.box;
    if (m_Bitmap.GetPixelFormat().NumChannels() % 2 == 0)
        DrawCheckerboard(context, clip, b);
    const TvkCorners under =
        m_Loupe.LoupeRectToBitmap({b.x + 0.5, b.y + 0.5, b.x + 0.5 + b.width, b.y + 0.5 + b.height});
    // The block is widened to whole bitmap pixels so that those cut by the box edge are drawn too.
    // With under.left 10.3 and under.right 20.7, sx is 10 and sw is 10, and the sw + 1 = 11
    // columns 10 to 20 are copied.
    const int sx = static_cast<int>(std::floor(under.left));
    const int sy = static_cast<int>(std::floor(under.top));
    const int sw = static_cast<int>(std::floor(under.right)) - sx;
    const int sh = static_cast<int>(std::floor(under.bottom)) - sy;
    const TvkCorners d = m_Loupe.BitmapRectToLoupe({double(sx), double(sy), double(sx) + sw + 1, double(sy) + sh + 1});
    const int blockLeft = static_cast<int>(d.left - 0.5);
    const int blockTop = static_cast<int>(d.top - 0.5);
    const int blockWidth = static_cast<int>(d.right - d.left);
    const int blockHeight = static_cast<int>(d.bottom - d.top);
    // The shadow reaches outside the box, so it must be drawn before the clip is narrowed to the
    // box.
    DrawShadow(context, LoupeShadowRect(), b, 2 * kShadowMargin, 2 * kShadowMargin, kShadowAlpha);
    wxRegion boxClip;
    CopyRegion(clip, boxClip);
    boxClip.Intersect(b);
    context.ResetClip();
    context.Clip(boxClip);
    if (m_Bitmap.GetWidth() != 0)
    {
        TvkMemBitmap part;
        part.CopyRectFrom(m_Bitmap, TvkRect{sx, sy, sw + 1, sh + 1}, 0, false);
        if (m_Geometry.rotation != 0)
            part.Rotate(m_Geometry.rotation * 90);
        part = MakeDisplayBitmap(part, m_Display);
        if (m_LoupeAutoContrast != 0)
        {
            // Never the shown bitmap's own pixels.
            if (!(part != m_Bitmap))
            {
                TvkMemBitmap own;
                own.CopyFrom(part, false);
                part = own;
            }
            part.AutoContrast(m_LoupeAutoContrast / 100.0);
        }
        if (blockWidth > 0 && blockHeight > 0)
        {
            TvkMemBitmap enlarged;
            // The block usually starts outside the box, and only the part inside is drawn: with
            // b.x at 100 and blockLeft at 97, drawing begins at column 3 of the enlarged block.
            enlarged.SetSizeFrom(blockWidth, blockHeight, part, false);
            enlarged.DrawZoomed(&context, TvkRect{b.x - blockLeft, b.y - blockTop, b.width, b.height}, b.GetPosition(),
                                1);
        }
    }
    const int cx = static_cast<int>(std::floor(b.x + 0.5 + b.width * 0.5));
    const int cy = static_cast<int>(std::floor(b.y + 0.5 + b.height * 0.5));
    DrawContrastLine(context, b.x + 1, cy, 1, 0, b.width - 2, true);
    DrawContrastLine(context, cx, b.y + 1, 0, 1, b.height - 2, true);
    DrawPoints(context, boxClip, true);
    context.SetPen(wxPen(wxColour(60, 60, 60), 1, wxPENSTYLE_SOLID));
    context.SetBrush(*wxTRANSPARENT_BRUSH);
    DrawRect(context, b.x, b.y, b.width - 1, b.height - 1);
    // Gives the caller its own clip back, so that later drawing is not confined to the box.
    context.ResetClip();
    context.Clip(clip);
}
