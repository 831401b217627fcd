// Control links between real controls and the members of a data object: what the controls
// show, what typing and clicking store, the messages, undo steps and enabled states.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "ModalDialogs.h"
#include "TbqLockableObservable.h"
#include "TbqUndoHandler.h"
#include "TbqodCheckBoxLink.h"
#include "TbqodChoiceLink.h"
#include "TbqodControlLinkList.h"
#include "TbqodRadioButtonLink.h"
#include "TbqodSliderLink.h"
#include "TbqodStaticTextLink.h"
#include "TbqodTextCtrlLink.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Ties wx controls to the members of a Record and checks both directions. A test changes a member
// and reads the control, or sends control events through the fixture's helpers and reads the
// member, the undo handler and the recorded messages. The record's SetInt, SetDouble and SetString
// tell the links of a change, while a plain assignment to a member tells nobody, a difference
// several tests rely on. Links made with Make belong to the fixture's list, which TearDown empties
// before it destroys the controls.
struct Record : TbqLockableObservable
{
    int count = 0;
    double ratio = 0;
    wxString name;
    bool flag = false;
    int other = 0;
};

// The time the undo handlers see through TestClock. It moves when a test adds to it, so whether
// two steps fall into one merge window never depends on the speed of the machine.
std::int64_t g_Now = 0;
std::int64_t TestClock()
{
    return g_Now;
}

// FromUTF8 reads the literal the same way under any locale, while building a wxString from a plain
// char pointer uses the current one, which a test below changes.
wxString Utf8(const char* text)
{
    return wxString::FromUTF8(text);
}

class ControlLinkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        frame = new wxFrame(nullptr, wxID_ANY, "links", wxPoint(30, 30), wxSize(400, 300));
        panel = new wxPanel(frame);
        text = new wxTextCtrl(panel, 100, "", wxPoint(5, 5), wxDefaultSize, wxTE_PROCESS_ENTER);
        second = new wxTextCtrl(panel, 101, "", wxPoint(5, 45), wxDefaultSize, wxTE_PROCESS_ENTER);
        check = new wxCheckBox(panel, 102, "flag", wxPoint(5, 85));
        choice = new wxChoice(panel, 103, wxPoint(5, 115));
        for (const char* item : {"a", "b", "c", "d", "e"})
            choice->Append(item);
        slider = new wxSlider(panel, 104, 0, 0, 100, wxPoint(5, 155), wxSize(200, -1));
        label = new wxStaticText(panel, 105, "", wxPoint(5, 195));
        frame->Show();
        PumpUntil([this] { return text->IsShownOnScreen(); }, "the controls on screen");
        g_Now = 1000000;
    }
    void TearDown() override
    {
        // Links first, while the controls they are attached to still exist.
        DeleteControlLinks(links);
        if (frame)
            frame->Destroy();
        PumpPending();
    }

    // The list takes over the link; the returned pointer is for setting it up and is dead once
    // DeleteControlLinks has run. Arguments are deduced, so a null member has to be passed as a
    // typed pointer.
    template <typename Link, typename... Args>
    Link* Make(Args... args)
    {
        auto* link = new Link(args...);
        AddControlLink(links, link);
        return link;
    }

    // Types the text as the user would: the box changes and sends its text event.
    static void Type(wxTextCtrl* box, const wxString& typed) { box->SetValue(typed); }
    // Sends the event straight to the box's handlers, so everything Enter causes, a message box
    // included, has happened when this returns.
    static void PressEnter(wxTextCtrl* box)
    {
        wxCommandEvent enter(wxEVT_TEXT_ENTER, box->GetId());
        enter.SetEventObject(box);
        enter.SetString(box->GetValue());
        box->GetEventHandler()->ProcessEvent(enter);
    }
    // SetValue changes a check box without an event, so the event of a user's click is built by
    // hand and carries the new state.
    static void Click(wxCheckBox* box, bool ticked)
    {
        box->SetValue(ticked);
        wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
        click.SetEventObject(box);
        click.SetInt(ticked);
        box->GetEventHandler()->ProcessEvent(click);
    }
    static void Select(wxChoice* box, int index)
    {
        box->SetSelection(index);
        wxCommandEvent select(wxEVT_CHOICE, box->GetId());
        select.SetEventObject(box);
        select.SetInt(index);
        box->GetEventHandler()->ProcessEvent(select);
    }
    // Sends the event of a thumb being dragged, with the position in the event as well as in the
    // control.
    static void Slide(wxSlider* box, int position)
    {
        box->SetValue(position);
        wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, box->GetId(), position);
        scroll.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(scroll);
    }

    // The window loses the focus for a moment and has it back, the box hearing both without
    // hearing where the focus went.
    static void LoseAndRegainFocus(wxTextCtrl* box)
    {
        // Both events are handled in one go, losing before regaining, with no pending work run
        // between them. Whatever a link puts off on losing the focus therefore finds the focus
        // back already.
        for (const wxEventType type : {wxEVT_KILL_FOCUS, wxEVT_SET_FOCUS})
        {
            wxFocusEvent focus(type, box->GetId());
            focus.SetEventObject(box);
            box->GetEventHandler()->ProcessEvent(focus);
        }
    }

    // Runs the entry through Enter and returns the messages the box showed.
    std::vector<RecordedMessage> Enter(wxTextCtrl* box, const wxString& typed)
    {
        std::vector<RecordedMessage> shown;
        // Typed before the dialog hook is in place, as typing alone must show no message; only the
        // Enter on the next line may.
        Type(box, typed);
        wxTEST_DIALOG(PressEnter(box), RecordMessageBox(shown, wxID_OK, true));
        return shown;
    }

    Record record;
    TbqodControlLinkList links;
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    wxTextCtrl* text = nullptr;
    wxTextCtrl* second = nullptr;
    wxCheckBox* check = nullptr;
    wxChoice* choice = nullptr;
    wxSlider* slider = nullptr;
    wxStaticText* label = nullptr;
};

TEST_F(ControlLinkTest, NumbersCompactOnlyWithoutFocus)
{
    record.ratio = 0.123456789;
    record.count = 42;
    Make<TbqodTextCtrlLink>(text, &record, &record.ratio);
    Make<TbqodTextCtrlLink>(second, &record, &record.count);
    // Four significant digits while the box lacks the focus and eight while it has it, so the user
    // edits the more exact text. Switching compact numbers off shows the long form without the
    // focus too; the integer 42 reads the same either way.
    EXPECT_EQ(text->GetValue(), "0.1235");
    ASSERT_TRUE(FocusOn(text));
    EXPECT_EQ(text->GetValue(), "0.12345679");
    ASSERT_TRUE(FocusOn(second));
    EXPECT_EQ(text->GetValue(), "0.1235");
    SetCompactNumbers(links, false);
    EXPECT_EQ(text->GetValue(), "0.12345679");
    EXPECT_EQ(second->GetValue(), "42");
}

TEST_F(ControlLinkTest, FieldChangesShowAtOnceAndAWatchedFieldRefreshes)
{
    auto* link = Make<TbqodTextCtrlLink>(text, &record, &record.name);
    record.SetString(&record.name, Utf8("全景"));
    EXPECT_EQ(text->GetValue(), Utf8("全景"));
    int refreshes = 0;
    text->Bind(wxEVT_TEXT, [&](wxCommandEvent& event) {
        ++refreshes;
        event.Skip();
    });
    link->AddWatchedField(&record.other);
    // A plain assignment, which the link does not hear. The box catches up when the watched member
    // changes on the next line, reading name and not the watched value.
    record.name = "quiet";
    record.SetInt(&record.other, 3);
    EXPECT_EQ(text->GetValue(), "quiet");
    EXPECT_EQ(refreshes, 0) << "showing a value is no user change";
}

// One typed text with its outcome: the number the member holds afterwards, 5 where the entry is
// refused, and the message. NaN marks a limit as absent, since 0 is a limit that rows use.
struct Entry
{
    const char* name;
    int kind; // bqodInt or bqodDouble
    const char* typed;
    double stored;
    const char* message; // UTF-8; empty: accepted
    double minimum = std::nan("");
    bool minimumInclusive = false;
    double maximum = std::nan("");
    bool maximumInclusive = false;
};

// Several rows sit right at an edge: 0 passes an inclusive minimum of 0 and fails an exclusive
// one. Where 7 breaks both a minimum of 8 and a maximum of 2, the message names the minimum, which
// shows the order of the tests.
std::vector<Entry> Entries()
{
    return {
        {"spaces around are trimmed", bqodInt, "  12 ", 12, ""},
        {"letters after the number", bqodInt, "12abc", 5, "12abc 是无效的数字"},
        {"empty without blank value", bqodInt, "", 5, " 是无效的数字"},
        {"fraction into an int", bqodInt, "2.5", 5, "2.5 是无效的数字"},
        {"above int32", bqodInt, "2147483648", 5, "2147483648 是无效的数字"},
        {"below int32", bqodInt, "-2147483649", 5, "-2147483649 是无效的数字"},
        {"int32 extremes pass", bqodInt, "-2147483648", INT_MIN, ""},
        {"inclusive minimum", bqodInt, "-1", 5, "值应该不少于 0", 0, true},
        {"inclusive minimum itself", bqodInt, "0", 0, "", 0, true},
        {"exclusive minimum", bqodDouble, "0", 5, "值应该大于 0", 0, false},
        {"exclusive maximum", bqodDouble, "1", 5, "值应该少于 1", std::nan(""), false, 1, false},
        {"inclusive maximum", bqodDouble, "1.5", 5, "值应该不大于 1.25", std::nan(""), false, 1.25, true},
        {"minimum tested first", bqodDouble, "7", 5, "值应该大于 8", 8, false, 2, false},
        {"limit in nine digits", bqodDouble, "0.1", 5, "值应该不少于 0.123456789", 0.123456789, true},
        {"point as separator", bqodDouble, "0.75", 0.75, ""},
        {"comma is no separator", bqodDouble, "0,75", 5, "0,75 是无效的数字"},
        {"not a number", bqodDouble, "nan", 5, "nan 是无效的数字"},
        {"overflow", bqodDouble, "1e999", 5, "1e999 是无效的数字"},
        {"infinity", bqodDouble, "-inf", 5, "-inf 是无效的数字"},
    };
}

// Runs the table with a new link for each row. How an entry is ended comes in as a function, so
// the caller decides the steps and hands back the messages shown.
void CheckEntries(Record& record, wxTextCtrl* box, TbqodControlLinkList& links,
                  const std::function<std::vector<RecordedMessage>(const wxString&)>& enter)
{
    for (const Entry& entry : Entries())
    {
        SCOPED_TRACE(entry.name);
        // The old link takes its limits with it and stops listening before the next one is
        // attached to the same box.
        DeleteControlLinks(links);
        // Assigned before the link exists, which then shows the 5 as it is built; the refused rows
        // expect this 5 back in member and box.
        record.count = 5;
        record.ratio = 5;
        // The type of the member pointer selects the constructor, and with it whether the text is
        // read as an integer or as a floating-point number.
        TbqodTextCtrlLink* link = entry.kind == bqodInt ? new TbqodTextCtrlLink(box, &record, &record.count)
                                                        : new TbqodTextCtrlLink(box, &record, &record.ratio);
        AddControlLink(links, link);
        if (!std::isnan(entry.minimum))
            link->SetMinimum(entry.minimum, entry.minimumInclusive);
        if (!std::isnan(entry.maximum))
            link->SetMaximum(entry.maximum, entry.maximumInclusive);
        const std::vector<RecordedMessage> shown = enter(Utf8(entry.typed));
        EXPECT_EQ(entry.kind == bqodInt ? record.count : record.ratio, entry.stored);
        if (*entry.message)
        {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].message, Utf8(entry.message));
            EXPECT_EQ(shown[0].caption, wxTheApp->GetAppName());
            EXPECT_TRUE(shown[0].style & wxICON_ERROR);
            EXPECT_EQ(shown[0].okLabel, Utf8("确定")) << "the button speaks the program's language";
            EXPECT_EQ(box->GetValue(), "5") << "the stored value comes back";
        }
        else
            EXPECT_TRUE(shown.empty());
    }
}

TEST_F(ControlLinkTest, EntriesAreParsedCheckedAndReported)
{
    CheckEntries(record, text, links, [this](const wxString& typed) { return Enter(text, typed); });
}

// German writes a decimal comma, so a parser that followed the locale would take 0,75 and stop at
// the point of 0.75. The table expects the opposite in both rows.
TEST_F(ControlLinkTest, EntriesReadTheSameUnderAGermanLocale)
{
    // A copy, since the text behind the returned pointer may change with the next setlocale call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    CheckEntries(record, text, links, [this](const wxString& typed) { return Enter(text, typed); });
    std::setlocale(LC_ALL, before.c_str());
}

// Typing stores each valid start of what is typed; an entry refused when it ends, by leaving
// the box, by Enter or by a command that takes what was typed, puts back the value it found,
// and the history has no step of it.
TEST_F(ControlLinkTest, ValidTypingIsStoredAndARefusedEntryLeavesTheValueItFound)
{
    // One way to end an entry. It gets the link because a command ends the entry by calling
    // CommitTypedText, which answers false when the entry is refused.
    struct Ending
    {
        const char* name;
        std::function<void(TbqodTextCtrlLink*)> end;
    };
    const Ending endings[] = {
        {"leaving", [this](TbqodTextCtrlLink*) { FocusOn(second); }},
        {"Enter", [this](TbqodTextCtrlLink*) { PressEnter(text); }},
        {"a command", [](TbqodTextCtrlLink* link) { EXPECT_FALSE(link->CommitTypedText()); }},
    };
    TbqUndoHandler undo(TestClock);
    auto* link = Make<TbqodTextCtrlLink>(text, &record, &record.count);
    link->SetMinimum(0, true);
    link->SetUndoHandler(&undo);
    for (const Ending& ending : endings)
    {
        SCOPED_TRACE(ending.name);
        // Done before the box gets the focus, so 7 is the value the entry finds and must put back.
        record.SetInt(&record.count, 7);
        ASSERT_TRUE(FocusOn(text));
        Type(text, "1");
        EXPECT_EQ(record.count, 1);
        Type(text, "12");
        EXPECT_EQ(record.count, 12);
        Type(text, "12-");
        // Not a number, and the text after it is one below the minimum: two different reasons for
        // keeping 12 in the member.
        Type(text, "-3");
        EXPECT_EQ(record.count, 12) << "invalid typing is not stored";
        // Counted after the typing and before the end, so a step added by refusing the entry or by
        // putting 7 back would show.
        const int steps = undo.GetEntryCount();
        std::vector<RecordedMessage> shown;
        wxTEST_DIALOG(ending.end(link), RecordMessageBox(shown));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message, Utf8("值应该不少于 0"));
        EXPECT_EQ(shown[0].caption, wxTheApp->GetAppName());
        EXPECT_EQ(shown[0].style & (wxICON_MASK | wxOK), wxICON_ERROR | wxOK);
        EXPECT_EQ(text->GetValue(), "7");
        EXPECT_EQ(record.count, 7) << "the value the entry found";
        EXPECT_EQ(undo.GetEntryCount(), steps) << "a step of the refused entry";
        // Leaves the box in the rounds ended by Enter or a command too, so that the next round's
        // focus starts a new entry.
        FocusOn(second);
    }
}

// The history holds the record's count after each step, as the program's snapshots hold its
// document.
class CountHistory : public MbqUndoHandlerObserver
{
public:
    explicit CountHistory(Record& record) : m_Record(record) {}
    // Each snapshot is an int of its own on the heap, kept by the handler until it calls
    // DeleteSnapshot. The handle has no type, so the casts below must name the type allocated
    // here.
    TbqUndoSnapshot CreateSnapshot(TbqUndoHandler*) override { return new int(m_Record.count); }
    void RestoreSnapshot(TbqUndoHandler*, TbqUndoSnapshot snapshot) override
    {
        // Goes through SetInt so that the linked box hears of the restored count. The snapshot
        // stays valid, as restoring does not delete it.
        m_Record.SetInt(&m_Record.count, *static_cast<int*>(snapshot));
    }
    void DeleteSnapshot(TbqUndoHandler*, TbqUndoSnapshot snapshot) noexcept override
    {
        delete static_cast<int*>(snapshot);
    }
    void UndoStateChanged(TbqUndoHandler*) noexcept override {}

private:
    Record& m_Record;
};

// Typing stores each valid start of the entry, however slowly it is typed; the history gets the
// entry once when it is taken and nothing when it is refused, so undo never brings back a start
// of a refused entry ("77" of "777").
TEST_F(ControlLinkTest, AnEntryIsOneUndoStepWhenTakenAndNoneWhenRefused)
{
    // steps is how many history entries the typing adds, and kept the count it leaves behind.
    struct Case
    {
        const char* name;
        std::vector<const char*> typed;
        std::function<void(TbqodTextCtrlLink*)> end;
        int steps;
        int kept;
    };
    const auto leave = [this](TbqodTextCtrlLink*) { FocusOn(second); };
    // The rows build on one another: the refused one finds the 45 that the row before it stored,
    // and must leave it.
    const Case cases[] = {
        {"taken on leaving", {"1", "15", "150"}, leave, 1, 150},
        {"taken by a command", {"4", "45"}, [](TbqodTextCtrlLink* link) { EXPECT_TRUE(link->CommitTypedText()); }, 1,
         45},
        {"refused", {"7", "77", "777"}, leave, 0, 45},
    };
    // Declared before the handler and so destroyed after it, because the handler holds a pointer
    // to this observer.
    CountHistory history(record);
    TbqUndoHandler undo(TestClock);
    undo.SetObserver(&history);
    // The count is 10 when the history is cleared, and that is the state the last Undo below comes
    // back to.
    record.SetInt(&record.count, 10);
    undo.Clear(true);
    auto* link = Make<TbqodTextCtrlLink>(text, &record, &record.count);
    // With 180 as the limit, 7 and 77 are valid on the way to 777 and reach the member before the
    // whole entry is refused.
    link->SetMaximum(180, true);
    link->SetUndoHandler(&undo);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(FocusOn(text));
        const int before = undo.GetEntryCount();
        for (const char* typed : c.typed)
        {
            Type(text, typed);
            g_Now += 2000; // beyond the merge window
        }
        std::vector<RecordedMessage> shown;
        wxTEST_DIALOG(c.end(link), RecordMessageBox(shown, wxID_OK, true));
        ASSERT_EQ(shown.size(), c.steps == 0 ? 1u : 0u);
        if (!shown.empty())
            EXPECT_EQ(shown[0].message, Utf8("值应该不大于 180"));
        EXPECT_EQ(record.count, c.kept);
        EXPECT_EQ(undo.GetEntryCount(), before + c.steps);
        FocusOn(second);
        // Time passes between the entries as well, so 150 and 45 stay two steps and are not
        // merged.
        g_Now += 2000;
    }
    std::vector<int> undone;
    // From 45 the first undo gives 150 and the second 10. A step left by the refused entry would
    // put a 7 or 77 in between or shift the result by one.
    for (int step = 0; step < 2; ++step)
    {
        undo.Undo();
        undone.push_back(record.count);
    }
    EXPECT_EQ(undone, (std::vector<int>{150, 10})) << "undo goes back entry by entry";
}

// A refused entry under way: "777" typed into the box of a count of 45 that takes up to 180.
class RefusedEntryTest : public ControlLinkTest
{
protected:
    void SetUp() override
    {
        ControlLinkTest::SetUp();
        // A skip in the base SetUp returns from that function only; without this check the lines
        // below would use controls that were never created.
        if (IsSkipped())
            return;
        record.SetInt(&record.count, 45);
        Make<TbqodTextCtrlLink>(text, &record, &record.count)->SetMaximum(180, true);
        ASSERT_TRUE(FocusOn(text));
        for (const char* typed : {"7", "77", "777"})
            Type(text, typed);
    }

    // Expects the list to hold the message of the whole test so far, so an earlier one that should
    // not have come up fails here too.
    void ExpectToldOnce(const std::vector<RecordedMessage>& shown)
    {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message, Utf8("值应该不大于 180"));
        EXPECT_EQ(text->GetValue(), "45");
        EXPECT_EQ(record.count, 45);
    }
};

// The window losing the focus for a moment (to another program, or to a click's pointer grab
// where no window manager gives the focus) is no leaving of the box: the box hears that it lost
// the focus without hearing where to, and has it back before it can look. A refused entry then
// goes on as typed, without a message and with nothing of it stored, and is told when the user
// really leaves the box.
TEST_F(RefusedEntryTest, GoesOnWhenTheFocusComesBackAtOnce)
{
    std::vector<RecordedMessage> shown;
    wxTEST_DIALOG(
        {
            LoseAndRegainFocus(text);
            PumpPending();
        },
        RecordMessageBox(shown, wxID_OK, true));
    // Still empty at this point, so the same list can collect the message of really leaving the
    // box and be checked for exactly one.
    EXPECT_TRUE(shown.empty()) << "told while the user stays in the box";
    EXPECT_EQ(text->GetValue(), "777");
    // 7 and 77 were within the limit and so were stored as they were typed. The record is back at
    // 45 although the box still shows 777.
    EXPECT_EQ(record.count, 45);
    wxTEST_DIALOG(FocusOn(second), RecordMessageBox(shown, wxID_OK, true));
    ExpectToldOnce(shown);
}

// A button worked from the keyboard as the focus comes back, before the box could look where
// it had gone: the entry goes on, and so ends before the command, which does not run.
TEST_F(RefusedEntryTest, IsToldBeforeAButtonWorkedAsTheFocusComesBack)
{
    auto* button = new wxButton(panel, 106, "run", wxPoint(200, 5));
    int commands = 0;
    // Bound to the frame, where a button's command arrives by passing up through the panel unless
    // it is stopped on the way. The count staying 0 shows that it was stopped.
    frame->Bind(wxEVT_BUTTON, [&commands](wxCommandEvent&) { ++commands; }, button->GetId());
    std::vector<RecordedMessage> shown;
    wxTEST_DIALOG(
        {
            LoseAndRegainFocus(text);
            wxCommandEvent press(wxEVT_BUTTON, button->GetId());
            press.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(press);
            PumpPending();
        },
        RecordMessageBox(shown, wxID_OK, true));
    EXPECT_EQ(commands, 0) << "the command ran beside a refused number";
    ExpectToldOnce(shown);
}

TEST_F(ControlLinkTest, BlankValueShowsEmptyAndStoresWithoutLimits)
{
    record.ratio = 0;
    auto* link = Make<TbqodTextCtrlLink>(text, &record, &record.ratio);
    // The blank value 0 lies below this minimum on purpose: the empty box must store it although
    // typing a number that low would be refused.
    link->SetMinimum(1, true);
    link->SetBlankValue(0);
    EXPECT_EQ(text->GetValue(), "");
    record.SetDouble(&record.ratio, 3);
    EXPECT_EQ(text->GetValue(), "3");
    EXPECT_TRUE(Enter(text, "").empty());
    EXPECT_EQ(record.ratio, 0);
    EXPECT_EQ(text->GetValue(), "");
}

TEST_F(ControlLinkTest, IntReadingsRoundHalfUpAndSaturate)
{
    auto* link = Make<TbqodTextCtrlLink>(text, &record, &record.ratio);
    // Halves go up and not away from zero: 2.5 gives 3 but -2.5 gives -2. Values beyond the int
    // range end at its limits, and NaN becomes 0.
    const std::pair<double, int> cases[] = {{2.5, 3},
                                            {-2.5, -2},
                                            {2.49, 2},
                                            {std::nan(""), 0},
                                            {1e300, INT_MAX},
                                            {-1e300, INT_MIN},
                                            {std::numeric_limits<double>::infinity(), INT_MAX}};
    for (const auto& [value, expected] : cases)
    {
        SCOPED_TRACE(value);
        // Assigned without telling the link, so GetIntValue has to read the member itself and not
        // the text in the box.
        record.ratio = value;
        EXPECT_EQ(link->GetIntValue(), expected);
    }
}

TEST_F(ControlLinkTest, IntWritesKeepTheMemberKind)
{
    auto* ratioLink = Make<TbqodTextCtrlLink>(text, &record, &record.ratio);
    EXPECT_TRUE(ratioLink->SetIntValue(7, false));
    EXPECT_EQ(record.ratio, 7.0);
    EXPECT_EQ(text->GetValue(), "7");

    record.name = "kept";
    auto* nameLink = Make<TbqodTextCtrlLink>(second, &record, &record.name);
    // A text member takes no integer: the call reports success, yet the name stays as it was.
    EXPECT_TRUE(nameLink->SetIntValue(7, false));
    EXPECT_EQ(record.name, "kept");
}

TEST_F(ControlLinkTest, NullFieldShowsNothingAndIgnoresInput)
{
    record.count = 9;
    TbqUndoHandler undo(TestClock);
    auto* link = Make<TbqodTextCtrlLink>(text, &record, &record.count);
    link->SetUndoHandler(&undo);
    link->AddWatchedField(nullptr);
    // The cast names the member type, as a bare null pointer would not say which kind of field is
    // meant.
    link->SetField(static_cast<int*>(nullptr));
    EXPECT_EQ(text->GetValue(), "");
    // Without a member there is nothing to check the text against, so even an unreadable entry
    // brings no message.
    EXPECT_TRUE(Enter(text, "12abc").empty());
    EXPECT_TRUE(Enter(text, "4").empty());
    EXPECT_EQ(record.count, 9);
    EXPECT_EQ(undo.GetEntryCount(), 0);
    // The link let go of this member when its field became null, so the change must not reach the
    // box. Setting the field again shows the 10.
    record.SetInt(&record.count, 10);
    EXPECT_EQ(text->GetValue(), "");
    link->SetField(&record.count);
    EXPECT_EQ(text->GetValue(), "10");

    auto* box = Make<TbqodCheckBoxLink>(check, &record, static_cast<bool*>(nullptr));
    box->SetUndoHandler(&undo);
    EXPECT_FALSE(check->GetValue());
    Click(check, true);
    EXPECT_EQ(undo.GetEntryCount(), 0);
}

TEST_F(ControlLinkTest, SetFieldRebindsAndDropsWatchedFields)
{
    auto* link = Make<TbqodTextCtrlLink>(text, &record, &record.count);
    link->AddWatchedField(&record.other);
    // A silent assignment: the box goes on showing 0 unless SetField refreshes it, which it must
    // not do for the member it already has.
    record.count = 4;
    link->SetField(&record.count);
    EXPECT_EQ(text->GetValue(), "0") << "the same member: nothing happens";
    record.other = 8;
    link->SetField(&record.other);
    EXPECT_EQ(text->GetValue(), "8");
    record.count = 5;
    record.SetInt(&record.other, 9);
    EXPECT_EQ(text->GetValue(), "9");
    // ChangeValue sends no event, so the x is a mark that a refresh would overwrite. It survives a
    // change of count, which was the member before the rebinding.
    text->ChangeValue("x");
    record.SetInt(&record.count, 6);
    EXPECT_EQ(text->GetValue(), "x") << "the old member is no longer heard";
}

TEST_F(ControlLinkTest, UndoStepsMergePerControl)
{
    TbqUndoHandler undo(TestClock);
    auto* first = Make<TbqodTextCtrlLink>(text, &record, &record.count);
    auto* other = Make<TbqodTextCtrlLink>(second, &record, &record.other);
    first->SetUndoHandler(&undo);
    other->SetUndoHandler(&undo);
    // Entries at 0, 400 and 800 on the test clock, all of them merged into one step.
    for (const char* typed : {"1", "12", "123"})
    {
        Enter(text, typed);
        g_Now += 400;
    }
    EXPECT_EQ(undo.GetEntryCount(), 1) << "entries in one box within the merge window";
    Enter(second, "5");
    EXPECT_EQ(undo.GetEntryCount(), 2) << "another box is another step";
    g_Now += 100;
    // Soon after the last step, but that one belongs to the other box, so this entry starts a
    // third step instead of joining the first.
    Enter(text, "7");
    EXPECT_EQ(undo.GetEntryCount(), 3);

    auto* box = Make<TbqodCheckBoxLink>(check, &record, &record.flag);
    box->SetUndoHandler(&undo);
    // No time passes between the two clicks and they still make two steps, taking the count from 3
    // to 5.
    Click(check, true);
    Click(check, false);
    EXPECT_EQ(undo.GetEntryCount(), 5) << "each click is one step";
    EXPECT_FALSE(record.flag);
}

TEST_F(ControlLinkTest, DisabledControlsShowNothingUntilEnabledAgain)
{
    record.count = 3;
    record.flag = true;
    Make<TbqodTextCtrlLink>(text, &record, &record.count);
    Make<TbqodCheckBoxLink>(check, &record, &record.flag);
    auto* shown = Make<TbqodTextCtrlLink>(second, &record, &record.count);
    shown->SetShowWhenDisabled(true);
    text->Disable();
    check->Disable();
    second->Disable();
    // Emptying happens while events are handled and not inside Disable(), hence the wait.
    PumpUntil([&] { return text->GetValue().empty() && !check->GetValue(); }, "the disabled controls emptied");
    EXPECT_EQ(second->GetValue(), "3");
    text->Enable();
    check->Enable();
    // The values come back from the record, which also shows that emptying the controls stored
    // nothing in it.
    PumpUntil([&] { return text->GetValue() == "3" && check->GetValue(); }, "the values back");
    Click(check, false);
    EXPECT_FALSE(record.flag);
}

TEST_F(ControlLinkTest, ChoiceSelectsTheItemOfTheValue)
{
    struct Case
    {
        std::vector<int> values;
        int field;
        int selection;
    };
    // With values given, the field is looked up among them and the first match wins, so 4 in 4, 4,
    // 9 selects item 0. Without values the field is the index itself: 2 selects item 2, and 7 lies
    // beyond the five items and selects none.
    const Case cases[] = {{{10, 20, 30}, 20, 1}, {{10, 20, 30}, 25, -1}, {{}, 2, 2},
                          {{}, 7, -1},           {{4, 4, 9}, 4, 0},      {{}, -1, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.values) + " field " + std::to_string(c.field));
        DeleteControlLinks(links);
        record.count = c.field;
        auto* link = Make<TbqodChoiceLink>(choice, &record, &record.count);
        link->SetChoiceValues(c.values);
        EXPECT_EQ(choice->GetSelection(), c.selection);
    }
    DeleteControlLinks(links);
    auto* link = Make<TbqodChoiceLink>(choice, &record, &record.count);
    link->SetChoiceValues({10, 20, 30});
    Select(choice, 2);
    EXPECT_EQ(record.count, 30);
    // The choice has five items but three values, so item 4 has none of its own.
    Select(choice, 4);
    EXPECT_EQ(record.count, 4) << "an item without a value stands for its index";
}

TEST_F(ControlLinkTest, SliderScalesBothWays)
{
    record.ratio = 2.5;
    // The position is the member divided by the scale: 2.5 / 0.1 gives 25, and back, 40 * 0.1
    // gives 4.
    auto* link = Make<TbqodSliderLink>(slider, &record, &record.ratio, 0.1);
    EXPECT_EQ(slider->GetValue(), 25);
    Slide(slider, 40);
    EXPECT_DOUBLE_EQ(record.ratio, 4.0);
    record.SetDouble(&record.ratio, 1e6);
    EXPECT_EQ(slider->GetValue(), 100) << "clamped to the range";
    // 1e6 / 1e5 gives 10, which also proves that clamping the slider to 100 did not write the
    // clamped value into the member.
    link->SetScale(1e5);
    EXPECT_EQ(slider->GetValue(), 10);
}

TEST_F(ControlLinkTest, RadioButtonsTickTheirValue)
{
    // wxRB_GROUP starts a group that the next button joins, so ticking one of them clears the
    // other.
    auto* one = new wxRadioButton(panel, 110, "one", wxPoint(200, 5), wxDefaultSize, wxRB_GROUP);
    auto* two = new wxRadioButton(panel, 111, "two", wxPoint(200, 35));
    record.count = 2;
    TbqUndoHandler undo(TestClock);
    Make<TbqodRadioButtonLink>(one, &record, &record.count, 1)->SetUndoHandler(&undo);
    Make<TbqodRadioButtonLink>(two, &record, &record.count, 2)->SetUndoHandler(&undo);
    EXPECT_TRUE(two->GetValue());
    one->SetValue(true);
    wxCommandEvent select(wxEVT_RADIOBUTTON, 110);
    select.SetEventObject(one);
    one->GetEventHandler()->ProcessEvent(select);
    EXPECT_EQ(record.count, 1);
    EXPECT_EQ(undo.GetEntryCount(), 1);
    // Changing the member moves the tick by itself, without an event from either button.
    record.SetInt(&record.count, 2);
    EXPECT_TRUE(two->GetValue());
}

void SmallGetter(void* userData, int, TbqLockableObservable*, int& value)
{
    value = *static_cast<int*>(userData);
}

// The limit arrives as the number given when the link is made. On refusal the target stays
// untouched and the text in error is what the user gets to read.
bool SmallSetter(void* userData, int limit, TbqLockableObservable*, int value, wxString& error)
{
    if (value > limit)
    {
        error = wxString::FromUTF8("太大了");
        return false;
    }
    *static_cast<int*>(userData) = value;
    return true;
}

TEST_F(ControlLinkTest, RefusingSetterReportsItsOwnError)
{
    int stored = 4;
    Make<TbqodTextCtrlLink>(text, &record, SmallGetter, SmallSetter, static_cast<void*>(&stored), 10);
    EXPECT_EQ(text->GetValue(), "4");
    // Each change of the text tries the setter, but its error is held back until the entry ends,
    // here with Enter.
    Type(text, "11");
    EXPECT_EQ(stored, 4) << "refused silently while typing";
    const std::vector<RecordedMessage> shown = Enter(text, "11");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, Utf8("太大了"));
    EXPECT_EQ(text->GetValue(), "4");
    EXPECT_TRUE(Enter(text, "9").empty());
    EXPECT_EQ(stored, 9);
}

void NameGetter(void* userData, int userValue, TbqLockableObservable*, wxString& value)
{
    value = wxString::Format("%s %d", static_cast<const char*>(userData), userValue);
}

TEST_F(ControlLinkTest, StaticTextShowsItsGetterAndRefusesWriting)
{
    // An array that is not const, because the getter's user data is a plain void pointer.
    static char prefix[] = "item";
    auto* link = Make<TbqodStaticTextLink>(label, &record, NameGetter, static_cast<void*>(prefix), 7);
    EXPECT_EQ(label->GetLabel(), "item 7");
    EXPECT_FALSE(link->TransferText("x", false));
}

TEST_F(ControlLinkTest, TableBuildsTheLinkThatFitsEachControl)
{
    auto* radio = new wxRadioButton(panel, 120, "radio", wxPoint(200, 5));
    (void)radio;
    struct Row
    {
        int id;
        int kind;
        const char* expected; // the link class, or null for none
    };
    // Each control is tried with the kinds it might be given. A kind that does not fit, a static
    // text, a radio button and an id without a control give no link at all.
    const Row rows[] = {
        {103, bqodInt, "choice"},  {103, bqodDouble, nullptr}, {103, bqodString, nullptr}, {103, bqodBool, nullptr},
        {100, bqodInt, "text"},    {100, bqodDouble, "text"},  {100, bqodString, "text"},  {100, bqodBool, nullptr},
        {102, bqodInt, nullptr},   {102, bqodDouble, nullptr}, {102, bqodString, nullptr}, {102, bqodBool, "check"},
        {104, bqodInt, "slider"},  {104, bqodDouble, "slider"}, {104, bqodString, nullptr}, {104, bqodBool, nullptr},
        {105, bqodString, nullptr}, {120, bqodInt, nullptr},   {999, bqodInt, nullptr},
    };
    TbqUndoHandler undo(TestClock);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.id) + " kind " + std::to_string(row.kind));
        // Indexed by the row's kind, so the order must follow the values of bqodInt, bqodDouble,
        // bqodString and bqodBool.
        void* fields[] = {&record.count, &record.ratio, &record.name, &record.flag};
        const TbqodControlTableEntry entry{row.id, fields[row.kind], row.kind, 0, true, false, 50, true, true};
        DeleteControlLinks(links);
        CreateControlLinks(links, &entry, 1, frame, &record, &undo);
        TbqodControlLink* link = FindControlLinkById(links, row.id);
        if (!row.expected)
        {
            EXPECT_TRUE(links.empty());
            continue;
        }
        ASSERT_EQ(links.size(), 1u);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(FindControlLink(links, link->GetControl()), link);
        const std::string expected = row.expected;
        EXPECT_EQ(dynamic_cast<TbqodChoiceLink*>(link) != nullptr, expected == "choice");
        EXPECT_EQ(dynamic_cast<TbqodTextCtrlLink*>(link) != nullptr, expected == "text");
        EXPECT_EQ(dynamic_cast<TbqodCheckBoxLink*>(link) != nullptr, expected == "check");
        EXPECT_EQ(dynamic_cast<TbqodSliderLink*>(link) != nullptr, expected == "slider");
    }
    // A minimum of 0 that is itself refused and a maximum of 50 that is allowed; the entries 0 and
    // 50 below test just these two edges.
    const TbqodControlTableEntry limited{100, &record.count, bqodInt, 0, true, false, 50, true, true};
    DeleteControlLinks(links);
    CreateControlLinks(links, &limited, 1, frame, &record, &undo);
    record.count = 1;
    EXPECT_EQ(Enter(text, "0").size(), 1u) << "the row's exclusive minimum";
    EXPECT_EQ(Enter(text, "50").size(), 0u) << "the row's inclusive maximum";
    EXPECT_EQ(record.count, 50);
    // The refused 0 left no step, so the one entry is the 50.
    EXPECT_EQ(undo.GetEntryCount(), 1) << "the row's undo handler";
    // A count of 0 reads no row and leaves the links already in the list alone.
    CreateControlLinks(links, &limited, 0, frame, &record, &undo);
    EXPECT_EQ(links.size(), 1u);
}

TEST_F(ControlLinkTest, DeletedLinkLeavesNoListener)
{
    record.count = 1;
    // Kept out of the fixture's list, because the test deletes it itself while the box and the
    // record live on.
    auto* link = new TbqodTextCtrlLink(text, &record, &record.count);
    link->AddWatchedField(&record.other);
    delete link;
    record.SetInt(&record.count, 2);
    record.SetInt(&record.other, 3);
    EXPECT_EQ(text->GetValue(), "1");
    // The other direction: the box still sends its text event, and nothing may carry the 9 into
    // the record.
    Type(text, "9");
    EXPECT_EQ(record.count, 2);
}
}
