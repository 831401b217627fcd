// The colour profile record: storing, comparing, copying and emptying its bytes.
#include "TvkICCProfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// Builds a record by way of SetData; an empty list passes a size of 0 and so gives an empty
// record.
TvkICCProfile ProfileOf(const std::vector<std::uint8_t>& bytes)
{
    TvkICCProfile profile;
    profile.SetData(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return profile;
}

// Starts from a filled record, so the old bytes have to disappear, and passes a valid pointer, so
// the size alone decides.
TEST(ICCProfile, SetDataOfNoBytesLeavesAnEmptyRecord)
{
    TvkICCProfile profile = ProfileOf({1, 2, 3});
    const std::uint8_t bytes[] = {9};
    for (std::int32_t n : {0, -5})
    {
        profile.SetData(bytes, n);
        EXPECT_FALSE(profile.HasData());
        EXPECT_EQ(profile.GetSize(), 0);
        EXPECT_EQ(profile.GetData(), nullptr);
    }
}

// A null source with a positive size reserves the bytes without filling them. The test writes all
// four through GetData before it compares.
TEST(ICCProfile, SetDataWithoutSourceLeavesRoomForTheCaller)
{
    TvkICCProfile profile;
    profile.SetData(nullptr, 4);
    ASSERT_EQ(profile.GetSize(), 4);
    std::uint8_t* bytes = profile.GetData();
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(10 + i);
    EXPECT_TRUE(profile.IsEqual(ProfileOf({10, 11, 12, 13})));
}

TEST(ICCProfile, EqualityComparesSizesAndEveryByte)
{
    const struct
    {
        std::vector<std::uint8_t> a, b;
        bool equal;
    } cases[] = {
        {{}, {}, true},
        {{1, 2, 3}, {1, 2, 3}, true},
        {{1, 2, 3}, {1, 2, 4}, false}, // differs only in the last byte
        {{1, 2, 3}, {1, 2}, false},
        {{}, {0}, false},
    };
    for (const auto& c : cases)
    {
        // Compared in both directions, so that a comparison bounded by only one side's size would
        // be noticed, as with three bytes against their first two.
        EXPECT_EQ(ProfileOf(c.a).IsEqual(ProfileOf(c.b)), c.equal);
        EXPECT_EQ(ProfileOf(c.b).IsEqual(ProfileOf(c.a)), c.equal);
    }
}

TEST(ICCProfile, AssignCopiesIntoOwnBytes)
{
    TvkICCProfile source = ProfileOf({5, 6, 7});
    TvkICCProfile copy;
    copy.Assign(source);
    EXPECT_TRUE(copy.IsEqual(source));
    EXPECT_NE(copy.GetData(), source.GetData());
    // Emptying the source must not reach the copy, which shows that the bytes are not shared.
    source.Clear();
    EXPECT_EQ(copy.GetSize(), 3);
}

TEST(ICCProfile, AssignFromEmptyEmptiesAndSelfAssignKeeps)
{
    TvkICCProfile profile = ProfileOf({5, 6, 7});
    const std::uint8_t* bytes = profile.GetData();
    profile.Assign(profile);
    // The same address and the same bytes: assigning a record to itself must not release what it
    // is about to copy.
    EXPECT_EQ(profile.GetData(), bytes);
    EXPECT_TRUE(profile.IsEqual(ProfileOf({5, 6, 7})));
    profile.Assign(TvkICCProfile());
    EXPECT_FALSE(profile.HasData());
    EXPECT_EQ(profile.GetData(), nullptr);
}
}
