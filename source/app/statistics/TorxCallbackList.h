// The lists through which windows hear of changes of the data unit and the statistics.
#pragma once

#include <cstddef>
#include <vector>

class TorxCallbackList
{
public:
    using Callback = void (*)(void* userData, int what);

    // A pair added twice is called twice.
    void Add(Callback callback, void* userData);
    // Removes every entry equal to the pair.
    void Remove(Callback callback, void* userData);
    // Calls the entries in order. A callback may add or remove entries: the list's length
    // is read again after each call, an entry removed meanwhile is not called, and the
    // removal makes no other entry miss the notification.
    void Notify(int what);

private:
    struct Entry
    {
        Callback callback;
        void* userData;
    };

    std::vector<Entry> m_Entries;
    // Notifications running now, nested ones counted; removals wait for the last to end.
    int m_NotifyDepth = 0;
    bool m_HasEmptied = false;
};
