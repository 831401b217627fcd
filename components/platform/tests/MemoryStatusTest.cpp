// Memory status: cgroup limits over fake hierarchies, the real machine, and RLIMIT_AS.
#include "MemoryStatus.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

// Checks memory figures from three kinds of source: fake cgroup trees below a temporary root,
// meminfo texts passed as strings, and the running machine. The cgroup functions take the mount
// table, the process's group text and a root to put before the paths, so the same code reads a
// fake tree or, with an empty root, the real one. The room tests reuse the fixture and case type
// of the limit tests, with the limit field holding the expected room. The address-space limit is
// set in a forked child, so it never applies to the test program.
struct CgroupCase
{
    const char* name;
    const char* mountInfo;
    const char* procSelfCgroup;
    // Maps absolute paths to contents. SetUp appends each path directly to the temporary root, so
    // it must begin with '/'.
    std::map<std::string, std::string> files;
    // nullopt means that no limit is to be found, which differs from a limit of 0.
    std::optional<std::uint64_t> limit;
};

// GoogleTest finds this by name and prints the case with it; without it a failure would show the
// raw bytes of the struct.
void PrintTo(const CgroupCase& c, std::ostream* out)
{
    *out << c.name;
}

// In a mountinfo line the fourth field is the part of the file system that is mounted and the
// fifth is where. Optional fields such as shared:4 vary in number, so the type has to be looked
// for after the lone "-".
const char* const kV2Mount = "30 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
// The hybrid layout mounts the v2 tree and single v1 controllers side by side. Only the last
// line's options name memory, so a v1 memory group must be looked up there.
const char* const kHybridMounts =
    "31 25 0:27 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"
    "36 25 0:31 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
    "37 25 0:32 / /sys/fs/cgroup/memory rw shared:9 - cgroup cgroup rw,memory\n";

class CgroupLimits : public testing::TestWithParam<CgroupCase>
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvex-cgroup-XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern must be a writable array. A
        // failed assertion in SetUp keeps the test body from running.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        for (const auto& [path, content] : GetParam().files)
        {
            // An ofstream does not create folders and would fail silently, leaving the case
            // without its file.
            fs::create_directories(fs::path(m_Root + path).parent_path());
            std::ofstream(m_Root + path) << content;
        }
    }
    void TearDown() override { fs::remove_all(m_Root); }

    std::string m_Root;
};

TEST_P(CgroupLimits, LowestNumericLimitUpTheHierarchy)
{
    // Both sides are optionals, so an absent limit is compared as well as a number.
    EXPECT_EQ(platform::CgroupMemoryLimit(GetParam().mountInfo, GetParam().procSelfCgroup, m_Root), GetParam().limit);
}

// The lowest number on the way from the process's group to the top wins: 500000 in /a/b beats
// 900000 in /a, and "max" counts as no number. Where the mount shows /docker/abc, that prefix is
// removed from /docker/abc/job, so the search begins at /job below the mount point. The v1 value
// 9223372036854771712, which is 2^63 - 4096, is returned as it stands. Text with trailing letters,
// an empty line, a negative number and one beyond 64 bits are each ignored.
INSTANTIATE_TEST_SUITE_P(
    Hierarchies, CgroupLimits,
    testing::Values(
        CgroupCase{"V2ParentLimitBinds", kV2Mount, "0::/user.slice/app\n",
                   {{"/sys/fs/cgroup/user.slice/app/memory.max", "max\n"},
                    {"/sys/fs/cgroup/user.slice/memory.max", "1073741824\n"}},
                   1073741824},
        CgroupCase{"V2ChildLowerThanParent", kV2Mount, "0::/a/b\n",
                   {{"/sys/fs/cgroup/a/b/memory.max", "500000\n"}, {"/sys/fs/cgroup/a/memory.max", "900000\n"}},
                   500000},
        CgroupCase{"V2MaxEverywhere", kV2Mount, "0::/a\n",
                   {{"/sys/fs/cgroup/a/memory.max", "max\n"}, {"/sys/fs/cgroup/memory.max", "max\n"}},
                   std::nullopt},
        CgroupCase{"V2TopOfContainer", kV2Mount, "0::/\n", {{"/sys/fs/cgroup/memory.max", "2147483648\n"}},
                   2147483648},
        CgroupCase{"V2MissingOwnFolderFallsBackToTop", kV2Mount, "0::/host/path/of/container\n",
                   {{"/sys/fs/cgroup/memory.max", "4096\n"}}, 4096},
        CgroupCase{"V2MountShowingItsOwnGroup",
                   "30 23 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", "0::/docker/abc/job\n",
                   {{"/sys/fs/cgroup/job/memory.max", "max"}, {"/sys/fs/cgroup/memory.max", "777"}}, 777},
        CgroupCase{"V1HybridUnlimitedValue", kHybridMounts, "4:memory:/process_api/abc\n1:cpu:/\n0::/\n",
                   {{"/sys/fs/cgroup/memory/process_api/abc/memory.limit_in_bytes", "9223372036854771712\n"}},
                   9223372036854771712u},
        CgroupCase{"V1CombinedControllers",
                   "37 25 0:32 / /sys/fs/cgroup/memory,blkio rw - cgroup cgroup rw,blkio,memory\n",
                   "4:blkio,memory:/x\n", {{"/sys/fs/cgroup/memory,blkio/x/memory.limit_in_bytes", "65536\n"}},
                   65536},
        CgroupCase{"V1OtherControllersOnly", kHybridMounts, "1:cpu:/\n",
                   {{"/sys/fs/cgroup/cpu/memory.limit_in_bytes", "100\n"}}, std::nullopt},
        CgroupCase{"UnreadableValuesIgnored", kV2Mount, "0::/a/b/c\n",
                   {{"/sys/fs/cgroup/a/b/c/memory.max", "12abc\n"},
                    {"/sys/fs/cgroup/a/b/memory.max", "\n"},
                    {"/sys/fs/cgroup/a/memory.max", "99999999999999999999999\n"},
                    {"/sys/fs/cgroup/memory.max", "-5\n"}},
                   std::nullopt},
        CgroupCase{"NoCgroupMounts", "22 1 0:5 / /proc rw - proc proc rw\n", "0::/\n",
                   {{"/sys/fs/cgroup/memory.max", "100\n"}}, std::nullopt},
        CgroupCase{"MalformedLines", "garbage\n- cgroup2\n", "nonsense\n0::relative\n", {}, std::nullopt}),
    [](const testing::TestParamInfo<CgroupCase>& info) { return info.param.name; });

// The same fake hierarchies, asked for the room left: the limit minus the usage beside it.
class CgroupRooms : public CgroupLimits
{
};

TEST_P(CgroupRooms, LowestRoomUpTheHierarchy)
{
    // For these cases the field limit holds the expected room in bytes.
    EXPECT_EQ(platform::CgroupMemoryRoom(GetParam().mountInfo, GetParam().procSelfCgroup, m_Root), GetParam().limit);
}

// Each level's room is taken before the minimum: 1000 - 100 = 900 in /a/b and 2000 - 1500 = 500 in
// /a give 500, although /a/b has the lower limit. Usage above the limit, 4000 against 1000, gives
// 0 instead of wrapping around. A level that lacks a numeric limit or a usage file adds nothing,
// and with no other level the result is nullopt.
INSTANTIATE_TEST_SUITE_P(
    Hierarchies, CgroupRooms,
    testing::Values(
        CgroupCase{"V2ParentRoomBinds", kV2Mount, "0::/a/b\n",
                   {{"/sys/fs/cgroup/a/b/memory.max", "1000\n"}, {"/sys/fs/cgroup/a/b/memory.current", "100\n"},
                    {"/sys/fs/cgroup/a/memory.max", "2000\n"}, {"/sys/fs/cgroup/a/memory.current", "1500\n"}},
                   500},
        CgroupCase{"V2OverLimitHasNoRoom", kV2Mount, "0::/a\n",
                   {{"/sys/fs/cgroup/a/memory.max", "1000\n"}, {"/sys/fs/cgroup/a/memory.current", "4000\n"}}, 0},
        CgroupCase{"V2UnlimitedHasNoRoomValue", kV2Mount, "0::/a\n",
                   {{"/sys/fs/cgroup/a/memory.max", "max\n"}, {"/sys/fs/cgroup/a/memory.current", "4000\n"}},
                   std::nullopt},
        CgroupCase{"V2LimitWithoutUsageIgnored", kV2Mount, "0::/a\n", {{"/sys/fs/cgroup/a/memory.max", "1000\n"}},
                   std::nullopt},
        CgroupCase{"V1UsageBesideLimit", kHybridMounts, "4:memory:/job\n",
                   {{"/sys/fs/cgroup/memory/job/memory.limit_in_bytes", "8192\n"},
                    {"/sys/fs/cgroup/memory/job/memory.usage_in_bytes", "4096\n"}},
                   4096}),
    [](const testing::TestParamInfo<CgroupCase>& info) { return info.param.name; });

// memInfo counts in kB as the kernel's file does, while cgroupRoom and available are in bytes.
struct AvailableCase
{
    const char* name;
    const char* memInfo;
    std::optional<std::uint64_t> cgroupRoom;
    std::uint64_t available;
};

void PrintTo(const AvailableCase& c, std::ostream* out)
{
    *out << c.name;
}

class AvailableMemory : public testing::TestWithParam<AvailableCase>
{
};

TEST_P(AvailableMemory, AvailablePlusFreeSwapUnderTheCgroupRoom)
{
    EXPECT_EQ(platform::AvailableMemoryAndSwap(GetParam().memInfo, GetParam().cgroupRoom), GetParam().available);
}

// The sum is MemAvailable plus SwapFree, capped by the room: (2000 + 1000) * 1024 = 3072000 bytes,
// lowered to 1024 when the room is 1024. MemFree is present in the first case to show that it is
// not added. 99999999999999999 kB exceeds 64 bits in bytes, so that line is dropped and only the 1
// kB of swap remains.
INSTANTIATE_TEST_SUITE_P(
    MemInfoTexts, AvailableMemory,
    testing::Values(
        AvailableCase{"AvailableAndSwap",
                      "MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    2000 kB\n"
                      "SwapTotal:  9000 kB\nSwapFree:        1000 kB\n",
                      std::nullopt, 3000 * 1024},
        AvailableCase{"CgroupRoomLowers", "MemAvailable: 2000 kB\nSwapFree: 1000 kB\n", 1024, 1024},
        AvailableCase{"CgroupRoomAboveChangesNothing", "MemAvailable: 2000 kB\nSwapFree: 0 kB\n",
                      std::uint64_t{1} << 40, 2000 * 1024},
        AvailableCase{"NoSwapLine", "MemAvailable: 7 kB\n", std::nullopt, 7 * 1024},
        AvailableCase{"OverflowingValueIgnored", "MemAvailable: 99999999999999999 kB\nSwapFree: 1 kB\n",
                      std::nullopt, 1024},
        AvailableCase{"EmptyText", "", std::nullopt, 0}),
    [](const testing::TestParamInfo<AvailableCase>& info) { return info.param.name; });

TEST(AvailableMemory, ThisMachineReportsSomething)
{
    // The real amount changes from moment to moment, so only a value above zero can be required.
    EXPECT_GT(platform::AvailableMemoryAndSwap(), 0u);
}

TEST(MemoryFigures, MalformedLinesAreUnreadable)
{
    struct Case
    {
        const char* memInfo;
        std::uint64_t available;
    };
    // A line counts only with plain digits, the unit kB and a byte value that fits.
    // 18014398509481984 is 2^54, the first number whose product with 1024 overflows 64 bits. The
    // negative number would turn into 1 if converted as unsigned. In the second case the text
    // breaks off inside a repeated line, and the value read before it must survive.
    const Case cases[] = {
        {"MemAvailable:\t 7 kB\n", 7 * 1024},
        {"MemAvailable: 4194304 kB\nMemAvailable: 41", 4194304ull * 1024},
        {"MemAvailable: 41", 0},
        {"MemAvailable: 123abc kB\n", 0},
        {"MemAvailable: -18446744073709551615 kB\n", 0},
        {"MemAvailable: 2048 MB\n", 0},
        {"MemAvailable: 18014398509481984 kB\n", 0},
    };
    for (const Case& c : cases)
    {
        const platform::SystemMemory memory = platform::ParseSystemMemory(c.memInfo, std::nullopt);
        EXPECT_EQ(memory.memAvailable, c.available) << c.memInfo;
        // None of the texts has a MemTotal line, and a missing figure must stay 0.
        EXPECT_EQ(memory.memTotal, 0u) << c.memInfo;
    }
}

TEST(MemoryFigures, ThisMachineAndProcessReportConsistentFigures)
{
    const platform::SystemMemory system = platform::ReadSystemMemory();
    EXPECT_GT(system.memTotal, 0u);
    EXPECT_GT(system.memAvailable, 0u);
    // Live figures cannot be compared with fixed numbers, so the checks use relations: a part
    // against its whole, and a current value against its peak.
    EXPECT_LE(system.memAvailable, system.memTotal);
    EXPECT_LE(system.swapFree, system.swapTotal);
    const platform::ProcessMemory process = platform::ReadProcessMemory();
    EXPECT_GT(process.vmRSS, 0u);
    EXPECT_LE(process.vmRSS, process.vmHWM);
    EXPECT_LE(process.vmSize, process.vmPeak);
    EXPECT_LE(process.rssAnon, process.vmRSS);
    EXPECT_GT(process.minorFaults, 0u);
}

// A file that cannot be opened gives an empty string and no error; OwnGroupLimits relies on this
// for paths that do not exist.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::uint64_t MemTotalBytes()
{
    std::istringstream meminfo(ReadFile("/proc/meminfo"));
    std::string key;
    std::uint64_t kilobytes = 0;
    while (meminfo >> key >> kilobytes)
    {
        if (key == "MemTotal:")
            return kilobytes * 1024;
        // Skips the unit and the line end; otherwise "kB" would be read as the next key and the
        // number after it would fail, ending the loop.
        meminfo.ignore(1000, '\n');
    }
    return 0;
}

// The limit files of the process's own groups, read directly at their usual places.
std::vector<std::uint64_t> OwnGroupLimits()
{
    std::vector<std::uint64_t> limits;
    std::istringstream lines(ReadFile("/proc/self/cgroup"));
    for (std::string line; std::getline(lines, line);)
    {
        // The path follows the last colon: "0::/a/b" gives "/a/b" and "4:memory:/x" gives "/x".
        const std::string path = line.substr(line.rfind(':') + 1);
        // Both places are tried for each line without looking at its controllers; the one that
        // does not exist reads as empty and is skipped.
        const std::string candidates[] = {"/sys/fs/cgroup" + path + "/memory.max",
                                          "/sys/fs/cgroup/memory" + path + "/memory.limit_in_bytes"};
        for (const std::string& file : candidates)
        {
            const std::string text = ReadFile(file);
            // Skips "max", which stoull would reject with an exception. The cast is needed because
            // isdigit is undefined for negative char values.
            if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
                limits.push_back(std::stoull(text));
        }
    }
    return limits;
}

TEST(MemoryStatus, PhysicalMemoryIsMemTotalUnderCgroupLimits)
{
    const std::uint64_t memTotal = MemTotalBytes();
    ASSERT_GT(memTotal, 0u);
    const std::uint64_t physical = platform::TotalPhysicalMemory();
    // The empty root leaves the paths as they are, so the real hierarchy is read.
    const std::optional<std::uint64_t> cgroup = platform::CgroupMemoryLimit(
        ReadFile("/proc/self/mountinfo"), ReadFile("/proc/self/cgroup"), std::string());
    // Without a cgroup limit value_or puts memTotal on both sides of the minimum, which then
    // changes nothing.
    EXPECT_EQ(physical, std::min(memTotal, cgroup.value_or(memTotal)));
    // Only an upper bound: these are the limits of the process's own groups, and a parent group
    // may set a lower one.
    for (std::uint64_t limit : OwnGroupLimits())
        EXPECT_LE(physical, limit);
}

// The address space a forked child reports after setting its soft RLIMIT_AS.
std::uint64_t VirtualMemoryInChild(rlim_t softLimit)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return 0;
    const pid_t child = fork();
    if (child == 0)
    {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // Only the soft limit changes. The hard one was read just before and is passed back as it
        // was, since an unprivileged process could not raise it again.
        limit.rlim_cur = softLimit;
        const std::uint64_t reported = setrlimit(RLIMIT_AS, &limit) == 0 ? platform::TotalVirtualMemory() : 0;
        const ssize_t written = write(pipeEnds[1], &reported, sizeof reported);
        // _exit ends the child without running the exit handlers or flushing the output buffers
        // copied from the test program, which would otherwise act twice.
        _exit(written == sizeof reported ? 0 : 1);
    }
    // The parent must give up its write end before reading; otherwise a child that died without
    // writing would leave the read waiting forever instead of seeing the end of the pipe.
    close(pipeEnds[1]);
    std::uint64_t reported = 0;
    if (read(pipeEnds[0], &reported, sizeof reported) != sizeof reported)
        reported = 0;
    close(pipeEnds[0]);
    int status = 0;
    // Collects the child so that it does not remain as a zombie. Its status is not used, as a
    // failure already shows as a reported 0.
    waitpid(child, &status, 0);
    return reported;
}

TEST(MemoryStatus, VirtualMemoryFollowsSoftAddressSpaceLimit)
{
    EXPECT_EQ(VirtualMemoryInChild(rlim_t{1} << 30), std::uint64_t{1} << 30);
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // An unprivileged process cannot lift its soft limit above a finite hard one, so setrlimit
    // would fail in the child and 0 would be reported.
    if (limit.rlim_max != RLIM_INFINITY)
        GTEST_SKIP() << "the hard address-space limit is finite here; cannot test the unlimited case";
    // Without a limit the expected answer is 2^47 bytes (128 TiB), the user half of a 48-bit
    // address space, and not the huge number that RLIM_INFINITY is.
    EXPECT_EQ(VirtualMemoryInChild(RLIM_INFINITY), std::uint64_t{1} << 47);
}
}
