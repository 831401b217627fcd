// Drawing bitmaps on wx device and graphics contexts: zoomed bands and centred pictures with margins.
#include "TvkMemBitmap.h"

#include "TvkException.h"
#include "TvkMemBitmapImpl.h"

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/pen.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace
{
// Bands cover about this many device pixels, so the converted pictures stay small.
constexpr int kBandPixels = 90000;

// Draws bitmaps on a graphics context or a DC, enlarged by a whole factor or centred in an area.
// The public methods fill a TvkDrawRequest, and DoDraw clips its source, cuts it into horizontal
// bands, and enlarges and converts each band before Blit puts it on the target. DoDrawCentered
// draws the picture through DoDraw at zoom 1 and then fills the margins around it. Sizes and
// positions are computed in 64 bits: a size that is too large throws, while a position is held at
// the limits of int.
int ZoomedExtent(int extent, int zoom)
{
    const std::int64_t zoomed = std::int64_t{extent} * zoom;
    if (zoomed > INT_MAX)
        ThrowBitmapSizeTooLarge();
    return static_cast<int>(zoomed);
}

int MovedBy(int position, int cut, int zoom)
{
    return static_cast<int>(std::clamp<std::int64_t>(position + std::int64_t{cut} * zoom, INT_MIN, INT_MAX));
}

void Blit(const TvkDrawRequest& request, const wxImage& image, int x, int y)
{
    // A request with neither target draws nothing. If both were set, the graphics context would
    // win.
    if (!request.graphics && !request.dc)
        return;
    const wxBitmap bitmap(image, -1);
    if (request.graphics)
        request.graphics->DrawBitmap(bitmap, x, y, bitmap.GetWidth(), bitmap.GetHeight());
    else
        request.dc->DrawBitmap(bitmap, x, y, false);
}
}

void TvkMemBitmap::DoDraw(TvkDrawRequest request)
{
    // A zoom below 1 is refused here; the band height below also divides by it.
    if (request.zoom < 1)
        ThrowAssertionFailure("zoomfactor >= 1", "components/membitmap/TvkMemBitmapUnit", 869);
    const int zoom = request.zoom;
    TvkRect region = request.source;
    int cutX = 0, cutY = 0;
    ClipRect(region, GetWidth(), GetHeight(), cutX, cutY);
    if (region.IsEmpty())
        return;
    // Every source pixel cut off on the left or top takes zoom device units, so the visible
    // picture stays where the whole region would have put it.
    const int destX = MovedBy(request.destX, cutX, zoom);
    const int destY = MovedBy(request.destY, cutY, zoom);
    // Limits a band's enlarged area: 300 pixels wide at zoom 2 gives 90000 / 300 / 2 / 2 = 75
    // rows, drawn as 600 x 150. Very wide regions still get one row, so the loop always advances.
    // The test for an empty region above keeps the width from being 0 here.
    const int bandRows = std::clamp(kBandPixels / region.width / zoom / zoom, 1, region.height);
    const int zoomedWidth = ZoomedExtent(region.width, zoom);
    // Read access is taken once and held across all bands.
    TvkBitmapAccess access(*this, TvkBitmapAccess::Read);
    wxImage image;
    for (int first = 0; first < region.height; first += bandRows)
    {
        // The last band takes only the rows that are left.
        const TvkRect band{region.x, region.y + first, region.width, std::min(bandRows, region.height - first)};
        if (zoom == 1)
            ToWxImage(&image, band);
        else
        {
            TvkMemBitmap part;
            part.CopyRectFrom(*this, band, 0, false);
            TvkMemBitmap zoomed;
            // The band grows by exactly the zoom in both directions, so neighbouring bands meet
            // without gaps.
            zoomed.SetSizeAndFormat(zoomedWidth, ZoomedExtent(band.height, zoom), GetPixelFormat(), false);
            zoomed.ResizeFrom(part, true);
            zoomed.ToWxImage(&image);
        }
        // Rows already drawn count zoom device units each: at zoom 2, a band starting at row 75
        // goes 150 below destY.
        Blit(request, image, destX, MovedBy(destY, first, zoom));
    }
    access.Close();
}

void TvkMemBitmap::DrawZoomed(wxGraphicsContext* graphics, const TvkRect& source, const wxPoint& destination, int zoom)
{
    DoDraw(TvkDrawRequest{graphics, nullptr, source, destination.x, destination.y, zoom});
}

void TvkMemBitmap::DrawAt(wxDC* dc, const wxPoint& destination)
{
    DoDraw(TvkDrawRequest{nullptr, dc, TvkRect{0, 0, GetWidth(), GetHeight()}, destination.x, destination.y, 1});
}

void TvkMemBitmap::DoDrawCentered(wxGraphicsContext* graphics, wxDC* dc, const TvkRect& area, const wxColour& colour)
{
    // Sides larger than the area lose equal parts on both ends; smaller ones are centred.
    const auto fit = [](int side, int room, int& source, int& drawn) {
        // A side of 100 in a room of 60 skips 20 and draws 60; a side of 40 skips nothing and
        // draws 40.
        source = side > room ? (side - room) / 2 : 0;
        drawn = side > room ? room : side;
    };
    TvkRect source;
    fit(GetWidth(), area.width, source.x, source.width);
    fit(GetHeight(), area.height, source.y, source.height);
    // Centres what fit left: 40 in 60 starts 10 in. When the difference is odd, the spare pixel
    // goes to the right or bottom margin.
    const TvkRect drawn{area.x + (area.width - source.width) / 2, area.y + (area.height - source.height) / 2,
                        source.width, source.height};
    DoDraw(TvkDrawRequest{graphics, dc, source, drawn.x, drawn.y, 1});
    TvkRect margins[4];
    // Only the parts of the area outside the picture are filled, so the margins may be drawn after
    // it without covering it.
    const int count = SubtractRect(area, drawn, margins);
    const wxBrush brush(colour);
    if (graphics)
    {
        // Without a pen the margins get no outline, which could otherwise run into the picture.
        graphics->SetPen(*wxTRANSPARENT_PEN);
        graphics->SetBrush(brush);
    }
    else if (dc)
    {
        dc->SetPen(*wxTRANSPARENT_PEN);
        dc->SetBrush(brush);
    }
    for (int i = 0; i < count; ++i)
    {
        const TvkRect& m = margins[i];
        if (graphics)
            graphics->DrawRectangle(m.x, m.y, m.width, m.height);
        else if (dc)
            dc->DrawRectangle(m.x, m.y, m.width, m.height);
    }
}

void TvkMemBitmap::DrawCentered(wxDC* dc, const TvkRect& area, const wxColour& colour)
{
    DoDrawCentered(nullptr, dc, area, colour);
}
