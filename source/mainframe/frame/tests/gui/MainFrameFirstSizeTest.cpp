// The main window at the size it opens with on a fresh configuration, as the program makes it:
// on every page no two shown controls are drawn over one another, the lists show several lines,
// the grids' columns hold their labels, the tool bars their tools and the assistant's and tips'
// texts wrap inside their views, with and without a window manager, and the same at the smallest
// size the window takes, where pages that do not fit scroll. A stored place and size:
// MainFrameLifecycleTest.
#include "EventPump.h"
#include "LayoutCheck.h"
#include "MainFrameTestSupport.h"
#include "Screenshot.h"
#include "WindowManager.h"

#include <wx/bookctrl.h>
#include <wx/display.h>
#include <wx/scrolwin.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int kListLines = 3;

class MainFrameFirstSizeTest : public MainFrameFixture
{
protected:
    // Every page in turn at the frame's present size: what overlaps, which lists are too low,
    // which grid columns too narrow and which texts run past their views, and a picture of each
    // page for the developer unless the prefix is empty.
    void ExpectEveryPageLaidOut(const std::string& picturePrefix)
    {
        const wxSize firstSize = m_Frame->GetSize();
        const wxRect area = wxDisplay(m_Frame.get()).GetClientArea();
        EXPECT_LE(firstSize.x, area.width);
        EXPECT_LE(firstSize.y, area.height);
        auto* notebook = dynamic_cast<wxBookCtrlBase*>(m_Frame->FindWindow(kMainNotebookId));
        ASSERT_NE(notebook, nullptr);
        ASSERT_EQ(notebook->GetPageCount(), 12u);
        ForEachShownPage([&](size_t i, wxWindow& page) {
            SCOPED_TRACE("page " + std::to_string(i) + ", " + DescribeWindow(page));
            EXPECT_TRUE(NothingFound(FindOverlappingSiblings(*m_Frame)));
            EXPECT_TRUE(NothingFound(FindSqueezedSizers(page)));
            EXPECT_TRUE(NothingFound(FindCutWindows(page)));
            EXPECT_TRUE(NothingFound(FindLowLists(page, kListLines)));
            EXPECT_TRUE(NothingFound(FindNarrowGridColumns(page)));
            EXPECT_TRUE(NothingFound(FindCutToolBars(page)));
            EXPECT_TRUE(NothingFound(FindOverflowingHtmlText(page)));
            if (!picturePrefix.empty() && HaveScreenshotTools())
                Screenshot(&page, picturePrefix + "-page-" + std::to_string(i + 1));
        });
        EXPECT_EQ(m_Frame->GetSize(), firstSize) << "showing a page resized the window";
    }
};

TEST_F(MainFrameFirstSizeTest, EveryPageFitsTheFirstSize)
{
    Project().SetBool(&Project().simpleProject, false);
    OpenAsTheProgramDoes();
    ExpectEveryPageLaidOut("first-size");
    // The screen is large enough for the whole content: no page needs to scroll.
    ForEachShownPage([](size_t, wxWindow& page) {
        const wxSize content = page.GetSizer()->GetMinSize();
        const wxSize room = page.GetClientSize();
        EXPECT_TRUE(content.x <= room.x && content.y <= room.y)
            << DescribeWindow(page) << " needs " << content.x << " x " << content.y << " in " << room.x << " x "
            << room.y;
    });
}

TEST_F(MainFrameFirstSizeTest, EveryPageFitsTheFirstSizeUnderAWindowManager)
{
    RUN_UNDER_WINDOW_MANAGER();
    Project().SetBool(&Project().simpleProject, false);
    // The first size is the one the manager leaves the window with.
    ASSERT_TRUE(AwaitManaged(*OpenAsTheProgramDoes()));
    PumpPending();
    ExpectEveryPageLaidOut("first-size-managed");
}

TEST_F(MainFrameFirstSizeTest, EveryPageFitsTheSmallestSize)
{
    Project().SetBool(&Project().simpleProject, false);
    OpenAsTheProgramDoes();
    m_Frame->SetSize(100, 100);
    PumpPending();
    ExpectEveryPageLaidOut("");
}
// A screen of 800 x 600 holds the whole window: the pages taller or wider than their room
// scroll, so that every control of theirs keeps its smallest size and can be scrolled to.
TEST_F(MainFrameFirstSizeTest, TheWindowShrinksTo800x600AndItsPagesScroll)
{
    Project().SetBool(&Project().simpleProject, false);
    OpenAsTheProgramDoes();
    m_Frame->SetSize(800, 600);
    PumpPending();
    EXPECT_EQ(m_Frame->GetSize(), wxSize(800, 600));
    ForEachShownPage([](size_t i, wxWindow& page) {
        SCOPED_TRACE("page " + std::to_string(i) + ", " + DescribeWindow(page));
        EXPECT_TRUE(NothingFound(FindSqueezedSizers(page)));
        EXPECT_TRUE(NothingFound(FindOverlappingSiblings(page)));
        EXPECT_TRUE(NothingFound(FindCutToolBars(page)));
        const wxSize content = page.GetSizer()->GetMinSize();
        const wxSize room = page.GetClientSize();
        if (content.x > room.x || content.y > room.y)
        {
            auto* scrolled = dynamic_cast<wxScrollHelperBase*>(&page);
            ASSERT_NE(scrolled, nullptr) << "the page is larger than its room and does not scroll";
            int unitX = 0;
            int unitY = 0;
            scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
            EXPECT_TRUE((content.x <= room.x || unitX > 0) && (content.y <= room.y || unitY > 0))
                << "the page is larger than its room and does not scroll that way";
        }
        if (HaveScreenshotTools())
            Screenshot(&page, "800x600-page-" + std::to_string(i + 1));
    });
}

// A project that turns advanced after the window opened shows the point type row above the
// pair tools: the lower area of the control-point page grows to hold both, and keeps its list
// several lines high.
TEST_F(MainFrameFirstSizeTest, TheControlPointAreaHoldsWhatAnAdvancedProjectShows)
{
    Project().SetBool(&Project().simpleProject, true);
    OpenAsTheProgramDoes();
    Project().SetBool(&Project().simpleProject, false);
    PumpPending();
    wxWindow* page = m_Frame->FindWindow(10011);
    ASSERT_NE(page, nullptr);
    ShowPageOf(page);
    ASSERT_TRUE(m_Frame->FindWindow(10103)->IsShown()) << "the point type row shows in an advanced project";
    EXPECT_TRUE(NothingFound(FindCutToolBars(*page)));
    EXPECT_TRUE(NothingFound(FindCutWindows(*page)));
    EXPECT_TRUE(NothingFound(FindOverlappingSiblings(*page)));
    EXPECT_TRUE(NothingFound(FindLowLists(*page, kListLines)));
    if (HaveScreenshotTools())
        Screenshot(page, "control-points-advanced");
}
} // namespace
