// A list of listeners that several threads may notify at once, whose removal waits for the
// calls of the removed listener under way on other threads.
#pragma once

#include "TvkException.h"

#include <algorithm>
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
// once: a listener may remove itself or others while it is called.
//
// Rules for its users, since a removal waits:
// - A listener that another thread may call never waits for a thread that removes listeners of
//   this list: neither for a lock that thread holds while it removes, nor for that thread's own
//   removal. Two breaches are caught when the removal would have to wait, and refused with an
//   assertion failure, the entry kept (thrown inside a call, it ends that notification):
//   a removal whose caller says it holds a lock the calls may need (the project's records pass
//   whether their own lock is held), and a removal that would close a circle of removals
//   waiting for one another's calls in this list. A wait for any other lock or event, or a
//   circle through another list, is not seen and would last for ever.
// - A listener never destroys the list that calls it (the record that notifies it): the list's
//   destruction while a notification is under way ends the process with an assertion failure
//   rather than letting the calls go on in freed memory.
template <typename Entry>
class TbqListenerList
{
public:
    TbqListenerList() = default;
    TbqListenerList(const TbqListenerList&) = delete;
    TbqListenerList& operator=(const TbqListenerList&) = delete;
    ~TbqListenerList()
    {
        // The calls under way would return into freed memory.
        std::lock_guard<std::mutex> hold(m_Lock);
        if (!m_UnderWay.empty())
            AbortOnAssertionFailure("m_UnderWay.empty()", __FILE__, __LINE__);
    }

    void Add(const Entry& entry)
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Entries.push_back(entry);
    }

    // Removes every entry equal to entry. lockHeld: the removing thread holds a lock that the
    // calls may need, so it must not wait for them.
    void Remove(const Entry& entry, bool lockHeld = false)
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        const std::thread::id self = std::this_thread::get_id();
        if (lockHeld && !CallersElsewhere(entry, self).empty())
            ThrowAssertionFailure("!lockHeld", __FILE__, __LINE__);
        if (ClosesACircle(self, entry))
            ThrowAssertionFailure("!ClosesACircle(self, entry)", __FILE__, __LINE__);
        std::erase(m_Entries, entry);
        const auto waiting = m_Waiting.insert(m_Waiting.end(), Waiting{self, entry});
        m_CallEnded.wait(hold, [&] { return CallersElsewhere(entry, self).empty(); });
        m_Waiting.erase(waiting);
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
            if (!m_Waiting.empty())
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
        return static_cast<int>(m_Waiting.size());
    }

private:
    // One notification under way: its thread, the entries it calls and how many have returned.
    struct UnderWay
    {
        std::thread::id thread;
        std::vector<Entry> calls;
        std::size_t next;
    };

    // A removal waiting for the calls of its entry on other threads.
    struct Waiting
    {
        std::thread::id thread;
        Entry entry;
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
            if (!list.m_Waiting.empty())
                list.m_CallEnded.notify_all();
        }
    };

    // Under the lock: the threads other than remover that are calling entry or still have it
    // to call.
    std::vector<std::thread::id> CallersElsewhere(const Entry& entry, std::thread::id remover) const
    {
        std::vector<std::thread::id> callers;
        for (const UnderWay& underWay : m_UnderWay)
        {
            if (underWay.thread == remover)
                continue;
            const auto rest = underWay.calls.begin() + static_cast<std::ptrdiff_t>(underWay.next);
            if (std::find(rest, underWay.calls.end(), entry) != underWay.calls.end())
                callers.push_back(underWay.thread);
        }
        return callers;
    }

    // Under the lock: whether a removal of entry by remover would wait for a thread that,
    // through the removals waiting here, waits for remover itself.
    bool ClosesACircle(std::thread::id remover, const Entry& entry) const
    {
        std::vector<std::thread::id> awaited = CallersElsewhere(entry, remover);
        std::vector<std::thread::id> seen;
        while (!awaited.empty())
        {
            const std::thread::id thread = awaited.back();
            awaited.pop_back();
            if (thread == remover)
                return true;
            if (std::find(seen.begin(), seen.end(), thread) != seen.end())
                continue;
            seen.push_back(thread);
            for (const Waiting& waiting : m_Waiting)
            {
                if (waiting.thread != thread)
                    continue;
                const std::vector<std::thread::id> further = CallersElsewhere(waiting.entry, thread);
                awaited.insert(awaited.end(), further.begin(), further.end());
            }
        }
        return false;
    }

    mutable std::mutex m_Lock;
    std::condition_variable m_CallEnded;
    std::vector<Entry> m_Entries;
    std::list<UnderWay> m_UnderWay;
    std::list<Waiting> m_Waiting;
};
