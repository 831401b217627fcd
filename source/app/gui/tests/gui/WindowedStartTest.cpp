// The windowed start of the built program as real processes on the test display: the help
// viewer that ShowHelpPage starts and then reuses, its end when its window closes, the message
// of a page the book lacks in front of the viewer, wxWidgets' own texts in Chinese whatever the
// locale, and the box of a wrong command line. The report (ProgramReport.h) is the latch.
#include "AcceptedLicence.h"
#include "ChineseToolkitTexts.h"
#include "FileTestSupport.h"
#include "GuiTestMain.h"
#include "OutsideProgram.h"
#include "PosixProcess.h"
#include "ProcessWindows.h"
#include "ProgramReport.h"
#include "TbqProgramInfo.h"
#include "TorxShowHelpPage.h"
#include "WindowManager.h"
#include "Xdotool.h"

#include <locale.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
class WindowedStartTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        for (const char* folder : {"run", "config", "tmp"})
            std::filesystem::create_directory(m_Folder.Native(folder));
        m_Environment.Set("XDG_RUNTIME_DIR", m_Folder.Native("run").c_str());
        m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Native("config").c_str());
        m_Environment.Set("TMPDIR", m_Folder.Native("tmp").c_str());
        AcceptLicenceIn(m_Folder.Native("config"));
        m_ProgramPath = GetProgramPath();
        SetProgramPath(wxString::FromUTF8(ORVEX_PROGRAM));
    }
    // A test that failed half-way leaves no program running.
    void TearDown() override
    {
        SetProgramPath(m_ProgramPath);
        for (const auto& [pid, arguments] : ChildrenRunning(ORVEX_PROGRAM))
            kill(pid, SIGKILL);
    }

    std::string SocketPath() const { return m_Folder.Native("run/orvex/orvex_help"); }

    // The one viewer this process started, with its argument list.
    std::pair<pid_t, std::vector<std::string>> OnlyViewer() const
    {
        const auto viewers = ChildrenRunning(ORVEX_PROGRAM);
        EXPECT_EQ(viewers.size(), 1u);
        return viewers.empty() ? std::pair<pid_t, std::vector<std::string>>{} : viewers.front();
    }

    // Closes the viewer the test started by its window and expects its end with 0.
    static void CloseViewer(const platform::ChildProcess& viewer, ProgramReport& report)
    {
        ASSERT_TRUE(WaitForWindowOf(viewer.pid));
        EXPECT_EQ(CloseTopWindowsOf(viewer.pid), 1);
        EXPECT_TRUE(report.WaitForEnd());
        platform::ClosePipe(viewer.stdOutFd);
        platform::ClosePipe(viewer.stdErrFd);
        ExpectWindowedExitStatus(ReapProgram(viewer.pid), 0);
    }

    // Starts the program with the line while a viewer runs: the start hands its page to the
    // viewer and ends with 0, without a window of its own.
    static void ExpectHandedOver(const std::vector<std::string>& line)
    {
        ProgramReport second;
        const platform::ChildProcess start = platform::SpawnChild(line, true, 65536);
        second.Follow(start.stdOutFd);
        if (!second.WaitForEnd())
        {
            ADD_FAILURE() << "the start did not end: it opened a viewer of its own";
            kill(start.pid, SIGKILL);
        }
        platform::ClosePipe(start.stdOutFd);
        platform::ClosePipe(start.stdErrFd);
        ExpectWindowedExitStatus(ReapProgram(start.pid), 0);
        EXPECT_EQ(second.lines, std::vector<std::string>{}) << "the start opened a viewer of its own";
    }

    // The toolkit maps a window shown at start-up a little later.
    static bool WaitForWindowOf(pid_t pid)
    {
        for (int wait = 0; wait < 1500; ++wait)
        {
            if (!TopWindowsOf(pid).empty())
                return true;
            platform::WaitForInput(nullptr, 0, 20);
        }
        return false;
    }

    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
    wxString m_ProgramPath;
};

// The first request starts the program as a viewer, the second goes to it; once its window is
// closed the socket is gone and the next request starts a new viewer.
TEST_F(WindowedStartTest, ShowHelpPageStartsOneViewerAndThenUsesIt)
{
    for (int round = 0; round < 2; ++round)
    {
        ProgramReport report;
        EXPECT_EQ(report.WhileStandardOutputIsTheReport([] { return ShowHelpPage("main_lens.htm"); }), 1) << round;
        ASSERT_TRUE(report.WaitFor("shown main_lens.htm")) << round;
        ASSERT_TRUE(report.WaitFor("ready")) << round;
        const auto [pid, arguments] = OnlyViewer();
        EXPECT_EQ(arguments, (std::vector<std::string>{ORVEX_PROGRAM, "-help", "main_lens.htm"}));
        if (round == 0)
        {
            EXPECT_EQ(ShowHelpPage("main_hdr.htm"), 0);
            EXPECT_TRUE(report.WaitFor("shown main_hdr.htm"));
            EXPECT_EQ(ChildrenRunning(ORVEX_PROGRAM).size(), 1u);
        }
        ASSERT_TRUE(WaitForWindowOf(pid));
        EXPECT_EQ(CloseTopWindowsOf(pid), 1);
        EXPECT_TRUE(report.WaitForEnd());
        EXPECT_FALSE(std::filesystem::exists(SocketPath()));
    }
}

// "orvex -help" while a viewer runs hands the page to it and ends with 0, with or without a
// page named: one viewer serves the user, as for the windows' help requests.
TEST_F(WindowedStartTest, AHelpStartHandsThePageToTheRunningViewer)
{
    ProgramReport report;
    const platform::ChildProcess viewer = platform::SpawnChild({ORVEX_PROGRAM, "-help", "main_lens.htm"}, true, 65536);
    report.Follow(viewer.stdOutFd);
    ASSERT_TRUE(report.WaitFor("ready"));
    for (const std::vector<std::string>& line : {std::vector<std::string>{ORVEX_PROGRAM, "-help", "main_hdr.htm"},
                                                 std::vector<std::string>{ORVEX_PROGRAM, "-help"}})
        ExpectHandedOver(line);
    EXPECT_TRUE(report.WaitFor("shown introduction.htm"));
    EXPECT_EQ(report.lines, (std::vector<std::string>{"shown main_lens.htm", "ready", "shown main_hdr.htm",
                                                      "shown introduction.htm"}));
    CloseViewer(viewer, report);
}

// The message of a viewer and the window that owns it, as the window manager stacks them.
struct OwnedMessage
{
    unsigned long owner = 0;
    unsigned long message = 0;
    bool inFront = false;
};

OwnedMessage FindOwnedMessage(pid_t pid)
{
    const std::vector<unsigned long> windows = ManagedWindowsOf(pid);
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (const unsigned long owner = OwnerOf(windows[i]))
        {
            const auto at = std::find(windows.begin(), windows.end(), owner);
            return {owner, windows[i], at != windows.end() && at < windows.begin() + static_cast<std::ptrdiff_t>(i)};
        }
    return {};
}

// A page the book does not hold ("quickstart", or a name longer than a request holds), named at
// the start with no viewer running or handed to a running one: under a window manager, as on a
// desktop, the viewer says so in a message that its window owns and that stands in front of it.
// Return answers the message; Alt+F4 then closes the viewer, which ends with 0.
TEST_F(WindowedStartTest, AnUnknownPageIsToldInFrontOfTheViewer)
{
    if (oracle::FindOnPath("xdotool").empty())
        GTEST_SKIP() << "xdotool is missing (scripts/install-deps.sh installs it)";
    RUN_UNDER_WINDOW_MANAGER();
    const std::string longName = std::string(300, 'x') + ".htm";
    for (const auto& [handedOver, page] : {std::pair<bool, std::string>{false, "quickstart"}, {true, "quickstart"},
                                           {true, longName}})
    {
        SCOPED_TRACE((handedOver ? "handed to a running viewer: " : "no viewer running: ") + page.substr(0, 20));
        ProgramReport report;
        const platform::ChildProcess viewer =
            platform::SpawnChild({ORVEX_PROGRAM, "-help", handedOver ? "main_lens.htm" : page}, true, 65536);
        report.Follow(viewer.stdOutFd);
        if (handedOver)
        {
            ASSERT_TRUE(report.WaitFor("ready"));
            ExpectHandedOver({ORVEX_PROGRAM, "-help", page});
        }
        ASSERT_TRUE(report.WaitFor("未能显示特定的帮助主题"));
        // The manager stacks a window it manages a little after the window is shown.
        OwnedMessage found = FindOwnedMessage(viewer.pid);
        for (int wait = 0; wait < 1000 && !found.inFront; ++wait, found = FindOwnedMessage(viewer.pid))
            platform::WaitForInput(nullptr, 0, 20);
        ASSERT_NE(found.message, 0u) << "no window of the viewer owns the message";
        EXPECT_TRUE(found.inFront) << "the message stays behind the window that owns it";
        const oracle::Outcome answer =
            RunXdotool({"windowactivate", "--sync", std::to_string(found.message), "key", "Return"});
        EXPECT_EQ(answer.exitCode, 0) << answer.errorOutput;
        for (int wait = 0; wait < 1000 && ManagedWindowsOf(viewer.pid).size() > 1; ++wait)
            platform::WaitForInput(nullptr, 0, 20);
        EXPECT_EQ(ManagedWindowsOf(viewer.pid), std::vector<unsigned long>{found.owner});
        const oracle::Outcome close =
            RunXdotool({"windowactivate", "--sync", std::to_string(found.owner), "key", "alt+F4"});
        EXPECT_EQ(close.exitCode, 0) << close.errorOutput;
        EXPECT_TRUE(report.WaitForEnd()) << "the viewer did not end on Alt+F4";
        platform::ClosePipe(viewer.stdOutFd);
        platform::ClosePipe(viewer.stdErrFd);
        ExpectWindowedExitStatus(ReapProgram(viewer.pid), 0);
    }
}

// A name that is no page of the book is shown nowhere: no viewer starts with it as an argument.
TEST_F(WindowedStartTest, ANameThatIsNoPageStartsNothing)
{
    for (const char* page : {"../x.htm", "/etc/passwd", "-crash", "a b.htm", ""})
        EXPECT_EQ(ShowHelpPage(wxString::FromUTF8(page)), -1) << page;
    EXPECT_TRUE(ChildrenRunning(ORVEX_PROGRAM).empty());
}

// Started with switches only, the viewer shows the contents; closing its window ends it with 0.
TEST_F(WindowedStartTest, ClosingTheViewerEndsItWithZero)
{
    ProgramReport report;
    const platform::ChildProcess viewer = platform::SpawnChild({ORVEX_PROGRAM, "-help"}, true, 65536);
    report.Follow(viewer.stdOutFd);
    EXPECT_TRUE(report.WaitFor("shown introduction.htm"));
    ASSERT_TRUE(report.WaitFor("ready"));
    EXPECT_TRUE(std::filesystem::exists(SocketPath()));
    CloseViewer(viewer, report);
    EXPECT_FALSE(std::filesystem::exists(SocketPath()));
    EXPECT_EQ(report.lines, (std::vector<std::string>{"shown introduction.htm", "ready"}));
}

// The program loads wxWidgets' Chinese catalogue whatever the user's locale: the viewer's title,
// made from wxWidgets' own "Help: %s", reads as the catalogue has it.
TEST_F(WindowedStartTest, WxWidgetsOwnTextsReadChineseWhateverTheLocale)
{
    if (!ChineseCatalogueInstalled())
        GTEST_SKIP() << kChineseCatalogueMissing;
    for (const char* locale : {"C.UTF-8", "C", "de_DE.UTF-8"})
    {
        SCOPED_TRACE(locale);
        if (locale_t probe = newlocale(LC_ALL_MASK, locale, nullptr))
            freelocale(probe);
        else
            continue;
        ScopedEnvironment environment;
        environment.Set("LC_ALL", locale);
        environment.Set("LANGUAGE", nullptr);
        ProgramReport report;
        const platform::ChildProcess viewer = platform::SpawnChild({ORVEX_PROGRAM, "-help"}, true, 65536);
        report.Follow(viewer.stdOutFd);
        ASSERT_TRUE(report.WaitFor("ready"));
        ASSERT_TRUE(WaitForWindowOf(viewer.pid));
        const std::vector<unsigned long> windows = TopWindowsOf(viewer.pid);
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(WindowTitle(windows.front()), "帮助：Orvex 帮助");
        EXPECT_EQ(CloseTopWindowsOf(viewer.pid), 1);
        EXPECT_TRUE(report.WaitForEnd());
        platform::ClosePipe(viewer.stdOutFd);
        platform::ClosePipe(viewer.stdErrFd);
        ExpectWindowedExitStatus(ReapProgram(viewer.pid), 0);
    }
}

// A wrong command line with a display is told in a box; Return closes it and the status is 2.
TEST_F(WindowedStartTest, AWrongCommandLineShowsTheUsageBox)
{
    if (oracle::FindOnPath("xdotool").empty())
        GTEST_SKIP() << "xdotool is missing (scripts/install-deps.sh installs it)";
    ProgramReport report;
    const platform::ChildProcess program = platform::SpawnChild({ORVEX_PROGRAM, "a.orp", "-savepts"}, true, 65536);
    report.Follow(program.stdOutFd);
    ASSERT_TRUE(report.WaitFor("usage: orvex -stitchnogui project.orp -savepts output.orp"));
    ASSERT_TRUE(WaitForWindowOf(program.pid));
    const std::vector<unsigned long> boxes = TopWindowsOf(program.pid);
    ASSERT_EQ(boxes.size(), 1u);
    const oracle::Outcome keys = RunXdotool({"windowfocus", "--sync", std::to_string(boxes.front()), "key", "Return"});
    EXPECT_EQ(keys.exitCode, 0) << keys.errorOutput;
    EXPECT_TRUE(report.WaitForEnd());
    platform::ClosePipe(program.stdOutFd);
    platform::ClosePipe(program.stdErrFd);
    ExpectWindowedExitStatus(ReapProgram(program.pid), 2);
}
}
