// The parked workers of the row bands and how a pass hands its jobs to them.
#include "TvkRowBandWorkers.h"

#include <algorithm>
#include <numeric>

TvkRowBandWorkers& TvkRowBandWorkers::Shared()
{
    // Never destroyed: a thread still blending when another calls exit() goes on running
    // passes while the static destructors run, and parked workers end with the process.
    static TvkRowBandWorkers* const workers = new TvkRowBandWorkers;
    return *workers;
}

TvkRowBandWorkers::~TvkRowBandWorkers()
{
    {
        std::scoped_lock lock(m_Lock);
        m_Stopping = true;
    }
    m_WorkWaiting.notify_all();
    for (std::thread& thread : m_Threads)
        thread.join();
}

void TvkRowBandWorkers::Run(int count, int helpers, const std::function<void(int job)>& job)
{
    if (count <= 0)
        return;
    std::unique_lock lock(m_Lock);
    const auto wanted = static_cast<std::size_t>(std::clamp(helpers, 0, kMostWorkers));
    while (m_Threads.size() < wanted)
        m_Threads.emplace_back([this] { Work(); });
    Pass pass;
    pass.job = &job;
    pass.count = count;
    pass.helpers = helpers;
    m_Open.push_back(&pass);
    // Wakes as many parked workers as the pass can use, not all of them.
    for (int woken = 0; woken < std::min(helpers, count - 1); ++woken)
        m_WorkWaiting.notify_one();
    while (pass.next < pass.count)
        RunJob(lock, pass, Claim(pass), false);
    m_JobEnded.wait(lock, [&] { return pass.unfinished == 0; });
    if (pass.failure)
        std::rethrow_exception(pass.failure);
}

TvkRowBandWorkers::Pass* TvkRowBandWorkers::PassForWorker() const
{
    for (Pass* pass : m_Open)
        if (pass->working < pass->helpers)
            return pass;
    return nullptr;
}

int TvkRowBandWorkers::Claim(Pass& pass)
{
    const int index = pass.next++;
    ++pass.unfinished;
    if (pass.next == pass.count)
        std::erase(m_Open, &pass);
    return index;
}

void TvkRowBandWorkers::RunInSlots(int count, int helpers, const std::function<void(int job, int slot)>& job)
{
    // The calling thread runs one job at a time and keeps slot 0; the workers share the others.
    std::vector<int> freeSlots(static_cast<std::size_t>(std::max(helpers, 0)));
    std::iota(freeSlots.begin(), freeSlots.end(), 1);
    std::mutex slotLock;
    const std::thread::id caller = std::this_thread::get_id();
    Run(count, helpers, [&](int index) {
        if (std::this_thread::get_id() == caller)
        {
            job(index, 0);
            return;
        }
        int slot = 0;
        {
            const std::scoped_lock lock(slotLock);
            slot = freeSlots.back();
            freeSlots.pop_back();
        }
        // A failed job keeps its slot: its thread takes no further job of the pass.
        job(index, slot);
        const std::scoped_lock lock(slotLock);
        freeSlots.push_back(slot);
    });
}

void TvkRowBandWorkers::RunJob(std::unique_lock<std::mutex>& lock, Pass& pass, int index, bool worker)
{
    lock.unlock();
    std::exception_ptr failure;
    try
    {
        (*pass.job)(index);
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    lock.lock();
    if (failure && !pass.failure)
    {
        pass.failure = failure;
        // No job of the pass starts after its first failure.
        if (pass.next < pass.count)
        {
            pass.next = pass.count;
            std::erase(m_Open, &pass);
        }
    }
    if (worker)
        --pass.working;
    // The caller may return, and the pass end, as soon as this reaches 0.
    if (--pass.unfinished == 0)
        m_JobEnded.notify_all();
}

void TvkRowBandWorkers::Work()
{
    std::unique_lock lock(m_Lock);
    for (;;)
    {
        Pass* pass = nullptr;
        m_WorkWaiting.wait(lock, [&] { return m_Stopping || (pass = PassForWorker()) != nullptr; });
        if (m_Stopping)
            return;
        ++pass->working;
        RunJob(lock, *pass, Claim(*pass), true);
    }
}
