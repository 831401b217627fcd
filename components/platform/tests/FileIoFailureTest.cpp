// The file layer's failures under planted conditions: each reports the reason of the call that
// failed, whatever ran between that call and the report, and interrupted or short writes are
// no failure at all.
#include "OutsideProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

TEST(FileIoFailures, EachFailureReportsTheReasonOfTheCallThatFailed)
{
    char pattern[] = "/tmp/orvex-file-failure-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const oracle::Outcome run = oracle::Execute({ORVEX_FILE_FAILURE_HELPER, pattern});
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    // The helper's allocations leave ENOSPC (28) behind: only the full device may report it.
    EXPECT_EQ(run.output, "unsteady 0\n"
                          "full 28\n"
                          "size limit 27\n"
                          "missing folder 2\n"
                          "read-only descriptor 9\n");
}
