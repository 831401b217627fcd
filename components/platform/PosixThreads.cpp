// Identity of the threads of this process.
#include "PosixThreads.h"

#include <unistd.h>

namespace platform
{
// Not cached: a forked child's thread would otherwise keep its parent's id.
std::uint32_t CurrentThreadId()
{
    return static_cast<std::uint32_t>(gettid());
}
}
