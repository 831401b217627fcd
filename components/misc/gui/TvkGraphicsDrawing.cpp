// Drawing through a graphics context for the owner-drawn controls, and region tests.
#include "TvkGraphicsDrawing.h"

#include <wx/bitmap.h>
#include <wx/graphics.h>
#include <wx/region.h>

#include <cstdint>
#include <optional>

namespace
{
// Puts the caller's clipping back when a helper leaves, by return or by exception.
class ClipRestorer
{
public:
    // Both arguments are held by reference, so the caller's region must outlive this object.
    ClipRestorer(wxGraphicsContext& context, const wxRegion& callerClip) : m_Context(context), m_CallerClip(callerClip) {}
    ~ClipRestorer()
    {
        // Clip only intersects with the clipping in force, so the helper's narrower area has to be
        // reset first.
        m_Context.ResetClip();
        m_Context.Clip(m_CallerClip);
    }
    // A copy would restore the clipping a second time, at the end of its own life.
    ClipRestorer(const ClipRestorer&) = delete;
    ClipRestorer& operator=(const ClipRestorer&) = delete;

private:
    wxGraphicsContext& m_Context;
    const wxRegion& m_CallerClip;
};

// The start of the tile grid at or before position: division rounding towards minus infinity.
std::int64_t GridStart(int position, int tile)
{
    const int quotient = position / tile;
    // Integer division truncates towards zero, so a negative remainder needs one step down. With
    // tile 16, position -5 gives -16, 5 gives 0, and -16 stays -16. The 64-bit product cannot
    // overflow near the lowest int.
    return std::int64_t{position % tile < 0 ? quotient - 1 : quotient} * tile;
}
}

void DrawAlignedText(wxGraphicsContext& context, const wxRegion& callerClip, const wxRect& rect,
                     const wxString& text, int horizontalAlignment, int verticalAlignment)
{
    double w = 0, h = 0;
    context.GetTextExtent(text, &w, &h);
    const bool clip = w > rect.width || h > rect.height;
    // Declared outside the block so that the clip lasts until the text is drawn; it stays empty
    // when nothing was clipped.
    std::optional<ClipRestorer> restorer;
    if (clip)
    {
        context.Clip(rect.x, rect.y, rect.width, rect.height);
        restorer.emplace(context, callerClip);
    }
    double x = rect.x, y = rect.y;
    // A text wider than rect gets a negative offset when centred: 140 in 100 starts 20 to the
    // left, and both ends are cut equally.
    if (horizontalAlignment == wxALIGN_CENTER)
        x += (rect.width - w) * 0.5;
    else if (horizontalAlignment == wxALIGN_RIGHT)
        x += rect.width - w;
    if (verticalAlignment == wxALIGN_CENTER)
        y += (rect.height - h) * 0.5;
    else if (verticalAlignment == wxALIGN_BOTTOM)
        y += rect.height - h;
    context.DrawText(text, x, y);
}

void DrawRect(wxGraphicsContext& context, double x, double y, double width, double height)
{
    context.DrawRectangle(x, y, width, height);
}

void DrawRoundedRect(wxGraphicsContext& context, double x, double y, double width, double height, double radius)
{
    context.DrawRoundedRectangle(x, y, width, height, radius);
}

void StrokeLine(wxGraphicsContext& context, double x1, double y1, double x2, double y2)
{
    context.StrokeLine(x1, y1, x2, y2);
}

bool RectTouchesRegion(const wxRegion& region, const wxRect& rect)
{
    // Partial overlap and full containment both count as touching.
    return region.IsOk() && region.Contains(rect) != wxOutRegion;
}

void CopyRegion(const wxRegion& source, wxRegion& destination)
{
    if (&source != &destination)
        destination = source;
}

void DrawTiledBitmap(wxGraphicsContext& context, const wxRegion& callerClip, const wxRect& rect,
                     const wxBitmap& bitmap)
{
    // A zero-sized tile would never advance the grid.
    if (!bitmap.IsOk() || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0)
        return;
    const int bw = bitmap.GetWidth(), bh = bitmap.GetHeight();
    context.Clip(wxRegion(rect));
    // Stands before the early return below, so the caller's clipping comes back on that path too.
    ClipRestorer restorer(context, callerClip);
    // Only tiles that meet the region being repainted: with none, nothing is drawn.
    const wxRect area = (callerClip.IsOk() ? callerClip.GetBox() : wxRect()).Intersect(rect);
    if (area.IsEmpty())
        return;
    const wxGraphicsBitmap tile = context.CreateBitmap(bitmap);
    // In 64 bits the loop counters can step past the far edge without overflow. An area from x 20
    // to 50 with tiles 16 wide draws at 16, 32 and 48; the clip cuts what falls outside rect.
    const std::int64_t bottom = std::int64_t{area.y} + area.height, right = std::int64_t{area.x} + area.width;
    for (std::int64_t y = GridStart(area.y, bh); y < bottom; y += bh)
        for (std::int64_t x = GridStart(area.x, bw); x < right; x += bw)
            context.DrawBitmap(tile, static_cast<double>(x), static_cast<double>(y), bw, bh);
}
