// How much memory the process may use: physical memory under cgroup limits, address space.
#pragma once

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

// What the process may still claim before running out: MemAvailable plus SwapFree of a
// /proc/meminfo text, lowered to cgroupRoom when there is one. In bytes.
std::uint64_t AvailableMemoryAndSwap(const std::string& memInfo, std::optional<std::uint64_t> cgroupRoom);
// The same for this process, from /proc.
std::uint64_t AvailableMemoryAndSwap();
}
