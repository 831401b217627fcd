// System threads kept between the workers they carry, so that a pool started for every run
// costs no thread start and no join.
#pragma once

#include <cfenv>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <signal.h>

// A worker's body runs on a parked thread when one is free and on a new one otherwise; once
// the body has returned, its thread parks again. A new thread costs a kernel task, fresh pages
// for its stack and a signal stack, and its end a join that unmaps them: about a millisecond
// for a pool of eight, per run, where the stitch starts four pools whose jobs last tens of
// milliseconds.
class TvkParkedThreads
{
    struct Carrier;

public:
    // The threads of the process, made on first use and kept until the process ends.
    static TvkParkedThreads& Shared();
    // More idle threads than this end instead of parking.
    static constexpr int kMostParked = 64;
    // The kernel's name of a parked thread: it no longer belongs to the pool it served.
    static constexpr const char* kParkedName = "Parked worker";

    TvkParkedThreads() = default;
    TvkParkedThreads(const TvkParkedThreads&) = delete;
    TvkParkedThreads& operator=(const TvkParkedThreads&) = delete;

    // One body on its thread, waited for once.
    class Run
    {
    public:
        Run() = default;
        // Whether the body may still be running: Wait has not been called.
        bool IsPending() const { return m_Carrier != nullptr; }
        // Returns once the body has returned.
        void Wait();

    private:
        friend class TvkParkedThreads;
        Run(Carrier* carrier, std::uint64_t ticket) : m_Carrier(carrier), m_Ticket(ticket) {}

        Carrier* m_Carrier = nullptr;
        std::uint64_t m_Ticket = 0;
    };

    // Runs body on a parked thread, or on a new one when none is parked; throws
    // std::system_error when no thread can be made. The body starts with the state a new
    // thread would have: the random sequence from its start, and the caller's floating-point
    // environment and signal mask (a new thread inherits both; an earlier body may have
    // changed them). It must not throw.
    Run Start(std::function<void()> body);

private:
    // One system thread and its handshake; never freed, since a waiter may still look at it
    // after its thread has moved on to another body.
    struct Carrier
    {
        std::mutex lock;
        std::condition_variable changed;
        std::function<void()> body; // lock
        std::fenv_t floatingPoint;  // lock: the starter's, for body
        sigset_t signalMask;        // lock: the starter's, for body
        std::uint64_t started = 0;  // lock
        std::uint64_t finished = 0; // lock
    };

    void Carry(Carrier& carrier);
    // Back among the idle, or false when enough are parked already: the thread then ends and
    // leaves its carrier to the next new thread.
    bool Park(Carrier& carrier);
    // Counts the carrier's body as run and wakes its waiter.
    static void Finish(Carrier& carrier);
    // In a forked child, whose only thread is the one that forked: the parked threads are
    // gone, so their carriers are never handed out again.
    void ForgetThreadsAfterFork();

    std::mutex m_Lock;
    std::vector<std::unique_ptr<Carrier>> m_Carriers; // m_Lock
    std::vector<Carrier*> m_Idle;                     // m_Lock: a thread waits on each
    std::vector<Carrier*> m_Vacant;                   // m_Lock: no thread is left on these
};
