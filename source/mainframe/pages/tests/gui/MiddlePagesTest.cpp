// Pages 7 to 9 against the id table typed from the design, with their parents and starting states,
// the control-point page's viewers and sash area, and the grids, graphs and fine tuning of pages 8 and 9.
#include "PagesTestSupport.h"
#include "TbqEmorGraph.h"
#include "TbqVignettingGraph.h"
#include "TorxControlPointList.h"
#include "TorxControlPointsPage.h"
#include "TorxMiddlePages.h"
#include "TorxToolBitmaps.h"
#include "TvkBitmapScrollBox.h"
#include "TvkExtNotebook.h"
#include "TvkwxImprovedGrid.h"
#include "TvkwxTabBar.h"

#include <wx/gbsizer.h>
#include <wx/html/htmlwin.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sashwin.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// No sizers are kept here. The tests reach them through a control's containing sizer, or through
// FindControlPointSizers for the control-point page.
class MiddlePagesTest : public PagesFixture
{
protected:
    void BuildPages(TvkExtNotebook& notebook) override { CreateMiddlePages(notebook); }

    // A missing id and a control of another class both record a failure here and return null; a
    // derived class is accepted. The failure is not fatal, so callers must still test the pointer
    // before using it.
    template <typename Control>
    Control* Find(int id)
    {
        auto* control = dynamic_cast<Control*>(Notebook().FindWindow(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
};

wxString Utf8(const char* text)
{
    return wxString::FromUTF8(text);
}

// Help texts come later from the one table of them, by id: no window below root has one yet.
void ExpectNoToolTips(wxWindow& root)
{
    // Walks the whole tree below root. Root's own tooltip is not looked at, so for a page only its
    // contents are checked.
    for (wxWindow* child : root.GetChildren())
    {
        EXPECT_EQ(child->GetToolTip(), nullptr) << child->GetId();
        ExpectNoToolTips(*child);
    }
}

struct ParentCase
{
    int parent;
    std::vector<int> children;
};

// A control's parent is the innermost window around it: page, inner panel, sash or scrolled area.
void ExpectInnermostParents(wxWindow& notebook)
{
    // An inner window appears twice, once as a child and once as a parent: 10694 is a child of
    // page 10011 and the parent of 10105. A control created on the page instead of in its panel
    // therefore fails by its id.
    const std::vector<ParentCase> cases = {
        {10011, {10375, 10376, 10099, 10113, 10068, 10117, 10695, 10108, 10437, 10438, 10702, 10694}},
        {10694, {10157, 10103, 10104, 10105, 10404, 10112}},
        {10012, {10377, 10378, 10134, 10135, 10192, 10193, 10151, 10152, 10153}},
        {10192, {10078, 10115, 10116, 10178, 10179, 10180, 10194, 10195, 10405, 10198, 10196, 10136, 10080}},
        {10193, {10140, 10149, 10150}},
        {10412, {10083, 10114, 10201}},
        {10201, {10525, 10536, 10603, 10601, 10204, 10602, 10611, 10415, 10582, 10584, 10585,
                 10586, 10209, 10439, 10440, 10414, 10598, 10599, 10600, 10580, 10579, 10199,
                 10200, 10202, 10203, 10578, 10205, 10583, 10595, 10206, 10581, 10596, 10597}},
    };
    for (const ParentCase& c : cases)
    {
        for (int id : c.children)
        {
            wxWindow* control = notebook.FindWindow(id);
            // A fatal assertion in a helper leaves only the helper: the remaining ids go
            // unchecked, but the calling test carries on.
            ASSERT_NE(control, nullptr) << id;
            EXPECT_EQ(control->GetParent()->GetId(), c.parent) << id;
        }
    }
}

TEST_F(MiddlePagesTest, PagesFollowInOrderWithTheirControls)
{
    const std::vector<std::pair<int, const char*>> pages = {
        {10011, "控制点"}, {10012, "优化器"}, {10412, "曝光 / HDR"}};
    // The count must match before the loop, which uses one index for both the table and the
    // notebook.
    ASSERT_EQ(Notebook().GetPageCount(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
    {
        // The trace adds the page id to failures raised inside the helpers called below, which
        // could not otherwise be tied to a page.
        SCOPED_TRACE(pages[i].first);
        EXPECT_EQ(Notebook().GetPage(i)->GetId(), pages[i].first);
        EXPECT_EQ(Notebook().GetPage(i)->GetParent(), &Notebook());
        EXPECT_EQ(Notebook().GetPageText(i), Utf8(pages[i].second));
        ExpectPageRows(Notebook(), pages[i].first);
        ExpectNoToolTips(*Notebook().GetPage(i));
    }
    // One call covers all three pages, so it stands outside the loop.
    ExpectInnermostParents(Notebook());
}

struct SliderCase
{
    int id;
    int minimum;
    int maximum;
};

TEST_F(MiddlePagesTest, SlidersAndHdrMethodsStartAtRest)
{
    // Each range is symmetric around 0, so a slider at 0 rests in the middle of its travel.
    const std::vector<SliderCase> sliders = {
        {10437, -200, 200}, {10583, -100, 100}, {10579, -100, 100}, {10200, -100, 100}, {10203, -100, 100}};
    for (const SliderCase& c : sliders)
    {
        // Find has already recorded the failure when the slider is missing, so the loop simply
        // goes on to the next one.
        if (auto* slider = Find<wxSlider>(c.id))
        {
            EXPECT_EQ(slider->GetValue(), 0) << c.id;
            EXPECT_EQ(slider->GetMin(), c.minimum) << c.id;
            EXPECT_EQ(slider->GetMax(), c.maximum) << c.id;
        }
    }
    auto* exposure = Find<wxStaticText>(10438);
    ASSERT_NE(exposure, nullptr);
    // Without this flag a static text resizes itself to each new label, which would undo the fixed
    // width it is given.
    EXPECT_TRUE(exposure->HasFlag(wxST_NO_AUTORESIZE));
    for (int id : {10376, 10378, 10114})
    {
        if (wxWindow* line = Find<wxWindow>(id))
        {
            EXPECT_TRUE(line->IsShown()) << id;
        }
    }

    auto* trueHdr = Find<wxRadioButton>(10601);
    auto* fusion = Find<wxRadioButton>(10602);
    ASSERT_TRUE(trueHdr && fusion);
    // The starting state must be read before the first SetValue. Choosing each button in turn and
    // seeing the other go off then shows that the two belong to one radio group.
    EXPECT_FALSE(trueHdr->GetValue());
    EXPECT_FALSE(fusion->GetValue());
    fusion->SetValue(true);
    EXPECT_FALSE(trueHdr->GetValue());
    trueHdr->SetValue(true);
    EXPECT_FALSE(fusion->GetValue());
}

// The item of window in sizer, looked for at any depth.
wxSizerItem* ItemOf(wxSizer* sizer, wxWindow* window)
{
    // A null sizer gives a null item, so a sizer that was not found shows up as a failed
    // expectation rather than a crash.
    return sizer ? sizer->GetItem(window, true) : nullptr;
}

TEST_F(MiddlePagesTest, ControlPointPageKeepsViewersAboveTheSashArea)
{
    wxWindow* page = Notebook().FindWindow(kControlPointsPageId);
    ASSERT_NE(page, nullptr);
    // The sizers are looked up from the finished page alone, without anything kept from its
    // creation.
    const TorxControlPointSizers sizers = FindControlPointSizers(*page);
    ASSERT_TRUE(sizers.help && sizers.viewers && sizers.tools);
    EXPECT_NE(ItemOf(sizers.help, Notebook().FindWindow(10375)), nullptr);
    EXPECT_NE(ItemOf(sizers.help, Notebook().FindWindow(10376)), nullptr);
    for (int id : {10099, 10113, 10068, 10117})
        EXPECT_NE(ItemOf(sizers.viewers, Notebook().FindWindow(id)), nullptr) << id;
    for (int id : {10695, 10108, 10437, 10438, 10702})
        EXPECT_NE(ItemOf(sizers.tools, Notebook().FindWindow(id)), nullptr) << id;
    // On a page other than the control-point page the lookup must come back with null instead of
    // picking up some other sizer.
    EXPECT_EQ(FindControlPointSizers(*Notebook().FindWindow(10012)).viewers, nullptr);

    // The viewers take the height the lower area leaves them.
    wxSizer* pageSizer = page->GetSizer();
    // These lookups are not recursive, so the viewers and the tools must both be direct items of
    // the page's sizer.
    EXPECT_EQ(pageSizer->GetItem(sizers.viewers)->GetProportion(), 1);
    EXPECT_EQ(pageSizer->GetItem(sizers.tools)->GetProportion(), 0);
    auto* area = Find<wxSashWindow>(10694);
    ASSERT_NE(area, nullptr);
    wxSizerItem* areaItem = pageSizer->GetItem(area);
    ASSERT_NE(areaItem, nullptr);
    EXPECT_EQ(areaItem->GetProportion(), 0);
    EXPECT_TRUE(areaItem->GetFlag() & wxEXPAND);
    // The area lies below the viewers, so only its top edge carries a sash to drag.
    EXPECT_TRUE(area->GetSashVisible(wxSASH_TOP));
    EXPECT_FALSE(area->GetSashVisible(wxSASH_BOTTOM));
    EXPECT_TRUE(area->HasFlag(wxSW_3DSASH));
    EXPECT_NE(area->GetSizer(), nullptr);

    // Each image: its tab bar on top of its viewer, the viewer stretched, both columns equal.
    for (const auto& [tabBarId, viewerId] : {std::pair{10099, 10113}, std::pair{10068, 10117}})
    {
        SCOPED_TRACE(viewerId);
        auto* tabBar = Find<TvkwxTabBar>(tabBarId);
        auto* viewer = Find<TvkBitmapScrollBox>(viewerId);
        ASSERT_TRUE(tabBar && viewer);
        wxSizer* column = viewer->GetContainingSizer();
        ASSERT_EQ(tabBar->GetContainingSizer(), column);
        // The explicit size_t is needed: a plain 0 could also be read as a null window or sizer
        // pointer, and the call would be ambiguous.
        EXPECT_EQ(column->GetItem(size_t{0})->GetWindow(), tabBar);
        EXPECT_EQ(column->GetItem(tabBar)->GetProportion(), 0);
        EXPECT_EQ(column->GetItem(viewer)->GetProportion(), 1);
        // The column must be a direct item of the viewers' sizer; with a proportion of 1 for each
        // of the two, they share the spare width equally.
        wxSizerItem* columnItem = sizers.viewers->GetItem(column);
        ASSERT_NE(columnItem, nullptr);
        EXPECT_EQ(columnItem->GetProportion(), 1);
    }
    // Only the point tools show their labels; a separator parts the pair steps from the switches.
    auto* pointTools = Find<wxToolBar>(10404);
    ASSERT_NE(pointTools, nullptr);
    EXPECT_TRUE(pointTools->HasFlag(wxTB_TEXT));
    EXPECT_FALSE(Find<wxToolBar>(10695)->HasFlag(wxTB_TEXT));
    // Seven entries are the six tools plus the separator, which counts as an entry of its own.
    // Position 2 puts it right after the first two tools.
    ASSERT_EQ(pointTools->GetToolsCount(), 7u);
    EXPECT_TRUE(pointTools->GetToolByPos(2)->IsSeparator());

    auto* list = Find<TorxControlPointList>(10112);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->GetListCtrl()->HasFlag(wxLC_HRULES));
    // A virtual list stores no rows of its own; it asks for the text of a row when it has to draw
    // it.
    EXPECT_TRUE(list->GetListCtrl()->IsVirtual());
    EXPECT_EQ(area->GetSizer()->GetItem(list)->GetProportion(), 1);
}

// One cell of the fine tuning grid. The label matters only for an entry with wxID_STATIC, where
// the id alone does not identify the window.
struct CellCase
{
    int id;
    const char* label;
    int row;
    int column;
    int rowSpan;
    int columnSpan;
};

TEST_F(MiddlePagesTest, OptimizerAndExposurePagesHoldTheirGridsGraphsAndSpans)
{
    for (const auto& [id, columns] : {std::pair{10136, 5}, std::pair{10080, 1}})
    {
        auto* grid = Find<TvkwxImprovedGrid>(id);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetNumberRows(), 5) << id;
        EXPECT_EQ(grid->GetNumberCols(), columns) << id;
        EXPECT_EQ(grid->GetName(), "panel") << id;
    }
    // Both optimizer panels share the page's height; the refresh shows one of them.
    for (int id : {10192, 10193})
    {
        wxWindow* panel = Notebook().FindWindow(id);
        wxSizerItem* item = Notebook().FindWindow(10012)->GetSizer()->GetItem(panel);
        ASSERT_NE(item, nullptr) << id;
        // A hidden item gets no room, so with equal proportions whichever panel is shown takes the
        // height the other gives up.
        EXPECT_EQ(item->GetProportion(), 1) << id;
    }
    EXPECT_NE(Find<TbqVignettingGraph>(10209), nullptr);
    EXPECT_NE(Find<TbqEmorGraph>(10598), nullptr);
    auto* area = Find<wxScrolledWindow>(10201);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(Notebook().FindWindow(10412)->GetSizer()->GetItem(area)->GetProportion(), 1);
    int unitX = 0;
    int unitY = 0;
    area->GetScrollPixelsPerUnit(&unitX, &unitY);
    EXPECT_EQ(wxSize(unitX, unitY), LineScrollUnit(*area));

    // The fine tuning: the white balance label spans three columns, its reset button three rows.
    auto* red = Find<wxSlider>(10579);
    ASSERT_NE(red, nullptr);
    auto* fineTuning = dynamic_cast<wxGridBagSizer*>(red->GetContainingSizer());
    ASSERT_NE(fineTuning, nullptr);
    // Rows and columns count from 0. The label at row 1 covers columns 0 to 2, and button 10578 at
    // row 2 covers rows 2 to 4 of column 3, so cell (1, 3) stays empty.
    const std::vector<CellCase> cells = {
        {10205, "", 0, 0, 1, 1},
        {10583, "", 0, 1, 1, 1},
        {10595, "", 0, 2, 1, 1},
        {10206, "", 0, 3, 1, 1},
        {wxID_STATIC, "白平衡:", 1, 0, 1, 3},
        {10580, "", 2, 0, 1, 1},
        {10579, "", 2, 1, 1, 1},
        {10581, "", 2, 2, 1, 1},
        {10578, "", 2, 3, 3, 1},
        {10199, "", 3, 0, 1, 1},
        {10200, "", 3, 1, 1, 1},
        {10596, "", 3, 2, 1, 1},
        {10202, "", 4, 0, 1, 1},
        {10203, "", 4, 1, 1, 1},
        {10597, "", 4, 2, 1, 1},
    };
    // With the counts equal and each listed cell found below, an additional item in the grid
    // cannot go unnoticed.
    ASSERT_EQ(fineTuning->GetItemCount(), cells.size());
    for (const CellCase& c : cells)
    {
        SCOPED_TRACE(c.id);
        wxWindow* control = nullptr;
        // The search goes through the sizer's own items instead of using FindWindow, because
        // several windows may carry wxID_STATIC. Items without a window are passed over.
        for (wxSizerItem* item : fineTuning->GetChildren())
        {
            wxWindow* window = item->GetWindow();
            if (window && window->GetId() == c.id && (c.id != wxID_STATIC || window->GetLabel() == Utf8(c.label)))
                control = window;
        }
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(fineTuning->GetItemPosition(control), wxGBPosition(c.row, c.column));
        EXPECT_EQ(fineTuning->GetItemSpan(control), wxGBSpan(c.rowSpan, c.columnSpan));
    }
    // Only the first two columns share spare width; the last two keep the width of their contents.
    EXPECT_TRUE(fineTuning->IsColGrowable(0));
    EXPECT_TRUE(fineTuning->IsColGrowable(1));
    EXPECT_FALSE(fineTuning->IsColGrowable(2));
    EXPECT_FALSE(fineTuning->IsColGrowable(3));
    EXPECT_EQ(fineTuning->GetEmptyCellSize(), wxSize(10, 10));
}

// Pixels of a picture, to tell the tools' pictures apart.
wxImage PixelsOf(const wxBitmap& bitmap)
{
    // A bitmap that failed to load becomes an invalid image, which SamePixels treats as different
    // from everything, even from another invalid one.
    return bitmap.IsOk() ? bitmap.ConvertToImage() : wxImage();
}

bool SamePixels(const wxImage& a, const wxImage& b)
{
    // The sizes must be compared before the bytes, or the second buffer could be read past its
    // end. An image holds 3 bytes per pixel, so 24 by 24 pixels make 1728 bytes. Transparency is
    // kept apart from these bytes and is not compared.
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

struct ToolCase
{
    int toolBar;
    int tool;
    const char* icon;
};

// The expected layout of the flex grid that directly contains member. The vertical gap comes
// before the horizontal one.
struct GridCase
{
    int member;
    int columns;
    int verticalGap;
    int horizontalGap;
};

struct StyleCase
{
    int id;
    long style;
};

struct SizeCase
{
    int id;
    int width;
    int height;
};

TEST_F(MiddlePagesTest, ToolsPicturesSizesStylesAndGridColumnsFollowTheLayout)
{
    const std::vector<ToolCase> tools = {
        {10695, 10696, "rotatecounterclockwise.png"}, {10695, 10697, "autorotate.png"},
        {10695, 10698, "rotateclockwise.png"},        {10702, 10699, "rotatecounterclockwise.png"},
        {10702, 10700, "autorotate.png"},             {10702, 10701, "rotateclockwise.png"},
        {10404, 10026, "previous.png"},               {10404, 10027, "next.png"},
        {10404, 10028, "autojump.png"},               {10404, 10030, "autoaddcp.png"},
        {10404, 10029, "linkscrollbars.png"},         {10404, 10031, "autocontrast.png"},
    };
    // If these two files gave the same picture, the comparisons below could not tell the two
    // directions apart. A failed load passes here but fails in the loop, where both images must be
    // valid.
    ASSERT_FALSE(SamePixels(PixelsOf(LoadToolBitmap("rotateclockwise.png")),
                            PixelsOf(LoadToolBitmap("rotatecounterclockwise.png"))));
    for (const ToolCase& c : tools)
    {
        SCOPED_TRACE(c.tool);
        auto* toolBar = Find<wxToolBar>(c.toolBar);
        ASSERT_NE(toolBar, nullptr);
        const wxToolBarToolBase* tool = toolBar->FindById(c.tool);
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(SamePixels(PixelsOf(tool->GetNormalBitmap()), PixelsOf(LoadToolBitmap(c.icon)))) << c.icon;
    }

    // Fixed sizes are dialog units of the parent; -1 keeps the default on that axis.
    const std::vector<SizeCase> sizes = {
        {10113, 66, 56},  {10117, 66, 56},  {10437, 80, -1},  {10438, 30, -1},  {10112, 120, 20},
        {10080, 89, -1},  {10201, 100, 100}, {10536, 400, 25}, {10209, 150, 100}, {10598, 150, 100},
        {10583, 100, -1}, {10579, 100, -1}, {10200, 100, -1}, {10203, 100, -1}, {10595, 40, -1},
        {10581, 40, -1},  {10596, 40, -1},  {10597, 40, -1},
    };
    for (const SizeCase& c : sizes)
    {
        wxWindow* control = Find<wxWindow>(c.id);
        ASSERT_NE(control, nullptr);
        const wxSize expected = DialogUnitSize(control->GetParent(), c.width, c.height);
        // The minimum size is compared rather than the current size, which the sizers may have
        // stretched.
        const wxSize actual = control->GetMinSize();
        EXPECT_EQ(actual.x, expected.x) << c.id;
        // The width is compared for each entry, since all of them give one. A height of -1 is left
        // unchecked.
        if (c.height > 0)
        {
            EXPECT_EQ(actual.y, expected.y) << c.id;
        }
    }

    // Borderless viewers, graphs and texts; the HTML text scrolls only when it must and keeps no selection.
    const std::vector<StyleCase> styles = {
        {10099, wxNO_BORDER}, {10068, wxNO_BORDER}, {10113, wxNO_BORDER}, {10117, wxNO_BORDER},
        {10209, wxNO_BORDER}, {10598, wxNO_BORDER}, {10201, wxVSCROLL | wxHSCROLL | wxNO_BORDER},
        {10536, wxVSCROLL | wxNO_BORDER | wxHW_SCROLLBAR_AUTO | wxHW_NO_SELECTION},
        {10694, wxNO_BORDER | wxFULL_REPAINT_ON_RESIZE | wxSW_3DSASH},
    };
    for (const StyleCase& c : styles)
    {
        wxWindow* control = Find<wxWindow>(c.id);
        ASSERT_NE(control, nullptr);
        // All the listed bits must be set; other style bits may be present and are ignored.
        EXPECT_EQ(control->GetWindowStyleFlag() & c.style, c.style) << c.id;
    }

    // The column count of a flex grid decides its layout.
    const std::vector<GridCase> grids = {{10103, 3, -10, 0}, {10140, 2, 0, 0}, {10601, 3, 0, 0}};
    // Here the control must be an item of the flex grid itself. If it sat in a nested sizer, the
    // cast below would give null and the assertion would fail. The gap of -10 pulls the rows of
    // the grid around 10103 together.
    for (const GridCase& c : grids)
    {
        wxWindow* member = Find<wxWindow>(c.member);
        ASSERT_NE(member, nullptr);
        auto* grid = dynamic_cast<wxFlexGridSizer*>(member->GetContainingSizer());
        ASSERT_NE(grid, nullptr) << c.member;
        EXPECT_EQ(grid->GetCols(), c.columns) << c.member;
        EXPECT_EQ(grid->GetVGap(), c.verticalGap) << c.member;
        EXPECT_EQ(grid->GetHGap(), c.horizontalGap) << c.member;
    }
}
} // namespace
