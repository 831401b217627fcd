// The profiler window: its layout, lines from sections and from other threads, and its life
// with and without a parent.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "ProfilerFrame.h"
#include "Screenshot.h"
#include "TvkProfilerTimers.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

namespace
{
// Each test gets a hidden owner frame and drives the profiler through ShowProfiler, GetProfiler
// and DestroyProfiler. That window is shared by the whole process, so one left open would show up
// in the next test.
class ProfilerFrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        frame = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(20, 20), wxSize(200, 100));
    }
    void TearDown() override
    {
        // The frame pointer is null here when SetUp skipped the test or when the test destroyed
        // the frame itself, hence the check that follows.
        DestroyProfiler();
        if (frame)
            frame->Destroy();
        // Destroying a top-level window only queues its deletion, so pending work is pumped before
        // the next test starts.
        PumpPending();
    }

    wxString Text() const { return GetProfiler()->GetTextCtrl()->GetValue(); }
    bool TextContains(const wxString& part) const
    {
        // The condition is tested again as events are pumped. Tests wait here for the last line
        // they expect, then check the earlier ones on one copy of the text.
        return PumpUntil([&] { return Text().Contains(part); }, "the line in the profiler window");
    }

    wxFrame* frame = nullptr;
};

TEST_F(ProfilerFrameTest, OneWindowWithItsIdsTitleAndSize)
{
    ShowProfiler(frame, true);
    ProfilerFrame* window = GetProfiler();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetId(), 10627);
    EXPECT_EQ(window->GetTitle(), "Profiler");
    EXPECT_EQ(window->GetSize(), wxSize(400, 300));
    EXPECT_EQ(window->GetParent(), frame);
    auto* panel = dynamic_cast<wxPanel*>(window->FindWindow(10628));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(window->FindWindow(10629), window->GetTextCtrl());
    EXPECT_EQ(window->GetTextCtrl()->GetParent(), panel);
    EXPECT_TRUE(window->GetTextCtrl()->IsMultiLine());
    EXPECT_TRUE(window->IsShown());

    // Showing again must reuse the same window and hiding must keep it; only DestroyProfiler
    // brings the pointer back to null.
    ShowProfiler(frame, true);
    EXPECT_EQ(GetProfiler(), window);
    ShowProfiler(frame, false);
    EXPECT_EQ(GetProfiler(), window);
    EXPECT_FALSE(window->IsShown());
    DestroyProfiler();
    EXPECT_EQ(GetProfiler(), nullptr);
}

TEST_F(ProfilerFrameTest, SectionsAndOtherThreadsWriteIntoTheWindow)
{
    ShowProfiler(frame, true);
    {
        // Scopes end in reverse order, so Blend is written before StitchProject although it
        // started later.
        const TvkProfilerScope outer("StitchProject", "stitch.cpp", 10);
        const TvkProfilerScope inner("Blend", "stitch.cpp", 20);
    }
    int worker = 0;
    std::thread([&worker] {
        worker = CurrentThreadId();
        const TvkProfilerScope section("WarpImage", "warp.cpp", 30);
    }).join();
    // The thread was joined after the first two sections had ended, so WarpImage is the last line
    // and the earlier ones must stand before it.
    ASSERT_TRUE(TextContains("WarpImage"));
    const wxString text = Text();
    EXPECT_TRUE(text.Contains("\n  ------\n")) << text;
    EXPECT_TRUE(text.Contains(": Blend (stitch.cpp:20)\n")) << text;
    EXPECT_TRUE(text.Contains(wxString::Format("[Thread %d]\n", worker))) << text;
    EXPECT_LT(text.Find("Blend"), text.Find("StitchProject"));
    EXPECT_LT(text.Find("StitchProject"), text.Find("WarpImage"));
    TAKE_SCREENSHOT(GetProfiler(), "profiler");
}

TEST_F(ProfilerFrameTest, WithoutTheWindowLinesDropAndTimersRun)
{
    // Both timers start before there is a window and stop after it is shown. The stop lines must
    // appear, without a separator and without the nesting error text.
    ProfilerTimers().StartTimer();
    ProfilerTimers().StartTimer();
    ShowProfiler(frame, true);
    ProfilerTimers().StopTimer(wxString("inner"), "g.cpp", 1, true);
    ProfilerTimers().StopTimer(wxString("outer"), "g.cpp", 2, true);
    ASSERT_TRUE(TextContains("outer"));
    const wxString text = Text();
    EXPECT_FALSE(text.Contains("------")) << text;
    EXPECT_FALSE(text.Contains(wxString::FromUTF8("嵌套错误"))) << text;
    EXPECT_TRUE(text.Contains(": inner (g.cpp:1)\n")) << text;
}

TEST_F(ProfilerFrameTest, SectionsReachNoWindowOnceItIsGone)
{
    ShowProfiler(frame, true);
    frame->Destroy();
    frame = nullptr;
    ASSERT_TRUE(PumpUntil([] { return GetProfiler() == nullptr; }, "the profiler destroyed with its parent"));
    {
        // This scope begins while no window exists and ends at the closing brace, after a
        // parentless window is shown. Its line must stay out all the same.
        const TvkProfilerScope unseen("Unseen", "h.cpp", 1);
        ShowProfiler(nullptr, true);
    }
    // A line that does arrive gives the test something to wait for, so the missing one is not just
    // late.
    ProfilerTimers().StartTimer();
    ProfilerTimers().StopTimer(wxString("seen"), "h.cpp", 2, true);
    ASSERT_TRUE(TextContains("seen"));
    EXPECT_FALSE(Text().Contains("Unseen")) << Text();
}

// A new window knows nothing of who wrote last while there was none: a thread that wrote then
// is still named before its first line in the window.
TEST_F(ProfilerFrameTest, ThreadThatWroteBeforeTheWindowIsNamedInIt)
{
    // The two meeting points make one thread write first without a window and then with one; the
    // window is shown between them.
    std::barrier turn(2);
    int worker = 0;
    std::thread thread([&] {
        worker = CurrentThreadId();
        ProfilerTimers().StartTimer();
        ProfilerTimers().StopTimer(wxString("unseen"), "i.cpp", 1, true);
        turn.arrive_and_wait();
        turn.arrive_and_wait();
        ProfilerTimers().StartTimer();
        ProfilerTimers().StopTimer(wxString("seen"), "i.cpp", 2, true);
    });
    turn.arrive_and_wait();
    ShowProfiler(frame, true);
    turn.arrive_and_wait();
    thread.join();
    ASSERT_TRUE(TextContains("seen"));
    EXPECT_TRUE(Text().StartsWith(wxString::Format("[Thread %d]\n------\n", worker))) << Text();
}
}
