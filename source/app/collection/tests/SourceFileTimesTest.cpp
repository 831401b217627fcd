// The rescan's rules for which changed file times count, and the clock's stop.
#include "FakeFileClock.h"
#include "TorxSourceFileTimes.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Checks how a rescan of source file times decides that a file has changed, and that an abort ends
// both the scan and the clock's wait. In the rescan tests CopyKnownFileTimes fills a fresh table
// from the old one, then RescanFileTimes compares that table with the clock's file times, updates
// it and returns whether a change counted. FakeFileClock supplies both the present moment and the
// times on disk, so no real files are needed.
constexpr std::int64_t kSecond = FakeFileClock::kSecond;
constexpr std::int64_t kNow = 13390000000000000;

struct RescanCase
{
    const char* what;
    std::optional<std::int64_t> known;  // the time the table held before the scan
    std::int64_t fileTime;              // what the disk says (0: unreadable)
    bool changed;
    std::optional<std::int64_t> after;  // the time the new table holds
};

// Looks up with find, since operator[] would insert a zero for a missing name and hide the
// difference between no entry and a stored time.
std::optional<std::int64_t> TimeOf(const TvkpbcFileTimeTable& table, const char* name)
{
    const auto found = table.find(TbqThreadSafeString(name));
    return found == table.end() ? std::nullopt : std::optional(found->second);
}

// A new time counts only when it differs from the known one and is more than one second old: an
// age of kSecond is refused, kSecond + 1 accepted. It need not be newer, so the backup's older
// time counts too.
std::vector<RescanCase> RescanCases()
{
    return {
        {"unchanged", kNow - 60 * kSecond, kNow - 60 * kSecond, false, kNow - 60 * kSecond},
        {"first seen, settled", std::nullopt, kNow - 2 * kSecond, true, kNow - 2 * kSecond},
        {"first seen, still being written", std::nullopt, kNow - kSecond / 2, false, std::nullopt},
        {"rewritten half a second ago", kNow - 60 * kSecond, kNow - kSecond / 2, false, kNow - 60 * kSecond},
        {"rewritten exactly a second ago", kNow - 60 * kSecond, kNow - kSecond, false, kNow - 60 * kSecond},
        {"rewritten just over a second ago", kNow - 60 * kSecond, kNow - kSecond - 1, true, kNow - kSecond - 1},
        {"dated in the future", kNow - 60 * kSecond, kNow + 10 * kSecond, false, kNow - 60 * kSecond},
        {"restored from a backup", kNow - 60 * kSecond, kNow - 3600 * kSecond, true, kNow - 3600 * kSecond},
        {"became unreadable", kNow - 60 * kSecond, 0, false, kNow - 60 * kSecond},
        {"unreadable and unknown", std::nullopt, 0, false, std::nullopt},
    };
}
}

TEST(SourceFileTimes, RescanCountsOnlySettledChanges)
{
    for (const RescanCase& c : RescanCases())
    {
        SCOPED_TRACE(c.what);
        FakeFileClock clock;
        clock.SetNow(kNow);
        clock.SetFileTime("a.jpg", c.fileTime);
        TvkpbcFileTimeTable old;
        if (c.known)
            old[TbqThreadSafeString("a.jpg")] = *c.known;
        TvkpbcFileTimeTable fresh;
        // The copy has to come first, because the scan compares against what fresh already holds.
        // When a change does not count, the copied time simply stays.
        CopyKnownFileTimes({"a.jpg"}, old, fresh);
        EXPECT_EQ(RescanFileTimes({"a.jpg"}, fresh, clock, nullptr), c.changed);
        EXPECT_EQ(TimeOf(fresh, "a.jpg"), c.after);
    }
}

TEST(SourceFileTimes, FileStillBeingWrittenIsReportedByTheNextScan)
{
    FakeFileClock clock;
    clock.SetNow(kNow);
    clock.SetFileTime("a.jpg", kNow - kSecond / 2);
    TvkpbcFileTimeTable table{{TbqThreadSafeString("a.jpg"), kNow - 60 * kSecond}};
    TvkpbcFileTimeTable fresh;
    CopyKnownFileTimes({"a.jpg"}, table, fresh);
    EXPECT_FALSE(RescanFileTimes({"a.jpg"}, fresh, clock, nullptr));
    clock.WaitOneSecond(nullptr);
    TvkpbcFileTimeTable next;
    // The next scan starts from the first scan's result, which must still hold the old time. Had
    // the first scan stored the unsettled time, this one would see no difference and the change
    // would be lost.
    CopyKnownFileTimes({"a.jpg"}, fresh, next);
    EXPECT_TRUE(RescanFileTimes({"a.jpg"}, next, clock, nullptr));
    EXPECT_EQ(TimeOf(next, "a.jpg"), kNow - kSecond / 2);
}

TEST(SourceFileTimes, NamesNoLongerListedAndUnknownTimesDoNotCarryOver)
{
    TvkpbcFileTimeTable old;
    for (auto [name, time] : {std::pair{"kept.jpg", 5}, {"removed.jpg", 6}, {"zero.jpg", 0}})
        old[TbqThreadSafeString(name)] = time;
    // The leftover entry shows that the copy replaces the table's content and does not merge into
    // it.
    TvkpbcFileTimeTable fresh{{TbqThreadSafeString("stale.jpg"), 9}};
    CopyKnownFileTimes({"kept.jpg", "zero.jpg", "new.jpg"}, old, fresh);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(TimeOf(fresh, "kept.jpg"), 5);
}

TEST(SourceFileTimes, TableOrdersNamesByUtf16Units)
{
    // U+FF5E is one unit above every surrogate, U+1F600 a pair starting at 0xD83D: in UTF-16
    // order the pair comes first, unlike code-point order.
    TvkpbcFileTimeTable table{{TbqThreadSafeString(wxString(wxUniChar(0xFF5E))), 1},
                              {TbqThreadSafeString(wxString(wxUniChar(0x1F600))), 2}};
    EXPECT_EQ(table.begin()->second, 2);
}

TEST(SourceFileTimes, RescanStopsWhenItsJobIsAborted)
{
    FakeFileClock clock;
    TvkMultiLevelProgress progress;
    // Aborting before the call makes the test independent of timing and needs no second thread.
    progress.Abort();
    TvkpbcFileTimeTable fresh;
    EXPECT_THROW(RescanFileTimes({"a.jpg"}, fresh, clock, &progress), TvkAbort);
}

TEST(SourceFileTimes, SystemClockWaitEndsWithAbortOnceAborted)
{
    TorxSystemFileClock running;
    TvkMultiLevelProgress progress;
    progress.Abort();
    EXPECT_THROW(running.WaitOneSecond(&progress), TvkAbort);
}
