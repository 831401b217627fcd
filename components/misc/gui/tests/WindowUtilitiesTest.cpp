// Window lookup, scroll arithmetic and AskInteger (the GUI parts under Xvfb).
#include "GuiTestMain.h"
#include "TbqWindowUtilities.h"
#include "TvkException.h"

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace
{
struct ScrollCase
{
    const char* name;
    wxEventType type;
    TbqScrollState state;
    int expected;
};

void PrintTo(const ScrollCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScrollArithmetic : public testing::TestWithParam<ScrollCase>
{
};

TEST_P(ScrollArithmetic, StepsAndClamps)
{
    EXPECT_EQ(ScrollPositionAfter(GetParam().type, GetParam().state), GetParam().expected);
}

// state: position, range, thumb, page, event position
INSTANTIATE_TEST_SUITE_P(
    Events, ScrollArithmetic,
    testing::Values(ScrollCase{"LineDownClampedToMaximum", wxEVT_SCROLLWIN_LINEDOWN, {795, 1000, 200, 300, 0}, 800},
                    ScrollCase{"LineDownStepOfOnePercent", wxEVT_SCROLLWIN_LINEDOWN, {100, 1000, 200, 300, 0}, 108},
                    ScrollCase{"SmallRangeStepsByOne", wxEVT_SCROLLWIN_LINEDOWN, {10, 150, 100, 30, 0}, 11},
                    ScrollCase{"LineUpBySmallStep", wxEVT_SCROLLWIN_LINEUP, {10, 150, 100, 30, 0}, 9},
                    ScrollCase{"LineUpStopsAtZero", wxEVT_SCROLLWIN_LINEUP, {3, 1000, 200, 300, 0}, 0},
                    ScrollCase{"Top", wxEVT_SCROLLWIN_TOP, {500, 1000, 200, 300, 0}, 0},
                    ScrollCase{"Bottom", wxEVT_SCROLLWIN_BOTTOM, {0, 1000, 200, 300, 0}, 800},
                    ScrollCase{"PageUpByClientSize", wxEVT_SCROLLWIN_PAGEUP, {500, 1000, 200, 300, 0}, 200},
                    ScrollCase{"PageDownClamped", wxEVT_SCROLLWIN_PAGEDOWN, {700, 1000, 200, 300, 0}, 800},
                    ScrollCase{"ThumbTrackTakesEventPosition", wxEVT_SCROLLWIN_THUMBTRACK, {0, 1000, 200, 300, 450}, 450},
                    ScrollCase{"ThumbTrackClamped", wxEVT_SCROLLWIN_THUMBTRACK, {0, 1000, 200, 300, 950}, 800},
                    ScrollCase{"OtherTypesKeepPosition", wxEVT_SCROLLWIN_THUMBRELEASE, {450, 1000, 200, 300, 10}, 450},
                    ScrollCase{"NegativeMaximumGivesZero", wxEVT_SCROLLWIN_BOTTOM, {0, 100, 200, 300, 0}, 0},
                    ScrollCase{"NegativeMaximumLineDown", wxEVT_SCROLLWIN_LINEDOWN, {50, 100, 200, 300, 0}, 0}),
    [](const testing::TestParamInfo<ScrollCase>& info) { return info.param.name; });

struct ParseCase
{
    const char* text;
    bool valid;
    int value;
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class WholeIntegers : public testing::TestWithParam<ParseCase>
{
};

TEST_P(WholeIntegers, FollowWcstolWithNothingAfter)
{
    int value = -99;
    EXPECT_EQ(ParseWholeInteger(wxString::FromUTF8(GetParam().text), value), GetParam().valid);
    EXPECT_EQ(value, GetParam().valid ? GetParam().value : -99);
}

INSTANTIATE_TEST_SUITE_P(Texts, WholeIntegers,
                         testing::Values(ParseCase{"42", true, 42}, ParseCase{"  -17", true, -17},
                                         ParseCase{"+7", true, 7}, ParseCase{"2147483647", true, 2147483647},
                                         ParseCase{"-2147483648", true, INT_MIN}, ParseCase{"2147483648", false, 0},
                                         ParseCase{"-2147483649", false, 0},
                                         ParseCase{"99999999999999999999999", false, 0}, ParseCase{"12abc", false, 0},
                                         ParseCase{"42 ", false, 0}, ParseCase{"", false, 0},
                                         ParseCase{"-", false, 0}, ParseCase{"0x10", false, 0},
                                         ParseCase{"４２", false, 0}, ParseCase{"1.5", false, 0}));

TEST(WholeIntegers, EmbeddedNulIsSomethingAfter)
{
    int value = 0;
    EXPECT_FALSE(ParseWholeInteger(wxString(L"12\0abc", 6), value));
}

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
        if (frame)
            frame->Destroy();
    }

    wxFrame* frame = nullptr;
};

TEST_F(WindowTest, FindChildWindowSkipsChildDialogsAndTopLevelStart)
{
    auto* panel = new wxPanel(frame, 100);
    auto* inPanel = new wxButton(panel, 101, "in panel");
    auto* dialog = new wxDialog(frame, 200, "child dialog");
    auto* inDialog = new wxButton(dialog, 202, "in dialog");
    auto* sameIdInDialog = new wxButton(dialog, 101, "same id");
    frame->SetId(300);

    EXPECT_EQ(FindChildWindowById(101, frame), inPanel);
    EXPECT_EQ(FindChildWindowById(202, frame), nullptr);
    EXPECT_EQ(FindChildWindowById(200, frame), nullptr);
    EXPECT_EQ(FindChildWindowById(300, frame), nullptr);
    EXPECT_EQ(FindChildWindowById(100, panel), panel);
    EXPECT_EQ(FindChildWindowById(202, dialog), inDialog);
    EXPECT_EQ(FindChildWindowById(101, dialog), sameIdInDialog);
    EXPECT_EQ(FindChildWindowById(999, frame), nullptr);
    EXPECT_EQ(FindChildWindowById(101, nullptr), nullptr);
    dialog->Destroy();
}

TEST_F(WindowTest, ScrollEventMovesOnlyItsAxis)
{
    auto* scrolled = new wxScrolledWindow(frame, wxID_ANY);
    frame->Show();
    scrolled->SetSize(200, 100);
    scrolled->SetScrollbars(1, 1, 1000, 2000, 30, 40);
    const wxSize virtualSize = scrolled->GetVirtualSize();

    wxScrollWinEvent bottom(wxEVT_SCROLLWIN_BOTTOM, 0, wxVERTICAL);
    ScrollPositionFromEvent(bottom, scrolled);
    const int maximum = scrolled->GetScrollRange(wxVERTICAL) - scrolled->GetScrollThumb(wxVERTICAL);
    EXPECT_GT(maximum, 0);
    EXPECT_EQ(scrolled->GetViewStart(), wxPoint(30, maximum));
    EXPECT_EQ(scrolled->GetVirtualSize(), virtualSize);

    wxScrollWinEvent top(wxEVT_SCROLLWIN_TOP, 0, wxHORIZONTAL);
    ScrollPositionFromEvent(top, scrolled);
    EXPECT_EQ(scrolled->GetViewStart(), wxPoint(0, maximum));
}

// Answers every text-entry dialog shown while it lives, as a user would: it records the
// text the dialog shows, enters a text and presses a button. Each showing initialises the
// dialog; the answer is queued then and runs inside the dialog's own modal loop.
class DialogAnswerer : public wxEventFilter
{
public:
    struct Answer
    {
        wxString text;
        int button;
    };

    explicit DialogAnswerer(std::deque<Answer> answers) : m_Answers(std::move(answers))
    {
        wxEvtHandler::AddFilter(this);
    }
    ~DialogAnswerer() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        auto* dialog = dynamic_cast<wxTextEntryDialog*>(event.GetEventObject());
        if (event.GetEventType() == wxEVT_INIT_DIALOG && dialog && !m_Answers.empty())
            wxTheApp->CallAfter([this, dialog] { Respond(dialog); });
        return Event_Skip;
    }

    const std::vector<wxString>& Shown() const { return m_Shown; }
    const std::vector<wxString>& Captions() const { return m_Captions; }

private:
    void Respond(wxTextEntryDialog* dialog)
    {
        auto* text = dynamic_cast<wxTextCtrl*>(FindTextControl(dialog));
        ASSERT_NE(text, nullptr);
        const Answer answer = m_Answers.front();
        m_Answers.pop_front();
        m_Shown.push_back(text->GetValue());
        m_Captions.push_back(dialog->GetTitle());
        text->ChangeValue(answer.text);
        wxCommandEvent press(wxEVT_BUTTON, answer.button);
        press.SetEventObject(dialog);
        dialog->GetEventHandler()->ProcessEvent(press);
    }

    static wxWindow* FindTextControl(wxWindow* parent)
    {
        for (wxWindow* child : parent->GetChildren())
        {
            if (dynamic_cast<wxTextCtrl*>(child))
                return child;
            if (wxWindow* found = FindTextControl(child))
                return found;
        }
        return nullptr;
    }

    std::deque<Answer> m_Answers;
    std::vector<wxString> m_Shown;
    std::vector<wxString> m_Captions;
};

TEST_F(WindowTest, AskIntegerRepeatsUntilAWholeInt32)
{
    DialogAnswerer answerer({{"12abc", wxID_OK}, {"2147483648", wxID_OK}, {"42", wxID_OK}});
    int value = 7;
    AskInteger(frame, wxString::FromUTF8("数量"), value);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(answerer.Shown(), (std::vector<wxString>{"7", "12abc", "2147483648"}));
    EXPECT_EQ(answerer.Captions(), (std::vector<wxString>(3, "Orvex")));
}

TEST_F(WindowTest, AskIntegerCancelIsAbortAndKeepsValue)
{
    DialogAnswerer answerer({{"12abc", wxID_OK}, {"13", wxID_CANCEL}});
    int value = -5;
    EXPECT_THROW(AskInteger(frame, "n", value), TvkAbort);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(answerer.Shown(), (std::vector<wxString>{"-5", "12abc"}));
}
}
