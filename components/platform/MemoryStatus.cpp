// How much memory the process may use: physical memory under cgroup limits, address space,
// and the machine's and the process's memory figures.
#include "MemoryStatus.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace platform
{
namespace
{
// Works out the memory available to the process and gathers memory figures, from the texts under
// /proc, the cgroup files and the system's resource calls. The cgroup part matches the process's
// groups with the mounted memory hierarchies, walks from each group up to the mount point and
// keeps the lowest value found; a callback decides whether that value is a limit or the room left.
// The parsing functions take their texts as arguments, and thin readers beside them supply the
// real files. A cgroup value that cannot be determined is an empty optional, so it does not lower
// a result.
struct CgroupMount
{
    std::string root;       // the hierarchy's folder shown at the mount point
    std::string mountPoint;
    bool unified;           // cgroup v2
};

// Compares whole entries, so "memory" is found in "rw,memory" but not in "rw,memoryless".
bool ListContains(const std::string& commaList, const std::string& word)
{
    std::istringstream words(commaList);
    for (std::string entry; std::getline(words, entry, ',');)
        if (entry == word)
            return true;
    return false;
}

// Mount lines: id parent major:minor root mountpoint options [optional...] - type source superoptions.
std::vector<CgroupMount> MemoryCgroupMounts(const std::string& mountInfo)
{
    std::vector<CgroupMount> mounts;
    std::istringstream lines(mountInfo);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        // The number of optional fields varies, so the part after them is found from the lone
        // dash. In "36 25 0:31 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw" the dash is field 6,
        // dash[1] is the type and dash[3] the super options.
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        // Guards the indexing below: fields[4] needs five fields, dash[3] needs three after the
        // dash.
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4)
            continue;
        const std::string& type = dash[1];
        const std::string& superOptions = dash[3];
        // Version 2 has one hierarchy for all controllers. Version 1 mounts them separately, so
        // only the mount whose options name the memory controller counts.
        if (type == "cgroup2")
            mounts.push_back({fields[3], fields[4], true});
        else if (type == "cgroup" && ListContains(superOptions, "memory"))
            mounts.push_back({fields[3], fields[4], false});
    }
    return mounts;
}

std::optional<std::uint64_t> ReadLimitFile(const std::string& path)
{
    std::ifstream file(path);
    std::string text;
    // Version 2 writes "max" for no limit, which is not a number and so yields nothing. 20 digits
    // is the length of the largest 64-bit value. The digit test is needed because stoull by itself
    // would accept a sign, leading blanks and trailing text.
    if (!file || !std::getline(file, text) || text.empty() || text.size() > 20 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    try
    {
        // A 20-digit number can still be too large; stoull then throws, and the result is nothing.
        return std::stoull(text);
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

// The cgroup's path below the mount point. A mount that shows another part of the
// hierarchy (a namespaced or containerised view) has the process's own group at its top.
std::string PathBelowMount(const std::string& cgroupPath, const std::string& mountRoot)
{
    // Handled apart because appending a slash to "/" below would give "//", which no group path
    // starts with.
    if (mountRoot == "/")
        return cgroupPath;
    // The added slash keeps "/a/b" from matching "/a/bc". With the root "/a/b", the group "/a/b/c"
    // becomes "/c", and "/a/b" itself falls through to "/".
    if (cgroupPath.compare(0, mountRoot.size() + 1, mountRoot + "/") == 0)
        return cgroupPath.substr(mountRoot.size());
    return "/";
}

// What one folder of a memory cgroup yields (its limit, or its room left), nothing when unknown.
using CgroupFolderValue = std::function<std::optional<std::uint64_t>(const std::string& folder, bool unified)>;

// The limits of all parent groups bind as well, so each level is asked. From "/a/b" it visits
// top/a/b, top/a and top. The path must start with '/': erase throws when rfind finds none.
// LowestOverCgroups checks this beforehand.
std::optional<std::uint64_t> LowestUpwards(const std::string& top, std::string path, bool unified,
                                           const CgroupFolderValue& valueOf)
{
    std::optional<std::uint64_t> lowest;
    while (true)
    {
        const std::string folder = path == "/" ? top : top + path;
        // A level without a value is passed over; the first value found replaces the empty minimum
        // through value_or.
        if (const std::optional<std::uint64_t> value = valueOf(folder, unified))
            lowest = std::min(lowest.value_or(*value), *value);
        if (path == "/")
            return lowest;
        // Cuts the last component: "/a/b" becomes "/a", then an empty string, which is turned into
        // "/" so that the mount point itself is visited last.
        path.erase(path.rfind('/'));
        if (path.empty())
            path.push_back('/');
    }
}

std::optional<std::uint64_t> FolderLimit(const std::string& folder, bool unified)
{
    // Version 1 shows a missing limit as a very large number rather than "max"; the comparisons
    // with the machine's own memory let it drop out.
    return ReadLimitFile(folder + (unified ? "/memory.max" : "/memory.limit_in_bytes"));
}

// The limit minus the usage beside it, 0 when the group is over its limit.
std::optional<std::uint64_t> FolderRoom(const std::string& folder, bool unified)
{
    const std::optional<std::uint64_t> limit = FolderLimit(folder, unified);
    const std::optional<std::uint64_t> usage =
        ReadLimitFile(folder + (unified ? "/memory.current" : "/memory.usage_in_bytes"));
    // A group without a limit has no room of its own to report, so it does not take part in the
    // minimum.
    if (!limit || !usage)
        return std::nullopt;
    // The values are unsigned: with a limit of 100 and a usage of 120, a plain subtraction would
    // wrap to a huge number instead of giving 0.
    return *limit > *usage ? *limit - *usage : 0;
}

std::optional<std::uint64_t> LowestOverCgroups(const std::string& mountInfo, const std::string& procSelfCgroup,
                                               const std::string& fileRoot, const CgroupFolderValue& valueOf)
{
    const std::vector<CgroupMount> mounts = MemoryCgroupMounts(mountInfo);
    std::optional<std::uint64_t> lowest;
    std::istringstream lines(procSelfCgroup);
    std::string line;
    // Lines: hierarchy id:controllers:path; v2 has id 0 and no controllers.
    while (std::getline(lines, line))
    {
        const std::string::size_type first = line.find(':');
        const std::string::size_type second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        // Only the first two colons separate fields, so a path may contain more of them.
        // "4:cpu,memory:/user" gives the controllers "cpu,memory" and the path "/user".
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        const bool unified = controllers.empty();
        // Leaves out version 1 hierarchies without the memory controller, such as
        // "1:name=systemd:/", and paths that LowestUpwards could not walk.
        if (path.empty() || path[0] != '/' || (!unified && !ListContains(controllers, "memory")))
            continue;
        for (const CgroupMount& mount : mounts)
        {
            // Both versions can be mounted side by side; a group path has a meaning only within
            // its own hierarchy.
            if (mount.unified != unified)
                continue;
            const std::optional<std::uint64_t> limit =
                LowestUpwards(fileRoot + mount.mountPoint, PathBelowMount(path, mount.root), unified, valueOf);
            if (limit)
                lowest = std::min(lowest.value_or(*limit), *limit);
        }
    }
    return lowest;
}

// Free swap counts as available, but the group's room caps the sum: 6 GiB of memory and 2 GiB of
// swap with 3 GiB of room give 3 GiB. Without a known room the sum stands.
std::uint64_t AvailableUnderCgroupRoom(const SystemMemory& memory)
{
    const std::uint64_t available = SaturatingSum(memory.memAvailable, memory.swapFree);
    return memory.cgroupRoom ? std::min(available, *memory.cgroupRoom) : available;
}

// The bytes of an "N kB" figure; nothing for a signed, mixed or unitless (cut short) figure,
// nor for one too large for 64 bits of bytes.
std::optional<std::uint64_t> KibibyteFigure(const std::string& number, const std::string& unit)
{
    std::uint64_t kibibytes = 0;
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, kibibytes);
    // The empty test must come before number[0]. stop != end refuses trailing characters as in
    // "12x", and the last test keeps the multiplication by 1024 from overflowing.
    if (unit != "kB" || number.empty() || number[0] < '0' || number[0] > '9' || error != std::errc() ||
        stop != end || kibibytes > std::numeric_limits<std::uint64_t>::max() / 1024)
        return std::nullopt;
    return kibibytes * 1024;
}

// Sets each asked-for figure from its "Key: N kB" line of a /proc text, in bytes. A figure
// that cannot be read stays as it was.
void ReadKibibyteFigures(const std::string& text,
                         std::initializer_list<std::pair<std::string_view, std::uint64_t*>> figures)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string key, number, unit;
        // On a line with fewer words the remaining strings stay empty, and KibibyteFigure then
        // refuses the line. This also passes over lines that are not sizes, such as counts without
        // a unit.
        words >> key >> number >> unit;
        const std::optional<std::uint64_t> bytes = KibibyteFigure(number, unit);
        if (!bytes)
            continue;
        // The names carry the colon, because the key is read up to the blank and includes it.
        for (const auto& [name, figure] : figures)
            if (key == name)
                *figure = *bytes;
    }
}

// A file that cannot be opened gives an empty text, in which the parsers find no lines, so callers
// need no error path of their own.
std::string ReadWholeFile(const char* path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
}

std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b)
{
    // Compares before adding: max - b cannot wrap, while a + b could. A sum that does not fit
    // becomes the largest 64-bit value.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// fileRoot is put before each mount point when the limit files are opened. It is empty for the
// running system; another folder lets the same code read a copied tree.
std::optional<std::uint64_t> CgroupMemoryLimit(const std::string& mountInfo, const std::string& procSelfCgroup,
                                               const std::string& fileRoot)
{
    return LowestOverCgroups(mountInfo, procSelfCgroup, fileRoot, FolderLimit);
}

std::optional<std::uint64_t> CgroupMemoryRoom(const std::string& mountInfo, const std::string& procSelfCgroup,
                                              const std::string& fileRoot)
{
    return LowestOverCgroups(mountInfo, procSelfCgroup, fileRoot, FolderRoom);
}

// A figure missing from memInfo keeps the value a new SystemMemory starts with.
SystemMemory ParseSystemMemory(const std::string& memInfo, std::optional<std::uint64_t> cgroupRoom)
{
    SystemMemory memory;
    ReadKibibyteFigures(memInfo, {{"MemTotal:", &memory.memTotal},
                                  {"MemAvailable:", &memory.memAvailable},
                                  {"SwapTotal:", &memory.swapTotal},
                                  {"SwapFree:", &memory.swapFree}});
    memory.cgroupRoom = cgroupRoom;
    return memory;
}

SystemMemory ReadSystemMemory()
{
    return ParseSystemMemory(
        ReadWholeFile("/proc/meminfo"),
        CgroupMemoryRoom(ReadWholeFile("/proc/self/mountinfo"), ReadWholeFile("/proc/self/cgroup"), std::string()));
}

std::uint64_t AvailableMemoryAndSwap(const std::string& memInfo, std::optional<std::uint64_t> cgroupRoom)
{
    return AvailableUnderCgroupRoom(ParseSystemMemory(memInfo, cgroupRoom));
}

std::uint64_t AvailableMemoryAndSwap()
{
    return AvailableUnderCgroupRoom(ReadSystemMemory());
}

ProcessMemory ParseProcessMemory(const std::string& procSelfStatus, const rusage& usage)
{
    ProcessMemory memory;
    ReadKibibyteFigures(procSelfStatus, {{"VmPeak:", &memory.vmPeak},
                                         {"VmSize:", &memory.vmSize},
                                         {"VmHWM:", &memory.vmHWM},
                                         {"VmRSS:", &memory.vmRSS},
                                         {"RssAnon:", &memory.rssAnon},
                                         {"VmSwap:", &memory.vmSwap}});
    // The counters are signed; a negative one would turn into a huge number in the cast, so it
    // becomes 0.
    memory.minorFaults = usage.ru_minflt > 0 ? static_cast<std::uint64_t>(usage.ru_minflt) : 0;
    memory.majorFaults = usage.ru_majflt > 0 ? static_cast<std::uint64_t>(usage.ru_majflt) : 0;
    return memory;
}

ProcessMemory ReadProcessMemory()
{
    rusage usage{};
    // If the call fails, the fault counts are reported as 0 and the figures from the status text
    // are still read.
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        usage = rusage{};
    return ParseProcessMemory(ReadWholeFile("/proc/self/status"), usage);
}

std::uint64_t TotalPhysicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 when it cannot tell, and the total is then 0 for unknown. Otherwise
    // 4194304 pages of 4096 bytes make 16 GiB.
    const std::uint64_t installed =
        pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
    const std::optional<std::uint64_t> limit =
        CgroupMemoryLimit(ReadWholeFile("/proc/self/mountinfo"), ReadWholeFile("/proc/self/cgroup"), std::string());
    // The limit counts only when it is below the installed memory or that is unknown: 4 GiB on a
    // 16 GiB machine gives 4 GiB, a limit of 32 GiB gives 16 GiB. With neither known the result is
    // 0.
    return limit && (*limit < installed || installed == 0) ? *limit : installed;
}

std::uint64_t TotalVirtualMemory()
{
    rlimit limit{};
    // The soft limit is the one the kernel enforces, so it is taken rather than the hard limit.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return limit.rlim_cur;
    // 2 to the power of 47 bytes is 128 TiB, used when no limit is set or it cannot be read.
    return std::uint64_t{1} << 47;
}
}
