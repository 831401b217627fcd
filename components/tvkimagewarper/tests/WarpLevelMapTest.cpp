// The anti-aliasing level map: grid layout, spacing and level choice, and the row cursor.
#include "WarpTestSupport.h"

#include "TvkWarpLevelMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace warptest;

// Checks the map that gives each block of destination pixels a level and a radius factor: where
// its sample points lie, how the distance between neighbouring warped positions becomes a level,
// and how a row walk finds the cell of a pixel. The Build tests write positions by hand into a
// TvkPanoramaWarper, build the map from it and read the cells back; the layout and cursor tests
// need only SetSize. A position is hidden by storing this marker in its x, whatever its y holds.
constexpr float kInvisible = kNotVisible;

TEST(WarpLevelMap, LayoutCentresTheSamples)
{
    // With a cell size of 4, a width of 100 puts samples at columns 1, 5, ... 97, and a width of 7
    // at columns 1 and 5. A width of 5 keeps a single sample, in the middle at column 2. A strip
    // without columns gets an empty grid in both directions, even with 9 rows.
    const struct
    {
        int width, height;
        int gridWidth, firstColumn, gridHeight, firstRow;
    } cases[] = {
        {100, 20, 25, 1, 5, 1}, {5, 5, 1, 2, 1, 2}, {7, 1, 2, 1, 1, 0},
        {2, 2, 1, 1, 1, 1},     {1, 7, 1, 0, 2, 1}, {0, 9, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        TvkWarpLevelMap map;
        map.SetSize(c.width, c.height, 4);
        EXPECT_EQ(map.GetGridWidth(), c.gridWidth) << c.width;
        EXPECT_EQ(map.GetFirstColumn(), c.firstColumn) << c.width;
        EXPECT_EQ(map.GetGridHeight(), c.gridHeight) << c.height;
        EXPECT_EQ(map.GetFirstRow(), c.firstRow) << c.height;
    }
}

TEST(WarpLevelMap, LevelForSpacingCases)
{
    // The level is the power of two reached by the spacing, so 3.99 gives 1 and 4 gives 2, but
    // 32768 itself still gives 14. Nothing is capped at 15 here, as 1e6 gives 19; NaN and negative
    // spacings fall back to level 0.
    const struct
    {
        float a;
        int level;
    } cases[] = {{1.999f, 0}, {2.0f, 1}, {3.99f, 1}, {4.0f, 2}, {16383.9f, 13}, {16384.0f, 14}, {32768.0f, 14},
                 {40000.0f, 15}, {65535.0f, 15}, {1e6f, 19}, {std::numeric_limits<float>::quiet_NaN(), 0},
                 {-5.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(LevelForSpacing(c.a), c.level) << c.a;
}

// A 3 x 3 strip whose centre, the one sample of a cell size of 4, lies at (0, 0); its left,
// right, upper and lower neighbours lie at the given distances (the marker for not visible).
void FillCross(TvkPanoramaWarper& warper, float centre, float left, float right, float up, float down)
{
    // Everything starts hidden, so the four corners stay out of the result and only the centre and
    // its direct neighbours can count.
    warper.SetSize(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            warper.RowX(r)[c] = kInvisible, warper.RowY(r)[c] = 0.0f;
    warper.RowX(1)[1] = centre;
    // The left and upper distances are stored negated, so the marker has to be tested first:
    // negated, it would be a far position instead of a hidden one. The right distance is stored as
    // it is and needs no test.
    warper.RowX(1)[0] = left >= kInvisible ? kInvisible : -left;
    warper.RowX(1)[2] = right;
    warper.RowX(0)[1] = up >= kInvisible ? kInvisible : 0.0f;
    // A vertical neighbour carries its distance in y, while its visibility still depends on the x
    // set above.
    warper.RowY(0)[1] = up >= kInvisible ? 0.0f : -up;
    warper.RowX(2)[1] = down >= kInvisible ? kInvisible : 0.0f;
    warper.RowY(2)[1] = down >= kInvisible ? 0.0f : down;
}

TEST(WarpLevelMap, SpacingChoosesLevelAndRadiusFactor)
{
    // The spacing is divided by this step, 1.8, to choose the level, and then halved once per
    // level to give the radius factor. A spacing of 10 gives 10 / 1.8 = 5.6, so level 2 and a
    // factor of 10 / 4 = 2.5.
    const float step = 2.0f * 0.9f;
    // The largest float under 3.6. Crossing the threshold moves the factor from almost 3.6 on
    // level 0 to 1.8 on level 1.
    const float below = std::nextafter(3.6f, 0.0f);
    const struct
    {
        const char* name;
        // Each axis takes its nearer visible neighbour. A cap of 0 or less sets no limit; a cap of
        // 5 turns a spacing of 10 into 5, hence 5 / 1.8 = 2.8, level 1 and a factor of 2.5.
        float centre, left, right, up, down, cap;
        int level;
        float radiusFactor;
    } cases[] = {
        {"3.6 times 1/1.8 is exactly 2", 0, 3.6f, 3.6f, 3.6f, 3.6f, -1, 1, 1.8f},
        {"just below 3.6 stays on level 0", 0, below, below, below, below, -1, 0, below},
        {"spacings below 1 count as 1", 0, 0.2f, 0.2f, 0.2f, 0.2f, -1, 0, 1.0f},
        {"a cap below 1 gives 1", 0, 10, 10, 10, 10, 0.5f, 0, 1.0f},
        {"the cap limits the spacing", 0, 10, 10, 10, 10, 5.0f, 1, 2.5f},
        {"a cap of 0 is no cap", 0, 10, 10, 10, 10, 0.0f, 2, 2.5f},
        {"the nearer neighbour counts", 0, 9, 3, 3, 20, -1, 0, 3.0f},
        {"an invisible neighbour is skipped", 0, kInvisible, 3, 3, kInvisible, -1, 0, 3.0f},
        {"no visible neighbour gives 1", 0, kInvisible, kInvisible, kInvisible, kInvisible, -1, 0, 1.0f},
        {"an invisible centre gives 1", kInvisible, 9, 9, 9, 9, -1, 0, 1.0f},
        {"the widest spacing reaches level 15", 0, 99999, 99999, 99999, 99999, -1, 15, 99999.0f / 32768.0f},
        {"squared spacings from 1e10 count as no neighbour", 0, 1e6f, 1e6f, 1e6f, 1e6f, -1, 0, 1.0f},
    };
    for (const auto& c : cases)
    {
        TvkPanoramaWarper warper;
        FillCross(warper, c.centre, c.left, c.right, c.up, c.down);
        TvkWarpLevelMap map;
        map.Build(nullptr, warper, 4, step, c.cap);
        // The expectations read cell (0, 0) alone, so the grid must hold exactly that cell; it
        // also makes the highest level equal to the cell's own.
        ASSERT_EQ(map.GetGridWidth() * map.GetGridHeight(), 1) << c.name;
        const TvkWarpLevelCell cell = map.GetCell(0, 0);
        EXPECT_EQ(cell.level, c.level) << c.name;
        EXPECT_EQ(cell.radiusFactor, c.radiusFactor) << c.name;
        EXPECT_EQ(cell.inverseRadiusFactor, 1.0f / c.radiusFactor) << c.name;
        EXPECT_EQ(map.GetHighestLevel(), c.level) << c.name;
    }
}

TEST(WarpLevelMap, StripsOfOneAndTwoRowsTakeWhatVerticalNeighboursExist)
{
    TvkPanoramaWarper warper;
    warper.SetSize(3, 1);
    const float xs[3] = {-3, 0, 3};
    for (int c = 0; c < 3; ++c)
        warper.RowX(0)[c] = xs[c], warper.RowY(0)[c] = 0;
    TvkWarpLevelMap map;
    map.Build(nullptr, warper, 4, 1.8f, -1);
    // The two axes combine as a root mean square: 3 across and the substitute 1 down give sqrt(5)
    // = 2.24. Divided by 1.8 this stays below 2, so the level is 0 and the factor is the spacing
    // itself.
    EXPECT_EQ(map.GetCell(0, 0).radiusFactor, std::sqrt((9.0f + 1.0f) * 0.5f)) << "one row: dV = 1";

    warper.SetSize(3, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            warper.RowX(r)[c] = xs[c], warper.RowY(r)[c] = 2.0f * r;
    // The same map is built again for the new strip size. The sample now sits in row 1, whose only
    // vertical neighbour is row 0 at a distance of 2, giving sqrt(6.5) = 2.55.
    map.Build(nullptr, warper, 4, 1.8f, -1);
    EXPECT_EQ(map.GetFirstRow(), 1);
    EXPECT_EQ(map.GetCell(0, 0).radiusFactor, std::sqrt((9.0f + 4.0f) * 0.5f)) << "two rows: dV from row 0";
}

TEST(WarpLevelMap, EveryCellOfAnInvisibleStripIsLevelZero)
{
    TvkPanoramaWarper warper;
    warper.SetSize(37, 13);
    for (int r = 0; r < 13; ++r)
        for (int c = 0; c < 37; ++c)
            warper.RowX(r)[c] = kInvisible, warper.RowY(r)[c] = 0;
    TvkWarpLevelMap map;
    RecordingProgress progress;
    // Build runs inside a progress level opened by the caller, so its own reports are expected one
    // level deeper, at 2, and the depth must be back at 1 afterwards.
    progress.Push();
    map.Build(&progress, warper, 4, 1.8f, -1);
    for (int j = 0; j < map.GetGridHeight(); ++j)
        for (int i = 0; i < map.GetGridWidth(); ++i)
        {
            const TvkWarpLevelCell cell = map.GetCell(i, j);
            EXPECT_EQ(cell.level, 0);
            EXPECT_EQ(cell.radiusFactor, 1.0f);
            EXPECT_EQ(cell.inverseRadiusFactor, 1.0f);
        }
    EXPECT_EQ(map.GetHighestLevel(), 0);
    EXPECT_EQ(progress.At(2), (std::vector<double>{100.0 / 3, 200.0 / 3, 100.0}));
    EXPECT_EQ(progress.Depth(), 1);
    progress.Pop();
}

TEST(WarpLevelMap, StartRowAndStepPixelWalkTheCells)
{
    TvkWarpLevelMap map;
    map.SetSize(100, 20, 4); // samples at columns 1, 5, ... and rows 1, 5, 9, 13, 17
    const struct
    {
        int row, firstColumn;
        // The cursor is the grid row times 25 plus the grid column, so the second row of cells
        // starts at 25 and the fifth at 100.
        std::size_t cursor;
        // Pixels still served by the cell, the current one included. Rows go to the nearest
        // sample, but a column belongs to the sample at or before it, and column 0 joins cell 0,
        // which therefore serves 5 pixels instead of 4.
        int pixelsLeft;
    } cases[] = {
        {0, 0, 0, 5},          // cell 0 serves columns 0 to 4
        {0, 10, 2, 3},         // columns 10, 11, 12, then cell 3 from 13
        {0, 9, 2, 4},          // a cell's own sample column starts it
        {2, 0, 0, 5},          // row 2 is nearer sample row 1
        {3, 0, 25, 5},         // half-way goes to the later row
        {-7, 0, 0, 5},         // above the first sample row
        {19, 1, 100, 4},       // below the last
    };
    for (const auto& c : cases)
    {
        map.StartRow(c.row, c.firstColumn);
        EXPECT_EQ(map.GetCursor(), c.cursor) << c.row << " " << c.firstColumn;
        EXPECT_EQ(map.GetPixelsLeft(), c.pixelsLeft) << c.row << " " << c.firstColumn;
    }
    map.StartRow(0, 0);
    std::vector<std::size_t> cells;
    for (int x = 0; x < 14; ++x)
    {
        // The cursor is read before the step, so entry x belongs to column x.
        cells.push_back(map.GetCursor());
        map.StepPixel();
    }
    EXPECT_EQ(cells, (std::vector<std::size_t>{0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3}));
}
}
