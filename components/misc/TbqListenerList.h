// A list of listeners that several threads may notify at once, whose removal waits for the
// calls of the removed listener under way on other threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Entry: a copyable record compared with ==. A notification calls the entries it chose at its
// start, in its order, even those removed meanwhile. Remove returns only when no other thread
// is calling a removed entry or still has one to call, so that whoever registered it may go
// at once, with its windows and its memory. On a notifying thread itself Remove returns at
// once: a listener may remove itself or others while it is called. A listener that another
// thread may call must therefore never wait for a thread that removes listeners of its list.
template <typename Entry>
class TbqListenerList
{
public:
    void Add(const Entry& entry)
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Entries.push_back(entry);
    }

    // Removes every entry equal to entry.
    void Remove(const Entry& entry)
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        std::erase(m_Entries, entry);
        ++m_WaitingRemovals;
        m_CallEnded.wait(hold, [&] { return !IsCalledElsewhere(entry); });
        --m_WaitingRemovals;
    }

    // choose(entries, calls) appends the entries to call, in order, under the list's lock;
    // call(entry) runs outside it, on this thread. An exception of a call passes on and ends
    // the notification.
    template <typename Choose, typename Call>
    void Notify(Choose choose, Call call)
    {
        typename std::list<UnderWay>::iterator underWay;
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            std::vector<Entry> calls;
            choose(std::as_const(m_Entries), calls);
            if (calls.empty())
                return;
            underWay = m_UnderWay.insert(m_UnderWay.end(), UnderWay{std::this_thread::get_id(), std::move(calls), 0});
        }
        const Ended ended{*this, underWay};
        // Only this thread changes the record's progress; the calls themselves stay as chosen.
        for (std::size_t i = 0; i < underWay->calls.size(); ++i)
        {
            call(underWay->calls[i]);
            std::lock_guard<std::mutex> hold(m_Lock);
            underWay->next = i + 1;
            if (m_WaitingRemovals > 0)
                m_CallEnded.notify_all();
        }
    }

    // A copy of the entries in registration order.
    std::vector<Entry> GetEntries() const
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Entries;
    }

    // How many removals wait for calls on other threads (tests and diagnostics).
    int GetWaitingRemovals() const
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_WaitingRemovals;
    }

private:
    // One notification under way: its thread, the entries it calls and how many have returned.
    struct UnderWay
    {
        std::thread::id thread;
        std::vector<Entry> calls;
        std::size_t next;
    };

    // Leaves the record of a notification when it ends, returning or throwing.
    struct Ended
    {
        TbqListenerList& list;
        typename std::list<UnderWay>::iterator underWay;

        ~Ended()
        {
            std::lock_guard<std::mutex> hold(list.m_Lock);
            list.m_UnderWay.erase(underWay);
            if (list.m_WaitingRemovals > 0)
                list.m_CallEnded.notify_all();
        }
    };

    // Under the lock.
    bool IsCalledElsewhere(const Entry& entry) const
    {
        const std::thread::id self = std::this_thread::get_id();
        for (const UnderWay& underWay : m_UnderWay)
        {
            if (underWay.thread == self)
                continue;
            for (std::size_t i = underWay.next; i < underWay.calls.size(); ++i)
                if (underWay.calls[i] == entry)
                    return true;
        }
        return false;
    }

    mutable std::mutex m_Lock;
    std::condition_variable m_CallEnded;
    std::vector<Entry> m_Entries;
    std::list<UnderWay> m_UnderWay;
    int m_WaitingRemovals = 0;
};
