// The QuickTime VR atoms built in memory: fixed sizes of the containers and samples, the face records and the placeholders' marks.
#include "TvkQTAtomBuilder.h"
#include "TvkQTVRMovieAtom.h"
#include "TvkQTVRMovieFields.h"
#include "TvkQTVRSamples.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Puts four bytes together with the highest first: 00 00 01 40 gives 320. The cast to an unsigned
// byte is needed, since a byte such as BB could otherwise be sign-extended and overwrite the
// higher bits. The caller must make sure that four bytes follow the offset.
std::uint32_t BigEndianAt(const std::string& bytes, std::int64_t offset)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(offset) + i]);
    return value;
}

TEST(QTVRAtoms, ContainersAndSamplesHaveTheirFixedSizes)
{
    TvkQTVRMovieFields writer;
    writer.m_TilesPerSide = 3;
    writer.m_TileSize = 334;
    EXPECT_EQ(QTVRWorldContainer().Size(), 332);
    EXPECT_EQ(QTVRNodeSample().Size(), 80);
    // The last term is one 32-byte record of eight floats for each tile: 6 faces * 3 * 3 = 54.
    EXPECT_EQ(QTVRPanoramaSample(writer).Size(), 12 + 20 + 104 + 56 + 20 + 32 * 54);
    const std::string container = QTVRWorldContainer().Bytes();
    EXPECT_EQ(container.substr(0, 12), std::string(12, '\0'));
    EXPECT_EQ(container.substr(16, 4), "sean");
    // The atom's size follows the 12 zero bytes and excludes them: 332 - 12 = 320.
    EXPECT_EQ(BigEndianAt(container, 12), 320u);
}

TEST(QTVRAtoms, FaceRecordsFollowTheFaceTable)
{
    const float r = std::sqrt(0.5f);
    // n = 1: the rotations of the face table, every centre (0, 0).
    const std::vector<std::array<float, 8>> one{
        {1, 0, 0, 0, 0, 0, 1, 0},  {r, 0, -r, 0, 0, 0, 1, 0}, {0, 0, -1, 0, 0, 0, 1, 0},
        {-r, 0, -r, 0, 0, 0, 1, 0}, {r, r, 0, 0, 0, 0, 1, 0},  {r, -r, 0, 0, 0, 0, 1, 0},
    };
    const auto records = CubeFaceRecords(1);
    ASSERT_EQ(records.size(), 6u);
    for (std::size_t f = 0; f < 6; ++f)
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(records[f][i], one[f][i], 1e-6) << f << " " << i;
    const auto two = CubeFaceRecords(2);
    ASSERT_EQ(two.size(), 24u);
    // Fields 4 and 5 are the tile's centre. Tiles go row by row from the top left, (-1, 1), so
    // index 3 is the bottom right, (1, -1).
    const std::array<float, 8> first{std::sqrt(2.0f), 0, 0, 0, -1, 1, 1, 0};
    EXPECT_EQ(two[0], first);
    EXPECT_EQ(two[3][4], 1.0f); // bottom right tile of face 0
    EXPECT_EQ(two[3][5], -1.0f);
}

TEST(QTVRAtoms, MarksPointAtEveryPlaceholder)
{
    TvkQTVRMovieFields writer;
    writer.m_TilesPerSide = 2;
    writer.m_TileSize = 9;
    // Null tiles are enough: building the movie atom needs their number, not their pixels.
    std::vector<TvkMemBitmap*> tiles(24, nullptr);
    writer.m_Tiles = tiles;
    const TvkQTAtomBuilder movie = QTVRMovieAtom(writer);
    EXPECT_EQ(BigEndianAt(movie.Bytes(), 0), static_cast<std::uint32_t>(movie.Size()));
    ASSERT_EQ(movie.Marks().size(), 6u);
    for (const TvkQTAtomBuilder::Mark& mark : movie.Marks())
    {
        // The last digit of an id tells sizes from offsets, the digits before it the track. Ids in
        // the thirties mark tables with one four-byte entry per tile, 6 * 2 * 2 = 24; the others
        // mark a single entry.
        const bool sizes = mark.id % 10 == 1;
        const int count = mark.id / 10 == 3 ? 24 : 1;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(BigEndianAt(movie.Bytes(), mark.offset + 4 * i), sizes ? 0xBBBBBBBBu : 0xAAAAAAAAu) << mark.id;
    }
}
}
