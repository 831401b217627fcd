// The batch stitcher's queue list: its keys (real key presses) and menu commands (posted to the
// list) against the queue, the menu's states, the mouse's menu and open, and the row texts.
#include "QueueListTestSupport.h"
#include "TestCatalogue.h"

#include <wx/app.h>
#include <wx/uiaction.h>

namespace
{
// Drives the queue list by keys, menu commands and the mouse, and compares the outcome with tables
// of expected results. Do turns an Action into a simulated key press or a posted command, and the
// test then checks the jobs, the running row, the queue's reports and the open requests. A key the
// list leaves alone is noticed by a handler on the application object, which tells a key passed on
// from one swallowed. Fill rebuilds the queue before each table case, so the cases do not build on
// one another. The last tests check the text of the rows, translated too.
enum class Action
{
    Delete,
    Backspace,
    ShiftDelete,
    AltDelete,
    CtrlBackspace,
    Enter,
    ShiftEnter,
    AltKeypadEnter,
    KeypadEnter,
    CtrlEnter,
    MenuOpen,
    MenuRemove,
    MenuDone,
    MenuQueued,
    MenuToggle,
};

// Queued is also the default state of a QueueJob, so a job written without a state equals one
// given kQ and no flag.
constexpr int kQ = TorxBatchListItem::Queued;
constexpr int kF = TorxBatchListItem::Failed;
constexpr int kD = TorxBatchListItem::Done;

// Read in order, a case gives the starting queue with its running row and selected rows, the
// action, and then what must be true afterwards. A running row of -1 means that no job runs.
struct CommandCase
{
    const char* name;
    std::vector<QueueJob> jobs;
    int runningRow;
    std::set<int> selection;
    Action action;
    std::vector<QueueJob> expectedJobs;
    int expectedRunning;
    // Each report holds a kind, the first row and the row after the last, so {vkacChanged, 2, 4}
    // covers rows 2 and 3.
    std::vector<QueueReport> expectedReports;
    std::vector<wxString> expectedOpened;
    bool passedOn;
};

class QueueListCommandsTest : public QueueListFixture
{
protected:
    void SetUp() override
    {
        QueueListFixture::SetUp();
        // A skip inside the base SetUp returns from that function only. Without this check the
        // code below would use a list that was never made.
        if (IsSkipped())
            return;
        // Key events nobody handled reach the application object last.
        wxTheApp->Bind(wxEVT_CHAR, &QueueListCommandsTest::OnUnhandledChar, this);
        // Handlers bound later are asked first, so this one counts the key before the list handles
        // it. Skip then lets the list have it as usual.
        list->Bind(wxEVT_CHAR, [this](wxKeyEvent& event) {
            ++m_KeysSeen;
            event.Skip();
        });
    }
    void TearDown() override
    {
        // The application object outlives the test, so a handler left bound would be called on a
        // destroyed fixture.
        if (wxTheApp)
            wxTheApp->Unbind(wxEVT_CHAR, &QueueListCommandsTest::OnUnhandledChar, this);
        QueueListFixture::TearDown();
    }

    void Press(int key, int modifiers)
    {
        ASSERT_TRUE(FocusOn(list));
        // Taken before the key is sent, so that the wait below ends on this press and not on an
        // earlier one.
        const int before = m_KeysSeen;
        wxUIActionSimulator simulator;
        simulator.Char(key, modifiers);
        // A simulated key goes out to the windowing system and comes back later as an event, so
        // the press is only complete once the counter has moved. The pump after it delivers
        // whatever the list posted in answer.
        PumpUntil([&] { return m_KeysSeen > before; }, "the key at the list");
        PumpPending();
    }
    void Do(Action action)
    {
        using L = TorxBatchStitcherProjectSmartListCtrl;
        switch (action)
        {
        case Action::Delete: return Press(WXK_DELETE, wxMOD_NONE);
        case Action::Backspace: return Press(WXK_BACK, wxMOD_NONE);
        case Action::ShiftDelete: return Press(WXK_DELETE, wxMOD_SHIFT);
        case Action::AltDelete: return Press(WXK_DELETE, wxMOD_ALT);
        case Action::CtrlBackspace: return Press(WXK_BACK, wxMOD_CONTROL);
        case Action::ShiftEnter: return Press(WXK_RETURN, wxMOD_SHIFT);
        case Action::AltKeypadEnter: return Press(WXK_NUMPAD_ENTER, wxMOD_ALT);
        case Action::Enter: return Press(WXK_RETURN, wxMOD_NONE);
        case Action::KeypadEnter: return Press(WXK_NUMPAD_ENTER, wxMOD_NONE);
        case Action::CtrlEnter: return Press(WXK_RETURN, wxMOD_CONTROL);
        // These commands reach the list without a menu being opened, so a greyed entry could not
        // hold them back. The cases therefore test the command handlers themselves, as with
        // opening while two rows are selected.
        case Action::MenuOpen: return PostMenuCommand(L::kOpenProjectId);
        case Action::MenuRemove: return PostMenuCommand(L::kRemoveSelectedId);
        case Action::MenuDone: return PostMenuCommand(L::kSetDoneId);
        case Action::MenuQueued: return PostMenuCommand(L::kSetQueuedId);
        case Action::MenuToggle: return PostMenuCommand(L::kDeleteWhenDoneId);
        }
    }

    int passedOn = 0;

private:
    void OnUnhandledChar(wxKeyEvent& event)
    {
        // The application object gets unhandled keys from other windows as well, so only those
        // that started at the list count.
        if (event.GetEventObject() == list)
            ++passedOn;
        event.Skip();
    }

    int m_KeysSeen = 0;
};

TEST_F(QueueListCommandsTest, KeysAndMenuCommandsChangeOnlyWhatTheyMay)
{
    const QueueJob a{"/q/a.orp"}, b{"/q/b.orp"}, c{"/q/c.orp"}, d{"/q/d.orp"};
    // Takes the job by value, so the shared a to d stay as they are. The flag is cleared unless it
    // is passed.
    const auto with = [](QueueJob job, int state, bool flag = false) {
        job.state = state;
        job.deleteWhenDone = flag;
        return job;
    };
    const QueueJob pano{"/q/全景 1.orp"};
    // Removals are reported one by one, with rows numbered as they stand at that moment. With a to
    // d selected and b running, a goes as row 0 and b moves up to row 0; c then goes as row 1, and
    // d, which has moved up, goes as row 1 too. That gives {0, 1}, {1, 2}, {1, 2}. Changes are
    // reported as a range of the rows that really change: clearing the flag on a, b and c, where
    // only b has it, reports {1, 2}.
    const CommandCase cases[] = {
        {"Delete with the running job and the next selected removes only the next", {a, b, c}, 0, {0, 1},
         Action::Delete, {a, c}, 0, {{vkacRemoved, 1, 2}}, {}, false},
        {"Backspace removes every selected job but the running one", {a, b, c, d}, 1, {0, 1, 2, 3},
         Action::Backspace, {b}, 0, {{vkacRemoved, 0, 1}, {vkacRemoved, 1, 2}, {vkacRemoved, 1, 2}}, {}, false},
        {"the menu's remove equals Delete", {a, b, c}, 0, {0, 1}, Action::MenuRemove, {a, c}, 0,
         {{vkacRemoved, 1, 2}}, {}, false},
        {"Shift+Delete is passed on", {a, b}, -1, {1}, Action::ShiftDelete, {a, b}, -1, {}, {}, true},
        {"Alt+Delete is passed on", {a, b}, -1, {1}, Action::AltDelete, {a, b}, -1, {}, {}, true},
        {"Ctrl+Backspace is passed on", {a, b}, -1, {1}, Action::CtrlBackspace, {a, b}, -1, {}, {}, true},
        {"done turns only the queued job done", {a, with(b, kQ), with(c, kF), with(d, kD)}, 0, {0, 1, 2},
         Action::MenuDone, {a, with(b, kD), with(c, kF), with(d, kD)}, 0, {{vkacChanged, 1, 2}}, {}, false},
        {"not done turns failed and done jobs back, never the running one",
         {with(a, kD), b, with(c, kF), with(d, kD)}, 0, {0, 1, 2, 3}, Action::MenuQueued,
         {with(a, kD), b, c, d}, 0, {{vkacChanged, 2, 4}}, {}, false},
        {"nothing to change reports nothing", {a, with(b, kD)}, 0, {0, 1}, Action::MenuDone, {a, with(b, kD)}, 0,
         {}, {}, false},
        {"one flag among the selected clears it on all", {a, with(b, kQ, true), c, with(d, kQ, true)}, 0,
         {0, 1, 2}, Action::MenuToggle, {a, b, c, with(d, kQ, true)}, 0, {{vkacChanged, 1, 2}}, {}, false},
        {"no flag among the selected sets it on all, the running job's too", {a, b, c}, 0, {0, 1, 2},
         Action::MenuToggle, {with(a, kQ, true), with(b, kQ, true), with(c, kQ, true)}, 0, {{vkacChanged, 0, 3}},
         {}, false},
        {"Enter opens the one selected job by its stored name", {a, pano}, -1, {1}, Action::Enter, {a, pano}, -1, {},
         {wxString::FromUTF8("/q/全景 1.orp")}, false},
        {"the keypad's Enter opens too", {a, b}, -1, {0}, Action::KeypadEnter, {a, b}, -1, {}, {"/q/a.orp"}, false},
        {"Enter with two selected does nothing", {a, b}, -1, {0, 1}, Action::Enter, {a, b}, -1, {}, {}, false},
        {"Ctrl+Enter is passed on", {a, b}, -1, {1}, Action::CtrlEnter, {a, b}, -1, {}, {}, true},
        {"Shift+Enter is passed on", {a, b}, -1, {1}, Action::ShiftEnter, {a, b}, -1, {}, {}, true},
        {"Alt with the keypad's Enter is passed on", {a, b}, -1, {1}, Action::AltKeypadEnter, {a, b}, -1, {}, {},
         true},
        {"the menu's open opens the running job as well", {a, b}, 0, {0}, Action::MenuOpen, {a, b}, 0, {},
         {"/q/a.orp"}, false},
        {"the menu's open with two selected does nothing", {a, b}, 0, {0, 1}, Action::MenuOpen, {a, b}, 0, {}, {},
         false},
    };
    for (const CommandCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fill(c.jobs, c.runningRow);
        list->SetSelectedItems(c.selection);
        // Fill empties the reports and the open requests but not this counter.
        passedOn = 0;
        Do(c.action);
        EXPECT_EQ(Jobs(), c.expectedJobs);
        EXPECT_EQ(list->GetRunningItem(), c.expectedRunning);
        EXPECT_EQ(running.reports, c.expectedReports);
        EXPECT_EQ(opened, c.expectedOpened);
        EXPECT_EQ(passedOn, c.passedOn ? 1 : 0);
    }
}

struct MenuCase
{
    const char* name;
    std::vector<QueueJob> jobs;
    std::set<int> selection;
    // In order: open enabled, toggle enabled, toggle ticked, and remove, done and not done all
    // enabled.
    QueueMenuState expected;
};

TEST_F(QueueListCommandsTest, TheMenuFollowsTheSelection)
{
    const QueueJob plain{"/q/a.orp"}, flagged{"/q/b.orp", kQ, true};
    // Open needs exactly one selected row. The toggle needs at least one and is ticked as soon as
    // one selected row has the flag, so two rows with one flag give {false, true, true, true}. The
    // other entries stay enabled even with nothing selected.
    const MenuCase cases[] = {
        {"one row", {plain, plain}, {1}, {true, true, false, true}},
        {"two rows, one with the flag", {plain, flagged}, {0, 1}, {false, true, true, true}},
        {"one row with the flag", {plain, flagged}, {1}, {true, true, true, true}},
        {"nothing selected", {plain, flagged}, {}, {false, false, false, true}},
    };
    for (const MenuCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fill(c.jobs, -1);
        list->SetSelectedItems(c.selection);
        list->menus.clear();
        // Posting the event without a click leaves the selection as the case set it. A real right
        // click may change it first, as the mouse test below shows.
        wxPostEvent(list, wxContextMenuEvent(wxEVT_CONTEXT_MENU, list->GetId(), wxPoint(20, 10)));
        PumpPending();
        ASSERT_EQ(list->menus.size(), 1u);
        EXPECT_EQ(list->menus[0], c.expected);
    }
}

TEST_F(QueueListCommandsTest, TheMouseOpensTheMenuForTheRowUnderItAndADoubleClickOpensTheJob)
{
    Fill({{"/q/a.orp"}, {"/q/b.orp", kQ, true}, {"/q/c.orp"}}, 0);
    // Row 1 lies between the selected rows but is not one of them, so the right click on it has to
    // replace the selection.
    list->SetSelectedItems({0, 2});
    const wxRect row = ShownRow(1);
    wxUIActionSimulator simulator;
    // The row is in window coordinates, while the simulator moves the pointer in screen
    // coordinates.
    simulator.MouseMove(list->ClientToScreen(wxPoint(60, row.y + row.height / 2)));
    PumpPending();
    simulator.MouseClick(wxMOUSE_BTN_RIGHT);
    PumpUntil([this] { return !list->menus.empty(); }, "the menu");
    std::set<int> selected;
    list->GetSelectedItems(selected);
    EXPECT_EQ(selected, std::set<int>{1});
    EXPECT_EQ(list->menus[0], (QueueMenuState{true, true, true, true}));

    // The pointer still rests on row 1, and the recorded menu never opened, so nothing stands
    // between the double click and the list.
    simulator.MouseDblClick();
    PumpUntil([this] { return !opened.empty(); }, "the open request");
    EXPECT_EQ(opened, std::vector<wxString>{"/q/b.orp"});
}

TEST_F(QueueListCommandsTest, RowsShowTheirPathOrTheTemporaryName)
{
    // Only the flag decides the form, whatever the state. Without it the whole path is shown; with
    // it the folder and the last extension go, so name.with.dots.orp keeps its inner dots, and the
    // dot in the folder a.b is not taken for the start of an extension.
    const struct
    {
        QueueJob job;
        const char* shown;
    } cases[] = {
        {{"/home/u/pano/row.orp"}, "/home/u/pano/row.orp"},
        {{"/home/u/pano/row.orp", kD, true}, "row (temporary project)"},
        {{"/tmp/a.b/name.with.dots.orp", kF, true}, "name.with.dots (temporary project)"},
        {{"/tmp/a.b/noext", kQ, true}, "noext (temporary project)"},
        {{"/tmp/全景.orp", kQ, true}, "全景 (temporary project)"},
    };
    std::vector<QueueJob> jobs;
    for (const auto& c : cases)
        jobs.push_back(c.job);
    Fill(jobs, -1);
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row)
        EXPECT_EQ(list->GetJobText(row), wxString::FromUTF8(cases[row].shown)) << row;
    // An index equal to the number of rows gives an empty text.
    EXPECT_EQ(list->GetJobText(static_cast<int>(std::size(cases))), wxString()) << "past the queue";
}

TEST_F(QueueListCommandsTest, TheTemporaryMarkComesThroughTheCatalogue)
{
    Fill({{"/home/u/pano/row.orp", kQ, true}, {"/home/u/pano/kept.orp"}}, -1);
    // Installed after the rows were filled, so the check passes only if the mark is looked up when
    // the text is asked for. The key includes the leading space, which lets a translation leave it
    // out.
    const TestCatalogue catalogue(std::map<std::string, std::string>{{" (temporary project)", "（临时方案）"}});
    EXPECT_EQ(list->GetJobText(0), wxString::FromUTF8("row（临时方案）"));
    EXPECT_EQ(list->GetJobText(1), "/home/u/pano/kept.orp");
}
}
