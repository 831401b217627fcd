// How much memory the process may use: physical memory under cgroup limits, address space.
#include "MemoryStatus.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform
{
namespace
{
struct CgroupMount
{
    std::string root;       // the hierarchy's folder shown at the mount point
    std::string mountPoint;
    bool unified;           // cgroup v2
};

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
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4)
            continue;
        const std::string& type = dash[1];
        const std::string& superOptions = dash[3];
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
    if (!file || !std::getline(file, text) || text.empty() || text.size() > 20 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    try
    {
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
    if (mountRoot == "/")
        return cgroupPath;
    if (cgroupPath.compare(0, mountRoot.size() + 1, mountRoot + "/") == 0)
        return cgroupPath.substr(mountRoot.size());
    return "/";
}

std::optional<std::uint64_t> LowestLimitUpwards(const std::string& top, std::string path, const char* fileName)
{
    std::optional<std::uint64_t> lowest;
    while (true)
    {
        const std::string folder = path == "/" ? top : top + path;
        if (const std::optional<std::uint64_t> limit = ReadLimitFile(folder + "/" + fileName))
            lowest = std::min(lowest.value_or(*limit), *limit);
        if (path == "/")
            return lowest;
        path.erase(path.rfind('/'));
        if (path.empty())
            path = "/";
    }
}

std::string ReadWholeFile(const char* path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
}

std::optional<std::uint64_t> CgroupMemoryLimit(const std::string& mountInfo, const std::string& procSelfCgroup,
                                               const std::string& fileRoot)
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
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        const bool unified = controllers.empty();
        if (path.empty() || path[0] != '/' || (!unified && !ListContains(controllers, "memory")))
            continue;
        for (const CgroupMount& mount : mounts)
        {
            if (mount.unified != unified)
                continue;
            const std::optional<std::uint64_t> limit = LowestLimitUpwards(
                fileRoot + mount.mountPoint, PathBelowMount(path, mount.root), unified ? "memory.max" : "memory.limit_in_bytes");
            if (limit)
                lowest = std::min(lowest.value_or(*limit), *limit);
        }
    }
    return lowest;
}

std::uint64_t TotalPhysicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    const std::uint64_t installed =
        pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
    const std::optional<std::uint64_t> limit =
        CgroupMemoryLimit(ReadWholeFile("/proc/self/mountinfo"), ReadWholeFile("/proc/self/cgroup"), std::string());
    return limit && (*limit < installed || installed == 0) ? *limit : installed;
}

std::uint64_t TotalVirtualMemory()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return limit.rlim_cur;
    return std::uint64_t{1} << 47;
}
}
