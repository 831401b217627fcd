// How rows are cut into chunks and chunks into swap files.
#include "TvkException.h"
#include "TvkVMArray.h"
#include "VMTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vmtest;

namespace
{
struct GeometryCase
{
    const char* name;
    std::int32_t rows;
    std::int32_t rowBytes;
    std::int32_t alignment;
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
}
