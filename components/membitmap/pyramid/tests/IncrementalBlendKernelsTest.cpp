// The incremental blend kernels: runs of a layer row against a brute-force column map, the
// pixel rules against a float32 model in numpy, and the checks of the row walk.
#include "BitmapTestSupport.h"
#include "OutsideProgram.h"
#include "PyramidTestSupport.h"
#include "TestPaths.h"
#include "TvkIncrementalBlendKernels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace
{
using namespace bitmaptest;
using namespace pyramidtest;

// Level column -> layer column of a layer that does not wrap.
std::map<int, int> CutColumns(int x, int width, int levelWidth)
{
    std::map<int, int> columns;
    // Clips the layer to the level at both sides. With x = -3, width 5 and level width 10, columns
    // 0 and 1 remain and map to layer columns 3 and 4; a layer wholly outside gives an empty map.
    for (int column = std::max(0, x); column < std::min(levelWidth, x + width); ++column)
        columns[column] = column - x;
    return columns;
}

// Expands runs into a map from level column to layer column. A run's level column is its tile
// times the tile width plus its column in that tile: run {1, 0, 2, 4} with tiles of 4 covers level
// columns 4 to 7 from layer columns 2 to 5. The caller starts previous at -1, so that column 0
// counts as rising, and ordered at true; once cleared it stays false.
std::map<int, int> ColumnsOfRuns(const std::vector<TvkLayerRun>& runs, int tileWidth, int& previous, bool& ordered)
{
    std::map<int, int> columns;
    for (const TvkLayerRun& run : runs)
        for (int k = 0; k < run.count; ++k)
        {
            const int column = run.tile * tileWidth + run.column + k;
            ordered = ordered && column > previous && columns.count(column) == 0;
            previous = column;
            columns[column] = run.layerColumn + k;
        }
    return columns;
}

TEST(IncrementalBlendKernels, RunsCoverEachLevelColumnOnceInOrder)
{
    // The fixed seed repeats the same 3000 layouts on each run, so a failure can be reproduced
    // from its trial.
    std::mt19937 random(11);
    for (int trial = 0; trial < 3000; ++trial)
    {
        const int levelWidth = 1 + int(random() % 60);
        const bool wraps = trial % 2 == 1;
        // A turn is up to 16 columns shorter than the level, so the level can show some layer
        // columns twice, once at each end. It is held at 1 or more because the checks below take
        // remainders by it; 0 stands for no wrap.
        const int turn = wraps ? std::max(1, levelWidth - int(random() % 17)) : 0;
        // Up to 90 columns, so a layer may be wider than both the level and the turn; x runs from
        // -100 to 99, which also puts layers wholly outside.
        const int width = 1 + int(random() % 90);
        const int x = int(random() % 200) - 100;
        const int tileWidth = 1 + int(random() % 25);
        const std::vector<TvkLayerRun> runs = SplitLayerRowIntoRuns(x, width, turn, levelWidth, tileWidth);
        int previous = -1;
        bool ordered = true;
        // A tile wider than the level counts as the level's width, here and in the bound on each
        // run below.
        const std::map<int, int> columns = ColumnsOfRuns(runs, std::min(tileWidth, levelWidth), previous, ordered);
        const std::string what = "x " + std::to_string(x) + " width " + std::to_string(width) + " turn " +
                                 std::to_string(turn) + " level " + std::to_string(levelWidth) + " tile " +
                                 std::to_string(tileWidth);
        ASSERT_TRUE(ordered) << what;
        for (const TvkLayerRun& run : runs)
        {
            ASSERT_GT(run.count, 0) << what;
            // A run may not cross the right edge of its tile, since the columns after that edge
            // belong to the next tile.
            ASSERT_LE(run.column + run.count, std::min(tileWidth, levelWidth)) << what;
            ASSERT_GE(run.layerColumn, 0) << what;
            ASSERT_LE(run.layerColumn + run.count, width) << what;
        }
        if (!wraps)
        {
            // Without wrap the map must be exactly the clipped one, so missing and surplus columns
            // both fail.
            EXPECT_EQ(columns, CutColumns(x, width, levelWidth)) << what;
            continue;
        }
        // Every level column maps to a layer column a whole number of turns away.
        for (const auto& [column, layerColumn] : columns)
            ASSERT_EQ(((column - x - layerColumn) % turn + turn) % turn, 0) << what << " column " << column;
        // A layer narrower than a turn reaches every column it overlaps in some copy.
        if (width <= turn)
            for (int column = 0; column < levelWidth; ++column)
            {
                // Adding a turn before the second remainder lifts the negative result C++ gives
                // for columns left of x. For column 0, x = 8 and turn 10, -8 becomes 2, which a
                // layer 5 wide covers.
                const bool covered = ((column - x) % turn + turn) % turn < width;
                ASSERT_EQ(columns.count(column) == 1, covered) << what << " column " << column;
            }
        // Moving the layer a whole turn changes nothing.
        EXPECT_EQ(SplitLayerRowIntoRuns(x + turn, width, turn, levelWidth, tileWidth), runs) << what;
        // Three turns to the left usually makes x negative, so reducing it must also work below
        // zero.
        EXPECT_EQ(SplitLayerRowIntoRuns(x - 3 * turn, width, turn, levelWidth, tileWidth), runs) << what;
    }
}

// Fixed layouts with their exact runs, each {tile, column in tile, layer column, count}. A layer
// at 8 of width 5 on 10 columns keeps 2 columns when cut. With a turn of 10 its last 3 columns
// come back at level column 0, and that run is listed first because runs go by level column. Tiles
// of 4 split columns 2 to 7 at column 4.
TEST(IncrementalBlendKernels, EdgesCutAndWrap)
{
    const struct
    {
        int x, width, turn, levelWidth, tileWidth;
        std::vector<TvkLayerRun> runs;
    } cases[] = {
        {-3, 5, 0, 10, 10, {{0, 0, 3, 2}}},
        {8, 5, 0, 10, 10, {{0, 8, 0, 2}}},
        {8, 5, 10, 10, 10, {{0, 0, 2, 3}, {0, 8, 0, 2}}},
        {2, 6, 0, 10, 4, {{0, 2, 0, 2}, {1, 0, 2, 4}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLayerRowIntoRuns(c.x, c.width, c.turn, c.levelWidth, c.tileWidth), c.runs) << c.x;
}

// Pixel rules against the float32 model: every format pair, random values with ties and zero weights.
TEST(IncrementalBlendKernels, PixelRulesMatchAFloat32Model)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const TvkPixelDataType types[] = {vkpf8BitInt, vkpf16BitInt, vkpf32BitFloat};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::ostringstream cases;
    // Nine significant digits are enough for a float32 to survive the trip through text unchanged.
    cases.precision(9);
    const int count = 64;
    // Modes 0 and 1 blend by weight and differ in the last flag, mode 2 picks winners, and mode 3
    // composes by transition. Mode 2 passes no pixel format, so its nine format pairs only add
    // more random rows.
    for (int mode = 0; mode < 4; ++mode)
        for (TvkPixelDataType layerType : types)
            for (TvkPixelDataType levelType : types)
            {
                const TvkPixelFormat layerFormat(4, layerType), levelFormat(4, levelType);
                // Only the odd modes scale: mode 1 blends with 0.75, while mode 2 selects with 1.
                const float factor = mode % 2 == 0 ? 1.0f : 0.75f;
                TvkMemBitmap layer, level;
                FillRandomly(layer, count, 1, layerFormat, unsigned(random()));
                FillRandomly(level, count, 1, levelFormat, unsigned(random()));
                std::vector<float> mask(count), weight(count), transition(count), winner(count);
                for (int i = 0; i < count; ++i)
                {
                    // Zero weights, ties and ordinary values.
                    mask[i] = i % 8 == 0 ? 0.0f : unit(random);
                    // Pixel 2 of each 8 gets exactly the scaled mask value, which needs the mask
                    // set first. These patterns repeat every 8 pixels and the transparent level
                    // pixels below every 5, so within 64 pixels each special case meets a
                    // transparent level pixel.
                    weight[i] = i % 8 == 1 ? 0.0f : i % 8 == 2 ? mask[i] * factor : unit(random);
                    transition[i] = i % 8 == 3 ? 0.0f : i % 8 == 4 ? 1.0f : unit(random);
                }
                std::vector<std::uint8_t> layerBytes = ReadPixels(layer), levelBytes = ReadPixels(level);
                // Every fifth level pixel is transparent, as where nothing was merged yet.
                for (int i = 0; i < count; i += 5)
                    std::memset(levelBytes.data() + std::size_t(i) * levelFormat.BytesPerPixel() +
                                    3 * levelFormat.BytesPerSample(),
                                0, std::size_t(levelFormat.BytesPerSample()));
                // The kernels change the level and its weights in place, so the state before the
                // call is copied for the model to start from.
                const std::vector<std::uint8_t> levelBefore = levelBytes;
                const std::vector<float> weightBefore = weight;
                const auto* maskBytes = reinterpret_cast<const std::uint8_t*>(mask.data());
                auto* weightBytes = reinterpret_cast<std::uint8_t*>(weight.data());
                if (mode <= 1)
                    BlendRunByWeight(layerBytes.data(), maskBytes, levelBytes.data(), weightBytes, count, layerFormat,
                                     pfFloat, levelFormat, factor, mode == 0);
                else if (mode == 2)
                    SelectWinningRun(maskBytes, reinterpret_cast<std::uint8_t*>(winner.data()), weightBytes, count,
                                     pfFloat, factor);
                else
                    ComposeRunByTransition(layerBytes.data(), levelBytes.data(),
                                           reinterpret_cast<const std::uint8_t*>(transition.data()), count,
                                           layerFormat, levelFormat, pfFloat);
                // Reads channel c of pixel i as stored, without scaling: 0 to 255, 0 to 65535 or
                // the float itself. memcpy avoids reading wider samples through a pointer of the
                // wrong type.
                auto samples = [](const std::vector<std::uint8_t>& bytes, TvkPixelDataType type, int i, int c) {
                    const int size = type == vkpf8BitInt ? 1 : type == vkpf16BitInt ? 2 : 4;
                    const std::uint8_t* at = bytes.data() + (std::size_t(i) * 4 + c) * size;
                    if (type == vkpf8BitInt)
                        return double(*at);
                    if (type == vkpf16BitInt)
                    {
                        std::uint16_t v;
                        std::memcpy(&v, at, 2);
                        return double(v);
                    }
                    float v;
                    std::memcpy(&v, at, 4);
                    return double(v);
                };
                for (int i = 0; i < count; ++i)
                {
                    // Each pixel is one line of 21 numbers: mode, two types, factor, four layer
                    // samples, four level samples before, mask, weight before, transition, four
                    // level samples after, weight after and winner. Fields a mode does not use are
                    // written too, which keeps the layout fixed for the checking script; a change
                    // here needs the same change there.
                    cases << mode << ' ' << int(layerType) << ' ' << int(levelType) << ' ' << factor;
                    for (int c = 0; c < 4; ++c)
                        cases << ' ' << samples(layerBytes, layerType, i, c);
                    for (int c = 0; c < 4; ++c)
                        cases << ' ' << samples(levelBefore, levelType, i, c);
                    cases << ' ' << mask[i] << ' ' << weightBefore[i] << ' ' << transition[i];
                    for (int c = 0; c < 4; ++c)
                        cases << ' ' << samples(levelBytes, levelType, i, c);
                    cases << ' ' << weight[i] << ' ' << winner[i] << '\n';
                }
            }
    const std::string path = std::string(ORVEX_TEST_BINARY_DIR) + "/blend_rule_cases.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Python opens it.
    std::ofstream(path) << cases.str();
    EXPECT_EQ(oracle::RunPython({oracle::SourcePath("components/membitmap/pyramid/tests/oracles/blend_rules_check.py"), path}),
              0);
}

TEST(IncrementalBlendKernels, TheRowWalkChecksItsBitmapsFirst)
{
    // A matching set, level and weight 10 x 4 and layer and mask 3 x 3. Each case below swaps in
    // one bitmap with a wrong size, format or tiling, so the check it names is the one that fires.
    TvkMemBitmap level = EmptyBitmap(pf32bit), weight = EmptyBitmap(pfFloat), layer = EmptyBitmap(pf32bit),
                 mask = EmptyBitmap(pfFloat), winners;
    level.SetSize(10, 4);
    weight.SetSize(10, 4);
    layer.SetSize(3, 3);
    mask.SetSize(3, 3);
    TvkMemBitmap narrowWeight = EmptyBitmap(pfFloat), shortWeight = EmptyBitmap(pfFloat), greyLayer = EmptyBitmap(pf24bit),
                 byteMask = EmptyBitmap(TvkPixelFormat(1, vkpf8BitInt)), rgbLevel = EmptyBitmap(pf24bit),
                 wideMask = EmptyBitmap(pfFloat), tiledWeight = EmptyBitmap(pfFloat), twoMask = EmptyBitmap(TvkPixelFormat(2, vkpf32BitFloat));
    narrowWeight.SetSize(9, 4);
    shortWeight.SetSize(10, 3);
    greyLayer.SetSize(3, 3);
    byteMask.SetSize(3, 3);
    rgbLevel.SetSize(10, 4);
    wideMask.SetSize(4, 3);
    // Same size as the level, so only the tiling differs.
    tiledWeight.SetTileWidth(5);
    tiledWeight.SetSize(10, 4);
    twoMask.SetSize(3, 3);
    const struct
    {
        int mode;
        // levelWeight is null in the mode 3 cases, which have no weight bitmap to compare the mask
        // with; the mask is then checked for its channel count and sample type instead.
        TvkMemBitmap *levelImage, *levelWeight, *layerImage, *layerMask;
        const char* expression;
    } cases[] = {
        {0, &level, &narrowWeight, &layer, &mask, "destwidth == destmaskbmp->GetWidth()"},
        {1, &level, &shortWeight, &layer, &mask, "destheight == destmaskbmp->GetHeight()"},
        {0, &level, &weight, &layer, &wideMask, "srcwidth == srcmaskbmp->GetWidth()"},
        {0, &level, &weight, &greyLayer, &mask, "srcpf.HasAlpha()"},
        {0, &level, &weight, &layer, &byteMask, "maskpf == destmaskbmp->GetPixelFormat()"},
        {3, &rgbLevel, nullptr, &layer, &mask, "destpf.NumChannels() == 4"},
        {3, &level, nullptr, &layer, &twoMask, "maskpf.NumChannels() == 1"},
        {0, &level, &tiledWeight, &layer, &mask, "destistiled == destmaskbmp->IsTiled()"},
        {3, &level, nullptr, &layer, &byteMask,
         "(maskFormat.NumChannels() == maskpf.NumChannels()) && (maskFormat.DataType() == maskpf.DataType())"},
    };
    for (const auto& c : cases)
    {
        const std::string message = MessageOf([&] {
            BlendLayerIntoLevel(c.mode, nullptr, c.levelImage, c.levelWeight, c.layerImage, c.layerMask, &winners, 0, 0,
                                1.0, 0);
        });
        // Looks for the expression anywhere in the message, so the text around it may change, but
        // rewording a checked condition breaks its case.
        EXPECT_NE(message.find(c.expression), std::string::npos) << c.expression << ": " << message;
    }
    EXPECT_EQ(winners.GetWidth(), 0) << "nothing is touched before the checks pass";
}

TEST(IncrementalBlendKernels, LayersOutsideTheLevelRowsChangeNothing)
{
    TvkMemBitmap level = EmptyBitmap(pf32bit), weight = EmptyBitmap(pfFloat);
    level.SetSize(6, 4);
    weight.SetSize(6, 4);
    TvkMemBitmap layer = FloatImage(3, 2, 4, [](int, int, int) { return 1.0f; });
    TvkMemBitmap mask = FloatImage(3, 2, 1, [](int, int, int) { return 1.0f; });
    // The layer has 2 rows and the level 4: y = -2 ends just above row 0, 4 starts just below row
    // 3, and 9 lies well clear. An off-by-one in the row clipping would show at the first two.
    for (int y : {-2, 4, 9})
        BlendLayerIntoLevel(0, nullptr, &level, &weight, &layer, &mask, nullptr, 1, y, 1.0, 0);
    // Also relies on a newly sized level starting out as zeros.
    EXPECT_EQ(ReadPixels(level), std::vector<std::uint8_t>(6 * 4 * 4, 0));
    // One row in, one row above: only level row 0 changes.
    BlendLayerIntoLevel(0, nullptr, &level, &weight, &layer, &mask, nullptr, 4, -1, 1.0, 6);
    // With x = 4 and a turn of 6, layer columns 0 and 1 land on level columns 4 and 5, and column
    // 2 wraps to 0. Their float alpha of 1 is stored as 255.
    const std::vector<std::uint8_t> pixels = ReadPixels(level);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(pixels[std::size_t(x) * 4 + 3], x == 0 || x >= 4 ? 255 : 0) << x;
    // Alpha of column 0 in row 1: that column is covered in row 0, so a layer reaching one row too
    // far down would show here.
    EXPECT_EQ(pixels[6 * 4 + 3], 0);
    ExpectIdle(level);
    ExpectIdle(weight);
    ExpectIdle(layer);
}
}
