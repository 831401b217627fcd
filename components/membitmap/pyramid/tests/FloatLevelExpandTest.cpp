// An expand into a float level takes the expanded rows as they are, without the line store:
// the bytes must be those of every row expanded into a line, the band added there and the line
// stored, as the row kernels give them one row after another.
#include "PyramidRowSupport.h"
#include "PyramidTestSupport.h"
#include "TvkGaussianPyramid.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

namespace
{
using namespace pyramidtest;

// A rectangle of one level with the projection record of that level.
struct Place
{
    int x, y, width, height;
    TvkPyramidProjectionParams params;
};

// The levels from the finest place down through levels reductions, finest first.
std::vector<Place> ChainOf(const Place& finest, int levels)
{
    std::vector<Place> chain{finest};
    for (int k = 0; k < levels; ++k)
    {
        Place next = chain.back();
        ReducePyramidRect(next.x, next.y, next.width, next.height, next.params);
        HalveProjectionParams(next.params);
        chain.push_back(next);
    }
    return chain;
}

// One expand step of coarse (first pixel at coarseOrigin) into fine, stored in storeFormat: the
// vertical step into two lines of floats, each finer row expanded into a line of its own, the
// band added to that line, then the line store from the start of the dithering sequence.
std::vector<std::uint8_t> ExpandThroughLines(TvkMemBitmap& coarse, TvkPyramidOrigin coarseOrigin, const Place& fine,
                                             TvkMemBitmap* band, const TvkPixelFormat& storeFormat)
{
    const TvkPixelFormat coarseFormat = coarse.GetPixelFormat();
    const TvkPixelFormat work(coarseFormat.NumChannels(), vkpf32BitFloat);
    const int sw = coarse.GetWidth(), sh = coarse.GetHeight();
    const std::vector<std::uint8_t> coarseBytes = bitmaptest::ReadPixels(coarse);
    const std::vector<std::uint8_t> bandBytes = band ? bitmaptest::ReadPixels(*band) : std::vector<std::uint8_t>();
    const std::size_t coarseRow = static_cast<std::size_t>(sw) * coarseFormat.BytesPerPixel();
    const std::size_t storedRow = static_cast<std::size_t>(fine.width) * storeFormat.BytesPerPixel();
    const std::size_t bandRow = band ? static_cast<std::size_t>(fine.width) * band->GetPixelFormat().BytesPerPixel() : 0;
    const int coarseWidth = fine.params.GetFull180Height();
    const int firstCoarse = static_cast<int>(std::floor((fine.y - 2) / 2.0));
    const int firstFine = 2 * firstCoarse - 2;
    std::vector<float> lines[2] = {std::vector<float>(4 * sw + 4), std::vector<float>(4 * sw + 4)};
    std::vector<float> line(4 * static_cast<std::size_t>(fine.width) + 4);
    std::vector<std::uint8_t> stored(storedRow * fine.height);
    TvkByteBuffer ring;
    std::int32_t ringIndex = 0;
    std::uint32_t ditherState = 12345;
    for (int n = 0; firstFine + 2 * n < fine.y + fine.height; ++n)
    {
        const int r = firstCoarse + n - coarseOrigin.y;
        const std::uint8_t* row = r >= 0 && r < sh ? coarseBytes.data() + r * coarseRow : nullptr;
        VerticalExpandStep(n == 0, &ringIndex, row, lines[0].data(), lines[1].data(), coarseFormat, work, sw, ring);
        for (int j = 0; j < 2; ++j)
        {
            const int g = firstFine + 2 * n + j - fine.y;
            if (g < 0 || g >= fine.height)
                continue;
            ExpandRow(lines[j].data(), line.data(), work, work, coarseOrigin.x, sw, fine.x, fine.width, coarseWidth);
            if (band)
                LaplacianLine(bandBytes.data() + g * bandRow, line.data(), line.data(), band->GetPixelFormat(), work,
                              work, fine.width, false);
            ConvertFloatLine(line.data(), stored.data() + g * storedRow, work, storeFormat, fine.width,
                             &ditherState);
        }
    }
    return stored;
}

// The expand through levels steps the way ExpandBitmapMultipleLevels chains them: the levels
// above the finest in float, the band added in the finest step only.
std::vector<std::uint8_t> ExpandLevelsThroughLines(TvkMemBitmap& coarse, const std::vector<Place>& chain,
                                                   TvkMemBitmap* band, const TvkPixelFormat& storeFormat)
{
    const TvkPixelFormat work(storeFormat.NumChannels(), vkpf32BitFloat);
    TvkMemBitmap current = coarse;
    for (std::size_t k = chain.size() - 1; k > 1; --k)
    {
        const Place& fine = chain[k - 1];
        TvkMemBitmap next;
        next.SetSizeAndFormat(fine.width, fine.height, work, false);
        bitmaptest::WritePixels(next, ExpandThroughLines(current, {chain[k].x, chain[k].y}, fine, nullptr, work));
        current = next;
    }
    return ExpandThroughLines(current, {chain[1].x, chain[1].y}, chain[0], band, storeFormat);
}

// Samples of every kind a float level meets: ordinary ones, alpha 0 and below, zeros of both
// signs, subnormals, infinities, and NaNs quiet and signalling with a payload.
void PutUnusualFloats(std::vector<std::uint8_t>& bytes, std::mt19937& generator)
{
    static const float unusual[] = {0.0f,
                              -0.0f,
                              1e-40f,
                              -1e-41f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::bit_cast<float>(0x7FC01234u),
                              std::bit_cast<float>(0xFFC00001u),
                              std::bit_cast<float>(0x7F800123u),
                              -0.25f,
                              3e38f};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(unusual) - 1);
    std::uniform_int_distribution<int> often(0, 9);
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
        if (often(generator) == 0)
            std::memcpy(bytes.data() + i, &unusual[pick(generator)], 4);
}

struct LevelCase
{
    int width, height, x, y, channels, levels, threads;
    TvkPixelDataType coarseType, bandType, storeType;
    bool wrap, withBand;
};

std::string Describe(const LevelCase& c)
{
    std::ostringstream text;
    text << c.width << "x" << c.height << " at (" << c.x << ", " << c.y << "), " << c.channels << " channels, "
         << c.levels << " levels, " << c.threads << " workers, coarse type " << c.coarseType << ", band "
         << (c.withBand ? static_cast<int>(c.bandType) : -1) << ", store type " << c.storeType
         << (c.wrap ? ", full turn" : "");
    return text.str();
}

// Edge sizes first (one row, one column, odd), then random ones.
std::vector<LevelCase> LevelCases()
{
    const TvkPixelDataType types[] = {vkpf8BitInt, vkpf16BitInt, vkpf32BitFloat};
    std::vector<LevelCase> cases = {
        {1, 1, 0, 0, 4, 1, 1, vkpf8BitInt, vkpf8BitInt, vkpf32BitFloat, false, true},
        {1, 9, 0, 3, 1, 2, 3, vkpf32BitFloat, vkpf16BitInt, vkpf32BitFloat, false, true},
        {13, 1, -3, 0, 2, 3, 8, vkpf16BitInt, vkpf8BitInt, vkpf32BitFloat, true, false},
        {31, 17, 0, -5, 3, 6, 2, vkpf32BitFloat, vkpf32BitFloat, vkpf32BitFloat, true, true},
        {45, 64, 7, 11, 4, 4, 5, vkpf8BitInt, vkpf8BitInt, vkpf8BitInt, false, true},
    };
    std::mt19937 generator(4117);
    std::uniform_int_distribution<int> size(1, 70), offset(-9, 9), channels(1, 4), levels(1, 6), threads(1, 8),
        type(0, 2), coin(0, 1);
    for (int trial = 0; trial < 40; ++trial)
    {
        LevelCase c{size(generator),          size(generator),         offset(generator),
                    offset(generator),        channels(generator),     levels(generator),
                    threads(generator),       types[type(generator)],  types[type(generator)],
                    vkpf32BitFloat,           coin(generator) == 1,    coin(generator) == 1};
        // The float stores are the ones that skip the line store; some integer ones check the
        // reference against the route that still takes it.
        if (trial % 5 == 4)
            c.storeType = types[type(generator)];
        if (c.wrap)
            c.x = 0;
        cases.push_back(c);
    }
    return cases;
}

TEST(FloatLevelExpand, StoresTheBytesOfTheLineStoreOnBothRoutes)
{
    std::mt19937 generator(29);
    for (const Route route : kRoutes)
        for (const LevelCase& c : LevelCases())
        {
            const std::string where = std::string(RouteName(route)) + ", " + Describe(c);
            TvkPyramidProjectionParams params;
            params.full360width = c.wrap ? c.width : 0;
            const std::vector<Place> chain = ChainOf({c.x, c.y, c.width, c.height, params}, c.levels);
            const Place& coarsest = chain.back();
            TvkMemBitmap coarse;
            auto coarseBytes = bitmaptest::FillRandomly(coarse, coarsest.width, coarsest.height,
                                                        TvkPixelFormat(c.channels, c.coarseType), generator());
            if (c.coarseType == vkpf32BitFloat)
            {
                PutUnusualFloats(coarseBytes, generator);
                bitmaptest::WritePixels(coarse, coarseBytes);
            }
            TvkMemBitmap band;
            auto bandBytes = bitmaptest::FillRandomly(band, c.width, c.height, TvkPixelFormat(c.channels, c.bandType),
                                                      generator());
            if (c.bandType == vkpf32BitFloat)
            {
                PutUnusualFloats(bandBytes, generator);
                bitmaptest::WritePixels(band, bandBytes);
            }
            TvkMemBitmap* bandUsed = c.withBand ? &band : nullptr;
            const TvkPixelFormat storeFormat(c.channels, c.storeType);

            RouteScope scope(route);
            const std::vector<std::uint8_t> want = ExpandLevelsThroughLines(coarse, chain, bandUsed, storeFormat);
            TvkMemBitmap got = EmptyBitmap(storeFormat);
            TvkGaussianPyramid::ExpandBitmapMultipleLevels(c.levels, coarse, got, bandUsed, true,
                                                           {coarsest.x, coarsest.y}, {c.x, c.y}, c.width, c.height,
                                                           params, nullptr, c.threads);
            ASSERT_EQ(got.GetPixelFormat(), storeFormat) << where;
            EXPECT_EQ(bitmaptest::ReadPixels(got), want) << where;
        }
}
}
