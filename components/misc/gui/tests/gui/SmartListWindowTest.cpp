// The smart list on a real window: rows following an observable array, animated heights on a
// clock the test sets, keys, mouse, parts, automatic and wheel scrolling, events and painting.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "Screenshot.h"
#include "TbqColourUtilities.h"
#include "ThrownMessage.h"
#include "TvkObservableArray.h"
#include "TvkSmartListCtrl.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Time in milliseconds for the list's animator. SetClock takes a plain function, so the value
// lives at namespace scope instead of in the fixture. SetUp resets it, and it moves only in Settle
// and Advance.
std::int64_t g_Now = 0;
std::int64_t TestClock()
{
    return g_Now;
}

// Tests turn rows into pixels with this: row n starts at n * 30 as long as all rows above it have
// the default height.
constexpr int kRowHeight = 30;
constexpr int kButtonId = 5;
constexpr int kAreaId = 9;
constexpr int kLinkId = 7;

wxBitmap Solid(const wxColour& colour)
{
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

// Rows 30 high unless set otherwise; every row has a link, a button and an area.
class TestList : public TvkSmartListCtrl
{
public:
    explicit TestList(wxWindow* parent)
    {
        // The clock is replaced before an array is attached, so no row animation can begin on
        // another clock.
        Create(parent, 4711, wxPoint(0, 0), wxSize(300, 200));
        GetAnimator().SetClock(&TestClock);
    }

    // Keyed by row index, not by item, so an entry does not move with its item on an insert or
    // remove. A change shows only once the list asks for the height again, for example through
    // UpdateItemHeight.
    std::map<int, int> heights;
    std::vector<std::vector<int>> clicks; // row, kind, id
    std::vector<int> focusChanges;

protected:
    int GetItemHeight(int row, int) override
    {
        const auto found = heights.find(row);
        return found == heights.end() ? kRowHeight : found->second;
    }
    void OnFocusChanged(int previous) override { focusChanges.push_back(previous); }
    int GetLinkCount(int) override { return 1; }
    void GetLink(int, int, int& id, wxPoint& position, wxString& text) override
    {
        id = kLinkId;
        position = wxPoint(10, 5);
        text = "open";
    }
    int GetButtonCount(int) override { return 1; }
    // The 16 x 16 bitmap at (100, 7) covers x 100 to 115 and y 7 to 22 of the row, so (105, 10)
    // hits it. The three colours let a screenshot tell which state was painted.
    void GetButton(int, int, int& id, wxPoint& position, wxBitmap& normal, wxBitmap& hot, wxBitmap& pressed) override
    {
        id = kButtonId;
        position = wxPoint(100, 7);
        normal = Solid(wxColour(200, 0, 0));
        hot = Solid(wxColour(0, 160, 0));
        pressed = Solid(wxColour(90, 0, 90));
    }
    int GetAreaCount(int) override { return 1; }
    void GetArea(int, int, int& id, wxRect& rect) override
    {
        id = kAreaId;
        // Covers x 150 to 189 and y 0 to 19 of the row. Together with the link and the button this
        // leaves x 250 free of parts, which the tests use for plain row clicks.
        rect = wxRect(150, 0, 40, 20);
    }
    void OnPartClicked(int row, int kind, int id) override { clicks.push_back({row, kind, id}); }
};

// Each test gets a shown frame holding the list and a text control, plus an array that the list
// can follow. Rows attaches and fills that array; Key, Mouse, Wheel and AutoScrollTick then hand
// events straight to the list's handler, so their direct effects are there on return. Animations
// move only when Settle or Advance shifts the clock and steps the animator.
class SmartListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        g_Now = 100000;
        frame = new wxFrame(nullptr, wxID_ANY, "list", wxPoint(30, 30), wxSize(420, 320));
        panel = new wxPanel(frame);
        list = new TestList(panel);
        // Sits to the right of the 300 pixel wide list and gives the keyboard focus somewhere else
        // to go.
        other = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(310, 0), wxSize(80, 30));
        frame->Show();
        PumpUntil([this] { return list->IsShownOnScreen(); }, "the list on screen");
        // Links are measured through the context of the first paint.
        PumpUntil([this] { return list->MeasureText("x", list->GetListFont()).x > 0; }, "the first paint");
    }
    void TearDown() override
    {
        if (frame)
        {
            // The list lets go of the array while both still exist. The array is a member of the
            // fixture, whereas the list is deleted along with the frame.
            if (list)
                list->SetArray(nullptr);
            frame->Destroy();
        }
        PumpPending();
    }

    void Append(int count)
    {
        std::vector<TvkObservableArray<int>::Item> items;
        for (int i = 0; i < count; ++i)
            items.push_back(TvkObservableArray<int>::Item(new int(i)));
        // The batch goes in with one call, so the list sees one large change and not many small
        // ones. That matters where the number of new rows decides whether they animate.
        array.InsertRange(array.NumElements(), items);
    }
    // Every running animation to its end.
    void Settle()
    {
        // A full second is longer than both the 500 ms height animation and the 300 ms wheel
        // scroll.
        g_Now += 1000;
        list->GetAnimator().Step();
    }
    void Advance(int milliseconds)
    {
        g_Now += milliseconds;
        list->GetAnimator().Step();
    }
    // Rows in the list with their heights, animations ended, focus on row 0.
    void Rows(int count)
    {
        // The array is attached before it is filled, so the rows arrive as reported inserts. Items
        // already in the array are kept, so a test that calls this twice must empty the array
        // first to get exactly count rows.
        list->SetArray(&array);
        Append(count);
        Settle();
    }
    std::set<int> Selection() const
    {
        std::set<int> rows;
        list->GetSelectedItems(rows);
        return rows;
    }
    void Key(int code, int modifiers = wxMOD_NONE)
    {
        // Sent straight to the handler, so the list receives the key whether or not it has the
        // keyboard focus.
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = code;
        event.SetControlDown(modifiers & wxMOD_CONTROL);
        event.SetShiftDown(modifiers & wxMOD_SHIFT);
        event.SetAltDown(modifiers & wxMOD_ALT);
        event.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(event);
    }
    // The position is relative to the window, not to the scrolled content. A y of row * kRowHeight
    // + 5 therefore hits that row only while the view is at the top.
    void Mouse(wxEventType type, int x, int y, int modifiers = wxMOD_NONE)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetControlDown(modifiers & wxMOD_CONTROL);
        event.SetShiftDown(modifiers & wxMOD_SHIFT);
        event.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(event);
    }
    void Wheel(int rotation)
    {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.SetPosition(wxPoint(50, 50));
        // wxWidgets counts a turn away from the user as positive, so +120 with a delta of 120 is
        // one notch upwards.
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        event.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(event);
    }
    void AutoScrollTick()
    {
        // This timer is never started. It only lends the event its owner and id, so a tick happens
        // exactly when a test asks for one.
        wxTimer source(list, TvkSmartListCtrl::kTimerId);
        wxTimerEvent tick(source);
        list->GetEventHandler()->ProcessEvent(tick);
    }
    // The tests compare this directly with pixel distances, so they depend on a vertical scroll
    // unit of one pixel.
    int ViewY() const { return list->GetViewStart().y; }
    // Gives the row's top as seen in the window, with scrolling taken off: row 12 at content y 360
    // in a view scrolled to 250 lies at 110.
    int WindowTop(int row) const
    {
        wxRect rect;
        list->GetItemRect(row, rect);
        return list->CalcScrolledRect(rect.x, rect.y, rect.width, rect.height).y;
    }

    // The frame owns the windows below it through the wxWidgets parent chain. The pointers stay
    // null if SetUp skips, which TearDown checks for.
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    TestList* list = nullptr;
    wxTextCtrl* other = nullptr;
    TvkObservableArray<int> array;
};

TEST_F(SmartListTest, StartsEmptyWithTheListFont)
{
    EXPECT_EQ(list->GetRowCount(), 0);
    EXPECT_EQ(list->GetFocusedItem(), -1);
    EXPECT_EQ(list->GetListFont().GetPointSize(), 10);
    EXPECT_EQ(list->GetLinkColour(), wxColour(0, 0, 255));
    EXPECT_TRUE(list->HasFlag(wxWANTS_CHARS));
    EXPECT_EQ(list->GetLayoutWidth(), list->GetClientSize().x);
    EXPECT_STREQ(list->GetClassInfo()->GetClassName(), L"TvkSmartListCtrl");
    EXPECT_EQ(wxCreateDynamicObject("TvkSmartListCtrl"), nullptr) << "abstract";
}

TEST_F(SmartListTest, ThreeRowsGrowFromZeroOverHalfASecond)
{
    list->SetArray(&array);
    Append(3);
    // The first rows put into an empty list give row 0 both focus and selection, and the change is
    // reported with -1 as the previous focus.
    EXPECT_EQ(list->GetFocusedItem(), 0);
    EXPECT_EQ(Selection(), (std::set<int>{0}));
    EXPECT_EQ(list->focusChanges, (std::vector<int>{-1}));
    for (int row = 0; row < 3; ++row)
    {
        int current = -1;
        int target = -1;
        list->GetItemHeightAnimated(row, current, target);
        EXPECT_EQ(current, 0) << row;
        EXPECT_EQ(target, kRowHeight) << row;
    }
    EXPECT_EQ(list->GetAnimator().GetGroupCount(), 3);
    Advance(250);
    int current = 0;
    int target = 0;
    list->GetItemHeightAnimated(1, current, target);
    // Halfway through the time the eased height is already past half of 30, and the fraction of
    // 19.29 is dropped.
    EXPECT_EQ(current, 19) << "30 x EaseInOut(0.5) = 19.29";
    Advance(250);
    list->GetItemHeightAnimated(2, current, target);
    EXPECT_EQ(current, kRowHeight);
    EXPECT_EQ(list->GetAnimator().GetGroupCount(), 0);
    wxRect rect;
    list->GetItemRect(2, rect);
    EXPECT_EQ(rect, wxRect(0, 60, list->GetLayoutWidth(), 30));
}

TEST_F(SmartListTest, ManyRowsOrTooManyGroupsTakeTheirHeightsAtOnce)
{
    list->SetArray(&array);
    Append(20);
    EXPECT_EQ(list->GetAnimator().GetGroupCount(), 0);
    wxRect rect;
    list->GetItemRect(19, rect);
    // GetBottom is the last pixel inside the rectangle, so one is added to get the edge: 570 + 30
    // = 600, without any step of the animator.
    EXPECT_EQ(rect.GetBottom() + 1, 600);

    // 3 running groups and 12 more make 15, which still animate; one more would be 16.
    list->SetArray(nullptr);
    // Attaching an array that already holds 20 items must not animate them either.
    list->SetArray(&array);
    EXPECT_EQ(list->GetAnimator().GetGroupCount(), 0);
    std::vector<TvkObservableArray<int>::Item> items;
    // The batches bring the running groups to 3, then 15. The last would make 16, so its row,
    // inserted at index 0, has its full height at once and the count stays at 15.
    for (const int count : {3, 12, 1})
    {
        items.assign(count, TvkObservableArray<int>::Item(new int(0)));
        array.InsertRange(0, items);
    }
    EXPECT_EQ(list->GetAnimator().GetGroupCount(), 15);
    int current = -1;
    int target = -1;
    list->GetItemHeightAnimated(0, current, target);
    EXPECT_EQ(current, kRowHeight) << "the sixteenth group was not started";
}

TEST_F(SmartListTest, InsertAboveTheFocusKeepsTheFocusedItem)
{
    Rows(5);
    list->SetFocusedItem(2, false);
    // Two rows go in at index 1, above the focused row 2, so the same item is now row 4.
    array.InsertRange(1, {TvkObservableArray<int>::Item(new int(9)), TvkObservableArray<int>::Item(new int(9))});
    EXPECT_EQ(list->GetFocusedItem(), 4);
    EXPECT_EQ(list->GetRowCount(), 7);
    array.Insert(6, TvkObservableArray<int>::Item(new int(9)));
    EXPECT_EQ(list->GetFocusedItem(), 4) << "below the focus";
}

TEST_F(SmartListTest, RemovingTheFocusedRowOrAllRows)
{
    Rows(6);
    list->SetFocusedItem(2, false);
    array.Remove(2, 1);
    EXPECT_EQ(list->GetFocusedItem(), 2) << "the next row takes the focus";
    EXPECT_TRUE(Selection().count(2));
    list->SetFocusedItem(4, false);
    // Rows 3 and 4 of five go away together with the focus on 4. No row follows them, so the focus
    // falls back to row 2.
    array.Remove(3, 2);
    EXPECT_EQ(list->GetFocusedItem(), 2) << "the new last row";
    EXPECT_TRUE(Selection().count(2));
    wxRect rect;
    list->GetItemRect(2, rect);
    // Read without Settle: the last of three rows must already end at 3 x 30 = 90 right after the
    // removal.
    EXPECT_EQ(rect.y + rect.height, 90);
    array.Remove(0, 3);
    EXPECT_EQ(list->GetFocusedItem(), -1);
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(list->GetRowCount(), 0);
}

TEST_F(SmartListTest, ExtraRowsFollowTheArrayRows)
{
    // A negative count must be refused with exactly this message, while zero is accepted below.
    EXPECT_EQ(MessageOf([this] { list->SetExtraItemCount(-1); }),
              "声明失败: ..\\..\\..\\components\\misc\\TvkSmartListCtrl，行 123:\nv >= 0");
    Rows(3);
    list->SetExtraItemCount(0);
    list->SetExtraItemCount(2);
    EXPECT_EQ(list->GetRowCount(), 5);
    EXPECT_EQ(list->GetItemCount(), 3);
    // Set before the insert so that the new row 3 is measured at 50. Rows 3 and 4 were the extra
    // rows until then; if the new row were placed behind them, row 3 would not animate to this
    // height.
    list->heights[3] = 50;
    array.Insert(3, TvkObservableArray<int>::Item(new int(9)));
    Settle();
    EXPECT_EQ(list->GetRowCount(), 6);
    int current = 0;
    int target = 0;
    list->GetItemHeightAnimated(3, current, target);
    EXPECT_EQ(current, 50) << "the array's new row sits before the extra rows";
    list->SetExtraItemCount(1);
    EXPECT_EQ(list->GetRowCount(), 5);
}

TEST_F(SmartListTest, ShiftDownExtendsFromTheFarEndOfTheSelection)
{
    // In the first case the focus is at the top of 3 to 5, so the anchor is 5; moving down to 4
    // leaves 4 and 5. In the second the focus is at the bottom, the anchor is 3, and the range
    // grows to 3 to 6.
    const struct
    {
        std::set<int> selection;
        int focus;
        std::set<int> expected;
        int newFocus;
    } cases[] = {
        {{3, 4, 5}, 3, {4, 5}, 4},
        {{3, 4, 5}, 5, {3, 4, 5, 6}, 6},
        {{1, 3}, 3, {3, 4}, 4},  // gaps: the anchor is the focus
        {{3, 4, 5}, 4, {4, 5}, 5}, // focus inside: the anchor is the focus
    };
    Rows(10);
    for (const auto& c : cases)
    {
        list->SetSelectedItems(c.selection);
        list->SetFocusedItem(c.focus, false);
        Key(WXK_DOWN, wxMOD_SHIFT);
        EXPECT_EQ(Selection(), c.expected) << c.focus;
        EXPECT_EQ(list->GetFocusedItem(), c.newFocus);
    }
}

TEST_F(SmartListTest, NavigationKeys)
{
    Rows(30);
    list->SetFocusedItem(5, false);
    list->SetSelectedItems({5});
    Key(WXK_HOME);
    EXPECT_EQ(list->GetFocusedItem(), 5) << "Home alone does nothing";
    EXPECT_EQ(Selection(), (std::set<int>{5}));
    Key(WXK_HOME, wxMOD_CONTROL);
    EXPECT_EQ(list->GetFocusedItem(), 0);
    EXPECT_EQ(Selection(), (std::set<int>{0}));
    Key(WXK_UP);
    EXPECT_EQ(list->GetFocusedItem(), 0) << "clamped";
    // Read from the window because borders can make the client area smaller than the size asked
    // for. With 200 pixels, Page Down from row 0 gives (30 + 200) / 30 = row 7, and Page Up from
    // there gives (210 - 200) / 30 = row 0.
    const int page = list->GetClientSize().y;
    Key(WXK_PAGEDOWN);
    EXPECT_EQ(list->GetFocusedItem(), (kRowHeight + page) / kRowHeight);
    const int down = list->GetFocusedItem();
    Key(WXK_PAGEUP);
    EXPECT_EQ(list->GetFocusedItem(), std::max(0, (down * kRowHeight - page) / kRowHeight));
    Key(WXK_END, wxMOD_CONTROL);
    EXPECT_EQ(list->GetFocusedItem(), 29);
    EXPECT_EQ(Selection(), (std::set<int>{29}));
    // A character event for Ctrl+A carries the control code 1, not the letter. It selects every
    // row, with or without Shift.
    Key(1, wxMOD_CONTROL);
    EXPECT_EQ(Selection().size(), 30u);
    Key(1, wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_EQ(Selection().size(), 30u);
}

TEST_F(SmartListTest, TabReachesTheParentAsNavigation)
{
    std::vector<wxNavigationKeyEvent> received;
    // The events are copied because each one is gone once its handler has returned.
    panel->Bind(wxEVT_NAVIGATION_KEY, [&](wxNavigationKeyEvent& event) { received.push_back(event); });
    Key(WXK_TAB);
    Key(WXK_TAB, wxMOD_SHIFT);
    Key(WXK_TAB, wxMOD_CONTROL);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].GetEventObject(), list);
    EXPECT_TRUE(received[0].IsFromTab());
    EXPECT_TRUE(received[0].GetDirection());
    EXPECT_FALSE(received[0].IsWindowChange());
    EXPECT_FALSE(received[1].GetDirection());
    EXPECT_TRUE(received[2].IsWindowChange());
}

TEST_F(SmartListTest, PartPressedAndReleasedOnItClicksOnce)
{
    Rows(4);
    const int rowTop = kRowHeight;
    Mouse(wxEVT_LEFT_DOWN, 105, rowTop + 10);
    // State 2 is a press held on a part. A press on the free area of a row gives 1, as the drag
    // tests show, and 0 means no press is going on.
    EXPECT_EQ(list->GetMouseState(), 2);
    EXPECT_EQ(list->GetFocusedItem(), 1) << "a press on a part focuses its row";
    EXPECT_EQ(list->GetStockCursor(), wxCURSOR_HAND);
    Mouse(wxEVT_MOTION, 250, rowTop + 10);
    EXPECT_EQ(list->GetStockCursor(), wxCURSOR_NO_ENTRY) << "away from the pressed button";
    Mouse(wxEVT_MOTION, 105, rowTop + 10);
    EXPECT_EQ(list->GetStockCursor(), wxCURSOR_HAND);
    Mouse(wxEVT_LEFT_UP, 105, rowTop + 10);
    EXPECT_EQ(list->clicks, (std::vector<std::vector<int>>{{1, TvkSmartListCtrl::kButton, kButtonId}}));
    EXPECT_EQ(list->GetMouseState(), 0);

    // Released elsewhere, on another row's button, or pressed with Ctrl: no click.
    list->clicks.clear();
    // The first press is on the area and is released on free space. The second is released on the
    // same button id one row lower, so the row has to match as well as the part.
    Mouse(wxEVT_LEFT_DOWN, 155, rowTop + 5);
    Mouse(wxEVT_LEFT_UP, 250, rowTop + 5);
    Mouse(wxEVT_LEFT_DOWN, 105, rowTop + 10);
    Mouse(wxEVT_LEFT_UP, 105, 2 * rowTop + 10);
    Mouse(wxEVT_LEFT_DOWN, 105, rowTop + 10, wxMOD_CONTROL);
    Mouse(wxEVT_LEFT_UP, 105, rowTop + 10);
    EXPECT_TRUE(list->clicks.empty());

    // Press and release need not be at the same point: (155, 5) and (160, 15) both lie in the area
    // of row 2, which counts as a click.
    Mouse(wxEVT_LEFT_DOWN, 155, 2 * rowTop + 5);
    Mouse(wxEVT_LEFT_UP, 160, 2 * rowTop + 15);
    EXPECT_EQ(list->clicks, (std::vector<std::vector<int>>{{2, TvkSmartListCtrl::kArea, kAreaId}}));
}

TEST_F(SmartListTest, LinkIsHitInItsMeasuredText)
{
    Rows(2);
    const wxSize text = list->MeasureTextHeight("open");
    ASSERT_GT(text.x, 0) << "measured after the first paint";
    // The link starts at (10, 5), so its last pixel is at the start plus the text size minus one.
    // The press at 10 + text.x below is the first pixel outside and must add no click.
    Mouse(wxEVT_LEFT_DOWN, 10 + text.x - 1, 5 + text.y - 1);
    Mouse(wxEVT_LEFT_UP, 10 + text.x - 1, 5 + text.y - 1);
    EXPECT_EQ(list->clicks, (std::vector<std::vector<int>>{{0, TvkSmartListCtrl::kLink, kLinkId}}));
    Mouse(wxEVT_LEFT_DOWN, 10 + text.x, 5);
    Mouse(wxEVT_LEFT_UP, 10 + text.x, 5);
    EXPECT_EQ(list->clicks.size(), 1u);
}

TEST_F(SmartListTest, DragBelowTheWindowScrollsByTheDistancePerTick)
{
    Rows(40);
    const int height = list->GetClientSize().y;
    Mouse(wxEVT_LEFT_DOWN, 250, 2 * kRowHeight + 5);
    ASSERT_EQ(list->GetMouseState(), 1);
    // The pointer is 25 pixels below the lower edge, which makes each tick scroll by 25.
    Mouse(wxEVT_MOTION, 250, height + 25);
    const int before = ViewY();
    AutoScrollTick();
    EXPECT_EQ(ViewY(), before + 25);
    AutoScrollTick();
    EXPECT_EQ(ViewY(), before + 50);
    // The focus follows the content under the pointer, even below the window. With a client height
    // of 200 and the view at 50 that is (50 + 200 + 25) / 30 = row 9, and the selection runs from
    // the pressed row 2 to it.
    const int last = (ViewY() + height + 25) / kRowHeight;
    EXPECT_EQ(list->GetFocusedItem(), last);
    std::set<int> expected;
    for (int row = 2; row <= last; ++row)
        expected.insert(row);
    EXPECT_EQ(Selection(), expected);
    Mouse(wxEVT_MOTION, 250, height / 2);
    const int still = ViewY();
    AutoScrollTick();
    EXPECT_EQ(ViewY(), still) << "inside the window nothing scrolls";
    Mouse(wxEVT_LEFT_UP, 250, height / 2);
    // The button is up again, so the same position that scrolled before must now do nothing.
    Mouse(wxEVT_MOTION, 250, height + 25);
    AutoScrollTick();
    EXPECT_EQ(ViewY(), still) << "only while dragging";
}

TEST_F(SmartListTest, CtrlDragFromASelectedRowDeselects)
{
    Rows(8);
    list->SetSelectedItems({0, 1, 2, 3, 4, 5});
    // Pressing Ctrl on the selected row 2 takes it out, and the drag then takes out each row it
    // covers. Down to row 4 that removes 2 to 4; back at row 3 only 2 and 3 are removed, so row 4
    // returns.
    Mouse(wxEVT_LEFT_DOWN, 250, 2 * kRowHeight + 5, wxMOD_CONTROL);
    EXPECT_EQ(Selection(), (std::set<int>{0, 1, 3, 4, 5}));
    Mouse(wxEVT_MOTION, 250, 4 * kRowHeight + 5, wxMOD_CONTROL);
    EXPECT_EQ(Selection(), (std::set<int>{0, 1, 5}));
    Mouse(wxEVT_MOTION, 250, 3 * kRowHeight + 5, wxMOD_CONTROL);
    EXPECT_EQ(Selection(), (std::set<int>{0, 1, 4, 5})) << "from the selection the drag began with";
    Mouse(wxEVT_LEFT_UP, 250, 3 * kRowHeight + 5);
}

TEST_F(SmartListTest, WheelNotchScrollsOverThreeHundredMilliseconds)
{
    Rows(60);
    // Far enough from the top that two notches of 120 pixels, 500 to 260, are not cut off at zero.
    list->ScrollTo(500, false);
    ASSERT_EQ(ViewY(), 500);
    Wheel(120);
    Advance(150);
    EXPECT_GT(ViewY(), 380);
    EXPECT_LT(ViewY(), 500);
    Advance(150);
    EXPECT_EQ(ViewY(), 380);
    EXPECT_EQ(list->GetAnimator().GetGroupCount(), 0);

    list->ScrollTo(500, false);
    Wheel(120);
    Advance(100);
    Wheel(120);
    int current = 0;
    int target = 0;
    list->GetScrollPosAnimated(current, target);
    // The second notch comes while the first is still running. It extends the old target, 380 -
    // 120 = 260, and does not start from the position reached by then.
    EXPECT_EQ(target, 260) << "240 above the first start";
    Settle();
    EXPECT_EQ(ViewY(), 260);
}

TEST_F(SmartListTest, RowAboveTheFocusGrowingKeepsTheFocusedRowStill)
{
    Rows(30);
    list->SetFocusedItem(12, false);
    // Row 12 starts at content y 360, so it shows at 110 in the window. When row 2 grows by 30 its
    // content y becomes 390, and only a view moved to 280 keeps it at 110.
    list->ScrollTo(250, false);
    Settle();
    const int before = WindowTop(12);
    list->heights[2] = kRowHeight + 30;
    // Changing the map alone tells the list nothing; this call makes it ask for the height of row
    // 2 again.
    list->UpdateItemHeight(2);
    Advance(500);
    int current = 0;
    int target = 0;
    list->GetItemHeightAnimated(2, current, target);
    EXPECT_EQ(current, kRowHeight + 30);
    EXPECT_EQ(WindowTop(12), before);
    EXPECT_EQ(ViewY(), 280);
}

TEST_F(SmartListTest, RightPressPostsTheContextMenuAtTheMouse)
{
    Rows(5);
    list->SetSelectedItems({1, 2});
    std::vector<wxContextMenuEvent> menus;
    panel->Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent& event) { menus.push_back(event); });
    Mouse(wxEVT_RIGHT_DOWN, 40, 2 * kRowHeight + 3);
    EXPECT_TRUE(menus.empty()) << "posted, delivered later";
    EXPECT_EQ(Selection(), (std::set<int>{1, 2})) << "a selected row keeps the selection";
    EXPECT_EQ(list->GetFocusedItem(), 2);
    PumpUntil([&] { return !menus.empty(); }, "the context menu event");
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].GetId(), list->GetId());
    // The position is the one given to the press, relative to the list. Context menu events that
    // wxWidgets creates itself carry screen coordinates, so a handler must not convert this one as
    // if it were such an event.
    EXPECT_EQ(menus[0].GetPosition(), wxPoint(40, 2 * kRowHeight + 3));
    // Row 4 is not selected, so unlike the first press this one replaces the selection.
    Mouse(wxEVT_RIGHT_DOWN, 40, 4 * kRowHeight + 3);
    EXPECT_EQ(Selection(), (std::set<int>{4}));
    PumpUntil([&] { return menus.size() == 2; }, "the second context menu event");
    EXPECT_EQ(list->GetFocusedItem(), 4);
}

TEST_F(SmartListTest, DoubleClickPostsTheActivationToTheParent)
{
    Rows(5);
    int activations = 0;
    int id = 0;
    // A command handler fits: the event is a command event.
    panel->Bind(vkEVT_SMARTLIST_ITEM_ACTIVATED, [&](wxCommandEvent& event) {
        ++activations;
        id = event.GetId();
    });
    // Of the three double clicks only this one, on free space and without a modifier, may
    // activate. All are sent before pumping, so the single count also shows that the other two
    // posted nothing.
    Mouse(wxEVT_LEFT_DCLICK, 250, kRowHeight + 5);
    Mouse(wxEVT_LEFT_DCLICK, 105, kRowHeight + 10); // on a part
    Mouse(wxEVT_LEFT_DCLICK, 250, kRowHeight + 5, wxMOD_SHIFT);
    PumpPending();
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(id, list->GetId());
}

TEST_F(SmartListTest, InsertFromAnotherThreadFailsAndLeavesTheList)
{
    Rows(2);
    wxString message;
    std::thread worker([&] {
        // The exception has to be caught inside the worker, because one that leaves a thread
        // function ends the whole program.
        message = ThrownMessage([&] { array.Insert(0, TvkObservableArray<int>::Item(new int(5))); });
    });
    worker.join();
    EXPECT_TRUE(message.StartsWith("声明失败: ")) << message;
    EXPECT_EQ(list->GetRowCount(), 2);
    EXPECT_EQ(list->GetFocusedItem(), 0);
}

// After a refused report the array holds more items than the list has rows; the next report on
// the right thread must still leave a layout of whole rows.
TEST_F(SmartListTest, InsertAfterARefusedReportKeepsTheLayoutWhole)
{
    Rows(2);
    // The item stays in the array at index 2 although the list refused the report, so the array
    // now has three items and the list two rows.
    std::thread worker([&] { ThrownMessage([&] { array.Insert(2, TvkObservableArray<int>::Item(new int(5))); }); });
    worker.join();
    ASSERT_EQ(list->GetRowCount(), 2);
    // Index 3 is past the list's own end at 2. The list must still take it as its third row and
    // not leave a gap in the layout.
    array.Insert(3, TvkObservableArray<int>::Item(new int(6)));
    Settle();
    ASSERT_EQ(list->GetRowCount(), 3);
    for (int row = 0; row < 3; ++row)
    {
        wxRect rect;
        list->GetItemRect(row, rect);
        EXPECT_EQ(rect.y, row * kRowHeight) << "row " << row;
        EXPECT_EQ(rect.height, kRowHeight) << "row " << row;
    }
}

// Rows that go away during a drag selection take the drag's own rows along, so the selection
// names only rows that exist.
TEST_F(SmartListTest, DragSelectionFollowsRowsRemovedMeanwhile)
{
    struct Case
    {
        int pressRow;
        int removeFirst;
        int removeCount;
        int moveRow;
        std::set<int> expected; // empty: only checked to name existing rows
    };
    const Case cases[] = {
        {5, 0, 5, 3, {0, 1, 2, 3}}, // rows above the drag's start go away
        {3, 3, 2, 1, {}},           // the row the drag began on goes away
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pressRow);
        // The list is still attached from the previous case, so emptying the array also empties
        // the list, and Rows then gives exactly ten rows.
        array.Remove(0, array.NumElements());
        Rows(10);
        // Scrolls to the top and leaves x alone, so that the window y of a row is its index times
        // 30.
        list->Scroll(-1, 0);
        Mouse(wxEVT_LEFT_DOWN, 250, c.pressRow * kRowHeight + 5);
        ASSERT_EQ(list->GetMouseState(), 1);
        // In the first case rows 0 to 4 vanish, the pressed row 5 becomes row 0, and dragging to
        // row 3 must select 0 to 3. In the second the pressed row itself vanishes and only the
        // range of the selected indices is checked.
        array.Remove(c.removeFirst, c.removeCount);
        Settle();
        // Removing rows can move the view, so it is put back to the top before the next mouse
        // position is worked out.
        list->Scroll(-1, 0);
        Mouse(wxEVT_MOTION, 250, c.moveRow * kRowHeight + 5);
        const std::set<int> selection = Selection();
        for (const int row : selection)
            EXPECT_TRUE(row >= 0 && row < list->GetRowCount()) << "selected row " << row;
        if (!c.expected.empty())
        {
            EXPECT_EQ(selection, c.expected);
        }
        Mouse(wxEVT_LEFT_UP, 250, c.moveRow * kRowHeight + 5);
    }
}

// The outline of the focused row and the fill of a selected one, blue with the keyboard focus
// and their greys without.
TEST_F(SmartListTest, FramesAndFillsAreGreyWithoutKeyboardFocus)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    Rows(4);
    list->SetSelectedItems({0, 2});
    const wxColour outline = HSVToColour(0.6166667f, 0.7f, 1);
    const wxColour topFill = HSVToColour(0.6166667f, 0.08f, 1);
    const wxColour bottomFill = HSVToColour(0.6166667f, 0.14f, 1);
    for (const bool focused : {true, false})
    {
        // The cast gives both branches the common type wxWindow*, without which the conditional
        // would not compile.
        ASSERT_TRUE(FocusOn(focused ? static_cast<wxWindow*>(list) : other));
        const wxImage shot = LoadScreenshot(Screenshot(list, focused ? "focused" : "unfocused"));
        // Without the keyboard focus, each expected blue is replaced by its average grey, so one
        // set of checks serves both rounds.
        const auto expect = [focused](const wxColour& colour) { return focused ? colour : AverageGrey(colour); };
        // Row 0 still has the focus from Rows, and its focus frame is read at x 1. Row 2 is
        // selected without the focus, so its selection frame is read at x 0.
        EXPECT_EQ(PixelAt(shot, 1, kRowHeight / 2), expect(outline)) << "focus frame";
        EXPECT_EQ(PixelAt(shot, 0, 2 * kRowHeight + kRowHeight / 2), expect(outline)) << "selection frame";
        // The fill runs from the top colour to the bottom colour.
        const wxColour top = PixelAt(shot, 250, 2 * kRowHeight + 2);
        const wxColour bottom = PixelAt(shot, 250, 3 * kRowHeight - 3);
        // The samples lie two or three pixels inside the row, where the gradient has already moved
        // a little from its end colours, hence the tolerance of 2.
        EXPECT_NEAR(top.Red(), expect(topFill).Red(), 2);
        EXPECT_NEAR(bottom.Red(), expect(bottomFill).Red(), 2);
        EXPECT_NEAR(bottom.Blue(), expect(bottomFill).Blue(), 2);
        EXPECT_EQ(PixelAt(shot, 250, kRowHeight + 15), *wxWHITE) << "unselected row";
        // The separator is the last pixel line of a row: for row 1 that is y 59.
        EXPECT_EQ(PixelAt(shot, 250, 2 * kRowHeight - 1), wxColour(220, 220, 220)) << "separator";
    }
}

TEST_F(SmartListTest, ScreenshotShowsLinksAndButtons)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    Rows(5);
    // Rows 0 and 3 stay unselected, so the link and the buttons sampled below lie on plain white
    // rows.
    list->SetSelectedItems({1, 2});
    list->SetFocusedItem(2, false);
    ASSERT_TRUE(FocusOn(list));
    // The pointer over row 3's button makes it hot.
    Mouse(wxEVT_MOTION, 105, 3 * kRowHeight + 10);
    const wxImage shot = LoadScreenshot(Screenshot(list, "links_and_buttons"));
    // The underline lies on the pixel edge below the text and covers the rows on both sides.
    const wxSize text = list->MeasureText("open", list->GetListFont());
    for (const int y : {text.y + 4, text.y + 5})
    {
        // Blue blended with white keeps its blue at 255 and lowers red and green equally. How
        // strong the blend is on each of the two lines is not fixed, so red only has an upper
        // limit.
        const wxColour underline = PixelAt(shot, 10 + text.x / 2, y);
        EXPECT_EQ(underline.Blue(), 255) << y;
        EXPECT_LT(underline.Red(), 160) << y;
        EXPECT_EQ(underline.Red(), underline.Green()) << y;
    }
    EXPECT_EQ(PixelAt(shot, 108, 10), wxColour(200, 0, 0)) << "normal button";
    EXPECT_EQ(PixelAt(shot, 108, 3 * kRowHeight + 10), wxColour(0, 160, 0)) << "hot button";
    // Five rows end at y 150, so y 170 is empty background inside the list.
    EXPECT_EQ(PixelAt(shot, 250, 5 * kRowHeight + 20), *wxWHITE) << "below the rows";
}
}
