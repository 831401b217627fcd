// The project grid tables over the rowA project: their captions, widths and row labels, the
// edits that become one undo step each, the cells that refuse writes, the lens names, the
// flag written to the project file, values too wide for their columns, and a table over a
// project copy that is detached before the copy goes.
#include "EditorsTestSupport.h"
#include "GridCellPictures.h"
#include "LayoutCheck.h"
#include "Screenshot.h"
#include "TbqNumberText.h"
#include "TbqUndoHandler.h"
#include "TIndividualParamsTable.h"
#include "TImageParamsGridTable.h"
#include "TOptimizerGridTable.h"
#include "TorxSingleCheckboxGridTable.h"
#include "TorxProjectBitmapCollection.h"
#include "TorxSourceImagesGridTable.h"
#include "TvkwxImprovedGrid.h"

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Columns = std::vector<std::pair<std::string, int>>;

// Caption and standard width in pixels of each column, in grid order. The position in the list is
// the column number that the tests pass to the grid, so a column put in or taken out shifts the
// constants below and the bare numbers 7, 15 and 21 in the tests.
const Columns kImageParams = {
    {"图像", 120},    {"扭曲", 120},     {"链接", 40},     {"X 轴", 50},     {"Y 轴", 50},       {"Z 轴", 50},
    {"镜头类型", 100}, {"视角", 50},      {"a", 50},        {"b", 50},        {"c", 50},          {"水平位移", 50},
    {"垂直位移", 50},  {"水平修剪", 50},  {"垂直修剪", 50}, {"曝光", 50},     {"光圈", 50},       {"ISO", 50},
    {"EV", 50},        {"曝光补偿", 50},  {"白平衡红", 50}, {"白平衡绿", 50}, {"白平衡蓝", 50},   {"耀斑", 50},
    {"混合优先级", 80}, {"VP X", 50},     {"VP Y", 50},     {"VP Z", 50},     {"VP 摇摄", 50},    {"VP 倾斜", 50}};
const Columns kSourceImages = {{"图像", 120}, {"文件", 400}, {"宽度", 60}, {"高度", 60}};
const Columns kOptimizer = {{"X 轴", 50},     {"Y 轴", 50},     {"Z 轴", 50},     {"视点", 70},
                            {"视角", 50},     {"a", 50},        {"b", 50},        {"c", 50},
                            {"水平位移", 50}, {"垂直位移", 50}, {"水平修剪", 50}, {"垂直修剪", 50}};
const Columns kIndividual = {{"镜头", 50}, {"位移", 50}, {"修剪", 50}, {"裁切", 50}};

// Positions in kImageParams counted from 0: 图像, 扭曲 and 链接 take 0 to 2, so the yaw under "X 轴" is
// column 3 and the pitch under "Y 轴" is column 4.
constexpr int kYawColumn = 3;
constexpr int kPitchColumn = 4;
constexpr int kLensTypeColumn = 6;
constexpr int kDistortionBColumn = 9;
constexpr int kGreenBalanceColumn = 21;

class ProjectGridTest : public RowAWindowFixture
{
protected:
    // A grid in the parent (the top frame when none) showing the table, which it owns.
    TvkwxImprovedGrid* Show(TorxProjectGrid* table, wxWindow* parent = nullptr)
    {
        auto* grid = new TvkwxImprovedGrid(parent ? parent : m_Top->Get(), wxID_ANY, wxDefaultPosition,
                                           wxSize(480, 360));
        // With true the grid deletes the table, so callers pass a new one and must not delete it;
        // the pointer they keep is good only as long as the grid.
        grid->SetTable(table, true);
        // Edits go to the unit's history unless the caller sets another handler after Show, as the
        // tests with their own history or a project copy do.
        table->SetUndoHandler(&m_Unit->GetUndoHandler());
        return grid;
    }

    std::string Cell(wxGrid* grid, int row, int col) { return grid->GetCellValue(row, col).utf8_string(); }
};

// One table kind for the tests that run over all of them: how to build it, how to lay out its
// columns once it is in a grid, and what the grid must then show.
struct GridCase
{
    const char* name;
    // Takes the unit as an argument and captures nothing, because the cases are static and outlive
    // the unit that each test sets up anew. The returned table passes to the grid in Show.
    std::function<TorxProjectGrid*(TorxDataUnit&)> make;
    std::function<void(TorxProjectGrid&)> setup;
    Columns columns;
};

const std::vector<GridCase>& GridCases()
{
    static const std::vector<GridCase> cases = {
        {"imageparams",
         [](TorxDataUnit& unit) {
             auto* table = new TImageParamsGridTable(&unit.GetProject(), &unit.GetBitmaps());
             // Level 1 is the one at which the first column draws the thumbnail; at level 0 it
             // stays plain, as the thumbnail test at the end checks.
             table->SetImageLevel(1);
             return table;
         },
         [](TorxProjectGrid& table) { table.SetupImageParamsColumns(); }, kImageParams},
        {"sourceimages",
         [](TorxDataUnit& unit) { return new TorxSourceImagesGridTable(&unit.GetProject(), &unit.GetBitmaps()); },
         [](TorxProjectGrid& table) { table.SetupSourceImagesColumns(); }, kSourceImages},
        {"optimizer", [](TorxDataUnit& unit) { return new TOptimizerGridTable(&unit.GetProject()); },
         [](TorxProjectGrid& table) { table.SetStandardColumnWidths(); }, kOptimizer},
        {"individual", [](TorxDataUnit& unit) { return new TIndividualParamsTable(&unit.GetProject()); },
         [](TorxProjectGrid& table) {
             table.SetStandardColumnWidths();
             table.RefreshAll();
         },
         kIndividual},
        {"cpinactive",
         [](TorxDataUnit& unit) {
             // The member pointer chooses which flag of the image the only column shows and
             // writes; other tests here use the same class for includeInPreview.
             return new TorxSingleCheckboxGridTable(&unit.GetProject(), &TorxImage::useControlPoints,
                                                    wxString::FromUTF8("控制点"));
         },
         [](TorxProjectGrid& table) {
             table.SetStandardColumnWidths();
             table.RefreshAll();
         },
         {{"控制点", 50}}},
    };
    return cases;
}

TEST_F(ProjectGridTest, EachTableShowsItsCaptionsWidthsAndOneLabelledRowPerImage)
{
    for (const GridCase& c : GridCases())
    {
        SCOPED_TRACE(c.name);
        TorxProjectGrid* table = c.make(*m_Unit);
        // Each table gets a frame of its own, without a parent, so that its picture shows nothing
        // else; the test has to destroy it.
        auto* frame = new wxFrame(nullptr, wxID_ANY, c.name, wxDefaultPosition, wxSize(640, 360));
        TvkwxImprovedGrid* grid = Show(table, frame);
        frame->Show();
        // Runs after Show has put the table into the grid, because the widths are then read back
        // from the grid and not from the table.
        c.setup(*table);
        ASSERT_EQ(grid->GetNumberRows(), 4);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(grid->GetRowLabelValue(row).utf8_string(), "图像 " + std::to_string(row));
        ASSERT_EQ(grid->GetNumberCols(), static_cast<int>(c.columns.size()));
        for (int col = 0; col < grid->GetNumberCols(); ++col)
        {
            EXPECT_EQ(grid->GetColLabelValue(col).utf8_string(), c.columns[col].first) << col;
            // A column whose label needs more is widened to it (EveryColumnHoldsItsLabel).
            EXPECT_GE(grid->GetColSize(col), c.columns[col].second) << col;
            wxClientDC dc(grid);
            // Labels are drawn in their own font, so measuring with the font the DC starts with
            // could give another width.
            dc.SetFont(grid->GetLabelFont());
            // The 8 pixels are room around the text. In a 50-pixel column a label 42 wide just
            // fits, 42 + 8 = 50, and the width must be exactly 50; one 43 wide needs 51, and then
            // only the lower bound above applies.
            const bool labelFits = dc.GetTextExtent(grid->GetColLabelValue(col)).x + 8 <= c.columns[col].second;
            EXPECT_TRUE(!labelFits || grid->GetColSize(col) == c.columns[col].second) << col;
        }
        TAKE_SCREENSHOT(frame, c.name);
        frame->Destroy();
        // Carries out the queued deletion, so that this frame is gone before the next case opens
        // its own.
        PumpPending();
    }
}

TEST_F(ProjectGridTest, EveryColumnHoldsItsLabel)
{
    for (const GridCase& c : GridCases())
    {
        SCOPED_TRACE(c.name);
        TorxProjectGrid* table = c.make(*m_Unit);
        auto* frame = new wxFrame(nullptr, wxID_ANY, c.name, wxDefaultPosition, wxSize(640, 360));
        Show(table, frame);
        frame->Show();
        c.setup(*table);
        PumpUntil([frame] { return frame->IsShownOnScreen(); }, "the grid on screen");
        // Looks at the columns as laid out, including those widened beyond their standard width,
        // for which the test above asks only a minimum.
        EXPECT_TRUE(NothingFound(FindNarrowGridColumns(*frame)));
        frame->Destroy();
        PumpPending();
    }
}

TEST_F(ProjectGridTest, CellsShowTheImageFieldsTheyName)
{
    TvkwxImprovedGrid* grid = Show(new TImageParamsGridTable(&Project(), &m_Unit->GetBitmaps()));
    auto* sources = Show(new TorxSourceImagesGridTable(&Project(), &m_Unit->GetBitmaps()));
    auto* optimizer = Show(new TOptimizerGridTable(&Project()));
    for (int row = 0; row < 4; ++row)
    {
        const TorxImage& image = *Project().images[row];
        EXPECT_EQ(Cell(grid, row, kYawColumn), FormatGeneral(image.yaw, 6).utf8_string()) << row;
        EXPECT_EQ(Cell(grid, row, 7), FormatGeneral(image.lens.hfov, 6).utf8_string()) << row;
        EXPECT_EQ(Cell(sources, row, 1), image.fileName.Get().utf8_string()) << row;
        EXPECT_EQ(Cell(sources, row, 2), "1200") << row;
        EXPECT_EQ(Cell(sources, row, 3), "900") << row;
        // A true flag reads as "1" and a false one as the empty text, which is how wxGrid's
        // checkbox cells tell them apart; the edits in the tests below write the same two texts.
        EXPECT_EQ(Cell(optimizer, row, 0), image.optimizeY ? "1" : "") << row;
        // The type name is what makes the grid choose a checkbox for the link column instead of a
        // text cell.
        EXPECT_EQ(grid->GetTable()->GetTypeName(row, 2), wxGRID_VALUE_BOOL);
    }
    // Camera data the project does not know shows nothing.
    EXPECT_EQ(Cell(grid, 0, 15), "");
    // Without red and blue corrections green has none either: 0, not the sign of a negated zero.
    TorxImage& image = *Project().images[0];
    image.SetDouble(&image.exposureParams[0], 0.0);
    image.SetDouble(&image.exposureParams[1], 0.0);
    // Negating 0.0 gives -0.0, which %g would print as "-0".
    EXPECT_EQ(Cell(grid, 0, kGreenBalanceColumn), "0");
}

TEST_F(ProjectGridTest, LensTypeCodesShowTheGridsNamesAndANameWritesItsCode)
{
    TvkwxImprovedGrid* grid = Show(new TImageParamsGridTable(&Project(), &m_Unit->GetBitmaps()));
    const std::vector<std::string> names = {"直线", "柱面", "环状", "全画幅", "等距圆柱"};
    TorxImage& image = *Project().images[1];
    for (int code = 0; code < 5; ++code)
    {
        // The lens type code is the index into names, so the order of that list is part of what is
        // checked.
        image.SetInt(&image.lens.lensType, code);
        EXPECT_EQ(Cell(grid, 1, kLensTypeColumn), names[code]) << code;
    }
    // The loop left code 4 behind, so reading 2 afterwards proves that the name was written.
    grid->SetCellValue(1, kLensTypeColumn, wxString::FromUTF8("环状"));
    EXPECT_EQ(image.lens.lensType, 2);
    grid->SetCellValue(1, kLensTypeColumn, "none of them");
    // A text that matches no name keeps the former code; it does not fall back to 0.
    EXPECT_EQ(image.lens.lensType, 2);
}

TEST_F(ProjectGridTest, AnEditedYawIsOneUndoStepAndUndoBringsItBack)
{
    TvkwxImprovedGrid* grid = Show(new TImageParamsGridTable(&Project(), &m_Unit->GetBitmaps()));
    TbqUndoHandler& undo = m_Unit->GetUndoHandler();
    const double before = Project().images[1]->yaw;
    // Counted from here, so that steps already in the history do not matter.
    const int steps = undo.GetPosition();
    // 12.5 has an exact binary form, so the comparison of doubles below can be exact.
    grid->SetCellValue(1, kYawColumn, "12.5");
    EXPECT_EQ(Project().images[1]->yaw, 12.5);
    EXPECT_EQ(undo.GetPosition(), steps + 1);
    EXPECT_TRUE(m_Unit->IsModified());
    undo.Undo();
    EXPECT_EQ(Project().images[1]->yaw, before);
    // The cell follows the undone project without the test refreshing the grid.
    EXPECT_EQ(Cell(grid, 1, kYawColumn), FormatGeneral(before, 6).utf8_string());
}

TEST_F(ProjectGridTest, ReadOnlyCellsAndTextsThatAreNoNumberLeaveTheProjectAndHistoryAlone)
{
    TvkwxImprovedGrid* grid = Show(new TImageParamsGridTable(&Project(), &m_Unit->GetBitmaps()));
    auto* sources = Show(new TorxSourceImagesGridTable(&Project(), &m_Unit->GetBitmaps()));
    TbqUndoHandler& undo = m_Unit->GetUndoHandler();
    const int steps = undo.GetPosition();
    // Two kinds of refusal: read-only cells, such as the green balance that is derived from red
    // and blue, and editable yaw cells given a text that yields no finite number. "1e999" is among
    // the latter because it exceeds the largest double, about 1.8e308.
    const struct
    {
        wxGrid* grid;
        int col;
        const char* typed;
        bool readOnly;
    } cases[] = {
        {grid, 0, "x", true},          {grid, 1, "3", true},       {grid, 15, "0.5", true},
        {grid, 21, "1", true},         {grid, kYawColumn, "abc", false}, {sources, 1, "other.jpg", true},
        {sources, 2, "10", true},
        // A yaw that is no finite number would reach the optimiser and the project file.
        {grid, kYawColumn, "nan", false}, {grid, kYawColumn, "-inf", false}, {grid, kYawColumn, "1e999", false},
        {grid, kYawColumn, "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.col);
        EXPECT_EQ(c.grid->IsReadOnly(2, c.col), c.readOnly);
        const std::string before = Cell(c.grid, 2, c.col);
        // SetCellValue hands the text straight to the table without asking IsReadOnly, so the
        // table itself has to refuse the write.
        c.grid->SetCellValue(2, c.col, c.typed);
        EXPECT_EQ(Cell(c.grid, 2, c.col), before);
    }
    EXPECT_EQ(Project().images[2]->width, 1200);
    // Checked once after all cases: a refused write must not leave even an empty step, which the
    // user would have to undo for nothing.
    EXPECT_EQ(undo.GetPosition(), steps);
}

TEST_F(ProjectGridTest, TheSingleCheckboxTableWritesTheControlPointFlagIntoTheProjectFile)
{
    TvkwxImprovedGrid* grid = Show(new TorxSingleCheckboxGridTable(&Project(), &TorxImage::useControlPoints, ""));
    TbqUndoHandler& undo = m_Unit->GetUndoHandler();
    const int steps = undo.GetPosition();
    // Two cells toggled from the keyboard are one batch, one step.
    grid->SelectBlock(1, 0, 2, 0);
    // Rows 1 and 2 are selected and both flags go from on to off, while row 0, outside the block,
    // keeps its own.
    grid->ToggleSelectedBoolCells();
    EXPECT_FALSE(Project().images[1]->useControlPoints);
    EXPECT_FALSE(Project().images[2]->useControlPoints);
    EXPECT_TRUE(Project().images[0]->useControlPoints);
    EXPECT_EQ(undo.GetPosition(), steps + 1);
    // Switches image 2 on again, so that image 1 is the only one left without the flag when the
    // project is saved.
    grid->SetCellValue(2, 0, "1");
    EXPECT_TRUE(Project().images[2]->useControlPoints);

    const std::string saved = m_Folder.Native("saved.orp");
    m_Unit->SaveProjectToFile(wxString::FromUTF8(saved));
    std::ifstream file(saved);
    std::string line;
    std::vector<std::string> flags;
    while (std::getline(file, line))
    {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        if (line.rfind("#-cpinactive", 0) == 0)
            flags.push_back(line);
    }
    // getline strips the "\n" but leaves the "\r" of the file's line ends, hence the "\r" in the
    // expected text.
    EXPECT_EQ(flags, std::vector<std::string>{"#-cpinactive 1\r"});
}

// Two edits merge only when they are quick edits of the same cell; the history's clock never
// moves, so every pair of edits is quick.
TEST_F(ProjectGridTest, QuickEditsMergeOnlyWhenTheyChangeTheSameCells)
{
    using Edit = std::function<void(TvkwxImprovedGrid&)>;
    const Edit toggleRows01 = [](TvkwxImprovedGrid& grid) {
        grid.SelectBlock(0, 0, 1, 0);
        grid.ToggleSelectedBoolCells();
    };
    // Works on the cursor's cell alone. The selection is cleared first because a batch before it
    // may have left rows 0 and 1 selected, and they would be toggled too.
    const Edit toggleRow3 = [](TvkwxImprovedGrid& grid) {
        grid.ClearSelection();
        grid.SetGridCursor(3, 0);
        grid.ToggleSelectedBoolCells();
    };
    // Writes the opposite of what the cell holds, so that each typed edit is a real change
    // whatever the edits and cases before it left in the project.
    const Edit typeRow2 = [](TvkwxImprovedGrid& grid) {
        grid.SetCellValue(2, 0, grid.GetCellValue(2, 0).empty() ? "1" : "");
    };
    // An edit is compared with the step just before it, not with older ones. In the last case the
    // second edit of row 2 meets the batch on row 3, so it cannot join the first edit of row 2,
    // and three steps remain.
    const struct
    {
        const char* name;
        std::vector<Edit> edits;
        int steps;
    } cases[] = {
        {"two batches of other cells", {toggleRows01, toggleRow3}, 2},
        {"a batch, then a typed cell", {toggleRows01, typeRow2}, 2},
        {"one cell typed twice", {typeRow2, typeRow2}, 1},
        {"a batch between two edits of one cell", {typeRow2, toggleRow3, typeRow2}, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new history for each case starts at position 0, so the step counts are absolute. The
        // clock that stands still makes the time between two edits 0.
        TbqUndoHandler history([]() -> std::int64_t { return 0; });
        TvkwxImprovedGrid* grid =
            Show(new TorxSingleCheckboxGridTable(&Project(), &TorxImage::useControlPoints, ""));
        // Replaces the unit's handler that Show has just set.
        static_cast<TorxProjectGrid*>(grid->GetTable())->SetUndoHandler(&history);
        for (const Edit& edit : c.edits)
            edit(*grid);
        EXPECT_EQ(history.GetPosition(), c.steps);
        // The table points to the history, a local of this loop, so the grid and its table have to
        // go first.
        grid->Destroy();
        PumpPending();
    }
}

TEST_F(ProjectGridTest, ATableOverAProjectCopyIsDetachedBeforeTheCopyGoes)
{
    // A project of its own on the heap, so that the test can end its life while the grid is still
    // shown.
    auto copy = std::make_unique<TorxProject>(false);
    *copy = Project();
    auto* table = new TorxSingleCheckboxGridTable(copy.get(), &TorxImage::includeInPreview, "");
    TvkwxImprovedGrid* grid = Show(table);
    // Edits of the copy do not belong in the unit's history, which Show has connected; without a
    // handler the write must still reach the copy.
    table->SetUndoHandler(nullptr);
    grid->SetCellValue(3, 0, "");
    EXPECT_FALSE(copy->images[3]->includeInPreview);
    EXPECT_TRUE(Project().images[3]->includeInPreview);

    // The order matters: the table keeps a plain pointer to the project, so it has to be detached
    // before reset() frees the copy, or the next repaint would read freed memory.
    table->SetSources(nullptr, nullptr);
    copy.reset();
    EXPECT_EQ(grid->GetNumberRows(), 0);
    grid->ForceRefresh();
    // Writing to a cell that no longer exists and repainting must both pass without a project
    // behind the table.
    grid->SetCellValue(0, 0, "1");
    PumpPending();
    EXPECT_EQ(table->GetProject(), nullptr);
}

// A grid that counts its redraws by the thread that asked for them.
class CountingGrid : public TvkwxImprovedGrid
{
public:
    explicit CountingGrid(wxWindow* parent)
        : TvkwxImprovedGrid(parent, wxID_ANY, wxDefaultPosition, wxSize(480, 360))
    {
    }

    void Refresh(bool erase, const wxRect* rect) override
    {
        // The conditional yields one of the two counters itself, not a copy, so the increment
        // lands in the one for the calling thread.
        ++(wxIsMainThread() ? guiRedraws : workerRedraws);
        TvkwxImprovedGrid::Refresh(erase, rect);
    }

    // Atomic because a redraw asked for by a worker would be counted on that worker while the
    // test's thread owns the grid.
    std::atomic<int> guiRedraws{0};
    std::atomic<int> workerRedraws{0};
};

TEST_F(ProjectGridTest, ValuesAWorkerWritesAreRedrawnOnTheGuiThread)
{
    // Built by hand, since Show makes a plain TvkwxImprovedGrid that counts nothing.
    auto* grid = new CountingGrid(m_Top->Get());
    grid->SetTable(new TImageParamsGridTable(&Project(), &m_Unit->GetBitmaps()), true);
    PumpPending();
    // Creating the grid and setting its table ask for redraws of their own; they are pumped out
    // first and not counted.
    grid->guiRedraws = 0;
    // As the exposure statistics announce the values they wrote for every image.
    std::thread worker([this] { Project().NotifyStructureChanged(4, -1, -1); });
    // No events are pumped between the notification and the two checks below, so a count of 0 on
    // both sides means that the redraw was only queued for the GUI thread. The pump after them
    // delivers it.
    worker.join();
    EXPECT_EQ(grid->workerRedraws, 0);
    EXPECT_EQ(grid->guiRedraws, 0);
    PumpPending();
    EXPECT_GT(grid->guiRedraws, 0);
    EXPECT_EQ(grid->workerRedraws, 0);
}

// After an optimisation a value may be far smaller than its column: the cell shows it rounded to
// the digits that fit, exactly as a cell holding that rounded value, editable or not.
TEST_F(ProjectGridTest, ANumberTooWideForItsColumnIsDrawnAsItsValueRoundedToFit)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    const struct
    {
        int col;
        // Writes the image so that the column shows the given value. For green that means giving
        // red the opposite sign.
        std::function<void(TorxImage&, double)> set;
    } cases[] = {
        {kPitchColumn, [](TorxImage& image, double value) { image.SetDouble(&image.pitch, value); }},
        // Read-only: green is what red and blue leave.
        {kGreenBalanceColumn,
         [](TorxImage& image, double value) { image.SetDouble(&image.exposureParams[0], -value); }},
    };
    auto* frame = new wxFrame(nullptr, wxID_ANY, "rounded", wxDefaultPosition, wxSize(640, 300));
    auto* table = new TImageParamsGridTable(&Project(), &m_Unit->GetBitmaps());
    TvkwxImprovedGrid* grid = Show(table, frame);
    frame->Show();
    table->SetupImageParamsColumns();
    // Keeps the cursor's frame off the two cells that are compared pixel by pixel.
    grid->SetGridCursor(0, 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.col);
        // "9.5e-05" in room for "0.0001" alone, which is how %g writes 0.0001.
        c.set(*Project().images[2], 0.0001);
        // %g changes to the exponent form below 0.0001, so this value takes seven characters where
        // its neighbour takes six. Rounded to one digit it is 1e-04, which is written "0.0001"
        // again.
        c.set(*Project().images[3], 9.5e-05);
        ASSERT_EQ(Cell(grid, 2, c.col), "0.0001");
        ASSERT_EQ(Cell(grid, 3, c.col), "9.5e-05");
        // Wide enough for row 2's text and too narrow for row 3's, so only row 3 has to be
        // rounded.
        grid->SetColSize(c.col, ColumnWidthFor(*grid, "0.0001"));
        // The green column starts more than 1000 pixels to the right, outside the 640-pixel frame,
        // and has to be scrolled into the picture.
        grid->MakeCellVisible(3, c.col);
        const wxImage shot = LoadScreenshot(Screenshot(grid, "rounded_cells"));
        // Both cells come from one picture and one column, so they have the same size and font,
        // and a difference can only come from the text or how it is drawn.
        EXPECT_EQ(DifferingPixels(GridCellPicture(shot, *grid, 3, c.col), GridCellPicture(shot, *grid, 2, c.col)), 0)
            << "pixels unlike the cell showing 0.0001";
    }
    frame->Destroy();
}

// Values an optimisation leaves, in their standard columns: whatever the cell shows, the
// tooltip, the editor and the project file hold the whole value.
TEST_F(ProjectGridTest, TinyValuesAreWholeInTheTooltipTheEditorAndTheProjectFile)
{
    TorxImage& image = *Project().images[3];
    // Six significant digits, as many as the cells' number format gives, so the whole value can be
    // compared as text.
    image.SetDouble(&image.pitch, -9.36221e-06);
    image.SetDouble(&image.lens.b, 2.557e-05);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tiny", wxDefaultPosition, wxSize(1000, 300));
    auto* table = new TImageParamsGridTable(&Project(), &m_Unit->GetBitmaps());
    TvkwxImprovedGrid* grid = Show(table, frame);
    frame->Show();
    table->SetupImageParamsColumns();
    PumpUntil([frame] { return frame->IsShownOnScreen(); }, "the grid on screen");
    // The cells are drawn in a child window of the grid, which receives the mouse events and
    // carries the tooltip; the grid window itself does not.
    wxWindow* cells = grid->GetGridWindow();
    const struct
    {
        int col;
        const char* whole;
    } cases[] = {{kPitchColumn, "-9.36221e-06"}, {kDistortionBColumn, "2.557e-05"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.whole);
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetEventObject(cells);
        // CellToRect gives a position in the unscrolled grid and a mouse event needs one in the
        // visible window, hence the conversion. The 2 pixels move the point off the cell's edge.
        motion.SetPosition(grid->CalcScrolledPosition(grid->CellToRect(3, c.col).GetPosition()) + wxPoint(2, 2));
        cells->GetEventHandler()->ProcessEvent(motion);
        EXPECT_EQ(cells->GetToolTipText().utf8_string(), c.whole);

        grid->SetGridCursor(3, c.col);
        grid->EnableCellEditControl();
        ASSERT_TRUE(grid->IsCellEditControlEnabled());
        wxGridCellEditor* editor = grid->GetCellEditor(3, c.col);
        auto* text = dynamic_cast<wxTextCtrl*>(editor->GetControl());
        // GetCellEditor adds a reference that the caller must give back. The control stays valid
        // afterwards because the grid holds the editor too.
        editor->DecRef();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->GetValue().utf8_string(), c.whole);
        // Closes the editor with its text untouched; the checks after the loop make sure that this
        // does not write a rounded value back.
        EXPECT_TRUE(table->CommitCellEditor());
    }
    EXPECT_EQ(image.pitch, -9.36221e-06) << "an edit left unchanged stores nothing";
    EXPECT_EQ(image.lens.b, 2.557e-05);
    TAKE_SCREENSHOT(frame, "tiny_values");

    const std::string saved = m_Folder.Native("tiny.orp");
    m_Unit->SaveProjectToFile(wxString::FromUTF8(saved));
    std::ifstream file(saved);
    std::stringstream content;
    content << file.rdbuf();
    // The blanks on both sides make the number match as a whole field; without them a longer
    // number with the same beginning would pass too.
    EXPECT_NE(content.str().find(" p" + DoubleToString(-9.36221e-06).utf8_string() + " "), std::string::npos)
        << content.str();
    frame->Destroy();
}

TEST_F(ProjectGridTest, RowsFollowImagesAddedAndRemoved)
{
    TvkwxImprovedGrid* grid = Show(new TOptimizerGridTable(&Project()));
    Project().AppendImage();
    EXPECT_EQ(grid->GetNumberRows(), 5);
    Project().RemoveImage(4);
    // The appended image has gone already, so this takes the first of the original four and leaves
    // three.
    Project().RemoveImage(0);
    EXPECT_EQ(grid->GetNumberRows(), 3);
    // Labels go by the present position: the image that was number 3 is now in row 2 and is
    // labelled so.
    EXPECT_EQ(grid->GetRowLabelValue(2).utf8_string(), "图像 2");
}
}

namespace
{
// Whether the picture's rectangle holds more than one colour.
bool HasDetail(const wxImage& picture, const wxRect& rect)
{
    // The top left pixel is the reference; the first pixel that differs from it settles the
    // answer.
    const wxColour first = PixelAt(picture, rect.x, rect.y);
    for (int y = rect.y; y < rect.GetBottom(); ++y)
        for (int x = rect.x; x < rect.GetRight(); ++x)
            if (PixelAt(picture, x, y) != first)
                return true;
    return false;
}

TEST_F(ProjectGridTest, TheThumbnailColumnDrawsTheCollectionsThumbnailAtImageLevelOne)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    TorxProjectBitmapCollection& bitmaps = m_Unit->GetBitmaps();
    bitmaps.SetPreviewOptions(false, false, true);
    // 80 by 60 has the same 4:3 shape as the 1200 by 900 shots.
    bitmaps.SetBitmapSize(TorxProjectBitmapCollection::Thumbnail, -1, 80, 60);
    bitmaps.Update(-1, false);
    TvkMemBitmap thumbnail;
    // The thumbnail is not ready as soon as Update returns, so the test pumps until the collection
    // hands it out; a picture taken earlier could show an empty cell at level 1 as well.
    ASSERT_TRUE(PumpUntil([&] { return bitmaps.GetBitmap(TorxProjectBitmapCollection::Thumbnail, 0, -1, thumbnail); },
                          "the first thumbnail"));

    auto* frame = new wxFrame(nullptr, wxID_ANY, "thumbnails", wxDefaultPosition, wxSize(640, 360));
    auto* table = new TImageParamsGridTable(&Project(), &bitmaps);
    TvkwxImprovedGrid* grid = Show(table, frame);
    frame->Show();
    // Level 0 is the counter-check: the same cell must then be of one colour, which shows that the
    // detail at level 1 is the thumbnail and not a text or a border.
    const struct
    {
        int level;
        bool drawn;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        table->SetImageLevel(c.level);
        table->SetupImageParamsColumns();
        const wxImage picture = LoadScreenshot(Screenshot(frame, "thumbnails" + std::to_string(c.level)));
        // The cell of image 0's thumbnail within the frame's picture.
        wxRect cell = grid->CellToRect(0, 0);
        // The cell's position is relative to the grid's inner window but the picture starts at the
        // frame's corner, so the distance between the two on the screen is added.
        cell.Offset(grid->GetGridWindow()->GetScreenPosition() - frame->GetScreenPosition());
        // Leaves out the lines around the cell, which would count as a second colour even when no
        // thumbnail is drawn.
        cell.Deflate(2);
        EXPECT_EQ(HasDetail(picture, cell), c.drawn);
    }
    frame->Destroy();
}
}
