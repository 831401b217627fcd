// The source pyramid: level sizes, the pair rule against a numpy model, progress and failures.
#include "OutsideProgram.h"
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"
#include "TestPaths.h"
#include "TvkRectPyramid.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

namespace
{
using namespace bitmaptest;
using namespace linetest;

// Copies the samples as they lie in memory, so 16-bit and float values keep the machine's byte
// order.
template <class T>
std::vector<std::uint8_t> BytesOf(const std::vector<T>& samples)
{
    std::vector<std::uint8_t> bytes(samples.size() * sizeof(T));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// T is only the type the samples are listed in and need not be the format's sample type: the numpy
// test hands over ready bytes for float formats too. What must fit is the total, width * height
// pixels of the format.
template <class T>
TvkMemBitmap MakeBitmap(int width, int height, const TvkPixelFormat& format, const std::vector<T>& samples)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, format, false);
    WritePixels(bitmap, BytesOf(samples));
    return bitmap;
}

// Random colours; alphas drawn from transparent, full and anything between, so that equal
// and unequal pairs both occur often.
std::vector<std::uint8_t> RandomPixels(int width, int height, const TvkPixelFormat& format, std::mt19937& generator)
{
    const int channels = format.NumChannels();
    const std::size_t count = std::size_t(width) * height * channels;
    const float full = FullScaleOf(format.DataType());
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> choice(0, 3);
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        float v = unit(generator);
        // Choice 0 is transparent, 1 and 2 are full and 3 keeps the drawn value, so about half of
        // the alphas are full.
        if (format.HasAlpha() && int(i % channels) == channels - 1)
            v = std::array<float, 4>{0.0f, 1.0f, 1.0f, v}[choice(generator)];
        // Integer formats get whole steps of their full scale, so the conversion below has no
        // fraction left to cut off.
        values[i] = format.DataType() == vkpf32BitFloat ? v : std::floor(v * full);
    }
    switch (format.DataType())
    {
    case vkpf8BitInt:
        return BytesOf(std::vector<std::uint8_t>(values.begin(), values.end()));
    case vkpf16BitInt:
        return BytesOf(std::vector<std::uint16_t>(values.begin(), values.end()));
    default:
        return BytesOf(values);
    }
}

TEST(RectPyramid, LevelSizesHalveRoundingUp)
{
    TvkMemBitmap base;
    base.SetSizeAndFormat(9, 4, kRGB8, false);
    TvkRectPyramid pyramid;
    pyramid.SetBaseLevel(base);
    pyramid.BuildLevels(nullptr, 5);
    // Each side n becomes (n + 1) / 2 in whole numbers, and a side of 1 stays 1. The 5 levels
    // asked for include the base as level 0.
    const int expected[][2] = {{9, 4}, {5, 2}, {3, 1}, {2, 1}, {1, 1}};
    ASSERT_EQ(pyramid.NumLevels(), 5);
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(pyramid.GetLevel(k).GetWidth(), expected[k][0]) << k;
        EXPECT_EQ(pyramid.GetLevel(k).GetHeight(), expected[k][1]) << k;
        EXPECT_EQ(pyramid.GetLevels()[k], &pyramid.GetLevel(k));
    }
    // Level 0 shares the caller's pixels.
    EXPECT_EQ(&pyramid.GetLevel(0).GetRecord(), &base.GetRecord());
}

TEST(RectPyramid, PairRuleCases)
{
    // Pixels are paired along both axes. In formats with alpha a missing partner counts as
    // transparent, so the colour stays and the alpha halves per axis: 200, 100, 50 for a single
    // pixel. The fifth column of the 5x3 case loses half to the missing sixth column and half
    // again to the empty row below. Equal alphas average plainly, so 3 and 6 give 4.
    const struct
    {
        const char* name;
        TvkPixelFormat format;
        int width, height;
        std::vector<std::uint8_t> pixels, expected;
    } cases[] = {
        {"1x1 without alpha is a copy", kRGB8, 1, 1, {10, 20, 31}, {10, 20, 31}},
        {"1x1 alpha halves twice", kRGBA8, 1, 1, {10, 20, 30, 200}, {10, 20, 30, 50}},
        {"averages truncate", kGrey8, 2, 1, {1, 2}, {1}},
        {"a transparent partner keeps the colour", kGreyA8, 2, 1, {200, 255, 0, 0}, {200, 64}},
        {"equal alphas average every channel", kGreyA8, 2, 2, {3, 8, 6, 8, 3, 8, 6, 8}, {4, 8}},
        {"5x3 pairs the last column with the zero pixel", kGreyA8, 5, 3,
         {0, 0, 0, 0, 0, 0, 0, 0, 90, 200, //
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    //
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 90, 50, //
          0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        TvkRectPyramid pyramid;
        TvkMemBitmap base;
        base.SetSizeAndFormat(c.width, c.height, c.format, false);
        WritePixels(base, c.pixels);
        pyramid.SetBaseLevel(base);
        pyramid.BuildLevels(nullptr, 2);
        EXPECT_EQ(ReadPixels(pyramid.GetLevel(1)), c.expected) << c.name;
    }
    // Alpha 255 and 0: the colour stays, the alpha 127.5 rounds to even, 128.
    TvkRectPyramid pyramid;
    // Both rows hold the same opaque and transparent pixel, so pairing the rows meets equal values
    // and leaves the 128 as it is.
    pyramid.SetBaseLevel(MakeBitmap<std::uint8_t>(2, 2, kRGBA8, {200, 100, 50, 255, 0, 0, 0, 0, //
                                                                 200, 100, 50, 255, 0, 0, 0, 0}));
    pyramid.BuildLevels(nullptr, 2);
    EXPECT_EQ(ReadPixels(pyramid.GetLevel(1)), (std::vector<std::uint8_t>{200, 100, 50, 128}));
}

TEST(RectPyramid, BuildLevelsWithoutBaseFailsItsAssertion)
{
    TvkRectPyramid pyramid;
    // Only the condition is searched for, so the rest of the assertion text may change without
    // failing this test.
    EXPECT_NE(MessageOf([&] { pyramid.BuildLevels(nullptr, 2); }).find("numlevels > 0"), std::string::npos);
}

// Records the steps made on the first level opened inside it.
class StepRecorder : public TvkMultiLevelProgress
{
public:
    void StepTo(double x) override
    {
        // Depth 1 is the progress at rest and depth 2 the bracket that BuildLevels opens, so steps
        // in deeper brackets are not recorded. They are still passed on to the base class.
        if (GetLevels().size() == 2)
            steps.push_back(x);
        TvkMultiLevelProgress::StepTo(x);
    }
    std::vector<double> steps;
};

TEST(RectPyramid, BuildLevelsAddsOnlyMissingLevelsWithQuarterWeights)
{
    TvkMemBitmap base;
    base.SetSizeAndFormat(64, 64, kRGB16, false);
    TvkRectPyramid pyramid;
    pyramid.SetBaseLevel(base);
    StepRecorder progress;
    pyramid.BuildLevels(&progress, 3);
    // Level 1 weighs 1 and level 2, with a quarter of its pixels, 0.25. Out of a total of 1.25 the
    // steps are therefore 80 and 100.
    EXPECT_EQ(progress.steps, (std::vector<double>{1 * 100.0 / 1.25, 1.25 * 100.0 / 1.25}));
    // Adds levels 3 and 4 and so two more steps. The call after it asks for 3 levels while 5
    // exist, and must neither build nor drop one.
    pyramid.BuildLevels(&progress, 5);
    pyramid.BuildLevels(&progress, 3);
    EXPECT_EQ(progress.steps.size(), 4u) << "nothing to build reports nothing";
    EXPECT_EQ(pyramid.NumLevels(), 5);
    EXPECT_EQ(progress.GetLevels().size(), 1u);
}

TEST(RectPyramid, CancelKeepsTheLevelsBuiltAndReleasesEveryBracket)
{
    TvkMemBitmap base;
    base.SetSizeAndFormat(40, 40, kRGBA8, false);
    for (int abortAt = 1; abortAt <= 30; ++abortAt)
    {
        TvkRectPyramid pyramid;
        pyramid.SetBaseLevel(base);
        CountedProgress counted;
        counted.abortAt = abortAt;
        // With this bracket open the depth is 2 before the build, and it must be 2 again
        // afterwards, whether the build was aborted or not.
        counted.progress->Push();
        bool aborted = false;
        try
        {
            pyramid.BuildLevels(counted.progress.get(), 4);
        }
        catch (const TvkAbort&)
        {
            aborted = true;
        }
        EXPECT_EQ(counted.Depth(), 2u) << abortAt;
        ASSERT_GE(pyramid.NumLevels(), 1);
        for (int k = 0; k < pyramid.NumLevels(); ++k)
        {
            ExpectIdle(pyramid.GetLevel(k));
            EXPECT_EQ(pyramid.GetLevels()[k], &pyramid.GetLevel(k));
        }
        // Checked in both directions: a build that ran through has all 4 levels, and an aborted
        // one must not have listed the last.
        EXPECT_EQ(pyramid.NumLevels() == 4, !aborted) << abortAt;
        counted.progress->Pop();
    }
}

class RectPyramidOracle : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a machine without numpy reports a
        // skip and not a failure.
        const std::string missing = oracle::NumpyMissingReason();
        if (!missing.empty())
            GTEST_SKIP() << missing;
    }
};

// Odd and even sides of every dedicated form and of the general forms, three levels deep.
TEST_F(RectPyramidOracle, LevelsEqualTheNumpyModel)
{
    std::mt19937 generator(5);
    std::vector<std::uint8_t> dump;
    auto append = [&](const void* data, std::size_t bytes) {
        const auto* first = static_cast<const std::uint8_t*>(data);
        dump.insert(dump.end(), first, first + bytes);
    };
    // The side 13 goes through 7 and 4 to 2, and 11 through 6 and 3 to 2, so odd sides turn up
    // below the base as well. The single pixel stays 1x1 and has no partner at any level.
    for (const TvkPixelFormat& format :
         {kRGB8, kRGBA8, kRGB16, kRGBA16, kRGB32F, kRGBA32F, kMono32F, kGrey8, kGreyA8, kGreyA16, kGreyA32F})
        for (auto [width, height] : {std::pair{13, 11}, std::pair{8, 7}, std::pair{1, 1}})
        {
            TvkRectPyramid pyramid;
            pyramid.SetBaseLevel(
                MakeBitmap<std::uint8_t>(width, height, format, RandomPixels(width, height, format, generator)));
            pyramid.BuildLevels(nullptr, 4);
            for (int k = 0; k + 1 < 4; ++k)
            {
                TvkMemBitmap& level = pyramid.GetLevel(k);
                // A record is this header, the bytes of level k and the bytes of level k + 1. The
                // size of the smaller level is not written, as it follows from halving and
                // rounding up.
                const std::int32_t header[4] = {level.GetWidth(), level.GetHeight(), format.NumChannels(),
                                                format.DataType()};
                append(header, sizeof header);
                const auto source = ReadPixels(level);
                const auto reduced = ReadPixels(pyramid.GetLevel(k + 1));
                append(source.data(), source.size());
                append(reduced.data(), reduced.size());
            }
        }
    const std::string path = std::string(ORVEX_TEST_BINARY_DIR) + "/rect_pyramid_oracle.bin";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(dump.data()), static_cast<std::streamsize>(dump.size()));
        ASSERT_TRUE(file.good()) << path;
    }
    const int exitCode = oracle::RunPython(
        {std::string(ORVEX_SOURCE_DIR) + "/components/membitmap/pyramid/tests/oracles/rect_pyramid_check.py", path});
    EXPECT_EQ(exitCode, 0) << "the model disagrees; see its output above and " << path;
    // After a disagreement the dump is kept, since the message above names it for inspection.
    if (exitCode == 0)
        std::remove(path.c_str());
}
}
