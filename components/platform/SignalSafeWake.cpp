// A wake-up that another thread or a signal handler sends to a thread waiting with a deadline.
#include "SignalSafeWake.h"

#include <cerrno>
#include <ctime>

namespace platform
{
namespace
{
// steady_clock is CLOCK_MONOTONIC on this platform.
timespec ToMonotonicClockTime(std::chrono::steady_clock::time_point point)
{
    const auto since = point.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec result = {};
    result.tv_sec = static_cast<time_t>(seconds.count());
    result.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    return result;
}
}

SignalSafeWake::SignalSafeWake()
{
    // Fails only for a value above SEM_VALUE_MAX.
    sem_init(&m_Semaphore, 0, 0);
}

SignalSafeWake::~SignalSafeWake()
{
    sem_destroy(&m_Semaphore);
}

void SignalSafeWake::Post() noexcept
{
    // At SEM_VALUE_MAX posts pending a further one is lost (EOVERFLOW); the pending ones
    // already wake every waiter.
    sem_post(&m_Semaphore);
}

bool SignalSafeWake::WaitUntil(std::chrono::steady_clock::time_point deadline) noexcept
{
    const timespec until = ToMonotonicClockTime(deadline);
    for (;;)
    {
        if (sem_clockwait(&m_Semaphore, CLOCK_MONOTONIC, &until) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}
}
