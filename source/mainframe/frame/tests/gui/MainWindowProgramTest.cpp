// The built program started as a real process on the test display: its main window ends the
// process with 0 on Ctrl+Q over an unmodified project, checks the command line's files itself
// and opens in its stored place under a window manager; without a display the start fails with
// one line on standard error. The report (ProgramReport.h) is the latch.
#include "GuiTestMain.h"
#include "ProgramTestSupport.h"
#include "RowAExampleCopy.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using MainWindowProgramTest = ProgramTest;

TEST_F(MainWindowProgramTest, CtrlQOnAnUnmodifiedProjectEndsTheProgramWithZero)
{
    SKIP_WITHOUT_DISPLAY();
    if (oracle::FindOnPath("xdotool").empty())
        GTEST_SKIP() << "xdotool is missing (scripts/install-deps.sh installs it)";
    const ProgramRun run = RunProgram({}, "ready", [](const std::string& pid) {
        // Only the started program's window: other windows of the display may carry the name too.
        const oracle::Outcome focus =
            RunXdotool({"search", "--sync", "--all", "--pid", pid, "--name", "Orvex Pro", "windowfocus", "--sync"});
        EXPECT_EQ(focus.exitCode, 0) << focus.errorOutput;
        // Typed as a keyboard would, to the focused window: keys sent to the window itself fail
        // once the window is gone, and Ctrl+Q can close it before the key releases are sent.
        const oracle::Outcome keys = RunXdotool({"key", "ctrl+q"});
        EXPECT_EQ(keys.exitCode, 0) << keys.errorOutput;
    });
    // A fresh store keeps the splash on.
    EXPECT_EQ(run.lines, (std::vector<std::string>{"splash", "ready"}));
}

// The files of the command line are the window's: a missing one is told once, in one box, and
// no second attempt follows; an existing project opens (its name is in the window's title).
TEST_F(MainWindowProgramTest, CommandLineFilesAreCheckedAndOpenedOnce)
{
    SKIP_WITHOUT_DISPLAY();
    if (oracle::FindOnPath("xdotool").empty())
        GTEST_SKIP() << "xdotool is missing (scripts/install-deps.sh installs it)";
    std::filesystem::create_directory(m_Folder.Native("rowA"));
    oracle::CopyRowAExample(m_Folder.Native("rowA"));
    const std::string missing = m_Folder.Native("gone.jpg");
    const std::string warning = "文件通过命令行参数，但这个文件未被发现: " + missing;
    struct Case
    {
        std::string argument;
        std::vector<std::string> lines;  // what the report tells after the splash
        const char* title;  // a window of the program carrying this in its title
    };
    const Case cases[] = {
        {missing, {"ready", warning}, "^Orvex Pro$"},
        {m_Folder.Native("rowA/rowA.orp"), {"ready"}, "rowA"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.argument);
        const auto act = [&c](const std::string& pid) {
            const oracle::Outcome found = RunXdotool({"search", "--sync", "--all", "--pid", pid, "--name", c.title});
            EXPECT_EQ(found.exitCode, 0) << found.errorOutput;
            if (c.lines.size() > 1)
            {
                // The warning box takes Return, typed to the focused box as Ctrl+Q below is; the
                // window then runs on.
                const oracle::Outcome box = RunXdotool(
                    {"search", "--sync", "--all", "--pid", pid, "--name", "^Orvex Pro$", "windowfocus", "--sync"});
                EXPECT_EQ(box.exitCode, 0) << box.errorOutput;
                const oracle::Outcome keys = RunXdotool({"key", "Return"});
                EXPECT_EQ(keys.exitCode, 0) << keys.errorOutput;
            }
            const oracle::Outcome focus = RunXdotool(
                {"search", "--sync", "--all", "--pid", pid, "--name", " - Orvex Pro$", "windowfocus", "--sync"});
            EXPECT_EQ(focus.exitCode, 0) << focus.errorOutput;
            const oracle::Outcome quit = RunXdotool({"key", "ctrl+q"});
            EXPECT_EQ(quit.exitCode, 0) << quit.errorOutput;
        };
        const std::vector<std::string> reported = RunProgram({c.argument}, c.lines.back(), act).lines;
        std::vector<std::string> lines{"splash"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(reported, lines);
    }
}

// Where xdotool finds the window's client area on the screen; (-1, -1) when it cannot tell.
std::pair<int, int> ClientPosition(const std::string& window)
{
    const oracle::Outcome geometry = RunXdotool({"getwindowgeometry", "--shell", window});
    std::pair<int, int> position{-1, -1};
    std::sscanf(geometry.output.c_str(), "WINDOW=%*d X=%d Y=%d", &position.first, &position.second);
    return position;
}

// The main window opens where it was closed, with and without the missing-images question
// first: the first window the program shows is placed by openbox, which put it at the top left
// once the toolkit resized it to its stored outer size. That did not happen at every start
// (about one start in two on a busy machine, with or without the question), so each kind is
// started several times.
TEST_F(MainWindowProgramTest, TheStoredPlaceHoldsUnderAWindowManagerAlsoWithAMissingImage)
{
    SKIP_WITHOUT_DISPLAY();
    if (oracle::FindOnPath("xdotool").empty())
        GTEST_SKIP() << "xdotool is missing (scripts/install-deps.sh installs it)";
    RUN_UNDER_WINDOW_MANAGER();
    for (const char* folder : {"rowA", "missing"})
    {
        std::filesystem::create_directory(m_Folder.Native(folder));
        oracle::CopyRowAExample(m_Folder.Native(folder));
    }
    std::filesystem::remove(m_Folder.Native("missing/IMG_103.jpg"));
    const int stored[] = {300, 60, 900, 860};
    constexpr int kStartsOfEachKind = 4;
    for (int start = 0; start < 2 * kStartsOfEachKind; ++start)
    {
        const char* folder = start % 2 == 0 ? "rowA" : "missing";
        SCOPED_TRACE(std::string(folder) + ", start " + std::to_string(start / 2 + 1));
        AcceptLicenceIn(m_Folder.Native("config"), {{"FormPos/MainWindow/Left", TbqVariant(stored[0])},
                                                    {"FormPos/MainWindow/Top", TbqVariant(stored[1])},
                                                    {"FormPos/MainWindow/Width", TbqVariant(stored[2])},
                                                    {"FormPos/MainWindow/Height", TbqVariant(stored[3])}});
        const std::string project = m_Folder.Native(std::string(folder) + "/rowA.orp");
        RunProgram({project}, "ready", [&](const std::string& pid) {
            if (std::string(folder) == "missing")
            {
                // The question, typed as a user answers it: the second button, "no", keeps the
                // project without the image.
                const oracle::Outcome box = RunXdotool({"search", "--sync", "--all", "--onlyvisible", "--pid", pid,
                                                        "--name", "^Orvex Pro$", "windowfocus", "--sync"});
                EXPECT_EQ(box.exitCode, 0) << box.errorOutput;
                EXPECT_EQ(RunXdotool({"key", "Tab", "Return"}).exitCode, 0);
            }
            const oracle::Outcome found =
                RunXdotool({"search", "--sync", "--all", "--onlyvisible", "--pid", pid, "--name", " - Orvex Pro$"});
            const std::string window = found.output.substr(0, found.output.find('\n'));
            // The client area lies inside the stored outer rectangle, below the title bar.
            const auto inPlace = [&] {
                const auto [x, y] = ClientPosition(window);
                return x >= stored[0] && x <= stored[0] + 20 && y >= stored[1] && y <= stored[1] + 80;
            };
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMilliseconds);
            while (!inPlace() && std::chrono::steady_clock::now() < deadline)
                platform::WaitForInput(nullptr, 0, 50);
            const auto [x, y] = ClientPosition(window);
            EXPECT_TRUE(inPlace()) << "the client area lies at " << x << ", " << y;
            const oracle::Outcome quit = RunXdotool({"windowfocus", "--sync", window, "key", "ctrl+q"});
            EXPECT_EQ(quit.exitCode, 0) << quit.errorOutput;
        });
    }
}

TEST_F(MainWindowProgramTest, WithoutADisplayTheStartFailsWithOneLine)
{
    m_Environment.Set("DISPLAY", nullptr);
    m_Environment.Set("WAYLAND_DISPLAY", nullptr);
    const oracle::Outcome run = oracle::Execute({ORVEX_PROGRAM});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_FALSE(run.errorOutput.empty());
    EXPECT_EQ(run.errorOutput.find('\n'), run.errorOutput.size() - 1) << run.errorOutput;
}
} // namespace
