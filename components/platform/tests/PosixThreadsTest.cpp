// Thread ids and names, checked in /proc.
#include "PosixThreads.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <latch>
#include <thread>

namespace
{
// Checks how text is cut to a byte limit without splitting a UTF-8 character, and checks thread
// ids and names against what the kernel shows under /proc/self/task. The cutting cases are a plain
// table; the id and name tests park a second thread, so that its task entry stays readable while
// the test thread looks at it or renames it.
struct CutCase
{
    const char* text;
    std::size_t maxBytes;
    const char* cut;
};

void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << c.maxBytes << " bytes of " << c.text;
}

class Utf8Cut : public testing::TestWithParam<CutCase>
{
};

TEST_P(Utf8Cut, NeverEndsInsideACharacter)
{
    EXPECT_EQ(platform::CutUtf8(GetParam().text, GetParam().maxBytes), GetParam().cut);
}

// Each Chinese character takes 3 bytes, so 15 bytes hold five. One leading letter leaves room for
// four (1 + 12 = 13, a fifth would need 16), and three letters fill the limit exactly (3 + 12 =
// 15). The last case has a 4-byte character under a limit of 3, so nothing remains.
INSTANTIATE_TEST_SUITE_P(Names, Utf8Cut,
                         testing::Values(CutCase{"short", 15, "short"}, CutCase{"", 15, ""},
                                         CutCase{"orvex-worker-01-extra", 15, "orvex-worker-01"},
                                         CutCase{"全景拼接线程", 15, "全景拼接线"},
                                         CutCase{"a全景拼接线程", 15, "a全景拼接"},
                                         CutCase{"ab全景拼接线程", 15, "ab全景拼接"},
                                         CutCase{"abc全景拼接线程", 15, "abc全景拼接"},
                                         CutCase{"\xF0\x9F\x98\x80x", 3, ""}));

// An id with no task entry gives an empty string, because the file does not open and getline reads
// nothing.
std::string Comm(std::uint32_t threadId)
{
    std::ifstream comm("/proc/self/task/" + std::to_string(threadId) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// A thread that waits until released, so that it can be looked at in /proc.
class ParkedThread
{
public:
    explicit ParkedThread(const char* ownName = nullptr)
        : m_Thread([this, ownName] {
              m_Id = platform::CurrentThreadId();
              if (ownName)
                  platform::SetThreadName(m_Id, ownName);
              // Counted down only after the id and name are set, so both are in place when the
              // constructor returns.
              m_Started.count_down();
              m_Release.wait();
          })
    {
        m_Started.wait();
    }
    ~ParkedThread()
    {
        // Must come before the join, which would otherwise wait forever for the parked thread.
        m_Release.count_down();
        m_Thread.join();
    }
    std::uint32_t Id() const { return m_Id; }

private:
    std::atomic<std::uint32_t> m_Id{0};
    std::latch m_Started{1};
    std::latch m_Release{1};
    // Declared last because members are built in order of declaration: the thread uses the id and
    // both latches as soon as it starts.
    std::thread m_Thread;
};

TEST(PosixThreads, IdIsTheKernelTaskId)
{
    // Task id and process id are equal only on the main thread, so this test has to run there.
    EXPECT_EQ(platform::CurrentThreadId(), static_cast<std::uint32_t>(getpid()));
    ParkedThread other;
    EXPECT_NE(other.Id(), platform::CurrentThreadId());
    EXPECT_FALSE(Comm(other.Id()).empty());
}

// The id is asked for before the fork, so that a cached one would reach the child.
TEST(PosixThreads, ForkedChildHasItsOwnId)
{
    const std::uint32_t parent = platform::CurrentThreadId();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const std::uint32_t own = platform::CurrentThreadId();
        const bool right = own == static_cast<std::uint32_t>(getpid()) && own != parent;
        // _exit ends the child here, without running the test program's exit handlers or the
        // remaining tests a second time.
        _exit(write(ends[1], &right, 1) == 1 ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies before writing makes the read return 0
    // instead of blocking.
    close(ends[1]);
    bool right = false;
    EXPECT_EQ(read(ends[0], &right, 1), 1);
    close(ends[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(right);
}

TEST(PosixThreads, NamesOwnAndOtherThreadsCutToKernelLimit)
{
    ParkedThread self("全景拼接线程名称");
    EXPECT_EQ(Comm(self.Id()), "全景拼接线");
    ParkedThread other;
    platform::SetThreadName(other.Id(), "stitch-worker-12345");
    EXPECT_EQ(Comm(other.Id()), "stitch-worker-1");
}

TEST(PosixThreads, NamingAThreadThatDoesNotExistChangesNothing)
{
    platform::SetThreadName(0x7FFFFFF0u, "ghost");
    EXPECT_NE(Comm(platform::CurrentThreadId()), "ghost");
}
}
