// The horizontal reduce and expand against scipy's convolution with 1-4-6-4-1 on random
// RGBA float rows, with and without wrap, and the row and vertical steps driven over whole
// images against OpenCV's pyramid, on both routes.
#include "OutsideProgram.h"
#include "PyramidRowSupport.h"
#include "TestPaths.h"
#include "TvkPyramidProjectionParams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

namespace
{
using namespace pyramidtest;

// Writes each value as four raw bytes in the machine's byte order, without separators or counts.
// The order of the calls is therefore the file format, and the checking scripts must read in that
// same order.
void AppendInts(std::ofstream& file, std::initializer_list<std::int32_t> values)
{
    for (std::int32_t value : values)
        file.write(reinterpret_cast<const char*>(&value), sizeof value);
}

// The samples passed here were drawn or computed as floats and only carried as doubles, so
// narrowing them back loses nothing.
void AppendFloats(std::ofstream& file, const std::vector<double>& samples)
{
    for (double sample : samples)
    {
        const auto value = static_cast<float>(sample);
        file.write(reinterpret_cast<const char*>(&value), sizeof value);
    }
}

TEST(PyramidRowOracle, RandomRowsMatchScipy)
{
    const std::string missing = oracle::PythonMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    // One generator runs through both routes, so the second route gets fresh rows and not those of
    // the first. Adding or removing a draw changes all rows after it.
    std::mt19937 generator(2812);
    std::uniform_real_distribution<float> colour(0.0f, 1.0f), alpha(0.05f, 1.0f);
    std::uniform_int_distribution<int> width(0, 67), offset(-20, 20), wrap(1, 40);
    for (Route route : kRoutes)
    {
        const std::string dumpPath = std::string(ORVEX_TEST_BINARY_DIR) + "/pyramid_row_" + RouteName(route) + ".bin";
        {
            std::ofstream file(dumpPath, std::ios::binary | std::ios::trunc);
            for (int trial = 0; trial < 400; ++trial)
            {
                // Odd trials expand and even ones reduce. The first two of every four have no wrap
                // and the last two draw one, so both kernels meet both settings. Braces evaluate
                // their draws from left to right, which keeps the sequence fixed.
                const bool expand = trial % 2 == 1;
                RowCall call{kRGBA32F, kRGBA32F, offset(generator), width(generator), offset(generator),
                             width(generator), trial % 4 < 2 ? 0 : wrap(generator)};
                // Remainder 6 means an even trial with a wrap already drawn, so this is a reduce
                // each time. The new wrap lies in 1 to 18, for example 1 + 40 % 18 = 5, and rows
                // of up to 67 pixels are then often wider than the turn.
                if (trial % 8 == 6)
                {
                    // A small full turn with its margins.
                    call.wrap = 1 + call.wrap % 18;
                    call.sourceX = -8;
                    call.destinationX = -8;
                }
                std::vector<double> source;
                // About one pixel in six is fully transparent; the others have an alpha of at
                // least 0.05, so the alpha sum is either zero or well away from it.
                for (int i = 0; i < call.sourceWidth; ++i)
                    source.insert(source.end(), {colour(generator), colour(generator), colour(generator),
                                                 generator() % 6 == 0 ? 0.0f : alpha(generator)});
                const auto got = RunRow(route, expand ? &ExpandRow : &ReduceRow, call, source);
                // A record is these six integers, then the source pixels, then the result pixels,
                // four floats each. The integers go first because only they tell how long the two
                // runs of floats are.
                AppendInts(file, {expand, call.sourceX, call.sourceWidth, call.destinationX, call.count, call.wrap});
                AppendFloats(file, source);
                AppendFloats(file, got);
            }
            ASSERT_TRUE(file.good()) << dumpPath;
        }
        EXPECT_EQ(oracle::RunPython({oracle::SourcePath("components/membitmap/pyramid/tests/oracles/pyramid_row_check.py"),
                                     dumpPath}),
                  0)
            << RouteName(route);
        std::remove(dumpPath.c_str());
    }
}

constexpr int kImageWidth = 30, kImageHeight = 24;

// An opaque RGB float image, row after row.
std::vector<float> OpaqueImage(int width, int height)
{
    std::mt19937 generator(2813);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> image(3 * static_cast<std::size_t>(width) * height);
    for (float& sample : image)
        sample = unit(generator);
    return image;
}

// Each fine row reduced horizontally, then two rows a call through the vertical step, from two
// calls before the first coarse row as the pyramid's reduce does: the coarse rows and columns
// from first on.
std::vector<float> ReduceImage(const std::vector<float>& image, int& firstRow, int& rows, int& firstColumn,
                               int& columns)
{
    const TvkPyramidProjectionParams flat;
    GetReducedRowRange(0, kImageHeight, firstRow, rows, flat);
    GetReducedColumnRange(0, kImageWidth, kImageHeight, firstColumn, columns, flat);
    std::vector<float> reducedRows(3 * static_cast<std::size_t>(columns) * kImageHeight);
    for (int y = 0; y < kImageHeight; ++y)
        ReduceRow(image.data() + 3 * static_cast<std::size_t>(kImageWidth) * y,
                  reducedRows.data() + 3 * static_cast<std::size_t>(columns) * y, kRGB32F, kRGB32F, 0, kImageWidth,
                  firstColumn, columns, 0);
    const auto rowAt = [&](int y) -> const float* {
        return y < 0 || y >= kImageHeight ? nullptr : reducedRows.data() + 3 * static_cast<std::size_t>(columns) * y;
    };
    std::vector<float> coarse(3 * static_cast<std::size_t>(columns) * rows), discarded(3 * columns);
    TvkByteBuffer scratch;
    std::int32_t ringIndex = 0, oddIndex = 0;
    // Call y brings in fine rows 2y + 1 and 2y + 2, while coarse row y is centred on fine row 2y
    // and needs 2y - 2 to 2y + 2. Coarse row 5 needs fine rows 8 to 12, which arrive in calls 3, 4
    // and 5. The first two calls thus only gather rows, and their output goes to discarded.
    for (int y = firstRow - 2; y < firstRow + rows; ++y)
    {
        float* out = y < firstRow ? discarded.data() : coarse.data() + 3 * static_cast<std::size_t>(columns) * (y - firstRow);
        VerticalReduceStep(y == firstRow - 2, &ringIndex, &oddIndex, rowAt(2 * y + 1), rowAt(2 * y + 2), out, kRGB32F,
                           kRGB32F, columns, scratch);
    }
    return coarse;
}

// Each coarse row through the vertical step, one call past the last, and both fine rows of a
// call widened horizontally: fine rows and columns 0 to twice the coarse size.
std::vector<float> ExpandImage(const std::vector<float>& image)
{
    const int fineWidth = 2 * kImageWidth, fineHeight = 2 * kImageHeight;
    std::vector<float> fine(3 * static_cast<std::size_t>(fineWidth) * fineHeight);
    std::vector<float> evenRow(3 * kImageWidth), oddRow(3 * kImageWidth);
    TvkByteBuffer scratch;
    std::int32_t ringIndex = 0;
    // Call j brings in coarse row j and yields the two fine rows of coarse row j - 1, which needs
    // its lower neighbour. Call 0 therefore gives nothing to keep, and the extra call 24, with a
    // null row, gives fine rows 46 and 47.
    for (int j = 0; j <= kImageHeight; ++j)
    {
        const float* row = j < kImageHeight ? image.data() + 3 * static_cast<std::size_t>(kImageWidth) * j : nullptr;
        VerticalExpandStep(j == 0, &ringIndex, row, evenRow.data(), oddRow.data(), kRGB32F, kRGB32F, kImageWidth,
                           scratch);
        if (j == 0)
            continue;
        for (int half = 0; half < 2; ++half)
            ExpandRow(half == 0 ? evenRow.data() : oddRow.data(),
                      fine.data() + 3 * static_cast<std::size_t>(fineWidth) * (2 * (j - 1) + half), kRGB32F, kRGB32F, 0,
                      kImageWidth, 0, fineWidth, 0);
    }
    return fine;
}

// The interiors of both, away from the borders where OpenCV reflects and we weigh missing
// pixels out, must equal cv2.pyrDown and cv2.pyrUp.
TEST(PyramidRowOracle, WholeImagesMatchOpenCvPyramids)
{
    const std::string missing = oracle::PythonModulesMissingReason("numpy, cv2");
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const auto image = OpaqueImage(kImageWidth, kImageHeight);
    for (Route route : kRoutes)
    {
        // Stays in force for the whole pass, so the horizontal and the vertical kernels of both
        // images run on the same route.
        RouteScope scope(route);
        int firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
        const auto coarse = ReduceImage(image, firstRow, rows, firstColumn, columns);
        const auto fine = ExpandImage(image);
        const std::string dumpPath = std::string(ORVEX_TEST_BINARY_DIR) + "/pyramid_image_" + RouteName(route) + ".bin";
        {
            std::ofstream file(dumpPath, std::ios::binary | std::ios::trunc);
            // The first row and column go into the file because the coarse image need not start at
            // 0, and its samples must be lined up with those of OpenCV.
            AppendInts(file, {kImageWidth, kImageHeight, firstRow, rows, firstColumn, columns});
            for (const auto* samples : {&image, &coarse, &fine})
                file.write(reinterpret_cast<const char*>(samples->data()),
                           static_cast<std::streamsize>(samples->size() * sizeof(float)));
            ASSERT_TRUE(file.good()) << dumpPath;
        }
        EXPECT_EQ(oracle::RunPython({oracle::SourcePath("components/membitmap/pyramid/tests/oracles/pyramid_image_check.py"),
                                     dumpPath}),
                  0)
            << RouteName(route);
        std::remove(dumpPath.c_str());
    }
}
}
