// A grid's cells in screenshots: columns sized to a text, and the picture of one cell.
#pragma once

#include "Screenshot.h"

#include <wx/grid.h>

// The width of a grid column whose cells have room for the text and no more: the cell keeps
// two pixels each side of its text, and the grid line takes one more.
inline int ColumnWidthFor(const wxGrid& grid, const wxString& text)
{
    return grid.GetTextExtent(text).x + 5;
}

// The picture of a grid's cell, without its grid lines, within a screenshot of the grid.
inline wxImage GridCellPicture(const wxImage& shot, const wxGrid& grid, int row, int col)
{
    wxRect cell = grid.CellToRect(row, col);
    cell.SetPosition(grid.CalcScrolledPosition(cell.GetPosition()) +
                     wxPoint(grid.GetRowLabelSize(), grid.GetColLabelSize()));
    return shot.GetSubImage(cell);
}
