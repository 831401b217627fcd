// The improved grid on a real window: check-box cells toggled by clicks, the space bar and
// label double clicks, batches bracketed on the table, labels painted pixel by pixel, the
// check-box pictures, numbers rounded to their column, and layouts kept in the options store.
#include "EventPump.h"
#include "FileTestSupport.h"
#include "GridCellPictures.h"
#include "GuiTestMain.h"
#include "Screenshot.h"
#include "TbqConfig.h"
#include "TbqVariant.h"
#include "TvkwxGridCheckboxRenderer.h"
#include "TvkwxImprovedGrid.h"
#include "TvkwxImprovedGridTable.h"

#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// The click test fills cells by case index, so these sizes also limit how many cases fit in the
// "bool" columns.
constexpr int kRows = 4;
constexpr int kCols = 4;

// Columns 0 to 2 hold "bool" cells, column 3 text or a number; every store and batch bracket
// is logged.
class RecordingTable : public TvkwxImprovedGridTable
{
public:
    RecordingTable() : values(kRows, std::vector<wxString>(kCols)) {}

    int GetNumberRows() override { return kRows; }
    int GetNumberCols() override { return kCols; }
    wxString GetValue(int row, int col) override { return values[row][col]; }
    void SetValue(int row, int col, const wxString& value) override
    {
        values[row][col] = value;
        // Row and column digits run together, so "set 10 '1'" is row 1, column 0. That stays
        // unambiguous while both sizes are below ten.
        log.push_back("set " + std::to_string(row) + std::to_string(col) + " '" + value.utf8_string() + "'");
    }
    wxString GetTypeName(int row, int col) override
    {
        // With numberRow at -1 no row matches, so the whole of column 3 is text until a test names
        // a number row.
        if (col < 3)
            return wxGRID_VALUE_BOOL;
        return row == numberRow ? wxGRID_VALUE_FLOAT : wxGRID_VALUE_STRING;
    }
    // Plain labels, so that label pictures show the painting alone.
    wxString GetRowLabelValue(int) override { return wxString(); }
    wxString GetColLabelValue(int) override { return wxString(); }
    void BeginEdit() override { log.push_back("begin"); }
    void EndEdit() override { log.push_back("end"); }

    std::vector<std::vector<wxString>> values;
    // Brackets and stores share one list, so a test can compare their order as well as their
    // content.
    std::vector<std::string> log;
    // The row whose text cell holds a number.
    int numberRow = -1;
};

wxColour Pixel(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Each test starts with a fresh grid of empty cells on a frame that is not yet shown. Tests that
// only send events or paint into bitmaps work on it as it is; those that need real input or a
// screenshot call Show first.
class ImprovedGridTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip leaves before anything is built, which is why TearDown has to check the frame for
        // null.
        SKIP_WITHOUT_DISPLAY();
        // The variable is set before the config is built, so that a path derived from it lies in
        // the temporary folder and not in the user's own settings.
        environment.Set("XDG_CONFIG_HOME", folder.Native("cfg").c_str());
        config = std::make_unique<TbqConfig>("Orvex", false, true);
        frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(40, 40), wxSize(500, 300));
        Make(0);
    }
    void TearDown() override
    {
        // Destroying a top-level window only queues its deletion. The pump then lets the frame and
        // its grid go while config still exists, which matters because a grid with a layout key
        // writes its widths there when it is destroyed.
        if (frame)
            frame->Destroy();
        PumpPending();
    }

    // Replaces the grid and its table. Sizes, selection and read-only marks of the earlier grid
    // are lost, so a test that calls this has to set them again.
    void Make(long style)
    {
        // On the first call the pointer is null and this does nothing. Later it also frees the old
        // table, which the grid owned, so pointers to that table must not be kept.
        delete grid;
        grid = new TvkwxImprovedGrid(frame, wxID_ANY, wxPoint(0, 0), wxSize(480, 260), style);
        table = new RecordingTable;
        // The grid takes ownership; the fixture's pointer is for looking in and must not be
        // deleted.
        grid->SetTable(table, true);
    }
    void Show()
    {
        frame->Show();
        // Simulated mouse and key input goes to whatever is on the screen, so the window has to be
        // there before a test goes on.
        PumpUntil([this] { return grid->IsShownOnScreen(); }, "the grid on screen");
        PumpPending();
    }
    // The handler runs inside this call, so results can be checked right after it without pumping.
    // A column of -1 means a row label, a row of -1 a column label, and both together the corner.
    void SendGrid(wxEventType type, int row, int col)
    {
        wxGridEvent event(grid->GetId(), type, grid, row, col);
        grid->GetEventHandler()->ProcessEvent(event);
    }
    // Delivers exactly one event. Unlike a real key press, a key-down sent this way brings no
    // character event after it, so each of the two handlers can be tested by itself.
    void SendKey(wxEventType type, int code, int modifiers = wxMOD_NONE)
    {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.SetControlDown(modifiers & wxMOD_CONTROL);
        event.SetShiftDown(modifiers & wxMOD_SHIFT);
        event.SetAltDown(modifiers & wxMOD_ALT);
        event.SetEventObject(grid->GetGridWindow());
        grid->GetGridWindow()->GetEventHandler()->ProcessEvent(event);
    }
    // The list must not be empty, because its first cell takes the cursor.
    void Select(const std::vector<std::pair<int, int>>& cells)
    {
        grid->ClearSelection();
        grid->SetGridCursor(cells[0].first, cells[0].second);
        // The last argument adds each one-cell block to the selection; without it a block would
        // replace the ones before.
        for (const auto& [row, col] : cells)
            grid->SelectBlock(row, col, row, col, true);
    }
    // The label drawn by the grid onto a bitmap of the given size.
    template <class Draw>
    wxImage Label(const wxSize& size, Draw draw)
    {
        wxBitmap bitmap(size);
        {
            // The inner scope ends the device context before the bitmap is converted, since a
            // bitmap still selected into one may not have its drawing finished.
            wxMemoryDC dc(bitmap);
            // Black differs from the expected label colours, so a pixel the grid forgets to paint
            // fails the comparison with white or the gradient.
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            draw(dc);
        }
        return bitmap.ConvertToImage();
    }

    // Members are destroyed from the last to the first: the config goes before the environment is
    // restored and the folder removed.
    TemporaryFolder folder;
    ScopedEnvironment environment;
    std::unique_ptr<TbqConfig> config;
    wxFrame* frame = nullptr;
    TvkwxImprovedGrid* grid = nullptr;
    RecordingTable* table = nullptr;
};

// Both "" and "0" count as unticked and become "1", while other text such as "x" counts as ticked
// and becomes "", not "0". The value "empty" marks a cell without a check box, which a click
// leaves alone.
TEST_F(ImprovedGridTest, ClickTogglesWritableBoolCells)
{
    const struct
    {
        const char* before;
        bool readOnly;
        const char* after;
    } cases[] = {
        {"0", false, "1"}, {"", false, "1"}, {"1", false, ""}, {"x", false, ""},
        {"empty", false, "empty"}, {"0", true, "0"},
    };
    int row = 0;
    for (const auto& c : cases)
    {
        // Cases fill a column downwards: the first four land in column 0, the fifth and sixth at
        // rows 0 and 1 of column 1. Twelve cases fit before column 3, which is not "bool".
        const int r = row % kRows;
        const int col = row / kRows;
        ++row;
        table->values[r][col] = c.before;
        grid->SetReadOnly(r, col, c.readOnly);
        SendGrid(wxEVT_GRID_CELL_LEFT_CLICK, r, col);
        EXPECT_EQ(table->values[r][col], c.after) << c.before << " read-only " << c.readOnly;
        // The cursor is checked only where the click changed the value.
        if (std::string(c.after) != c.before)
        {
            EXPECT_EQ(grid->GetGridCursorRow(), r);
            EXPECT_EQ(grid->GetGridCursorCol(), col);
        }
    }
    table->values[0][3] = "0";
    SendGrid(wxEVT_GRID_CELL_LEFT_CLICK, 0, 3);
    EXPECT_EQ(table->values[0][3], "0") << "a text cell";
}

// One new value is chosen for the whole selection: ticked if any check box in it is unticked,
// otherwise unticked. Cells holding "empty" neither influence the choice nor receive the value.
TEST_F(ImprovedGridTest, SpaceTogglesTheWholeSelectionInOneBatch)
{
    table->values[0][0] = "1";
    table->values[1][0] = "0";
    table->values[2][0] = "yes";
    table->values[3][0] = "empty";
    Select({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    const auto cells = grid->GetSelectedCellSet();
    EXPECT_EQ(cells, (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    // The "0" in row 1 makes the new value "1". Row 0 holds that already and is not stored again,
    // but "yes" is rewritten although it counted as ticked.
    SendKey(wxEVT_KEY_DOWN, WXK_SPACE);
    EXPECT_EQ(table->values[0][0], "1");
    EXPECT_EQ(table->values[1][0], "1");
    EXPECT_EQ(table->values[2][0], "1");
    EXPECT_EQ(table->values[3][0], "empty");
    // The grid leaves cells that already hold the value alone.
    EXPECT_EQ(table->log, (std::vector<std::string>{"begin", "set 10 '1'", "set 20 '1'", "end"}));
    table->log.clear();
    // Now all three check boxes are ticked, so the same selection is cleared. This press arrives
    // as a character event with Shift and has to toggle like the key-down did.
    SendKey(wxEVT_CHAR, WXK_SPACE, wxMOD_SHIFT);
    EXPECT_EQ(table->log, (std::vector<std::string>{"begin", "set 00 ''", "set 10 ''", "set 20 ''", "end"}));
    EXPECT_FALSE(grid->IsCellEditControlEnabled());

    // Alt+Space and a text cell in the selection change nothing.
    table->log.clear();
    SendKey(wxEVT_KEY_DOWN, WXK_SPACE, wxMOD_ALT);
    // The text cell blocks the toggle for the check box beside it too; even the begin and end
    // brackets must be absent from the log.
    Select({{0, 0}, {0, 3}});
    SendKey(wxEVT_KEY_DOWN, WXK_SPACE);
    EXPECT_TRUE(table->log.empty());
}

TEST_F(ImprovedGridTest, ReadOnlyCellsStayAsTheyAreUnderTheSpaceBar)
{
    table->values[0][1] = "0";
    table->values[1][1] = "";
    grid->SetReadOnly(1, 1, true);
    Select({{0, 1}, {1, 1}});
    // Only the writable cell changes, so the selection now holds a ticked cell and an unticked
    // read-only one. If the latter counted, the next press would choose "1" again and (0, 1) could
    // not be unticked.
    SendKey(wxEVT_KEY_DOWN, WXK_SPACE);
    EXPECT_EQ(table->values[0][1], "1");
    EXPECT_EQ(table->values[1][1], "");
    // An unticked read-only cell does not keep the others from unticking.
    SendKey(wxEVT_KEY_DOWN, WXK_SPACE);
    EXPECT_EQ(table->values[0][1], "");
}

// A real press yields a key-down and a character event, and both can toggle. Handling the two for
// one press would log six entries and put the old value back.
TEST_F(ImprovedGridTest, OneRealSpacePressTogglesOnceAndOpensNoEditor)
{
    Show();
    grid->SetGridCursor(2, 2);
    ASSERT_TRUE(FocusOn(grid));
    wxUIActionSimulator simulator;
    for (const int modifiers : {wxMOD_NONE, wxMOD_SHIFT})
    {
        table->log.clear();
        const wxString before = table->values[2][2];
        simulator.Char(' ', modifiers);
        // This wait ends at the first log entry. The pump after it gives a second toggle or an
        // opening editor time to appear before the checks.
        PumpUntil([this] { return !table->log.empty(); }, "the toggle");
        PumpPending();
        EXPECT_EQ(table->log.size(), 3u) << "begin, one store, end";
        EXPECT_NE(table->values[2][2], before);
        EXPECT_FALSE(grid->IsCellEditControlEnabled());
    }
}

TEST_F(ImprovedGridTest, LabelDoubleClickTogglesAndLabelClickMovesTheCursor)
{
    Select({{1, 0}, {1, 1}});
    SendGrid(wxEVT_GRID_LABEL_LEFT_DCLICK, 1, -1);
    EXPECT_EQ(table->values[1][0], "1");
    EXPECT_EQ(table->values[1][1], "1");

    // A click on a label changes one coordinate of the cursor: column label 2 moves it from (1, 1)
    // to (1, 2), then row label 3 moves it to (3, 2). The corner moves nothing.
    grid->SetGridCursor(1, 1);
    SendGrid(wxEVT_GRID_LABEL_LEFT_CLICK, -1, 2);
    EXPECT_EQ(grid->GetGridCursorRow(), 1);
    EXPECT_EQ(grid->GetGridCursorCol(), 2);
    SendGrid(wxEVT_GRID_LABEL_LEFT_CLICK, 3, -1);
    EXPECT_EQ(grid->GetGridCursorRow(), 3);
    EXPECT_EQ(grid->GetGridCursorCol(), 2);
    SendGrid(wxEVT_GRID_LABEL_LEFT_CLICK, -1, -1);
    EXPECT_EQ(grid->GetGridCursorRow(), 3) << "the corner";
}

// Real clicks on the row labels: a click chooses a row, Shift+click adds the rows up to the
// clicked one (it chose the clicked row alone).
TEST_F(ImprovedGridTest, ShiftClickOnARowLabelSelectsTheRange)
{
    grid->SetSelectionMode(wxGrid::wxGridSelectRows);
    Show();
    wxWindow* labels = grid->GetGridRowLabelWindow();
    const auto clickRow = [&](int row, int modifiers) {
        wxUIActionSimulator simulator;
        // The grid is not scrolled here, so the cell's vertical position also fits the row label
        // window.
        const wxRect cell = grid->CellToRect(row, 0);
        const wxPoint middle(labels->GetSize().x / 2, cell.y + cell.height / 2);
        simulator.MouseMove(labels->ClientToScreen(middle));
        PumpPending();
        // Key code 0 presses the modifier alone. It must be released after the click, or it would
        // still be held for the next case.
        if (modifiers != wxMOD_NONE)
            simulator.KeyDown(0, modifiers);
        simulator.MouseClick();
        if (modifiers != wxMOD_NONE)
            simulator.KeyUp(0, modifiers);
        PumpUntil([&] { return grid->IsInSelection(row, 0); }, "the clicked row selected");
        PumpPending();
    };
    struct Case
    {
        int row;
        int modifiers;
        std::vector<int> selected;
    };
    // The cases build on each other: a plain click sets the row from which the following
    // Shift+click extends, so their order matters.
    const Case cases[] = {
        {1, wxMOD_NONE, {1}},
        {3, wxMOD_SHIFT, {1, 2, 3}},
        {0, wxMOD_NONE, {0}},
        {2, wxMOD_SHIFT, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        clickRow(c.row, c.modifiers);
        std::vector<int> selected;
        for (const int row : grid->GetSelectedRows())
            selected.push_back(row);
        // The grid promises no order for the selected rows, so they are sorted before the
        // comparison.
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, c.selected) << "row " << c.row << (c.modifiers == wxMOD_SHIFT ? " with Shift" : "");
    }
}

// A value wider than its text column is never cut mid-character: it ends in an ellipsis and
// the pointer over it shows it whole in the tooltip; a value that fits has no tooltip.
TEST_F(ImprovedGridTest, AValueWiderThanItsColumnEndsInAnEllipsisAndShowsWholeInItsTooltip)
{
    table->values[1][3] = "59.9604";
    table->values[2][3] = "1";
    grid->SetColSize(3, 30);
    Show();
    const wxGridFitMode fit = grid->GetCellFitMode(1, 3);
    EXPECT_EQ(fit.GetEllipsizeMode(), wxELLIPSIZE_END) << "the value is clipped where the column ends";
    wxWindow* cells = grid->GetGridWindow();
    // Sends a pointer motion just inside the cell and returns the tooltip that results. The cell
    // rectangle ignores scrolling, so it is converted to window coordinates first.
    const auto pointAt = [&](int row, int col) {
        const wxRect cell = grid->CellToRect(row, col);
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetEventObject(cells);
        motion.SetPosition(grid->CalcScrolledPosition(cell.GetPosition()) + wxPoint(2, 2));
        cells->GetEventHandler()->ProcessEvent(motion);
        return cells->GetToolTipText().utf8_string();
    };
    EXPECT_EQ(pointAt(1, 3), "59.9604");
    EXPECT_EQ(pointAt(2, 3), "");
    // Coming back from a cell without a tooltip has to bring the whole value up again.
    EXPECT_EQ(pointAt(1, 3), "59.9604");
}

// A number wider than its column is rounded to the digits that fit, never cut: the cell looks
// exactly as one holding the rounded text, and the tooltip and the editor hold the whole value.
TEST_F(ImprovedGridTest, ANumberWiderThanItsColumnIsShownRoundedAndWholeInItsTooltipAndEditor)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    // Beside the number, a text cell holding the text it should show.
    table->numberRow = 1;
    // The cursor is kept off the two compared cells, as its frame would show up as differing
    // pixels.
    grid->SetGridCursor(3, 0);
    Show();
    wxWindow* cells = grid->GetGridWindow();
    // The width decides the decimals. Five turn -9.36221e-06 into -0.00001, two turn 2.557e-05
    // into 0.00, and one turns 59.9604 into 60.0.
    const struct
    {
        const char* value;
        const char* shown;
    } cases[] = {{"-9.36221e-06", "-0.00001"}, {"2.557e-05", "0.00"}, {"59.9604", "60.0"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Room for the rounded text alone: one decimal more would not fit.
        grid->SetColSize(3, ColumnWidthFor(*grid, c.shown));
        table->values[1][3] = c.value;
        // Row 2 is a plain text cell, so it shows this string unrounded and serves as the model
        // for row 1.
        table->values[2][3] = c.shown;
        const wxImage shot = LoadScreenshot(Screenshot(grid, "rounded_number"));
        EXPECT_EQ(DifferingPixels(GridCellPicture(shot, *grid, 1, 3), GridCellPicture(shot, *grid, 2, 3)), 0)
            << "pixels unlike a cell showing '" << c.shown << "'";

        const auto pointAt = [&](int row) {
            wxMouseEvent motion(wxEVT_MOTION);
            motion.SetEventObject(cells);
            motion.SetPosition(grid->CalcScrolledPosition(grid->CellToRect(row, 3).GetPosition()) + wxPoint(2, 2));
            cells->GetEventHandler()->ProcessEvent(motion);
            return cells->GetToolTipText().utf8_string();
        };
        EXPECT_EQ(pointAt(1), c.value);
        EXPECT_EQ(pointAt(2), "");

        grid->SetGridCursor(1, 3);
        grid->EnableCellEditControl();
        ASSERT_TRUE(grid->IsCellEditControlEnabled());
        wxGridCellEditor* editor = grid->GetCellEditor(1, 3);
        auto* text = dynamic_cast<wxTextCtrl*>(editor->GetControl());
        // GetCellEditor hands out a counted reference, which has to be given back. The text
        // control is still usable because the grid keeps its own reference to the editor.
        editor->DecRef();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->GetValue().utf8_string(), c.value) << "the editor holds the whole value";
        text->SelectAll();
        text->Copy();
        wxTextDataObject copied;
        ASSERT_TRUE(wxTheClipboard->Open());
        EXPECT_TRUE(wxTheClipboard->GetData(copied));
        wxTheClipboard->Close();
        EXPECT_EQ(copied.GetText().utf8_string(), c.value) << "what is copied out of the editor";
        // Closing the editor may store its text, so this is where a rounded value could overwrite
        // the full one.
        grid->DisableCellEditControl();
        EXPECT_EQ(table->values[1][3].utf8_string(), c.value) << "an edit left unchanged keeps the whole value";
        // Takes the cursor away again before the next case's screenshot.
        grid->SetGridCursor(3, 0);
    }
}

// A table of check-box columns without rows, which logs every cell it is asked about that it
// does not have: the program's tables index their items with the row.
class EmptyTable : public TvkwxImprovedGridTable
{
public:
    int GetNumberRows() override { return 0; }
    int GetNumberCols() override { return 2; }
    wxString GetValue(int row, int col) override { return Asked(row, col); }
    void SetValue(int row, int col, const wxString&) override { Asked(row, col); }
    wxString GetTypeName(int row, int col) override
    {
        Asked(row, col);
        return wxGRID_VALUE_BOOL;
    }

    std::vector<std::pair<int, int>> outside;

private:
    wxString Asked(int row, int col)
    {
        // With no rows, every row index is out of range, so any question about a cell is recorded,
        // including the -1 of a missing cursor.
        if (row < 0 || row >= GetNumberRows() || col < 0 || col >= GetNumberCols())
            outside.push_back({row, col});
        return wxString();
    }
};

TEST_F(ImprovedGridTest, GridWithoutRowsAsksItsTableForNoCell)
{
    auto* empty = new EmptyTable;
    grid->SetTable(empty, true);
    // The grid owned the recording table and has let it go, so the fixture's pointer would dangle.
    table = nullptr;
    ASSERT_EQ(grid->GetGridCursorRow(), -1);
    SendKey(wxEVT_KEY_DOWN, WXK_SPACE);
    SendKey(wxEVT_CHAR, WXK_SPACE);
    SendGrid(wxEVT_GRID_LABEL_LEFT_DCLICK, -1, 1);
    // The message is built only if the check fails, and then the list has a first entry to read.
    EXPECT_TRUE(empty->outside.empty()) << "first asked about " << empty->outside.front().first << ", "
                                        << empty->outside.front().second;
}

TEST_F(ImprovedGridTest, CtrlASelectsAll)
{
    grid->SetGridCursor(0, 0);
    // In a character event Ctrl+A arrives as control code 1, not as the letter.
    SendKey(wxEVT_CHAR, 1, wxMOD_CONTROL);
    EXPECT_EQ(grid->GetSelectedCellSet().size(), static_cast<std::size_t>(kRows * kCols));
    EXPECT_TRUE(grid->IsInSelection(kRows - 1, kCols - 1));
    grid->ClearSelection();
    // With Shift added the same code must not select everything; the far corner cell shows that.
    SendKey(wxEVT_CHAR, 1, wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_FALSE(grid->IsInSelection(kRows - 1, kCols - 1));
}

TEST_F(ImprovedGridTest, AsksItsSizerForNothingAndKnowsItsTables)
{
    // Left open, the best size falls back to the size the grid has, whatever its cells need.
    EXPECT_EQ(grid->GetBestSize(), grid->GetSize());
    EXPECT_EQ(AsImprovedGridTable(table), table);
    wxGridStringTable plain(2, 2);
    EXPECT_EQ(AsImprovedGridTable(&plain), nullptr);
    EXPECT_EQ(AsImprovedGridTable(nullptr), nullptr);
    EXPECT_EQ(grid->GetLabelBackgroundColour(), *wxWHITE);
    EXPECT_FALSE(grid->CanDragGridSize());
    EXPECT_EQ(grid->GetScrollLineX(), 1);
}

// Widths are limited to 10 to 2000 and the row height to at most 500 when read: 5 becomes 10, 5000
// becomes 2000 and 1000 becomes 500. Column 2 has no key and keeps its width; column 9 does not
// exist and its key is ignored.
TEST_F(ImprovedGridTest, StoredLayoutIsLimitedAndSavedBack)
{
    config->SetValue("GridLayouts/Test/ColWidth0", TbqVariant(5));
    config->SetValue("GridLayouts/Test/ColWidth1", TbqVariant(5000));
    config->SetValue("GridLayouts/Test/ColWidth9", TbqVariant(77));
    config->SetValue("GridLayouts/Test/RowHeight", TbqVariant(1000));
    const int untouched = grid->GetColSize(2);
    grid->SetLayoutKey(config.get(), "Test", true);
    EXPECT_EQ(grid->GetColSize(0), 10);
    EXPECT_EQ(grid->GetColSize(1), 2000);
    EXPECT_EQ(grid->GetColSize(2), untouched);
    EXPECT_EQ(grid->GetDefaultRowSize(), 500);
    EXPECT_EQ(grid->GetRowSize(3), 500) << "existing rows resized";

    grid->SetColSize(3, 123);
    grid->SetDefaultRowSize(40, true);
    // Destroying the grid is what saves the layout here. The pointer is cleared because Make would
    // otherwise delete the grid a second time.
    grid->Destroy();
    grid = nullptr;
    PumpPending();
    // The limited widths are written back in place of the stored ones, and column 2 gets a key
    // although it had none.
    const int expected[] = {10, 2000, untouched, 123};
    for (int col = 0; col < kCols; ++col)
    {
        const wxString key = wxString::Format("GridLayouts/Test/ColWidth%d", col);
        EXPECT_TRUE(config->HasValue(key)) << col;
        EXPECT_EQ(config->GetValue(key).AsInt(), expected[col]) << col;
    }
    EXPECT_EQ(config->GetValue("GridLayouts/Test/RowHeight").AsInt(), 40);
    EXPECT_EQ(config->GetValue("GridLayouts/Test/ColWidth9").AsInt(), 77) << "stale keys are left alone";

    // Without keeping the row height the key is neither read nor written.
    Make(0);
    const int rowHeight = grid->GetDefaultRowSize();
    grid->SetLayoutKey(config.get(), "Test", false);
    EXPECT_EQ(grid->GetDefaultRowSize(), rowHeight);
    EXPECT_EQ(grid->GetColSize(3), 123);
    // The height is changed before saving so that a store would replace the 40 left by the first
    // grid.
    grid->SetDefaultRowSize(rowHeight + 7, true);
    grid->SaveLayout();
    EXPECT_EQ(config->GetValue("GridLayouts/Test/RowHeight").AsInt(), 40);
}

TEST_F(ImprovedGridTest, LabelsAreAGradientWithEdgesUnlessFlat)
{
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW);
    const auto gradient = [](int i, int h) {
        // Adding 0.5 before the cut rounds to nearest. Halfway down a label, i = 12 of h = 24, the
        // colour is (247, 245, 238).
        const auto channel = [i, h](int top, int bottom) { return static_cast<int>(top + (bottom - top) * i / double(h) + 0.5); };
        return wxColour(channel(255, 238), channel(255, 235), channel(255, 220));
    };
    grid->SetColSize(0, 60);
    grid->SetColLabelSize(24);
    grid->SetRowLabelSize(50);
    grid->SetRowSize(0, 20);
    // The -1 is not a window style: that pass keeps the grid of the pass before and asks for flat
    // labels directly.
    for (const long style : {0L, long(wxBORDER_SIMPLE), long(wxBORDER_SUNKEN), -1L})
    {
        if (style >= 0)
        {
            Make(style);
            grid->SetColSize(0, 60);
            grid->SetColLabelSize(24);
            grid->SetRowLabelSize(50);
            grid->SetRowSize(0, 20);
        }
        else
            grid->SetFlatLabels(true);
        // Any border style makes the labels flat. That removes the dark top and left edges, while
        // the right and bottom ones stay.
        const bool flat = style != 0;
        const wxImage column = Label(wxSize(60, 24), [this](wxDC& dc) { grid->DrawColLabel(dc, 0); });
        // The first and last pixel rows belong to the edges, and column 30 is clear of the side
        // lines, so only the gradient is compared here.
        for (int y = 1; y < 23; ++y)
            ASSERT_EQ(Pixel(column, 30, y), gradient(y, 24)) << style << " row " << y;
        EXPECT_EQ(Pixel(column, 30, 0), flat ? gradient(0, 24) : shadow) << "top edge, style " << style;
        EXPECT_EQ(Pixel(column, 59, 10), shadow) << "right edge";
        EXPECT_EQ(Pixel(column, 30, 23), shadow) << "bottom edge";
        EXPECT_EQ(Pixel(column, 0, 10), *wxWHITE) << "no left edge: a white line";

        const wxImage row = Label(wxSize(50, 20), [this](wxDC& dc) { grid->DrawRowLabel(dc, 0); });
        EXPECT_EQ(Pixel(row, 0, 10), flat ? gradient(10, 20) : shadow) << "left edge, style " << style;
        EXPECT_EQ(Pixel(row, 1, 10), flat ? gradient(10, 20) : *wxWHITE) << "light inner line";
        EXPECT_EQ(Pixel(row, 25, 0), gradient(0, 20)) << "no top edge on rows";
        EXPECT_EQ(Pixel(row, 49, 10), shadow);

        const wxSize corner = grid->GetGridCornerLabelWindow()->GetClientSize();
        const wxImage cornerImage = Label(corner, [this](wxDC& dc) { grid->DrawCornerLabel(dc); });
        EXPECT_EQ(Pixel(cornerImage, corner.x / 2, 0), flat ? gradient(0, corner.y) : shadow);
        EXPECT_EQ(Pixel(cornerImage, 0, corner.y / 2), flat ? gradient(corner.y / 2, corner.y) : shadow);
    }
}

TEST_F(ImprovedGridTest, CheckBoxPicturesPixelByPixel)
{
    const auto isTick = [](int x, int y) {
        // Each entry is a line number followed by two inclusive spans of columns. A span of -1 to
        // -1 matches nothing, as x starts at 0.
        const int ranges[][5] = {{3, 9, 9, -1, -1}, {4, 8, 9, -1, -1}, {5, 3, 3, 7, 9}, {6, 3, 4, 6, 8},
                                 {7, 3, 7, -1, -1}, {8, 4, 6, -1, -1}, {9, 5, 5, -1, -1}};
        for (const auto& r : ranges)
            if (r[0] == y && ((x >= r[1] && x <= r[2]) || (x >= r[3] && x <= r[4])))
                return true;
        return false;
    };
    TvkwxGridCheckboxRenderer renderer;
    for (const bool ticked : {false, true})
    {
        TvkMemBitmap picture = renderer.GetPicture(ticked);
        ASSERT_EQ(picture.GetWidth(), 13);
        ASSERT_EQ(picture.GetHeight(), 13);
        const wxColour corner = ticked ? wxColour(0xE2, 0xE2, 0xDD) : wxColour(0xDC, 0xDC, 0xD7);
        int tickPixels = 0;
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 13; ++x)
            {
                // A line holds three bytes per pixel, in the order red, green, blue.
                const std::uint8_t* p = picture.GetLine(y) + 3 * x;
                const wxColour colour(p[0], p[1], p[2]);
                if (x == 0 || y == 0 || x == 12 || y == 12)
                    ASSERT_EQ(colour, wxColour(0x1C, 0x51, 0x80)) << x << "," << y;
                else if (ticked && isTick(x, y))
                {
                    ASSERT_EQ(colour, wxColour(0x21, 0xA1, 0x21)) << x << "," << y;
                    ++tickPixels;
                }
                else
                {
                    // Light, from the corner colour to white along the diagonal.
                    const int step = x + y - 2;
                    // Inside the frame step runs from 0 to 20, and adding 20 before dividing by 40
                    // rounds to nearest. From 0xDC, which is 220, step 10 gives 220 + 720 / 40 =
                    // 238 and step 20 gives 255.
                    const auto channel = [step](int from) { return from + ((255 - from) * step * 2 + 20) / 40; };
                    ASSERT_EQ(colour, wxColour(channel(corner.Red()), channel(corner.Green()), channel(corner.Blue())))
                        << x << "," << y;
                }
            }
        // The spans above add up to 1 + 2 + 4 + 5 + 5 + 3 + 1 = 21 pixels.
        EXPECT_EQ(tickPixels, ticked ? 21 : 0);
    }
    EXPECT_EQ(renderer.GetPicture(false).GetWidth(), 13);
}

TEST_F(ImprovedGridTest, RendererCentresThePictureOnTheCellBackground)
{
    TvkwxGridCheckboxRenderer renderer;
    const wxColour background(10, 200, 30);
    const wxColour selection(250, 10, 10);
    grid->SetSelectionBackground(selection);
    const struct
    {
        const char* value;
        bool selected;
        int picture; // -1 none, 0 unticked, 1 ticked
    } cases[] = {{"empty", false, -1}, {"0", false, 0}, {"", true, 0}, {"1", true, 1}, {"x", false, 1}};
    for (const auto& c : cases)
    {
        table->values[1][1] = c.value;
        grid->ClearSelection();
        if (c.selected)
            grid->SelectBlock(1, 1, 1, 1);
        wxGridCellAttr* attr = grid->GetOrCreateCellAttr(1, 1);
        attr->SetBackgroundColour(background);
        const wxImage image = Label(wxSize(21, 17), [&](wxDC& dc) {
            // The selected flag passed in is deliberately the opposite of the grid's state, so the
            // expected fill shows that the renderer asks the grid and ignores the argument.
            renderer.Draw(*grid, *attr, dc, wxRect(0, 0, 21, 17), 1, 1, !c.selected);
        });
        // GetOrCreateCellAttr returned a counted reference, which is given back once the drawing
        // is done.
        attr->DecRef();
        const wxColour fill = c.selected ? selection : background;
        EXPECT_EQ(Pixel(image, 0, 0), fill) << c.value;
        EXPECT_EQ(Pixel(image, 20, 16), fill) << c.value;
        if (c.picture < 0)
        {
            EXPECT_EQ(Pixel(image, 10, 8), fill);
            continue;
        }
        TvkMemBitmap picture = renderer.GetPicture(c.picture == 1);
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 13; ++x)
            {
                const std::uint8_t* p = picture.GetLine(y) + 3 * x;
                // A 13 by 13 picture in a 21 by 17 cell leaves margins of (21 - 13) / 2 = 4 and
                // (17 - 13) / 2 = 2. It therefore covers columns 4 to 16, and columns 3 and 17
                // must show the background.
                ASSERT_EQ(Pixel(image, 4 + x, 2 + y), wxColour(p[0], p[1], p[2])) << c.value << " " << x << "," << y;
            }
        EXPECT_EQ(Pixel(image, 3, 8), fill);
        EXPECT_EQ(Pixel(image, 17, 8), fill);
    }
}

TEST_F(ImprovedGridTest, ScreenshotShowsTickedUntickedAndEmptyCells)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    table->values[0][0] = "1";
    table->values[0][1] = "0";
    table->values[0][2] = "empty";
    grid->SetGridCursor(3, 3);
    Show();
    const wxImage shot = LoadScreenshot(Screenshot(grid, "bool_cells"));
    TvkwxGridCheckboxRenderer renderer;
    for (int col = 0; col < 3; ++col)
    {
        wxRect cell = grid->CellToRect(0, col);
        // Cell rectangles start below and right of the labels, but the screenshot covers the whole
        // grid, so the label sizes are added.
        cell.Offset(grid->GetRowLabelSize(), grid->GetColLabelSize());
        cell.SetSize(cell.GetSize() - wxSize(1, 1)); // the grid lines
        wxPoint found(-1, -1);
        // Scans line by line and stops both loops at the first pixel in the frame colour, which is
        // the top left corner of the picture. If there is none, found stays at (-1, -1).
        for (int y = cell.y; y < cell.GetBottom() && found.x < 0; ++y)
            for (int x = cell.x; x < cell.GetRight() && found.x < 0; ++x)
                if (PixelAt(shot, x, y) == wxColour(0x1C, 0x51, 0x80))
                    found = wxPoint(x, y);
        if (col == 2)
        {
            EXPECT_EQ(found, wxPoint(-1, -1)) << "empty: no picture";
            EXPECT_EQ(PixelAt(shot, cell.x + cell.width / 2, cell.y + cell.height / 2),
                      grid->GetDefaultCellBackgroundColour());
            continue;
        }
        ASSERT_NE(found, wxPoint(-1, -1)) << col;
        // One pixel of tolerance allows for an odd margin, which cannot be split evenly.
        EXPECT_NEAR(found.x - cell.x, (cell.width - 13) / 2, 1) << "centred";
        EXPECT_NEAR(found.y - cell.y, (cell.height - 13) / 2, 1) << "centred";
        TvkMemBitmap picture = renderer.GetPicture(col == 0);
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 13; ++x)
            {
                const std::uint8_t* p = picture.GetLine(y) + 3 * x;
                ASSERT_EQ(PixelAt(shot, found.x + x, found.y + y), wxColour(p[0], p[1], p[2])) << col << " " << x << "," << y;
            }
    }
}
}
