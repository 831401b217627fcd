// System threads kept between the workers they carry, so that a pool started for every run
// costs no thread start and no join.
#include "TvkParkedThreads.h"

#include "CrashHandler.h"
#include "PosixThreads.h"
#include "Random15.h"

#include <pthread.h>

#include <thread>

TvkParkedThreads& TvkParkedThreads::Shared()
{
    // Never destroyed: parked threads wait on their carriers until the process ends, and a
    // worker still running while another thread calls exit() parks during the static
    // destructors.
    static TvkParkedThreads* const threads = [] {
        auto* made = new TvkParkedThreads;
        // The fork waits for a Start or Park in progress, so that the child's list is whole
        // and its lock free.
        pthread_atfork([] { Shared().m_Lock.lock(); }, [] { Shared().m_Lock.unlock(); },
                       [] { Shared().ForgetThreadsAfterFork(); });
        return made;
    }();
    return *threads;
}

void TvkParkedThreads::ForgetThreadsAfterFork()
{
    m_Idle.clear();
    // Taken by the fork's prepare handler in the parent.
    m_Lock.unlock();
}

void TvkParkedThreads::Run::Wait()
{
    if (!m_Carrier)
        return;
    {
        std::unique_lock lock(m_Carrier->lock);
        m_Carrier->changed.wait(lock, [this] { return m_Carrier->finished >= m_Ticket; });
    }
    m_Carrier = nullptr;
}

TvkParkedThreads::Run TvkParkedThreads::Start(std::function<void()> body)
{
    Carrier* carrier = nullptr;
    bool needsThread = false;
    {
        std::scoped_lock lock(m_Lock);
        if (!m_Idle.empty())
        {
            carrier = m_Idle.back();
            m_Idle.pop_back();
        }
        else
        {
            needsThread = true;
            if (m_Vacant.empty())
                m_Vacant.push_back(m_Carriers.emplace_back(std::make_unique<Carrier>()).get());
            carrier = m_Vacant.back();
            m_Vacant.pop_back();
        }
    }
    std::uint64_t ticket = 0;
    {
        std::scoped_lock lock(carrier->lock);
        carrier->body = std::move(body);
        std::fegetenv(&carrier->floatingPoint);
        pthread_sigmask(SIG_SETMASK, nullptr, &carrier->signalMask);
        ticket = ++carrier->started;
    }
    if (!needsThread)
    {
        carrier->changed.notify_all();
        return Run(carrier, ticket);
    }
    try
    {
        std::thread([this, carrier] { Carry(*carrier); }).detach();
    }
    catch (...)
    {
        {
            std::scoped_lock lock(carrier->lock);
            carrier->body = nullptr;
        }
        // Counted as run: the tickets of the carrier's next thread follow on.
        Finish(*carrier);
        std::scoped_lock lock(m_Lock);
        m_Vacant.push_back(carrier);
        throw;
    }
    return Run(carrier, ticket);
}

void TvkParkedThreads::Carry(Carrier& carrier)
{
    // For the thread's whole life: the crash handler runs on it whichever body is carried.
    const platform::ThreadSignalStack signalStack;
    const std::uint32_t threadId = platform::CurrentThreadId();
    for (;;)
    {
        std::function<void()> body;
        {
            std::unique_lock lock(carrier.lock);
            carrier.changed.wait(lock, [&] { return carrier.body != nullptr; });
            body.swap(carrier.body);
            std::fesetenv(&carrier.floatingPoint);
            pthread_sigmask(SIG_SETMASK, &carrier.signalMask, nullptr);
        }
        platform::SetRandomStart(1);
        body();
        // The body's captures end with it, before its waiter goes on.
        body = nullptr;
        platform::SetThreadName(threadId, kParkedName);
        // Parked before its waiter goes on, so that a pool started again at once finds it.
        const bool parked = Park(carrier);
        Finish(carrier);
        if (!parked)
            break;
    }
    // Vacant only now: a thread started on it would count its body as finished.
    std::scoped_lock lock(m_Lock);
    m_Vacant.push_back(&carrier);
}

bool TvkParkedThreads::Park(Carrier& carrier)
{
    std::scoped_lock lock(m_Lock);
    if (m_Idle.size() >= static_cast<std::size_t>(kMostParked))
        return false;
    m_Idle.push_back(&carrier);
    return true;
}

void TvkParkedThreads::Finish(Carrier& carrier)
{
    {
        std::scoped_lock lock(carrier.lock);
        ++carrier.finished;
    }
    carrier.changed.notify_all();
}
