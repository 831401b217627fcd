// Aligned blocks: placement, the stored distance, and the failures.
#include "TbqAlignedMemory.h"
#include "SanitizerBuild.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
// Empty when the allocation succeeded; the block is then freed at once.
wxString MessageOf(std::size_t size, std::size_t alignment)
{
    try
    {
        AlignedFree(AlignedMalloc(size, alignment));
    }
    catch (const TvkException& e)
    {
        return e.GetMessage();
    }
    return wxString();
}

class AlignedBlocks : public testing::TestWithParam<std::size_t>
{
};

TEST_P(AlignedBlocks, LieAboveTheirDistanceAndAreWholeAndFreeable)
{
    const std::size_t alignment = GetParam();
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{4099}})
    {
        auto* block = static_cast<unsigned char*>(AlignedMalloc(size, alignment));
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
        EXPECT_EQ(address % alignment, 0u) << size;
        std::uint32_t distance;
        // The distance lies in the four bytes before the block, copied out because they may be
        // misaligned for alignments 1 and 2. It is exactly 5 for alignment 1 and at most 20 for
        // 16.
        std::memcpy(&distance, block - 4, 4);
        EXPECT_GT(distance, 4u);
        EXPECT_LE(distance, alignment + 4);
        std::memset(block, 0xA5, size); // the whole block is usable (AddressSanitizer watches)
        AlignedFree(block);
    }
}

INSTANTIATE_TEST_SUITE_P(Alignments, AlignedBlocks, testing::Values(1, 2, 4, 8, 16, 64, 4096, 65536));

TEST(AlignedMemory, SizeThatCannotBeAllocatedIsOutOfMemory)
{
    // Alignment 16 can need 20 extra bytes: SIZE_MAX - 19 is the smallest size whose sum with them
    // wraps, to 0.
    EXPECT_EQ(MessageOf(SIZE_MAX - 10, 16), wxString::FromUTF8("内存溢出"));
    EXPECT_EQ(MessageOf(SIZE_MAX - 19, 16), wxString::FromUTF8("内存溢出"));
}

TEST(AlignedMemory, AllocationFailureIsOutOfMemory)
{
#if defined(ORVEX_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer aborts on impossible allocations instead of failing them";
#else
    // Here the sum does not wrap, so the allocator itself has to fail.
    EXPECT_EQ(MessageOf(std::size_t{1} << 62, 16), wxString::FromUTF8("内存溢出"));
#endif
}

TEST(AlignedMemory, AlignmentMustBeAPowerOfTwo)
{
    // 24 is 16 + 8. The last value is a power of two, yet it is refused too: a distance that large
    // would not fit the four stored bytes.
    for (std::size_t alignment : {std::size_t{0}, std::size_t{3}, std::size_t{24}, std::size_t{1} << 32})
        EXPECT_TRUE(MessageOf(16, alignment).StartsWith(wxString::FromUTF8("声明失败"))) << alignment;
}
}
