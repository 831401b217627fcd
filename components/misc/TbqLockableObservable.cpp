// The base of every project-model record: a reader/writer lock and listeners per field.
#include "TbqLockableObservable.h"

#include "TbqThreadSafeString.h"

#include <algorithm>
#include <functional>
#include <vector>

// Takes the enclosing record's write lock before this one's, so that writers of nested records
// lock in one order and cannot each hold what the other wants. Calls nest, and each needs its own
// EndWrite.
void TbqLockableObservable::BeginWrite()
{
    if (m_Enclosing)
        m_Enclosing->BeginWrite();
    try
    {
        m_Lock.BeginWrite();
    }
    catch (...)
    {
        // Refused (the thread holds only a read of this record): nothing stays locked.
        if (m_Enclosing)
            m_Enclosing->EndWrite();
        throw;
    }
    ++m_WriteNesting;
}

void TbqLockableObservable::EndWrite()
{
    // The count drops while the lock is still held, and the locks go in the reverse order of
    // BeginWrite.
    --m_WriteNesting;
    m_Lock.End(true);
    if (m_Enclosing)
        m_Enclosing->EndWrite();
}

void TbqLockableObservable::AddListener(const void* key, TbqListenerCallback callback, void* userData)
{
    // Nothing looks for duplicates: a listener added twice is called twice, and one removal takes
    // out both.
    m_Listeners.Add({key, callback, userData});
}

void TbqLockableObservable::RemoveListener(const void* key, TbqListenerCallback callback, void* userData)
{
    // A call of this listener on another thread may need this record's lock. If the calling thread
    // holds it while such a call is pending, the list refuses the removal with an assertion
    // failure instead of waiting.
    m_Listeners.Remove({key, callback, userData}, IsLockHeldByCallingThread());
}

bool TbqLockableObservable::IsLockHeldByCallingThread() const
{
    return m_Lock.IsHeldByCallingThread();
}

// The callbacks run outside the table's lock, so that they may add and remove listeners.
template <typename Choose>
void TbqLockableObservable::Notify(const void* passedKey, Choose choose)
{
    // Callbacks get passedKey, the key that was notified, not the one they registered with; a
    // listener under the null key thus learns which field changed.
    m_Listeners.Notify(choose,
                       [passedKey](const Listener& listener) { listener.callback(listener.userData, passedKey); });
}

void TbqLockableObservable::NotifyChanged(const void* key)
{
    Notify(key, [key](const std::vector<Listener>& entries, std::vector<Listener>& calls) {
        const auto appendKey = [&](const void* wanted) {
            for (const Listener& entry : entries)
                if (entry.key == wanted)
                    calls.push_back(entry);
        };
        appendKey(key);
        // Listeners under the null key hear of each field's change, after the field's own
        // listeners. The test keeps them from being called twice when key is itself null.
        if (key != nullptr)
            appendKey(nullptr);
    });
}

void TbqLockableObservable::NotifyAll()
{
    Notify(nullptr, [](const std::vector<Listener>& entries, std::vector<Listener>& calls) {
        // By key, then in registration order.
        calls = entries;
        std::stable_sort(calls.begin(), calls.end(), [](const Listener& a, const Listener& b) {
            // std::less orders pointers to unrelated objects consistently, which a plain < does
            // not promise.
            return std::less<const void*>()(a.key, b.key);
        });
    });
}

template <typename Value>
bool TbqLockableObservable::StoreIfDifferent(Value* field, const Value& value)
{
    // "Differs" is !=, under which a NaN differs from everything, itself included.
    if (!(*field != value))
        return false;
    *field = value;
    return true;
}

template <typename Value>
bool TbqLockableObservable::SetValueUnlocked(Value* field, const Value& value)
{
    if (!StoreIfDifferent(field, value))
        return false;
    // The field's address is the key, so a listener of this field must have been added with that
    // same address.
    NotifyChanged(field);
    return true;
}

template <typename Value>
bool TbqLockableObservable::SetPairUnlocked(Value* fieldA, const Value& valueA, Value* fieldB, const Value& valueB)
{
    // Both values are stored before either notification, so a listener of the first field already
    // finds the second one updated.
    const bool changedA = StoreIfDifferent(fieldA, valueA);
    const bool changedB = StoreIfDifferent(fieldB, valueB);
    if (changedA)
        NotifyChanged(fieldA);
    if (changedB)
        NotifyChanged(fieldB);
    return changedA || changedB;
}

template <typename Value>
bool TbqLockableObservable::SetValue(Value* field, const Value& value)
{
    TbqUpdateLocker update(this);
    // The update object lives until the return, so the listeners are called before it ends, unlike
    // in SetDoublePair.
    return SetValueUnlocked(field, value);
}

bool TbqLockableObservable::SetInt(int* field, int value)
{
    return SetValue(field, value);
}

bool TbqLockableObservable::SetDouble(double* field, double value)
{
    return SetValue(field, value);
}

bool TbqLockableObservable::SetBool(bool* field, bool value)
{
    return SetValue(field, value);
}

bool TbqLockableObservable::SetString(wxString* field, const wxString& value)
{
    return SetValue(field, value);
}

bool TbqLockableObservable::SetStringUnlocked(wxString* field, const wxString& value)
{
    return SetValueUnlocked(field, value);
}

bool TbqLockableObservable::SetIntUnlocked(int* field, int value)
{
    return SetValueUnlocked(field, value);
}

bool TbqLockableObservable::SetDoubleUnlocked(double* field, double value)
{
    return SetValueUnlocked(field, value);
}

bool TbqLockableObservable::SetIntPairUnlocked(int* fieldA, int valueA, int* fieldB, int valueB)
{
    return SetPairUnlocked(fieldA, valueA, fieldB, valueB);
}

bool TbqLockableObservable::SetDoublePairUnlocked(double* fieldA, double valueA, double* fieldB, double valueB)
{
    return SetPairUnlocked(fieldA, valueA, fieldB, valueB);
}

bool TbqLockableObservable::SetDoublePair(double* fieldA, double valueA, double* fieldB, double valueB)
{
    // The flags carry the outcome out of the inner scope, which ends the update before the
    // listeners are called.
    bool changedA;
    bool changedB;
    {
        TbqUpdateLocker update(this);
        changedA = StoreIfDifferent(fieldA, valueA);
        changedB = StoreIfDifferent(fieldB, valueB);
    }
    if (changedA)
        NotifyChanged(fieldA);
    if (changedB)
        NotifyChanged(fieldB);
    return changedA || changedB;
}

bool TbqLockableObservable::SetThreadSafeString(TbqThreadSafeString* field, const wxString& value)
{
    // No update is opened here: the field itself compares and stores, and its address is the key
    // for the listeners.
    if (!field->SetIfDifferent(value))
        return false;
    NotifyChanged(field);
    return true;
}
