// How much memory the process may use: physical memory under cgroup limits, address space,
// and the machine's and the process's memory figures.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <optional>
#include <string>

namespace platform
{
// Installed memory (sysconf), lowered to the lowest numeric memory limit of the process's
// cgroups when there is one.
std::uint64_t TotalPhysicalMemory();

// The soft RLIMIT_AS when finite, else 2^47 bytes (the user half of the x86-64 address space).
std::uint64_t TotalVirtualMemory();

// The lowest numeric limit on the way from the process's memory cgroup up to the top of
// each hierarchy: cgroup v2 "memory.max" ("max" = none), v1 "memory.limit_in_bytes".
// mountInfo and procSelfCgroup are the texts of /proc/self/mountinfo and /proc/self/cgroup;
// fileRoot is put before every path that is read (empty for the real files).
std::optional<std::uint64_t> CgroupMemoryLimit(const std::string& mountInfo, const std::string& procSelfCgroup,
                                               const std::string& fileRoot);

// The room left below those limits: at each level the limit minus the usage beside it (v2
// "memory.current", v1 "memory.usage_in_bytes"), the lowest of them; nothing without limits.
std::optional<std::uint64_t> CgroupMemoryRoom(const std::string& mountInfo, const std::string& procSelfCgroup,
                                              const std::string& fileRoot);

// The machine's memory figures in bytes: those of a /proc/meminfo text (0 where a line is
// missing or unreadable), and the room the process's cgroups leave, when they set limits.
struct SystemMemory
{
    std::uint64_t memTotal = 0;
    std::uint64_t memAvailable = 0;
    std::uint64_t swapTotal = 0;
    std::uint64_t swapFree = 0;
    std::optional<std::uint64_t> cgroupRoom;
};
SystemMemory ParseSystemMemory(const std::string& memInfo, std::optional<std::uint64_t> cgroupRoom);
// The same for this process, from /proc and the cgroup files.
SystemMemory ReadSystemMemory();

// a + b, or the largest value where the sum would wrap.
std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b);

// What the process may still claim before running out: MemAvailable plus SwapFree of a
// /proc/meminfo text, lowered to cgroupRoom when there is one. In bytes.
std::uint64_t AvailableMemoryAndSwap(const std::string& memInfo, std::optional<std::uint64_t> cgroupRoom);
// The same for this process, from /proc.
std::uint64_t AvailableMemoryAndSwap();

// The process's own memory figures in bytes, from a /proc/self/status text (0 where a line
// is missing or unreadable), and its page faults as getrusage counts them.
struct ProcessMemory
{
    std::uint64_t vmPeak = 0;
    std::uint64_t vmSize = 0;
    std::uint64_t vmHWM = 0;
    std::uint64_t vmRSS = 0;
    std::uint64_t rssAnon = 0;
    std::uint64_t vmSwap = 0;
    std::uint64_t minorFaults = 0;
    std::uint64_t majorFaults = 0;
};
ProcessMemory ParseProcessMemory(const std::string& procSelfStatus, const rusage& usage);
// The same for this process; figures that cannot be read stay 0.
ProcessMemory ReadProcessMemory();
}
