// The balloon on screen: its measures, its place at the anchor, following the anchor, hiding
// on a press and by its timer, and how it looks over a coloured window.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "LayoutCheck.h"
#include "Screenshot.h"
#include "TbqBalloon.h"
#include "TvkwxStaticHtml.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/weakref.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Checks a real balloon against an anchor window on screen: its size, the place of its tip, its
// hiding and its pixels. The fixture shows a frame with a panel, Make builds a hidden balloon 300
// pixels wide on an anchor, and each test then places, shows or presses it. Mouse presses are
// handed straight to the window's event handler, so their effect can be checked at once, while
// moves, timers and painting need the event loop and are awaited with PumpUntil.
const wxColour kBalloonColour(255, 254, 225);

// Words enough to wrap several times in a 300-pixel balloon.
wxString LongText()
{
    wxString text;
    for (int i = 0; i < 40; ++i)
        text << "word" << i << ' ';
    return text;
}

class BalloonTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        frame = new wxFrame(nullptr, wxID_ANY, "anchor", wxPoint(200, 300), wxSize(500, 400));
        panel = new wxPanel(frame);
        frame->Show();
        // Show returns before the window system has put the frame on screen, and the tests compare
        // screen positions.
        PumpUntil([this] { return panel->IsShownOnScreen(); }, "the anchor on screen");
    }
    void TearDown() override
    {
        // The balloon must go before its anchor. A shown balloon is deleted along with its anchor,
        // and the unique_ptr would then delete it a second time.
        balloon.reset();
        if (frame)
            frame->Destroy();
        // Destroy only queues a top-level window for deletion; handling the pending events keeps
        // it from reaching into the next test.
        PumpPending();
    }

    TbqBalloon* Make(wxWindow* anchor, const wxString& html, int tailSide = bqBalloonBottom)
    {
        // The new balloon is built before reset deletes the old one. A pointer returned by an
        // earlier Make is invalid from here on.
        balloon.reset(new TbqBalloon(anchor, wxID_ANY, html, 300, tailSide, bqBalloonLeft));
        return balloon.get();
    }

    // A press of the button on window, as the toolkit sends it.
    static void Press(wxWindow* window, wxEventType type, wxPoint point)
    {
        wxMouseEvent event(type);
        event.SetPosition(point);
        // Only a left press leaves the button down; for a release the state must already be up.
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    // The anchor owns no balloon; its owner deletes it.
    std::unique_ptr<TbqBalloon> balloon;
};

TEST_F(BalloonTest, DefaultsMeasureTheTextBesideTheScrollBarAndAddTheMargins)
{
    // A one-pixel-high label measures as the balloon's text does before it is sized.
    auto* reference = new TvkwxStaticHtml(panel, wxID_ANY, wxPoint(0, 0), wxSize(1, 1));
    // Without scroll bars of its own the reference measures the full width it is given.
    reference->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
    reference->SetPage(LongText());
    const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, reference);
    // With a width of 0 the two measuring widths below would be equal and the comparisons would
    // prove nothing.
    ASSERT_GT(scrollBar, 0);

    TbqBalloon* shown = Make(panel, LongText());
    const wxSize text = shown->GetText()->GetClientSize();
    // 284 is the balloon's width of 300 less a margin of 8 on either side.
    EXPECT_EQ(text, reference->CalcLayoutSize(284, true));
    EXPECT_LE(text.x, 284 - scrollBar);
    // Lines are filled as far as words fit, so the longest one falls short of the limit by less
    // than one word and its blank.
    EXPECT_GT(text.x, 284 - scrollBar - reference->GetTextExtent("word00 ").x);
    EXPECT_EQ(text.y, reference->CalcLayoutSize(284 - scrollBar, false).y);
    EXPECT_GT(text.y, 2 * reference->GetTextExtent("word").y) << "the text wraps";

    // 16 is the margin on both sides; 31 is the same 16 plus the 15 rows of the tail.
    EXPECT_EQ(shown->GetSize(), text + wxSize(16, 31));
    EXPECT_EQ(shown->GetText()->GetPosition(), wxPoint(8, 8));
    const TbqBalloonShape shape = shown->ComputeShape();
    EXPECT_EQ(shape.body, wxRect(0, 0, text.x + 16, text.y + 16));
    // The tip's y equals the balloon's height, one past its last row.
    EXPECT_EQ(shape.tip, wxPoint(10, text.y + 31));
    EXPECT_FALSE(shown->IsShown()) << "built hidden";
    EXPECT_EQ(shown->GetBackgroundColour(), kBalloonColour);
    EXPECT_EQ(shown->GetText()->GetBackgroundColour(), kBalloonColour);
    EXPECT_EQ(shown->GetPanel()->GetBackgroundColour(), kBalloonColour);
}

// A Chinese tip has no spaces: it wraps between its characters inside the balloon's width.
TEST_F(BalloonTest, ChineseTextWrapsInsideTheBalloonsWidth)
{
    TbqBalloon* shown = Make(panel, wxString::FromUTF8("控制点助手提供了需要附加图像控制点的详细信息。点击图像对中的"
                                                       "<b>生成控制点</b>，控制点助手会为这对图像寻找新的控制点，"
                                                       "然后优化全景图。"));
    EXPECT_LE(shown->GetSize().x, 300);
    EXPECT_GT(shown->GetText()->GetClientSize().y, 2 * shown->GetText()->GetTextExtent(wxString::FromUTF8("文")).y)
        << "the text wraps";
    EXPECT_TRUE(NothingFound(FindOverflowingHtmlText(*shown)));
}

TEST_F(BalloonTest, TipLandsOnTheAnchorPointForATopAndABottomTail)
{
    struct Case
    {
        int side;
        wxPoint textPosition;
        // Serves as a flag: with 1 the height is filled in below, since it is known only once the
        // balloon has been built.
        int tipY;  // 0 or the balloon's height
    };
    for (const Case& c : {Case{bqBalloonTop, {8, 23}, 0}, Case{bqBalloonBottom, {8, 8}, 1}})
    {
        SCOPED_TRACE(c.side);
        TbqBalloon* shown = Make(panel, "<b>tip</b> here", c.side);
        shown->SetAnchorPoint(wxPoint(120, 150));
        const wxSize size = shown->GetSize();
        // A tail at the top pushes the body and the text down by its 15 rows: 8 + 15 = 23.
        EXPECT_EQ(shown->GetText()->GetPosition(), c.textPosition);
        EXPECT_EQ(shown->ComputeShape().body.y, c.side == bqBalloonTop ? 15 : 0);
        const wxPoint tip(10, c.tipY ? size.y : 0);
        EXPECT_EQ(shown->ComputeShape().tip, tip);
        // The balloon is not shown here; its position must be right while it is still hidden.
        EXPECT_EQ(shown->GetScreenPosition() + tip, panel->ClientToScreen(wxPoint(120, 150)));
    }
}

TEST_F(BalloonTest, MovingTheAnchorCarriesTheTipAndTheAnchorStillHearsItsMove)
{
    int anchorMoves = 0;
    // Bound before the balloon exists. wxWidgets calls later bindings first, so the count rises
    // only if any handler the balloon binds to its anchor lets the event pass.
    frame->Bind(wxEVT_MOVE, [&](wxMoveEvent& event) {
        ++anchorMoves;
        event.Skip();
    });
    TbqBalloon* shown = Make(frame, "follows");
    shown->SetAnchorPoint(wxPoint(40, 60));
    shown->Show();
    PumpUntil([shown] { return shown->IsShownOnScreen(); }, "the balloon on screen");
    const wxPoint before = shown->GetScreenPosition();

    frame->Move(260, 340);
    PumpUntil([&] { return anchorMoves > 0; }, "the anchor's move event");
    EXPECT_EQ(shown->GetScreenPosition() + shown->ComputeShape().tip, frame->ClientToScreen(wxPoint(40, 60)));
    // The frame went from (200, 300) to (260, 340), so the balloon must have moved by the same 60
    // and 40.
    EXPECT_EQ(shown->GetScreenPosition() - before, wxPoint(60, 40));
}

TEST_F(BalloonTest, PressHidesTheBalloonAndNeverReachesALinkInTheText)
{
    for (const bool hideOnClick : {true, false})
    {
        SCOPED_TRACE(hideOnClick);
        TbqBalloon* shown = Make(panel, "<a href=\"#more\">more help</a>");
        int links = 0;
        shown->GetText()->Bind(vkEVT_STATIC_HTML_LINK_CLICKED, [&](wxCommandEvent&) { ++links; });
        shown->SetHideOnClick(hideOnClick);
        shown->Show();
        const wxSize word = shown->GetText()->GetTextExtent("more");
        // The middle of the first word, in the coordinates of the text window, so the press lands
        // on the link.
        const wxPoint onLink(word.x / 2, word.y / 2);

        Press(shown->GetText(), wxEVT_LEFT_DOWN, onLink);
        EXPECT_EQ(shown->IsShown(), !hideOnClick);
        // A click consists of press and release, so the links are counted only after both.
        Press(shown->GetText(), wxEVT_LEFT_UP, onLink);
        EXPECT_EQ(links, 0);

        for (const wxEventType type : {wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN})
        {
            // The press before may have hidden the balloon; each press must meet a shown one.
            shown->Show();
            Press(shown->GetPanel(), type, wxPoint(2, 2));
            EXPECT_EQ(shown->IsShown(), !hideOnClick);
        }
        shown->Show();
        Press(shown->GetPanel(), wxEVT_LEFT_UP, wxPoint(2, 2));
        EXPECT_TRUE(shown->IsShown()) << "a release is no press";
    }
}

TEST_F(BalloonTest, ShowForHidesWhenItsTimeIsUpAndCanShowAgain)
{
    TbqBalloon* shown = Make(panel, "brief");
    shown->ShowFor(1);
    // One millisecond is enough: the timer's event cannot arrive before the event loop runs.
    EXPECT_TRUE(shown->IsShown());
    EXPECT_TRUE(PumpUntil([shown] { return !shown->IsShown(); }, "the balloon hidden by its timer"));
    shown->ShowFor(1);
    EXPECT_TRUE(shown->IsShown()) << "hidden, not destroyed";
    EXPECT_TRUE(PumpUntil([shown] { return !shown->IsShown(); }, "the balloon hidden again"));
}

TEST_F(BalloonTest, ShowForNoTimeOrLessHidesAtOnce)
{
    // -1 is a case of its own because wxTimer::Start takes it as the interval used before.
    for (const int milliseconds : {0, -1, -5})
    {
        SCOPED_TRACE(milliseconds);
        TbqBalloon* shown = Make(panel, "brief");
        shown->ShowFor(milliseconds);
        EXPECT_TRUE(PumpUntil([shown] { return !shown->IsShown(); }, "the balloon hidden by its timer"));
    }
}

TEST_F(BalloonTest, AShownBalloonGoesWithItsAnchor)
{
    auto* anchor = new wxPanel(panel, wxID_ANY, wxPoint(10, 10), wxSize(50, 50));
    // Not kept in the fixture's unique_ptr, because the anchor's end deletes it. The weak
    // reference becomes null at that moment.
    const wxWeakRef<TbqBalloon> going(new TbqBalloon(anchor, wxID_ANY, "going", 300));
    going->ShowFor(1);
    PumpUntil([&] { return going->IsShownOnScreen(); }, "the balloon on screen");
    // A child window is deleted at once, unlike a frame, so the next line can check without
    // pumping.
    anchor->Destroy();
    EXPECT_FALSE(going);
    PumpPending();
}

TEST_F(BalloonTest, ScreenshotOverAColouredGroundShowsItOutsideTheShape)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    // Not black: the balloon's unshaped corners would be black too.
    const wxColour ground(0, 160, 0);
    // The screenshot shows what is really on screen, so the ground must have been painted before
    // the balloon covers it. Skip leaves the painting itself to the other handlers.
    int groundPaints = 0;
    panel->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++groundPaints;
        event.Skip();
    });
    panel->SetBackgroundColour(ground);
    panel->Refresh();
    PumpUntil([&] { return groundPaints > 0; }, "the ground painted");
    TbqBalloon* shown = Make(panel, wxString::FromUTF8("回到<b>方案助手</b>继续"));
    // Low in the panel, so that the balloon, which stands above its tip, has the coloured ground
    // behind it.
    shown->SetAnchorPoint(wxPoint(30, 300));
    shown->Show();
    const wxImage picture = LoadScreenshot(Screenshot(shown, "balloon"));
    const wxSize size = shown->GetSize();
    // The pixel positions below are computed from the window's size and hold only for a picture of
    // the same size.
    ASSERT_EQ(picture.GetSize(), size);
    // The tail takes the last 15 rows; the body ends above them.
    const int bodyBottom = size.y - 15;

    EXPECT_EQ(PixelAt(picture, 0, 0), ground) << "outside the rounded corner";
    EXPECT_EQ(PixelAt(picture, size.x - 1, bodyBottom - 1), ground);
    EXPECT_EQ(PixelAt(picture, size.x / 2, 3), kBalloonColour);
    // Half the height less 8 is about the middle of the body, as the tail adds 15 rows below it.
    EXPECT_EQ(PixelAt(picture, 3, size.y / 2 - 8), kBalloonColour);
    // The border, smoothed, along the right edge, the body just inside it.
    EXPECT_LE(PixelAt(picture, size.x - 1, size.y / 2 - 8).Green(), 40);
    EXPECT_EQ(PixelAt(picture, size.x - 3, size.y / 2 - 8), kBalloonColour);

    // The tail: ground left of its upright edge, balloon colour inside, ground past its slope.
    const int nearTip = size.y - 4;
    // The tail's upright edge is near x = 10, above the tip, and its other edge slopes to the
    // right. Four rows from the end the tail is already narrow, so x = 6 and x = 20 both lie
    // outside.
    EXPECT_EQ(PixelAt(picture, 6, nearTip), ground);
    EXPECT_EQ(PixelAt(picture, 11, bodyBottom + 4), kBalloonColour);
    EXPECT_EQ(PixelAt(picture, 20, nearTip), ground);
    EXPECT_EQ(PixelAt(picture, 12, bodyBottom - 1), kBalloonColour) << "no border between body and tail";
    EXPECT_EQ(shown->GetScreenPosition() + wxPoint(10, size.y), panel->ClientToScreen(wxPoint(30, 300)));
}}
