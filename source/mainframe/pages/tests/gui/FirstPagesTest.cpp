// The notebook's pages 1 to 6 as built: the id table's rows, page order and titles, header lines, the sizers the
// frame keeps, parents, stretching and the grids' starting set-up.
#include "PagesTestSupport.h"
#include "TbqBorder.h"
#include "TorxFirstPages.h"
#include "TvkwxImprovedGrid.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <functional>
#include <string>

namespace
{
// The sizer below root (root itself included) that holds item directly.
wxSizer* SizerHolding(wxSizer* root, wxSizer* item)
{
    // Searches depth first and in item order. Items that hold a window or a spacer report a null
    // sizer and are passed over, so item itself must not be null: the first window item would then
    // match and root would come back.
    for (wxSizerItem* child : root->GetChildren())
    {
        if (child->GetSizer() == item)
            return root;
        if (child->GetSizer() != nullptr)
        {
            if (wxSizer* found = SizerHolding(child->GetSizer(), item))
                return found;
        }
    }
    // Null also comes back when item is root itself, because root is looked at only as a holder.
    // Callers that step upwards reach null once they pass the top sizer.
    return nullptr;
}

// The fixture keeps the sizers that CreateFirstPages hands back, so the tests can compare those
// pointers with the sizers reached independently through the controls' ids.
class FirstPagesTest : public PagesFixture
{
protected:
    void BuildPages(TvkExtNotebook& notebook) override { m_Sizers = CreateFirstPages(notebook); }

    // The search starts at the frame, so it reaches the notebook, its pages and whatever lies
    // inside them. An unknown id gives null, which is why tests assert on the result before using
    // it where a missing control should be reported by id.
    wxWindow* Find(int id) { return m_Frame->FindWindow(id); }

    TorxPageSizers m_Sizers;
};

TEST_F(FirstPagesTest, EveryControlOfTheTableOnceWithItsClassLabelAndStartingState)
{
    // The frame, not the page, is passed as the root, so a window that carries one of the page's
    // ids elsewhere in the frame is noticed too.
    for (int page : {10005, 10006, 10007, 10008, 10009, 10010})
        ExpectPageRows(*m_Frame, page);
}

TEST_F(FirstPagesTest, PagesInOrderWithTitlesUnselectedAndOnlyOneHeaderLineHidden)
{
    struct Case
    {
        int id;
        const char* title;
    };
    const Case pages[] = {{10005, "方案助手"}, {10006, "源图像"},     {10007, "镜头设置"},
                          {10008, "全景图设置"}, {10009, "裁切"}, {10010, "图像参数"}};
    // A wrong page count ends the test here, since the loop below uses the same index for the
    // table and for the notebook.
    ASSERT_EQ(Notebook().GetPageCount(), std::size(pages));
    for (size_t i = 0; i < std::size(pages); ++i)
    {
        wxWindow* page = Notebook().GetPage(i);
        EXPECT_EQ(page->GetId(), pages[i].id) << i;
        // The titles are decoded explicitly as UTF-8, so the comparison does not depend on the
        // locale the test runs under.
        EXPECT_EQ(Notebook().GetPageText(i), wxString::FromUTF8(pages[i].title)) << i;
        // Every page scrolls where the window is smaller than its content.
        EXPECT_EQ(page->GetClassInfo()->GetClassName(), wxString("wxScrolledWindow")) << i;
        EXPECT_TRUE(page->HasFlag(wxNO_BORDER)) << i;
        // This has to be fatal: the next line casts the sizer without checking it.
        ASSERT_NE(dynamic_cast<wxBoxSizer*>(page->GetSizer()), nullptr) << i;
        EXPECT_EQ(static_cast<wxBoxSizer*>(page->GetSizer())->GetOrientation(), wxVERTICAL) << i;
        // The first page is left out of these two flags; its own scroll flags are checked after
        // the loop.
        if (i > 0)
        {
            EXPECT_TRUE(page->HasFlag(wxTAB_TRAVERSAL) && page->HasFlag(wxFULL_REPAINT_ON_RESIZE)) << i;
        }
    }
    // Adding the later pages must not move the selection: had the third page been added as
    // selected, this would read 2.
    EXPECT_EQ(Notebook().GetSelection(), 0);
    EXPECT_EQ(Notebook().GetId(), 10004);
    EXPECT_EQ(Notebook().GetName(), "notebook");
    EXPECT_TRUE(Notebook().HasFlag(wxNB_NOPAGETHEME) && Notebook().HasFlag(wxNO_BORDER));
    EXPECT_EQ(Notebook().GetParent(), m_Frame);
    EXPECT_TRUE(Find(10005)->HasFlag(wxVSCROLL) && Find(10005)->HasFlag(wxHSCROLL));

    struct Header
    {
        int label, line;
        bool lineShown;
    };
    // IsShown reads a window's own flag, not whether its page is in front, so the lines on
    // unselected pages can be checked as well. Only 10366 is expected to be hidden, while its
    // label 10365 stays shown.
    for (const Header& h : {Header{10365, 10366, false}, Header{10367, 10368, true}, Header{10369, 10370, true},
                            Header{10371, 10372, true}, Header{10373, 10374, true}})
    {
        auto* label = dynamic_cast<wxStaticText*>(Find(h.label));
        ASSERT_NE(label, nullptr) << h.label;
        EXPECT_TRUE(label->IsShown()) << h.label;
        EXPECT_EQ(label->GetForegroundColour(), wxColour(0, 0, 128)) << h.label;
        auto* line = dynamic_cast<wxStaticLine*>(Find(h.line));
        ASSERT_NE(line, nullptr) << h.line;
        EXPECT_EQ(line->IsShown(), h.lineShown) << h.line;
        EXPECT_EQ(line->GetContainingSizer(), label->GetContainingSizer()) << h.line;
    }
}

TEST_F(FirstPagesTest, KeptSizersAreTheGridsAndRowsTheirControlsSitIn)
{
    // All five pointers are dereferenced or searched below, so a sizer left unset must stop the
    // test here.
    ASSERT_TRUE(m_Sizers.assistantMain && m_Sizers.cameraGrid && m_Sizers.focalLengthRow && m_Sizers.lensGrid &&
                m_Sizers.panoramaGrid);
    EXPECT_EQ(Find(10005)->GetSizer(), m_Sizers.assistantMain);
    EXPECT_EQ(m_Sizers.assistantMain->GetOrientation(), wxVERTICAL);
    EXPECT_EQ(m_Sizers.focalLengthRow->GetOrientation(), wxHORIZONTAL);
    // SizerHolding returns the direct holder, so this fails if the focal length row is wrapped in
    // another sizer inside the camera grid.
    EXPECT_EQ(SizerHolding(m_Sizers.cameraGrid, m_Sizers.focalLengthRow), m_Sizers.cameraGrid);

    struct Held
    {
        int id;
        wxSizer* sizer;
    };
    // Control 10058 sits in a sizer of its own that fills one cell. Index 5 in the two-column
    // camera grid is row 5 / 2 = 2, column 5 % 2 = 1, counted from 0. The size_t cast selects the
    // lookup by position.
    for (const Held& h : {Held{10060, m_Sizers.cameraGrid}, Held{10055, m_Sizers.cameraGrid},
                          Held{10073, m_Sizers.cameraGrid}, Held{10056, m_Sizers.focalLengthRow},
                          Held{10069, m_Sizers.focalLengthRow}, Held{10071, m_Sizers.focalLengthRow},
                          Held{10057, m_Sizers.focalLengthRow}, Held{10072, m_Sizers.focalLengthRow},
                          Held{10058, m_Sizers.cameraGrid->GetItem(size_t(5))->GetSizer()},
                          Held{10085, m_Sizers.lensGrid},
                          Held{10133, m_Sizers.lensGrid}, Held{10124, m_Sizers.panoramaGrid},
                          Held{10725, m_Sizers.panoramaGrid}, Held{10726, m_Sizers.panoramaGrid}})
    {
        EXPECT_EQ(Find(h.id)->GetContainingSizer(), h.sizer) << h.id;
    }

    // Label and value cells only: a control slipped into a grid shifts every cell after it.
    EXPECT_EQ(m_Sizers.cameraGrid->GetItemCount(), 6u);
    // Five of these six items are the controls checked above; the count also pins the remaining
    // one, so nothing can be added to the row unnoticed.
    EXPECT_EQ(m_Sizers.focalLengthRow->GetItemCount(), 6u);
    EXPECT_EQ(m_Sizers.lensGrid->GetItemCount(), 8u);

    // The compression rows are whole grid rows, shown and hidden together with their labels.
    EXPECT_EQ(m_Sizers.panoramaGrid->GetItemCount(), 8u);
    // With two columns, items 4 and 5 form one row and items 6 and 7 the next. Positions 5 and 7
    // are therefore the right-hand cells, and the cell before each belongs to the same row.
    EXPECT_EQ(m_Sizers.panoramaGrid->GetItem(size_t(5))->GetWindow(), Find(10725));
    EXPECT_EQ(m_Sizers.panoramaGrid->GetItem(size_t(7))->GetWindow(), Find(10726));

    struct Grid
    {
        wxFlexGridSizer* sizer;
        int columns, verticalGap;
        int firstId;
    };
    const wxSizer* camera = Find(10054)->GetContainingSizer();
    // The camera grid must be a direct item of the sizer that also holds 10054. The cast is needed
    // only because SizerHolding takes a non-const root; nothing is changed through it.
    EXPECT_EQ(SizerHolding(const_cast<wxSizer*>(camera), m_Sizers.cameraGrid), camera);
    // The lens grid and the panorama grid must each sit directly in the top sizer of their window,
    // with no sizer between.
    EXPECT_EQ(SizerHolding(Find(10070)->GetSizer(), m_Sizers.lensGrid), Find(10070)->GetSizer());
    EXPECT_EQ(SizerHolding(Find(10123)->GetSizer(), m_Sizers.panoramaGrid), Find(10123)->GetSizer());
    for (const Grid& g : {Grid{m_Sizers.cameraGrid, 2, 0, 10060}, Grid{m_Sizers.lensGrid, 3, 0, 10085},
                          Grid{m_Sizers.panoramaGrid, 2, 1, 10124}})
    {
        // The first id is there only to name the grid in a failure message.
        EXPECT_EQ(g.sizer->GetCols(), g.columns) << g.firstId;
        EXPECT_EQ(g.sizer->GetVGap(), g.verticalGap) << g.firstId;
    }
    // The advanced boxes' grids overlap their rows a little.
    struct Gap
    {
        int idInCell;
        int columns, verticalGap;
    };
    // A negative gap is subtracted between rows: with a gap of -4, two rows of 20 pixels take 36
    // instead of 40.
    for (const Gap& g : {Gap{10091, 4, -4}, Gap{10128, 2, -6}, Gap{10158, 2, -6}})
    {
        // The control may be an item of the grid itself or of a small sizer that fills one cell.
        // In the second case the grid is looked for exactly one level up, so a deeper nesting ends
        // in a null grid and a failure.
        wxSizer* cell = Find(g.idInCell)->GetContainingSizer();
        auto* grid = dynamic_cast<wxFlexGridSizer*>(cell);
        if (grid == nullptr)
            grid = dynamic_cast<wxFlexGridSizer*>(SizerHolding(Find(g.idInCell)->GetParent()->GetSizer(), cell));
        ASSERT_NE(grid, nullptr) << g.idInCell;
        EXPECT_EQ(grid->GetCols(), g.columns) << g.idInCell;
        EXPECT_EQ(grid->GetVGap(), g.verticalGap) << g.idInCell;
    }
}

TEST_F(FirstPagesTest, ParentsStretchingAndScrolledAreas)
{
    struct Parent
    {
        int id, parent;
    };
    // The parent must be the direct one, and the pairs spell out whole chains: 10045 lies in
    // 10100, that in 10102, and that in page 10005.
    for (const Parent& p : {Parent{10102, 10005}, Parent{10100, 10102}, Parent{10045, 10100}, Parent{10197, 10102},
                            Parent{10054, 10075}, Parent{10058, 10075}, Parent{10187, 10005}, Parent{10085, 10070},
                            Parent{10190, 10070}, Parent{10125, 10123}, Parent{10118, 10123}, Parent{10127, 10118},
                            Parent{10158, 10118}, Parent{10101, 10009}, Parent{10703, 10009}})
    {
        ASSERT_NE(Find(p.id), nullptr) << p.id;
        EXPECT_EQ(Find(p.id)->GetParent()->GetId(), p.parent) << p.id;
    }

    // Stretched items take the spare room (proportion 1), expanded ones only the width; others neither.
    struct Item
    {
        int id, proportion;
        bool expanded;
    };
    for (const Item& item : {Item{10100, 1, true}, Item{10045, 1, true}, Item{10102, 0, true}, Item{10075, 0, true},
                             Item{10187, 0, true}, Item{10001, 0, true}, Item{10191, 1, true}, Item{10067, 0, true},
                             Item{10070, 1, true}, Item{10085, 0, true}, Item{10123, 1, true}, Item{10124, 0, true},
                             Item{10148, 0, true}, Item{10101, 1, true}, Item{10096, 0, true}, Item{10119, 1, true},
                             Item{10120, 0, false}, Item{10324, 0, false}})
    {
        wxWindow* window = Find(item.id);
        ASSERT_NE(window, nullptr) << item.id;
        ASSERT_NE(window->GetContainingSizer(), nullptr) << item.id;
        // GetItem looks only among the sizer's direct items. That is enough, because the sizer
        // asked is the one the window says contains it.
        wxSizerItem* sizerItem = window->GetContainingSizer()->GetItem(window);
        EXPECT_EQ(sizerItem->GetProportion(), item.proportion) << item.id;
        // The flag word also carries border and alignment bits, so only the expand bit is picked
        // out and compared as a yes or no.
        EXPECT_EQ((sizerItem->GetFlag() & wxEXPAND) != 0, item.expanded) << item.id;
    }
    // The crop view's column and the row holding it stretch; the lens page's advanced box stretches.
    wxSizer* cropColumn = Find(10101)->GetContainingSizer();
    // Spare room is handed down level by level, so the column within its row and the row within
    // the page need a proportion of 1 each. A 0 at either level would hold the view at its minimum
    // along that direction.
    wxSizer* cropRow = SizerHolding(Find(10009)->GetSizer(), cropColumn);
    ASSERT_NE(cropRow, nullptr);
    EXPECT_EQ(cropRow->GetItem(cropColumn)->GetProportion(), 1);
    EXPECT_EQ(Find(10009)->GetSizer()->GetItem(cropRow)->GetProportion(), 1);
    // Two steps lead up from control 10091: first to the sizer that holds its containing sizer,
    // then to the static box sizer around that. The second step is skipped on null, and the
    // assertion after it reports either failure.
    wxSizer* advancedBox = SizerHolding(Find(10070)->GetSizer(), Find(10091)->GetContainingSizer());
    advancedBox = advancedBox ? SizerHolding(Find(10070)->GetSizer(), advancedBox) : nullptr;
    ASSERT_NE(dynamic_cast<wxStaticBoxSizer*>(advancedBox), nullptr);
    EXPECT_EQ(Find(10070)->GetSizer()->GetItem(advancedBox)->GetProportion(), 1);
    // The assistant's first row pushes the two mode buttons to the right edge with a stretching spacer.
    wxSizer* buttonRow = Find(10324)->GetContainingSizer();
    // The count is asserted first because the spacer is fetched by position: it must be item 1,
    // with one item before it and two after.
    ASSERT_EQ(buttonRow->GetItemCount(), 4u);
    EXPECT_TRUE(buttonRow->GetItem(size_t(1))->IsSpacer());
    EXPECT_EQ(buttonRow->GetItem(size_t(1))->GetProportion(), 1);

    for (int id : {10005, 10070, 10123})
    {
        auto* area = dynamic_cast<wxScrolledWindow*>(Find(id));
        ASSERT_NE(area, nullptr) << id;
        int x = 0, y = 0;
        area->GetScrollPixelsPerUnit(&x, &y);
        // The expected step is worked out from the area itself instead of being written as pixels,
        // so the test is not tied to one fixed number.
        EXPECT_EQ(wxSize(x, y), LineScrollUnit(*area)) << id;
    }
    // The border's class name is its base's; the table cannot tell it from a plain panel.
    EXPECT_NE(dynamic_cast<TbqBorder*>(Find(10100)), nullptr);
    EXPECT_EQ(Find(10045)->GetBackgroundColour(), wxColour(255, 255, 255));
    EXPECT_TRUE(Find(10097)->GetContainingSizer()->GetItem(Find(10097))->GetFlag() & wxALIGN_CENTER_HORIZONTAL);
}

TEST_F(FirstPagesTest, GridsStartWithTheirSetUpAndCheckToolsAreTheAutorotateOnes)
{
    struct Grid
    {
        int id, columnWidth, rowHeight, columnLabels, rowLabels, rows, columns;
    };
    // The fields are easy to swap. Grid 10190, for example, has columns 60 wide, rows 10 high, a
    // column label strip 12 high, a row label strip 20 wide, and 5 rows by 3 columns.
    for (const Grid& g : {Grid{10191, 50, 100, 20, 50, 5, 5}, Grid{10190, 60, 10, 12, 20, 5, 3},
                          Grid{10119, 50, 100, 20, 50, 5, 5}})
    {
        auto* grid = dynamic_cast<TvkwxImprovedGrid*>(Find(g.id));
        ASSERT_NE(grid, nullptr) << g.id;
        EXPECT_EQ(grid->GetDefaultColSize(), g.columnWidth) << g.id;
        EXPECT_EQ(grid->GetDefaultRowSize(), g.rowHeight) << g.id;
        EXPECT_EQ(grid->GetColLabelSize(), g.columnLabels) << g.id;
        EXPECT_EQ(grid->GetRowLabelSize(), g.rowLabels) << g.id;
        EXPECT_EQ(grid->GetNumberRows(), g.rows) << g.id;
        EXPECT_EQ(grid->GetNumberCols(), g.columns) << g.id;
        EXPECT_EQ(grid->GetSelectionMode(), wxGrid::wxGridSelectCells) << g.id;
        EXPECT_EQ(grid->GetName(), "panel") << g.id;
    }
    struct Bar
    {
        int id;
        bool showsText, vertical;
        std::vector<int> separators;
    };
    // Separator positions count from 0 and include the separators themselves. For 10067, {3, 6, 9}
    // means tools at 0 to 2, 4 to 5, 7 to 8 and from 10 onwards.
    for (const Bar& b : {Bar{10197, false, true, {}}, Bar{10067, true, false, {3, 6, 9}},
                         Bar{10703, false, false, {}}, Bar{10120, true, false, {}}})
    {
        auto* bar = dynamic_cast<wxToolBar*>(Find(b.id));
        ASSERT_NE(bar, nullptr) << b.id;
        EXPECT_EQ(bar->HasFlag(wxTB_TEXT), b.showsText) << b.id;
        EXPECT_EQ(bar->HasFlag(wxTB_VERTICAL), b.vertical) << b.id;
        EXPECT_EQ(bar->GetToolBitmapSize(), wxSize(24, 24)) << b.id;
        std::vector<int> separators;
        for (size_t i = 0; i < bar->GetToolsCount(); ++i)
        {
            const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
            if (tool->IsSeparator())
                separators.push_back(static_cast<int>(i));
            else
            {
                EXPECT_TRUE(tool->GetNormalBitmap().IsOk()) << tool->GetId();
                EXPECT_TRUE(tool->GetShortHelp().empty() && tool->GetLongHelp().empty()) << tool->GetId();
            }
        }
        // The whole lists are compared, so a missing, extra or shifted separator fails, and a bar
        // with an empty list must have none.
        EXPECT_EQ(separators, b.separators) << b.id;
    }
}

// The failures the page check reports for a page, the check's own failures kept out of this test's result.
std::string PageCheckFailures(wxWindow& root, int page)
{
    testing::TestPartResultArray results;
    {
        // The reporter catches failures only while it lives, so the inner block limits it to the
        // page check; later expectations count for the running test again. Only failures raised on
        // this thread are caught.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        ExpectPageRows(root, page);
    }
    // An empty string means the check reported nothing, which the caller uses as its sign of a
    // page that passes.
    std::string failures;
    for (int i = 0; i < results.size(); ++i)
        failures += results.GetTestPartResult(i).message() + std::string("\n");
    return failures;
}

// The check other pages rely on fails for each kind of fault, and names the control.
TEST_F(FirstPagesTest, PageCheckFailsOnAMissingDuplicateMovedChangedOrTickedControl)
{
    struct Case
    {
        const char* fault;
        int page;
        // Both steps are stored as functions so that each looks its control up when it runs, not
        // when the table is built; earlier cases have changed the windows by then.
        std::function<void()> plant, undo;
        const char* named;
    };
    // The lambdas capture this variable by reference, so one case's undo destroys the button its
    // own plant created. It must be declared before the table and outlive the loop.
    wxButton* duplicate = nullptr;
    const Case cases[] = {
        {"a second window with a page control's id outside the pages", 10005,
         [&] { duplicate = new wxButton(m_Frame, 10324, "x"); }, [&] { duplicate->Destroy(); }, "id 10324"},
        {"a second window with the id on the same page", 10008,
         [&] { duplicate = new wxButton(Find(10123), 10127, ""); }, [&] { duplicate->Destroy(); }, "10127"},
        {"a ticked check box", 10005, [&] { static_cast<wxCheckBox*>(Find(10054))->SetValue(true); },
         [&] { static_cast<wxCheckBox*>(Find(10054))->SetValue(false); }, "10054"},
        {"a choice with a selection", 10008, [&] { static_cast<wxChoice*>(Find(10158))->SetSelection(1); },
         [&] { static_cast<wxChoice*>(Find(10158))->SetSelection(wxNOT_FOUND); }, "10158"},
        {"a wrong label", 10007, [&] { Find(10133)->SetLabel("焦距"); },
         [&] { Find(10133)->SetLabel(wxString::FromUTF8("焦距:")); }, "10133"},
        {"a text field with a value", 10009, [&] { static_cast<wxTextCtrl*>(Find(10092))->ChangeValue("1"); },
         [&] { static_cast<wxTextCtrl*>(Find(10092))->ChangeValue(""); }, "10092"},
        // The last two are not undone; each spoils only its own pages.
        {"a control missing", 10005, [&] { Find(10056)->Destroy(); }, [] {}, "10056"},
        {"a control under the wrong page", 10006, [&] { Find(10086)->Reparent(Find(10006)); }, [] {}, "10086"},
    };
    for (const Case& c : cases)
    {
        // The page must pass before the fault is planted. This proves that earlier cases were
        // undone and that any failure seen next comes from this fault alone. It is also why the
        // lasting fault on page 10005 comes after the other cases for that page.
        ASSERT_EQ(PageCheckFailures(*m_Frame, c.page), "") << c.fault;
        c.plant();
        PumpPending();
        const std::string failures = PageCheckFailures(*m_Frame, c.page);
        // Only the control's id is looked for in the text, so the wording of the messages may
        // change as long as the control is still named.
        EXPECT_NE(failures.find(c.named), std::string::npos) << c.fault << ":\n" << failures;
        c.undo();
        PumpPending();
    }
    // This relies on the last case not being undone: moving the button to page 10006 must also be
    // reported by page 10007, which lost it, with both id and class.
    EXPECT_NE(PageCheckFailures(*m_Frame, 10007).find("10086 wxButton"), std::string::npos);
}
}
