// Observable records: setters, listener order, removal and notification rules.
#include "TbqLockableObservable.h"
#include "TbqThreadSafeString.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A small record offers the base class a field of each type its setters take, and a shared fixture
// registers recorders on it, either under a field's address or under null for the whole record.
// When the record calls a recorder, it appends its name and the key it received to one log.
// Comparing that log with an expected list therefore checks who was called, with which key and in
// what order. Setter, exception and nesting tests also check that no lock is left held.
struct Record : TbqLockableObservable
{
    int count = 0;
    double angle = 0;
    bool flag = false;
    wxString name;
    TbqThreadSafeString path;
};

struct Call
{
    std::string listener;
    const void* key;
    bool operator==(const Call&) const = default;
};

// One named listener that records its calls into a shared log.
struct Recorder
{
    std::string name;
    std::vector<Call>* log;

    // The record takes a plain function pointer with a void pointer beside it, so the callback is
    // static and casts self back to the recorder that was registered.
    static void OnChanged(void* self, const void* key)
    {
        auto* recorder = static_cast<Recorder*>(self);
        recorder->log->push_back({recorder->name, key});
    }
};

class LockableObservable : public testing::Test
{
protected:
    Recorder* Listen(const void* key, const std::string& name)
    {
        // Listeners are registered by address, so each recorder gets its own heap block. Growth of
        // the vector moves the unique_ptrs but leaves the recorders in place.
        recorders.push_back(std::make_unique<Recorder>(Recorder{name, &log}));
        record.AddListener(key, Recorder::OnChanged, recorders.back().get());
        return recorders.back().get();
    }

    void ExpectLockFree()
    {
        // Looks at the lock's own write depth and reader count as well as the record's nesting
        // count, so a level that one of them forgot to undo shows up.
        const TbqReadWriteLock::Counts counts = record.GetLockCounts();
        EXPECT_EQ(counts.writeDepth, 0);
        EXPECT_EQ(counts.activeReaders, 0);
        EXPECT_EQ(record.GetWriteNesting(), 0);
    }

    Record record;
    std::vector<Call> log;
    std::vector<std::unique_ptr<Recorder>> recorders;
};

TEST_F(LockableObservable, SetterNotifiesFieldThenRecordListenersOnlyOnChange)
{
    Listen(nullptr, "record");
    Listen(&record.count, "count");
    Listen(&record.angle, "angle");
    EXPECT_FALSE(record.SetInt(&record.count, 0));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(record.SetInt(&record.count, 7));
    EXPECT_EQ(record.count, 7);
    // The record listener was added first yet comes second, because listeners of the field go
    // before it. It receives the address of the changed field, not the null key it was registered
    // under.
    EXPECT_EQ(log, (std::vector<Call>{{"count", &record.count}, {"record", &record.count}}));
    ExpectLockFree();
}

struct SetterCase
{
    const char* name;
    // Stores the value that a fresh Record already holds, so the result must be false.
    bool (*setSame)(Record&);
    // Stores a different value and reads the field back, so true stands for both a reported change
    // and the right content.
    bool (*setNew)(Record&);
};

void PrintTo(const SetterCase& c, std::ostream* out)
{
    *out << c.name;
}

// The base fixture is already a testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second testing::Test base.
class Setters : public LockableObservable, public testing::WithParamInterface<SetterCase>
{
};

TEST_P(Setters, StoreAndNotifyOnlyWhenTheValueDiffers)
{
    Listen(nullptr, "record");
    EXPECT_FALSE(GetParam().setSame(record));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(GetParam().setNew(record));
    EXPECT_EQ(log.size(), 1u);
    ExpectLockFree();
}

// Setting -0.0 over the initial 0.0 belongs to the "same" cases because the two compare equal.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, Setters,
    testing::Values(
        SetterCase{"Int", [](Record& r) { return r.SetInt(&r.count, 0); },
                   [](Record& r) { return r.SetInt(&r.count, -1) && r.count == -1; }},
        SetterCase{"Double", [](Record& r) { return r.SetDouble(&r.angle, -0.0); },
                   [](Record& r) { return r.SetDouble(&r.angle, 0.5) && r.angle == 0.5; }},
        SetterCase{"Bool", [](Record& r) { return r.SetBool(&r.flag, false); },
                   [](Record& r) { return r.SetBool(&r.flag, true) && r.flag; }},
        SetterCase{"String", [](Record& r) { return r.SetString(&r.name, wxString()); },
                   [](Record& r) { return r.SetString(&r.name, wxString::FromUTF8("全景")) && r.name == wxString::FromUTF8("全景"); }},
        SetterCase{"StringUnlocked",
                   [](Record& r) {
                       // SetStringUnlocked runs inside a write bracket opened by the caller. The
                       // bracket closes when the lambda returns, after the result has been
                       // computed.
                       TbqUpdateLocker update(&r);
                       return r.SetStringUnlocked(&r.name, wxString());
                   },
                   [](Record& r) {
                       TbqUpdateLocker update(&r);
                       return r.SetStringUnlocked(&r.name, wxString("a")) && r.name == "a";
                   }},
        SetterCase{"ThreadSafeString", [](Record& r) { return r.SetThreadSafeString(&r.path, wxString()); },
                   [](Record& r) {
                       return r.SetThreadSafeString(&r.path, wxString::FromUTF8("图/a.jpg")) &&
                              r.path.Get() == wxString::FromUTF8("图/a.jpg");
                   }}),
    [](const testing::TestParamInfo<SetterCase>& info) { return info.param.name; });

TEST_F(LockableObservable, NaNAlwaysCountsAsChange)
{
    Listen(&record.angle, "angle");
    EXPECT_TRUE(record.SetDouble(&record.angle, NAN));
    // NaN compares unequal even to itself, so storing it a second time is reported and notified
    // again.
    EXPECT_TRUE(record.SetDouble(&record.angle, NAN));
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(LockableObservable, StringsOfEqualLengthDifferingInContentAreChanges)
{
    record.name = "abc";
    Listen(&record.name, "name");
    // "abc" and "abd" have the same length, so a comparison by length alone would miss this
    // change.
    EXPECT_TRUE(record.SetString(&record.name, "abd"));
    EXPECT_FALSE(record.SetString(&record.name, "abd"));
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(LockableObservable, ThreadSafeStringsNotifyTheirOwnKeyThenTheRecord)
{
    Listen(nullptr, "record");
    Listen(&record.path, "path");
    Listen(&record.name, "name");
    EXPECT_TRUE(record.SetThreadSafeString(&record.path, "abc"));
    EXPECT_FALSE(record.SetThreadSafeString(&record.path, "abc"));
    EXPECT_TRUE(record.SetThreadSafeString(&record.path, "abd"));
    // Two of the three calls change the value, and each gives a pair of entries. The listener on
    // name stays silent because the key is the address of path.
    EXPECT_EQ(log, (std::vector<Call>{{"path", &record.path}, {"record", &record.path}, {"path", &record.path},
                                      {"record", &record.path}}));
    ExpectLockFree();
}

TEST_F(LockableObservable, NotifyAllCallsEveryEntryInKeyOrderWithNullKey)
{
    // Keys are ordered by address: count lies before angle in the record.
    Listen(&record.angle, "angle");
    Listen(&record.count, "count 1");
    Listen(nullptr, "record");
    Listen(&record.count, "count 2");
    record.NotifyAll();
    // The null key sorts before the field addresses, and the two listeners on count keep the order
    // in which they were added. Each receives null instead of the key it was registered under.
    EXPECT_EQ(log, (std::vector<Call>{{"record", nullptr}, {"count 1", nullptr}, {"count 2", nullptr},
                                      {"angle", nullptr}}));
}

TEST_F(LockableObservable, NotifyOfNullKeyCallsRecordListenersOnce)
{
    Listen(nullptr, "record");
    Listen(&record.count, "count");
    // Unlike NotifyAll, a null key here reaches just the listeners registered under null, so the
    // one on count is not called.
    record.NotifyChanged(nullptr);
    EXPECT_EQ(log, (std::vector<Call>{{"record", nullptr}}));
}

TEST_F(LockableObservable, RemoveListenerRemovesEveryEqualEntryOnly)
{
    Recorder* twice = Listen(&record.count, "twice");
    // Adding the same key, function and data again makes a second entry instead of being ignored:
    // the notification logs "twice" two times and "other" once, hence 3.
    record.AddListener(&record.count, Recorder::OnChanged, twice);
    Listen(&record.count, "other");
    record.NotifyChanged(&record.count);
    EXPECT_EQ(log.size(), 3u);
    log.clear();
    record.RemoveListener(&record.count, Recorder::OnChanged, twice);
    // Here the function and data belong to "other" but the key does not, so nothing may be
    // removed.
    record.RemoveListener(&record.angle, Recorder::OnChanged, recorders.back().get());
    record.NotifyChanged(&record.count);
    EXPECT_EQ(log, (std::vector<Call>{{"other", &record.count}}));
}

struct Remover
{
    Record* record;
    Recorder* target;
    std::vector<Call>* log;

    static void OnChanged(void* self, const void* key)
    {
        auto* remover = static_cast<Remover*>(self);
        remover->log->push_back({"remover", key});
        // Removes its own entry and then the target's while the record is still going through its
        // listeners for this key.
        remover->record->RemoveListener(key, OnChanged, self);
        remover->record->RemoveListener(key, Recorder::OnChanged, remover->target);
    }
};

TEST_F(LockableObservable, RemovalDuringNotificationTakesEffectAtTheNext)
{
    Listen(&record.count, "before");
    // The target is filled in later because "after" has to be registered behind the remover, so
    // that its entry is still waiting when it is removed.
    Remover remover{&record, nullptr, &log};
    record.AddListener(&record.count, Remover::OnChanged, &remover);
    remover.target = Listen(&record.count, "after");
    record.NotifyChanged(&record.count);
    // "after" is still called although its entry was removed a moment earlier. The second
    // notification finds just "before".
    EXPECT_EQ(log, (std::vector<Call>{{"before", &record.count}, {"remover", &record.count}, {"after", &record.count}}));
    log.clear();
    record.NotifyChanged(&record.count);
    EXPECT_EQ(log, (std::vector<Call>{{"before", &record.count}}));
}

void DestroyRecord(void* record, const void*)
{
    delete static_cast<Record*>(record);
}

// The notification would go on in the freed record: the process ends with the assertion instead.
TEST(LockableObservableDeathTest, AListenerThatDestroysTheRecordNotifyingItEndsTheProcess)
{
    // The threadsafe style starts the test binary anew for the child process instead of going on
    // from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* doomed = new Record;
            doomed->AddListener(nullptr, DestroyRecord, doomed);
            doomed->NotifyAll();
        },
        "m_UnderWay\\.empty\\(\\)");
}

// The exception leaves through the setter that sent the notification, which lets the tests see
// what state the setter leaves behind.
void ThrowingListener(void*, const void*)
{
    throw TvkException("listener failed");
}

TEST_F(LockableObservable, ListenerExceptionPassesOnWithValueStoredAndLockReleased)
{
    record.AddListener(nullptr, ThrowingListener, nullptr);
    EXPECT_THROW(record.SetInt(&record.count, 3), TvkException);
    // The value is stored before listeners are called and is not rolled back when one of them
    // throws.
    EXPECT_EQ(record.count, 3);
    EXPECT_THROW(record.SetString(&record.name, "x"), TvkException);
    EXPECT_EQ(record.name, "x");
    ExpectLockFree();
}

// A listener that reads the record and sets another field inside the writer's lock.
void Cascade(void* data, const void*)
{
    auto* record = static_cast<Record*>(data);
    // The same thread already holds the write lock through the setter that called this listener,
    // so taking a read lock here must neither block nor throw.
    TbqReadLocker read(record);
    record->SetDouble(&record->angle, record->count * 2.0);
}

TEST_F(LockableObservable, ListenersMayReadAndSetUnderTheWritersLock)
{
    record.AddListener(&record.count, Cascade, &record);
    Listen(&record.angle, "angle");
    EXPECT_TRUE(record.SetInt(&record.count, 21));
    EXPECT_EQ(record.angle, 42.0);
    // SetInt with 21 calls Cascade, which sets angle to 21 * 2.0 = 42 and so notifies the angle
    // listener before SetInt returns. Cascade itself logs nothing.
    EXPECT_EQ(log, (std::vector<Call>{{"angle", &record.angle}}));
    ExpectLockFree();
}

TEST_F(LockableObservable, WriteNestingFollowsBrackets)
{
    {
        TbqUpdateLocker outer(&record);
        TbqUpdateLocker inner(&record);
        EXPECT_EQ(record.GetWriteNesting(), 2);
    }
    EXPECT_EQ(record.GetWriteNesting(), 0);
}

// Hands the outer record to the base class, which ties the two write locks together.
struct EnclosedRecord : TbqLockableObservable
{
    explicit EnclosedRecord(TbqLockableObservable* enclosing) : TbqLockableObservable(enclosing) {}
    int count = 0;
};

// The enclosing record's write lock is held for exactly as long as one of the enclosed
// record's, on every way out of a write.
TEST_F(LockableObservable, AnEnclosedRecordsWriteHoldsTheEnclosingWriteLockThroughout)
{
    EnclosedRecord enclosed(&record);
    const auto enclosingDepth = [&] { return record.GetLockCounts().writeDepth; };
    {
        TbqUpdateLocker outer(&enclosed);
        EXPECT_EQ(enclosingDepth(), 1);
        TbqUpdateLocker inner(&enclosed);
        // Each nested bracket on the enclosed record adds a level to the enclosing lock, so the
        // depth goes from 1 to 2 and must be given back level by level.
        EXPECT_EQ(enclosingDepth(), 2);
    }
    ExpectLockFree();

    enclosed.AddListener(nullptr, ThrowingListener, nullptr);
    // The listener throws out of SetInt after the value is stored, and the enclosing lock must
    // still be released on that path.
    EXPECT_THROW(enclosed.SetInt(&enclosed.count, 3), TvkException);
    EXPECT_EQ(enclosed.count, 3);
    ExpectLockFree();

    // A write refused because the thread only reads the enclosed record keeps no lock either.
    {
        TbqReadLocker read(&enclosed);
        // The thread holds a read lock, so BeginWrite throws. The check that follows shows that
        // the enclosing record's write lock is not kept from the failed attempt.
        EXPECT_THROW(enclosed.BeginWrite(), TvkException);
        ExpectLockFree();
    }
    EXPECT_EQ(enclosed.GetLockCounts().activeReaders, 0);
}
}
