// Growing the shared byte buffer: never shrinks, shared by every copy.
#include "TvkByteBuffer.h"

#include <gtest/gtest.h>

namespace
{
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
}
