// The main program's crash handler, installed at start-up stage 9: a crash after it leaves a
// dump that records the stage and starts the program again in crash-report mode.
#include "FileTestSupport.h"
#include "SanitizerBuild.h"

#include <csignal>

namespace
{
TEST(CrashAfterStage9, LeavesADumpOfTheStageAndRestartsWithIt)
{
    if (kUnderSanitizer)
        GTEST_SKIP() << "the sanitizers own the crash signals";
    TemporaryFolder folder;
    ScopedEnvironment environment;
    environment.Set("TMPDIR", folder.Native().c_str());
    environment.Set("DISPLAY", ":orvex-test");
    environment.Set("WAYLAND_DISPLAY", nullptr);
    // Reading to the end of standard output waits for the restarted instance, which inherits it.
    // Only the console stitch starts its stages yet: the other modes end before stage 9.
    const oracle::Outcome outcome =
        oracle::Execute({ORVEX_CRASH_AFTER_STAGE9, "-stitchnogui", "/nonexistent/never-opened.orp"});
    EXPECT_EQ(outcome.signal, SIGSEGV) << outcome.errorOutput;
    const std::set<std::string> names = folder.Names();
    ASSERT_EQ(names.size(), 1u);
    const std::string dump = folder.Native(*names.begin());
    EXPECT_EQ(*names.begin(), "dump" + std::to_string(outcome.pid) + "_0");
    // The restarted instance found the dump and, without the wizard, kept it.
    EXPECT_NE(outcome.errorOutput.find("崩溃报告向导尚未提供。"), std::string::npos) << outcome.errorOutput;
    const oracle::Outcome info = oracle::Execute({ORVEX_DUMPINFO, dump});
    ASSERT_EQ(info.exitCode, 0) << info.errorOutput;
    EXPECT_NE(info.output.find("startup-stage 9\n"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("signal 11 "), std::string::npos) << info.output;
}
}
