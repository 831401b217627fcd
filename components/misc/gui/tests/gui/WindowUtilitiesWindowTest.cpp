// Pixel scrolling of a shown window and AskInteger's dialog, answered from inside its loop.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "ModalDialogs.h"
#include "TbqWindowUtilities.h"
#include "TvkException.h"

#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A frame that is destroyed at the end of a test.
class WindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        frame = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(400, 300));
    }
    void TearDown() override
    {
        // When SetUp skips, no frame was made, yet TearDown still runs.
        if (frame)
            frame->Destroy();
        // Destroy only queues a top-level window for deletion, so pending events are handled
        // before the next test.
        PumpPending();
    }

    wxFrame* frame = nullptr;
};

TEST_F(WindowTest, ScrollEventMovesOnlyItsAxis)
{
    auto* scrolled = new wxScrolledWindow(frame, wxID_ANY);
    frame->Show();
    scrolled->SetSize(200, 100);
    // One pixel per scroll unit, so view positions are pixels. The view starts at (30, 40), at
    // neither end of an axis, so a move on the wrong one shows.
    scrolled->SetScrollbars(1, 1, 1000, 2000, 30, 40);
    const wxSize virtualSize = scrolled->GetVirtualSize();

    wxScrollWinEvent bottom(wxEVT_SCROLLWIN_BOTTOM, 0, wxVERTICAL);
    ScrollPositionFromEvent(bottom, scrolled);
    // The last position is the range less the visible part: 2000 units with 90 in view would end
    // at 1910. The thumb is read back because a scrollbar may take some of the 100 pixels.
    const int maximum = scrolled->GetScrollRange(wxVERTICAL) - scrolled->GetScrollThumb(wxVERTICAL);
    EXPECT_GT(maximum, 0);
    EXPECT_EQ(scrolled->GetViewStart(), wxPoint(30, maximum));
    EXPECT_EQ(scrolled->GetVirtualSize(), virtualSize);

    wxScrollWinEvent top(wxEVT_SCROLLWIN_TOP, 0, wxHORIZONTAL);
    ScrollPositionFromEvent(top, scrolled);
    EXPECT_EQ(scrolled->GetViewStart(), wxPoint(0, maximum));
}

struct Answer
{
    wxString text;
    int button;
};

// Answers each text-entry dialog in turn as a user would, recording what it showed.
void AnswerTextEntries(ModalScript& script, const std::vector<Answer>& answers, std::vector<wxString>& shown,
                       std::vector<wxString>& captions)
{
    // Each handler copies its answer but refers to shown and captions, so these must outlive the
    // script.
    for (const Answer& answer : answers)
        script.Add([answer, &shown, &captions](wxDialog& dialog) {
            auto& entry = dynamic_cast<wxTextEntryDialog&>(dialog);
            // Read before SetValue replaces it: the text the dialog opened with.
            shown.push_back(entry.GetValue());
            captions.push_back(entry.GetTitle());
            entry.SetValue(answer.text);
            ClickButton(entry, answer.button);
        });
}

TEST_F(WindowTest, AskIntegerRepeatsUntilAWholeInt32)
{
    std::vector<wxString> shown, captions;
    ModalScript script;
    // 12abc has letters after its digits and 2147483648 is one above the largest int32, so both
    // are refused; 42 ends the loop. Each further dialog opens with the text just refused.
    AnswerTextEntries(script, {{"12abc", wxID_OK}, {"2147483648", wxID_OK}, {"42", wxID_OK}}, shown, captions);
    int value = 7;
    AskInteger(frame, wxString::FromUTF8("数量"), value);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(shown, (std::vector<wxString>{"7", "12abc", "2147483648"}));
    EXPECT_EQ(captions, (std::vector<wxString>(3, "Orvex")));
}

TEST_F(WindowTest, AskIntegerCancelIsAbortAndKeepsValue)
{
    std::vector<wxString> shown, captions;
    ModalScript script;
    // 13 would be valid, but Cancel discards it and value stays -5.
    AnswerTextEntries(script, {{"12abc", wxID_OK}, {"13", wxID_CANCEL}}, shown, captions);
    int value = -5;
    EXPECT_THROW(AskInteger(frame, "n", value), TvkAbort);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(shown, (std::vector<wxString>{"-5", "12abc"}));
}
}
