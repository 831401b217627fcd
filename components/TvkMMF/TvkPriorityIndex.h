// A map from keys to time stamps that also hands out the key with the oldest stamp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>

// Smaller stamps are older. Ties are broken by key order, so Top is deterministic. Not
// thread-safe: its owner's lock guards it.
template <class Key, class Less = std::less<Key>>
class TvkPriorityIndex
{
public:
    // The stamp is part of the sort order, so the old entry is erased under its old stamp before
    // the new one goes in; otherwise the key would stand in the order twice.
    void Set(const Key& key, std::int64_t stamp)
    {
        auto found = m_Stamps.find(key);
        if (found != m_Stamps.end())
        {
            m_Order.erase(Entry{found->second, key});
            found->second = stamp;
        }
        else
            m_Stamps.emplace(key, stamp);
        m_Order.insert(Entry{stamp, key});
    }

    // The stamp kept in the map finds the ordered entry without a scan. An absent key is ignored.
    void Remove(const Key& key)
    {
        auto found = m_Stamps.find(key);
        if (found == m_Stamps.end())
            return;
        m_Order.erase(Entry{found->second, key});
        m_Stamps.erase(found);
    }

    // When the index is empty, key and stamp are left as the caller set them.
    bool Top(Key& key, std::int64_t& stamp) const
    {
        if (m_Order.empty())
            return false;
        key = m_Order.begin()->key;
        stamp = m_Order.begin()->stamp;
        return true;
    }

    bool Find(const Key& key, std::int64_t& stamp) const
    {
        auto found = m_Stamps.find(key);
        if (found == m_Stamps.end())
            return false;
        stamp = found->second;
        return true;
    }

    bool Contains(const Key& key) const { return m_Stamps.count(key) != 0; }

    void Clear()
    {
        m_Order.clear();
        m_Stamps.clear();
    }

    // The order is rebuilt from the map, after which Top gives the smallest key.
    void SetAll(std::int64_t stamp)
    {
        m_Order.clear();
        for (auto& [key, keyStamp] : m_Stamps)
        {
            keyStamp = stamp;
            m_Order.insert(Entry{stamp, key});
        }
    }

    std::size_t Count() const { return m_Stamps.size(); }
    bool IsEmpty() const { return m_Stamps.empty(); }

private:
    struct Entry
    {
        std::int64_t stamp;
        Key key;
    };

    // Comparing keys on equal stamps also keeps entries apart: with stamps alone, the set would
    // take {5, 2} and {5, 7} for one entry and drop the second.
    struct EntryLess
    {
        bool operator()(const Entry& a, const Entry& b) const
        {
            if (a.stamp != b.stamp)
                return a.stamp < b.stamp;
            return Less()(a.key, b.key);
        }
    };

    // Both containers hold the same pairs, so every change must reach both.
    std::map<Key, std::int64_t, Less> m_Stamps;
    std::set<Entry, EntryLess> m_Order;
};
