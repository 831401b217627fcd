// The batch builder's project list: row layouts and their parts on a 500 pixel row, clicks on
// links, buttons and the area, edits through the array, animations kept with their projects,
// the extra row and the context menu.
#include "ProjectListTestSupport.h"

#include <wx/gauge.h>
#include <wx/uiaction.h>

#include <numeric>

namespace
{
// Consecutive part ids: Ids(10000, 3) gives 10000, 10001 and 10002, the remove buttons of the
// first three images.
std::vector<int> Ids(int from, int count)
{
    std::vector<int> ids(count);
    std::iota(ids.begin(), ids.end(), from);
    return ids;
}

// Takes first by value, so the ids are appended to a copy and the caller's list stays as it was.
std::vector<int> Join(std::vector<int> first, const std::vector<int>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class ProjectListTest : public ProjectListFixture
{
protected:
    // A real click in the middle of the row's area.
    void ClickArea(int row)
    {
        // A row has its clickable area only when its images do not fit, so the caller needs a row
        // with enough of them.
        ASSERT_EQ(list->GetAreaCount(row), 1);
        int id = 0;
        wxRect area;
        list->GetArea(row, 0, id, area);
        ASSERT_EQ(id, 3);
        wxRect rowRect;
        list->GetItemRect(row, rowRect);
        // The area is given relative to its row. Adding the row's top makes it relative to the
        // whole list, and CalcScrolledRect then allows for the scroll position.
        const wxRect shown = list->CalcScrolledRect(area.x, area.y + rowRect.y, area.width, area.height);
        // A click flips this state. Remembering the old value lets the wait below serve expanding
        // and collapsing alike.
        const bool before = list->GetRowLayout(row)->expanded;
        // Each click lands in the middle of another of the first three cells, away from the
        // buttons, so that two never make a double click.
        const int x = shown.x + 50 + 116 * (m_Clicks++ % 3);
        wxUIActionSimulator simulator;
        simulator.MouseMove(list->ClientToScreen(wxPoint(x, shown.y + 50)));
        PumpPending();
        simulator.MouseClick();
        PumpUntil([&] { return list->GetRowLayout(row)->expanded != before; }, "the click on the area");
        // The cells slide after the click; the layout checks need them at rest.
        Settle();
    }

    // Counts on from case to case within a test. In the layout test the expanding case clicks at
    // offset 50, the collapsing one at 166 and 282.
    int m_Clicks = 0;
};

struct LayoutCase
{
    const char* name;
    int images;
    // Clicks made before the layout is checked: one expands the row, two collapse it again.
    int areaClicks;
    bool fits;
    int drawnCells;
    int cellsPerLine;
    // The height of the link line, H, is left out here and added in the checks.
    int heightWithoutLinks;
    std::vector<int> buttons;
    int areas;
};

TEST_F(ProjectListTest, RowsOf500PixelsLayOutTheirCellsAndParts)
{
    // Remove buttons count from 10000, one for each image, and split buttons from 20000, one for
    // each gap, so three images have 3 and 2. A squeezed row has neither. Ten images in lines of
    // four need three lines: the height of 384 is 152 plus two more lines of 116.
    const LayoutCase cases[] = {
        {"three fit at full pitch", 3, 0, true, 3, 4, 152, Join(Ids(10000, 3), Ids(20000, 2)), 0},
        {"ten are squeezed", 10, 0, false, 7, 7, 152, {}, 1},
        {"ten expanded flow in lines of four", 10, 1, false, 10, 4, 100 + 252 + 32,
         Join(Ids(10000, 10), Ids(20000, 9)), 1},
        {"ten collapse again", 10, 2, false, 7, 7, 152, {}, 1},
        {"one always fits", 1, 0, true, 1, 4, 152, {10000}, 0},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Add(Paths(c.images));
        for (int click = 0; click < c.areaClicks; ++click)
            ClickArea(0);
        const TorxBatchBuilderRowLayout& layout = *list->GetRowLayout(0);
        EXPECT_EQ(layout.fits, c.fits);
        EXPECT_EQ(layout.drawnCells, c.drawnCells);
        EXPECT_EQ(layout.cellsPerLine, c.cellsPerLine);
        EXPECT_EQ(layout.rowHeight, c.heightWithoutLinks + H);
        EXPECT_EQ(RowHeight(0), c.heightWithoutLinks + H);
        EXPECT_EQ(ButtonIds(0), c.buttons);
        EXPECT_EQ(list->GetAreaCount(0), c.areas);
        // Nothing may still be sliding: each cell has reached its target.
        EXPECT_EQ(layout.current, layout.target);
        // Empties the list again, so that the next case is row 0 and starts collapsed.
        projects.Remove(0, 1);
    }
}

TEST_F(ProjectListTest, ButtonsSitOnTheCellsAndBetweenThem)
{
    Add(Paths(3));
    // Three remove buttons, then two split buttons, both 116 pixels apart. A remove button starts
    // 10 pixels left of and above its cell at 20, 20. A split button starts on the last pixel of
    // the cell before it, 20 + 100 - 1 = 119, and reaches over the gap to the next cell at 136.
    const std::vector<wxPoint> expected = {{10, 10}, {126, 10}, {242, 10}, {20 + 100 - 1, 20 + 18}, {136 + 99, 38}};
    for (int i = 0; i < 5; ++i)
    {
        int id = 0;
        wxPoint position;
        wxBitmap normal, hot, pressed;
        list->GetButton(0, i, id, position, normal, hot, pressed);
        EXPECT_EQ(position, expected[i]) << id;
        EXPECT_EQ(normal.GetSize(), i < 3 ? wxSize(22, 22) : wxSize(19, 64)) << id;
    }
}

TEST_F(ProjectListTest, TheOnlyImagesRemoveButtonRemovesTheProject)
{
    Add(Paths(1));
    Add(Paths(2, "/nowhere/B_"));
    // The id is 10000 plus the image's index, so this takes the second image out of row 1 and
    // leaves the project with one.
    list->OnPartClicked(1, TvkSmartListCtrl::kButton, 10001);
    ASSERT_EQ(projects.NumElements(), 2);
    EXPECT_EQ(Files(1), std::vector<wxString>{"/nowhere/B_000.jpg"});
    list->OnPartClicked(0, TvkSmartListCtrl::kButton, 10000);
    ASSERT_EQ(projects.NumElements(), 1);
    EXPECT_EQ(Files(0), std::vector<wxString>{"/nowhere/B_000.jpg"});
}

TEST_F(ProjectListTest, LinksMergeSplitAndRemove)
{
    Add(Paths(2, "/nowhere/A_"));
    Add(Paths(3, "/nowhere/B_"));
    Add(Paths(1, "/nowhere/C_"));
    // The links stand at the bottom of the row, one text height and a margin of 16 above its edge.
    const int y0 = list->GetRowLayout(0)->rowHeight - H - 16;
    const std::vector<ListLink> links = Links(0);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0], (ListLink{1, {20, y0}, wxString::FromUTF8("添加图像...")}));
    EXPECT_EQ(links[1].id, 2);
    EXPECT_EQ(links[1].text, wxString::FromUTF8("移除方案"));
    EXPECT_EQ(links[2].id, 6);
    EXPECT_EQ(links[2].text, wxString::FromUTF8("与下一个合并"));
    // The next link starts 20 pixels after the measured end of the text before it.
    EXPECT_EQ(links[2].position.x - links[1].position.x - 20,
              list->MeasureText(links[1].text, list->GetListFont()).x);
    EXPECT_EQ(Links(2).size(), 2u) << "the last project has no merge";

    // Link 6 on row 0 appends the images of row 1 in their order, 2 + 3 = 5, and row 1 goes away.
    list->OnPartClicked(0, TvkSmartListCtrl::kLink, 6);
    ASSERT_EQ(projects.NumElements(), 2);
    EXPECT_EQ(Files(0), (std::vector<wxString>{"/nowhere/A_000.jpg", "/nowhere/A_001.jpg", "/nowhere/B_000.jpg",
                                               "/nowhere/B_001.jpg", "/nowhere/B_002.jpg"}));
    EXPECT_EQ(Files(1), std::vector<wxString>{"/nowhere/C_000.jpg"});
    // The newcomers start below the row and slide up.
    EXPECT_GT(list->GetRowLayout(0)->start[2].y, list->GetRowLayout(0)->target[2].y);
    // Split buttons are absent while cells move, so the row comes to rest before one is used.
    Settle();

    // Button 20002 splits after the image with index 2: three images stay and the other two become
    // a new project right below.
    list->OnPartClicked(0, TvkSmartListCtrl::kButton, 20002);
    ASSERT_EQ(projects.NumElements(), 3);
    EXPECT_EQ(Files(0), (std::vector<wxString>{"/nowhere/A_000.jpg", "/nowhere/A_001.jpg", "/nowhere/B_000.jpg"}));
    EXPECT_EQ(Files(1), (std::vector<wxString>{"/nowhere/B_001.jpg", "/nowhere/B_002.jpg"}));
    EXPECT_EQ(Files(2), std::vector<wxString>{"/nowhere/C_000.jpg"});

    // The last project offers no such link, so the handler is called directly to check that it
    // guards against the missing neighbour itself.
    list->OnPartClicked(2, TvkSmartListCtrl::kLink, 6);
    EXPECT_EQ(projects.NumElements(), 3) << "merging the last project does nothing";
    list->OnPartClicked(1, TvkSmartListCtrl::kLink, 2);
    ASSERT_EQ(projects.NumElements(), 2);
    EXPECT_EQ(Files(1), std::vector<wxString>{"/nowhere/C_000.jpg"});
}

TEST_F(ProjectListTest, NoSplitButtonsWhileTheCellsMove)
{
    Add(Paths(2));
    list->AppendImages(0, {"/nowhere/late.jpg"});
    // The list's time is moved by hand. 150 falls within the slide, so the step leaves the cells
    // between start and target.
    g_ListClock += 150;
    list->GetThumbnailAnimator().Step();
    EXPECT_TRUE(list->GetRowLayout(0)->animating);
    EXPECT_EQ(ButtonIds(0), Ids(10000, 3));
    Settle();
    EXPECT_FALSE(list->GetRowLayout(0)->animating);
    EXPECT_EQ(ButtonIds(0), Join(Ids(10000, 3), Ids(20000, 2)));
}

TEST_F(ProjectListTest, AnAnimationStaysWithItsProject)
{
    Add(Paths(1, "/nowhere/A_"));
    Add(Paths(1, "/nowhere/B_"));
    Add(Paths(1, "/nowhere/C_"));
    list->AppendImages(2, {"/nowhere/late.jpg"});
    g_ListClock += 150;
    list->GetThumbnailAnimator().Step();
    // The layout is held by pointer so that the test can tell whether the same object moves up
    // with its project.
    const TorxBatchBuilderRowLayout* moving = list->GetRowLayout(2);
    double current = 0;
    double target = 0;
    projects.Remove(0, 1);
    EXPECT_EQ(list->GetRowLayout(1), moving);
    // The second number of the key is the row. Removing project 0 moves the animation from row 2
    // to row 1, and the old key must no longer answer.
    EXPECT_TRUE(list->GetThumbnailAnimator().GetValue({0, 1}, false, current, target));
    EXPECT_FALSE(list->GetThumbnailAnimator().GetValue({0, 2}, false, current, target));
    const wxPoint before = moving->current[1];
    g_ListClock += 100;
    list->GetThumbnailAnimator().Step();
    EXPECT_NE(moving->current[1], before) << "the project moved on";

    // The animated project itself goes now, and its animation has to go with it instead of passing
    // to another row.
    projects.Remove(1, 1);
    for (int row : {0, 1, 2})
        EXPECT_FALSE(list->GetThumbnailAnimator().GetValue({0, row}, false, current, target)) << row;
}

TEST_F(ProjectListTest, TheExtraRowFollowsDetectionAndMakesProjects)
{
    struct Request
    {
        int kind, row, unused;
        bool operator==(const Request&) const = default;
    };
    std::vector<Request> requests;
    // The list hands the data pointer back on each call, which lets a lambda without captures fill
    // the vector.
    list->SetCallback(
        [](void* data, int kind, int row, int unused) {
            static_cast<std::vector<Request>*>(data)->push_back({kind, row, unused});
        },
        &requests);
    // With one project in the list, row 1 is the extra row.
    Add(Paths(2));
    EXPECT_EQ(Links(1), (std::vector<ListLink>{{4, {20, 16}, wxString::FromUTF8("生成新的方案...")},
                                              {1, {20, 16 + H + 4}, wxString::FromUTF8("从源图像新建方案...")}}));
    // Two lines of text with 4 pixels between them and a margin of 16 above and below: 16 + H + 4
    // + H + 16.
    EXPECT_EQ(RowHeight(1), 2 * (H + 16) + 4);
    EXPECT_FALSE(list->GetGauge()->IsShown());

    list->SetDetecting(true);
    EXPECT_EQ(Links(1)[0], (ListLink{5, {20, 16}, wxString::FromUTF8("停止检测新的方案")}));
    EXPECT_TRUE(list->GetGauge()->IsShown());
    wxRect extra;
    list->GetItemRect(1, extra);
    // The gauge sits at the right end of the extra row, 16 pixels from its edge and from its top.
    const wxRect placed = list->CalcScrolledRect(kWidth - 120 - 16, extra.y + 16, 120, 16);
    EXPECT_EQ(list->GetGauge()->GetPosition(), placed.GetPosition());
    EXPECT_EQ(list->GetGauge()->GetSize(), wxSize(120, 16));
    EXPECT_EQ(list->GetGauge()->GetName(), "gauge");
    list->SetProgress(40);
    EXPECT_EQ(list->GetGauge()->GetValue(), 40);

    list->OnPartClicked(1, TvkSmartListCtrl::kLink, 5);
    list->SetDetecting(false);
    EXPECT_FALSE(list->GetGauge()->IsShown());
    list->OnPartClicked(1, TvkSmartListCtrl::kLink, 4);
    list->OnPartClicked(1, TvkSmartListCtrl::kLink, 1);
    list->OnPartClicked(0, TvkSmartListCtrl::kLink, 1);
    // Stopping and starting detection, links 5 and 4, arrive as kinds 2 and 1 without a row. Link
    // 1 arrives as kind 0 with the row clicked, which tells a new project (row 1) from an addition
    // to project 0.
    EXPECT_EQ(requests, (std::vector<Request>{{2, -1, -1}, {1, -1, -1}, {0, 1, -1}, {0, 0, -1}}));

    // The focused row decides where added images go: on the extra row they make a new project, on
    // a project's row they join its images.
    list->SetFocusedItem(1, false);
    list->AddImages({"/nowhere/new.jpg"});
    ASSERT_EQ(projects.NumElements(), 2);
    EXPECT_EQ(Files(1), std::vector<wxString>{"/nowhere/new.jpg"});
    list->SetFocusedItem(0, false);
    list->AddImages({"/nowhere/more.jpg"});
    EXPECT_EQ(Files(0).back(), "/nowhere/more.jpg");
    EXPECT_EQ(Files(0).size(), 3u);
}

TEST_F(ProjectListTest, RemovingSelectedRowsSparesTheExtraRow)
{
    Add(Paths(1, "/nowhere/A_"));
    Add(Paths(1, "/nowhere/B_"));
    Add(Paths(1, "/nowhere/C_"));
    // Opens the context menu through its event; the list notes at each opening whether removing
    // was enabled, which is checked at the end.
    auto menu = [this] {
        wxContextMenuEvent event(wxEVT_CONTEXT_MENU, list->GetId(), wxPoint(10, 10));
        event.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(event);
    };
    auto key = [this](int code) {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = code;
        event.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(event);
    };
    // Row 3 is the extra row below three projects. Selected alone it leaves nothing to remove, so
    // the key must have no effect.
    list->SetSelectedItems({3});
    menu();
    key(WXK_DELETE);
    EXPECT_EQ(projects.NumElements(), 3);
    // Rows 0 and 2 go in one step while the extra row is passed over, so only the project from the
    // middle remains.
    list->SetSelectedItems({0, 2, 3});
    menu();
    key(WXK_BACK);
    ASSERT_EQ(projects.NumElements(), 1);
    EXPECT_EQ(Files(0), std::vector<wxString>{"/nowhere/B_000.jpg"});
    EXPECT_EQ(list->removeEnabled, (std::vector<bool>{false, true}));

    list->SetSelectedItems({0});
    // The menu's command removes the selection just as the keys do, here down to an empty list.
    wxCommandEvent command(wxEVT_MENU, TorxBatchBuilderProjectSmartListCtrl::kContextMenuRemove);
    list->GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ(projects.NumElements(), 0);
}
}
