// The window-test fixture itself: focus, screenshots and the watchdog of modal dialogs.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "ModalDialogs.h"
#include "Screenshot.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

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

TEST_F(FixtureTest, ForgottenModalDialogFailsByTheWatchdog)
{
    wxDialog dialog(frame, wxID_ANY, "forgotten");
    int result = 0;
    EXPECT_NONFATAL_FAILURE(result = RunModal(dialog, [](wxDialog&) {}, 200), "was never ended");
    EXPECT_EQ(result, wxID_ABORT);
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
}
