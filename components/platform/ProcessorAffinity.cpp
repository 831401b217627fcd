// Restricting the process to some of its processors.
#include "ProcessorAffinity.h"

#include <dirent.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdlib>

namespace platform
{
namespace
{
std::vector<int> ReadStartProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> processors;
    // Pid 0 asks for the calling thread's own set; a refusal gives an empty list, which turns
    // RestrictProcessAffinity into a no-op.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            processors.push_back(cpu);
    return processors;
}

// Taken during static initialisation, before the program can restrict itself.
[[maybe_unused]] const bool g_StartProcessorsTaken = !StartProcessors().empty();

cpu_set_t WantedSet(std::uint64_t mask, const std::vector<int>& start)
{
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    // With start processors 2, 3 and 70, mask 0b1010 selects only 3, since 1 is no start
    // processor; all bits set selects all three. The test cpu < 64 comes first because shifting a
    // 64-bit mask further is undefined.
    for (int cpu : start)
        if (mask == ~std::uint64_t{0} || (cpu < 64 && (mask >> cpu & 1) != 0))
            CPU_SET(cpu, &wanted);
    // The kernel refuses an empty set. The list ascends, so front() is its lowest; it must not be
    // empty, which the caller checks.
    if (CPU_COUNT(&wanted) == 0)
        CPU_SET(start.front(), &wanted);
    return wanted;
}

// Linux keeps an affinity per thread, so the whole process means every task.
std::vector<pid_t> ProcessTasks()
{
    std::vector<pid_t> tasks;
    DIR* folder = opendir("/proc/self/task");
    if (folder == nullptr)
        return tasks;
    // The digit test skips "." and "..".
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
            tasks.push_back(static_cast<pid_t>(std::atol(entry->d_name)));
    closedir(folder);
    return tasks;
}
}

const std::vector<int>& StartProcessors()
{
    // Read once at the first call, so later restrictions never shrink the list.
    static const std::vector<int> processors = ReadStartProcessors();
    return processors;
}

void RestrictProcessAffinity(std::uint64_t mask)
{
    const std::vector<int>& start = StartProcessors();
    if (start.empty())
        return;
    const cpu_set_t wanted = WantedSet(mask, start);
    for (pid_t task : ProcessTasks())
    {
        cpu_set_t current;
        CPU_ZERO(&current);
        // A thread that ended since the listing fails both calls harmlessly.
        if (sched_getaffinity(task, sizeof current, &current) == 0 && CPU_EQUAL(&current, &wanted))
            continue;
        sched_setaffinity(task, sizeof wanted, &wanted);
    }
}
}
