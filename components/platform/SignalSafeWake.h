// A wake-up that another thread or a signal handler sends to a thread waiting with a deadline.
#pragma once

#include <chrono>

#include <semaphore.h>

namespace platform
{
// A POSIX semaphore: sem_post is async-signal-safe, which a condition variable's notify is
// not, so a console's interrupt handler can end a wait at once instead of the waiter
// looking at a flag every few milliseconds. Every post ends one wait, also a later one:
// a waiter checks what it waits for after each wake.
class SignalSafeWake
{
public:
    SignalSafeWake();
    ~SignalSafeWake();
    SignalSafeWake(const SignalSafeWake&) = delete;
    SignalSafeWake& operator=(const SignalSafeWake&) = delete;

    // Async-signal-safe.
    void Post() noexcept;
    // Waits for a post until the deadline of the monotonic clock: true when a post ended it,
    // false when the deadline passed first. A signal handled meanwhile does not end it.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline) noexcept;

private:
    sem_t m_Semaphore;
};
}
