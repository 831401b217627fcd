// The crash handler in a real crashing program: the signal that ends it, the one private
// dump it leaves, what orvex-dumpinfo reads from it, and the restart with "-crash <dump>".
#include "CrashDump.h"
#include "CrashHandler.h"

#include "OutsideProgram.h"
#include "SanitizerBuild.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Starts a helper program that crashes in a chosen way and checks what remains: the signal that
// ended it, the dump file, its text from the dump tool and the output of the restarted instance.
// The fixture gives each test its own folder, and Crash points TMPDIR at it and sets or removes
// DISPLAY, which decides between a restart and a path on standard error. These changes are made in
// the test process itself, for the children to inherit, so TearDown has to undo them. Dumps and
// DumpInfo then find and decode the result.
std::string ObjectPatternHex()
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < platform::kCrashObjectBytes; ++i)
    {
        // The cast keeps the value modulo 256: i = 0, 1, 2 give 03, 0a, 11, and i = 37 gives 262,
        // so 06. As 7 is odd, the pattern repeats only after 256 bytes, and a copy shifted by a
        // few bytes would not match.
        const auto byte = static_cast<std::uint8_t>(i * 7 + 3);
        text += {digits[byte >> 4], digits[byte & 15]};
    }
    return text;
}

// Runs the crash helper with its own TMPDIR and display, restoring the environment after.
class CrashHandlerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp before anything is saved, so TearDown, which still runs, has
        // no variable to restore.
        if (kUnderSanitizer)
            GTEST_SKIP() << "the sanitizers own the crash signals";
        // The process id keeps parallel runs apart. The name of a parameterized test contains a
        // '/', as in ".../null", so the path can gain a level and create_directories is needed.
        m_Folder = std::filesystem::temp_directory_path() / ("orvex-crash-" + std::to_string(getpid()) + "-" +
                                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        // Dumps counts the files in the folder, so leftovers of an earlier run with the same
        // process id must go first.
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        // nullopt records that a variable was unset, which TearDown restores with unsetenv; an
        // empty string would be a different state.
        for (const char* name : {"TMPDIR", "DISPLAY", "WAYLAND_DISPLAY"})
            if (const char* value = std::getenv(name))
                m_Saved.emplace_back(name, value);
            else
                m_Saved.emplace_back(name, std::nullopt);
    }

    void TearDown() override
    {
        for (const auto& [name, value] : m_Saved)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        // With an error code remove_all does not throw on a file it cannot delete, so cleaning up
        // does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // Reading the helper's standard output to its end waits for the restarted instance too,
    // since it inherits that pipe.
    oracle::Outcome Crash(const std::string& how, const std::string& dumpFolder, bool display,
                          const std::vector<std::string>& more = {})
    {
        setenv("TMPDIR", dumpFolder.c_str(), 1);
        // Removed in both cases, so that DISPLAY alone tells the helper whether there is a
        // display, whatever session the tests run in.
        unsetenv("WAYLAND_DISPLAY");
        if (display)
            setenv("DISPLAY", ":orvex-test", 1);
        else
            unsetenv("DISPLAY");
        std::vector<std::string> arguments{ORVEX_CRASH_HELPER, how};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return oracle::Execute(arguments);
    }

    // Matches on the prefix alone, so a second dump under another number is counted too. The order
    // is that of the directory; callers check the size before they use the first element.
    std::vector<std::string> Dumps() const
    {
        std::vector<std::string> dumps;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
            if (entry.path().filename().string().rfind("dump", 0) == 0)
                dumps.push_back(entry.path().string());
        return dumps;
    }

    // A failing tool is recorded as a test failure, but its output is still returned, so the
    // caller's checks run and show more.
    static std::string DumpInfo(const std::string& path)
    {
        const oracle::Outcome outcome = oracle::Execute({ORVEX_DUMPINFO, path});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.errorOutput;
        return outcome.output;
    }

    std::filesystem::path m_Folder;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};

// What the restarted helper prints: its arguments, then no blocked signal and no descriptor
// of the crashed process.
std::string RestartOutput(const std::string& dump)
{
    return "-crash\n" + dump + "\nblocked signals:\ndescriptors above 2:\n";
}

// how is both the helper's argument and the test's name suffix, so it must be unique and made of
// letters, digits or underscores.
struct CrashCase
{
    const char* how;
    int signal;
};

class CrashKindTest : public CrashHandlerTest, public testing::WithParamInterface<CrashCase>
{
};

TEST_P(CrashKindTest, DiesByItsSignalLeavingOnePrivateDumpAndRestarting)
{
    const CrashCase& c = GetParam();
    const oracle::Outcome outcome = Crash(c.how, m_Folder.string(), true);
    EXPECT_EQ(outcome.signal, c.signal) << outcome.errorOutput;
    const std::vector<std::string> dumps = Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    const std::string& dump = dumps[0];
    // The name carries the process id of the crashed helper, not that of the restarted instance or
    // of this test.
    EXPECT_EQ(std::filesystem::path(dump).filename().string(), "dump" + std::to_string(outcome.pid) + "_0");
    struct stat status = {};
    // lstat does not follow a symbolic link, so a link to a regular file would fail the next
    // check.
    ASSERT_EQ(lstat(dump.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // The mask 07777 includes the set-id and sticky bits, so the mode must be exactly 0600.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_uid, getuid());
    const std::string info = DumpInfo(dump);
    EXPECT_NE(info.find("magic ORVXDMP1\n"), std::string::npos) << info;
    // The space after the number ends the match: "signal 8 " is not found in "signal 80 ".
    EXPECT_NE(info.find("signal " + std::to_string(c.signal) + " "), std::string::npos) << info;
    EXPECT_NE(info.find("startup-stage 7\n"), std::string::npos) << info;
    // Text outside ASCII shows that the bytes pass through the dump and the tool unchanged.
    EXPECT_NE(info.find("startup-error 测试\n"), std::string::npos) << info;
    EXPECT_NE(info.find("window-id 10007\ntop-level-window-id 10003\n"), std::string::npos) << info;
    EXPECT_NE(info.find("object readable 2040 " + ObjectPatternHex() + "\n"), std::string::npos);
    EXPECT_EQ(outcome.output, RestartOutput(dump)) << "the restart's arguments, signal mask and descriptors";
}

// Abort and exception share SIGABRT because an uncaught C++ exception ends in std::terminate,
// which calls abort by default.
INSTANTIATE_TEST_SUITE_P(Crash, CrashKindTest,
                         testing::Values(CrashCase{"null", SIGSEGV}, CrashCase{"divide", SIGFPE},
                                         CrashCase{"abort", SIGABRT}, CrashCase{"exception", SIGABRT},
                                         CrashCase{"trap", SIGILL}, CrashCase{"overflow", SIGSEGV},
                                         CrashCase{"twothreads", SIGSEGV}),
                         [](const auto& info) { return std::string(info.param.how); });

// Where the system refuses close_range (older kernels, some container sandboxes) the restart
// still gets no descriptor of the crashed process.
TEST_F(CrashHandlerTest, TheRestartGetsNoDescriptorWhereCloseRangeIsRefused)
{
    const oracle::Outcome outcome = Crash("null", m_Folder.string(), true, {"no-close-range"});
    // Exit code 4 stands for a helper that could not install its filter and therefore did not
    // crash; without this check the signal comparison below would fail on such systems.
    if (outcome.exitCode == 4)
        GTEST_SKIP() << "the system refuses seccomp filters here";
    EXPECT_EQ(outcome.signal, SIGSEGV) << outcome.errorOutput;
    ASSERT_EQ(Dumps().size(), 1u);
    EXPECT_EQ(outcome.output, RestartOutput(Dumps()[0]));
}

TEST_F(CrashHandlerTest, WithoutAWindowTheDumpHasNoObjectSection)
{
    const oracle::Outcome outcome = Crash("nowindow", m_Folder.string(), true);
    EXPECT_EQ(outcome.signal, SIGSEGV);
    ASSERT_EQ(Dumps().size(), 1u);
    const std::string info = DumpInfo(Dumps()[0]);
    EXPECT_NE(info.find("window-id -1\ntop-level-window-id -1\n"), std::string::npos) << info;
    // "none" means that the section is absent, unlike "unreadable 0" in the next test, where it is
    // present but empty.
    EXPECT_NE(info.find("object none\n"), std::string::npos) << info;
}

TEST_F(CrashHandlerTest, AnUnmappedObjectIsMarkedAndTheDumpCompleted)
{
    const oracle::Outcome outcome = Crash("unmapped", m_Folder.string(), true);
    EXPECT_EQ(outcome.signal, SIGSEGV);
    ASSERT_EQ(Dumps().size(), 1u);
    const std::string info = DumpInfo(Dumps()[0]);
    // The blank before the line end is where the hex digits would stand. The memory map is checked
    // after it because the dump must go on past the object it could not read.
    EXPECT_NE(info.find("object unreadable 0 \n"), std::string::npos) << info;
    EXPECT_NE(info.find("memory-map-bytes "), std::string::npos) << info;
    EXPECT_EQ(outcome.output, RestartOutput(Dumps()[0]));
}

TEST_F(CrashHandlerTest, WithoutADisplayThePathGoesToStandardErrorInsteadOfARestart)
{
    const oracle::Outcome outcome = Crash("null", m_Folder.string(), false);
    EXPECT_EQ(outcome.signal, SIGSEGV);
    ASSERT_EQ(Dumps().size(), 1u);
    // Compares the whole text, so the handler may print nothing but the path and a line end.
    EXPECT_EQ(outcome.errorOutput, Dumps()[0] + "\n");
    EXPECT_EQ(outcome.output, "");
}

TEST_F(CrashHandlerTest, AnUnwritableDumpFolderLeavesNoDumpAndNoRestart)
{
    // A regular file as the folder: refused even to root, which may write anywhere else.
    const std::string notAFolder = (m_Folder / "file").string();
    // The temporary stream closes at the end of this statement, so the file exists before the
    // helper starts. Its name does not begin with "dump", so Dumps does not count it.
    std::ofstream(notAFolder) << "x";
    const oracle::Outcome outcome = Crash("null", notAFolder, true);
    EXPECT_EQ(outcome.signal, SIGSEGV);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(Dumps().size(), 0u);
}
}
