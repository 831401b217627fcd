// Rows of a wxGrid: selecting one, the rows a selection touches, and label sizes fitted to a
// text (GUI thread only).
#pragma once

#include <set>

class wxGrid;
class wxString;

// Makes the row visible, moves the cursor to it in the current column and selects it.
void SelectGridRow(wxGrid* grid, int row);

// Every row the selection touches (cells, blocks, whole rows, all rows for whole columns),
// the cursor row when nothing is selected.
void GetGridSelectedRows(const wxGrid* grid, std::set<int>& rows);

// True, with the rows filled in, when everything selected lies in column; false with no rows
// otherwise or when nothing is selected.
bool GetRowsSelectedInColumn(const wxGrid* grid, int column, std::set<int>& rows);

// Fits the column labels to the height of text in the label font plus 4 (at least
// minimumHeight). rowHeights: every row gets that height and can no longer be dragged.
// rowLabelWidth: the row labels get the text's width plus 4. minimumWidth: the grid's minimum
// width holds the vertical scroll bar, the row labels so measured and every column, and the
// columns can no longer be dragged.
void FitGridLabels(wxGrid* grid, const wxString& text, int minimumHeight, bool rowHeights, bool rowLabelWidth,
                   bool minimumWidth);
