// A real tab bar: tab size from the bold sample, best height, the spin buttons' place, the
// mouse through the input simulator, selection rules told to the observer, and a picture of
// two rows with the spin button.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "MvkwxTabBarObserver.h"
#include "Screenshot.h"
#include "TvkwxTabBar.h"

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
// Labels are the tab numbers plus one, as the main window shows image numbers; tab 4 is bold.
class RecordingObserver : public MvkwxTabBarObserver
{
public:
    // Reads the selection during the call, so the bar must have changed it before it tells the
    // observer.
    void OnTabSelected(TvkwxTabBar* bar) override
    {
        ++selections;
        lastSelection = bar->GetSelection();
    }
    wxString GetTabLabel(TvkwxTabBar*, int index, bool& highlight) override
    {
        highlight = index == 4;
        return wxString::Format("%d", index + 1);
    }
    bool IsTabEnabled(TvkwxTabBar*, int index) override { return disabled.count(index) == 0; }

    int selections = 0;
    // Neither a tab nor the -1 of no selection, so -2 means that the observer was never told.
    int lastSelection = -2;
    // Tests change this set without telling the bar, so the bar has to ask again when the mouse
    // moves or clicks.
    std::set<int> disabled;
};

class TabBarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        frame = new wxFrame(nullptr, wxID_ANY, "tabs", wxPoint(50, 50), wxSize(260, 160));
        auto* panel = new wxPanel(frame);
        bar = new TvkwxTabBar(panel, 300, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
        // The observer is a member of the fixture and has to outlive the bar, which TearDown
        // destroys while the fixture still exists.
        bar->SetObserver(&observer);
        // OverflowingCount relies on this limit of two rows.
        bar->SetMaxRows(2);
        bar->SetTabSizeFromText("99999");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(bar, 0, wxEXPAND);
        panel->SetSizer(sizer);
        frame->Show();
        PumpUntil([this] { return bar->IsShownOnScreen(); }, "the bar on screen");
        frame->Layout();
        PumpPending();
    }
    void TearDown() override
    {
        // Null when SetUp skipped the test. Destroy only queues the frame, so the pump after it
        // lets the deletion happen while the observer still exists.
        if (frame)
            frame->Destroy();
        PumpPending();
    }

    // The bar's own point on the screen, for the simulator.
    wxPoint Screen(const wxPoint& point) const { return bar->ClientToScreen(point); }
    void MoveTo(const wxPoint& point)
    {
        simulator.MouseMove(Screen(point));
        // The simulated move reaches the pointer with a delay, so this waits for the reported
        // position before handling the events it caused.
        PumpUntil([this, point] { return wxGetMouseState().GetPosition() == Screen(point); }, "the pointer moved");
        PumpPending();
    }
    // Moves the pointer and waits for the bar to take the tab under it as hot: the motion
    // event may come after the pointer is there.
    bool HotAfterMovingTo(const wxPoint& point, int expected)
    {
        MoveTo(point);
        // An expected -1 waits for no tab to be hot.
        return PumpUntil([this, expected] { return bar->GetHotTab() == expected; }, "the hot tab");
    }
    void ClickAt(const wxPoint& point)
    {
        // The simulated click has no position of its own and lands wherever the pointer is.
        MoveTo(point);
        simulator.MouseClick();
        PumpPending();
    }
    wxPoint Middle(int index) const
    {
        const wxRect rect = bar->GetLayout().TabRect(index, false);
        return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
    }
    // Enough tabs for the bar's width that they need one row more than allowed.
    int OverflowingCount() const { return bar->GetLayout().tabsPerRow * 2 + 1; }

    wxFrame* frame = nullptr;
    TvkwxTabBar* bar = nullptr;
    RecordingObserver observer;
    wxUIActionSimulator simulator;
};

TEST_F(TabBarTest, TwoStepCreationFromTheClassName)
{
    auto* created = dynamic_cast<TvkwxTabBar*>(wxCreateDynamicObject("TvkwxTabBar"));
    ASSERT_NE(created, nullptr);
    // The bar's parent owns the new window too, so it goes with the frame and is not deleted here.
    ASSERT_TRUE(created->Create(bar->GetParent(), wxID_ANY, wxPoint(0, 100), wxSize(200, 30)));
    // This is the default name of wxPanel.
    EXPECT_EQ(created->GetName(), "panel");
    EXPECT_EQ(created->GetSelection(), -1);
    EXPECT_FALSE(created->GetVerticalSpinButton()->IsShown());
    EXPECT_FALSE(created->GetHorizontalSpinButton()->IsShown());
    EXPECT_EQ(created->GetVerticalSpinButton()->GetMin(), -10000);
    EXPECT_EQ(created->GetVerticalSpinButton()->GetMax(), 10000);
    // 5 is the padding added to the sample's width, so anything above it shows that a sample was
    // measured without a call to SetTabSizeFromText.
    EXPECT_GT(created->GetLayout().tabWidth, 5) << "sized from a sample at once";
}

TEST_F(TabBarTest, TabSizeIsTheBoldSampleExtentPlusFive)
{
    wxClientDC dc(bar);
    // Bold text is the widest a label gets here, so a highlighted tab fits in the same width. The
    // sample must be the one given in SetUp.
    dc.SetFont(bar->GetFont().Bold());
    const wxSize extent = dc.GetTextExtent("99999");
    EXPECT_EQ(bar->GetLayout().tabWidth, extent.x + 5);
    EXPECT_EQ(bar->GetLayout().tabHeight, extent.y + 5);
}

TEST_F(TabBarTest, BestHeightHoldsTheRowsShownAndTheBaseline)
{
    bar->SetTabCount(1);
    // The best size answers at once, without pumping. With tabs 20 high it is 23 for one row and
    // 43 for two.
    EXPECT_EQ(bar->GetBestSize().y, bar->GetLayout().tabHeight + 3);
    bar->SetTabCount(OverflowingCount());
    PumpPending();
    // The tabs need three rows, but the maximum of two limits what is shown.
    EXPECT_EQ(bar->GetLayout().rowsShown, 2);
    EXPECT_EQ(bar->GetBestSize().y, bar->GetLayout().tabHeight * 2 + 3);
    // The actual size changes only once the parent's sizer has run again, which is why events are
    // pumped first.
    EXPECT_EQ(bar->GetSize().y, bar->GetLayout().tabHeight * 2 + 3) << "the sizer laid out again";
}

TEST_F(TabBarTest, SpinButtonShowsAtTheTopRightWhenRowsOverflow)
{
    bar->SetTabCount(3);
    EXPECT_FALSE(bar->GetVerticalSpinButton()->IsShown());
    bar->SetTabCount(OverflowingCount() + 3);
    PumpPending();
    wxSpinButton* spin = bar->GetVerticalSpinButton();
    EXPECT_TRUE(spin->IsShown());
    EXPECT_FALSE(bar->GetHorizontalSpinButton()->IsShown());
    // Flush with the right edge: a button 30 wide in a bar 260 wide stands at x 230.
    EXPECT_EQ(spin->GetPosition(), wxPoint(bar->GetClientSize().x - spin->GetSize().x, 0));
    // With a single row allowed the tabs still overflow, and the horizontal button takes the place
    // of the vertical one.
    bar->SetMaxRows(1);
    PumpPending();
    EXPECT_FALSE(spin->IsShown());
    wxSpinButton* horizontal = bar->GetHorizontalSpinButton();
    EXPECT_TRUE(horizontal->IsShown());
    EXPECT_EQ(horizontal->GetPosition(), wxPoint(bar->GetClientSize().x - horizontal->GetSize().x, 0));
}

TEST_F(TabBarTest, ClicksSelectEnabledTabsOnly)
{
    bar->SetTabCount(OverflowingCount());
    PumpPending();
    // Going from no tabs to some has already selected tab 0 and told the observer, so the count
    // starts again here.
    observer.selections = 0;
    const TvkTabBarLayout& layout = bar->GetLayout();
    const wxRect lastColumn = layout.TabRect(layout.tabsPerRow - 1, false);
    // GetRight is the last pixel inside the tab, so 2 more is just past the last column, in the
    // strip at the right of the tabs.
    ClickAt(wxPoint(lastColumn.GetRight() + 2, lastColumn.y + 5));
    // The lowest pixel row of the bar is the baseline, here below the middle of tab 1.
    ClickAt(wxPoint(Middle(1).x, bar->GetClientSize().y - 1));
    observer.disabled = {3};
    ClickAt(Middle(3));
    EXPECT_EQ(observer.selections, 0) << "strip, baseline and disabled tab select nothing";
    EXPECT_EQ(bar->GetSelection(), 0);
    ClickAt(Middle(2));
    EXPECT_EQ(bar->GetSelection(), 2);
    EXPECT_EQ(observer.selections, 1);
    EXPECT_EQ(observer.lastSelection, 2);
    // Only clicks are checked against the disabled tabs. A selection made by code goes through
    // and, with true, is told.
    bar->SetSelection(3, true);
    EXPECT_EQ(bar->GetSelection(), 3) << "the owner may select a disabled tab";
    EXPECT_EQ(observer.selections, 2);
}

TEST_F(TabBarTest, DisabledTabIsNeverHotAndEmptySpaceClearsTheHotTab)
{
    bar->SetTabCount(5);
    PumpPending();
    observer.disabled = {3};
    // The expected values run 2, -1, 1, -1, so each differs from the one before and no wait can
    // end on the old hot tab.
    EXPECT_TRUE(HotAfterMovingTo(Middle(2), 2));
    EXPECT_TRUE(HotAfterMovingTo(Middle(3), -1)) << "a disabled tab";
    EXPECT_TRUE(HotAfterMovingTo(Middle(1), 1));
    EXPECT_TRUE(HotAfterMovingTo(wxPoint(bar->GetClientSize().x - 3, 2), -1)) << "empty space";
}

TEST_F(TabBarTest, CountChangesMoveTheSelectionAndTellTheObserver)
{
    bar->SetTabCount(6);
    EXPECT_EQ(bar->GetSelection(), 0) << "tabs appearing with nothing selected select tab 0";
    EXPECT_EQ(observer.selections, 1);
    bar->SetSelection(5, false);
    EXPECT_EQ(observer.selections, 1) << "without notify nothing is told";
    // Tab 5 no longer exists, so the selection moves to the new last tab, 2, and the observer is
    // told although no one clicked.
    bar->SetTabCount(3);
    EXPECT_EQ(bar->GetSelection(), 2);
    EXPECT_EQ(observer.selections, 2);
    bar->SetTabCount(8);
    EXPECT_EQ(bar->GetSelection(), 2) << "growing keeps the selection";
    EXPECT_EQ(observer.selections, 2);
    bar->SetTabCount(0);
    EXPECT_EQ(bar->GetSelection(), -1);
}

TEST_F(TabBarTest, NegativeCountIsNoTabs)
{
    // Starts with tabs and a selection, so that the negative count has something to clear.
    bar->SetTabCount(3);
    bar->SetTabCount(-1);
    EXPECT_EQ(bar->GetSelection(), -1) << "the selection stays -1 or a tab";
    EXPECT_EQ(bar->GetLayout().tabCount, 0);
    EXPECT_EQ(bar->GetLayout().firstVisible, 0);
}

TEST_F(TabBarTest, SelectionOutsideTheTabsIsIgnored)
{
    bar->SetTabCount(4);
    // With four tabs the last index is 4 - 1 = 3, so 4 is just past the end. The one selection
    // counted below is that of tab 0 when the tabs appeared.
    bar->SetSelection(4, true);
    bar->SetSelection(-2, true);
    EXPECT_EQ(bar->GetSelection(), 0);
    EXPECT_EQ(observer.selections, 1);
}

TEST_F(TabBarTest, SelectingAHiddenTabScrollsItIntoView)
{
    bar->SetTabCount(OverflowingCount() + 10);
    PumpPending();
    // The index of the last tab, as long as the spin button's appearance leaves tabsPerRow
    // unchanged. With 5 a row there are 21 tabs and the last is 20.
    const int last = OverflowingCount() + 9;
    bar->SetSelection(last, false);
    const TvkTabBarLayout& layout = bar->GetLayout();
    EXPECT_LE(layout.firstVisible, last);
    // With two rows of 5 on screen, tab 20 is in view only if the first visible tab is 11 or
    // later.
    EXPECT_LT(last, layout.firstVisible + layout.tabsPerRow * layout.rowsShown);
    bar->ScrollBy(-1);
    EXPECT_EQ(bar->GetVerticalSpinButton()->GetValue(), 0);
}

// The button's own events, as a click on its arrows sends them: a row each way, and the
// value put back so that the button never reaches the end of its range.
TEST_F(TabBarTest, SpinButtonEventsScrollByARowAndResetTheValue)
{
    bar->SetTabCount(OverflowingCount() + 10);
    PumpPending();
    wxSpinButton* spin = bar->GetVerticalSpinButton();
    ASSERT_TRUE(spin->IsShown());
    const int perRow = bar->GetLayout().tabsPerRow;
    const auto send = [spin](wxEventType type) {
        // Leaves the value one step off 0, as an arrow press would, so that the checks for 0 below
        // prove that the handler put it back.
        spin->SetValue(type == wxEVT_SPIN_DOWN ? -1 : 1);
        wxSpinEvent event(type, spin->GetId());
        event.SetEventObject(spin);
        spin->ProcessWindowEvent(event);
    };
    send(wxEVT_SPIN_DOWN);
    // The down arrow lowers the button's value but moves the view forward: with 5 tabs a row the
    // first visible tab goes from 0 to 5.
    EXPECT_EQ(bar->GetLayout().firstVisible, perRow);
    EXPECT_EQ(spin->GetValue(), 0);
    send(wxEVT_SPIN_UP);
    EXPECT_EQ(bar->GetLayout().firstVisible, 0);
    EXPECT_EQ(spin->GetValue(), 0);
}

TEST_F(TabBarTest, PictureOfTwoRowsWithTheSpinButton)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    // The handler list is shared by the whole program and wxImage owns what is added, so the PNG
    // handler is added only if it is not there yet.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    bar->SetTabCount(OverflowingCount() + 2);
    // The sum comes to tabsPerRow, the first tab of the second row: with 5 a row, 11 - 5 - 1 = 5.
    // The selected tab must be in the bottom row to touch the baseline.
    bar->SetSelection(OverflowingCount() - bar->GetLayout().tabsPerRow - 1, false);
    PumpPending();
    const TvkTabBarLayout& layout = bar->GetLayout();
    ASSERT_EQ(layout.rowsShown, 2);
    // The toolkit paints on its frame clock, after the events are handled: the picture is
    // taken again until the baseline at the new height is on screen.
    const auto rgb = [](const wxImage& image, int x, int y) {
        // Packs the channels as 0xRRGGBB, the form of the colours compared below.
        return (image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y);
    };
    const int bottom = bar->GetSize().y - 1;
    wxImage shot;
    ASSERT_TRUE(PumpUntil(
        [&] {
            shot = wxImage(Screenshot(bar, "tab-bar-two-rows"), wxBITMAP_TYPE_PNG);
            // The order matters: the size has to match before the pixel is read, or an older,
            // lower picture would be read outside its bounds.
            return shot.IsOk() && shot.GetSize() == bar->GetSize() && rgb(shot, 0, bottom) == 0x919B9C;
        },
        "the two rows on screen"));
    const wxImage& picture = shot;
    const auto colour = [&](int x, int y) { return rgb(picture, x, y); };
    const wxRect selected = layout.TabRect(bar->GetSelection(), true);
    // The samples are taken 6 pixels in from a tab's left side. In this same pixel row, column 0
    // showed the baseline colour above.
    EXPECT_EQ(colour(selected.x + 6, bottom), 0xFCFCFE) << "the selected tab covers the baseline";
    EXPECT_EQ(colour(selected.x + 6, selected.y + 1), 0xFFC83C) << "its orange top";
    // The first visible tab is in the top row, so it is not the selected one and shows the plain
    // colours.
    const wxRect first = layout.TabRect(layout.firstVisible, false);
    EXPECT_EQ(colour(first.x + 6, first.y), 0x91A7B4) << "a plain tab's top line";
    EXPECT_EQ(colour(first.x + 6, first.y + 1), 0xFFFFFF) << "its face starts white";
    const wxRect spin = bar->GetVerticalSpinButton()->GetRect();
    // GetRight is the last column inside the rectangle, so it equals the picture's width less 1.
    EXPECT_EQ(spin.GetRight(), picture.GetWidth() - 1);
    const wxColour background = bar->GetBackgroundColour();
    const int backgroundRgb = (background.Red() << 16) | (background.Green() << 8) | background.Blue();
    int differing = 0;
    // GetBottom and GetRight are still inside the button, hence <= in both loops. Each pixel
    // unlike the background adds 1.
    for (int y = spin.y; y <= spin.GetBottom(); ++y)
        for (int x = spin.x; x <= spin.GetRight(); ++x)
            differing += colour(x, y) != backgroundRgb;
    // More pixels than one row of the button holds, so a single drawn line would not be enough: a
    // button 30 wide needs at least 31.
    EXPECT_GT(differing, spin.width) << "the spin button is drawn at the top-right";
}
}
