// Undo history: merging by kind and time, redo entries, the limit, menu texts and snapshot ownership.
#include "TbqUndoHandler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// The time in milliseconds that the handlers read through FakeClock. Tests move it by hand, so
// merging does not depend on how fast they run.
std::int64_t g_Now = 0;

std::int64_t FakeClock()
{
    return g_Now;
}

// Hands out snapshots numbered 1, 2, ... and checks that each is deleted exactly once.
class RecordingObserver : public MbqUndoHandlerObserver
{
public:
    // Numbers handed out and not yet deleted.
    std::set<std::intptr_t> live;
    std::vector<std::intptr_t> deleted;
    std::vector<std::intptr_t> restored;
    // Numbers deleted a second time or never handed out; a correct handler leaves this empty.
    std::vector<std::intptr_t> strayDeletes;
    int stateChanges = 0;
    bool failNextSnapshot = false;

    TbqUndoSnapshot CreateSnapshot(TbqUndoHandler*) override
    {
        // The throw comes before a number is taken, so a failed call leaves no gap: the next
        // successful snapshot gets the number the failed one would have had.
        if (failNextSnapshot)
        {
            failNextSnapshot = false;
            throw std::runtime_error("no memory for the copy");
        }
        live.insert(++m_LastId);
        return reinterpret_cast<TbqUndoSnapshot>(m_LastId);
    }
    void RestoreSnapshot(TbqUndoHandler*, TbqUndoSnapshot snapshot) override
    {
        restored.push_back(reinterpret_cast<std::intptr_t>(snapshot));
    }
    void DeleteSnapshot(TbqUndoHandler*, TbqUndoSnapshot snapshot) noexcept override
    {
        const auto id = reinterpret_cast<std::intptr_t>(snapshot);
        // erase returns 1 only for a number that is still live, so a second deletion of the same
        // snapshot ends up in strayDeletes.
        if (live.erase(id) == 1)
            deleted.push_back(id);
        else
            strayDeletes.push_back(id);
    }
    void UndoStateChanged(TbqUndoHandler*) noexcept override { ++stateChanges; }

private:
    std::intptr_t m_LastId = 0;
};

struct MenuTexts
{
    std::string undoText;
    bool undoEnabled;
    std::string redoText;
    bool redoEnabled;
    bool operator==(const MenuTexts&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages.
void PrintTo(const MenuTexts& m, std::ostream* os)
{
    *os << "{\"" << m.undoText << "\", " << m.undoEnabled << ", \"" << m.redoText << "\", " << m.redoEnabled << "}";
}

MenuTexts MenuOf(const TbqUndoHandler& handler)
{
    wxString undo, redo;
    bool undoEnabled = false, redoEnabled = false;
    handler.GetMenuTexts(undo, undoEnabled, redo, redoEnabled);
    return {undo.utf8_string(), undoEnabled, redo.utf8_string(), redoEnabled};
}

// The handler lives in the fixture so that every test ends by checking what its
// destructor hands back.
class UndoFixture
{
protected:
    UndoFixture()
    {
        // The clock is global, so each test sets it back to drop what earlier tests added.
        g_Now = 1'000'000;
        handler = std::make_unique<TbqUndoHandler>(&FakeClock);
        handler->SetObserver(&observer);
    }

    // Destroys the handler while the observer can still record its calls. The handler pointer is
    // null afterwards, so this has to be the last step of a test.
    void CheckEverySnapshotDeletedOnceAfterDestruction()
    {
        handler.reset();
        EXPECT_TRUE(observer.live.empty());
        EXPECT_TRUE(observer.strayDeletes.empty());
    }

    // Declared before the handler, because members are destroyed in reverse order and the
    // handler's destructor still calls the observer.
    RecordingObserver observer;
    std::unique_ptr<TbqUndoHandler> handler;
};

enum class Op
{
    Load, // Clear (true): the state at load becomes the first entry
    Add,
    Undo,
    Redo,
};

struct Step
{
    Op op;
    // Time that passes before the operation, so for an Add it is the gap since the step before.
    std::int64_t advanceMs = 0;
    const char* name = "";
    int kind = 0;
    bool mergeable = false;
};

struct HistoryCase
{
    const char* name;
    std::vector<Step> steps;
    // Snapshots still held after the last step, before the handler is destroyed.
    std::set<std::intptr_t> expectedLive;
    // Undo restores the entry before the current one and redo the entry after it, so two undos
    // from entry 3 and one redo give {2, 1, 2}.
    std::vector<std::intptr_t> expectedRestored;
    // Counts the entries up to and including the current one. At 1 only the bottom entry is left
    // and undo is disabled.
    int expectedPosition;
    // The undo text names the current entry and the redo text the one after it.
    MenuTexts expectedMenu;
};

void PrintTo(const HistoryCase& c, std::ostream* os)
{
    *os << c.name;
}

// Load takes snapshot 1 and each Add the next number. A merge replaces the previous entry: with
// "b" 1000 ms after "a", snapshot 2 is deleted and {1, 3} remain at position 2. The window is open
// at 1499 ms and closed at 1500 ms, and it is measured from the latest edit, so "c" still merges
// 2000 ms after "a" because "b" lies between. Without a Load the first Add is the bottom entry,
// and a merge can replace even that. After an undo, an Add drops the redo entries and starts its
// own entry, however little time has passed.
const HistoryCase kHistories[] = {
    {"mergeable_1000ms_apart_merge",
     {{Op::Load}, {Op::Add, 0, "a", 5, true}, {Op::Add, 1000, "b", 5, true}},
     {1, 3}, {}, 2, {"撤消 b", true, "重做", false}},
    {"mergeable_1499ms_apart_merge",
     {{Op::Load}, {Op::Add, 0, "a", 5, true}, {Op::Add, 1499, "b", 5, true}},
     {1, 3}, {}, 2, {"撤消 b", true, "重做", false}},
    {"mergeable_1500ms_apart_stay_two",
     {{Op::Load}, {Op::Add, 0, "a", 5, true}, {Op::Add, 1500, "b", 5, true}},
     {1, 2, 3}, {}, 3, {"撤消 b", true, "重做", false}},
    {"kind_0_never_merges",
     {{Op::Load}, {Op::Add, 0, "a", 0, true}, {Op::Add, 10, "b", 0, true}},
     {1, 2, 3}, {}, 3, {"撤消 b", true, "重做", false}},
    {"other_kind_does_not_merge",
     {{Op::Load}, {Op::Add, 0, "a", 5, true}, {Op::Add, 10, "b", 6, true}},
     {1, 2, 3}, {}, 3, {"撤消 b", true, "重做", false}},
    {"previous_not_mergeable",
     {{Op::Load}, {Op::Add, 0, "a", 5, false}, {Op::Add, 10, "b", 5, true}},
     {1, 2, 3}, {}, 3, {"撤消 b", true, "重做", false}},
    {"new_not_mergeable",
     {{Op::Load}, {Op::Add, 0, "a", 5, true}, {Op::Add, 10, "b", 5, false}},
     {1, 2, 3}, {}, 3, {"撤消 b", true, "重做", false}},
    {"first_add_replaces_nothing",
     {{Op::Add, 0, "a", 5, true}, {Op::Add, 10, "b", 5, true}},
     {2}, {}, 1, {"撤消", false, "重做", false}},
    {"three_quick_edits_become_one",
     {{Op::Load}, {Op::Add, 0, "a", 5, true}, {Op::Add, 1000, "b", 5, true}, {Op::Add, 1000, "c", 5, true}},
     {1, 4}, {}, 2, {"撤消 c", true, "重做", false}},
    {"add_after_undo_drops_redo_and_does_not_merge",
     {{Op::Load}, {Op::Add, 0, "a", 5, true}, {Op::Add, 2000, "b", 5, true}, {Op::Undo},
      {Op::Add, 100, "c", 5, true}},
     {1, 2, 4}, {2}, 3, {"撤消 c", true, "重做", false}},
    {"undo_then_redo",
     {{Op::Load}, {Op::Add, 0, "a", 1}, {Op::Add, 0, "b", 1}, {Op::Undo}, {Op::Undo}, {Op::Redo}},
     {1, 2, 3}, {2, 1, 2}, 2, {"撤消 a", true, "重做 b", true}},
    {"undo_stops_at_the_loaded_state",
     {{Op::Load}, {Op::Add, 0, "a", 1}, {Op::Undo}, {Op::Undo}},
     {1, 2}, {1}, 1, {"撤消", false, "重做 a", true}},
    {"redo_at_end_does_nothing",
     {{Op::Load}, {Op::Add, 0, "a", 1}, {Op::Redo}},
     {1, 2}, {}, 2, {"撤消 a", true, "重做", false}},
    {"one_entry_undo_does_nothing",
     {{Op::Load}, {Op::Undo}},
     {1}, {}, 1, {"撤消", false, "重做", false}},
    {"reload_drops_everything",
     {{Op::Load}, {Op::Add, 0, "a", 1}, {Op::Undo}, {Op::Load}},
     {3}, {1}, 1, {"撤消", false, "重做", false}},
};

// UndoFixture is not itself a GoogleTest class, so it can be combined with TestWithParam here and
// with plain Test below without a second Test base.
class UndoHistory : public UndoFixture, public testing::TestWithParam<HistoryCase>
{
};

void RunStep(TbqUndoHandler& handler, const Step& step)
{
    g_Now += step.advanceMs;
    switch (step.op)
    {
    case Op::Load: handler.Clear(true); break;
    case Op::Add: handler.Add(wxString::FromUTF8(step.name), step.kind, step.mergeable); break;
    case Op::Undo: handler.Undo(); break;
    case Op::Redo: handler.Redo(); break;
    }
}

TEST_P(UndoHistory, KeepsTheExpectedEntries)
{
    for (const Step& step : GetParam().steps)
        RunStep(*handler, step);
    EXPECT_EQ(observer.live, GetParam().expectedLive);
    EXPECT_EQ(observer.restored, GetParam().expectedRestored);
    EXPECT_EQ(handler->GetPosition(), GetParam().expectedPosition);
    EXPECT_EQ(MenuOf(*handler), GetParam().expectedMenu);
    CheckEverySnapshotDeletedOnceAfterDestruction();
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Undo, UndoHistory, testing::ValuesIn(kHistories),
                         [](const auto& info) { return std::string(info.param.name); });

class UndoHandling : public UndoFixture, public testing::Test
{
};

TEST_F(UndoHandling, HundredAndFirstAddDropsTheOldest)
{
    // There is no Clear first, so "edit 0" owns snapshot 1 and is the bottom entry. The 101st Add
    // pushes it out and the count stays at 100.
    for (int i = 0; i < 101; ++i)
        handler->Add(wxString::Format("edit %d", i), 0, false);
    EXPECT_EQ(observer.deleted, std::vector<std::intptr_t>{1});
    EXPECT_EQ(handler->GetEntryCount(), 100);
    EXPECT_EQ(handler->GetPosition(), 100);
    EXPECT_EQ(MenuOf(*handler).undoText, "撤消 edit 100");
    CheckEverySnapshotDeletedOnceAfterDestruction();
}

TEST_F(UndoHandling, AddAtTheLimitAfterUndoKeepsTheCurrentEntry)
{
    for (int i = 0; i < 100; ++i)
        handler->Add(wxString::Format("edit %d", i), 0, false);
    // Entry 100 becomes a redo entry, which the next Add discards. That leaves 99 entries plus the
    // new one, so the limit is not passed and nothing may be dropped from the bottom. The second
    // undo then returns to snapshot 99.
    handler->Undo();
    handler->Add("new", 0, false);
    EXPECT_EQ(observer.deleted, std::vector<std::intptr_t>{100});
    EXPECT_EQ(handler->GetEntryCount(), 100);
    handler->Undo();
    EXPECT_EQ(observer.restored.back(), 99);
    CheckEverySnapshotDeletedOnceAfterDestruction();
}

TEST_F(UndoHandling, FailedSnapshotLeavesRedoEntriesAndChangesNothing)
{
    handler->Clear(true);
    handler->Add("a", 5, true);
    handler->Add("b", 5, true);
    // Past the merge window, so "c" gets an entry of its own. "b" has replaced "a", which leaves
    // snapshots 1, 3 and 4, and the undo makes 4 a redo entry.
    g_Now += 2000;
    handler->Add("c", 5, true);
    handler->Undo();
    const MenuTexts before = MenuOf(*handler);
    const int changesBefore = observer.stateChanges;
    // Add has to take the new snapshot before it discards redo entries; otherwise this failure
    // would already have cost snapshot 4.
    observer.failNextSnapshot = true;
    EXPECT_THROW(handler->Add("d", 5, true), std::runtime_error);
    EXPECT_EQ(MenuOf(*handler), before);
    EXPECT_EQ(handler->GetEntryCount(), 3);
    EXPECT_EQ(observer.stateChanges, changesBefore);
    // Snapshot 2 was deleted earlier, when "b" merged with "a"; the failed Add deletes nothing.
    EXPECT_TRUE(observer.deleted == std::vector<std::intptr_t>{2});
    CheckEverySnapshotDeletedOnceAfterDestruction();
}

TEST_F(UndoHandling, FailedSnapshotKeepsTheEntryAMergeWouldReplace)
{
    handler->Clear(true);
    handler->Add("a", 5, true);
    observer.failNextSnapshot = true;
    EXPECT_THROW(handler->Add("b", 5, true), std::runtime_error);
    // Snapshot 2 belongs to "a", which the merge would have replaced. It may be deleted only once
    // its successor exists.
    EXPECT_EQ(observer.live, (std::set<std::intptr_t>{1, 2}));
    EXPECT_EQ(MenuOf(*handler).undoText, "撤消 a");
    // The failed edit did not become the last one: a retry still merges with "a".
    handler->Add("b", 5, true);
    EXPECT_EQ(observer.live, (std::set<std::intptr_t>{1, 3}));
    CheckEverySnapshotDeletedOnceAfterDestruction();
}

TEST_F(UndoHandling, EveryChangeIsAnnounced)
{
    handler->Clear(true);
    handler->Add("a", 1, false);
    handler->Undo();
    handler->Redo();
    handler->Undo();
    handler->Undo(); // nothing to undo: no announcement
    // Clear, Add, Undo, Redo and the first of the last two undos make five.
    EXPECT_EQ(observer.stateChanges, 5);
}

TEST_F(UndoHandling, RemoveEntriesFromStartLowersThePosition)
{
    for (int i = 0; i < 5; ++i)
        handler->Add(wxString::Format("e%d", i), 0, false);
    // The position is now 4 of 5, on "e3". Removing the two entries in front of the third lowers
    // it to 2, so it still points at "e3" and the menu texts stay the same.
    handler->Undo();
    handler->RemoveEntries(3, false);
    EXPECT_EQ(observer.deleted, (std::vector<std::intptr_t>{1, 2}));
    EXPECT_EQ(handler->GetPosition(), 2);
    EXPECT_EQ(MenuOf(*handler), (MenuTexts{"撤消 e3", true, "重做 e4", true}));
    CheckEverySnapshotDeletedOnceAfterDestruction();
}

TEST(UndoWithoutObserver, KeepsNamesAndMovesWithoutSnapshots)
{
    // With no observer set there is nobody to make snapshots, yet Clear(true) still adds the
    // bottom entry that undo can return to.
    TbqUndoHandler handler(&FakeClock);
    handler.Clear(true);
    handler.Add("a", 0, false);
    handler.Undo();
    EXPECT_EQ(MenuOf(handler), (MenuTexts{"撤消", false, "重做 a", true}));
}
}
