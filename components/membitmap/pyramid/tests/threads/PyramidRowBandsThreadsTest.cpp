// An expand or band sum whose rows are split over several workers stores the bytes one worker
// stores: every band's vertical ring and dither state start where the rows above left them,
// at band and slab edges, for levels of one or two rows and at the poles.
#include "BitmapTestSupport.h"
#include "PyramidTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

namespace
{
using namespace pyramidtest;

struct BandCase
{
    const char* what;
    int width, height;
    bool poles;
    bool tiledBand;
};

// Bands are 32 rows of an expand's 16 steps; a slab holds two bands per worker (64 rows a
// worker, 192 for three), so the heights sit on both sides of both edges.
const BandCase kCases[] = {
    {"one row", 23, 1, false, false},
    {"two rows", 23, 2, false, true},
    {"odd", 37, 7, false, false},
    {"a band less one", 30, 31, false, false},
    {"a band", 30, 32, false, true},
    {"a band and one", 30, 33, false, false},
    {"two workers' slab less one", 19, 127, false, false},
    {"two workers' slab and one", 19, 129, false, true},
    {"three workers' slab less one", 17, 191, false, false},
    {"three workers' slab", 17, 192, false, false},
    {"three workers' slab and one", 17, 193, false, true},
    {"full turn with both poles", 130, 65, true, false},
};

class PyramidRowBands : public testing::TestWithParam<BandCase>
{
protected:
    TvkPyramidProjectionParams Params() const
    {
        TvkPyramidProjectionParams params;
        if (GetParam().poles)
        {
            params.full360width = GetParam().width;
            params.northpolewrap = params.southpolewrap = true;
        }
        return params;
    }

    // A float Laplacian-like band of the level's size, tiled on request.
    TvkMemBitmap Band() const
    {
        TvkMemBitmap band = FloatImage(GetParam().width, GetParam().height, 4, [](int x, int y, int c) {
            return c == 3 ? 1.0f : 0.05f * std::sin(0.9f * x + 1.3f * y + float(c));
        });
        if (GetParam().tiledBand)
            band.SetTileWidth(8);
        return band;
    }

    static TvkMemBitmap EightBitTarget()
    {
        TvkMemBitmap target;
        target.SetSizeAndFormat(0, 0, 4, vkpf8BitInt, false);
        return target;
    }
};

TEST_P(PyramidRowBands, ExpandStoresWhatOneWorkerStores)
{
    const BandCase& c = GetParam();
    const TvkPyramidProjectionParams params = Params();
    int x = 0, y = 0, width = c.width, height = c.height;
    ReducePyramidRect(x, y, width, height, params);
    TvkPyramidProjectionParams coarseParams = params;
    HalveProjectionParams(coarseParams);
    TvkMemBitmap coarse = SmoothImage(width, height);
    TvkMemBitmap band = Band();
    for (const bool withBand : {false, true})
    {
        TvkMemBitmap serial = EightBitTarget();
        TvkGaussianPyramid::ExpandBitmap(coarse, serial, withBand ? &band : nullptr, true, {x, y}, {0, 0}, c.width,
                                         c.height, params, nullptr, 1);
        const std::vector<std::uint8_t> want = bitmaptest::ReadPixels(serial);
        for (const int threads : {2, 3, 8})
        {
            TvkMemBitmap split = EightBitTarget();
            TvkGaussianPyramid::ExpandBitmap(coarse, split, withBand ? &band : nullptr, true, {x, y}, {0, 0},
                                             c.width, c.height, params, nullptr, threads);
            EXPECT_EQ(bitmaptest::ReadPixels(split), want) << threads << " workers, band " << withBand;
        }
    }
}

TEST_P(PyramidRowBands, DitheredBandSumStoresWhatOneWorkerStores)
{
    const BandCase& c = GetParam();
    TvkMemBitmap band = Band();
    TvkMemBitmap expanded = SmoothImage(c.width, c.height);
    TvkMemBitmap serial = EightBitTarget();
    TvkGaussianPyramid::AddOrSubtractBitmap(band, expanded, serial, false, true, nullptr, 1);
    const std::vector<std::uint8_t> want = bitmaptest::ReadPixels(serial);
    for (const int threads : {2, 3, 8})
    {
        TvkMemBitmap split = EightBitTarget();
        TvkGaussianPyramid::AddOrSubtractBitmap(band, expanded, split, false, true, nullptr, threads);
        EXPECT_EQ(bitmaptest::ReadPixels(split), want) << threads << " workers";
    }
}

// The whole collapse with a level offset: several expands, then the dithered band sum.
TEST_P(PyramidRowBands, CollapseStoresWhatOneWorkerStores)
{
    const BandCase& c = GetParam();
    if (c.height < 8)
        GTEST_SKIP() << "a pyramid needs 8 rows";
    TvkMemBitmap input = SmoothImage(c.width, c.height);
    const auto collapse = [&](int threads) {
        TvkGaussianPyramid pyramid;
        pyramid.LevelOffset = 1;
        TvkPyramidBuildArguments arguments;
        arguments.bitmap = input;
        arguments.numLevels = 2;
        arguments.params = Params();
        pyramid.Build(arguments);
        TvkMemBitmap output = EightBitTarget();
        pyramid.Collapse(nullptr, output, &arguments.params, true, threads);
        return bitmaptest::ReadPixels(output);
    };
    const std::vector<std::uint8_t> want = collapse(1);
    ASSERT_EQ(want.size(), std::size_t(4) * c.width * c.height);
    for (const int threads : {2, 3, 8})
        EXPECT_EQ(collapse(threads), want) << threads << " workers";
}

INSTANTIATE_TEST_SUITE_P(Heights, PyramidRowBands, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BandCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });
}
