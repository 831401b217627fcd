// Profiler sections: what an installed hook sees, and that no hook means no calls.
#include "TvkProfiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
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
    EXPECT_EQ(hook.events, (std::vector<std::string>{"enter StitchProject a.cpp:10", "enter Blend a.cpp:20",
                                                     "leave Blend", "leave StitchProject"}));
}

TEST_F(Profiler, SectionsWithoutAHookReachNoLaterHook)
{
    RecordingHook late;
    {
        TvkProfilerScope before("Write files", "b.cpp", 1);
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
        SetProfilerHook(&second);
    }
    EXPECT_EQ(first.events, (std::vector<std::string>{"enter StitchLayers c.cpp:5", "leave StitchLayers"}));
    EXPECT_TRUE(second.events.empty());
}
}
