// The thumbnail cell of the project grids: the image's thumbnail from the table's bitmap
// collection, centred in the cell.
#pragma once

#include <wx/grid.h>

class TorxProjectGrid;

class TorxThumbnailCellRenderer : public wxGridCellStringRenderer
{
public:
    // The table outlives the renderer: its grid holds both.
    explicit TorxThumbnailCellRenderer(TorxProjectGrid* table) : m_Table(table) {}

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override { return new TorxThumbnailCellRenderer(m_Table); }

private:
    TorxProjectGrid* m_Table;
};
