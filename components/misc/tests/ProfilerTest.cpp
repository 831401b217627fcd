// Profiler sections: what an installed hook sees, and that no hook means no calls; the
// stopwatch.
#include "ThrownMessage.h"
#include "TvkProfiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Checks that profiler scopes report to the installed hook and that a stopwatch adds up its runs.
// A scope enters when constructed and leaves when destroyed, so the blocks in the tests decide
// when each event happens, and this hook writes the events down as text in order. The hook is
// shared by the whole process; the fixture removes it after each test, since it points to a local
// of that test.
class RecordingHook : public TvkProfilerHook
{
public:
    void Enter(const char* name, const char* file, int line) override
    {
        events.push_back(std::string("enter ") + name + " " + file + ":" + std::to_string(line));
    }
    void Leave(const char* name) override { events.push_back(std::string("leave ") + name); }

    std::vector<std::string> events;
};

class Profiler : public testing::Test
{
protected:
    void TearDown() override { SetProfilerHook(nullptr); }
};

TEST_F(Profiler, NestedSectionsOpenAndCloseInOrder)
{
    RecordingHook hook;
    SetProfilerHook(&hook);
    {
        TvkProfilerScope outer("StitchProject", "a.cpp", 10);
        TvkProfilerScope inner("Blend", "a.cpp", 20);
    }
    // Locals are destroyed in reverse order, so the inner section leaves first.
    EXPECT_EQ(hook.events, (std::vector<std::string>{"enter StitchProject a.cpp:10", "enter Blend a.cpp:20",
                                                     "leave Blend", "leave StitchProject"}));
}

TEST_F(Profiler, SectionsWithoutAHookReachNoLaterHook)
{
    RecordingHook late;
    {
        TvkProfilerScope before("Write files", "b.cpp", 1);
        // Installed while the section is open: a leave without its enter must not arrive.
        SetProfilerHook(&late);
    }
    EXPECT_TRUE(late.events.empty());
}

TEST_F(Profiler, ASectionClosesAtTheHookItOpenedAt)
{
    RecordingHook first;
    RecordingHook second;
    SetProfilerHook(&first);
    {
        TvkProfilerScope section("StitchLayers", "c.cpp", 5);
        // The section is still open, so its leave has to go to the first hook although the second
        // is now installed.
        SetProfilerHook(&second);
    }
    EXPECT_EQ(first.events, (std::vector<std::string>{"enter StitchLayers c.cpp:5", "leave StitchLayers"}));
    EXPECT_TRUE(second.events.empty());
}

TEST(Stopwatch, AddsUpEachRunAndRefusesCallsOutOfTurn)
{
    TvkStopwatch watch;
    EXPECT_EQ(MessageOf([&] { watch.Stop(); }), "声明失败: components\\misc\\TvkProfiler，行 66:\nm_Running");
    EXPECT_EQ(watch.GetAccumulatedTicks(), 0);

    const std::int64_t before = ReadProfilerCounter();
    watch.Start();
    EXPECT_TRUE(watch.IsRunning());
    EXPECT_EQ(MessageOf([&] { watch.Start(); }), "声明失败: components\\misc\\TvkProfiler，行 57:\n!m_Running");
    watch.Stop();
    const std::int64_t first = watch.GetAccumulatedTicks();
    EXPECT_GE(first, 0);
    // The run lies within the span from before to now, so it can't be longer.
    EXPECT_LE(first, ReadProfilerCounter() - before);

    watch.Start();
    watch.Stop();
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_GE(watch.GetAccumulatedTicks(), first);
    // Both runs lie in this span without overlapping, so even their sum fits.
    EXPECT_LE(watch.GetAccumulatedTicks(), ReadProfilerCounter() - before);
    // The ticks are nanoseconds.
    EXPECT_DOUBLE_EQ(watch.GetAccumulatedSeconds(), watch.GetAccumulatedTicks() / 1e9);
}
}
