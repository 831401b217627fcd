// A window manager on the test's display for a test: windows then get frames, and their sizes
// pass through the manager, as on a user's desktop. Header-only.
#pragma once

#include "EventPump.h"
#include "OutsideProgram.h"

#include <wx/frame.h>

#include <signal.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace windowmanager
{
// Set in the environment of the process that runs a test under the manager.
constexpr const char* kChildVariable = "ORVEX_TEST_UNDER_WINDOW_MANAGER";

// Why no manager can be started here; empty when openbox and xprop are present.
inline std::string MissingTools()
{
    if (oracle::FindOnPath("openbox").empty() || oracle::FindOnPath("xprop").empty())
        return "openbox or xprop is missing (Debian packages openbox, x11-utils)";
    return {};
}

// Whether some window manager runs on the display: one that follows the desktop conventions
// names its check window on the root window, and the check window names itself. The name on the
// root outlives a manager that ended, so the window must still be there.
inline bool ManagerRuns()
{
    const std::string xprop = oracle::FindOnPath("xprop");
    const std::string marker = "window id # ";
    const oracle::Outcome root = oracle::Execute({xprop, "-root", "-notype", "_NET_SUPPORTING_WM_CHECK"});
    const std::size_t at = root.output.find(marker);
    if (root.exitCode != 0 || at == std::string::npos)
        return false;
    const std::size_t start = at + marker.size();
    const std::string window = root.output.substr(start, root.output.find_first_of(" \n", start) - start);
    const oracle::Outcome check = oracle::Execute({xprop, "-id", window, "-notype", "_NET_SUPPORTING_WM_CHECK"});
    return check.exitCode == 0 && check.output.find(marker + window) != std::string::npos;
}

// The manager names itself before it manages windows: only a window it framed (it gives the
// window its frame's extents) shows that windows shown from now on are managed.
inline void AwaitFramedProbe()
{
    const std::string title = "window manager probe " + std::to_string(getpid());
    auto* probe = new wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(60, 40));
    probe->Show();
    const std::string xprop = oracle::FindOnPath("xprop");
    PumpUntil(
        [&] {
            const oracle::Outcome extents = oracle::Execute({xprop, "-name", title, "-notype", "_NET_FRAME_EXTENTS"});
            return extents.exitCode == 0 && extents.output.find(" = ") != std::string::npos;
        },
        "openbox framing a window");
    probe->Destroy();
    PumpPending();
}

// Whether the environment entry steers the GoogleTest run of the program that starts the
// process (its filter and shard, the files it writes and the marker of its end that it alone
// may remove), which the one test run in that process must not follow.
inline bool IsStartersOwn(const char* variable)
{
    if (std::strncmp(variable, "GTEST_", 6) == 0)
        return true;
    for (const char* name : {"TEST_PREMATURE_EXIT_FILE=", "TEST_SHARD_STATUS_FILE=", "XML_OUTPUT_FILE="})
        if (std::strncmp(variable, name, std::strlen(name)) == 0)
            return true;
    return false;
}

// Runs the running test alone in a new process of the test program, marked as the one under
// the manager and not sharded, and fails the test when that process fails (its report is in
// the output).
inline void RunTestInChild()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string program = "/proc/self/exe";
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::string> variables{std::string(kChildVariable) + "=1"};
    for (char** variable = environ; *variable; ++variable)
        if (!IsStartersOwn(*variable))
            variables.emplace_back(*variable);
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environment.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test under openbox failed: its report is above";
}
} // namespace windowmanager

// A window manager frames, places and activates a window shown for the first time, and the
// display reports the frame's size to the toolkit before the activation: once the window is
// active, it has the size and the content the manager leaves it with. False, the test failed,
// when the manager never activated it.
inline bool AwaitManaged(wxTopLevelWindow& window)
{
    return PumpUntil([&window] { return window.IsShownOnScreen(); }, "the window on screen") &&
           PumpUntil([&window] { return window.IsActive(); }, "the window activated by the window manager");
}

// While it lives, openbox manages the display (unless another manager already did), and
// windows shown meanwhile are framed by it. Started reports whether a manager runs.
class ScopedWindowManager
{
public:
    ScopedWindowManager()
    {
        if (windowmanager::ManagerRuns())
            return;
        const std::string openbox = oracle::FindOnPath("openbox");
        char* arguments[] = {const_cast<char*>(openbox.c_str()), const_cast<char*>("--sm-disable"), nullptr};
        // The manager ends with the process that started it, even one that crashed: the tests
        // after it would otherwise run under a manager they did not ask for.
        const pid_t starter = getpid();
        m_Process = fork();
        if (m_Process == 0)
        {
            if (prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && getppid() == starter)
                execv(openbox.c_str(), arguments);
            _exit(127);
        }
        if (m_Process < 0)
        {
            m_Started = false;
            return;
        }
        m_Started = PumpUntil([] { return windowmanager::ManagerRuns(); }, "openbox on the display");
        windowmanager::AwaitFramedProbe();
    }
    ~ScopedWindowManager()
    {
        if (m_Process <= 0)
            return;
        kill(m_Process, SIGTERM);
        int status = 0;
        waitpid(m_Process, &status, 0);
        PumpPending();
    }
    ScopedWindowManager(const ScopedWindowManager&) = delete;
    ScopedWindowManager& operator=(const ScopedWindowManager&) = delete;

    bool Started() const { return m_Started; }

private:
    pid_t m_Process = -1;
    bool m_Started = true;
};

// Runs the rest of the test body while openbox manages the display, in a process of its own:
// the toolkit remembers the frames a manager gave its windows, which would mislead the tests
// that follow in the same program once the manager is gone. Skips without openbox.
#define RUN_UNDER_WINDOW_MANAGER()                                                       \
    std::optional<ScopedWindowManager> runningWindowManager;                             \
    do                                                                                   \
    {                                                                                    \
        if (const std::string missing = windowmanager::MissingTools(); !missing.empty()) \
            GTEST_SKIP() << missing;                                                     \
        if (!std::getenv(windowmanager::kChildVariable))                                 \
        {                                                                                \
            windowmanager::RunTestInChild();                                             \
            return;                                                                      \
        }                                                                                \
        runningWindowManager.emplace();                                                  \
        ASSERT_TRUE(runningWindowManager->Started()) << "openbox could not be started";  \
    } while (false)
