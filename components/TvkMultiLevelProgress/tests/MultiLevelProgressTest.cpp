// Nested ranges, report throttle, texts and their lock, abort checks and pausing of the progress object.
#include "FakeProgressClock.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Holds the three numeric fields of a TvkProgressLevel, in percent of the whole run, so a test can
// compare a complete stack of levels with one literal. A level's text is left out and has to be
// checked separately.
struct Span
{
    double begin;
    double end;
    double reached;
    // Spans come out of percentage arithmetic; equal within rounding noise.
    bool operator==(const Span& o) const
    {
        // Any comparison with NaN is false, so a span holding NaN equals nothing, not even itself.
        auto near = [](double a, double b) { return std::fabs(a - b) < 1e-9; };
        return near(begin, o.begin) && near(end, o.end) && near(reached, o.reached);
    }
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print spans when an
// expectation fails, so it has to stay in the namespace of Span.
void PrintTo(const Span& s, std::ostream* os)
{
    *os << "{" << s.begin << ", " << s.end << ", " << s.reached << "}";
}

// Records every report of one progress object.
struct Reports
{
    std::vector<int> percents;
    std::vector<std::string> texts;
    std::vector<int> lines;

    static void OnPercent(void* self, TvkMultiLevelProgress*, int percent)
    {
        static_cast<Reports*>(self)->percents.push_back(percent);
    }
    static void OnText(void* self, TvkMultiLevelProgress*, const wxString* text, int line)
    {
        // The text is converted into a string of its own here, so the record does not depend on
        // the pointer after the callback returns.
        static_cast<Reports*>(self)->texts.push_back(text->utf8_string());
        static_cast<Reports*>(self)->lines.push_back(line);
    }
};

// Lists the levels from the root at index 0 to the top of the stack, as a snapshot that later
// calls on the progress object do not change.
std::vector<Span> SpansOf(const TvkMultiLevelProgress& progress)
{
    std::vector<Span> spans;
    for (const TvkProgressLevel& level : progress.GetLevels())
        spans.push_back({level.begin, level.end, level.reached});
    return spans;
}

// Deliberately not derived from testing::Test: it is combined with Test in one suite and with
// TestWithParam in another, and a second Test base would make the fixture ambiguous.
class ProgressFixture
{
protected:
    ProgressFixture() : progress(std::make_unique<TvkMultiLevelProgress>())
    {
        // The callbacks keep the address of the reports member, so the fixture must stay where it
        // was constructed. Registering in the constructor body is late enough, since all members
        // exist by then.
        progress->SetPercentCallback(&Reports::OnPercent, &reports);
        progress->SetTextCallback(&Reports::OnText, &reports);
    }

    // Members are constructed in declaration order, so the fake clock exists before the progress
    // object and is destroyed after it. Keep it first.
    FakeProgressClock clock;
    std::unique_ptr<TvkMultiLevelProgress> progress;
    Reports reports;
};

enum class Do
{
    Push,
    PushUpTo,
    StepTo,
    Pop,
    Wait,
    SetText,
    LockText,
    UnlockText,
};

// One recorded call, so that a whole scenario can be written as table data. The value is a
// percentage for the range operations and a tick count for Wait; operations that need neither
// value nor text leave the defaults.
struct Op
{
    Do what;
    double value = 0;
    const char* text = "";
};

Op Push() { return {Do::Push}; }
Op UpTo(double x) { return {Do::PushUpTo, x}; }
Op Step(double x) { return {Do::StepTo, x}; }
Op Pop() { return {Do::Pop}; }
Op Wait(double ticks) { return {Do::Wait, ticks}; }
Op Text(const char* text) { return {Do::SetText, 0, text}; }
Op Lock() { return {Do::LockText}; }
Op Unlock() { return {Do::UnlockText}; }

void Apply(TvkMultiLevelProgress& progress, const Op& op)
{
    switch (op.what)
    {
    case Do::Push: progress.Push(); break;
    case Do::PushUpTo: progress.PushUpTo(op.value); break;
    case Do::StepTo: progress.StepTo(op.value); break;
    case Do::Pop: progress.Pop(); break;
    case Do::Wait: FakeProgressClock::Advance(static_cast<std::int64_t>(op.value)); break;
    case Do::SetText: progress.SetText(wxString::FromUTF8(op.text)); break;
    case Do::LockText: progress.LockText(); break;
    case Do::UnlockText: progress.UnlockText(); break;
    }
}

// One scenario: the operations run in order on a fresh progress object, followed by the reports
// and levels expected at the end.
struct SequenceCase
{
    const char* name;
    std::vector<Op> ops;
    std::vector<int> expectedPercents;
    // Left empty where the levels are not to be compared. Even a bare root gives one span, so
    // empty cannot be mistaken for a real expectation.
    std::vector<Span> expectedSpans;
    std::vector<std::string> expectedTexts;
};

// StepTo(x) moves the parent of the top level to x percent of the parent's range and gives the top
// level the stretch from the old position to the new one. What gets reported is the start of that
// stretch, which is why Step(50), Step(100) yields 0 and 50. In nested_halves the inner 50 percent
// of 0 to 50 ends at 25.
std::vector<SequenceCase> Sequences()
{
    // A report goes out if the rounded percent differs from the last one or more than 50 ticks
    // have passed. In halves_round_up the steps start at 0, 0.5 and 1.49, which round to 0, 1 and
    // 1, so the third stays silent. Clamping applies to the reported number alone: Step(250)
    // leaves 250 in the spans but is reported as 100. The text lock cases expect a single 0
    // because their first Pop is the first report.
    return {
        {"first_step_reports_at_once", {Push(), Step(50)}, {0}, {{0, 100, 50}, {0, 50, 0}}, {}},
        {"whole_percent_change_reports_at_once", {Push(), Step(50), Step(100)}, {0, 50},
         {{0, 100, 100}, {50, 100, 50}}, {}},
        {"nested_halves", {Push(), Step(50), Push(), Step(50)}, {0}, {{0, 100, 50}, {0, 50, 25}, {0, 25, 0}}, {}},
        {"push_up_to_30_on_root", {UpTo(30)}, {}, {{0, 100, 30}, {0, 30, 0}}, {}},
        {"push_up_to_0_is_empty", {UpTo(0)}, {}, {{0, 100, 0}, {0, 0, 0}}, {}},
        {"push_up_to_inside_a_step", {Push(), Step(50), UpTo(40)}, {0}, {{0, 100, 50}, {0, 50, 20}, {0, 20, 0}}, {}},
        {"pop_reports_the_parents_reached", {Push(), Step(100), Push(), Step(60), Pop(), Pop()}, {0, 60, 100},
         {{0, 100, 100}}, {}},
        {"pop_of_root_does_nothing", {Pop(), Pop()}, {}, {{0, 100, 0}}, {}},
        {"pop_without_change_is_throttled", {Push(), Step(0.1), Pop()}, {0}, {{0, 100, 0.1}}, {}},
        {"pop_after_interval_reports", {Push(), Step(0.1), Wait(51), Pop()}, {0, 0}, {{0, 100, 0.1}}, {}},
        {"throttle_waits_for_more_than_the_interval",
         {Push(), Step(0.1), Step(0.2), Wait(50), Step(0.3), Wait(1), Step(0.4)}, {0, 0},
         {{0, 100, 0.4}, {0.3, 0.4, 0.3}}, {}},
        {"halves_round_up", {Push(), Step(0.5), Step(1.49), Step(2)}, {0, 1}, {{0, 100, 2}, {1.49, 2, 1.49}}, {}},
        {"nan_position_reports_0", {Push(), Step(50), Step(NAN), Step(60)}, {0, 50, 0}, {}, {}},
        {"beyond_100_reports_100", {Push(), Step(250), Step(300)}, {0, 100}, {{0, 100, 300}, {250, 300, 250}}, {}},
        {"below_0_reports_0", {Push(), Step(-20), Wait(51), Step(10)}, {0, 0}, {{0, 100, 10}, {-20, 10, -20}}, {}},
        {"same_text_reports_once", {Text("a"), Text("a"), Text("b"), Text("a")}, {}, {{0, 100, 0}}, {"a", "b", "a"}},
        {"lock_hides_deeper_texts_until_its_level_pops",
         {Push(), Lock(), Push(), Text("a"), Pop(), Text("b"), Push(), Text("c"), Pop(), Pop(), Push(), Push(),
          Text("d")},
         {0}, {}, {"b", "d"}},
        {"unlock_from_deeper_level_does_nothing",
         {Push(), Lock(), Push(), Unlock(), Text("a"), Pop(), Unlock(), Push(), Text("b")}, {0}, {}, {"b"}},
        {"second_lock_keeps_the_first", {Lock(), Push(), Lock(), Push(), Text("a"), Pop(), Text("b")}, {0}, {}, {}},
        {"hidden_text_is_reported_when_set_again_unlocked", {Lock(), Push(), Text("a"), Pop(), Text("a")}, {0}, {},
         {"a"}},
    };
}

void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgressSequence : public ProgressFixture, public testing::TestWithParam<SequenceCase>
{
};

TEST_P(ProgressSequence, ReportsAndSpans)
{
    for (const Op& op : GetParam().ops)
        Apply(*progress, op);
    EXPECT_EQ(reports.percents, GetParam().expectedPercents);
    if (!GetParam().expectedSpans.empty())
    {
        EXPECT_EQ(SpansOf(*progress), GetParam().expectedSpans);
    }
    EXPECT_EQ(reports.texts, GetParam().expectedTexts);
}

// The case name becomes part of the test name, so it must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Progress, ProgressSequence, testing::ValuesIn(Sequences()),
                         [](const auto& info) { return std::string(info.param.name); });

class Progress : public ProgressFixture, public testing::Test
{
};

// StepTo needs a parent to move and a child to receive the range, hence at least two levels. The
// check has to come before any change, as the root is expected to be untouched afterwards.
TEST_F(Progress, StepToWithOnlyTheRootFailsTheAssertion)
{
    try
    {
        progress->StepTo(10);
        FAIL() << "no assertion";
    }
    catch (const TvkException& e)
    {
        const wxString message = e.GetMessage();
        // Prefix and suffix are compared separately so that the line number between them may
        // change.
        EXPECT_TRUE(message.StartsWith(
            wxString::FromUTF8("声明失败: components/TvkMultiLevelProgress/TvkMultiLevelProgress.cpp，行 ")))
            << message;
        EXPECT_TRUE(message.EndsWith(":\nm_Levels.size() >= 2")) << message;
    }
    EXPECT_EQ(SpansOf(*progress), (std::vector<Span>{{0, 100, 0}}));
}

// A lock suppresses the report but not the storing: the deeper level still holds its text, while
// the callback saw just the one set before the lock.
TEST_F(Progress, TextGoesToTheTopLevelAndCarriesItsLine)
{
    progress->Push();
    progress->DoSetText("12 steps", 1);
    progress->LockText();
    progress->Push();
    progress->SetText("hidden");
    EXPECT_EQ(progress->GetLevels()[1].text, "12 steps");
    EXPECT_EQ(progress->GetLevels()[2].text, "hidden");
    EXPECT_EQ(reports.texts, std::vector<std::string>{"12 steps"});
    EXPECT_EQ(reports.lines, std::vector<int>{1});
}

TEST_F(Progress, ResetKeepsTheAbortUnlessAsked)
{
    progress->Push();
    progress->Abort();
    progress->Reset(false);
    EXPECT_EQ(SpansOf(*progress), (std::vector<Span>{{0, 100, 0}}));
    EXPECT_THROW(progress->CheckAbort(true), TvkAbort);
    // The throw above used up the abort, so a new one is needed to show that Reset(true) clears
    // it.
    progress->Abort();
    progress->Reset(true);
    EXPECT_NO_THROW(progress->CheckAbort(true));
}

// The clock stands still here, so the second 0 and the second "a" would be suppressed as repeats
// if Reset kept the last reported values.
TEST_F(Progress, ResetForgetsTheLastReports)
{
    progress->Push();
    progress->StepTo(10);
    progress->SetText("a");
    progress->Reset(true);
    progress->Push();
    progress->StepTo(10);
    progress->SetText("a");
    EXPECT_EQ(reports.percents, (std::vector<int>{0, 0}));
    EXPECT_EQ(reports.texts, (std::vector<std::string>{"a", "a"}));
}

TEST_F(Progress, UnforcedCheckThrowsOnlyWhenDueAndOnce)
{
    progress->Abort();
    FakeProgressClock::Advance(51);
    EXPECT_THROW(progress->CheckAbort(), TvkAbort);
    progress->Abort();
    EXPECT_NO_THROW(progress->CheckAbort()); // the check just above was the last one
    FakeProgressClock::Advance(50);
    EXPECT_NO_THROW(progress->CheckAbort());
    FakeProgressClock::Advance(1);
    EXPECT_THROW(progress->CheckAbort(), TvkAbort);
    // This check is due again but finds nothing to throw, because the previous throw cleared the
    // abort.
    FakeProgressClock::Advance(51);
    EXPECT_NO_THROW(progress->CheckAbort());
}

// If the forced check moved the time stamp, no ticks would have passed by the unforced one, and it
// would not be due.
TEST_F(Progress, ForcedCheckDoesNotMoveTheTimeStamp)
{
    FakeProgressClock::Advance(51);
    progress->CheckAbort(true);
    progress->Abort();
    EXPECT_THROW(progress->CheckAbort(), TvkAbort);
}

TEST_F(Progress, AbortedStepNeitherReportsNorMoves)
{
    progress->Push();
    progress->StepTo(10);
    progress->Abort();
    // The step is due because its start, 10, differs from the reported 0. The abort check runs
    // before the report and before the levels change, so the same step can be repeated once the
    // throw has cleared the abort.
    EXPECT_THROW(progress->StepTo(20), TvkAbort);
    EXPECT_EQ(reports.percents, std::vector<int>{0});
    EXPECT_EQ(SpansOf(*progress), (std::vector<Span>{{0, 100, 10}, {0, 10, 0}}));
    progress->StepTo(20);
    EXPECT_EQ(reports.percents, (std::vector<int>{0, 10}));
}

TEST_F(Progress, StepThatIsNotDueLeavesTheAbortPending)
{
    progress->Push();
    progress->StepTo(0.1);
    progress->Abort();
    // The step starts at 0.1, which rounds to the 0 already reported, and no time has passed.
    // Without a due report there is no abort check either.
    EXPECT_NO_THROW(progress->StepTo(0.2));
    EXPECT_THROW(progress->CheckAbort(true), TvkAbort);
}

TEST_F(Progress, ReportsPumpMessagesUnlessSwitchedOff)
{
    progress->Push();
    progress->StepTo(10);
    EXPECT_EQ(FakeProgressClock::Pumps(), 2); // the forced check, then after the report
    // Pop has a new percent to report, 10 after 0, yet pumps no messages.
    progress->Pop();
    EXPECT_EQ(FakeProgressClock::Pumps(), 2);
    progress->SetPumpMessages(false);
    progress->Push();
    FakeProgressClock::Advance(51);
    progress->StepTo(50);
    progress->CheckAbort(true);
    EXPECT_EQ(FakeProgressClock::Pumps(), 2);
}

TEST_F(Progress, CallbackFailurePassesStepButNotPop)
{
    progress->SetPercentCallback([](void*, TvkMultiLevelProgress*, int) { throw std::runtime_error("display gone"); },
                                 nullptr);
    progress->Push();
    EXPECT_THROW(progress->StepTo(50), std::runtime_error);
    progress->Push();
    // Makes the report in Pop due, so that the failing callback really is called.
    FakeProgressClock::Advance(51);
    // Pop has to swallow the exception and still remove its level, leaving two of three.
    // TvkProgressLevelScope pops when it goes out of scope, possibly while another exception is
    // unwinding the stack.
    EXPECT_NO_THROW(progress->Pop());
    EXPECT_EQ(progress->GetLevels().size(), 2u);
}

// The wait function takes no arguments, so its counter and the flag live at namespace scope, and
// the test must reset both before use.
int g_PausedWaits = 0;
std::atomic<bool> g_Paused{false};

// Each wait lets more than a report interval pass; the third one ends the pause.
void WaitThreeTimes()
{
    FakeProgressClock::Advance(51);
    if (++g_PausedWaits == 3)
        g_Paused = false;
}

TEST_F(Progress, PausedCheckWaitsAndKeepsPumping)
{
    g_PausedWaits = 0;
    g_Paused = true;
    FakeProgressClock::SetPauseWait(&WaitThreeTimes);
    progress->SetPauseFlag(&g_Paused);
    EXPECT_EQ(progress->GetPauseFlag(), &g_Paused);
    progress->CheckAbort(true);
    EXPECT_EQ(g_PausedWaits, 3);
    EXPECT_EQ(FakeProgressClock::Pumps(), 4); // the forced check and one per due check while paused
}

struct IntervalCase
{
    std::int64_t frequency;
    std::int64_t intervalTicks;
};

// Builds its own clock instead of using ProgressFixture, because the frequency differs per case
// and must be set before the progress object is created.
class ProgressInterval : public testing::TestWithParam<IntervalCase>
{
};

TEST_P(ProgressInterval, IsFiftyMillisecondsOfTimerTicks)
{
    FakeProgressClock clock(GetParam().frequency);
    TvkMultiLevelProgress progress;
    progress.Abort();
    FakeProgressClock::Advance(GetParam().intervalTicks);
    EXPECT_THROW(progress.CheckAbort(), TvkAbort); // the time stamp starts at 0
    progress.Abort();
    // Exactly one interval is not enough and one more tick is, which pins the interval to the
    // tick.
    FakeProgressClock::Advance(GetParam().intervalTicks);
    EXPECT_NO_THROW(progress.CheckAbort());
    FakeProgressClock::Advance(1);
    EXPECT_THROW(progress.CheckAbort(), TvkAbort);
}

// The middle case fixes the rounding: 3579545 ticks per second are 3579.545 per millisecond,
// rounded up to 3580 before multiplying by 50, which gives 179000 rather than about 178977.
INSTANTIATE_TEST_SUITE_P(Progress, ProgressInterval,
                         testing::Values(IntervalCase{1000, 50}, IntervalCase{3579545, 50 * 3580},
                                         IntervalCase{1000000000, 50000000}));

struct ScopeCase
{
    int count;
    double step;
    std::vector<int> percents;
};

class ProgressLevelScope : public testing::TestWithParam<ScopeCase>
{
};

TEST_P(ProgressLevelScope, StepsThroughTheItemsAndPops)
{
    FakeProgressClock clock;
    TvkMultiLevelProgress progress;
    Reports reports;
    // The block ends the scope object's life, so its Pop and the final report have happened before
    // the expectations below.
    progress.SetPercentCallback(&Reports::OnPercent, &reports);
    {
        TvkProgressLevelScope scope(&progress, GetParam().count);
        EXPECT_DOUBLE_EQ(scope.GetStep(), GetParam().step);
        EXPECT_EQ(progress.GetLevels().size(), 2u);
        for (int i = 0; i < GetParam().count; ++i)
            scope.StepToItem(i);
    }
    EXPECT_EQ(progress.GetLevels().size(), 1u);
    EXPECT_EQ(reports.percents, GetParam().percents);
}

// With three items the steps start at 0, 33.3 and 66.7, reported as 0, 33 and 67, and the closing
// Pop adds 100. A count of zero or less gives a step of 100 instead of a division by zero; no item
// is stepped to, so the single 0 comes from the Pop.
INSTANTIATE_TEST_SUITE_P(Progress, ProgressLevelScope,
                         testing::Values(ScopeCase{0, 100, {0}}, ScopeCase{-1, 100, {0}},
                                         ScopeCase{3, 100.0 / 3, {0, 33, 67, 100}},
                                         ScopeCase{4, 25, {0, 25, 50, 75, 100}}));

// Lets callers use the scope without a progress object: construction, stepping and the destructor
// at the end of the test must all cope with null.
TEST(ProgressLevelScopeWithoutProgress, DoesNothing)
{
    TvkProgressLevelScope scope(nullptr, 5);
    EXPECT_NO_THROW(scope.StepToItem(0));
}
}
