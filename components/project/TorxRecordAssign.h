// The copy-with-notification pattern of the sub-records: values are stored only when they
// differ, and the owning record's listeners hear each stored field.
#pragma once

#include "TbqLockableObservable.h"

// Holds the owner's write lock for its lifetime; does nothing without an owner (a plain copy).
class TorxOwnerUpdateLocker
{
public:
    explicit TorxOwnerUpdateLocker(TbqLockableObservable* owner) : m_Owner(owner)
    {
        if (m_Owner)
            m_Owner->BeginWrite();
    }
    ~TorxOwnerUpdateLocker()
    {
        if (m_Owner)
            m_Owner->EndWrite();
    }
    TorxOwnerUpdateLocker(const TorxOwnerUpdateLocker&) = delete;
    TorxOwnerUpdateLocker& operator=(const TorxOwnerUpdateLocker&) = delete;

private:
    TbqLockableObservable* m_Owner;
};

// Stores the value when it differs (!=, so a NaN always does) and, with an owner, notifies
// the owner's listeners of the field. The caller holds the owner's write lock.
template <class Value>
bool AssignField(TbqLockableObservable* owner, Value& field, const Value& value)
{
    if (!(field != value))
        return false;
    field = value;
    if (owner)
        owner->NotifyChanged(&field);
    return true;
}

// Whether a copy restricted to the named source field (or to none: every field) covers the field.
inline bool IsNamedField(const void* named, const void* sourceField)
{
    return named == nullptr || named == sourceField;
}

// Gives a variable a value for its lifetime and puts the old one back, also when an
// exception passes: the re-entrancy guards of the reactions.
template <class Value>
class TorxScopedValue
{
public:
    TorxScopedValue(Value& variable, const Value& value) : m_Variable(variable), m_Old(variable)
    {
        m_Variable = value;
    }
    ~TorxScopedValue() { m_Variable = m_Old; }
    TorxScopedValue(const TorxScopedValue&) = delete;
    TorxScopedValue& operator=(const TorxScopedValue&) = delete;

private:
    Value& m_Variable;
    Value m_Old;
};
