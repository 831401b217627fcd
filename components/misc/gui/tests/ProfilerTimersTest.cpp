// The profiler's timers: time texts, nesting, unmatched stops, lap times, threads and sections.
#include "TvkProfilerTimers.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct SecondsCase
{
    double seconds;
    const char* text;
};

class FormatSecondsTest : public testing::TestWithParam<SecondsCase>
{
};

TEST_P(FormatSecondsTest, PicksTheUnitThatKeepsTheNumberAboveOne)
{
    EXPECT_EQ(FormatSeconds(GetParam().seconds).ToStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Units, FormatSecondsTest,
                         testing::Values(SecondsCase{2.5, "2.50  s"}, SecondsCase{1, "1.00  s"},
                                         SecondsCase{0.0125, "12.50 ms"}, SecondsCase{0.0000025, "2.50 us"},
                                         SecondsCase{0.0000004, "400.00 ns"}, SecondsCase{0, "0.00 ns"}));

// Timers whose lines are kept, each as it was written.
class ProfilerTimersTest : public testing::Test
{
protected:
    std::vector<std::string> lines;
    TvkProfilerTimers timers{[this](const wxString& line) { lines.push_back(line.utf8_string()); }};
};

// Whether a line is a stopped timer's: indent, digits, a point and two digits, the unit
// (" s", "ms", "us" or "ns"), blanks up to the padding, then ": name (place)" and the line end.
// A plain scan: g++'s std::regex trips its own uninitialised-use warning under the sanitizers.
bool IsTimeLine(const std::string& line, const std::string& indent, const std::string& name,
                const std::string& place)
{
    const auto isDigit = [&](std::size_t at) { return at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])); };
    if (line.compare(0, indent.size(), indent) != 0)
        return false;
    std::size_t at = indent.size();
    const std::size_t integerStart = at;
    while (isDigit(at))
        ++at;
    if (at == integerStart || at >= line.size() || line[at] != '.' || !isDigit(at + 1) || !isDigit(at + 2))
        return false;
    at += 3;
    const std::string unit = line.substr(at, 3);
    if (unit != "  s" && unit != " ms" && unit != " us" && unit != " ns")
        return false;
    at += 3;
    while (at < line.size() && line[at] == ' ')
        ++at;
    return line.substr(at) == ": " + name + " (" + place + ")\n";
}

TEST_F(ProfilerTimersTest, NestedTimersIndentTheInnerLinesTwoBlanksMore)
{
    timers.StartTimer();
    timers.StartTimer();
    timers.StopTimer(wxString("inner"), "a.cpp", 20, true);
    timers.StopTimer(wxString("outer"), "a.cpp", 30, true);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "------\n");
    EXPECT_EQ(lines[1], "  ------\n");
    EXPECT_TRUE(IsTimeLine(lines[2], "  ", "inner", "a.cpp:20")) << lines[2];
    EXPECT_TRUE(IsTimeLine(lines[3], "", "outer", "a.cpp:30")) << lines[3];
    // The time text is padded to 15 characters before the colon.
    EXPECT_EQ(lines[3].find(':'), 15u) << lines[3];
}

TEST_F(ProfilerTimersTest, StopWithoutStartWritesTheNestingErrorOnALineOfItsOwn)
{
    timers.StopTimer(wxString("alone"), "b.cpp", 1, true);
    timers.StartTimer();
    timers.StopTimer(wxString("paired"), "b.cpp", 2, true);
    timers.StopTimer(wxString("extra"), "b.cpp", 3, true);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "嵌套错误!\n");
    EXPECT_TRUE(IsTimeLine(lines[2], "", "paired", "b.cpp:2")) << lines[2];
    EXPECT_EQ(lines[3], "嵌套错误!\n");
}

TEST_F(ProfilerTimersTest, LapTimesKeepTheTimerRunning)
{
    timers.StartTimer();
    timers.StopTimer(wxString("lap 1"), "c.cpp", 1, false);
    timers.StopTimer(wxString("lap 2"), "c.cpp", 2, false);
    timers.StopTimer(wxString("end"), "c.cpp", 3, true);
    timers.StopTimer(wxString("after"), "c.cpp", 4, true);
    ASSERT_EQ(lines.size(), 5u);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(!lines[i].empty() && std::isdigit(static_cast<unsigned char>(lines[i][0]))) << lines[i];
    EXPECT_EQ(lines[4], "嵌套错误!\n");
}

TEST_F(ProfilerTimersTest, EightBitNamesAreReadAsLocalText)
{
    timers.StartTimer();
    // "测试" in the legacy code page, which is not UTF-8.
    timers.StopTimer("\xb2\xe2\xca\xd4", "d.cpp", 7, true);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(IsTimeLine(lines[1], "", "测试", "d.cpp:7")) << lines[1];
}

TEST_F(ProfilerTimersTest, SectionsCloseUnderThePlaceTheyOpenedAt)
{
    SetProfilerHook(&timers);
    {
        const TvkProfilerScope outer("StitchProject", "e.cpp", 10);
        const TvkProfilerScope inner("Blend", "e.cpp", 20);
    }
    SetProfilerHook(nullptr);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(IsTimeLine(lines[2], "  ", "Blend", "e.cpp:20")) << lines[2];
    EXPECT_TRUE(IsTimeLine(lines[3], "", "StitchProject", "e.cpp:10")) << lines[3];
}

// Two threads take turns, ordered by a barrier: each change of the writing thread is named
// by the kernel's id of the thread that writes next.
TEST_F(ProfilerTimersTest, ThreadChangesAreNamed)
{
    std::barrier turn(2);
    int first = 0, second = 0;
    std::thread one([&] {
        first = CurrentThreadId();
        timers.StartTimer();
        turn.arrive_and_wait();
        turn.arrive_and_wait();
        timers.StopTimer(wxString("one"), "f.cpp", 1, true);
    });
    std::thread two([&] {
        second = CurrentThreadId();
        turn.arrive_and_wait();
        timers.StartTimer();
        timers.StopTimer(wxString("two"), "f.cpp", 2, true);
        turn.arrive_and_wait();
    });
    one.join();
    two.join();
    ASSERT_NE(first, second);
    ASSERT_NE(first, CurrentThreadId());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "[Thread " + std::to_string(first) + "]\n");
    EXPECT_EQ(lines[1], "------\n");
    EXPECT_EQ(lines[2], "[Thread " + std::to_string(second) + "]\n");
    EXPECT_EQ(lines[3], "------\n");
    EXPECT_TRUE(IsTimeLine(lines[4], "", "two", "f.cpp:2")) << lines[4];
    EXPECT_EQ(lines[5], "[Thread " + std::to_string(first) + "]\n");
    EXPECT_TRUE(IsTimeLine(lines[6], "", "one", "f.cpp:1")) << lines[6];
}
}
