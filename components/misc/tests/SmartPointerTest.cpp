// Shared ownership: counts, sharing, release and the array form.
#include "TbqSmartPointer.h"
#include "SelfAssignment.h"

#include <gtest/gtest.h>

namespace
{
// The destructor counts into a variable outside the object, so a deletion can still be seen once
// the object is gone. The null default makes the type default constructible, which the Reset test
// uses.
struct Counted
{
    explicit Counted(int* deletions = nullptr) : deletions(deletions) {}
    ~Counted()
    {
        if (deletions)
            ++*deletions;
    }
    int* deletions;
};

TEST(SmartPointer, ReleasingEmptyPointerLeavesItEmpty)
{
    TbqSmartPointer<Counted> pointer;
    pointer.Release();
    EXPECT_TRUE(pointer.IsEmpty());
    EXPECT_EQ(pointer.Get(), nullptr);
}

TEST(SmartPointer, LastOfTwoSharersDeletesObject)
{
    int deletions = 0;
    TbqSmartPointer<Counted> first(new Counted(&deletions));
    TbqSmartPointer<Counted> second(first);
    EXPECT_TRUE(first.SharesWith(second));
    // The first release gives up one of two shares and the object stays; only the second brings
    // the count to one.
    first.Release();
    EXPECT_EQ(deletions, 0);
    EXPECT_NE(second.Get(), nullptr);
    second.Release();
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_TRUE(second.IsEmpty());
}

TEST(SmartPointer, NotOwningBlockNeverDeletes)
{
    int deletions = 0;
    // This object lives on the stack, so a delete through the pointers would be invalid. The count
    // is checked before the object's own destructor adds to it.
    Counted object(&deletions);
    {
        auto pointer = TbqSmartPointer<Counted>::NotOwning(&object);
        auto copy = pointer;
    }
    EXPECT_EQ(deletions, 0);
}

TEST(SmartPointer, AssigningPointerOfSameBlockKeepsObject)
{
    int deletions = 0;
    TbqSmartPointer<Counted> first(new Counted(&deletions));
    TbqSmartPointer<Counted> second(first);
    // Both pointers already share one block here. An assignment that dropped its old share without
    // balancing the new one would delete the object too early or never; the two releases below
    // show that exactly two shares remain.
    second = first;
    AssignToItself(first);
    EXPECT_EQ(deletions, 0);
    first.Release();
    EXPECT_EQ(deletions, 0);
    second.Release();
    EXPECT_EQ(deletions, 1);
}

TEST(SmartPointer, AssignmentReleasesPreviousObject)
{
    int deletionsA = 0, deletionsB = 0;
    TbqSmartPointer<Counted> a(new Counted(&deletionsA));
    TbqSmartPointer<Counted> b(new Counted(&deletionsB));
    // Pointer a was the sole owner of its object, so that one is deleted, while b's object gains a
    // second owner.
    a = b;
    EXPECT_EQ(deletionsA, 1);
    EXPECT_EQ(deletionsB, 0);
}

TEST(SmartPointer, ResetHoldsNewDefaultObject)
{
    int deletions = 0;
    TbqSmartPointer<Counted> pointer(new Counted(&deletions));
    TbqSmartPointer<Counted> keeper(pointer);
    // The keeper holds the old object alive, and the null counter shows that the new one was
    // default constructed.
    pointer.Reset();
    EXPECT_FALSE(pointer.SharesWith(keeper));
    EXPECT_EQ(pointer->deletions, nullptr);
    EXPECT_EQ(deletions, 0);
}

TEST(SmartArray, LastReleaseRunsElementDestructors)
{
    static int destroyed;
    struct Element
    {
        ~Element() { ++destroyed; }
    };
    // A local struct cannot use the function's automatic variables, hence the static, which needs
    // clearing in case the test is repeated in one process.
    destroyed = 0;
    {
        TbqSmartArray<Element> array;
        array.Resize(3);
        {
            // The copy's end gives up a share without destroying elements; all three go when the
            // array itself leaves scope.
            TbqSmartArray<Element> copy(array);
        }
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(array.Count(), 3);
    }
    EXPECT_EQ(destroyed, 3);
}

TEST(SmartArray, ResizeIsSharedAndSkipsUnchangedSize)
{
    TvkByteBuffer buffer;
    EXPECT_EQ(buffer.Data(), nullptr);
    buffer.Resize(16);
    std::uint8_t* data = buffer.Data();
    TvkByteBuffer copy = buffer;
    // Asking for the size it already has must keep the storage, so the earlier data pointer stays
    // valid.
    copy.Resize(16);
    EXPECT_EQ(buffer.Data(), data);
    // Both arrays share one block, so resizing through the copy also empties the buffer.
    copy.Resize(0);
    EXPECT_EQ(buffer.Count(), 0);
    EXPECT_EQ(buffer.Data(), nullptr);
}
}
