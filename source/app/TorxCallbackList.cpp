// The lists through which windows hear of changes of the data unit and the statistics.
#include "TorxCallbackList.h"

void TorxCallbackList::Add(Callback callback, void* userData)
{
    m_Entries.push_back({callback, userData});
}

void TorxCallbackList::Remove(Callback callback, void* userData)
{
    std::erase_if(m_Entries,
                  [&](const Entry& entry) { return entry.callback == callback && entry.userData == userData; });
}

void TorxCallbackList::Notify(int what)
{
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
    {
        // Copied first: the call may change the vector under it.
        const Entry entry = m_Entries[i];
        entry.callback(entry.userData, what);
    }
}
