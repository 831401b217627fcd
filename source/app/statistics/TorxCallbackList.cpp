// The lists through which windows hear of changes of the data unit and the statistics.
#include "TorxCallbackList.h"

void TorxCallbackList::Add(Callback callback, void* userData)
{
    m_Entries.push_back({callback, userData});
}

void TorxCallbackList::Remove(Callback callback, void* userData)
{
    const auto matches = [&](const Entry& entry) { return entry.callback == callback && entry.userData == userData; };
    if (m_NotifyDepth == 0)
    {
        std::erase_if(m_Entries, matches);
        return;
    }
    // Erasing now would shift the entries a running notification has not reached yet, and
    // one of them would be skipped; the entry is only emptied and dropped afterwards.
    for (Entry& entry : m_Entries)
    {
        if (matches(entry))
        {
            entry.callback = nullptr;
            m_HasEmptied = true;
        }
    }
}

void TorxCallbackList::Notify(int what)
{
    struct Depth
    {
        TorxCallbackList& list;
        explicit Depth(TorxCallbackList& l) : list(l) { ++list.m_NotifyDepth; }
        ~Depth()
        {
            if (--list.m_NotifyDepth == 0 && list.m_HasEmptied)
            {
                std::erase_if(list.m_Entries, [](const Entry& entry) { return entry.callback == nullptr; });
                list.m_HasEmptied = false;
            }
        }
    } depth(*this);
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
    {
        // Copied first: the call may add entries and so move the vector under it.
        const Entry entry = m_Entries[i];
        if (entry.callback)
            entry.callback(entry.userData, what);
    }
}
