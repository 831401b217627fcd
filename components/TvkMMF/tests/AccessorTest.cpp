// Row accessors: row pointers of mapped chunks, shared locks, keep-mapped rules and dirty hand-over.
#include "VMTestSupport.h"

#include <gtest/gtest.h>

using namespace vmtest;

namespace
{
// 1000-byte rows, 10 per chunk (stride 1024, 10240-byte target, 512-byte sectors).
class RowAccessor : public testing::Test
{
protected:
    // The chunk size is set before the rows, so SetSize lays out 1005 rows in 101 chunks: chunks 0
    // to 99 hold ten rows each and chunk 100 holds rows 1000 to 1004. The tests get their chunk
    // numbers by dividing a row by 10, so the assertion stops them if the geometry ever changes.
    void SetUp() override
    {
        m_Record.Array().SetTargetChunkBytes(10240);
        m_Record.Array().SetSize(1005, 1000);
        ASSERT_EQ(m_Record->GetRowsPerChunk(), 10);
        m_Accessor.Attach(&m_Record.Array());
    }
    // Unmaps whatever a test left mapped, so that no chunk is still locked when the record is
    // destroyed.
    void TearDown() override { m_Accessor.Release(); }

    std::vector<std::int32_t> MappedChunks() const
    {
        std::vector<std::int32_t> chunks;
        const TvkIndexSelection& selection = m_Accessor.GetMappedChunks();
        for (std::int32_t k = 0; k < selection.GetNumSelectedElements(); ++k)
            chunks.push_back(selection.GetSelectedElement(k));
        // Sorted so that tests can compare with a plain ascending list, whatever order the
        // selection reports its elements in.
        std::sort(chunks.begin(), chunks.end());
        return chunks;
    }

    // Maps chunks first to end - 1. None of them may be mapped by m_Accessor already, since a
    // second MapChunk of the same chunk fails an assertion.
    void MapChunks(std::int32_t first, std::int32_t end)
    {
        for (std::int32_t c = first; c < end; ++c)
            m_Accessor.MapChunk(c);
    }

    // The order of these members matters: the manager is built from the machine's services and the
    // record from the manager, and destruction runs the other way round.
    TestMachine m_Machine;
    TvkVirtualMemoryManagerV2 m_Manager{m_Machine.Services()};
    TestRecord m_Record{m_Manager};
    TvkVMAccessor m_Accessor;
};

TEST_F(RowAccessor, MappingTheShortLastChunkFillsPointersUpToTheLastRow)
{
    // The last chunk has five rows but counts as much as a full one: 10240 bytes plus 256.
    EXPECT_EQ(m_Accessor.MapLine(1004), 10240 + 256);
    // Rows are 1000 bytes long but lie 1024 apart, so row 1003 starts 3072 bytes after row 1000.
    for (std::int32_t row = 1000; row < 1005; ++row)
        EXPECT_EQ(m_Accessor.GetRowPointer(row), m_Accessor.GetRowPointer(1000) + (row - 1000) * 1024) << row;
    // Row 999 is the last row of chunk 99, which was not mapped.
    EXPECT_EQ(m_Accessor.GetRowPointer(999), nullptr);
    EXPECT_EQ(MappedChunks(), std::vector<std::int32_t>{100});
    EXPECT_EQ(m_Accessor.GetMappedBytes(), 10240 + 256);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m_Accessor.GetRowPointer(1003)) % 16, 0u);
}

TEST_F(RowAccessor, OneAccessorCannotMapAChunkTwiceButTwoShareIt)
{
    // Row 15 lies in chunk 1, so the direct MapChunk(1) below asks for a chunk this accessor
    // already holds.
    m_Accessor.MapLine(15);
    EXPECT_TRUE(ThrownMessage([&] { m_Accessor.MapChunk(1); }).EndsWith("!m_MappedChunks.IsSelected(chunk)"));
    TvkVMAccessor second;
    second.Attach(&m_Record.Array());
    second.MapLine(12);
    EXPECT_EQ(m_Record->GetChunkState(1).lockCount, 2);
    // Both accessors see the same buffer; the second mapping adds a lock, not a copy.
    EXPECT_EQ(second.GetRowPointer(12), m_Accessor.GetRowPointer(12));
    std::int64_t stamp;
    // The chunk enters the clean index when its last lock goes. After the first unmapping the
    // second accessor still holds it, so there is no stamp yet.
    m_Accessor.UnmapChunk(1);
    EXPECT_FALSE(m_Record->FindChunkStamp(TvkVMIndexKind::Clean, 1, stamp));
    second.UnmapChunk(1);
    EXPECT_TRUE(m_Record->FindChunkStamp(TvkVMIndexKind::Clean, 1, stamp));
    EXPECT_EQ(m_Manager.GetStatistics().locked, 0);
    second.Release();
}

struct KeepCase
{
    const char* name;
    std::int32_t mappedFirst; // chunks mappedFirst..mappedEnd-1 are mapped before the call
    std::int32_t mappedEnd;
    std::function<void(TvkVMAccessor&)> keep;
    // In ascending order, because it is compared with the sorted result of MappedChunks().
    std::vector<std::int32_t> kept;
};

// GoogleTest finds this overload by its name and prints the case's name with a failure instead of
// the raw bytes of the struct.
void PrintTo(const KeepCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeepMapped : public RowAccessor, public testing::WithParamInterface<KeepCase>
{
};

TEST_P(KeepMapped, UnmapsEveryOtherChunk)
{
    const KeepCase& c = GetParam();
    MapChunks(c.mappedFirst, c.mappedEnd);
    c.keep(m_Accessor);
    EXPECT_EQ(MappedChunks(), c.kept);
    EXPECT_EQ(m_Accessor.GetMappedBytes(), static_cast<std::int64_t>(c.kept.size()) * (10240 + 256));
    // The row pointers must agree with the selection: the first row of a kept chunk still has its
    // pointer, and that of an unmapped chunk is null again.
    for (std::int32_t c2 = c.mappedFirst; c2 < c.mappedEnd; ++c2)
    {
        const bool kept = std::find(c.kept.begin(), c.kept.end(), c2) != c.kept.end();
        EXPECT_EQ(m_Accessor.GetRowPointer(c2 * 10) != nullptr, kept) << c2;
    }
}

// Gives first, first + 10 and so on below end: EveryTenth(0, 100) is 0, 10, ..., 90, without chunk
// 100.
std::vector<std::int32_t> EveryTenth(std::int32_t first, std::int32_t end)
{
    std::vector<std::int32_t> chunks;
    for (std::int32_t c = first; c < end; c += 10)
        chunks.push_back(c);
    return chunks;
}

// A row of -1 stands for no row. Rows 41 and 3 keep chunks 4 and 0. A progression takes first row,
// step and an exclusive end: 5, 105, ..., 905 keep chunks 0, 10, ..., 90, and rows 25 to 59 keep 2
// to 5 but not 6. Keeping never maps: row 95 is in chunk 9, which was not mapped, so nothing
// remains.
INSTANTIATE_TEST_SUITE_P(
    Rules, KeepMapped,
    testing::Values(
        KeepCase{"one_row", 0, 5, [](TvkVMAccessor& a) { a.KeepRowsMapped(23, -1); }, {2}},
        KeepCase{"two_rows", 0, 5, [](TvkVMAccessor& a) { a.KeepRowsMapped(41, 3); }, {0, 4}},
        KeepCase{"no_rows", 0, 5, [](TvkVMAccessor& a) { a.KeepRowsMapped(-1, -1); }, {}},
        KeepCase{"row_of_an_unmapped_chunk", 0, 3, [](TvkVMAccessor& a) { a.KeepRowsMapped(95, -1); }, {}},
        KeepCase{"progression", 0, 101, [](TvkVMAccessor& a) { a.KeepRowProgressionMapped(5, 100, 1000); },
                 EveryTenth(0, 100)},
        KeepCase{"progression_step_0_counts_as_1", 0, 8,
                 [](TvkVMAccessor& a) { a.KeepRowProgressionMapped(25, 0, 60); }, {2, 3, 4, 5}},
        KeepCase{"progression_row_past_end_keeps_its_chunk", 0, 8,
                 [](TvkVMAccessor& a) { a.KeepRowProgressionMapped(12, 7, 41); }, {1, 2, 3, 4}},
        KeepCase{"progression_first_beyond", 0, 4,
                 [](TvkVMAccessor& a) { a.KeepRowProgressionMapped(45, 3, 100); }, {}}),
    CaseName<KeepCase>);

TEST_F(RowAccessor, UnmappingHandsOverExactlyTheWrittenRows)
{
    WriteRow(m_Accessor, 21, 1);
    WriteRow(m_Accessor, 27, 1);
    // Rows 24 and 55 are only read. Row 24 shares chunk 2 with the written rows, and row 55 brings
    // in chunk 5, which must stay clean.
    EXPECT_TRUE(RowHolds(m_Accessor, 24, -1));
    EXPECT_TRUE(RowHolds(m_Accessor, 55, -1));
    EXPECT_FALSE(m_Record->IsRowDirty(21)) << "marks reach the array only at unmapping";
    m_Accessor.UnmapAll();
    for (std::int32_t row = 20; row < 60; ++row)
        EXPECT_EQ(m_Record->IsRowDirty(row), row == 21 || row == 27) << row;
    EXPECT_TRUE(m_Record->GetChunkState(2).dirty);
    EXPECT_FALSE(m_Record->GetChunkState(5).dirty);
    // Dirty bytes are counted by row stride, 1024 for each written row, not by whole chunks.
    EXPECT_EQ(m_Manager.GetStatistics().dirty, 2 * 1024);
    WriteRow(m_Accessor, 21, 2);
    m_Accessor.UnmapAll();
    EXPECT_EQ(m_Manager.GetStatistics().dirty, 2 * 1024) << "a row already dirty counts once";
}

TEST_F(RowAccessor, MapAllMapsEveryChunkOnce)
{
    // Chunk 50 is mapped beforehand, so MapAll has to skip it; mapping it again would fail the
    // assertion.
    m_Accessor.MapLine(500);
    m_Accessor.MapAll();
    EXPECT_EQ(m_Accessor.GetMappedChunks().GetNumSelectedElements(), 101);
    for (std::int32_t row = 0; row < 1005; ++row)
        ASSERT_NE(m_Accessor.GetRowPointer(row), nullptr) << row;
    m_Accessor.UnmapAll();
    EXPECT_EQ(m_Accessor.GetMappedBytes(), 0);
    EXPECT_EQ(m_Manager.GetStatistics().locked, 0);
}

TEST_F(RowAccessor, AttachingElsewhereNeedsEverythingUnmapped)
{
    TestRecord other(m_Manager);
    // At a stride of 1024, 2048 bytes hold two rows, so 1005 rows make 503 chunks and row 1004
    // falls in chunk 502.
    other->SetTargetChunkBytes(2048);
    other->SetSize(1005, 1000);
    m_Accessor.MapLine(0);
    EXPECT_TRUE(ThrownMessage([&] { m_Accessor.Attach(&other.Array()); })
                    .EndsWith("m_MappedChunks.GetNumSelectedElements() == 0"));
    m_Accessor.UnmapAll();
    // As many rows but five times the chunks: the selection must grow with them.
    m_Accessor.Attach(&other.Array());
    m_Accessor.MapLine(1004);
    EXPECT_EQ(MappedChunks(), std::vector<std::int32_t>{502});
    m_Accessor.UnmapAll();
    // The local array is destroyed before the fixture's accessor, so the accessor goes back to the
    // fixture's array first.
    m_Accessor.Attach(&m_Record.Array());
}

TEST(RowAccessorEmpty, KeepingRowsOfAnArrayWithoutRowsMapsNothing)
{
    TestMachine machine;
    TvkVirtualMemoryManagerV2 manager{machine.Services()};
    TestRecord record{manager};
    record.Array().SetSize(0, 1000);
    TvkVMAccessor accessor;
    accessor.Attach(&record.Array());
    // Neither row exists here; the call must pass over both without an assertion.
    accessor.KeepRowsMapped(0, 5);
    EXPECT_EQ(accessor.GetMappedChunks().GetNumSelectedElements(), 0);
    accessor.Release();
}

TEST(RowAccessorDetached, ReleaseDoesNothingAndMappingFailsAnAssertion)
{
    TvkVMAccessor accessor;
    accessor.Release();
    EXPECT_EQ(accessor.GetArray(), nullptr);
    EXPECT_TRUE(ThrownMessage([&] { accessor.MapLine(0); }).EndsWith("m_VMArray != NULL"));
    EXPECT_TRUE(ThrownMessage([&] { accessor.MapAll(); }).EndsWith("m_VMArray != NULL"));
}

TEST(RowAccessorRelease, LastAccessorLeavingWithChunksLockedFailsAnAssertion)
{
    TestMachine machine;
    TvkVirtualMemoryManagerV2 manager(machine.Services());
    TestRecord record(manager);
    record->SetSize(10, 100);
    TvkVMAccessor accessor;
    accessor.Attach(&record.Array());
    // This lock is taken on the array directly, so the accessor does not know of it and would not
    // undo it when leaving.
    record->LockChunk(0);
    EXPECT_TRUE(ThrownMessage([&] { record->RemoveAccessor(&accessor); }).EndsWith("m_NumLocks == 0"));
    // The lock has to go before Release, which would otherwise again take the last accessor away
    // from an array with a locked chunk.
    record->UnlockChunk(0, nullptr);
    accessor.Release();
    EXPECT_EQ(record->GetChunkState(0).lockCount, 0);
}
}
