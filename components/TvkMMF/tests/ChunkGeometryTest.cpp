// How rows are cut into chunks and chunks into swap files.
#include "TvkException.h"
#include "TvkVMArray.h"
#include "VMTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace vmtest;

namespace
{
// Checks the arithmetic that turns a row count, row width, alignment unit and target size into
// stride, chunk and swap-file sizes. The table-driven tests compare a computed geometry with
// worked figures field by field. The limit tests probe sizes near 2^31, where ComputeChunkGeometry
// throws a TvkException and FitChunkGeometry returns an empty optional instead.
struct GeometryCase
{
    const char* name;
    std::int32_t rows;
    std::int32_t rowBytes;
    std::int32_t alignment;
    // An aim, not a limit: one row wider than it still gets a chunk, and an alignment above it
    // takes its place, as 65536 does over 4096.
    std::int32_t target;
    TvkVMChunkGeometry expected;
};

void PrintTo(const GeometryCase& c, std::ostream* out)
{
    *out << c.name;
}

class ChunkGeometry : public testing::TestWithParam<GeometryCase>
{
};

// Traced for one_file: 24000 + 31 cut to 16 gives stride 24016, and 83 such rows fit in 2000000.
// Their 1993328 bytes round up to 487 units of 4096, or 1994752. 1000 rows then need 13 chunks,
// the last one partly used.
TEST_P(ChunkGeometry, MatchesTheExample)
{
    const GeometryCase& c = GetParam();
    const TvkVMChunkGeometry g = ComputeChunkGeometry(c.rows, c.rowBytes, c.alignment, c.target);
    const TvkVMChunkGeometry& e = c.expected;
    EXPECT_EQ(g.rowStride, e.rowStride);
    EXPECT_EQ(g.rowsPerChunk, e.rowsPerChunk);
    EXPECT_EQ(g.chunkBytes, e.chunkBytes);
    EXPECT_EQ(g.numChunks, e.numChunks);
    EXPECT_EQ(g.chunksPerFile, e.chunksPerFile);
    EXPECT_EQ(g.numFiles, e.numFiles);
    EXPECT_EQ(g.fileBytes, e.fileBytes);
    EXPECT_EQ(g.lastFileBytes, e.lastFileBytes);
    EXPECT_EQ(g.totalBytes, e.totalBytes);
}

// {stride, rows per chunk, chunk bytes, chunks, chunks per file, files, file bytes, last file bytes, total}
INSTANTIATE_TEST_SUITE_P(
    Examples, ChunkGeometry,
    testing::Values(
        GeometryCase{"one_file", 1000, 24000, 4096, 2000000,
                     {24016, 83, 1994752, 13, 13, 1, 25931776, 25931776, 25931776}},
        GeometryCase{"eighteen_files", 20000, 480000, 512, 2000000,
                     {480016, 4, 1920512, 5000, 279, 18, 535822848, 493571584, 9602560000}},
        GeometryCase{"tiny_bitmap_one_unit", 3, 3, 512, 2000000, {32, 3, 512, 1, 1, 1, 512, 512, 512}},
        GeometryCase{"row_wider_than_target", 10, 3000000, 4096, 2000000,
                     {3000016, 1, 3002368, 10, 10, 1, 30023680, 30023680, 30023680}},
        GeometryCase{"no_rows", 0, 100, 512, 2000000, {}},
        GeometryCase{"no_row_bytes", 100, 0, 512, 2000000, {}},
        GeometryCase{"alignment_above_target", 100, 1000, 65536, 4096,
                     {1024, 64, 65536, 2, 2, 1, 131072, 131072, 131072}}),
    CaseName<GeometryCase>);

TEST(ChunkGeometryLimits, StrideOrChunkBeyond32BitsFailsAnAssertion)
{
    const std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    // The first value overflows 32 bits as soon as 31 is added. The other two still have a stride
    // below 2^31, but rounding it up to 65536 reaches 2^31.
    for (std::int32_t rowBytes : {largest, largest - 31, largest - 4096})
    {
        bool failed = false;
        try
        {
            ComputeChunkGeometry(1, rowBytes, 65536, 2000000);
        }
        catch (const TvkException&)
        {
            failed = true;
        }
        EXPECT_TRUE(failed) << rowBytes;
    }
}

// The largest row that fits and the first that does not, for each sector size: the stride
// (row bytes + 31, cut to 16) rounded up to the unit must stay below 2^31.
TEST(ChunkGeometryLimits, FitStopsWhereTheRoundedStrideReaches2To31)
{
    for (std::int32_t alignment : {512, 4096, 65536})
    {
        // Adding 31 and cutting to 16 turns this into exactly 2^31 - alignment, already a whole
        // number of units. One byte more gives a stride 16 larger, which rounds up to 2^31. The
        // shift is done in 64 bits because 2^31 does not fit the signed 32-bit type.
        const std::int32_t largest = static_cast<std::int32_t>((std::int64_t{1} << 31) - alignment - 16);
        const std::optional<TvkVMChunkGeometry> fits = FitChunkGeometry(1, largest, alignment, 2000000);
        ASSERT_TRUE(fits.has_value()) << alignment;
        EXPECT_EQ(fits->chunkBytes, (std::int64_t{1} << 31) - alignment) << alignment;
        EXPECT_FALSE(FitChunkGeometry(1, largest + 1, alignment, 2000000).has_value()) << alignment;
        // More rows and a small target change nothing: a single row is already too large.
        EXPECT_FALSE(FitChunkGeometry(3, largest + 1, alignment, 512).has_value()) << alignment;
    }
}
}
