// Whole pages from the system: aligned as asked, zeroed, resident before their first touch
// where the kernel can fill them at once, writable to the last byte, and gone from the process
// once freed.
#include "PageMemory.h"
#include "SanitizerBuild.h"

#include <gtest/gtest.h>

#if defined(ORVEX_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
struct PageCase
{
    std::size_t bytes;
    std::size_t alignment;
};

class PageMemoryBlocks : public testing::TestWithParam<PageCase>
{
};

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// How many pages of [block, block + bytes) are resident, without touching any of them; -1 when
// the range is not mapped.
std::ptrdiff_t ResidentPages(void* block, std::size_t bytes)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    if (mincore(block, bytes, resident.data()) != 0)
        return -1;
    return std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; });
}

// Whether every page of [block, block + bytes) is resident, without touching any of them.
bool PagesAreResident(void* block, std::size_t bytes)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return ResidentPages(block, bytes) == static_cast<std::ptrdiff_t>((bytes + page - 1) / page);
}

// Whether this kernel fills a mapping's pages on request (Linux 5.14 on).
bool KernelPopulatesPages()
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const bool populates = probe != MAP_FAILED && madvise(probe, page, MADV_POPULATE_WRITE) == 0;
    if (probe != MAP_FAILED)
        munmap(probe, page);
    return populates;
}

// Whether every page of [block, block + bytes) is mapped in this process.
bool PagesAreMapped(void* block, std::size_t bytes)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    return mincore(block, bytes, resident.data()) == 0;
}
}

TEST_P(PageMemoryBlocks, AreAlignedZeroedWritableAndGoneOnceFreed)
{
    const auto [bytes, alignment] = GetParam();
    auto* block = static_cast<std::uint8_t*>(platform::AllocatePages(bytes, alignment));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u);
    // A chunk's pages are all written soon: one fault each would cost more than filling them.
    if (KernelPopulatesPages())
    {
        EXPECT_TRUE(PagesAreResident(block, bytes));
    }
    EXPECT_TRUE(std::all_of(block, block + bytes, [](std::uint8_t b) { return b == 0; }));
    std::fill(block, block + bytes, std::uint8_t{0xA5});
    EXPECT_EQ(block[bytes - 1], 0xA5);
    EXPECT_TRUE(PagesAreMapped(block, bytes));
    platform::FreePages(block, bytes);
    EXPECT_FALSE(PagesAreMapped(block, bytes));
}

// AddressSanitizer puts no red zones around mappings of its own accord: a chunk written one
// row too far must still be reported there, as it was when chunks came from the heap, and the
// addresses of a freed block must be usable again for whatever the system maps there next.
TEST_P(PageMemoryBlocks, AreWatchedBeforeAndPastTheirBytesUnderAddressSanitizer)
{
#if !defined(ORVEX_ADDRESS_SANITIZER)
    GTEST_SKIP() << "only AddressSanitizer watches the bytes around a block";
#else
    const auto [bytes, alignment] = GetParam();
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t rounded = (bytes + page - 1) / page * page;
    auto* block = static_cast<std::uint8_t*>(platform::AllocatePages(bytes, alignment));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(__asan_region_is_poisoned(block, bytes), nullptr);
    EXPECT_TRUE(__asan_address_is_poisoned(block - 1));
    EXPECT_TRUE(__asan_address_is_poisoned(block + bytes));
    EXPECT_TRUE(__asan_address_is_poisoned(block + rounded));
    platform::FreePages(block, bytes);
    EXPECT_FALSE(__asan_address_is_poisoned(block - 1));
    EXPECT_FALSE(__asan_address_is_poisoned(block + bytes));
    EXPECT_FALSE(__asan_address_is_poisoned(block + rounded));
#endif
}

// Sizes below, at and just past whole pages; alignments below, at and above the page size; a
// paged chunk's usual sizes, laid out in huge pages.
INSTANTIATE_TEST_SUITE_P(SizesAndAlignments, PageMemoryBlocks,
                         testing::Values(PageCase{1, 16}, PageCase{4096, 512}, PageCase{4097, 4096},
                                         PageCase{65536 + 1, 65536}, PageCase{(1u << 20) + 100, 1u << 20},
                                         PageCase{3 * 4096, 1u << 21}, PageCase{2000000, 16},
                                         PageCase{4 * 480016, 4096}, PageCase{(5u << 21) - 4096, 4096}));

// A block within an eighth of whole huge pages spans them, from a huge page's boundary, so that
// the kernel can map it 2 MiB at a time; freeing it gives all of them back, not only the pages
// its bytes reach.
TEST(PageMemory, BlocksNearWholeHugePagesSpanThemAndGiveThemAllBack)
{
    for (const std::size_t bytes : {std::size_t{2000000}, 4 * kHugePage - 100000})
    {
        SCOPED_TRACE(bytes);
        const std::size_t span = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        auto* block = static_cast<std::uint8_t*>(platform::AllocatePages(bytes, 16));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u);
        EXPECT_TRUE(PagesAreMapped(block, span));
        platform::FreePages(block, bytes);
        EXPECT_FALSE(PagesAreMapped(block + span - 4096, 4096));
    }
}

// Where the kernel gives no huge pages (disabled, or refused for this process), the rounding
// up to whole huge pages buys nothing: the pages past the block's own bytes must stay out of
// memory, as they did before the rounding, rather than count against the machine unaccounted.
TEST(PageMemory, BlocksWithoutHugePagesHoldNoPagesPastTheirBytes)
{
    if (!KernelPopulatesPages())
        GTEST_SKIP() << "this kernel does not fill pages on request";
    if (prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0)
        GTEST_SKIP() << "huge pages cannot be turned off for this process";
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = 2000000;
    const std::size_t own = (bytes + page - 1) / page * page;
    auto* block = static_cast<std::uint8_t*>(platform::AllocatePages(bytes, 16));
    prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
    ASSERT_NE(block, nullptr);
    // -1 (not mapped) fails too.
    EXPECT_EQ(ResidentPages(block + own, kHugePage - own), 0);
    platform::FreePages(block, bytes);
}

// Blocks of sizes that span the same memory stand in for each other: a block refitted to
// another size is written to its new last byte, watched past it under AddressSanitizer, and
// freed as a block of that size with every page of its span.
TEST(PageMemory, ARefittedBlockServesItsNewBytesAndGoesBackWhole)
{
    struct Refit
    {
        std::size_t from, to, span;
    };
    for (const Refit refit : {Refit{1986560, 2002944, kHugePage}, Refit{2002944, 1986560, kHugePage},
                              Refit{1077248 - 100, 1077248, 1077248}})
    {
        SCOPED_TRACE(refit.from);
        EXPECT_EQ(platform::PagesSpan(refit.from), refit.span);
        EXPECT_EQ(platform::PagesSpan(refit.to), refit.span);
        auto* block = static_cast<std::uint8_t*>(platform::AllocatePages(refit.from, 16));
        ASSERT_NE(block, nullptr);
        platform::RefitPages(block, refit.from, refit.to);
        std::fill(block, block + refit.to, std::uint8_t{0x5A});
#if defined(ORVEX_ADDRESS_SANITIZER)
        EXPECT_EQ(__asan_region_is_poisoned(block, refit.to), nullptr);
        EXPECT_TRUE(__asan_address_is_poisoned(block + refit.to));
#endif
        platform::FreePages(block, refit.to);
        EXPECT_FALSE(PagesAreMapped(block, 4096));
        EXPECT_FALSE(PagesAreMapped(block + refit.span - 4096, 4096));
    }
    EXPECT_NE(platform::PagesSpan(1077248), platform::PagesSpan(1077248 + 4096));
}

TEST(PageMemory, ASizeNoMappingCanHoldOrABadAlignmentGivesNull)
{
    EXPECT_EQ(platform::AllocatePages(SIZE_MAX - 10, 4096), nullptr);
    EXPECT_EQ(platform::AllocatePages(std::size_t{1} << 62, 4096), nullptr);
    EXPECT_EQ(platform::AllocatePages(4096, 3 * 4096), nullptr);
    platform::FreePages(nullptr, 4096);
}
