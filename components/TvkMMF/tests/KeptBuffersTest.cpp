// Chunk buffers kept for reuse: a load takes the buffer an array let go of, cleared, and the
// buffers kept never push the memory in use past the budget.
#include "VMTestSupport.h"

#include <gtest/gtest.h>

using namespace vmtest;

namespace
{
class KeptBuffers : public testing::Test
{
protected:
    // Writes the rows (generation 1) and returns the buffers of their chunks.
    std::set<const std::uint8_t*> WriteRows(TestRecord& record, const std::vector<std::int32_t>& rows)
    {
        std::set<const std::uint8_t*> buffers;
        TvkVMAccessor accessor;
        accessor.Attach(&record.Array());
        for (std::int32_t row : rows)
        {
            WriteRow(accessor, row, 1);
            buffers.insert(accessor.GetRowPointer(row - row % record->GetRowsPerChunk()));
        }
        accessor.Release();
        return buffers;
    }

    // Writes one row into each of three chunks of an array that then goes, leaving its three
    // buffers kept; returns them.
    std::set<const std::uint8_t*> KeepThreeChunks()
    {
        TestRecord gone(m_Manager);
        SizeArray(gone, 24);
        return WriteRows(gone, {0, 8, 16});
    }

    // Whether the rows read as zeros, and the buffers of their chunks.
    bool ReadZeros(TestRecord& record, const std::vector<std::int32_t>& rows, std::set<const std::uint8_t*>& buffers)
    {
        bool zeros = true;
        TvkVMAccessor accessor;
        accessor.Attach(&record.Array());
        for (std::int32_t row : rows)
        {
            zeros = RowHolds(accessor, row, -1) && zeros;
            buffers.insert(accessor.GetRowPointer(row - row % record->GetRowsPerChunk()));
        }
        accessor.Release();
        return zeros;
    }

    // A budget of so many accounted chunks and a little more.
    void SetBudgetInChunks(std::int64_t chunks)
    {
        m_Manager.SetMemoryFraction(static_cast<double>(chunks * kAccounted + 100) / (8.0 * kGiB));
        ASSERT_EQ(m_Manager.GetBudget() / kAccounted, chunks);
    }

    TestMachine m_Machine;
    TvkVirtualMemoryManagerV2 m_Manager{m_Machine.Services()};
};

TEST_F(KeptBuffers, ALoadReusesTheBuffersOfAnArrayThatWentClearedToZeros)
{
    const std::set<const std::uint8_t*> used = KeepThreeChunks();
    EXPECT_EQ(m_Manager.GetKeptBufferBytes(), 3 * kAccounted);
    EXPECT_TRUE(StatisticsAreZero(m_Manager));

    TestRecord second(m_Manager);
    SizeArray(second, 40);
    std::set<const std::uint8_t*> reused;
    // The same places in their chunks as the rows written: a buffer not cleared shows them.
    EXPECT_TRUE(ReadZeros(second, {0, 8, 16}, reused));
    EXPECT_EQ(reused, used);
    EXPECT_EQ(m_Manager.GetKeptBufferBytes(), 0);
    EXPECT_EQ(m_Manager.GetStatistics().mapped, 3 * kAccounted);
}

TEST_F(KeptBuffers, AnEvictedChunksBufferServesTheNextLoad)
{
    TestRecord record(m_Manager);
    SizeArray(record, 24);
    const std::set<const std::uint8_t*> used = WriteRows(record, {0});
    bool written = false;
    m_Manager.FlushOldestDirtyChunk(written);
    bool freed = false;
    m_Manager.EvictOldestCleanChunk(freed);
    ASSERT_TRUE(freed);
    EXPECT_EQ(m_Manager.GetKeptBufferBytes(), kAccounted);
    std::set<const std::uint8_t*> reused;
    EXPECT_TRUE(ReadZeros(record, {8}, reused)) << "the first row of the chunk, where the evicted one was written";
    EXPECT_EQ(reused, used);
}

// Kept buffers count against the budget: a load of another size frees them before it evicts
// a chunk that is still in use.
TEST_F(KeptBuffers, KeptBuffersGoFirstWhenALoadNeedsRoom)
{
    SetBudgetInChunks(3);
    KeepThreeChunks();
    EXPECT_EQ(m_Manager.GetKeptBufferBytes(), 3 * kAccounted);
    TestRecord inUse(m_Manager);
    SizeArray(inUse, 8);
    std::set<const std::uint8_t*> buffers;
    EXPECT_TRUE(ReadZeros(inUse, {0}, buffers));
    EXPECT_EQ(m_Manager.GetKeptBufferBytes(), 2 * kAccounted) << "the load took one of them";

    // Rows of stride 3024, two to a chunk of 6144 bytes: no kept buffer fits.
    TestRecord wider(m_Manager);
    SizeArray(wider, 4, 3000);
    ASSERT_EQ(wider->GetChunkBytes(), 6144);
    EXPECT_TRUE(ReadZeros(wider, {0}, buffers));
    EXPECT_EQ(m_Manager.GetKeptBufferBytes(), kAccounted) << "one freed to make room";
    EXPECT_TRUE(inUse->GetChunkState(0).inMemory);
    EXPECT_LE(m_Manager.GetStatistics().mapped + m_Manager.GetKeptBufferBytes(), m_Manager.GetBudget());
}

// A budget lowered by the settings frees what is kept beyond it at once: no load of another
// size may ever come to free it.
TEST_F(KeptBuffers, ALowerBudgetFreesTheBuffersKeptBeyondIt)
{
    SetBudgetInChunks(3);
    KeepThreeChunks();
    ASSERT_EQ(m_Manager.GetKeptBufferBytes(), 3 * kAccounted);
    SetBudgetInChunks(1);
    EXPECT_EQ(m_Manager.GetKeptBufferBytes(), kAccounted);
    m_Manager.SetMemoryFraction(0);
    EXPECT_EQ(m_Manager.GetKeptBufferBytes(), 0);
}

// Buffers let go of are kept only as far as the budget goes; the rest are freed.
TEST_F(KeptBuffers, NothingIsKeptBeyondTheBudget)
{
    SetBudgetInChunks(2);
    {
        TestRecord record(m_Manager);
        SizeArray(record, 32);
        TvkVMAccessor holder;
        holder.Attach(&record.Array());
        holder.MapAll(); // four chunks locked: over the budget of two
        holder.Release();
    }
    EXPECT_EQ(m_Manager.GetKeptBufferBytes(), 2 * kAccounted);
    EXPECT_TRUE(StatisticsAreZero(m_Manager));

    m_Manager.SetMemoryFraction(0);
    TestRecord record(m_Manager);
    SizeArray(record, 8, 500);
    std::set<const std::uint8_t*> buffers;
    EXPECT_TRUE(ReadZeros(record, {0}, buffers));
    EXPECT_EQ(m_Manager.GetKeptBufferBytes(), 0) << "the load at a budget of 0 freed them all";
    record->Reset();
    EXPECT_EQ(m_Manager.GetKeptBufferBytes(), 0);
}
}
