// The workers that share the row bands of the level passes: started once, on the first pass
// that asks for helpers, and parked on a condition variable between passes, so that a pass of
// a few milliseconds costs no thread start and no spinning wait. Passes of layers blended on
// several threads at once share them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TvkRowBandWorkers
{
public:
    // The workers of the process, started on first use and kept until the process ends.
    static TvkRowBandWorkers& Shared();
    // More workers than this are never started, whatever a pass asks for: no more of a pass's
    // helpers than this run at once.
    static constexpr int kMostWorkers = 64;

    TvkRowBandWorkers() = default;
    TvkRowBandWorkers(const TvkRowBandWorkers&) = delete;
    TvkRowBandWorkers& operator=(const TvkRowBandWorkers&) = delete;
    ~TvkRowBandWorkers();

    // Runs job(0) .. job(count - 1), each once, on the calling thread and up to helpers workers
    // at a time; returns when all have ended. The calling thread takes jobs too, so a pass ends
    // even while every worker serves other passes. After a job fails no further job of the pass
    // starts; the first failure is rethrown.
    void Run(int count, int helpers, const std::function<void(int job)>& job);
    // Run, each running job given a slot in [0, helpers] that no other running job of the pass
    // holds meanwhile, for what serves one thread at a time, such as bitmap handles. The calling
    // thread's jobs have slot 0, for what belongs to it alone, such as progress and its cancel.
    void RunInSlots(int count, int helpers, const std::function<void(int job, int slot)>& job);

private:
    struct Pass
    {
        const std::function<void(int job)>* job = nullptr;
        int count = 0;
        int helpers = 0;
        int next = 0;       // m_Lock: the first job not handed out
        int working = 0;    // m_Lock: workers running a job of the pass
        int unfinished = 0; // m_Lock: jobs handed out and not ended
        std::exception_ptr failure;
    };

    // m_Lock held: a pass with a job for a worker, or null.
    Pass* PassForWorker() const;
    // m_Lock held: hands out the next job of pass; the pass leaves the open ones with its last.
    int Claim(Pass& pass);
    // Runs job index of pass, the lock let go meanwhile, and records its end; a worker also
    // leaves the pass's count of workers.
    void RunJob(std::unique_lock<std::mutex>& lock, Pass& pass, int index, bool worker);
    void Work();

    std::mutex m_Lock;
    std::condition_variable m_WorkWaiting;
    std::condition_variable m_JobEnded;
    std::vector<Pass*> m_Open; // m_Lock: passes with jobs not handed out
    std::vector<std::thread> m_Threads;
    bool m_Stopping = false; // m_Lock
};
