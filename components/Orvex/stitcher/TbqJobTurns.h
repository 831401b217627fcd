// Turns taken in job order by jobs that run at once: the blenders merge layers one after the
// other, and a merge's result depends on what was merged before it (averaged colours are
// rounded to the working type at every step), so a panorama must not depend on which worker
// finished its warp first.
#pragma once

#include "TvkMultiLevelProgress.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class TbqJobTurns
{
public:
    // Blocks until every job before job has passed its turn or a job has failed. A job the
    // pool handed out but cancelled before it ran passes nothing: the waiter ends with the
    // abort of progress instead, checked at least every 100 ms.
    void WaitFor(int job, TvkMultiLevelProgress* progress)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        while (!m_Abandoned && m_Next < job)
        {
            m_Changed.wait_for(lock, std::chrono::milliseconds(100));
            if (progress)
                progress->CheckAbort(true);
        }
    }
    // Lets job + 1 go on once job's turn has come.
    void Pass(int job)
    {
        {
            std::scoped_lock<std::mutex> lock(m_Lock);
            if (m_Next == job)
                m_Next = job + 1;
        }
        m_Changed.notify_all();
    }
    // A job failed and the run fails with it: no later job waits for the order any more.
    void Abandon()
    {
        {
            std::scoped_lock<std::mutex> lock(m_Lock);
            m_Abandoned = true;
        }
        m_Changed.notify_all();
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    int m_Next = 0;          // m_Lock
    bool m_Abandoned = false; // m_Lock
};

// One job's turn: taken before its layer is merged and passed after, or passed at the job's
// end when it merged nothing. A job that ends with an exception gives up the order for all.
class TbqJobTurn
{
public:
    TbqJobTurn(TbqJobTurns& turns, int job, TvkMultiLevelProgress* progress)
        : m_Turns(turns), m_Job(job), m_Progress(progress)
    {
    }
    ~TbqJobTurn()
    {
        if (!m_Passed)
            m_Turns.Abandon();
    }
    TbqJobTurn(const TbqJobTurn&) = delete;
    TbqJobTurn& operator=(const TbqJobTurn&) = delete;

    void Take() { m_Turns.WaitFor(m_Job, m_Progress); }
    void Pass()
    {
        if (m_Passed)
            return;
        Take();
        m_Turns.Pass(m_Job);
        m_Passed = true;
    }

private:
    TbqJobTurns& m_Turns;
    const int m_Job;
    TvkMultiLevelProgress* m_Progress;
    bool m_Passed = false;
};
