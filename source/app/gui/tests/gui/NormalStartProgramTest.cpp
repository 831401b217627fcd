// The built program's normal start as real processes on the test display, over fresh
// configuration folders: the licence asked until accepted (Escape declines, Return accepts),
// then the splash and the main window; a later start with "ShowSplash" off opens a project
// straight away. The report (ProgramReport.h) is the latch.
#include "FileTestSupport.h"
#include "GuiTestMain.h"
#include "OrvexLicenceStep.h"
#include "OutsideProgram.h"
#include "PosixProcess.h"
#include "ProcessWindows.h"
#include "ProgramReport.h"
#include "RowAExampleCopy.h"
#include "TbqConfigFile.h"
#include "Tvk64BitFileStream.h"
#include "Xdotool.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
class NormalStartProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        if (oracle::FindOnPath("xdotool").empty())
            GTEST_SKIP() << "xdotool is missing (scripts/install-deps.sh installs it)";
        for (const char* folder : {"run", "config", "tmp", "data", "rowA"})
            std::filesystem::create_directory(m_Folder.Native(folder));
        m_Environment.Set("XDG_RUNTIME_DIR", m_Folder.Native("run").c_str());
        m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Native("config").c_str());
        m_Environment.Set("XDG_DATA_HOME", m_Folder.Native("data").c_str());
        m_Environment.Set("TMPDIR", m_Folder.Native("tmp").c_str());
    }
    void TearDown() override
    {
        for (const auto& [pid, arguments] : ChildrenRunning(ORVEX_PROGRAM))
            kill(pid, SIGKILL);
    }

    wxString StorePath() const { return wxString::FromUTF8(m_Folder.Native("config/Orvex/配置.xml")); }
    TbqConfigValues Store() const
    {
        TbqConfigValues values;
        ReadConfigFile(StorePath(), values);
        return values;
    }
    std::optional<int> AcceptedVersion() const
    {
        const TbqConfigValues values = Store();
        const auto found = values.find(kLicenceAcceptedOption);
        return found == values.end() ? std::nullopt : std::optional<int>(found->second.AsInt());
    }

    // What a test does once the report told waitFor.
    struct Step
    {
        std::string waitFor;
        std::function<void(pid_t)> act;
    };

    // Starts the program with arguments, runs the steps, then waits for the program's end;
    // returns its exit status and the report's lines.
    std::pair<int, std::vector<std::string>> Run(const std::vector<std::string>& arguments,
                                                 const std::vector<Step>& steps)
    {
        ProgramReport report;
        std::vector<std::string> command{ORVEX_PROGRAM};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const platform::ChildProcess program = platform::SpawnChild(command, true, 65536);
        report.Follow(program.stdOutFd);
        bool reached = true;
        for (const Step& step : steps)
        {
            reached = report.WaitFor(step.waitFor);
            if (!reached)
            {
                ADD_FAILURE() << "the program never reported " << step.waitFor;
                kill(program.pid, SIGKILL);
                break;
            }
            step.act(program.pid);
        }
        if (reached)
        {
            EXPECT_TRUE(report.WaitForEnd());
        }
        platform::ClosePipe(program.stdOutFd);
        platform::ClosePipe(program.stdErrFd);
        return {ReapProgram(program.pid), report.lines};
    }

    // The licence dialog, the program's one window at that time, gets the key.
    static void AnswerLicence(pid_t pid, const char* key)
    {
        std::vector<unsigned long> windows;
        for (int wait = 0; wait < 1500 && windows.empty(); ++wait)
        {
            windows = TopWindowsOf(pid);
            if (windows.empty())
                platform::WaitForInput(nullptr, 0, 20);
        }
        ASSERT_EQ(windows.size(), 1u);
        const oracle::Outcome keys = RunXdotool({"windowfocus", "--sync", std::to_string(windows.front()), "key", key});
        EXPECT_EQ(keys.exitCode, 0) << keys.errorOutput;
    }

    // Ctrl+Q typed to the main window, whose title matches title.
    static void QuitMainWindow(pid_t pid, const char* title, const char* screenshot = nullptr)
    {
        const oracle::Outcome found =
            RunXdotool({"search", "--sync", "--all", "--pid", std::to_string(pid), "--name", title});
        ASSERT_EQ(found.exitCode, 0) << found.errorOutput;
        const std::string window = found.output.substr(0, found.output.find('\n'));
        if (screenshot && !oracle::FindOnPath("import").empty())
            TakeWindowPicture(window, screenshot);
        const oracle::Outcome focus = RunXdotool({"windowfocus", "--sync", window});
        EXPECT_EQ(focus.exitCode, 0) << focus.errorOutput;
        const oracle::Outcome quit = RunXdotool({"key", "ctrl+q"});
        EXPECT_EQ(quit.exitCode, 0) << quit.errorOutput;
    }

    // Another process's window, into screenshots/<test program>/<name>.png.
    static void TakeWindowPicture(const std::string& window, const std::string& name)
    {
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
        const std::filesystem::path folder = exe.parent_path() / "screenshots" / exe.filename();
        std::filesystem::create_directories(folder);
        const std::string path = (folder / (name + ".png")).string();
        const oracle::Outcome shot = oracle::Execute({oracle::FindOnPath("import"), "-window", window, path});
        EXPECT_EQ(shot.exitCode, 0) << shot.errorOutput;
    }

    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
};

TEST_F(NormalStartProgramTest, TheLicenceIsAskedUntilAcceptedThenAProjectOpensWithoutSplash)
{
    // Declined: nothing stored, no main window, status 1.
    const auto declined = Run({}, {{"licence", [](pid_t pid) { AnswerLicence(pid, "Escape"); }}});
    ExpectWindowedExitStatus(declined.first, 1);
    EXPECT_EQ(declined.second, (std::vector<std::string>{"licence"}));
    EXPECT_EQ(AcceptedVersion(), std::nullopt);

    // Accepted: stored before the splash and the main window (reported at stage 23).
    std::optional<int> storedBeforeTheWindow;
    const auto accepted =
        Run({}, {{"licence", [](pid_t pid) { AnswerLicence(pid, "Return"); }},
                 {"ready", [&](pid_t pid) {
                      storedBeforeTheWindow = AcceptedVersion();
                      QuitMainWindow(pid, " - Orvex Pro$");
                  }}});
    ExpectWindowedExitStatus(accepted.first, 0);
    EXPECT_EQ(accepted.second, (std::vector<std::string>{"licence", "splash", "ready"}));
    EXPECT_EQ(storedBeforeTheWindow, kLicenceVersion);
    EXPECT_EQ(AcceptedVersion(), kLicenceVersion);

    // Accepted before and the splash switched off: the project opens in the main window at once.
    TbqConfigValues store = Store();
    store["ShowSplash"] = false;
    WriteConfigFile(std::make_unique<Tvk64BitFileStream>(StorePath(), 4), store);
    oracle::CopyRowAExample(m_Folder.Native("rowA"));
    const auto project = Run({m_Folder.Native("rowA/rowA.orp")},
                             {{"ready", [](pid_t pid) { QuitMainWindow(pid, "rowA", "main-window-rowA"); }}});
    ExpectWindowedExitStatus(project.first, 0);
    EXPECT_EQ(project.second, (std::vector<std::string>{"ready"}));
    EXPECT_EQ(AcceptedVersion(), kLicenceVersion);
}
}
