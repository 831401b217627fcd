// Window lookup and scroll arithmetic; the tests that show windows are in gui/.
#include "GuiTestMain.h"
#include "TbqWindowUtilities.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <climits>

namespace
{
// Checks three helpers: the new position after a scroll event, the strict reading of an integer
// and the search for a child window by its id. The first two are pure functions fed from tables,
// where each case holds the input and the expected result. The search needs real windows, so its
// fixture creates a frame that is never shown and skips the test when there is no display.
struct ScrollCase
{
    const char* name;
    wxEventType type;
    TbqScrollState state;
    int expected;
};

// Prints the case name in failure messages instead of the bytes of the struct.
void PrintTo(const ScrollCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScrollArithmetic : public testing::TestWithParam<ScrollCase>
{
};

TEST_P(ScrollArithmetic, StepsAndClamps)
{
    // The largest position is range - thumb, here 1000 - 200 = 800, and never below 0. A line step
    // is one percent of that, 8, but at least 1: a maximum of 50 still moves by 1. From 795 a line
    // down would reach 803 and is clamped to 800.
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

// The quotes make the empty text and the trailing blank visible in a failure message.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class WholeIntegers : public testing::TestWithParam<ParseCase>
{
};

TEST_P(WholeIntegers, FollowWcstolWithNothingAfter)
{
    // A value that no case expects, so the check below can tell an untouched result from one that
    // was written.
    int value = -99;
    EXPECT_EQ(ParseWholeInteger(wxString::FromUTF8(GetParam().text), value), GetParam().valid);
    // On failure the caller's variable must keep its old value; the value given in an invalid case
    // is not used.
    EXPECT_EQ(value, GetParam().valid ? GetParam().value : -99);
}

// Leading blanks and a sign are accepted, anything after the digits is not. The cases just outside
// the int range matter because long has 64 bits on some platforms, where wcstol alone would accept
// them.
INSTANTIATE_TEST_SUITE_P(Texts, WholeIntegers,
                         testing::Values(ParseCase{"42", true, 42}, ParseCase{"  -17", true, -17},
                                         ParseCase{"+7", true, 7}, ParseCase{"2147483647", true, 2147483647},
                                         ParseCase{"-2147483648", true, INT_MIN}, ParseCase{"2147483648", false, 0},
                                         ParseCase{"-2147483649", false, 0},
                                         ParseCase{"99999999999999999999999", false, 0}, ParseCase{"12abc", false, 0},
                                         ParseCase{"42 ", false, 0}, ParseCase{"", false, 0},
                                         ParseCase{"-", false, 0}, ParseCase{"0x10", false, 0},
                                         ParseCase{"４２", false, 0}, ParseCase{"1.5", false, 0}));

// Stands outside the table because a case's text is a plain C string and would end at the NUL. The
// table's tests run as Texts/WholeIntegers, so this suite may use a different fixture.
TEST(WholeIntegers, EmbeddedNulIsSomethingAfter)
{
    // The explicit length of 6 keeps the NUL and the letters behind it in the string.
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
        // TearDown also runs after a skipped SetUp, when no frame was made.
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
    // Gives the frame a known id, so that the search for 300 below would find it if a top-level
    // start could match itself.
    frame->SetId(300);

    // The dialog holds a button with the same id, yet the search from the frame must return the
    // one in the panel.
    EXPECT_EQ(FindChildWindowById(101, frame), inPanel);
    EXPECT_EQ(FindChildWindowById(202, frame), nullptr);
    EXPECT_EQ(FindChildWindowById(200, frame), nullptr);
    EXPECT_EQ(FindChildWindowById(300, frame), nullptr);
    // A start window that is not top-level does match its own id, unlike the frame above.
    EXPECT_EQ(FindChildWindowById(100, panel), panel);
    // A dialog is passed over as a child but searched when it is the start itself.
    EXPECT_EQ(FindChildWindowById(202, dialog), inDialog);
    EXPECT_EQ(FindChildWindowById(101, dialog), sameIdInDialog);
    EXPECT_EQ(FindChildWindowById(999, frame), nullptr);
    EXPECT_EQ(FindChildWindowById(101, nullptr), nullptr);
    dialog->Destroy();
}
}
