// Change reports, index checks and observer registrations of the observable array.
#include "TvkObservableArray.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace
{
using IntArray = TvkObservableArray<int>;

// The contents as "a,b,c", read through the public interface.
std::string Contents(const IntArray& array)
{
    std::string text;
    // The comma goes before every item but the first, so an empty array gives an empty string and
    // two filled items give "10,11".
    for (int i = 0; i < array.NumElements(); ++i)
        text += (i ? "," : "") + std::to_string(*array.Get(i));
    return text;
}

// One report as the observer received it. In the expected tables kind 0 follows an insertion, 1
// comes before a removal, 2 after it, and 3 marks changed items. The range is half-open: first is
// included, last is not.
struct Event
{
    int kind;
    int first;
    int last;
    std::string contentsSeen;
    // Memberwise equality lets whole event vectors be compared, so a missing, extra or reordered
    // report fails as well as a wrong field.
    bool operator==(const Event&) const = default;
};

void PrintTo(const Event& e, std::ostream* os)
{
    *os << "{" << e.kind << ", " << e.first << ", " << e.last << ", \"" << e.contentsSeen << "\"}";
}

// Records every report together with what the array held at that moment.
struct Recorder
{
    std::vector<Event> events;

    static void OnChange(void* userData, TvkObservableArrayBase* array, int kind, int first, int last)
    {
        // userData is the pointer given to AddObserver, so it must be a Recorder that outlives the
        // notifications. The downcast of the array holds because this callback is only registered
        // on an IntArray.
        auto* self = static_cast<Recorder*>(userData);
        self->events.push_back({kind, first, last, Contents(*static_cast<IntArray*>(array))});
    }
};

IntArray::Item MakeItem(int value)
{
    return IntArray::Item(new int(value));
}

// An array holding 10, 11, ... with count items, filled before any observer listens.
void Fill(IntArray& array, int count)
{
    // Expects an empty array: each index then equals the current size, which Insert accepts as an
    // append.
    for (int i = 0; i < count; ++i)
        array.Insert(i, MakeItem(10 + i));
}

// One change applied to an array of initialCount items, with the reports and the final contents it
// must produce.
struct ChangeCase
{
    const char* name;
    int initialCount;
    std::function<void(IntArray&)> change;
    std::vector<Event> expectedEvents;
    std::string expectedContents;
};

void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Inserting at index 3 of three items reports the range 3 to 4. Remove(1, 2) on five items reports
// 1 to 3 twice: first while all five are still readable, then with "10,13,14" left. An empty
// InsertRange reports nothing and accepts even index 99, whereas removing zero items still sends
// both reports.
const ChangeCase kChanges[] = {
    {"insert_at_end", 3, [](IntArray& a) { a.Insert(3, MakeItem(7)); }, {{0, 3, 4, "10,11,12,7"}}, "10,11,12,7"},
    {"insert_at_front", 2, [](IntArray& a) { a.Insert(0, MakeItem(7)); }, {{0, 0, 1, "7,10,11"}}, "7,10,11"},
    {"insert_into_empty", 0, [](IntArray& a) { a.Insert(0, MakeItem(7)); }, {{0, 0, 1, "7"}}, "7"},
    {"insert_range_inside", 3, [](IntArray& a) { a.InsertRange(1, {MakeItem(7), MakeItem(8)}); },
     {{0, 1, 3, "10,7,8,11,12"}}, "10,7,8,11,12"},
    {"insert_range_empty_anywhere", 3, [](IntArray& a) { a.InsertRange(99, {}); }, {}, "10,11,12"},
    {"remove_middle_sees_items_before", 5, [](IntArray& a) { a.Remove(1, 2); },
     {{1, 1, 3, "10,11,12,13,14"}, {2, 1, 3, "10,13,14"}}, "10,13,14"},
    {"remove_all", 3, [](IntArray& a) { a.Remove(0, 3); }, {{1, 0, 3, "10,11,12"}, {2, 0, 3, ""}}, ""},
    {"remove_none_at_end", 3, [](IntArray& a) { a.Remove(3, 0); },
     {{1, 3, 3, "10,11,12"}, {2, 3, 3, "10,11,12"}}, "10,11,12"},
    {"changed_range", 3, [](IntArray& a) { a.NotifyChanged(0, 2); }, {{3, 0, 2, "10,11,12"}}, "10,11,12"},
    {"changed_item", 3, [](IntArray& a) { a.NotifyItemChanged(2); }, {{3, 2, 3, "10,11,12"}}, "10,11,12"},
};

class ObservableArrayChange : public testing::TestWithParam<ChangeCase>
{
};

TEST_P(ObservableArrayChange, ReportsRangesAndContents)
{
    IntArray array;
    Fill(array, GetParam().initialCount);
    Recorder recorder;
    // Registered after Fill, so the recorder holds only the reports of the change under test.
    array.AddObserver(&Recorder::OnChange, &recorder);
    GetParam().change(array);
    EXPECT_EQ(recorder.events, GetParam().expectedEvents);
    EXPECT_EQ(Contents(array), GetParam().expectedContents);
}

// The generator takes the case name as the test name, so names must be unique within the table and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ObservableArray, ObservableArrayChange, testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase
{
    const char* name;
    std::function<void(IntArray&)> change;
    const char* expectedMessage;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// #line turns the number into text, and adjacent literals join into one string. The whole message
// is compared, so its prefix, path, number and expression must all match exactly.
#define ARRAY_ASSERTION(line, expression) "声明失败: components\\misc\\TvkObservableArray，行 " #line ":\n" expression

const char* const kInsertCheck = ARRAY_ASSERTION(85, "(index >= 0) && (index <= NumElements())");
const char* const kInsertRangeCheck = ARRAY_ASSERTION(75, "(index >= 0) && (index <= NumElements())");
const char* const kGetCheck = ARRAY_ASSERTION(137, "(index >= 0) && (index < NumElements())");
// The quoted expression is not enough to explain every rejection: for Remove(2, -1) it reads 2 - 1
// <= 3, and 1 + INT_MAX does not fit an int. The cases still require both calls to fail with this
// message.
const char* const kRemoveCheck = ARRAY_ASSERTION(111, "(index >= 0) && (index+numtoremove <= NumElements())");

// All cases run on three items. Index 3 is a valid place to insert but not to read, so the first
// bad index is 4 for Insert and 3 for Get.
const FailureCase kFailures[] = {
    {"insert_negative", [](IntArray& a) { a.Insert(-1, MakeItem(7)); }, kInsertCheck},
    {"insert_past_end", [](IntArray& a) { a.Insert(4, MakeItem(7)); }, kInsertCheck},
    {"insert_range_past_end", [](IntArray& a) { a.InsertRange(4, {MakeItem(7)}); }, kInsertRangeCheck},
    {"insert_range_negative", [](IntArray& a) { a.InsertRange(-1, {MakeItem(7)}); }, kInsertRangeCheck},
    {"get_at_end", [](IntArray& a) { a.Get(3); }, kGetCheck},
    {"get_negative", [](IntArray& a) { a.Get(-1); }, kGetCheck},
    {"remove_beyond_size", [](IntArray& a) { a.Remove(2, 2); }, kRemoveCheck},
    {"remove_negative_index", [](IntArray& a) { a.Remove(-1, 1); }, kRemoveCheck},
    {"remove_negative_count", [](IntArray& a) { a.Remove(2, -1); }, kRemoveCheck},
    {"remove_count_overflows", [](IntArray& a) { a.Remove(1, INT_MAX); }, kRemoveCheck},
};

class ObservableArrayFailure : public testing::TestWithParam<FailureCase>
{
};

TEST_P(ObservableArrayFailure, ThrowsAssertionAndChangesNothing)
{
    IntArray array;
    Fill(array, 3);
    Recorder recorder;
    array.AddObserver(&Recorder::OnChange, &recorder);
    try
    {
        GetParam().change(array);
        // Records a failure without leaving the test, so the checks on reports and contents below
        // still run.
        ADD_FAILURE() << "no assertion";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(e.GetMessage().utf8_string(), std::string(GetParam().expectedMessage));
    }
    // No report may precede a failed check. A removal that announced itself with kind 1 before
    // testing its range would be caught here.
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(Contents(array), "10,11,12");
}

INSTANTIATE_TEST_SUITE_P(ObservableArray, ObservableArrayFailure, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Each observer appends its tag, so the order of calls is visible.
struct TagLog
{
    std::string calls;
};

// The three callbacks differ only in their letter. They need distinct addresses because the
// callback is part of what identifies a registration.
void CallA(void* log, TvkObservableArrayBase*, int, int, int) { static_cast<TagLog*>(log)->calls += "A"; }
void CallB(void* log, TvkObservableArrayBase*, int, int, int) { static_cast<TagLog*>(log)->calls += "B"; }
void CallC(void* log, TvkObservableArrayBase*, int, int, int) { static_cast<TagLog*>(log)->calls += "C"; }

TEST(ObservableArrayObservers, ReAddingMovesThePairToTheEndOnce)
{
    IntArray array;
    TagLog log;
    array.AddObserver(&CallA, &log);
    array.AddObserver(&CallB, &log);
    array.AddObserver(&CallC, &log);
    // A is already registered. Adding it again turns the order A, B, C into B, C, A instead of
    // calling A twice.
    array.AddObserver(&CallA, &log);
    // The array is empty here. The notification still goes out, so index 0 serves only to trigger
    // the observers.
    array.NotifyItemChanged(0);
    EXPECT_EQ(log.calls, "BCA");
}

TEST(ObservableArrayObservers, SameCallbackWithOtherUserDataIsAnotherRegistration)
{
    IntArray array;
    TagLog first, second;
    array.AddObserver(&CallA, &first);
    array.AddObserver(&CallA, &second);
    // A registration is the pair of callback and user data, so removing it for first must leave
    // the one for second in place.
    array.RemoveObserver(&CallA, &first);
    array.NotifyItemChanged(0);
    EXPECT_EQ(first.calls, "");
    EXPECT_EQ(second.calls, "A");
}

TEST(ObservableArrayObservers, RemovedObserverHearsNothingAndUnknownPairIsIgnored)
{
    IntArray array;
    TagLog log;
    array.AddObserver(&CallA, &log);
    array.AddObserver(&CallB, &log);
    array.RemoveObserver(&CallA, &log);
    // CallC was never registered with this log, and removing it must neither throw nor disturb
    // CallB.
    array.RemoveObserver(&CallC, &log);
    array.Insert(0, MakeItem(1));
    array.Remove(0, 1);
    // B is heard once for the insertion and twice for the removal, which reports before and after.
    EXPECT_EQ(log.calls, "BBB");
}

// Against the rules, but it must corrupt nothing: the walk uses the registrations of its start.
struct SelfRemover
{
    IntArray* array;
    TagLog* log;
    static void OnChange(void* userData, TvkObservableArrayBase*, int, int, int)
    {
        auto* self = static_cast<SelfRemover*>(userData);
        self->log->calls += "R";
        // Removes the very registration being called, using the same callback and user data pair
        // that the test passed to AddObserver.
        self->array->RemoveObserver(&SelfRemover::OnChange, self);
        self->array->AddObserver(&CallC, self->log);
    }
};

TEST(ObservableArrayObservers, ObserverChangingRegistrationsMidNotificationIsSafe)
{
    IntArray array;
    TagLog log;
    SelfRemover remover{&array, &log};
    array.AddObserver(&SelfRemover::OnChange, &remover);
    array.AddObserver(&CallB, &log);
    array.NotifyItemChanged(0);
    array.NotifyItemChanged(0);
    // The first round calls R and B; C was added during it and has to wait. The second round calls
    // B and C, since R is gone. Together that gives "RB" and then "BC".
    EXPECT_EQ(log.calls, "RBBC");
}

TEST(ObservableArrayItems, ItemsAreSharedNotCopied)
{
    IntArray array;
    const IntArray::Item item = MakeItem(5);
    array.Insert(0, item);
    EXPECT_TRUE(array.Get(0).SharesWith(item));
    *item = 6;
    // The write went through the handle kept outside the array, so reading 6 here shows that both
    // refer to one int.
    EXPECT_EQ(*array.Get(0), 6);
}
}
