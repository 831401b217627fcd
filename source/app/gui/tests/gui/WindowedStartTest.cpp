// The windowed start of the built program as real processes on the test display: the help
// viewer that ShowHelpPage starts and then reuses, its end when its window closes, wxWidgets' own
// texts in Chinese whatever the locale, and the box of a wrong command line. The report
// (ProgramReport.h) is the latch.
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

#include <locale.h>

#include <gtest/gtest.h>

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
    ASSERT_TRUE(WaitForWindowOf(viewer.pid));
    EXPECT_EQ(CloseTopWindowsOf(viewer.pid), 1);
    EXPECT_TRUE(report.WaitForEnd());
    platform::ClosePipe(viewer.stdOutFd);
    platform::ClosePipe(viewer.stdErrFd);
    ExpectWindowedExitStatus(ReapProgram(viewer.pid), 0);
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
    const oracle::Outcome keys = oracle::Execute(
        {"timeout", "30", "xdotool", "windowfocus", "--sync", std::to_string(boxes.front()), "key", "Return"});
    EXPECT_EQ(keys.exitCode, 0) << keys.errorOutput;
    EXPECT_TRUE(report.WaitForEnd());
    platform::ClosePipe(program.stdOutFd);
    platform::ClosePipe(program.stdErrFd);
    ExpectWindowedExitStatus(ReapProgram(program.pid), 2);
}
}
