// Identity of the threads of this process.
#pragma once

#include <cstdint>

namespace platform
{
// The kernel's id of the calling thread (gettid): unique among the live threads of the
// system, stable for the thread's life.
std::uint32_t CurrentThreadId();
}
