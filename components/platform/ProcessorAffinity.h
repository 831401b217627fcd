// Restricting the process to some of its processors.
#pragma once

#include <cstdint>
#include <vector>

namespace platform
{
// The processors the process was allowed to run on when it started (ascending CPU numbers).
const std::vector<int>& StartProcessors();

// Applies the wanted set to every thread of the process: bit i stands for CPU i, all bits
// set for every start processor (those above 63 included); the set is intersected with the
// start processors, and an empty result becomes the lowest of them. Threads whose set
// already matches are left alone; failures leave a thread as it was. Threads started
// later inherit the set of the thread that starts them.
void RestrictProcessAffinity(std::uint64_t mask);
}
