// The grid with check-box cells, gradient labels and layouts kept in the options store.
#include "TvkwxImprovedGrid.h"

#include "TbqConfig.h"
#include "TvkwxGridCheckboxRenderer.h"
#include "TvkwxGridNumberRenderer.h"
#include "TvkwxImprovedGridTable.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdlib>

namespace
{
// Extends wxGrid with cells that toggle by mouse and keyboard, labels painted by hand and a layout
// that outlives the window. The constructor registers the renderers and binds the handlers; the
// destructor saves the layout while the columns still exist, then unbinds. Clicks and keys read a
// cell through GetBoolCellState before changing it, and toggles of a whole selection go through
// ToggleSelectedBoolCells, which collects first and writes afterwards. The three label methods
// only work out a rectangle and its edges and leave the painting to DrawLabel.
constexpr int kMinColumnWidth = 10;
constexpr int kMaxColumnWidth = 2000;
constexpr int kMinRowHeight = 5;
constexpr int kMaxRowHeight = 500;

// A horizontal or vertical line of whole pixels from the start up to the end, which it leaves
// out; a filled rectangle, since toolkits differ in where a pen's line begins and ends.
void PixelLine(wxDC& dc, const wxColour& colour, int x0, int y0, int x1, int y1)
{
    // The caller must have set a transparent pen, or the rectangle would gain an outline. From x0
    // = 2 to x1 = 5 the line covers columns 2, 3 and 4.
    dc.SetBrush(wxBrush(colour));
    if (y0 == y1)
        dc.DrawRectangle(std::min(x0, x1), y0, std::abs(x1 - x0), 1);
    else
        dc.DrawRectangle(x0, std::min(y0, y1), 1, std::abs(y1 - y0));
}

// The text "empty" counts as ticked here, so callers have to deal with it themselves before they
// write to the cell.
bool IsTicked(const wxString& value)
{
    return !(value.empty() || value == "0");
}
}

TvkwxImprovedGrid::TvkwxImprovedGrid(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                     long style, const wxString& name)
{
    if (!Create(parent, id, position, size, style, name))
        return;
    // The grid takes ownership of the renderers and editors registered here.
    RegisterDataType(wxGRID_VALUE_BOOL, new TvkwxGridCheckboxRenderer(), new wxGridCellBoolEditor());
    // A number is edited in the text cells' editor, as the whole text its cell holds.
    RegisterDataType(wxGRID_VALUE_FLOAT, new TvkwxGridNumberRenderer(), new wxGridCellTextEditor());
    ConnectHandlers(true);
    SetLabelFont(GetFont());
    SetLabelBackgroundColour(*wxWHITE);
    EnableDragGridSize(false);
    SetScrollLineX(1);
    // The toolkit refuses sizes below its own minimum, which would drop stored layouts at the
    // low end of their range.
    SetColMinimalAcceptableWidth(kMinColumnWidth);
    SetRowMinimalAcceptableHeight(kMinRowHeight);
    // A text wider than its column ends in an ellipsis rather than mid-character (a number is
    // rounded instead), and shows whole in the tooltip of the pointer over it.
    SetDefaultCellFitMode(wxGridFitMode::Ellipsize(wxELLIPSIZE_END));
    // Mouse events do not travel from a child window to its parent, so the handler is bound to the
    // window that shows the cells.
    GetGridWindow()->Bind(wxEVT_MOTION, &TvkwxImprovedGrid::OnCellsMotion, this);
}

TvkwxImprovedGrid::~TvkwxImprovedGrid()
{
    try
    {
        // This has to happen here: once the wxGrid part is being destroyed, its columns can no
        // longer be asked for their widths.
        SaveLayout();
    }
    catch (...)
    {
        // A store that cannot take the layout loses it; closing the window must go on.
    }
    ConnectHandlers(false);
}

void TvkwxImprovedGrid::ConnectHandlers(bool connect)
{
    // One list serves both directions, because Unbind finds a handler only by the same event type,
    // method and object that Bind was given. Handlers bound this way run ahead of wxGrid's own, so
    // one that does not call Skip suppresses the grid's reaction.
    const auto link = [this, connect](const auto& type, auto handler) {
        if (connect)
            Bind(type, handler, this);
        else
            Unbind(type, handler, this);
    };
    link(wxEVT_GRID_CELL_LEFT_CLICK, &TvkwxImprovedGrid::OnCellLeftClick);
    // The second press of a quick pair arrives as a double click; handling it as a click gives two
    // toggles for two presses.
    link(wxEVT_GRID_CELL_LEFT_DCLICK, &TvkwxImprovedGrid::OnCellLeftClick);
    link(wxEVT_GRID_LABEL_LEFT_CLICK, &TvkwxImprovedGrid::OnLabelLeftClick);
    link(wxEVT_GRID_LABEL_LEFT_DCLICK, &TvkwxImprovedGrid::OnLabelLeftDoubleClick);
    // The grid's own key handling selects rows or columns on Shift or Ctrl with space and
    // lets the bool editor toggle on the character: taking space at the key press keeps one
    // press to one toggle.
    link(wxEVT_KEY_DOWN, &TvkwxImprovedGrid::OnChar);
    link(wxEVT_CHAR, &TvkwxImprovedGrid::OnChar);
}

wxSize TvkwxImprovedGrid::DoGetBestSize() const
{
    return wxDefaultSize;
}

// The store is not owned and must outlive the grid, whose destructor still writes to it. The
// columns must exist already, since the restore walks over those present. The fields are set first
// because the restore builds its keys from them.
void TvkwxImprovedGrid::SetLayoutKey(TbqConfig* store, const wxString& name, bool keepRowHeight)
{
    m_Store = store;
    m_LayoutName = name;
    m_KeepRowHeight = keepRowHeight;
    RestoreLayout();
}

wxString TvkwxImprovedGrid::LayoutKey(const wxString& field) const
{
    // Layout "Files" and field "ColWidth2" give "GridLayouts/Files/ColWidth2".
    return "GridLayouts/" + m_LayoutName + "/" + field;
}

void TvkwxImprovedGrid::RestoreLayout()
{
    if (!m_Store)
        return;
    for (int col = 0; col < GetNumberCols(); ++col)
    {
        const wxString key = LayoutKey(wxString::Format("ColWidth%d", col));
        // A column without a stored width keeps the one it has.
        if (!m_Store->HasValue(key))
            continue;
        // Stored values are limited on reading, not on saving: a width of 5 becomes 10, and 5000
        // becomes 2000.
        const int width = std::clamp(m_Store->GetValue(key).AsInt(), kMinColumnWidth, kMaxColumnWidth);
        if (width != GetColSize(col))
            SetColSize(col, width);
    }
    const wxString rowKey = LayoutKey("RowHeight");
    if (m_KeepRowHeight && m_Store->HasValue(rowKey))
    {
        const int height = std::clamp(m_Store->GetValue(rowKey).AsInt(), kMinRowHeight, kMaxRowHeight);
        // The height becomes the default and, through the true argument, also that of the existing
        // rows.
        if (height != GetDefaultRowSize())
            SetDefaultRowSize(height, true);
    }
}

void TvkwxImprovedGrid::SaveLayout()
{
    if (!m_Store)
        return;
    for (int col = 0; col < GetNumberCols(); ++col)
        m_Store->SetValue(LayoutKey(wxString::Format("ColWidth%d", col)), TbqVariant(GetColSize(col)));
    // The one height kept is the grid's default; the height of a single resized row is not stored.
    if (m_KeepRowHeight)
        m_Store->SetValue(LayoutKey("RowHeight"), TbqVariant(GetDefaultRowSize()));
}

TvkwxImprovedGrid::BoolCellState TvkwxImprovedGrid::GetBoolCellState(int row, int col)
{
    BoolCellState state;
    wxGridTableBase* table = GetTable();
    // Without a current cell the coordinates are -1, which a table would use as an index.
    if (!table || row < 0 || row >= GetNumberRows() || col < 0 || col >= GetNumberCols() ||
        table->GetTypeName(row, col) != wxGRID_VALUE_BOOL)
        return state;
    // Up to here state.isBool is false and the other fields are unset, so callers test isBool
    // before they read them.
    state.isBool = true;
    state.value = table->GetValue(row, col);
    state.readOnly = IsReadOnly(row, col);
    return state;
}

std::set<std::pair<int, int>> TvkwxImprovedGrid::GetSelectedCellSet() const
{
    // The set drops duplicates from overlapping blocks or from a cursor inside a block, so a cell
    // is toggled once.
    std::set<std::pair<int, int>> cells;
    for (const wxGridBlockCoords& block : GetSelectedBlocks())
        for (int row = block.GetTopRow(); row <= block.GetBottomRow(); ++row)
            for (int col = block.GetLeftCol(); col <= block.GetRightCol(); ++col)
                cells.insert({row, col});
    const int row = GetGridCursorRow();
    const int col = GetGridCursorCol();
    if (row >= 0 && col >= 0)
        cells.insert({row, col});
    return cells;
}

void TvkwxImprovedGrid::ToggleSelectedBoolCells()
{
    if (!GetTable())
        return;
    std::vector<std::pair<std::pair<int, int>, wxString>> writable;
    bool allTicked = true;
    for (const auto& [row, col] : GetSelectedCellSet())
    {
        const BoolCellState state = GetBoolCellState(row, col);
        // Nothing has been written yet at this point, so one cell of another type leaves the whole
        // selection as it was.
        if (!state.isBool)
            return;
        // A read-only cell refuses the click, so it must not change from the keyboard either.
        if (state.readOnly)
            continue;
        // An "empty" cell passes as ticked and so does not sway the choice. For "1", "0" and
        // "empty" the result is false, and the first two cells both become "1".
        allTicked = allTicked && IsTicked(state.value);
        if (state.value != "empty")
            writable.push_back({{row, col}, state.value});
    }
    // Leaving before BeginEdit keeps a table from recording an edit that changes nothing.
    if (writable.empty())
        return;
    const wxString value = allTicked ? wxString() : wxString("1");
    TvkwxImprovedGridTable* table = AsImprovedGridTable(GetTable());
    if (table)
        table->BeginEdit();
    // The grid holds back its repainting until EndBatch. A table that is not one of the program's
    // own is written without the BeginEdit and EndEdit bracket.
    BeginBatch();
    for (const auto& cell : writable)
        SetCellValue(cell.first.first, cell.first.second, value);
    EndBatch();
    if (table)
        table->EndEdit();
}

void TvkwxImprovedGrid::OnCellLeftClick(wxGridEvent& event)
{
    const BoolCellState state = GetBoolCellState(event.GetRow(), event.GetCol());
    if (!state.isBool || state.readOnly || state.value == "empty")
    {
        // Skip hands the click to wxGrid, which moves the cursor or selects as usual.
        event.Skip();
        return;
    }
    SetCellValue(event.GetRow(), event.GetCol(), IsTicked(state.value) ? wxString() : wxString("1"));
    // The event is not skipped on this path, so the cursor has to be moved by hand.
    SetGridCursor(event.GetRow(), event.GetCol());
    Refresh();
}

void TvkwxImprovedGrid::OnLabelLeftClick(wxGridEvent& event)
{
    const int row = event.GetRow();
    const int col = event.GetCol();
    // Shift extends the selection from the cursor to the clicked label: the cursor stays.
    const bool extends = event.ShiftDown();
    // Column -1 means a row label, or the corner when the row is -1 too; the corner leaves the
    // cursor alone. Moving the cursor into the clicked row or column matters because
    // GetSelectedCellSet adds the cursor's cell: left elsewhere, it would be toggled along by a
    // double click.
    if (col == -1)
    {
        if (!extends && row >= 0 && row != GetGridCursorRow())
            SetGridCursor(row, GetGridCursorCol());
    }
    else if (!extends && col != GetGridCursorCol())
        SetGridCursor(GetGridCursorRow(), col);
    SetFocus();
    event.Skip();
}

void TvkwxImprovedGrid::OnCellsMotion(wxMouseEvent& event)
{
    event.Skip();
    // The event counts from the visible corner of the cell window, while YToRow and XToCol expect
    // positions in the unscrolled grid.
    const wxPoint point = CalcUnscrolledPosition(event.GetPosition());
    const int row = YToRow(point.y);
    const int col = XToCol(point.x);
    wxString whole;
    if (row != wxNOT_FOUND && col != wxNOT_FOUND && !GetBoolCellState(row, col).isBool)
    {
        const wxString value = GetCellValue(row, col);
        // This is the room the number renderer uses, so a number's tooltip follows the same limit:
        // a cell 80 pixels wide leaves its text 76.
        if (GetTextExtent(value).x > TvkwxGridTextRoom(CellToRect(row, col)))
            whole = value;
    }
    wxWindow* cells = GetGridWindow();
    // Motion events come in quick succession, so the tooltip is set again only when its text
    // changes.
    if (whole.empty())
        cells->UnsetToolTip();
    else if (cells->GetToolTipText() != whole)
        cells->SetToolTip(whole);
}

void TvkwxImprovedGrid::OnLabelLeftDoubleClick(wxGridEvent& event)
{
    // The first click of the pair has already let the grid select the row or column. If that
    // selection holds a cell of another type, nothing toggles.
    ToggleSelectedBoolCells();
    event.Skip();
}

void TvkwxImprovedGrid::OnChar(wxKeyEvent& event)
{
    if (!event.ControlDown())
    {
        // Shift with space toggles as well; Ctrl or Alt with space is passed on to the grid.
        if (event.GetKeyCode() == WXK_SPACE && !event.AltDown() &&
            GetBoolCellState(GetGridCursorRow(), GetGridCursorCol()).isBool)
        {
            ToggleSelectedBoolCells();
            return;
        }
        event.Skip();
        return;
    }
    // Only the character event is taken. The key press before it is skipped, since a key press
    // that is not skipped produces no character event.
    if (event.GetEventType() == wxEVT_CHAR && event.GetKeyCode() == 1 && !event.ShiftDown() && !event.AltDown())
    {
        SelectAll();
        return;
    }
    event.Skip();
}

bool TvkwxImprovedGrid::IsFlat() const
{
    const long border = GetWindowStyleFlag() & wxBORDER_MASK;
    return m_FlatLabels || border == wxBORDER_STATIC || border == wxBORDER_SIMPLE || border == wxBORDER_RAISED ||
           border == wxBORDER_SUNKEN || border == wxBORDER_THEME;
}

void TvkwxImprovedGrid::DrawLabel(wxDC& dc, const wxRect& rect, const wxString& text, bool topEdge, bool leftEdge,
                                  int horizontalAlignment, int verticalAlignment, int orientation)
{
    const int x = rect.x;
    const int y = rect.y;
    const int w = rect.width;
    const int h = rect.height;
    const auto channel = [h](unsigned char top, unsigned char bottom, int i) {
        return static_cast<unsigned char>(top + (bottom - top) * static_cast<double>(i) / h + 0.5);
    };
    // PixelLine relies on this pen for all the lines below.
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int i = 0; i < h; ++i)
        PixelLine(dc, wxColour(channel(m_TopColour.Red(), m_BottomColour.Red(), i),
                               channel(m_TopColour.Green(), m_BottomColour.Green(), i),
                               channel(m_TopColour.Blue(), m_BottomColour.Blue(), i)),
                  x, y + i, x + w, y + i);
    const bool flat = IsFlat();
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW);
    // The right edge stops one pixel short, and the bottom edge drawn later fills that corner.
    // Left and top edges are drawn only where no neighbouring label supplies the dividing line.
    PixelLine(dc, shadow, x + w - 1, y, x + w - 1, y + h - 1);
    if (!flat)
    {
        if (leftEdge)
            PixelLine(dc, shadow, x, y, x, y + h - 1);
        if (topEdge)
            PixelLine(dc, shadow, x, y, x + w - 1, y);
    }
    PixelLine(dc, shadow, x, y + h - 1, x + w, y + h - 1);
    // The highlight lies on the first column, or on the second when the first carries the dark
    // left edge. A flat label at the left edge gets none.
    if (!leftEdge)
        PixelLine(dc, *wxWHITE, x, y + 1, x, y + h - 1);
    else if (!flat)
        PixelLine(dc, *wxWHITE, x + 1, y + 1, x + 1, y + h - 1);
    if (text.empty())
        return;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(GetLabelTextColour());
    dc.SetFont(GetLabelFont());
    DrawTextRectangle(dc, text, wxRect(x + 1, y + 1, w - 2, h - 2), horizontalAlignment, verticalAlignment,
                      orientation);
}

void TvkwxImprovedGrid::DrawColLabel(wxDC& dc, int col)
{
    const int width = GetColWidth(col);
    const int height = GetColLabelSize();
    // A hidden column has width 0 and gets no label.
    if (width <= 0 || height <= 0)
        return;
    int horizontal = 0;
    int vertical = 0;
    GetColLabelAlignment(&horizontal, &vertical);
    DrawLabel(dc, wxRect(GetColLeft(col), 0, width, height), GetColLabelValue(col), true, false, horizontal, vertical,
              GetColLabelTextOrientation());
}

void TvkwxImprovedGrid::DrawRowLabel(wxDC& dc, int row)
{
    const int height = GetRowHeight(row);
    const int width = GetRowLabelSize();
    if (width <= 0 || height <= 0)
        return;
    int horizontal = 0;
    int vertical = 0;
    GetRowLabelAlignment(&horizontal, &vertical);
    DrawLabel(dc, wxRect(0, GetRowTop(row), width, height), GetRowLabelValue(row), false, true, horizontal, vertical,
              wxHORIZONTAL);
}

void TvkwxImprovedGrid::DrawCornerLabel(wxDC& dc)
{
    const wxSize size = GetGridCornerLabelWindow()->GetClientSize();
    DrawLabel(dc, wxRect(wxPoint(0, 0), size), wxString(), true, true, wxALIGN_CENTRE, wxALIGN_CENTRE, wxHORIZONTAL);
}
