// The program's table control: check-box cells, gradient labels and stored layouts.
#pragma once

#include <wx/grid.h>

#include <set>
#include <utility>

class TbqConfig;

// A wxGrid whose "bool" cells hold texts: the empty text and "0" unticked, "empty" no check box
// at all (never toggles), anything else ticked; ticking writes "1", unticking the empty text.
// Cells toggle on a click, the whole selection on the space bar and on a label double click.
// "double" cells (wxGRID_VALUE_FLOAT) hold a number's text: one too wide for its column is
// shown rounded to the digits that fit, and whole in the tooltip and the editor.
// Column widths and the row height may be kept in the options store under a layout name.
// GUI thread only.
class TvkwxImprovedGrid : public wxGrid
{
public:
    TvkwxImprovedGrid(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS,
                      const wxString& name = wxASCII_STR(wxGridNameStr));
    // Stores the layout; never throws.
    ~TvkwxImprovedGrid() override;

    // Leaves out the labels' outer edge lines, as a grid with a border does.
    void SetFlatLabels(bool flat) { m_FlatLabels = flat; }
    // Keys "GridLayouts/" + name + "/ColWidth%d" and, with keepRowHeight, "/RowHeight" of
    // store (null: no layout keeping). Restores at once.
    void SetLayoutKey(TbqConfig* store, const wxString& name, bool keepRowHeight);
    // Widths within 10 to 2000 and the row height within 5 to 500.
    void RestoreLayout();
    void SaveLayout();

    // All selected cells become "1" unless all are ticked already, then the empty text.
    // Nothing when a cell of another type is selected; read-only cells are left alone.
    void ToggleSelectedBoolCells();
    struct BoolCellState
    {
        bool isBool = false;
        wxString value;
        bool readOnly = false;
    };
    BoolCellState GetBoolCellState(int row, int col);
    // Every cell of the selected rows, columns and blocks, and the current cell.
    std::set<std::pair<int, int>> GetSelectedCellSet() const;

    void DrawRowLabel(wxDC& dc, int row) override;
    void DrawColLabel(wxDC& dc, int col) override;
    void DrawCornerLabel(wxDC& dc) override;

protected:
    // The grid asks its sizer for nothing.
    wxSize DoGetBestSize() const override;

private:
    // Binds the handlers below to the grid's own events, or unbinds them before the grid goes.
    void ConnectHandlers(bool connect);
    void OnCellLeftClick(wxGridEvent& event);
    void OnLabelLeftClick(wxGridEvent& event);
    void OnLabelLeftDoubleClick(wxGridEvent& event);
    void OnCellsMotion(wxMouseEvent& event);
    void OnChar(wxKeyEvent& event);
    // The gradient, the edges and the text of one label.
    void DrawLabel(wxDC& dc, const wxRect& rect, const wxString& text, bool topEdge, bool leftEdge,
                   int horizontalAlignment, int verticalAlignment, int orientation);
    bool IsFlat() const;
    wxString LayoutKey(const wxString& field) const;

    wxColour m_TopColour{255, 255, 255};
    wxColour m_BottomColour{238, 235, 220};
    bool m_FlatLabels = false;
    TbqConfig* m_Store = nullptr;
    wxString m_LayoutName;
    bool m_KeepRowHeight = false;
};
