// The batch stitcher's and the batch builder's windows at the size they open with on a fresh
// configuration: no two shown controls drawn over one another, lists several lines high, tool
// bars that hold their tools and HTML text inside its view, with and without a window manager.
#include "BatchBuilderFrame.h"
#include "BatchStitcherFrameTestSupport.h"
#include "LayoutCheck.h"
#include "Screenshot.h"
#include "ScopedTopFrame.h"
#include "WindowManager.h"

#include <wx/display.h>

#include <memory>
#include <optional>
#include <string>

namespace
{
constexpr int kListLines = 5;

// Managed, the window's content is laid out at the size the manager gives it: the checks wait
// for that.
void ExpectLaidOut(wxTopLevelWindow& window, const std::string& picture, bool managed = false)
{
    if (managed)
        AwaitManaged(window);
    else
        PumpUntil([&window] { return window.IsShownOnScreen(); }, "the window on screen");
    PumpPending();
    const wxRect area = wxDisplay(&window).GetClientArea();
    EXPECT_LE(window.GetSize().x, area.width);
    EXPECT_LE(window.GetSize().y, area.height);
    EXPECT_TRUE(NothingFound(FindOverlappingSiblings(window)));
    EXPECT_TRUE(NothingFound(FindCutWindows(window)));
    EXPECT_TRUE(NothingFound(FindLowLists(window, kListLines)));
    EXPECT_TRUE(NothingFound(FindCutToolBars(window)));
    EXPECT_TRUE(NothingFound(FindOverflowingHtmlText(window)));
    if (HaveScreenshotTools())
        Screenshot(&window, picture);
}

class BatchStitcherFirstSizeTest : public BatchStitcherFrameFixture
{
protected:
    void Reopen()
    {
        m_Frame->Destroy();
        PumpPending();
        OpenFrame();
    }
};

TEST_F(BatchStitcherFirstSizeTest, TheWindowHoldsItsControls)
{
    ExpectLaidOut(*m_Frame, "batchstitcher-first-size");
}

TEST_F(BatchStitcherFirstSizeTest, TheWindowHoldsItsControlsUnderAWindowManager)
{
    RUN_UNDER_WINDOW_MANAGER();
    Reopen();
    ExpectLaidOut(*m_Frame, "batchstitcher-first-size-managed", true);
}

class BatchBuilderFirstSizeTest : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Unit = MakeDataUnit();
        m_Top.emplace();
    }
    void TearDown() override
    {
        if (BatchBuilderFrame* frame = GetBatchBuilderFrame())
            frame->Close();
        PumpPending();
        m_Top.reset();
    }
    BatchBuilderFrame* Open()
    {
        ShowBatchBuilderFrame(m_Top->Get(), m_Unit.get(), false);
        PumpPending();
        return GetBatchBuilderFrame();
    }

    std::unique_ptr<TorxDataUnit> m_Unit;
    std::optional<ScopedTopFrame> m_Top;
};

TEST_F(BatchBuilderFirstSizeTest, TheWindowHoldsItsControls)
{
    ExpectLaidOut(*Open(), "batchbuilder-first-size");
}

TEST_F(BatchBuilderFirstSizeTest, TheWindowHoldsItsControlsUnderAWindowManager)
{
    RUN_UNDER_WINDOW_MANAGER();
    ExpectLaidOut(*Open(), "batchbuilder-first-size-managed", true);
}
} // namespace
