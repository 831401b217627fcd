// A GoogleTest program whose first test ends the way ORVEX_SHARD_END says, for the check of
// cmake/OrvexRunShard.sh (cmake/OrvexRunShardTest.cmake): "pass", "fail", "abort", "exit0"
// (the test ends the process with status 0) or "exit_after_summary" (the program exits with
// status 23 once GoogleTest has printed its summary, as LeakSanitizer does).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string End()
{
    const char* end = std::getenv("ORVEX_SHARD_END");
    return end ? end : "pass";
}

TEST(ShardEnds, AsAsked)
{
    const std::string end = End();
    if (end == "fail") {
        ADD_FAILURE() << "asked to fail";
    } else if (end == "abort") {
        std::abort();
    } else if (end == "exit0") {
        std::exit(0);
    } else if (end == "exit_after_summary") {
        std::atexit([] { _exit(23); });
    }
}

// The second test makes a shard of two hold one test each, and a third shard none.
TEST(ShardEnds, Second)
{
    SUCCEED();
}

} // namespace
