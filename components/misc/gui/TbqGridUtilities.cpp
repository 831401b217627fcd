// Rows of a wxGrid: selecting one, the rows a selection touches, and label sizes fitted to a
// text (GUI thread only).
#include "TbqGridUtilities.h"

#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/settings.h>

#include <algorithm>

void SelectGridRow(wxGrid* grid, int row)
{
    // Without a cursor the grid reports column -1, and column 0 stands in for it.
    const int column = std::max(0, grid->GetGridCursorCol());
    grid->MakeCellVisible(row, column);
    grid->SetGridCursor(row, column);
    grid->SelectRow(row);
}

void GetGridSelectedRows(const wxGrid* grid, std::set<int>& rows)
{
    bool any = false;
    for (const wxGridBlockCoords& block : grid->GetSelectedBlocks())
    {
        any = true;
        // Overlapping blocks are harmless, as the set keeps a row once. Rows the caller already
        // had in it stay, unlike in GetRowsSelectedInColumn.
        for (int row = block.GetTopRow(); row <= block.GetBottomRow(); ++row)
            rows.insert(row);
    }
    if (!any && grid->GetGridCursorRow() >= 0)
        rows.insert(grid->GetGridCursorRow());
}

bool GetRowsSelectedInColumn(const wxGrid* grid, int column, std::set<int>& rows)
{
    rows.clear();
    for (const wxGridBlockCoords& block : grid->GetSelectedBlocks())
    {
        // One block reaching into another column fails the whole call, so rows gathered from
        // earlier blocks are dropped too.
        if (block.GetLeftCol() != column || block.GetRightCol() != column)
        {
            rows.clear();
            return false;
        }
        for (int row = block.GetTopRow(); row <= block.GetBottomRow(); ++row)
            rows.insert(row);
    }
    return !rows.empty();
}

void FitGridLabels(wxGrid* grid, const wxString& text, int minimumHeight, bool rowHeights, bool rowLabelWidth,
                   bool minimumWidth)
{
    wxClientDC dc(grid);
    dc.SetFont(grid->GetLabelFont());
    const wxSize extent = dc.GetTextExtent(text);
    // A text 17 pixels high gives 21, which a minimumHeight of 24 raises to 24.
    const int height = std::max(extent.y + 4, minimumHeight);
    grid->SetColLabelSize(height);
    if (rowHeights)
    {
        // The true resizes the rows that exist already, not only those added later.
        grid->SetDefaultRowSize(height, true);
        grid->DisableDragRowSize();
    }
    if (rowLabelWidth)
        grid->SetRowLabelSize(extent.x + 4);
    if (minimumWidth)
    {
        // With a scroll bar of 15, a text of 60 and three columns of 100 the width is 15 + 60 + 4
        // + 1 + 300 = 380.
        int width = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid) + extent.x + 4 + 1;
        for (int column = 0; column < grid->GetNumberCols(); ++column)
            width += grid->GetColSize(column);
        grid->SetMinSize(wxSize(width, grid->GetMinSize().y));
        grid->DisableDragColSize();
    }
}
