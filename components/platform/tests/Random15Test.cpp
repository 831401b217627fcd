// The 15-bit generator: its sequence, restarts, and one sequence per thread.
#include "Random15.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Compares the numbers that Draw collects from platform::NextRandom15 with fixed sequences for the
// starts 1 and 12345, on one thread, across threads and around a scoped start.
std::vector<int> Draw(int count)
{
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i)
        numbers.push_back(platform::NextRandom15());
    return numbers;
}

const std::vector<int> kFromOne = {41, 18467, 6334, 26500, 19169};

TEST(Random15, StartOneGivesTheKnownSequence)
{
    platform::SetRandomStart(1);
    EXPECT_EQ(Draw(5), kFromOne);
    platform::SetRandomStart(12345);
    EXPECT_EQ(Draw(3), (std::vector<int>{7584, 19164, 25795}));
}

TEST(Random15, EveryNewThreadStartsAtOne)
{
    platform::SetRandomStart(12345);
    std::vector<int> inThread;
    std::thread([&] { inThread = Draw(5); }).join();
    EXPECT_EQ(inThread, kFromOne);
    // 7584 is the first number after the start 12345, so the other thread's five draws did not
    // advance this thread's sequence.
    EXPECT_EQ(platform::NextRandom15(), 7584);
}

TEST(Random15, AScopedStartLeavesTheSequenceWhereItWas)
{
    platform::SetRandomStart(1);
    EXPECT_EQ(platform::NextRandom15(), kFromOne[0]);
    {
        const platform::ScopedRandomStart scoped(12345);
        EXPECT_EQ(Draw(2), (std::vector<int>{7584, 19164}));
    }
    // One number was drawn before the scope, so 18467 comes next; the two scoped draws do not
    // count.
    EXPECT_EQ(Draw(4), std::vector<int>(kFromOne.begin() + 1, kFromOne.end()));
}
}
