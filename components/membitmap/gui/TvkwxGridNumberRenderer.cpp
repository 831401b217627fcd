// The grid's renderer of number cells.
#include "TvkwxGridNumberRenderer.h"

#include "TbqFittedNumber.h"

#include <wx/dc.h>

int TvkwxGridTextRoom(const wxRect& cell)
{
    return cell.width - 4;
}

void TvkwxGridNumberRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                                   int col, bool isSelected)
{
    wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    SetTextColoursAndFont(grid, attr, dc, isSelected);
    const wxString shown = FitNumberText(grid.GetCellValue(row, col), TvkwxGridTextRoom(rect),
                                         [&dc](const wxString& text) { return dc.GetTextExtent(text).x; });
    wxRect textRect = rect;
    textRect.Inflate(-1);
    // A text that is no number is ellipsized as the cell's fit mode says.
    grid.DrawTextRectangle(dc, shown, textRect, attr);
}

wxGridCellRenderer* TvkwxGridNumberRenderer::Clone() const
{
    return new TvkwxGridNumberRenderer();
}
