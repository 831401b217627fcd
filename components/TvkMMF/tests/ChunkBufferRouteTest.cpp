// Chunk buffers of small arrays come from the heap, large ones in whole pages: many small
// arrays alive at once must not take a memory map each (a process has ~65,530 of them).
#include "TvkVMChunkBuffer.h"
#include "VMTestSupport.h"

#include <gtest/gtest.h>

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
