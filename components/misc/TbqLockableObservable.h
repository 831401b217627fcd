// The base of every project-model record: a reader/writer lock and listeners per field.
#pragma once

#include "TbqListenerList.h"
#include "TbqReadWriteLock.h"

#include <wx/string.h>

// key: the address of the member that changed, or null for "some field of the record".
using TbqListenerCallback = void (*)(void* userData, const void* key);

class TbqThreadSafeString;

class TbqLockableObservable
{
public:
    TbqLockableObservable() = default;
    // enclosing: the record whose write lock every write of this one takes first and lets go
    // last, for a record whose listeners write the enclosing record (an image of a live
    // project). Every thread then takes the two locks in one order, enclosing record first,
    // and a reader of both cannot wait for a writer that waits for it.
    explicit TbqLockableObservable(TbqLockableObservable* enclosing) : m_Enclosing(enclosing) {}
    TbqLockableObservable(const TbqLockableObservable&) = delete;
    TbqLockableObservable& operator=(const TbqLockableObservable&) = delete;

    void BeginRead() { m_Lock.BeginRead(); }
    void EndRead() { m_Lock.End(false); }
    void BeginWrite();
    void EndWrite();

    // The lock's admission counters, for tests and diagnostics.
    TbqReadWriteLock::Counts GetLockCounts() const { return m_Lock.GetCounts(); }
    // How deep the writing thread's BeginWrite/EndWrite brackets nest; read it only under the write lock.
    int GetWriteNesting() const { return m_WriteNesting; }

    // key: the address of the watched member, or null to hear every change of the record.
    // Entries of one key are called in registration order; a triple added twice is called twice.
    void AddListener(const void* key, TbqListenerCallback callback, void* userData);
    // Removes every entry equal to the triple, once no other thread calls it any more. A thread
    // holding this record's lock, which those calls may need, is refused where it would wait
    // (TbqListenerList).
    void RemoveListener(const void* key, TbqListenerCallback callback, void* userData);

    // Calls the listeners of key, then (for a non-null key) those of null, passing key to all.
    // A notification calls the entries present at its start, even those removed meanwhile;
    // RemoveListener on another thread returns only after such calls ended (TbqListenerList),
    // so that a window may go as soon as it removed its listeners, whichever thread notifies.
    void NotifyChanged(const void* key);
    // Calls every listener, whatever its key, with null.
    void NotifyAll();

    // Under the write lock: store the value when it differs from *field and notify its
    // listeners. A NaN double always counts as changed. A listener's exception passes on
    // after the lock is released; the value stays stored.
    bool SetInt(int* field, int value);
    bool SetDouble(double* field, double value);
    bool SetBool(bool* field, bool value);
    bool SetString(wxString* field, const wxString& value);
    // The same for a caller that already holds the write lock.
    bool SetStringUnlocked(wxString* field, const wxString& value);
    bool SetIntUnlocked(int* field, int value);
    bool SetDoubleUnlocked(double* field, double value);
    // Both values are stored before either field is notified; true when either changed.
    bool SetIntPairUnlocked(int* fieldA, int valueA, int* fieldB, int valueB);
    bool SetDoublePairUnlocked(double* fieldA, double valueA, double* fieldB, double valueB);
    // As SetDoublePairUnlocked, but stores under the write lock and notifies after releasing it.
    bool SetDoublePair(double* fieldA, double valueA, double* fieldB, double valueB);
    // A string other threads read: compared and assigned under the process-wide string
    // lock rather than the record's lock, then notified when it changed.
    bool SetThreadSafeString(TbqThreadSafeString* field, const wxString& value);

protected:
    // Whether the calling thread holds a read or the write level of this record's lock.
    bool IsLockHeldByCallingThread() const;

private:
    struct Listener
    {
        const void* key;
        TbqListenerCallback callback;
        void* userData;
        bool operator==(const Listener&) const = default;
    };

    template <typename Value>
    bool SetValue(Value* field, const Value& value);
    template <typename Value>
    bool SetValueUnlocked(Value* field, const Value& value);
    template <typename Value>
    static bool StoreIfDifferent(Value* field, const Value& value);
    template <typename Value>
    bool SetPairUnlocked(Value* fieldA, const Value& valueA, Value* fieldB, const Value& valueB);
    template <typename Choose>
    void Notify(const void* passedKey, Choose choose);

    TbqLockableObservable* const m_Enclosing = nullptr;
    int m_WriteNesting = 0;
    // In registration order; a notification orders its calls by key where it needs to.
    TbqListenerList<Listener> m_Listeners;
    TbqReadWriteLock m_Lock;
};

// Holds a read bracket of the record for its lifetime.
class TbqReadLocker
{
public:
    explicit TbqReadLocker(TbqLockableObservable* record) : m_Record(record) { m_Record->BeginRead(); }
    ~TbqReadLocker() { m_Record->EndRead(); }
    TbqReadLocker(const TbqReadLocker&) = delete;
    TbqReadLocker& operator=(const TbqReadLocker&) = delete;

private:
    TbqLockableObservable* m_Record;
};

// Holds a write bracket of the record for its lifetime.
class TbqUpdateLocker
{
public:
    explicit TbqUpdateLocker(TbqLockableObservable* record) : m_Record(record) { m_Record->BeginWrite(); }
    ~TbqUpdateLocker() { m_Record->EndWrite(); }
    TbqUpdateLocker(const TbqUpdateLocker&) = delete;
    TbqUpdateLocker& operator=(const TbqUpdateLocker&) = delete;

private:
    TbqLockableObservable* m_Record;
};
