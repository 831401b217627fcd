// Thread names given through the system's wide-text form.
#include "PosixThreads.h"
#include "TbqSystemUtilities.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace
{
// Checks thread naming against the name the kernel reports under /proc, and memory totals against
// loose lower bounds.
std::string Comm(std::uint32_t threadId)
{
    std::ifstream comm("/proc/self/task/" + std::to_string(threadId) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

TEST(SystemUtilities, ThreadNameOfCallingThreadIsUtf8CutToFifteenBytes)
{
    std::string seen;
    std::thread([&] {
        // Four characters of 3 bytes, a blank and "12" make 15 bytes. The name is read inside the
        // thread, whose /proc entry goes when it ends.
        SetDebuggerThreadName(kCallingThread, wxString::FromUTF8("预览线程 12345"));
        seen = Comm(platform::CurrentThreadId());
    }).join();
    EXPECT_EQ(seen, "预览线程 12");
}

TEST(SystemUtilities, MemoryTotalsArePlausible)
{
    EXPECT_GT(GetTotalPhysicalMemory(), std::uint64_t{1} << 24);
    EXPECT_GT(GetTotalVirtualMemory(), std::uint64_t{0});
}
}
