// Eased animation of keyed numeric values, in groups that share a start time and a duration.
#pragma once

#include "TbqSmartPointer.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// Motion that accelerates uniformly until a, runs at constant speed until b and decelerates
// after b, scaled to reach 1 at t = 1.
double EaseInOut(double t, double a, double b);

// The timing every group of every animator shares, in milliseconds of the animator's clock.
struct TvkAnimationTiming
{
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// 0 at or before the start, 1 at or after the end, otherwise the elapsed fraction eased with
// EaseInOut(x, 0.3, 0.3).
double GetEasedAnimationFraction(const TvkAnimationTiming& timing, std::int64_t now);

// Milliseconds of the monotonic clock: a change of the wall clock must not freeze or skip
// running animations.
std::int64_t AnimationClockNow();

template <class Key>
class TvkAnimator;
template <class Key>
class TvkAnimationGroup;

template <class Key>
struct TvkAnimationEntry
{
    Key key;
    double from = 0;
    double to = 0;
    // Null once the entry has been taken out of its group.
    TvkAnimationGroup<Key>* group = nullptr;
};

template <class Key>
class TvkAnimationGroup : public TvkAnimationTiming
{
public:
    using Entry = TvkAnimationEntry<Key>;

    explicit TvkAnimationGroup(TvkAnimator<Key>* animator) : m_Animator(animator) {}
    TvkAnimationGroup(const TvkAnimationGroup&) = delete;
    TvkAnimationGroup& operator=(const TvkAnimationGroup&) = delete;
    ~TvkAnimationGroup()
    {
        for (const TbqSmartPointer<Entry>& entry : m_Entries)
            entry->group = nullptr;
    }

    // A key that already animates continues from the value it shows now.
    void Add(const Key& key, double from, double to)
    {
        double current = 0;
        double target = 0;
        if (m_Animator->GetValue(key, true, current, target))
            from = current;
        m_Entries.push_back(TbqSmartPointer<Entry>(new Entry{key, from, to, this}));
    }

    int GetEntryCount() const { return static_cast<int>(m_Entries.size()); }

private:
    friend class TvkAnimator<Key>;

    TvkAnimator<Key>* m_Animator;
    std::vector<TbqSmartPointer<Entry>> m_Entries;
};

template <class Key>
class TvkAnimator : public wxEvtHandler
{
public:
    using Group = TvkAnimationGroup<Key>;
    using Entry = TvkAnimationEntry<Key>;
    using Callback = void (*)(void* userData, const Key* key, double value);
    using Clock = std::int64_t (*)();

    static constexpr int kTimerId = 1000;
    static constexpr int kTickMilliseconds = 20;

    // Ticks on its own timer for its whole life; clock null means the monotonic clock.
    explicit TvkAnimator(Clock clock = nullptr) : m_Clock(clock ? clock : &AnimationClockNow), m_Timer(this, kTimerId)
    {
        Bind(wxEVT_TIMER, &TvkAnimator::OnTimer, this, kTimerId);
        m_Timer.StartOnce(kTickMilliseconds);
    }
    TvkAnimator(const TvkAnimator&) = delete;
    TvkAnimator& operator=(const TvkAnimator&) = delete;
    ~TvkAnimator() override
    {
        m_Timer.Stop();
        Unbind(wxEVT_TIMER, &TvkAnimator::OnTimer, this, kTimerId);
    }

    void SetCallback(Callback callback, void* userData)
    {
        m_Callback = callback;
        m_UserData = userData;
    }
    void SetClock(Clock clock) { m_Clock = clock ? clock : &AnimationClockNow; }
    std::int64_t Now() const { return m_Clock(); }

    // The animator keeps the group until it ends or runs empty.
    Group& AddGroup(unsigned delay, unsigned duration)
    {
        const std::int64_t now = m_Clock();
        TbqSmartPointer<Group> group(new Group(this));
        group->start = now + delay;
        group->end = now + delay + duration;
        m_Groups.push_back(group);
        return *group;
    }

    int GetGroupCount() const { return static_cast<int>(m_Groups.size()); }

    // The first entry of the key: current and target value, erased with remove. Outputs stay
    // untouched when there is none.
    bool GetValue(const Key& key, bool remove, double& current, double& target)
    {
        for (const TbqSmartPointer<Group>& group : m_Groups)
        {
            auto& entries = group->m_Entries;
            for (auto it = entries.begin(); it != entries.end(); ++it)
            {
                const Entry& entry = **it;
                if (!(entry.key == key))
                    continue;
                const double x = GetEasedAnimationFraction(*group, m_Clock());
                current = (1 - x) * entry.from + x * entry.to;
                target = entry.to;
                if (remove)
                {
                    (*it)->group = nullptr;
                    entries.erase(it);
                }
                return true;
            }
        }
        return false;
    }

    // The key's entry shows exactly value now and ends at target with its group's timing.
    void Retarget(const Key& key, double value, double target)
    {
        for (const TbqSmartPointer<Group>& group : m_Groups)
            for (const TbqSmartPointer<Entry>& entry : group->m_Entries)
                if (entry->key == key)
                {
                    const double x = GetEasedAnimationFraction(*group, m_Clock());
                    entry->from = x < 1 ? (value - x * target) / (1 - x) : value;
                    entry->to = target;
                    return;
                }
    }

    // Changes every entry's key in place; an entry for which change returns false is dropped.
    // For owners whose keys are positions that move.
    template <class Change>
    void ChangeKeys(Change change)
    {
        for (const TbqSmartPointer<Group>& group : m_Groups)
        {
            auto& entries = group->m_Entries;
            for (auto it = entries.begin(); it != entries.end();)
            {
                if (change((*it)->key))
                {
                    ++it;
                    continue;
                }
                (*it)->group = nullptr;
                it = entries.erase(it);
            }
        }
    }

    // Delivers the values of now. Works on a copy of the groups and of each group's entries, so
    // a callback may add groups (stepped from the next tick on) and erase entries (not
    // delivered any more).
    void Step()
    {
        const std::int64_t now = m_Clock();
        const std::vector<TbqSmartPointer<Group>> groups = m_Groups;
        for (const TbqSmartPointer<Group>& group : groups)
        {
            const std::vector<TbqSmartPointer<Entry>> entries = group->m_Entries;
            const double x = GetEasedAnimationFraction(*group, now);
            if (x > 0 && m_Callback)
                for (const TbqSmartPointer<Entry>& entry : entries)
                    if (entry->group == group.Get())
                        m_Callback(m_UserData, &entry->key, (1 - x) * entry->from + x * entry->to);
            if (x >= 1 || entries.empty())
                m_Groups.erase(std::remove_if(m_Groups.begin(), m_Groups.end(),
                                              [&](const TbqSmartPointer<Group>& held) { return held.SharesWith(group); }),
                               m_Groups.end());
        }
    }

private:
    void OnTimer(wxTimerEvent&)
    {
        Step();
        m_Timer.StartOnce(kTickMilliseconds);
    }

    Clock m_Clock;
    wxTimer m_Timer;
    Callback m_Callback = nullptr;
    void* m_UserData = nullptr;
    std::vector<TbqSmartPointer<Group>> m_Groups;
};
