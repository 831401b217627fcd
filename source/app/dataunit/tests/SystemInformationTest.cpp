// The system-information and memory texts: fixtures of /proc, getrusage and the processor's
// identification leaves give exact texts; the real machine agrees with the kernel's view.
#include "DataUnitTestSupport.h"
#include "TbqSimdSwitch.h"
#include "TorxSystemInformation.h"
#include "TorxUserFolders.h"
#include "TvkThreadPool.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace
{
using Leaves = std::map<unsigned, platform::CpuidLeaf>;

// "GenuineIntel" as leaf 0 spreads it over EBX, EDX and ECX.
constexpr unsigned kGenu = 0x756e6547, kIneI = 0x49656e69, kNtel = 0x6c65746e;

// The machine every text test runs on: 6 GiB of cgroup-limited memory in a 16 GiB machine,
// 8 GiB of address space, a process of 1500 MB.
TorxMachineReaders FixtureMachine(const Leaves& leaves)
{
    TorxMachineReaders readers;
    // The map is captured by value because the readers outlive the argument, which is often a
    // temporary. A leaf not in the map reads as four zero registers, and some cases below rely on
    // that.
    readers.cpuid = [leaves](unsigned leaf) {
        const auto found = leaves.find(leaf);
        return found == leaves.end() ? platform::CpuidLeaf{} : found->second;
    };
    readers.kernelMachine = [] { return std::string("x86_64"); };
    readers.systemMemory = [] {
        // MemFree and SwapCached are there as lines whose values do not appear in the result. The
        // second argument, 3 GiB, is lower than MemAvailable's 4 GiB, and the expected AvailPhys
        // is 3072 MB.
        return platform::ParseSystemMemory("MemTotal:       16777216 kB\n"
                                           "MemFree:         1048576 kB\n"
                                           "MemAvailable:    4194304 kB\n"
                                           "SwapCached:            0 kB\n"
                                           "SwapTotal:       2097152 kB\n"
                                           "SwapFree:        1048576 kB\n",
                                           std::uint64_t{3} << 30);
    };
    readers.processMemory = [] {
        // Minor and major faults are reported as one sum: 1200 + 34 gives the PageFaultCount of
        // 1234.
        rusage usage{};
        usage.ru_minflt = 1200;
        usage.ru_majflt = 34;
        return platform::ParseProcessMemory("Name:\torvex\n"
                                            "VmPeak:\t 2048000 kB\n"
                                            "VmSize:\t 1536000 kB\n"
                                            "VmHWM:\t  512000 kB\n"
                                            "VmRSS:\t  256512 kB\n"
                                            "RssAnon:\t  102400 kB\n"
                                            "RssFile:\t  154112 kB\n"
                                            "VmSwap:\t    1024 kB\n",
                                            usage);
    };
    readers.totalPhysicalMemory = [] { return std::uint64_t{6} << 30; };
    readers.totalVirtualMemory = [] { return std::uint64_t{8} << 30; };
    return readers;
}

// Worked from the fixture: the load is (16 - 4) / 16 GiB = 75 percent, taken from the whole
// machine and not from the 6 GiB limit. The page file adds swap to memory: 16384 + 2048 = 18432 in
// total, 4096 + 1024 = 5120 available. AvailVirtual is 8192 less the 1500 MB of VmSize. The
// working set is VmRSS, 256512 / 1024 = 250.5, with VmHWM as its peak. PagefileUsage is VmSize
// with VmPeak as its peak, and PrivateUsage is RssAnon plus VmSwap, 100 + 1.
const char* const kFixtureMemoryText = "MemoryLoad: 75\n"
                                       "TotalPhys: 6144 MB\n"
                                       "AvailPhys: 3072 MB\n"
                                       "TotalPageFile: 18432 MB\n"
                                       "AvailPageFile: 5120 MB\n"
                                       "TotalVirtual: 8192 MB\n"
                                       "AvailVirtual: 6692 MB\n"
                                       "PageFaultCount: 1234\n"
                                       "WorkingSetSize: 250.5 MB (peak 500 MB)\n"
                                       "QuotaPagedPoolUsage: 0 MB (peak 0 MB)\n"
                                       "QuotaNonPagedPoolUsage: 0 MB (peak 0 MB)\n"
                                       "PagefileUsage: 1500 MB (peak 2000 MB)\n"
                                       "PrivateUsage: 101 MB\n";

TEST(MemoryStatusText, FiguresFromProcAndGetrusage)
{
    EXPECT_EQ(GetMemoryStatusText(FixtureMachine({})).utf8_string(), kFixtureMemoryText);
}

TEST(MemoryStatusText, UnreadableFiguresAreZero)
{
    // The cpuid and kernelMachine readers stay unset, since the memory text is made without them.
    TorxMachineReaders readers;
    // One line has no colon and the other no number, so the total is 0. The load must then come
    // out as 0 without a division by that total.
    readers.systemMemory = [] { return platform::ParseSystemMemory("garbage\nMemTotal: lots kB\n", std::nullopt); };
    readers.processMemory = [] { return platform::ParseProcessMemory("", rusage{}); };
    readers.totalPhysicalMemory = [] { return std::uint64_t{0}; };
    readers.totalVirtualMemory = [] { return std::uint64_t{0}; };
    EXPECT_EQ(GetMemoryStatusText(readers).utf8_string(),
              "MemoryLoad: 0\nTotalPhys: 0 MB\nAvailPhys: 0 MB\nTotalPageFile: 0 MB\nAvailPageFile: 0 MB\n"
              "TotalVirtual: 0 MB\nAvailVirtual: 0 MB\nPageFaultCount: 0\nWorkingSetSize: 0 MB (peak 0 MB)\n"
              "QuotaPagedPoolUsage: 0 MB (peak 0 MB)\nQuotaNonPagedPoolUsage: 0 MB (peak 0 MB)\n"
              "PagefileUsage: 0 MB (peak 0 MB)\nPrivateUsage: 0 MB\n");
}

TEST(MemoryStatusText, LoadStaysAPercentage)
{
    TorxMachineReaders readers = FixtureMachine({});
    // More memory is available than exists: 1024 - 4096 would be negative, or wrap around in
    // unsigned arithmetic. The load has to stop at 0.
    readers.systemMemory = [] {
        return platform::ParseSystemMemory("MemTotal: 1024 kB\nMemAvailable: 4096 kB\n", std::nullopt);
    };
    const std::string text = GetMemoryStatusText(readers).utf8_string();
    EXPECT_EQ(text.substr(0, text.find('\n')), "MemoryLoad: 0");
}

// Fixes the processor count and the SSE2 answer so that the texts do not depend on the machine
// running the test. The leaves and the memory figures come from FixtureMachine instead.
class SystemInformationTest : public DataUnitFixture
{
protected:
    SystemInformationTest()
    {
        // Both overrides outlast the test object, so the destructor must undo them. m_Unit has a
        // member initializer and is therefore already built when they are set.
        SetProcessorCounter([] { return 4; });
        OverrideSSE2Present(true);
    }
    ~SystemInformationTest() override
    {
        // A null counter removes the fixed count, and detecting again replaces the forced SSE2
        // answer. Without this, later tests in the same process would see four processors and a
        // made-up feature.
        SetProcessorCounter(nullptr);
        DetectCpuFeatures();
    }

    // The identification lines of the text for these leaves.
    std::string LeafLines(const Leaves& leaves)
    {
        const std::string text = GetSystemInfoText(*m_Unit, FixtureMachine(leaves)).utf8_string();
        // The 9 is the length of "CPUInfo:\n". The cut ends before the newline of the blank line
        // that precedes SSE2, so the last leaf line keeps its own newline and the number of
        // newlines equals the number of leaves.
        const std::string::size_type begin = text.find("CPUInfo:\n") + 9;
        return text.substr(begin, text.find("\nSSE2:") - begin);
    }

    // A store already at the current version, which starting the data unit leaves as it is.
    std::unique_ptr<TorxDataUnit> m_Unit =
        MakeDataUnitOver({{"ZoomLevel", 3}, {"AutoMaxRamPercentage", false}, {"ConfigVersion", 80303}});
};

TEST_F(SystemInformationTest, WholeTextFromFixtures)
{
    std::filesystem::create_directories(m_Folder.Native("system/Orvex"));
    // Set in the reverse of the order the text shows: keys are listed alphabetically, Language
    // before NumThreads. The non-ASCII value checks that the text carries UTF-8 through.
    m_Unit->GetAllUsersConfig().SetValue("NumThreads", 2);
    m_Unit->GetAllUsersConfig().SetValue("Language", wxString::FromUTF8("中文"));
    // Each leaf is given as EAX, EBX, ECX, EDX, the order in which it is printed. The vendor is
    // read as EBX, EDX, ECX, so kNtel stands before kIneI here. EAX of leaf 0 is the highest basic
    // leaf, 1, and EAX of leaf 0x80000000 the highest extended one.
    const Leaves leaves = {{0, {1, kGenu, kNtel, kIneI}},
                           {1, {0x000906ea, 0x00100800, 0x7ffafbbf, 0xbfebfbff}},
                           {0x80000000, {0x80000001, 0, 0, 0}},
                           {0x80000001, {0, 0, 0x00000121, 0x2c100800}}};
    // The configuration values appear in stored form: false prints as 0. The sections and their
    // blank lines are compared exactly, so a change to the layout has to be made here as well.
    const std::string expected = std::string("CPU: GenuineIntel\n\nCPUInfo:\n"
                                             "0x00000000: 0x00000001 0x756e6547 0x6c65746e 0x49656e69\n"
                                             "0x00000001: 0x000906ea 0x00100800 0x7ffafbbf 0xbfebfbff\n"
                                             "0x80000000: 0x80000001 0x00000000 0x00000000 0x00000000\n"
                                             "0x80000001: 0x00000000 0x00000000 0x00000121 0x2c100800\n"
                                             "\nSSE2: Yes\n"
                                             "Platform: x86_64/x86_64\n"
                                             "Number of CPUs: 4\n"
                                             "Physical memory: 6144 MB\nVirtual memory: 8192 MB\n"
                                             "MemoryStatus:\n") +
                                 kFixtureMemoryText +
                                 "Has default project: No\n"
                                 "\nConfig:\nAutoMaxRamPercentage: 0\nConfigVersion: 80303\nZoomLevel: 3\n"
                                 "\nGlobal Config:\nLanguage: 中文\nNumThreads: 2\n";
    EXPECT_EQ(GetSystemInfoText(*m_Unit, FixtureMachine(leaves)).utf8_string(), expected);
}

TEST_F(SystemInformationTest, IdentificationLeavesListed)
{
    struct Case
    {
        const char* name;
        Leaves leaves;
        std::string lines;
    };
    // The first row has ECX 0xfffffffe, in which only bit 0 is clear, and that alone hides the
    // extended leaves. In the second, 0x80000080 is one past the highest accepted count, so just
    // leaf 0x80000000 is listed. The third leaves that leaf out, so its count reads as 0, below
    // the range. In the last, a basic count of 0xffffffff must not start a loop over four billion
    // leaves.
    const Case cases[] = {
        {"no extended leaves without leaf 1's ECX bit 0",
         {{0, {1, kGenu, kNtel, kIneI}}, {1, {0, 0, 0xfffffffe, 0}}, {0x80000000, {0x80000004, 0, 0, 0}}},
         "0x00000000: 0x00000001 0x756e6547 0x6c65746e 0x49656e69\n"
         "0x00000001: 0x00000000 0x00000000 0xfffffffe 0x00000000\n"},
        {"an untrusted extended count lists its first leaf alone",
         {{0, {1, kGenu, kNtel, kIneI}}, {1, {0, 0, 1, 0}}, {0x80000000, {0x80000080, 7, 8, 9}}},
         "0x00000000: 0x00000001 0x756e6547 0x6c65746e 0x49656e69\n"
         "0x00000001: 0x00000000 0x00000000 0x00000001 0x00000000\n"
         "0x80000000: 0x80000080 0x00000007 0x00000008 0x00000009\n"},
        {"an extended count below the range lists none",
         {{0, {1, kGenu, kNtel, kIneI}}, {1, {0, 0, 1, 0}}},
         "0x00000000: 0x00000001 0x756e6547 0x6c65746e 0x49656e69\n"
         "0x00000001: 0x00000000 0x00000000 0x00000001 0x00000000\n"},
        {"an untrusted basic count lists leaf 0 alone",
         {{0, {0xffffffff, kGenu, kNtel, kIneI}}, {1, {0, 0, 0, 0}}},
         "0x00000000: 0xffffffff 0x756e6547 0x6c65746e 0x49656e69\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeafLines(c.leaves), c.lines) << c.name;
}

TEST_F(SystemInformationTest, HighestTrustedExtendedCountListsEveryLeaf)
{
    // The counterpart of the 0x80000080 case: 0x8000007f is the last count accepted in full. Leaf
    // 0 gives 0 as its highest basic leaf, so leaf 1 is not listed, yet its ECX bit 0 still opens
    // the extended range.
    const std::string lines =
        LeafLines({{0, {0, kGenu, kNtel, kIneI}}, {1, {0, 0, 1, 0}}, {0x80000000, {0x8000007f, 0, 0, 0}}});
    // One line for leaf 0 and 128 for 0x80000000 to 0x8000007f, 129 in all.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1 + 0x80);
    EXPECT_NE(lines.find("\n0x8000007f: 0x00000000"), std::string::npos);
}

TEST_F(SystemInformationTest, LinesThatFollowTheMachine)
{
    const std::string defaults = GetDefaultProjectPath().utf8_string();
    // An output stream creates the file but not its folders, so these must exist first.
    std::filesystem::create_directories(std::filesystem::path(defaults).parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the text looks for it.
    std::ofstream(defaults) << "# defaults\n";
    OverrideSSE2Present(false);
    TorxMachineReaders readers = FixtureMachine({});
    // With no machine name from the kernel, the platform line must still read x86_64/x86_64
    // instead of leaving a half empty.
    readers.kernelMachine = [] { return std::string(); };
    const std::string text = GetSystemInfoText(*m_Unit, readers).utf8_string();
    EXPECT_NE(text.find("\nHas default project: Yes\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\nSSE2: No\nPlatform: x86_64/x86_64\n"), std::string::npos) << text;

    // A name that differs from the fallback shows that the reader's answer is really used.
    readers.kernelMachine = [] { return std::string("i686"); };
    EXPECT_EQ(GetPlatformName(true, readers), "i686");
}

TEST_F(SystemInformationTest, VendorOfTheRealProcessorAsTheKernelSeesIt)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string vendor;
    // Stops at the first vendor line, since the file repeats it for each processor. Testing vendor
    // before reading keeps the loop from going on once it is found.
    for (std::string line; vendor.empty() && std::getline(cpuinfo, line);)
        if (line.rfind("vendor_id", 0) == 0)
            vendor = line.substr(line.find(':') + 2);
    // Kernels of some architectures list no vendor_id, and then there is nothing to compare with.
    if (vendor.empty())
        GTEST_SKIP() << "/proc/cpuinfo names no vendor here";
    // Called without readers, so the figures are those of the real machine. Only the first line is
    // compared, as the rest varies from one machine to the next.
    const std::string text = GetSystemInfoText(*m_Unit).utf8_string();
    EXPECT_EQ(text.substr(0, text.find('\n')), "CPU: " + vendor);
}

TEST(DefaultMaxDiskConcurrency, OneOrTwoByTheProcessors)
{
    struct Case
    {
        int (*processors)();
        int concurrency;
    };
    // The result follows the processor count up to two and stays there: 8 processors still give 2.
    const Case cases[] = {
        {[] { return 1; }, 1},
        {[] { return 2; }, 2},
        {[] { return 8; }, 2},
    };
    for (const Case& c : cases)
    {
        SetProcessorCounter(c.processors);
        EXPECT_EQ(GetDefaultMaxDiskConcurrency(), c.concurrency) << c.processors() << " processors";
    }
    // This test has no fixture to restore the counter. The loop uses EXPECT, which does not leave
    // the function on failure, so the reset is reached even when a row fails.
    SetProcessorCounter(nullptr);
}
}
