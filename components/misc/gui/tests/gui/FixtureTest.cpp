// The window-test fixture itself: focus, screenshots, event pumping, the watchdog of modal
// dialogs and GTK's complaints of widgets given too little room.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "ModalDialogs.h"
#include "Screenshot.h"
#include "ToolkitLayoutComplaints.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <vector>

namespace
{
class FixtureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        frame = new wxFrame(nullptr, wxID_ANY, "fixture", wxPoint(20, 20), wxSize(300, 120));
        panel = new wxPanel(frame);
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        PumpPending();
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

TEST_F(FixtureTest, FocusReachesATextControl)
{
    auto* first = new wxTextCtrl(panel, wxID_ANY, "a", wxPoint(5, 5));
    auto* second = new wxTextCtrl(panel, wxID_ANY, "b", wxPoint(5, 45));
    frame->Show();
    ASSERT_TRUE(FocusOn(second));
    EXPECT_EQ(wxWindow::FindFocus(), second);
    ASSERT_TRUE(FocusOn(first));
    EXPECT_EQ(wxWindow::FindFocus(), first);
}

TEST_F(FixtureTest, FocusReachesAWindowThatHasItAlready)
{
    // Alone in its window, a second time, and beside another control.
    const struct
    {
        const char* name;
        bool withSecond;
    } cases[] = {{"the only control", false}, {"one of two controls", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        panel->DestroyChildren();
        auto* text = new wxTextCtrl(panel, wxID_ANY, "a", wxPoint(5, 5));
        if (c.withSecond)
            new wxTextCtrl(panel, wxID_ANY, "b", wxPoint(5, 45));
        frame->Show();
        ASSERT_TRUE(FocusOn(text));
        ASSERT_TRUE(FocusOn(text));
        EXPECT_EQ(wxWindow::FindFocus(), text);
    }
}

TEST_F(FixtureTest, ScreenshotOfAShownWindowIsNotBlank)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(panel, wxID_ANY, wxString::FromUTF8("截图 screenshot")), 0, wxALL, 10);
    sizer->Add(new wxTextCtrl(panel, wxID_ANY, "text"), 0, wxALL | wxEXPAND, 10);
    panel->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    TAKE_SCREENSHOT(frame, "fixture");
}

// The watchdog's failure names the step the dialog was waiting in.
TEST_F(FixtureTest, ForgottenModalDialogFailsByTheWatchdog)
{
    const struct
    {
        const char* name;
        ModalScript::Action action;
        const char* failure;
    } cases[] = {
        {"left after its step", [](wxDialog&) {},
         "was never ended: nothing happened for 200 ms after its step 1 returned"},
        {"hung in its step", [](wxDialog& shown) { PumpUntil([&shown] { return !shown.IsModal(); }, "the watchdog"); },
         "was never ended: nothing happened for 200 ms after its step 1 began"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        wxDialog dialog(frame, wxID_ANY, "forgotten");
        int result = 0;
        EXPECT_NONFATAL_FAILURE(result = RunModal(dialog, c.action, 200), c.failure);
        EXPECT_EQ(result, wxID_ABORT);
    }
}

// The watchdog guards against a hang, not against slowness: a script whose steps together take
// many times its time, while something happens well within it, runs to its end.
TEST_F(FixtureTest, AModalScriptThatGoesOnOutlastsItsWatchdogsTime)
{
    constexpr int kWatchdogMilliseconds = 1000;
    constexpr int kPaces = 15;
    const struct
    {
        const char* name;
        // What happens once a pace: the script answers a message box, or takes a step in a
        // dialog opened over the scripted one.
        void (*happen)(wxDialog& shown);
        bool takesStep;
    } cases[] = {
        {"message boxes answered",
         [](wxDialog& shown) {
             std::vector<RecordedMessage> told;
             wxTEST_DIALOG(wxMessageBox("pace", "paces", wxOK, &shown), RecordMessageBox(told));
         },
         false},
        {"steps taken",
         [](wxDialog& shown) {
             wxDialog inner(&shown, wxID_ANY, "inner");
             inner.ShowModal();
         },
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        wxDialog dialog(frame, wxID_ANY, "paced");
        int paces = 0;
        std::deque<ModalScript::Action> steps{[&](wxDialog& shown) {
            for (; paces < kPaces && shown.IsModal(); ++paces)
            {
                // A tenth of the watchdog's time passes with the events pumped, so that a
                // watchdog that expired would end the dialog.
                const auto next =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchdogMilliseconds / 10);
                PumpUntil([next] { return std::chrono::steady_clock::now() >= next; }, "the next pace");
                c.happen(shown);
            }
            if (shown.IsModal())
                shown.EndModal(wxID_OK);
        }};
        if (c.takesStep)
            steps.insert(steps.end(), kPaces, [](wxDialog& inner) { inner.EndModal(wxID_OK); });
        ModalScript script(std::move(steps), kWatchdogMilliseconds);
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(paces, kPaces);
    }
}

// A periodic timer is due again after every round that takes longer than its period, as rounds
// do on a busy machine; its ticks are no events still coming, and the pump ends.
TEST_F(FixtureTest, PendingEventsEndWhileATimerIsDueAfterEveryRound)
{
    frame->SetExtraStyle(frame->GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    frame->Bind(wxEVT_IDLE, [](wxIdleEvent& event) {
        // Longer than the timer's period.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
        while (std::chrono::steady_clock::now() < end)
        {
        }
        event.Skip();
    });
    int ticks = 0;
    frame->Bind(wxEVT_TIMER, [&ticks](wxTimerEvent&) { ++ticks; });
    frame->Show();
    wxTimer timer(frame);
    timer.Start(1);
    PumpPending();
    timer.Stop();
    EXPECT_GE(ticks, 2) << "the timer was due again after a round";
}

TEST_F(FixtureTest, RunModalRunsTheActionInsideTheLoop)
{
    wxDialog dialog(frame, wxID_ANY, "answered");
    bool wasModal = false;
    const int result = RunModal(dialog, [&](wxDialog& shown) {
        wasModal = shown.IsModal();
        shown.EndModal(wxID_YES);
    });
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(result, wxID_YES);
}

// A button squeezed below what its frame and padding take: GTK complains, and the running test
// fails on it.
TEST_F(FixtureTest, AWidgetGivenTooLittleRoomFailsTheTest)
{
    auto* button = new wxButton(panel, wxID_ANY, "button", wxPoint(5, 5));
    frame->Show();
    PumpPending();
    testing::TestPartResultArray failures;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        button->SetSize(2, 2);
        // GTK lays the button out at its next frame.
        PumpUntil([&failures] { return failures.size() > 0; }, "GTK's complaint");
    }
    // One failure for each way the button is too small.
    ASSERT_GE(failures.size(), 1);
    for (int i = 0; i < failures.size(); ++i)
        EXPECT_THAT(failures.GetTestPartResult(i).message(), testing::HasSubstr("GTK complained of a widget's size"));
}

// GTK's lines in a program's output: its complaints of sizes and allocations are found, other
// messages and wxWidgets' own complaint of hidden widgets moved by scrolling are not.
TEST(ToolkitLayoutComplaintsTest, TheComplaintsAmongAProgramsMessagesAreFound)
{
    const struct
    {
        const char* line;
        bool complaint;
    } cases[] = {
        {"(orvex:501): Gtk-CRITICAL **: 10:00:00.001: gtk_distribute_natural_allocation: assertion 'extra_space >= "
         "0' failed",
         true},
        {"(orvex:501): Gtk-WARNING **: 10:00:00.002: Negative content width -5 (allocation 2, extents 4x3) while "
         "allocating gadget (node toolbar, owner GtkToolbar)",
         true},
        {"(orvex:501): Gtk-CRITICAL **: 10:00:00.003: gtk_box_gadget_distribute: assertion 'size >= 0' failed in "
         "GtkNotebook",
         true},
        {"(orvex:501): Gtk-WARNING **: 10:00:00.004: gtk_widget_size_allocate(): attempt to allocate widget "
         "with width -3 and height 20",
         true},
        {"(orvex:501): Gtk-CRITICAL **: 10:00:00.005: gtk_widget_set_allocation: assertion "
         "'_gtk_widget_get_visible (widget) || _gtk_widget_is_toplevel (widget)' failed",
         false},
        {"(orvex:501): Gtk-WARNING **: 10:00:00.006: Theme parsing error: gtk.css:2:3: not a number", false},
        {"(orvex:501): GLib-GObject-WARNING **: 10:00:00.007: invalid cast from 'GtkBox' to 'GtkToolbar' size",
         false},
        {"Negative content width in a line of the program's own", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        const std::string output = std::string("first line\n") + c.line + "\nlast line\n";
        const std::vector<std::string> found = FindToolkitLayoutComplaints(output);
        EXPECT_EQ(found, c.complaint ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    }
}
}
