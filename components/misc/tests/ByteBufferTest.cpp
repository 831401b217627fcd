// Growing and resizing the shared byte buffer: shared by every copy, contents kept where promised.
#include "TvkByteBuffer.h"

#include <gtest/gtest.h>

namespace
{
// Checks the ways of sizing an array buffer: Reserve only grows, Resize keeps the bytes that fit
// both lengths, and SetSize promises the length but not the contents. Reserve and Resize act on
// the array that copies share, so a copy taken earlier reports the new count too.
TEST(ArrayBufferReserve, GrowsOnlyWhenTooSmall)
{
    const struct
    {
        std::int32_t initial;
        std::int32_t wanted;
        std::int32_t expected;
        bool reallocated;
    } cases[] = {
        {0, 0, 0, false},     {0, -5, 0, false},     {0, 1, 1, true},        {16, 16, 16, false},
        {64, 16, 64, false},  {16, 17, 17, true},    {100, 64016, 64016, true},
    };
    for (const auto& c : cases)
    {
        TvkByteBuffer buffer;
        buffer.Resize(c.initial);
        // Null for an initial size of 0, so the cases {0, 0} and {0, -5} also show that nothing
        // was allocated.
        const std::uint8_t* before = buffer.Data();
        TvkArrayBuffer::Reserve(buffer, c.wanted);
        EXPECT_EQ(buffer.Count(), c.expected) << c.initial << " -> " << c.wanted;
        if (!c.reallocated)
        {
            EXPECT_EQ(buffer.Data(), before) << c.initial << " -> " << c.wanted;
        }
        EXPECT_EQ(buffer.Data() != nullptr, c.expected > 0);
    }
}

TEST(ArrayBufferReserve, GrowthIsSeenByEveryCopy)
{
    TvkByteBuffer buffer;
    TvkByteBuffer copy(buffer);
    TvkArrayBuffer::Reserve(copy, 32);
    EXPECT_EQ(buffer.Count(), 32);
    EXPECT_EQ(buffer.Data(), copy.Data());
    // Writing the whole reserved range must be valid (ASan checks the extent).
    for (std::int32_t i = 0; i < buffer.Count(); ++i)
        buffer[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(copy[31], 31);
}

// Byte buffer resizing keeps the contents it promises to keep.
struct ResizeCase
{
    std::int32_t from;
    std::int32_t to;
};

class ArrayBufferResizeTest : public testing::TestWithParam<ResizeCase>
{
};

TEST_P(ArrayBufferResizeTest, KeepsTheCommonPrefix)
{
    TvkByteBuffer buffer;
    buffer.Resize(GetParam().from);
    // Values start at 1 so that the first bytes differ from zeroed memory. They wrap at 256: i =
    // 255 stores 0.
    for (int i = 0; i < GetParam().from; ++i)
        buffer[i] = static_cast<std::uint8_t>(i + 1);
    TvkByteBuffer sharer = buffer;
    TvkArrayBuffer::Resize(buffer, GetParam().to);
    EXPECT_EQ(buffer.Count(), std::max(GetParam().to, 0));
    EXPECT_EQ(sharer.Count(), buffer.Count()) << "copies share the array";
    // 300 to 5 compares 5 bytes; 10 to 20000 compares 10 and leaves the new tail unchecked, as its
    // contents are not promised.
    for (int i = 0; i < std::min(GetParam().from, GetParam().to); ++i)
        ASSERT_EQ(buffer[i], static_cast<std::uint8_t>(i + 1));
}

INSTANTIATE_TEST_SUITE_P(ArrayBuffer, ArrayBufferResizeTest,
                         testing::Values(ResizeCase{0, 10}, ResizeCase{10, 20000}, ResizeCase{300, 5},
                                         ResizeCase{7, 7}, ResizeCase{7, 0}));

TEST(ArrayBufferSetSize, WordsDropContents)
{
    TbqSmartArray<float> words;
    TvkArrayBuffer::SetSize(words, 4);
    EXPECT_EQ(words.Count(), 4);
    // Size 0 has to give up the storage as well: Data() must be null, not a pointer to an empty
    // block.
    TvkArrayBuffer::SetSize(words, 0);
    EXPECT_EQ(words.Count(), 0);
    EXPECT_EQ(words.Data(), nullptr);
}
}
