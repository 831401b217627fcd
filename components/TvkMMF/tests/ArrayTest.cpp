// Paged arrays: sizing, paging under a budget, write-back ranges, failures, eviction order and take-over.
#include "VMTestSupport.h"

#include "TvkVMTempFile.h"

#include <gtest/gtest.h>

#include <random>

using namespace vmtest;

namespace
{
class PagedArray : public testing::Test
{
protected:
    // Writes rows (generation g) through a fresh accessor and unmaps them.
    void WriteRows(TestRecord& record, const std::vector<std::int32_t>& rows, std::int32_t generation)
    {
        // Releasing the accessor is what hands the dirty marks to the array and unlocks the
        // chunks. After this call the rows count as dirty and their chunks can be flushed.
        TvkVMAccessor accessor;
        accessor.Attach(&record.Array());
        for (std::int32_t row : rows)
            WriteRow(accessor, row, generation);
        accessor.Release();
    }

    // Tells whether the row has the contents of the given generation; -1 stands for a row never
    // written, which reads as zeros. The check maps the row's chunk, so it loads an evicted chunk
    // and counts as a use of it, which several tests rely on.
    bool Holds(TestRecord& record, std::int32_t row, std::int32_t generation)
    {
        TvkVMAccessor accessor;
        accessor.Attach(&record.Array());
        const bool holds = RowHolds(accessor, row, generation);
        accessor.Release();
        return holds;
    }

    // Flushes one chunk and returns the dirty bytes it cleaned. That is the sum of the row
    // strides, which can be less than what goes to disk: a chunk's first write covers all of it.
    std::int64_t Flush()
    {
        bool written = false;
        return m_Manager.FlushOldestDirtyChunk(written);
    }

    void EvictAll()
    {
        // Starts as true so that the loop runs at least once, and ends when the manager finds
        // nothing more to free. Dirty chunks are not candidates, so tests flush first if they want
        // memory empty.
        for (bool freed = true; freed;)
            m_Manager.EvictOldestCleanChunk(freed);
    }

    // The manager is built from the machine's services, so the machine is declared first and
    // outlives it.
    TestMachine m_Machine;
    TvkVirtualMemoryManagerV2 m_Manager{m_Machine.Services()};
};

TEST_F(PagedArray, EmptySizesHaveNoChunksAndSameSizeKeepsContents)
{
    {
        TestRecord record(m_Manager);
        // No rows and rows of no bytes both give an array without chunks, files or allocated
        // bytes.
        for (auto [rows, rowBytes] : {std::pair{0, 100}, std::pair{100, 0}})
        {
            record->SetSize(rows, rowBytes);
            EXPECT_EQ(record->GetNumChunks(), 0);
            EXPECT_EQ(record->GetNumFiles(), 0);
            EXPECT_EQ(m_Manager.GetStatistics().allocated, 0);
        }
        SizeArray(record, 20);
        // With eight rows to a chunk, 20 rows need three chunks. The last one has four rows but is
        // allocated in full.
        EXPECT_EQ(m_Manager.GetStatistics().allocated, 3 * kChunkBytes);
        WriteRows(record, {3}, 1);
        // Setting the size the array already has must not rebuild it: the unflushed row keeps both
        // its contents and its dirty mark.
        record->SetSize(20, kRowBytes);
        EXPECT_TRUE(Holds(record, 3, 1));
        EXPECT_TRUE(record->IsRowDirty(3));
    }
    // Checked outside the block, once the record has been destroyed and has given back all it was
    // counted for.
    EXPECT_TRUE(StatisticsAreZero(m_Manager));
}

TEST_F(PagedArray, ResizingWhileAChunkIsLockedFailsAnAssertion)
{
    TestRecord record(m_Manager);
    SizeArray(record, 20);
    TvkVMAccessor accessor;
    accessor.Attach(&record.Array());
    accessor.MapLine(0);
    EXPECT_TRUE(ThrownMessage([&] { record->SetSize(30, kRowBytes); }).EndsWith("m_NumLocks == 0"));
    TestRecord other(m_Manager);
    // Taking over is refused for the same reason as resizing: the accessor still holds row
    // pointers into the source's chunk.
    EXPECT_TRUE(ThrownMessage([&] { other->TakeOver(record.Array()); }).EndsWith("source->m_NumLocks == 0"));
    // The chunk is still locked here, yet the message is about the row count, so arguments are
    // checked before locks.
    EXPECT_TRUE(ThrownMessage([&] { record->SetSize(-1, kRowBytes); }).EndsWith("rows >= 0"));
    accessor.Release();
}

TEST_F(PagedArray, ChunkOnlyReadIsEvictedWithoutAWriteAndReadsAsZerosAgain)
{
    TestRecord record(m_Manager);
    SizeArray(record, 20);
    EXPECT_TRUE(Holds(record, 5, -1));
    EXPECT_EQ(m_Manager.GetStatistics().mapped, kAccounted);
    EvictAll();
    EXPECT_EQ(m_Manager.GetStatistics().mapped, 0);
    // A chunk that was never written has nothing to save, so evicting it neither writes nor
    // creates a swap file. The next load simply gives zeros again.
    EXPECT_TRUE(m_Machine.spy->Writes().empty());
    EXPECT_TRUE(record->GetFiles().empty());
    EXPECT_TRUE(Holds(record, 5, -1));
}

TEST_F(PagedArray, EvictedChunkReadsItsLastWrittenContents)
{
    TestRecord record(m_Manager);
    SizeArray(record, 20);
    // Rows 9 and 10 both lie in chunk 1 (rows 8 to 15), so one flush cleans them together.
    WriteRows(record, {9, 10}, 1);
    EXPECT_EQ(m_Manager.GetStatistics().dirty, 2 * kStride);
    EXPECT_EQ(Flush(), 2 * kStride);
    EXPECT_EQ(m_Manager.GetStatistics().dirty, 0);
    // Only chunk 1 was written, but the disk space counted covers all three chunks of the array.
    EXPECT_EQ(m_Manager.GetStatistics().onDisk, 3 * kChunkBytes);
    // Row 10 alone is rewritten, so row 9 must survive from the first write, and the chunk read
    // back combines both.
    WriteRows(record, {10}, 2);
    Flush();
    EvictAll();
    m_Machine.spy->ClearCalls();
    EXPECT_TRUE(Holds(record, 9, 1));
    EXPECT_TRUE(Holds(record, 10, 2));
    // One read of the whole chunk at its offset serves both checks, since the second finds the
    // chunk in memory.
    EXPECT_EQ(m_Machine.spy->Reads(), (std::vector<SpyFileLayer::Call>{{kChunkBytes, kChunkBytes}}));
}

struct RewriteCase
{
    const char* name;
    std::int32_t rowBytes;
    std::vector<std::int32_t> rows; // rewritten in chunk 0 once it is on disk
    // Expected writes in order, each as file offset and byte count.
    std::vector<SpyFileLayer::Call> writes;
};

class WriteBackRanges : public PagedArray, public testing::WithParamInterface<RewriteCase>
{
};

TEST_P(WriteBackRanges, FirstWriteCoversTheChunkAndLaterOnesOnlyTheRowsAlignmentUnits)
{
    const RewriteCase& c = GetParam();
    TestRecord record(m_Manager);
    SizeArray(record, 40, c.rowBytes);
    const std::int32_t chunkBytes = record->GetChunkBytes();
    // This brings chunk 0 to disk. Later writes may be partial only because the whole chunk
    // already has a valid copy there.
    WriteRows(record, {2}, 1);
    Flush();
    EXPECT_EQ(m_Machine.spy->Writes(), (std::vector<SpyFileLayer::Call>{{0, chunkBytes}}));
    m_Machine.spy->ClearCalls();

    WriteRows(record, c.rows, 2);
    Flush();
    EXPECT_EQ(m_Machine.spy->Writes(), c.writes);
    // Evicting forces the checks below to read from disk, which shows that the partial writes
    // landed in the right place.
    EvictAll();
    for (std::int32_t row : c.rows)
        EXPECT_TRUE(Holds(record, row, 2)) << row;
}

// Dirty rows are widened to whole 512-byte units. Row 5 with a stride of 1024 starts at 5120 and
// fits exactly. Row 1 of 600 bytes starts after 512 and ends before 1536, so two units are written
// from 512. Rows 3 and 4 touch and become one write of 2048 bytes, while rows 2 and 7 stay two
// writes and leave the clean rows between them alone.
INSTANTIATE_TEST_SUITE_P(
    Rows, WriteBackRanges,
    testing::Values(RewriteCase{"one_row", 1000, {5}, {{5120, 1024}}},
                    RewriteCase{"rows_0_and_1_in_one_unit", 100, {0, 1}, {{0, 512}}},
                    RewriteCase{"rows_apart", 1000, {2, 7}, {{2048, 1024}, {7168, 1024}}},
                    RewriteCase{"neighbours_merge", 1000, {3, 4}, {{3072, 2048}}},
                    RewriteCase{"row_across_units", 600, {1}, {{512, 1024}}}),
    CaseName<RewriteCase>);

TEST_F(PagedArray, FailedWriteKeepsTheRowsDirtyAndTheNextFlushWritesThem)
{
    TestRecord record(m_Manager);
    SizeArray(record, 20);
    WriteRows(record, {1}, 1);
    // The first flush puts the whole chunk on disk, so that the failing one below is a partial
    // write of rows 4 and 6.
    Flush();
    WriteRows(record, {4, 6}, 2);
    // Makes the next write fail and lets later ones through, so the retry below needs no further
    // setup.
    m_Machine.spy->failingWrites = 1;
    m_Machine.spy->ClearCalls();
    EXPECT_TRUE(ThrownMessage([&] { Flush(); }).StartsWith("WriteFile failed."));

    // The failure must undo the flush completely: row marks, dirty bytes and the chunk's place in
    // the dirty index are all as before. Without the index entry, no later flush would find the
    // chunk and its rows would never reach the disk.
    EXPECT_TRUE(record->IsRowDirty(4));
    EXPECT_TRUE(record->IsRowDirty(6));
    const TvkVMArray::ChunkState state = record->GetChunkState(0);
    EXPECT_TRUE(state.dirty);
    EXPECT_FALSE(state.beingFlushed);
    EXPECT_EQ(m_Manager.GetStatistics().dirty, 2 * kStride);
    std::int64_t stamp;
    EXPECT_TRUE(record->FindChunkStamp(TvkVMIndexKind::Dirty, 0, stamp));

    m_Machine.spy->ClearCalls();
    EXPECT_EQ(Flush(), 2 * kStride);
    EXPECT_EQ(m_Machine.spy->Writes(), (std::vector<SpyFileLayer::Call>{{4096, 1024}, {6144, 1024}}));
    EXPECT_EQ(m_Manager.GetStatistics().dirty, 0);
    EvictAll();
    // Row 1 comes from the first flush and rows 4 and 6 from the retry.
    EXPECT_TRUE(Holds(record, 1, 1));
    EXPECT_TRUE(Holds(record, 4, 2));
    EXPECT_TRUE(Holds(record, 6, 2));
}

TEST_F(PagedArray, FailedFirstWriteLeavesNoValidSlot)
{
    TestRecord record(m_Manager);
    SizeArray(record, 20);
    WriteRows(record, {1}, 1);
    m_Machine.spy->failingWrites = 1;
    EXPECT_FALSE(ThrownMessage([&] { Flush(); }).empty());
    // A slot counts as on disk only after a complete write. If it counted now, the next flush
    // would write just row 1 and leave the rest of the slot undefined; instead the whole chunk is
    // written again.
    EXPECT_FALSE(record->GetChunkState(0).onDisk);
    m_Machine.spy->ClearCalls();
    Flush();
    EXPECT_EQ(m_Machine.spy->Writes(), (std::vector<SpyFileLayer::Call>{{0, kChunkBytes}}));
}

TEST_F(PagedArray, SwapFilesThatCannotBeMadeLeaveTheChunkDirty)
{
    TvkVMServices services = m_Machine.Services();
    // The services are handed over at construction, so this test needs a manager of its own
    // instead of the fixture's.
    services.defaultFolder = "/no/such/folder/";
    TvkVirtualMemoryManagerV2 manager(services);
    {
        TestRecord record(manager);
        SizeArray(record, 20);
        WriteRows(record, {2}, 1);
        bool written = true;
        EXPECT_TRUE(ThrownMessage([&] { manager.FlushOldestDirtyChunk(written); })
                        .StartsWith("Failed to create a temporary file of 0 MB."));
        // The failure comes before any file exists: no file is listed, no disk space is counted,
        // and the chunk stays in the dirty index for a later attempt.
        EXPECT_TRUE(record->GetFiles().empty());
        EXPECT_EQ(manager.GetStatistics().onDisk, 0);
        EXPECT_TRUE(record->GetChunkState(0).dirty);
        EXPECT_TRUE(record->IsRowDirty(2));
        std::int64_t stamp;
        EXPECT_TRUE(record->FindChunkStamp(TvkVMIndexKind::Dirty, 0, stamp));
    }
    EXPECT_TRUE(StatisticsAreZero(manager));
}

TEST_F(PagedArray, ReadErrorLeavesTheChunkAbsentAndUnlocked)
{
    TestRecord record(m_Manager);
    SizeArray(record, 20);
    WriteRows(record, {2}, 1);
    Flush();
    // The chunk has to be out of memory, otherwise MapLine would not read from disk at all.
    EvictAll();
    m_Machine.spy->failingReads = 1;
    TvkVMAccessor accessor;
    accessor.Attach(&record.Array());
    EXPECT_TRUE(ThrownMessage([&] { accessor.MapLine(2); }).StartsWith("ReadFile failed."));
    // Neither the accessor nor the array may keep a trace of the failed load. A lock left behind
    // would block later resizing, and a chunk marked as in memory would be used without its
    // contents.
    EXPECT_EQ(accessor.GetMappedBytes(), 0);
    EXPECT_EQ(accessor.GetRowPointer(2), nullptr);
    const TvkVMArray::ChunkState state = record->GetChunkState(0);
    EXPECT_FALSE(state.inMemory);
    EXPECT_EQ(state.lockCount, 0);
    EXPECT_EQ(m_Manager.GetStatistics().mapped, 0);
    EXPECT_EQ(m_Manager.GetStatistics().locked, 0);
    EXPECT_TRUE(RowHolds(accessor, 2, 1)) << "the next load succeeds";
    accessor.Release();
}

// With a budget of 0 every load first pages out everything else.
TEST_F(PagedArray, ZeroBudgetRoundTripsRandomRows)
{
    m_Manager.SetMemoryFraction(0);
    {
        TestRecord record(m_Manager);
        SizeArray(record, 200);
        // The generation last written to each row, with -1 for rows not yet written.
        std::vector<int> generation(200, -1);
        // A fixed seed gives the same sequence of rows on each run, so a failure can be repeated.
        std::mt19937 random(20240611);
        TvkVMAccessor writer;
        writer.Attach(&record.Array());
        for (int i = 0; i < 1000; ++i)
        {
            const std::int32_t row = static_cast<std::int32_t>(random() % 200);
            // Unmaps the chunk of the previous row unless this row shares it. A chunk still mapped
            // is locked and could not be paged out, and the limit of one chunk below would not
            // hold.
            writer.KeepRowsMapped(row, -1);
            // The count goes up first and is then taken modulo 50, so a row's first write uses 0.
            // The reader below applies the same modulo.
            WriteRow(writer, row, ++generation[row] % 50);
            EXPECT_LE(m_Manager.GetStatistics().mapped, kAccounted);
        }
        writer.Release();
        TvkVMAccessor reader;
        reader.Attach(&record.Array());
        for (std::int32_t row = 0; row < 200; ++row)
        {
            reader.KeepRowsMapped(row, -1);
            EXPECT_TRUE(RowHolds(reader, row, generation[row] < 0 ? -1 : generation[row] % 50)) << row;
        }
        // Makes sure that at least one row was written, so the comparison above was not just about
        // zeros.
        EXPECT_LT(std::count(generation.begin(), generation.end(), -1), 200);
        reader.Release();
    }
    EXPECT_TRUE(StatisticsAreZero(m_Manager));
}

TEST_F(PagedArray, EvictionTakesTheLeastRecentlyUsedChunkAndMarkedArraysFirst)
{
    TestRecord older(m_Manager);
    TestRecord newer(m_Manager);
    SizeArray(older, 24);
    SizeArray(newer, 24);
    // Uses chunks 0, 1 and 2 of the older array at times 0, 10 and 20. The clock moves between
    // uses so that no two chunks share a stamp.
    for (std::int32_t row : {0, 8, 16})
    {
        EXPECT_TRUE(Holds(older, row, -1));
        m_Machine.clock.Advance(10);
    }
    EXPECT_TRUE(Holds(newer, 0, -1));
    m_Machine.clock.Advance(10);
    // The order of last use is now: older's chunks 1 and 2 (10 and 20), newer's chunk 0 (30),
    // older's chunk 0 (40). The first two evictions follow it.
    EXPECT_TRUE(Holds(older, 0, -1)); // used again: now the newest

    bool freed = false;
    m_Manager.EvictOldestCleanChunk(freed);
    EXPECT_FALSE(older->GetChunkState(1).inMemory);
    m_Manager.EvictOldestCleanChunk(freed);
    EXPECT_FALSE(older->GetChunkState(2).inMemory);
    EXPECT_TRUE(older->GetChunkState(0).inMemory);

    // By age the newer array's chunk would be next, 30 against 40. The mark puts the older array's
    // chunk ahead of it.
    older->MarkForEviction();
    m_Manager.EvictOldestCleanChunk(freed);
    EXPECT_FALSE(older->GetChunkState(0).inMemory);
    EXPECT_TRUE(newer->GetChunkState(0).inMemory);
}

TEST_F(PagedArray, TakeOverMovesContentsFilesAndStampsButNoStatistics)
{
    TestRecord source(m_Manager);
    TestRecord target(m_Manager);
    SizeArray(source, 40);
    target->SetTargetChunkBytes(4096);
    // Rows 1 and 9 are in chunks 0 and 1, and each flush cleans one chunk, hence two flushes.
    WriteRows(source, {1, 9}, 1);
    Flush();
    Flush();
    EvictAll();
    m_Machine.clock.Advance(5);
    // At the takeover the source has chunks in different states: 0 and 1 on disk only, 2 dirty in
    // memory, 3 clean in memory and 4 never used.
    WriteRows(source, {17}, 2);
    m_Machine.clock.Advance(5);
    EXPECT_TRUE(Holds(source, 25, -1));

    const TvkVMStatistics before = m_Manager.GetStatistics();
    // A copy, because the source's own list is empty after the takeover.
    const auto files = source->GetFiles();
    std::int64_t dirtyStamp, cleanStamp;
    ASSERT_TRUE(source->FindChunkStamp(TvkVMIndexKind::Dirty, 2, dirtyStamp));
    ASSERT_TRUE(source->FindChunkStamp(TvkVMIndexKind::Clean, 3, cleanStamp));
    target->TakeOver(source.Array());

    const TvkVMStatistics after = m_Manager.GetStatistics();
    // Both arrays belong to the same manager, so its totals must not change: the chunks only get
    // another owner.
    EXPECT_EQ(after.allocated, before.allocated);
    EXPECT_EQ(after.mapped, before.mapped);
    EXPECT_EQ(after.dirty, before.dirty);
    EXPECT_EQ(after.onDisk, before.onDisk);
    EXPECT_EQ(after.locked, before.locked);
    EXPECT_EQ(source->GetNumRows(), 0);
    EXPECT_TRUE(source->GetFiles().empty());
    ASSERT_EQ(target->GetFiles().size(), files.size());
    EXPECT_TRUE(target->GetFiles()[0].SharesWith(files[0]));
    EXPECT_EQ(target->GetChunkBytes(), kChunkBytes) << "the source's geometry, not the target's chunk size";
    // The target's own setting survives, although the geometry it now has came from the source.
    EXPECT_EQ(target->GetTargetChunkBytes(), 4096);
    std::int64_t stamp;
    EXPECT_TRUE(target->FindChunkStamp(TvkVMIndexKind::Dirty, 2, stamp));
    EXPECT_EQ(stamp, dirtyStamp);
    EXPECT_TRUE(target->FindChunkStamp(TvkVMIndexKind::Clean, 3, stamp));
    EXPECT_EQ(stamp, cleanStamp);
    EXPECT_TRUE(target->IsRowDirty(17));
    // Rows 1 and 9 are read from the files taken over, while row 17 is still in memory and was
    // never written to disk.
    EXPECT_TRUE(Holds(target, 1, 1));
    EXPECT_TRUE(Holds(target, 9, 1));
    EXPECT_TRUE(Holds(target, 17, 2));

    bool written = false;
    EXPECT_EQ(m_Manager.FlushOldestDirtyChunk(written), kStride) << "the target's dirty chunk is in the index";
    EvictAll();
    EXPECT_EQ(m_Manager.GetStatistics().mapped, 0);
}

TEST_F(PagedArray, AllStatisticsReturnToZeroWhenArraysGo)
{
    {
        TestRecord first(m_Manager);
        TestRecord second(m_Manager);
        SizeArray(first, 30);
        SizeArray(second, 50, 3000);
        WriteRows(first, {0, 29}, 1);
        WriteRows(second, {0, 10, 49}, 1);
        // One flush cleans one chunk, so other chunks are still dirty when the arrays are
        // destroyed and their dirty bytes must be taken off as well.
        Flush();
        TvkVMAccessor holder;
        holder.Attach(&second.Array());
        holder.MapLine(20);
        EXPECT_GT(m_Manager.GetStatistics().locked, 0);
        // The lock has to be gone before the arrays are.
        holder.Release();
    }
    EXPECT_TRUE(StatisticsAreZero(m_Manager));
}
}
