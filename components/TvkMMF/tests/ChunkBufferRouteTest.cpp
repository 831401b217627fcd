// Chunk buffers of small arrays come from the heap, large ones in whole pages: many small
// arrays alive at once must not take a memory map each (a process has ~65,530 of them).
#include "TvkVMChunkBuffer.h"
#include "TvkVMKeptBuffers.h"
#include "VMTestSupport.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace vmtest;

namespace
{
// The process's memory maps, one line each in /proc/self/maps.
int CountMemoryMaps()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int count = 0;
    while (std::getline(maps, line))
        ++count;
    return count;
}

// One chunk of chunkBytes (a multiple of 512): rows of 496 bytes have a stride of 512.
void SizeOneChunk(TestRecord& record, std::int32_t chunkBytes)
{
    record->SetTargetChunkBytes(chunkBytes);
    record->SetSize(chunkBytes / 512, 496);
    ASSERT_EQ(record->GetNumChunks(), 1);
    ASSERT_EQ(record->GetChunkBytes(), chunkBytes);
}

void WriteEveryRow(TestRecord& record, std::int32_t generation)
{
    TvkVMAccessor accessor;
    accessor.Attach(&record.Array());
    for (std::int32_t row = 0; row < record->GetNumRows(); ++row)
        WriteRow(accessor, row, generation);
    accessor.Release();
}

bool EveryRowHolds(TestRecord& record, std::int32_t generation)
{
    TvkVMAccessor accessor;
    accessor.Attach(&record.Array());
    bool holds = true;
    for (std::int32_t row = 0; row < record->GetNumRows() && holds; ++row)
        holds = RowHolds(accessor, row, generation);
    accessor.Release();
    return holds;
}
}

// Small arrays made one after another, then every other one gone and its buffer freed: the
// survivors' buffers lie apart. As whole pages each of them was a map of its own.
TEST(ChunkBufferRoute, ManySmallArraysAliveAtOnceTakeNoMapEach)
{
    constexpr int kSurvivors = 1000;
    TestMachine machine;
    TvkVirtualMemoryManagerV2 manager(machine.Services());
    std::vector<std::unique_ptr<TestRecord>> records;
    const int before = CountMemoryMaps();
    for (int i = 0; i < 2 * kSurvivors; ++i)
    {
        records.push_back(std::make_unique<TestRecord>(manager));
        SizeOneChunk(*records.back(), 16384);
        WriteEveryRow(*records.back(), i);
    }
    for (int i = 1; i < 2 * kSurvivors; i += 2)
        records[i].reset();
    manager.SetMemoryFraction(0);
    ASSERT_EQ(manager.GetKeptBufferBytes(), 0);

    EXPECT_LT(CountMemoryMaps() - before, kSurvivors / 10);
    for (int i = 0; i < 2 * kSurvivors; i += 2)
    {
        EXPECT_TRUE(EveryRowHolds(*records[i], i)) << i;
    }
    records.clear();
    EXPECT_TRUE(StatisticsAreZero(manager));
}

// Around the threshold and at the arrays' usual size: buffers written, let go of, kept, taken
// again by a new array and freed must each go back by the route they came by (a heap block
// unmapped or a mapping given to free() breaks the process or the sanitizer's check).
TEST(ChunkBufferRoute, BuffersOfEitherRouteGoBackByTheirOwn)
{
    for (const std::int32_t chunkBytes :
         {kSmallestPagedChunkBytes - 512, kSmallestPagedChunkBytes, 2000000 / 512 * 512})
    {
        TestMachine machine;
        TvkVirtualMemoryManagerV2 manager(machine.Services());
        {
            TestRecord first(manager);
            SizeOneChunk(first, chunkBytes);
            EXPECT_TRUE(EveryRowHolds(first, -1)) << chunkBytes << ": a new buffer reads as zeros";
            WriteEveryRow(first, 1);
        }
        EXPECT_GT(manager.GetKeptBufferBytes(), 0) << chunkBytes;
        {
            TestRecord second(manager);
            SizeOneChunk(second, chunkBytes);
            EXPECT_TRUE(EveryRowHolds(second, -1)) << chunkBytes << ": a kept buffer is cleared like a new one";
            EXPECT_EQ(manager.GetKeptBufferBytes(), 0) << chunkBytes;
            WriteEveryRow(second, 2);
            EXPECT_TRUE(EveryRowHolds(second, 2)) << chunkBytes;
        }
        manager.SetMemoryFraction(0);
        EXPECT_EQ(manager.GetKeptBufferBytes(), 0) << chunkBytes;
        EXPECT_TRUE(StatisticsAreZero(manager)) << chunkBytes;
    }
}

// Arrays of other widths have chunks of other sizes; where two sizes span the same whole
// pages (2 MiB for the usual chunk), a kept buffer serves either, cleared over the new size,
// and goes back with all its pages. A size of another span never takes it.
TEST(ChunkBufferRoute, KeptBuffersServeChunksOfAnySizeInTheirSpan)
{
    TestMachine machine;
    TvkVirtualMemoryManagerV2 manager(machine.Services());
    const std::uint8_t* buffer = nullptr;
    for (const std::int32_t chunkBytes : {1986560, 2002944, 1986560, 2002944})
    {
        TestRecord record(manager);
        SizeOneChunk(record, chunkBytes);
        EXPECT_TRUE(EveryRowHolds(record, -1)) << chunkBytes << ": cleared over all its bytes";
        WriteEveryRow(record, chunkBytes);
        TvkVMAccessor accessor;
        accessor.Attach(&record.Array());
        accessor.MapAll();
        if (buffer)
        {
            EXPECT_EQ(accessor.GetRowPointer(0), buffer) << chunkBytes;
        }
        buffer = accessor.GetRowPointer(0);
        accessor.Release();
    }
    const std::int64_t kept = manager.GetKeptBufferBytes();
    EXPECT_GT(kept, 0);
    {
        TestRecord other(manager);
        SizeOneChunk(other, 1077248);
        EXPECT_TRUE(EveryRowHolds(other, -1));
        EXPECT_EQ(manager.GetKeptBufferBytes(), kept) << "a chunk of another span took the kept buffer";
    }
    manager.SetMemoryFraction(0);
    EXPECT_EQ(manager.GetKeptBufferBytes(), 0);
    std::vector<unsigned char> resident(1);
    const auto lastPage = reinterpret_cast<std::uintptr_t>(buffer) + (std::uintptr_t{2} << 20) - 4096;
    EXPECT_NE(mincore(reinterpret_cast<void*>(lastPage), 4096, resident.data()), 0) << "the span's last page is mapped";
    EXPECT_TRUE(StatisticsAreZero(manager));
}

// Present only in a sanitizer's runtime.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace
{
// The bytes of heap blocks this process holds. Under a sanitizer its own allocator counts
// them, since mallinfo2 then sees none.
std::size_t HeapBytesInUse()
{
    if (__sanitizer_get_current_allocated_bytes)
        return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct ExitCase
{
    const char* what;
    std::int32_t chunkBytes;
    bool leftToExit;
};

void PrintTo(const ExitCase& c, std::ostream* out)
{
    *out << c.what;
}

class KeptBuffersAtTheEnd : public testing::TestWithParam<ExitCase>
{
};
}

// The program's manager lasts until the process ends: told so, its destruction leaves the
// paged buffers it keeps to that end, which returns them at once, instead of unmapping each.
// A heap block goes back to the heap either way: a leak checker at the end would report it.
TEST_P(KeptBuffersAtTheEnd, OnlyPagesOfAManagerLeftToTheProcessExitStayMapped)
{
    const ExitCase& c = GetParam();
    const bool paged = c.chunkBytes >= kSmallestPagedChunkBytes;
    std::uint8_t* buffer = nullptr;
    const std::size_t heapBefore = HeapBytesInUse();
    {
        TestMachine machine;
        TvkVirtualMemoryManagerV2 manager(machine.Services());
        {
            TestRecord record(manager);
            SizeOneChunk(record, c.chunkBytes);
            WriteEveryRow(record, 1);
            TvkVMAccessor accessor;
            accessor.Attach(&record.Array());
            accessor.MapAll();
            buffer = accessor.GetRowPointer(0);
            accessor.Release();
        }
        ASSERT_GT(manager.GetKeptBufferBytes(), 0);
        if (c.leftToExit)
            manager.LeaveKeptBuffersToProcessExit();
    }
    EXPECT_LT(HeapBytesInUse(), heapBefore + static_cast<std::size_t>(c.chunkBytes) / 2)
        << "a kept heap block outlived its manager";
    if (!paged)
        return;
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % 4096, 0u) << "a buffer of whole pages";
    std::vector<unsigned char> resident(1);
    const bool mapped = mincore(buffer, 4096, resident.data()) == 0;
    EXPECT_EQ(mapped, c.leftToExit);
    // This process goes on: the test frees what the exit would have.
    if (mapped)
        FreeChunkBuffer(buffer, c.chunkBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, KeptBuffersAtTheEnd,
    testing::Values(ExitCase{"paged, destroyed", 2000000 / 512 * 512, false},
                    ExitCase{"paged, left to the exit", 2000000 / 512 * 512, true},
                    ExitCase{"heap, destroyed", kSmallestPagedChunkBytes - 512, false},
                    ExitCase{"heap, left to the exit", kSmallestPagedChunkBytes - 512, true}));

// Chunks of up to 2^31 - 1 bytes span up to 2 GiB, one more than an int32_t holds: freeing
// one kept buffer to make room must free it whatever its span. Address space reserved without
// memory stands in for the pages of a chunk this large, laid out as whole pages hand it out
// (a guard page each side where the sanitizer watches them) and unmapped by its free.
TEST(ChunkBufferRoute, FreeingOneKeptBufferFreesItWhateverItsSpan)
{
    struct SpanCase
    {
        std::int32_t bytes;
        std::int64_t span;
    };
    constexpr std::int64_t kHuge = std::int64_t{2} << 20;
    constexpr std::int64_t k2GiB = std::int64_t{1} << 31;
    for (const SpanCase chunk : {SpanCase{1986560, kHuge}, SpanCase{2145386496, 2145386496},
                                 SpanCase{2145452032, k2GiB}, SpanCase{2147418112, k2GiB}})
    {
        SCOPED_TRACE(chunk.bytes);
        ASSERT_EQ(ChunkBufferSpan(chunk.bytes), chunk.span);
        const std::size_t reserved = static_cast<std::size_t>(chunk.span + 3 * kHuge);
        void* mapping = mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(mapping, MAP_FAILED);
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapping);
        auto* data = reinterpret_cast<std::uint8_t*>((start + 2 * kHuge - 1) & ~std::uintptr_t(kHuge - 1));
        const std::int64_t accounted = std::int64_t{chunk.bytes} + 32768;
        std::vector<unsigned char> resident(1);
        {
            TvkVMKeptBuffers kept;
            kept.Keep({data, chunk.bytes, 65536, accounted});
            EXPECT_EQ(kept.FreeOne(), accounted);
            EXPECT_EQ(kept.GetKeptBytes(), 0);
            EXPECT_NE(mincore(data, 4096, resident.data()), 0) << "the first page is mapped";
            EXPECT_NE(mincore(data + chunk.span - 4096, 4096, resident.data()), 0) << "the last page is mapped";
        }
        munmap(mapping, reserved);
    }
}

// A heap block freed dirty is handed out again by the next allocation of its size; a new
// chunk buffer must read as zeros on either route all the same.
TEST(ChunkBufferRoute, NewBuffersReadAsZerosAfterDirtyOnesWereFreed)
{
    for (const std::int32_t chunkBytes : {512, kSmallestPagedChunkBytes - 512, kSmallestPagedChunkBytes})
    {
        std::uint8_t* dirty = NewChunkBuffer(chunkBytes, 512);
        std::memset(dirty, 0xAB, static_cast<std::size_t>(chunkBytes));
        FreeChunkBuffer(dirty, chunkBytes);
        std::uint8_t* fresh = NewChunkBuffer(chunkBytes, 512);
        const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(chunkBytes), 0);
        EXPECT_EQ(std::memcmp(fresh, zeros.data(), zeros.size()), 0) << chunkBytes;
        FreeChunkBuffer(fresh, chunkBytes);
    }
}
