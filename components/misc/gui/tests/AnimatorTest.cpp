// The easing curve against numpy, and the animator's groups stepped on a clock the test sets.
#include "GuiTestMain.h"
#include "OutsideProgram.h"
#include "TvkAnimator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Checks the easing curve first as a plain function, then as a fraction of a group's time, and
// then the animator that applies it to keyed values. No test waits for real time: the animator
// reads this variable through TestClock, so a test moves it and calls Step by hand. Each step's
// callbacks land in the fixture's delivered list, which the tests compare with values worked out
// from the curve. GetValue reads a key's value between steps, and its flag also takes the entry
// out.
std::int64_t g_Now = 0;
std::int64_t TestClock()
{
    return g_Now;
}

struct Delivery
{
    int key;
    double value;
};

// Owns the animator under test and records what it delivers. SetUp resets the clock because g_Now
// outlives each test, and builds the animator there, after the display check, not in a
// constructor.
class AnimatorTest : public testing::Test
{
protected:
    // The animator ticks on a toolkit timer, which needs the toolkit started.
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        g_Now = 1000;
        owned = std::make_unique<TvkAnimator<int>>(&TestClock);
        owned->SetCallback(&Record, this);
    }

    // The callback is a plain function pointer, so the fixture travels through userData. The
    // delivery is recorded before duringStep runs, so a hook that changes the animator can't alter
    // what was already noted.
    static void Record(void* userData, const int* key, double value)
    {
        auto* test = static_cast<AnimatorTest*>(userData);
        test->delivered.push_back({*key, value});
        if (test->duringStep)
            test->duringStep(*key);
    }

    std::unique_ptr<TvkAnimator<int>> owned;
    TvkAnimator<int>& animator() { return *owned; }
    std::vector<Delivery> delivered;
    // When set, runs inside Step for each delivered key, letting a test change the animator while
    // it is iterating.
    std::function<void(int key)> duringStep;
};

// The area under the speed curve is g = a/2 + (b - a) + (1 - b)/2, and results are divided by it
// so the curve ends at 1. With a = b = 0.3, g is 0.5, which gives t * t / 0.3 before 0.3 and 1 -
// (1 - t)^2 / 0.7 after it.
TEST(EaseInOut, TakesTheValuesOfItsDefinition)
{
    const struct
    {
        double t, a, b, expected;
    } cases[] = {
        {0, 0.3, 0.3, 0},
        {0.3, 0.3, 0.3, 0.3},
        {0.5, 0.3, 0.3, 1 - 0.25 / 0.7},
        {1, 0.3, 0.3, 1},
        {0.1, 0.3, 0.3, 0.01 / 0.3},
        // Constant speed between a and b: g = 0.1 + 0.6 + 0.1.
        {0.5, 0.2, 0.8, (0.1 + 0.3) / 0.8},
        {0.1, 0.2, 0.8, 0.01 * 2.5 / 0.8},
        {0.9, 0.2, 0.8, (0.8 - 0.01 * 2.5) / 0.8},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(EaseInOut(c.t, c.a, c.b), c.expected, 1e-15) << c.t << " " << c.a << " " << c.b;
}

TEST(EaseInOut, IsContinuousWhereTheEaseInEnds)
{
    EXPECT_NEAR(EaseInOut(0.3 - 1e-9, 0.3, 0.3), 0.3, 1e-8);
    EXPECT_NEAR(EaseInOut(0.3 + 1e-9, 0.3, 0.3), 0.3, 1e-8);
}

TEST(EaseInOut, SweepAgreesWithNumpy)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    // Seventeen significant digits carry a double through text unchanged, so the tolerance covers
    // only differences in arithmetic.
    const std::optional<std::string> output = oracle::RunPython(
        "import numpy as np\n"
        "t = np.linspace(0.0, 1.0, 1001)\n"
        "y = np.where(t < 0.3, t * t / 0.3, 1.0 - (1.0 - t) ** 2 / 0.7)\n"
        "print('\\n'.join('%.17g %.17g' % p for p in zip(t, y)))\n",
        "");
    ASSERT_TRUE(output);
    std::istringstream lines(*output);
    int count = 0;
    for (double t, y; lines >> t >> y; ++count)
        EXPECT_NEAR(EaseInOut(t, 0.3, 0.3), y, 1e-14) << t;
    // The reading loop stops silently at the first line it can't parse, so without this count a
    // short or broken output would pass.
    EXPECT_EQ(count, 1001);
}

TEST(EasedAnimationFraction, IsZeroBeforeAndOneAfterTheGroup)
{
    const TvkAnimationTiming timing{100, 1100};
    const struct
    {
        std::int64_t now;
        double expected;
    } cases[] = {
        {-5000, 0}, {100, 0}, {600, 1 - 0.25 / 0.7}, {400, 0.3}, {1100, 1}, {99999, 1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(GetEasedAnimationFraction(timing, c.now), c.expected, 1e-15) << c.now;
    // Differences of large clock readings keep their precision.
    const std::int64_t late = std::int64_t{1} << 52;
    // Subtracting as integers first gives exactly 500 of 1000, hence the same 0.642857 as at a
    // small clock reading.
    EXPECT_NEAR(GetEasedAnimationFraction(TvkAnimationTiming{late, late + 1000}, late + 500), 1 - 0.25 / 0.7, 1e-15);
}

TEST_F(AnimatorTest, AddingAKeyHalfWayContinuesFromTheShownValue)
{
    animator().AddGroup(0, 1000).Add(7, 0, 100);
    g_Now += 500;
    const double shown = 100 * (1 - 0.25 / 0.7);
    // Key 7 is still held by the first group, so the given start of -1 is ignored and the new
    // entry starts from the shown 64.2857. The key moves to the new group, leaving the old one
    // empty until the next Step removes it.
    animator().AddGroup(0, 500).Add(7, -1, 300);

    double current = -1;
    double target = -1;
    ASSERT_TRUE(animator().GetValue(7, false, current, target));
    EXPECT_NEAR(current, shown, 1e-12);
    EXPECT_EQ(target, 300);
    animator().Step();
    EXPECT_TRUE(delivered.empty()) << "the first group lost its entry and the second has not begun";
    EXPECT_EQ(animator().GetGroupCount(), 1);
    g_Now += 500;
    animator().Step();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].value, 300);
    EXPECT_EQ(animator().GetGroupCount(), 0);
}

// Retarget keeps the entry's timing and solves for a new start, so that from + (target - from) * x
// equals the wanted current value. That gives from = (current - x * target) / (1 - x); at 700 ms,
// x is 0.871429 and the start becomes about -577.78.
TEST_F(AnimatorTest, RetargetShowsTheValueNowAndEndsAtTheTarget)
{
    const std::int64_t start = g_Now;
    for (const int elapsed : {0, 408, 700})
    {
        // The previous round ended by removing key 1, so Add takes 40 as its start again instead
        // of continuing from a shown value.
        g_Now = start;
        animator().AddGroup(0, 1000).Add(1, 40, 60);
        g_Now = start + elapsed;
        const double x = GetEasedAnimationFraction(TvkAnimationTiming{start, start + 1000}, g_Now);
        animator().Retarget(1, 100, 200);
        double current = 0;
        double target = 0;
        ASSERT_TRUE(animator().GetValue(1, false, current, target));
        EXPECT_NEAR(current, 100, 1e-9) << elapsed;
        EXPECT_EQ(target, 200);
        // At the group's start the fraction is 0, so turning the clock back makes GetValue return
        // the start value itself.
        g_Now = start;
        ASSERT_TRUE(animator().GetValue(1, true, current, target));
        EXPECT_NEAR(current, (100 - x * 200) / (1 - x), 1e-9) << "the from value, at " << elapsed;
    }
    // At progress 0.5 the from value is 0.
    EXPECT_NEAR((100 - 0.5 * 200) / (1 - 0.5), 0, 0);

    g_Now = start;
    animator().AddGroup(0, 100).Add(2, 0, 10);
    g_Now = start + 100;
    // At the end x is 1 and the formula for a new start would divide by zero, so the wanted 55 is
    // dropped for the target 80.
    animator().Retarget(2, 55, 80);
    double current = 0;
    double target = 0;
    ASSERT_TRUE(animator().GetValue(2, false, current, target));
    EXPECT_EQ(current, 80) << "an ended entry jumps to its new target";
    // A key in no group is accepted and ignored.
    animator().Retarget(99, 1, 2);
}

TEST_F(AnimatorTest, ZeroDurationDeliversTheFinalValueAtTheNextTick)
{
    animator().AddGroup(0, 0).Add(3, 0, 7);
    // The clock still equals the group's start, and a group delivers only once the clock has
    // passed it, even with no duration.
    animator().Step();
    EXPECT_TRUE(delivered.empty());
    g_Now += TvkAnimator<int>::kTickMilliseconds;
    animator().Step();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].key, 3);
    EXPECT_EQ(delivered[0].value, 7);
    EXPECT_EQ(animator().GetGroupCount(), 0);
}

TEST_F(AnimatorTest, DelayedGroupDeliversNothingBeforeItsStart)
{
    animator().AddGroup(100, 200).Add(4, 10, 20);
    // The last of these steps lands exactly on the start, 1100, which still delivers nothing.
    for (const int step : {0, 50, 50})
    {
        g_Now += step;
        animator().Step();
    }
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(animator().GetGroupCount(), 1);
    // Now 100 of the 200 ms have passed, so the eased fraction is 0.642857 and the value about
    // 16.43.
    g_Now += 100;
    animator().Step();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_NEAR(delivered[0].value, 10 + 10 * (1 - 0.25 / 0.7), 1e-12);
}

TEST_F(AnimatorTest, MissingKeyLeavesTheOutputsUntouched)
{
    animator().AddGroup(0, 100).Add(5, 1, 2);
    double current = 123;
    double target = 456;
    EXPECT_FALSE(animator().GetValue(6, true, current, target));
    EXPECT_EQ(current, 123);
    EXPECT_EQ(target, 456);
    EXPECT_TRUE(animator().GetValue(5, true, current, target));
    EXPECT_FALSE(animator().GetValue(5, false, current, target)) << "removed";
}

TEST_F(AnimatorTest, CallbackMayAddGroupsAndEraseEntriesMidStep)
{
    TvkAnimationGroup<int>& group = animator().AddGroup(0, 100);
    for (const int key : {1, 2, 3, 4})
        group.Add(key, 0, 10);
    // While key 1 is being delivered, this removes key 2 and moves key 3 to another group, both
    // still due in the running step. Step must therefore cope with its group's entries shrinking
    // and with groups being added.
    duringStep = [this](int key) {
        if (key != 1)
            return;
        double current = 0;
        double target = 0;
        EXPECT_TRUE(animator().GetValue(2, true, current, target));
        animator().AddGroup(0, 100).Add(3, current, 50); // takes key 3 over
        animator().AddGroup(0, 0).Add(9, 0, 1);
    };
    g_Now += 100;
    animator().Step();
    duringStep = nullptr;
    std::vector<int> keys;
    for (const Delivery& delivery : delivered)
        keys.push_back(delivery.key);
    EXPECT_EQ(keys, (std::vector<int>{1, 4})) << "erased entries are not delivered, new groups wait";
    EXPECT_EQ(animator().GetGroupCount(), 2);

    delivered.clear();
    g_Now += 100;
    animator().Step();
    keys.clear();
    for (const Delivery& delivery : delivered)
        keys.push_back(delivery.key);
    // Both new groups began at the previous step's clock reading, so they are delivered now, in
    // the order they were added.
    EXPECT_EQ(keys, (std::vector<int>{3, 9}));
    EXPECT_EQ(animator().GetGroupCount(), 0);
}

TEST_F(AnimatorTest, KeysChangeInPlaceOrDrop)
{
    TvkAnimationGroup<int>& group = animator().AddGroup(0, 100);
    for (const int key : {1, 2, 3})
        group.Add(key, 0, key);
    // The function edits each key in place, and returning false drops the entry: 1 becomes 11, 2
    // becomes 12 and goes, 3 becomes 13 with its target kept.
    animator().ChangeKeys([](int& key) {
        key += 10;
        return key != 12;
    });
    double current = 0;
    double target = 0;
    EXPECT_FALSE(animator().GetValue(1, false, current, target));
    EXPECT_FALSE(animator().GetValue(12, false, current, target));
    ASSERT_TRUE(animator().GetValue(13, false, current, target));
    EXPECT_EQ(target, 3);
    EXPECT_EQ(group.GetEntryCount(), 2);
}

TEST_F(AnimatorTest, TimerEventStepsAndEmptyGroupsGo)
{
    animator().AddGroup(0, 100);
    animator().AddGroup(0, 100).Add(8, 0, 4);
    g_Now += 100;
    // The timer is never started; it only lends its id to the event, by which the animator's
    // handler is found.
    wxTimer source(&animator(), TvkAnimator<int>::kTimerId);
    wxTimerEvent tick(source);
    animator().ProcessEvent(tick);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].value, 4);
    EXPECT_EQ(animator().GetGroupCount(), 0);
}
}
