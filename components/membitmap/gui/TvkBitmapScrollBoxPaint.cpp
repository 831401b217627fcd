// The bitmap viewer's painting: the image under the update region through the display
// transform, the black surround, the placeholder, and dots that contrast with the picture.
#include "TvkBitmapScrollBox.h"

#include "TvkBitmapDrawing.h"
#include "TvkException.h"
#include "TvkGraphicsDrawing.h"
#include "TvkRect.h"
#include "TvkRounding.h"

#include <wx/brush.h>
#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/region.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Paints the viewer in layers, back to front. OnPaint works in canvas coordinates on a buffer of
// client size: black surround, checkerboard, image or placeholder, then points, rectangle, loupe
// and crosshair. The image comes from BitmapToDraw, and DrawBitmapPart draws just the bitmap
// pixels that each update rectangle needs. Symbols and crosshair dots get black or white from
// IsDarkAt, which reads the bitmap the view shows, so its callers bracket their loops with
// BeginRead and EndRead.
TvkRect ToTvkRect(const wxRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

wxRect ToWxRect(const TvkRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

int Floor(double v)
{
    return static_cast<int>(std::floor(v));
}
}

void TvkBitmapScrollBox::OnPaint(wxPaintEvent&)
{
    const wxSize client = GetClientSize();
    // The buffer is remade when the client size changes. A side of 0 becomes 1, since a bitmap
    // needs at least one pixel each way.
    if (!FBufferBitmap.IsOk() || FBufferBitmap.GetSize() != client)
        FBufferBitmap.Create(std::max(client.x, 1), std::max(client.y, 1), 24);
    if (!FBufferBitmap.IsOk())
        ThrowAssertionFailure("FBufferBitmap.IsOk()", "components/misc/vkBitmapScrollBox", 297);
    wxBufferedPaintDC dc(this, FBufferBitmap, wxBUFFER_CLIENT_AREA);
    // Declared after the buffered DC and so destroyed before it: the context finishes drawing
    // before the DC's destructor copies the buffer to the window.
    const std::unique_ptr<wxGraphicsContext> context(wxGraphicsContext::Create(dc));
    if (!context)
        return;
    // Pixel-exact fills and one-pixel lines.
    context->SetAntialiasMode(wxANTIALIAS_NONE);
    // Width 0 means not measured yet. One size, taken from "199", serves the labels of all points,
    // and PlaceLabel needs it for hit testing and refreshing as well as for drawing.
    if (m_LabelSize.x == 0)
    {
        context->SetFont(m_LabelFont, *wxBLACK);
        double width = 0, height = 0;
        context->GetTextExtent("199", &width, &height);
        m_LabelSize = wxSize(RoundToInt(width + 0.49) + 2, RoundToInt(height + 0.49));
    }
    // From here on the context draws in canvas coordinates.
    const wxPoint start = GetViewStartPixels();
    context->Translate(-start.x, -start.y);
    wxRegion region = GetUpdateRegion();
    // The update region arrives in window coordinates. It moves by the scroll start, opposite to
    // the context, so that it can be compared with canvas rectangles.
    region.Offset(start.x, start.y);
    context->Clip(region);

    TvkMemBitmap bitmap = BitmapToDraw();
    const wxRect image = m_Geometry.ImageArea();
    const wxRect visible = GetVisibleRect();
    // At least as large as the visible part, so a window bigger than the canvas gets black out to
    // its edges.
    const TvkRect canvas{0, 0, std::max(m_CanvasSize.x, visible.width), std::max(m_CanvasSize.y, visible.height)};
    TvkRect pieces[4];
    const int count = TvkRect::Subtract(canvas, ToTvkRect(image), pieces);
    context->SetPen(*wxTRANSPARENT_PEN);
    context->SetBrush(*wxBLACK_BRUSH);
    for (int i = 0; i < count; ++i)
    {
        const wxRect piece = ToWxRect(pieces[i]);
        // The extra pixel may spill onto the image area, which is harmless because the image or
        // placeholder is drawn afterwards.
        if (RectTouchesRegion(region, piece))
            DrawRect(*context, piece.x, piece.y, piece.width + 1, piece.height + 1);
    }
    // An even channel count means alpha. The checkerboard has to lie beneath the bitmap to show
    // through it.
    if (bitmap.GetPixelFormat().NumChannels() % 2 == 0)
        DrawCheckerboard(*context, region, image);
    if (bitmap.GetWidth() != 0)
    {
        for (wxRegionIterator it(region); it; ++it)
        {
            // Clip intersects with the clip already set, so without the reset the second rectangle
            // would be cut by the first and nothing of it would be drawn.
            context->ResetClip();
            context->Clip(it.GetX(), it.GetY(), it.GetW(), it.GetH());
            DrawBitmapPart(*context, it.GetRect(), bitmap);
        }
    }
    else
    {
        context->SetPen(*wxGREY_PEN);
        context->SetBrush(*wxLIGHT_GREY_BRUSH);
        DrawRect(*context, image.x, image.y, image.width - 1, image.height - 1);
    }
    // The overlays are drawn once for the whole region, so the clip of the last single rectangle
    // has to go.
    context->ResetClip();
    context->Clip(region);
    DrawPoints(*context, region, false);
    DrawRectangleOverlay(*context);
    DrawLoupe(*context, region);
    if (m_CrosshairShown)
    {
        // 41 dots reach from 20 before the position to 20 after it: x = 100 gives 80 to 120.
        // CrosshairSquare refreshes the same span, so the two must change together.
        DrawContrastLine(*context, m_CrosshairPosition.x - 20, m_CrosshairPosition.y, 1, 0, 41, false);
        DrawContrastLine(*context, m_CrosshairPosition.x, m_CrosshairPosition.y - 20, 0, 1, 41, false);
    }
}

TvkMemBitmap TvkBitmapScrollBox::BitmapToDraw() const
{
    // Unrotated views at zoom 0 or above can use the original. The others need the prepared copy,
    // and only if it was made for the present zoom and rotation; otherwise the empty result makes
    // OnPaint draw the placeholder.
    if (m_Geometry.zoom >= 0 && m_Geometry.rotation == 0)
        return m_Bitmap;
    if (m_DisplayCopy.GetWidth() != 0 && m_CopyZoom == m_Geometry.zoom && m_CopyRotation == m_Geometry.rotation)
        return m_DisplayCopy;
    return TvkMemBitmap();
}

void TvkBitmapScrollBox::DrawBitmapPart(wxGraphicsContext& context, const wxRect& rect, TvkMemBitmap& bitmap)
{
    // Enlarged views draw from a 1:1 bitmap; the pixels of reduced ones are canvas pixels.
    const int zoom = m_Geometry.zoom;
    const double divisor = zoom >= 2 ? zoom : 1;
    const wxPoint offset = m_Geometry.OriginOffset();
    // Canvas pixel centres are mapped back to bitmap pixels, rounding down also left of the
    // origin. With zoom 4, offset 10 and a rectangle at x = 20 of width 8, left is 2 and right is
    // 4. The margin then makes the source start at 1 with width 5, which lands on canvas 14 to 33
    // and covers 20 to 27.
    const int left = Floor((rect.x + 0.5 - offset.x) / divisor);
    const int top = Floor((rect.y + 0.5 - offset.y) / divisor);
    const int right = Floor((rect.x + 0.5 + rect.width - offset.x) / divisor);
    const int bottom = Floor((rect.y + 0.5 + rect.height - offset.y) / divisor);
    TvkRect source{left - 1, top - 1, right - left + 3, bottom - top + 3};
    TvkRect::Intersect(source, source, TvkRect{0, 0, bitmap.GetWidth(), bitmap.GetHeight()});
    if (source.IsEmpty())
        return;
    const int factor = std::max(zoom, 1);
    const wxPoint destination(source.x * factor + offset.x, source.y * factor + offset.y);
    if (m_Display.red != 1.0f || m_Display.green != 1.0f || m_Display.blue != 1.0f || m_Display.linearData)
    {
        // Only the visible part is transformed, which keeps the cost of a repaint down. The shown
        // bitmap starts at 0, 0, while the destination still belongs to the clipped source.
        TvkMemBitmap part;
        part.CopyRectFrom(bitmap, source, 0, false);
        TvkMemBitmap shown = MakeDisplayBitmap(part, m_Display);
        shown.DrawZoomed(&context, TvkRect{0, 0, shown.GetWidth(), shown.GetHeight()}, destination, factor);
        return;
    }
    bitmap.DrawZoomed(&context, source, destination, factor);
}

TvkMemBitmap TvkBitmapScrollBox::ContrastBitmap(bool inLoupe) const
{
    // Loupe positions convert to pixels of the original bitmap, while canvas positions convert to
    // pixels of whatever the main view draws.
    if (inLoupe)
        return m_Bitmap;
    return BitmapToDraw();
}

bool TvkBitmapScrollBox::IsDarkAt(const wxPoint& p, bool inLoupe, TvkMemBitmap& bitmap,
                                  const TvkPhotometricTransform& transform)
{
    wxPoint pixel;
    if (inLoupe)
    {
        const wxRealPoint b = m_Loupe.LoupeToBitmap({static_cast<double>(p.x), static_cast<double>(p.y)});
        pixel = wxPoint(Floor(b.x), Floor(b.y));
    }
    else
    {
        const wxPoint offset = m_Geometry.OriginOffset();
        const double divisor = m_Geometry.zoom >= 2 ? m_Geometry.zoom : 1;
        // Rounding down keeps positions just outside negative: at zoom 3 and offset 10, x = 9
        // gives -1, where a plain cast would give 0 and read the first pixel.
        pixel = wxPoint(Floor((p.x - offset.x) / divisor), Floor((p.y - offset.y) / divisor));
    }
    // Outside the bitmap counts as dark, which gives white dots on the black surround. An empty
    // bitmap ends here for every position.
    if (pixel.x < 0 || pixel.y < 0 || pixel.x >= bitmap.GetWidth() || pixel.y >= bitmap.GetHeight())
        return true;
    float rgba[4];
    ReadPixelValues(bitmap.GetLine(pixel.y), pixel.x, bitmap.GetPixelFormat(), rgba);
    return IsDarkPixel(rgba, transform);
}

void TvkBitmapScrollBox::DrawContrastLine(wxGraphicsContext& context, int x, int y, int dx, int dy, int count,
                                          bool inLoupe)
{
    TvkMemBitmap bitmap = ContrastBitmap(inLoupe);
    const TvkPhotometricTransform transform = m_Display.MakeTransform();
    context.SetPen(*wxTRANSPARENT_PEN);
    bitmap.BeginRead();
    try
    {
        for (int i = 0; i < count; ++i)
        {
            const wxPoint p(x + i * dx, y + i * dy);
            // Each dot picks its own brush, so one line can change between black and white as the
            // picture beneath it changes.
            context.SetBrush(IsDarkAt(p, inLoupe, bitmap, transform) ? *wxWHITE_BRUSH : *wxBLACK_BRUSH);
            DrawRect(context, p.x, p.y, 1, 1);
        }
    }
    catch (...)
    {
        // The read must also end when a dot throws, hence the rethrow after EndRead.
        bitmap.EndRead();
        throw;
    }
    bitmap.EndRead();
}
