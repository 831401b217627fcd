/*
 * Paints a cell in two layers: the string renderer's background and text, then the thumbnail whose
 * index is the grid row, shrunk if needed and centred. Without a usable bitmap the first layer
 * stands alone.
 */
#include "TorxThumbnailCellRenderer.h"

#include "TorxProjectBitmapCollection.h"
#include "TorxProjectGrid.h"
#include "TvkMemBitmap.h"

#include <wx/dc.h>
#include <wx/image.h>

#include <algorithm>

void TorxThumbnailCellRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                                     int col, bool isSelected)
{
    // The background and the cell's text, then the picture over them.
    wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    TorxProjectBitmapCollection* bitmaps = m_Table->GetBitmaps();
    TvkMemBitmap thumbnail;
    if (!bitmaps || !bitmaps->GetBitmap(TorxProjectBitmapCollection::Thumbnail, row, -1, thumbnail) ||
        thumbnail.IsEmpty())
        return;
    wxImage image;
    thumbnail.ToWxImage(&image);
    if (!image.IsOk())
        return;
    // The 1.0 keeps small pictures from being enlarged. A 160 x 120 thumbnail in an 80 x 64 cell
    // gets min(1, 0.5, 0.533) = 0.5 and is drawn 80 x 60.
    const double scale = std::min({1.0, static_cast<double>(rect.width) / image.GetWidth(),
                                   static_cast<double>(rect.height) / image.GetHeight()});
    // Truncation could give 0 for a very flat picture, a size Rescale does not accept.
    const int width = std::max(1, static_cast<int>(image.GetWidth() * scale));
    const int height = std::max(1, static_cast<int>(image.GetHeight() * scale));
    if (width != image.GetWidth() || height != image.GetHeight())
        image.Rescale(width, height, wxIMAGE_QUALITY_BILINEAR);
    wxDCClipper clip(dc, rect);
    dc.DrawBitmap(wxBitmap(image), rect.x + (rect.width - width) / 2, rect.y + (rect.height - height) / 2);
}
