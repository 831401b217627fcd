// Turns taken in job order by jobs that run at once: the blenders merge layers one after the
// other on every level of their pyramids, and a merge's result depends on what was merged
// there before it (averaged colours are rounded to the working type at every step), so a
// panorama must not depend on which worker finished its warp first. The order is kept level
// by level: a job decomposes its layer's next level while the job before it still merges.
#pragma once

#include "TvkIncrementalBlender.h"
#include "TvkMultiLevelProgress.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

class TbqJobTurns
{
public:
    // Blocks until every job before job has passed level or ended, or a job has failed. A job
    // the pool handed out but cancelled before it ran passes nothing: the waiter ends with the
    // abort of progress instead, checked at least every 100 ms.
    void WaitFor(int job, int level, TvkMultiLevelProgress* progress)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        while (!m_Abandoned && !IsTurnOf(job, level))
        {
            m_Changed.wait_for(lock, std::chrono::milliseconds(100));
            if (progress)
                progress->CheckAbort(true);
        }
    }
    // Whether every job before job has passed level or ended, or a job has failed.
    bool HasTurn(int job, int level)
    {
        std::scoped_lock<std::mutex> lock(m_Lock);
        return m_Abandoned || IsTurnOf(job, level);
    }
    // Lets job + 1 go on at level once job's turn there has come.
    void Pass(int job, int level)
    {
        {
            std::scoped_lock<std::mutex> lock(m_Lock);
            if (IsTurnOf(job, level))
                NextAt(level) = job + 1;
        }
        m_Changed.notify_all();
    }
    // Job touches no level any more: no later job waits for it.
    void End(int job)
    {
        {
            std::scoped_lock<std::mutex> lock(m_Lock);
            const auto index = static_cast<std::size_t>(job);
            if (m_Ended.size() <= index)
                m_Ended.resize(index + 1, false);
            m_Ended[index] = true;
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
    // m_Lock held.
    int& NextAt(int level)
    {
        const auto index = static_cast<std::size_t>(level);
        if (m_Next.size() <= index)
            m_Next.resize(index + 1, 0);
        return m_Next[index];
    }
    // m_Lock held: the jobs before job all passed level or ended.
    bool IsTurnOf(int job, int level)
    {
        int next = NextAt(level);
        while (next < job && static_cast<std::size_t>(next) < m_Ended.size() && m_Ended[static_cast<std::size_t>(next)])
            ++next;
        return next >= job;
    }

    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<int> m_Next;   // m_Lock: per level, the first job that has not passed it
    std::vector<bool> m_Ended; // m_Lock
    bool m_Abandoned = false;  // m_Lock
};

// One job's turns: taken at each level before its layer is merged there and passed after;
// the job's end frees the order of every level. A job that ends with an exception gives up
// the order for all.
class TbqJobTurn : public TvkLevelTurns
{
public:
    TbqJobTurn(TbqJobTurns& turns, int job, TvkMultiLevelProgress* progress)
        : m_Turns(turns), m_Job(job), m_Progress(progress)
    {
    }
    ~TbqJobTurn() override
    {
        if (!m_Ended)
            m_Turns.Abandon();
    }
    TbqJobTurn(const TbqJobTurn&) = delete;
    TbqJobTurn& operator=(const TbqJobTurn&) = delete;

    void Take(int level) override { m_Turns.WaitFor(m_Job, level, m_Progress); }
    void Pass(int level) override { m_Turns.Pass(m_Job, level); }
    void End()
    {
        m_Turns.End(m_Job);
        m_Ended = true;
    }

private:
    TbqJobTurns& m_Turns;
    const int m_Job;
    TvkMultiLevelProgress* m_Progress;
    bool m_Ended = false;
};
