// Grid cells holding numbers, drawn rounded to the width of their column.
#pragma once

#include <wx/grid.h>

// The room a cell of that rectangle leaves its text: the renderer keeps a pixel inside each
// edge of the cell, and the grid one more between that and the text.
int TvkwxGridTextRoom(const wxRect& cell);

// Draws a cell as a text cell, except that a number too wide for it is rounded to the digits
// that fit (FitNumberText) instead of cut: a mantissa never loses its exponent. The cell still
// holds the whole text, which the grid's tooltip, its editor and its table use.
class TvkwxGridNumberRenderer : public wxGridCellStringRenderer
{
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override;
};
