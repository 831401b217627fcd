// The main window at the size it opens with on a fresh configuration, as the program makes it:
// on every page no two shown controls are drawn over one another, the lists show several lines,
// the grids' columns hold their labels, the tool bars their tools and the assistant's and tips'
// texts wrap inside their views, with and without a window manager, and the same at the smallest
// size the window takes. A stored place and size: MainFrameLifecycleTest.
#include "EventPump.h"
#include "LayoutCheck.h"
#include "MainFrameStart.h"
#include "MainFrameTestSupport.h"
#include "OrvexApp.h"
#include "Screenshot.h"
#include "WindowManager.h"

#include <wx/bookctrl.h>
#include <wx/display.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int kListLines = 3;

class MainFrameFirstSizeTest : public MainFrameFixture
{
protected:
    // The frame as the program's start makes it, shown.
    MainFrame* OpenAsTheProgramDoes()
    {
        m_Frame = dynamic_cast<MainFrame*>(GetOrvexMainWindow().create(*m_Unit));
        m_Frame->Show();
        PumpUntil([this] { return m_Frame->IsShownOnScreen(); }, "the main window on screen");
        PumpPending();
        return m_Frame.get();
    }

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
        for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        {
            notebook->SetSelection(i);
            PumpPending();
            wxWindow* page = notebook->GetPage(i);
            SCOPED_TRACE("page " + std::to_string(i) + ", " + DescribeWindow(*page));
            EXPECT_TRUE(NothingFound(FindOverlappingSiblings(*m_Frame)));
            EXPECT_TRUE(NothingFound(FindCutWindows(*page)));
            EXPECT_TRUE(NothingFound(FindLowLists(*page, kListLines)));
            EXPECT_TRUE(NothingFound(FindNarrowGridColumns(*page)));
            EXPECT_TRUE(NothingFound(FindCutToolBars(*page)));
            EXPECT_TRUE(NothingFound(FindOverflowingHtmlText(*page)));
            if (!picturePrefix.empty() && HaveScreenshotTools())
                Screenshot(page, picturePrefix + "-page-" + std::to_string(i + 1));
        }
        EXPECT_EQ(m_Frame->GetSize(), firstSize) << "showing a page resized the window";
    }
};

TEST_F(MainFrameFirstSizeTest, EveryPageFitsTheFirstSize)
{
    Project().SetBool(&Project().simpleProject, false);
    OpenAsTheProgramDoes();
    ExpectEveryPageLaidOut("first-size");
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
