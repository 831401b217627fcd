// Check boxes for the grid's "bool" cells, drawn from two small pictures of the program.
#pragma once

#include "TvkMemBitmap.h"

#include <wx/grid.h>

// "empty" draws only the background, the empty text and "0" the unticked picture, any other
// text the ticked one.
class TvkwxGridCheckboxRenderer : public wxGridCellRenderer
{
public:
    static constexpr int kPictureSide = 13;

    TvkwxGridCheckboxRenderer();
    ~TvkwxGridCheckboxRenderer() override;

    // The picture centred in rect on the selection background when the cell is selected,
    // else on the cell's background; the selected argument is not used.
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override;

    const TvkMemBitmap& GetPicture(bool ticked) const { return ticked ? m_Ticked : m_Unticked; }

private:
    TvkMemBitmap m_Ticked;
    TvkMemBitmap m_Unticked;
};
