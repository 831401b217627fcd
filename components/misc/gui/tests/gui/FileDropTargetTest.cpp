// Files dropped on a window: the queued event per drop, refusal while switched off or while
// the window is disabled, and switching dropping per window.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "TbqFileDropTarget.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace
{
// One drop as the handler read it. The files sit in a std::vector so that the defaulted comparison
// covers their content and order, and whole lists of drops compare in a single expectation.
struct Drop
{
    wxPoint point;
    std::vector<wxString> files;
    bool operator==(const Drop&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison shows "(12, 34)
// /photos/a.jpg" instead of raw bytes.
void PrintTo(const Drop& drop, std::ostream* out)
{
    *out << "(" << drop.point.x << ", " << drop.point.y << ")";
    for (const wxString& file : drop.files)
        *out << " " << file.utf8_str().data();
}

// The names are decoded as UTF-8 whatever the locale, which the Chinese file name below needs.
wxArrayString Files(std::initializer_list<const char*> names)
{
    wxArrayString files;
    for (const char* name : names)
        files.Add(wxString::FromUTF8(name));
    return files;
}

// The window's handler: reads the drop of each event, except where told to skip reading.
class Receiver
{
public:
    void OnDropped(wxCommandEvent& event)
    {
        // Counted before the handler can return or nest, so that events it never reads are counted
        // as well.
        ++events;
        ids.push_back(event.GetId());
        objects.push_back(event.GetEventObject());
        // The post-decrement uses up one skip per event: from 1, the first event is skipped and
        // the second finds 0 and reads.
        if (skipReading-- > 0)
            return;
        // As a handler that asks the user something before it opens the files.
        if (std::exchange(nestBeforeReading, false))
            PumpPending();
        wxPoint point;
        // The array starts with three names, so a GetDrop that appended to it or left it alone
        // would show in the recorded drops.
        wxArrayString files = Files({"left", "from", "before"});
        // The event holds the target as a wxObject. The cast goes back down through wxEvtHandler,
        // the base by which the target is one.
        static_cast<TbqFileDropTarget*>(static_cast<wxEvtHandler*>(event.GetEventObject()))->GetDrop(point, files);
        drops.push_back({point, std::vector<wxString>(files.begin(), files.end())});
        // The action is moved out of the member before it is called, so it runs for one event
        // only, even if it leads to further events.
        if (afterReading)
            std::exchange(afterReading, nullptr)();
    }

    int events = 0;
    int skipReading = 0;
    bool nestBeforeReading = false;
    std::function<void()> afterReading;
    std::vector<int> ids;
    std::vector<wxObject*> objects;
    std::vector<Drop> drops;
};

class FileDropTargetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A test skipped here still runs TearDown, with the frame left null.
        SKIP_WITHOUT_DISPLAY();
        frame = new wxFrame(nullptr, wxID_ANY, "drop", wxPoint(40, 40), wxSize(300, 200));
        panel = new wxPanel(frame);
        // The receiver belongs to the fixture and so outlives the window whose drops are sent to
        // it.
        target = InstallFileDropTarget(panel, &Receiver::OnDropped, &receiver);
        frame->Show();
        PumpUntil([this] { return panel->IsShownOnScreen(); }, "the window on screen");
    }
    void TearDown() override
    {
        // Null after a skipped SetUp, and in a test that has destroyed the frame itself.
        if (frame)
            frame->Destroy();
        // Destroy only schedules a top-level window for deletion. Pumping carries it out while the
        // receiver still exists.
        PumpPending();
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    // The window owns its drop target, so this pointer is good only as long as the panel is.
    TbqFileDropTarget* target = nullptr;
    Receiver receiver;
};

TEST_F(FileDropTargetTest, InstallMakesTheTargetTheWindowsAndNothingRunsInsideTheDrop)
{
    EXPECT_EQ(panel->GetDropTarget(), target);
    EXPECT_EQ(target->GetOwner(), panel);
    EXPECT_TRUE(target->IsEnabled());
    // The suggested result comes back unchanged, for a copy as for a move.
    EXPECT_EQ(target->OnDragOver(5, 5, wxDragCopy), wxDragCopy);
    EXPECT_EQ(target->OnDragOver(5, 5, wxDragMove), wxDragMove);
    EXPECT_TRUE(target->OnDropFiles(12, 34, Files({"/photos/a.jpg"})));
    EXPECT_EQ(receiver.events, 0) << "the drop is acted on from the event loop";
    PumpPending();
    EXPECT_EQ(receiver.drops, (std::vector<Drop>{{{12, 34}, {"/photos/a.jpg"}}}));
    EXPECT_EQ(receiver.ids, std::vector<int>{wxID_ANY});
    // The target is converted through wxEvtHandler here too, so that the addresses compared are
    // those of the same base object.
    EXPECT_EQ(receiver.objects, std::vector<wxObject*>{static_cast<wxEvtHandler*>(target)});
}

TEST_F(FileDropTargetTest, TwoDropsBeforeOnePumpReachTheirOwnEventsInOrder)
{
    // Both drops are queued before the loop runs once. With room for one drop only, the first
    // event would read the files of the second.
    ASSERT_TRUE(target->OnDropFiles(1, 2, Files({"A1.tif", "A2.tif"})));
    ASSERT_TRUE(target->OnDropFiles(3, 4, Files({"乙.jpg"})));
    PumpPending();
    EXPECT_EQ(receiver.drops,
              (std::vector<Drop>{{{1, 2}, {"A1.tif", "A2.tif"}}, {{3, 4}, {wxString::FromUTF8("乙.jpg")}}}));
}

TEST_F(FileDropTargetTest, AHandlerThatDoesNotReadLeavesNothingForTheNext)
{
    // The first event leaves A unread. The second must then read B and not the leftover A, and C,
    // dropped after a pump, shows that nothing has shifted since.
    receiver.skipReading = 1;
    target->OnDropFiles(1, 1, Files({"A"}));
    target->OnDropFiles(2, 2, Files({"B"}));
    PumpPending();
    target->OnDropFiles(3, 3, Files({"C"}));
    PumpPending();
    EXPECT_EQ(receiver.events, 3);
    EXPECT_EQ(receiver.drops, (std::vector<Drop>{{{2, 2}, {"B"}}, {{3, 3}, {"C"}}}));
}

TEST_F(FileDropTargetTest, AHandlerThatRunsANestedLoopBeforeReadingStillReadsItsOwnDrop)
{
    // The event of A arrives first and pumps before reading. Within that pump the event of B
    // arrives, finds the flag cleared and reads at once; then A's handler goes on and must still
    // get A.
    receiver.nestBeforeReading = true;
    target->OnDropFiles(1, 1, Files({"A"}));
    target->OnDropFiles(2, 2, Files({"B"}));
    PumpPending();
    EXPECT_EQ(receiver.events, 2);
    // The second drop is handled inside the first handler's loop, so it is read first.
    EXPECT_EQ(receiver.drops, (std::vector<Drop>{{{2, 2}, {"B"}}, {{1, 1}, {"A"}}}));
    // A further drop shows that reading out of order has left no stale entry behind.
    target->OnDropFiles(3, 3, Files({"C"}));
    PumpPending();
    ASSERT_EQ(receiver.drops.size(), 3u);
    EXPECT_EQ(receiver.drops[2], (Drop{{3, 3}, {"C"}}));
}

TEST_F(FileDropTargetTest, DropsWaitingWhenTheWindowIsClosedReachNoHandler)
{
    target->OnDropFiles(1, 1, Files({"A"}));
    frame->Destroy();
    // Cleared so that TearDown does not destroy the frame a second time.
    frame = nullptr;
    PumpPending();
    EXPECT_EQ(receiver.events, 0) << "a window being destroyed opens no files";
}

TEST_F(FileDropTargetTest, AHandlerMayDestroyTheWindowItsDropsGoTo)
{
    // The panel is a child window, which Destroy deletes at once, and its target goes with it
    // while the target's own event is still being handled. The event of B is queued at that moment
    // and must not be delivered.
    receiver.afterReading = [this] {
        panel->Destroy();
        panel = nullptr;
        target = nullptr;
    };
    target->OnDropFiles(1, 1, Files({"A"}));
    target->OnDropFiles(2, 2, Files({"B"}));
    PumpPending();
    EXPECT_EQ(receiver.drops, (std::vector<Drop>{{{1, 1}, {"A"}}})) << "the second drop went with its window";
}

TEST_F(FileDropTargetTest, RefusedWhileSwitchedOffOrWhileTheWindowIsDisabled)
{
    struct Case
    {
        const char* name;
        bool dropping;
        bool windowEnabled;
    };
    for (const Case& c : {Case{"dropping switched off", false, true}, Case{"window disabled", true, false}})
    {
        SCOPED_TRACE(c.name);
        // Each case turns off one switch and sets the other on, so the second case also undoes the
        // first and the refusal has a single cause.
        EXPECT_EQ(EnableFileDrop(panel, c.dropping), target);
        panel->Enable(c.windowEnabled);
        EXPECT_EQ(target->OnDragOver(5, 5, wxDragCopy), wxDragNone);
        EXPECT_FALSE(target->OnDropFiles(5, 5, Files({"refused"})));
        PumpPending();
        EXPECT_EQ(receiver.events, 0);
    }
    EnableFileDrop(panel, true);
    panel->Enable();
    // With both switches on again, the one drop recorded is this one. A refused drop that had been
    // kept would come out of this pump too.
    EXPECT_TRUE(target->OnDropFiles(6, 6, Files({"taken"})));
    PumpPending();
    EXPECT_EQ(receiver.drops, (std::vector<Drop>{{{6, 6}, {"taken"}}})) << "nothing refused was kept";
}

// A drop target of another kind.
class ForeignTarget : public wxFileDropTarget
{
public:
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString&) override { return true; }
};

TEST_F(FileDropTargetTest, EnableFileDropFindsOnlyItsOwnKindOfTarget)
{
    // The new panel is a child of one that has a target, so a search that went up to the parent
    // would wrongly find it.
    auto* bare = new wxPanel(panel, wxID_ANY);
    EXPECT_EQ(EnableFileDrop(bare, false), nullptr);
    EXPECT_EQ(bare->GetDropTarget(), nullptr);

    auto* foreign = new ForeignTarget;
    // SetDropTarget hands the object over to the window, which deletes it.
    bare->SetDropTarget(foreign);
    EXPECT_EQ(EnableFileDrop(bare, false), nullptr);
    EXPECT_EQ(bare->GetDropTarget(), foreign);

    // Switching off and on again gives back the same target: it is neither removed nor replaced.
    EXPECT_EQ(EnableFileDrop(panel, false), target);
    EXPECT_FALSE(target->IsEnabled());
    EXPECT_EQ(EnableFileDrop(panel, true), target);
    EXPECT_TRUE(target->IsEnabled());
}
}
