// Memory budgets, processor restriction and thread names of the process.
#include "TbqSystemUtilities.h"

#include "MemoryStatus.h"
#include "PosixThreads.h"
#include "ProcessorAffinity.h"

// Forwards each request to the platform layer, adding only the translation of kCallingThread to a
// real thread id and of the name to UTF-8.
std::uint64_t GetTotalPhysicalMemory()
{
    return platform::TotalPhysicalMemory();
}

std::uint64_t GetTotalVirtualMemory()
{
    return platform::TotalVirtualMemory();
}

void RestrictProcessAffinity(std::uint64_t mask)
{
    platform::RestrictProcessAffinity(mask);
}

void SetDebuggerThreadName(std::int64_t threadId, const wxString& name)
{
    const std::uint32_t id =
        threadId == kCallingThread ? platform::CurrentThreadId() : static_cast<std::uint32_t>(threadId);
    // The buffer stays in a local because data() points into it.
    const wxScopedCharBuffer utf8 = name.utf8_str();
    platform::SetThreadName(id, std::string(utf8.data(), utf8.length()));
}
