// An ordered array of shared items that reports insertions, removals and changes as index ranges.
#pragma once

#include "TbqSmartPointer.h"
#include "TvkException.h"

#include <cstdint>
#include <vector>

// Kinds of change passed to the observers; ranges are half-open [first, last).
enum TvkArrayChange
{
    vkacInserted = 0,      // after the items are in place
    vkacAboutToRemove = 1, // before the items are taken out
    vkacRemoved = 2,       // after the items are gone
    vkacChanged = 3,       // the owner reports a change of items in place
};

// Owns the observer registrations and the notification; the items live in the template.
class TvkObservableArrayBase
{
public:
    using Callback = void (*)(void* userData, TvkObservableArrayBase* array, int kind, int first, int last);

    TvkObservableArrayBase() = default;
    TvkObservableArrayBase(const TvkObservableArrayBase&) = delete;
    TvkObservableArrayBase& operator=(const TvkObservableArrayBase&) = delete;
    virtual ~TvkObservableArrayBase();
    virtual int NumElements() const = 0;

    // A pair is registered at most once; adding it again moves it to the end.
    void AddObserver(Callback callback, void* userData);
    void RemoveObserver(Callback callback, void* userData);

    // Calls every observer in registration order on the calling thread.
    void Notify(int kind, int first, int last);
    void NotifyChanged(int first, int last);
    void NotifyItemChanged(int index);

private:
    struct Registration
    {
        Callback callback;
        void* userData;
        bool operator==(const Registration&) const = default;
    };

    std::vector<Registration> m_Registrations;
};

template <class T>
class TvkObservableArray : public TvkObservableArrayBase
{
public:
    using Item = TbqSmartPointer<T>;

    int NumElements() const override { return static_cast<int>(m_Items.size()); }

    Item Get(int index) const
    {
        if (!((index >= 0) && (index < NumElements())))
            ThrowAssertionFailure("(index >= 0) && (index < NumElements())", kHeader, 137);
        return m_Items[index];
    }

    // index == NumElements() appends.
    void Insert(int index, const Item& item)
    {
        if (!((index >= 0) && (index <= NumElements())))
            ThrowAssertionFailure("(index >= 0) && (index <= NumElements())", kHeader, 85);
        m_Items.insert(m_Items.begin() + index, item);
        Notify(vkacInserted, index, index + 1);
    }

    // Inserting no items does nothing, not even the index check.
    void InsertRange(int index, const std::vector<Item>& items)
    {
        if (items.empty())
            return;
        if (!((index >= 0) && (index <= NumElements())))
            ThrowAssertionFailure("(index >= 0) && (index <= NumElements())", kHeader, 75);
        m_Items.insert(m_Items.begin() + index, items.begin(), items.end());
        Notify(vkacInserted, index, index + static_cast<int>(items.size()));
    }

    // Observers of the first notification still see the items.
    void Remove(int index, int numtoremove)
    {
        // A negative count or a sum beyond int would otherwise pass the range test.
        const std::int64_t end = std::int64_t{index} + numtoremove;
        if (!((index >= 0) && (numtoremove >= 0) && (end <= NumElements())))
            ThrowAssertionFailure("(index >= 0) && (index+numtoremove <= NumElements())", kHeader, 111);
        Notify(vkacAboutToRemove, index, index + numtoremove);
        m_Items.erase(m_Items.begin() + index, m_Items.begin() + index + numtoremove);
        Notify(vkacRemoved, index, index + numtoremove);
    }

private:
    static constexpr const char* kHeader = "components\\misc\\TvkObservableArray";

    std::vector<Item> m_Items;
};
