// Setters of observable records for callers that hold the write lock, and the pair setters.
#include "TbqLockableObservable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// Drives the setters of a small observable record and checks stored values, return value,
// notifications and lock state together. Listeners are told the address of the changed field, and
// they sample the record while the setter is still running. That shows whether the lock was held
// and whether both values of a pair were already stored. Unlocked setters in the case table run
// between BeginWrite and EndWrite of the caller, while SetDoublePair is called without such a
// bracket.
struct Record : TbqLockableObservable
{
    int i1 = 1;
    int i2 = 2;
    double d1 = 1.0;
    double d2 = 2.0;
};

// One notification: the address of the changed field and the write depth at that moment.
struct Heard
{
    const void* key;
    int writeDepth;
    bool operator==(const Heard&) const = default;
};

// Hears every change of the record and what the lock looked like at that moment.
class Spy
{
public:
    // The null key subscribes to all fields. The spy registers its own address and keeps a
    // reference to the record, so it must be declared after the record and be destroyed before it.
    explicit Spy(Record& record) : m_Record(record) { record.AddListener(nullptr, &Spy::OnChanged, this); }
    ~Spy() { m_Record.RemoveListener(nullptr, &Spy::OnChanged, this); }
    std::vector<Heard> heard;

private:
    static void OnChanged(void* self, const void* key)
    {
        auto* spy = static_cast<Spy*>(self);
        // Read inside the callback, because the depth is back to 0 once the setter and its bracket
        // are finished.
        spy->heard.push_back({key, spy->m_Record.GetLockCounts().writeDepth});
    }
    Record& m_Record;
};

struct SetterCase
{
    const char* name;
    std::function<bool(Record&)> set;
    bool changed;
    // Keys the listener hears, in order, and the values afterwards.
    std::function<std::vector<const void*>(Record&)> keys;
    int i1, i2;
    double d1, d2;
    // Whether the setter is meant to run inside a write bracket of the caller.
    bool underLock;
    // Write depth during the callback: 1 inside the caller's bracket, 0 when the setter has
    // released its own lock before notifying.
    int expectedDepth;
};

class UnlockedSetters : public testing::TestWithParam<SetterCase>
{
};

TEST_P(UnlockedSetters, StoreOnlyChangesAndNotifyEachChangedField)
{
    const SetterCase& c = GetParam();
    Record record;
    Spy spy(record);
    // The condition is the same before and after the setter, so each BeginWrite gets its EndWrite
    // and the final depth check can expect 0.
    if (c.underLock)
        record.BeginWrite();
    EXPECT_EQ(c.set(record), c.changed);
    if (c.underLock)
        record.EndWrite();
    std::vector<Heard> expected;
    // Keys are addresses inside this very record, so the case supplies a function that is
    // evaluated here, not a fixed list.
    for (const void* key : c.keys(record))
        expected.push_back({key, c.expectedDepth});
    EXPECT_EQ(spy.heard, expected);
    EXPECT_EQ(record.i1, c.i1);
    EXPECT_EQ(record.i2, c.i2);
    EXPECT_EQ(record.d1, c.d1);
    EXPECT_EQ(record.d2, c.d2);
    EXPECT_EQ(record.GetLockCounts().writeDepth, 0);
}

std::vector<const void*> KeysOf(Record& r, std::initializer_list<int> which)
{
    // Index order used by KEYS: 0 is i1, 1 is i2, 2 is d1 and 3 is d2.
    const void* all[] = {&r.i1, &r.i2, &r.d1, &r.d2};
    std::vector<const void*> keys;
    for (int w : which)
        keys.push_back(all[w]);
    return keys;
}

// KEYS() with no arguments gives an empty list, meaning that no notification is expected.
#define KEYS(...) [](Record& r) { return KeysOf(r, {__VA_ARGS__}); }

// A record starts with 1, 2, 1.0 and 2.0. In IntPairSecond i1 is given the 1 it already holds and
// i2 goes from 2 to 4, so the setter returns true but only key 1 is heard.
INSTANTIATE_TEST_SUITE_P(
    Setters, UnlockedSetters,
    testing::Values(
        SetterCase{"IntSame", [](Record& r) { return r.SetIntUnlocked(&r.i1, 1); }, false, KEYS(), 1, 2, 1, 2, true, 1},
        SetterCase{"IntNew", [](Record& r) { return r.SetIntUnlocked(&r.i1, 5); }, true, KEYS(0), 5, 2, 1, 2, true, 1},
        SetterCase{"DoubleNew", [](Record& r) { return r.SetDoubleUnlocked(&r.d2, 7); }, true, KEYS(3), 1, 2, 1, 7,
                   true, 1},
        SetterCase{"DoubleSame", [](Record& r) { return r.SetDoubleUnlocked(&r.d2, 2); }, false, KEYS(), 1, 2, 1, 2,
                   true, 1},
        SetterCase{"IntPairBoth", [](Record& r) { return r.SetIntPairUnlocked(&r.i1, 3, &r.i2, 4); }, true,
                   KEYS(0, 1), 3, 4, 1, 2, true, 1},
        SetterCase{"IntPairSecond", [](Record& r) { return r.SetIntPairUnlocked(&r.i1, 1, &r.i2, 4); }, true, KEYS(1),
                   1, 4, 1, 2, true, 1},
        SetterCase{"IntPairNeither", [](Record& r) { return r.SetIntPairUnlocked(&r.i1, 1, &r.i2, 2); }, false,
                   KEYS(), 1, 2, 1, 2, true, 1},
        SetterCase{"DoublePairFirst", [](Record& r) { return r.SetDoublePairUnlocked(&r.d1, 9, &r.d2, 2); }, true,
                   KEYS(2), 1, 2, 9, 2, true, 1},
        SetterCase{"DoublePairLockedBoth", [](Record& r) { return r.SetDoublePair(&r.d1, 9, &r.d2, 8); }, true,
                   KEYS(2, 3), 1, 2, 9, 8, false, 0},
        SetterCase{"DoublePairLockedNeither", [](Record& r) { return r.SetDoublePair(&r.d1, 1, &r.d2, 2); }, false,
                   KEYS(), 1, 2, 1, 2, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Both values are in place before the first listener runs.
struct PairWatch
{
    Record record;
    std::vector<std::pair<double, double>> seen;

    PairWatch()
    {
        // Only the first field of each pair is watched. If its listener already sees the new
        // second value, both were stored before the notification.
        record.AddListener(&record.i1, &PairWatch::OnFirst, this);
        record.AddListener(&record.d1, &PairWatch::OnFirst, this);
    }
    static void OnFirst(void* self, const void* key)
    {
        auto* watch = static_cast<PairWatch*>(self);
        const Record& r = watch->record;
        // The key tells which pair changed; the ints are widened so that one vector can hold both
        // kinds.
        watch->seen.push_back(key == &r.i1 ? std::make_pair<double, double>(r.i1, r.i2) : std::make_pair(r.d1, r.d2));
    }
};

TEST(PairSetters, StoreBothBeforeEitherNotification)
{
    PairWatch ints;
    ints.record.BeginWrite();
    ints.record.SetIntPairUnlocked(&ints.record.i1, 3, &ints.record.i2, 4);
    ints.record.EndWrite();
    // Storing and notifying one field at a time would have recorded {3, 2} here.
    EXPECT_EQ(ints.seen, (std::vector<std::pair<double, double>>{{3, 4}}));

    PairWatch doubles;
    doubles.record.SetDoublePairUnlocked(&doubles.record.d1, 5, &doubles.record.d2, 6);
    doubles.record.SetDoublePair(&doubles.record.d1, 7, &doubles.record.d2, 8);
    EXPECT_EQ(doubles.seen, (std::vector<std::pair<double, double>>{{5, 6}, {7, 8}}));
}

TEST(PairSetters, NanAlwaysCountsAsAChange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Record record;
    // Assigned directly and before the spy exists, so this store is not among the notifications
    // counted below.
    record.d1 = nan;
    Spy spy(record);
    // NaN compares unequal even to itself, so d1 counts as changed, while d2 receives the 2 it
    // already holds and stays silent.
    EXPECT_TRUE(record.SetDoublePair(&record.d1, nan, &record.d2, 2));
    // Must be fatal: the next line reads the first element.
    ASSERT_EQ(spy.heard.size(), 1u);
    EXPECT_EQ(spy.heard[0].key, &record.d1);
}

// A throwing listener of SetDoublePair runs after the lock is released, so nothing stays held.
TEST(PairSetters, AThrowingListenerLeavesTheLockFree)
{
    Record record;
    record.AddListener(&record.d1, [](void*, const void*) { throw 17; }, nullptr);
    EXPECT_THROW(record.SetDoublePair(&record.d1, 3, &record.d2, 4), int);
    // The exception comes out of the notification, after both stores, so the new values remain
    // although the call threw.
    EXPECT_EQ(record.d1, 3);
    EXPECT_EQ(record.d2, 4);
    EXPECT_EQ(record.GetLockCounts().writeDepth, 0);
    EXPECT_EQ(record.GetWriteNesting(), 0);
}
}
