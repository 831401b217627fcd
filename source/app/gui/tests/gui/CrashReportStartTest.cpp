// "orvex -crash <dump>" as real processes on the test display: the wizard comes up, Escape
// cancels it, the process ends with 0, and only a dump the crash handler wrote is deleted.
#include "FileTestSupport.h"
#include "GuiTestMain.h"
#include "OutsideProgram.h"
#include "PosixProcess.h"
#include "ProcessWindows.h"
#include "ProgramReport.h"
#include "RealCrashDump.h"
#include "Xdotool.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Starts the real program with -crash as a child process and judges it from outside, by its
// output, its exit status and the files it leaves. SetUp first points the runtime, configuration
// and temporary folders into a folder of the test's own. CancelWizardOf then takes one program
// through its whole life: start, report, window, Escape, end and exit status. TearDown kills
// whatever a failed test left running.
class CrashReportStartTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        if (oracle::FindOnPath("xdotool").empty())
            GTEST_SKIP() << "xdotool is missing (scripts/install-deps.sh installs it)";
        // The folders are made before the variables below name them.
        for (const char* folder : {"run", "config", "tmp", "files"})
            std::filesystem::create_directory(m_Folder.Native(folder));
        m_Environment.Set("XDG_RUNTIME_DIR", m_Folder.Native("run").c_str());
        m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Native("config").c_str());
        m_Environment.Set("TMPDIR", m_Folder.Native("tmp").c_str());
    }

    void TearDown() override
    {
        for (const auto& [pid, arguments] : ChildrenRunning(ORVEX_PROGRAM))
            kill(pid, SIGKILL);
    }

    // Runs the program on the file, cancels its wizard with Escape and returns its exit status.
    static int CancelWizardOf(const std::string& file)
    {
        ProgramReport report;
        const platform::ChildProcess program = platform::SpawnChild({ORVEX_PROGRAM, "-crash", file}, true, 65536);
        report.Follow(program.stdOutFd);
        EXPECT_TRUE(report.WaitFor("ready"));
        std::vector<unsigned long> windows;
        // The report and the window arrive by separate ways, so the window is polled for, at most
        // 1500 times; WaitForInput has nothing to watch here and serves as the pause between
        // looks.
        for (int wait = 0; wait < 1500 && windows.empty(); ++wait)
        {
            windows = TopWindowsOf(program.pid);
            if (windows.empty())
                platform::WaitForInput(nullptr, 0, 20);
        }
        EXPECT_EQ(windows.size(), 1u);
        // The expectation above does not stop the function, and front() of an empty vector is
        // undefined.
        if (!windows.empty())
        {
            // With --sync the key is sent only once the window has the focus; otherwise Escape
            // could go to another window.
            const oracle::Outcome keys =
                RunXdotool({"windowfocus", "--sync", std::to_string(windows.front()), "key", "Escape"});
            EXPECT_EQ(keys.exitCode, 0) << keys.errorOutput;
        }
        // The pipes stay open until the program has ended, since writing to a pipe without a
        // reader would raise SIGPIPE in it.
        EXPECT_TRUE(report.WaitForEnd());
        platform::ClosePipe(program.stdOutFd);
        platform::ClosePipe(program.stdErrFd);
        EXPECT_EQ(report.lines, std::vector<std::string>{"ready"});
        return ReapProgram(program.pid);
    }

    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
};

TEST_F(CrashReportStartTest, OnlyADumpOfOursIsDeletedAfterTheWizard)
{
    struct Case
    {
        const char* name;
        // Makes the file given on the command line and returns it.
        std::function<std::string(const std::string& dump)> make;
        // Whether the file given on the command line, not the dump behind it, must be gone
        // afterwards.
        bool deleted;
    };
    const std::string files = m_Folder.Native("files");
    const Case cases[] = {
        {"the handler's dump", [](const std::string& dump) { return dump; }, true},
        {"a link to a dump",
         [&](const std::string& dump)
         {
             const std::string link = files + "/dump_link";
             std::filesystem::create_symlink(dump, link);
             return link;
         },
         false},
        {"a text file",
         [&](const std::string&)
         {
             const std::string text = files + "/dump_notes";
             std::ofstream(text) << "not a dump\n";
             return text;
         },
         false},
        {"a dump of another name",
         [&](const std::string& dump)
         {
             // The same bytes under another name: the content alone must not be enough for
             // deletion.
             const std::string other = files + "/report1_0";
             std::filesystem::copy_file(dump, other);
             return other;
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new folder and dump for each case, so that a deletion in one cannot affect the next.
        TemporaryFolder dumps;
        const std::string dump = RealCrashDump(dumps.Native());
        ASSERT_FALSE(dump.empty());
        const std::string file = c.make(dump);
        ExpectWindowedExitStatus(CancelWizardOf(file), 0);
        // symlink_status looks at the link itself; exists() would follow it and report a link as
        // missing once its target was gone.
        EXPECT_EQ(std::filesystem::symlink_status(file).type() == std::filesystem::file_type::not_found, c.deleted);
        // What a link names is never touched.
        if (file != dump)
        {
            EXPECT_TRUE(std::filesystem::exists(dump));
        }
    }
}

TEST_F(CrashReportStartTest, WithoutAFileTheStartEndsSilently)
{
    const oracle::Outcome run = oracle::Execute({ORVEX_PROGRAM, "-crash"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errorOutput, "");
}
}
