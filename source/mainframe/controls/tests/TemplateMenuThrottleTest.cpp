// The template submenu is rebuilt at most once per interval, read from an injected clock.
#include "TorxTemplateMenuThrottle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
struct Highlight
{
    std::uint64_t now;
    bool rebuilds;
};

TEST(TemplateMenuThrottleTest, RebuildsWhenNeverRebuiltOrTheIntervalHasPassed)
{
    const std::vector<Highlight> highlights = {
        {0, true},      // never rebuilt: even at the clock's zero
        {0, false},     {10000, false}, {10001, true}, // exactly the interval counts
        {20001, false}, {20002, true},  {20003, false},
        {5, false},     // a clock behind the noted time rebuilds nothing and notes nothing
        {30002, false}, {30003, true},
    };
    std::uint64_t now = 0;
    TorxTemplateMenuThrottle throttle([&now] { return now; });
    for (const Highlight& highlight : highlights)
    {
        now = highlight.now;
        EXPECT_EQ(throttle.ShouldRebuild(), highlight.rebuilds) << "at " << highlight.now;
    }
}

TEST(TemplateMenuThrottleTest, FirstHighlightRebuildsAtAnyTime)
{
    for (std::uint64_t start : {std::uint64_t(0), std::uint64_t(1), std::uint64_t(10001), ~std::uint64_t(0)})
    {
        TorxTemplateMenuThrottle throttle([start] { return start; });
        EXPECT_TRUE(throttle.ShouldRebuild()) << start;
        EXPECT_FALSE(throttle.ShouldRebuild()) << start;
    }
}

TEST(TemplateMenuThrottleTest, DefaultClockRebuildsAtTheFirstHighlight)
{
    // Whatever the real clock reads: the interval itself is checked with the injected clock
    // above, so that no result here depends on how long the test takes.
    TorxTemplateMenuThrottle throttle;
    EXPECT_TRUE(throttle.ShouldRebuild());
}
}
