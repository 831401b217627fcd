// The transfer loop over short counts and interruptions, and the folder facts of the POSIX layer.
#include "SwapFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// A scripted file: each call moves at most the next scripted count (negative = fail with
// that errno), then every call moves everything asked.
struct Script
{
    std::vector<long> steps;
    std::size_t next = 0;
    // Large enough for the test's transfer, which fills bytes 20 to 29; ScriptedWrite does not
    // check the bounds itself.
    std::vector<char> file = std::vector<char>(64, 0);
    // Count and offset as asked for in each call, failed calls included.
    std::vector<std::pair<std::size_t, off_t>> calls;
};

// The transfer function's parameters leave no room for a context, so the script in use is reached
// through this pointer. It must be set before TransferFully runs.
Script* g_Script = nullptr;

ssize_t ScriptedWrite(int, void* buffer, std::size_t count, off_t offset)
{
    g_Script->calls.emplace_back(count, offset);
    long allowed = static_cast<long>(count);
    if (g_Script->next < g_Script->steps.size())
        allowed = g_Script->steps[g_Script->next++];
    if (allowed < 0)
    {
        // Fails the way a system call does: a step of -EINTR sets errno to EINTR and returns -1,
        // with nothing moved.
        errno = static_cast<int>(-allowed);
        return -1;
    }
    // A step larger than the request moves no more than was asked for.
    const std::size_t moved = std::min<std::size_t>(allowed, count);
    std::memcpy(g_Script->file.data() + offset, buffer, moved);
    return static_cast<ssize_t>(moved);
}

// One script with the outcome it must lead to: the bytes moved, the error code reported (0 for
// none) and the number of calls made.
struct LoopCase
{
    const char* name;
    std::vector<long> steps;
    std::size_t done;
    int error;
    std::size_t calls;
};

void PrintTo(const LoopCase& c, std::ostream* out)
{
    *out << c.name;
}

class TransferLoop : public testing::TestWithParam<LoopCase>
{
};

TEST_P(TransferLoop, ContinuesAfterShortCountsAndInterruptions)
{
    const LoopCase& c = GetParam();
    Script script;
    script.steps = c.steps;
    g_Script = &script;
    char data[10];
    for (int i = 0; i < 10; ++i)
        data[i] = static_cast<char>('a' + i);
    // Ten bytes go to offset 20; ScriptedWrite ignores the descriptor 3. With the steps 3, 1, 4
    // the calls ask for 10 at 20, 7 at 23, 6 at 24 and, the script being used up, 2 at 28. An
    // interrupted call is repeated with the same count and offset.
    const platform::TransferOutcome outcome = platform::TransferFully(ScriptedWrite, 3, data, 10, 20);
    g_Script = nullptr;
    EXPECT_EQ(outcome.done, c.done);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(script.calls.size(), c.calls);
    // Only the bytes reported as done are compared, since a transfer that ended early leaves the
    // rest unwritten.
    EXPECT_EQ(std::memcmp(script.file.data() + 20, data, outcome.done), 0);
    // Every call asks for the rest: it starts where the moved bytes end.
    for (const auto& [count, offset] : script.calls)
        EXPECT_EQ(count + static_cast<std::size_t>(offset), 30u);
}

// The last argument turns each case's name into part of the test's name, where GoogleTest accepts
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Steps, TransferLoop,
    testing::Values(LoopCase{"whole_at_once", {}, 10, 0, 1},
                    LoopCase{"short_counts", {3, 1, 4}, 10, 0, 4},
                    LoopCase{"interrupted", {-EINTR, 2, -EINTR}, 10, 0, 4},
                    LoopCase{"nothing_moved_ends", {4, 0}, 4, 0, 2},
                    LoopCase{"error_after_progress", {6, -ENOSPC}, 6, ENOSPC, 2},
                    LoopCase{"error_at_once", {-EIO}, 0, EIO, 1}),
    [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

TEST(FolderFacts, MissingFolderHasNoSpaceAndTheFallbackBlockSize)
{
    EXPECT_EQ(platform::FreeDiskBytes("/no/such/folder/"), 0);
    EXPECT_EQ(platform::FileSystemBlockSize("/no/such/folder/"), 65536);
    const std::int32_t size = platform::FileSystemBlockSize("/tmp/");
    EXPECT_GT(size, 0);
    // Holds only for a power of two: 4096 & 4095 is 0, while 4097 & 4096 is 4096.
    EXPECT_EQ(size & (size - 1), 0);
    EXPECT_GT(platform::FreeDiskBytes("/tmp/"), 0);
}

TEST(FolderFacts, TemporaryFolderComesFromTmpdirWithATrailingSlash)
{
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because the setenv calls below may invalidate the pointer that getenv
    // returned.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", "/var/tmp", 1);
    EXPECT_EQ(platform::TemporaryFolderPath(), "/var/tmp/");
    setenv("TMPDIR", "/scratch/", 1);
    EXPECT_EQ(platform::TemporaryFolderPath(), "/scratch/");
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(platform::TemporaryFolderPath(), "/tmp/");
    setenv("TMPDIR", "scratch", 1);
    EXPECT_EQ(platform::TemporaryFolderPath(), "/tmp/") << "a relative folder counts as unset";
    unsetenv("TMPDIR");
    EXPECT_EQ(platform::TemporaryFolderPath(), "/tmp/");
    // Tests the pointer and not the text, so a variable that was set but empty is set again, and
    // one that was unset stays unset.
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
}
}
