// Memory budgets, processor restriction and thread names of the process.
#pragma once

#include <wx/string.h>

#include <cstdint>

// Bytes of physical memory the process can have: installed memory, lowered to a cgroup limit.
std::uint64_t GetTotalPhysicalMemory();

// Bytes of address space the process can have: RLIMIT_AS when finite, else 2^47.
std::uint64_t GetTotalVirtualMemory();

// Runs the process on the processors of mask (bit i = CPU i) among those it started with;
// none of them gives the first, all bits (-1) give every one again.
void RestrictProcessAffinity(std::uint64_t mask);

// The calling thread, for SetDebuggerThreadName.
constexpr std::int64_t kCallingThread = -1;

// Names the thread (a kernel thread id, or kCallingThread) for debuggers; the name is cut
// to the kernel's 15 bytes of UTF-8. Nothing else happens, and failures are ignored.
void SetDebuggerThreadName(std::int64_t threadId, const wxString& name);
