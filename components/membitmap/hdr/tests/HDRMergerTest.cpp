// The HDR merger: tent weights, fallbacks, alpha, its message, cancellation, a numpy model and an
// exposure bracket made by ImageMagick, merged and written as OpenEXR.
#include "BitmapFromSamples.h"
#include "BitmapOpsOracle.h"
#include "BitmapTestSupport.h"
#include "FileTestSupport.h"
#include "LineConversionSupport.h"
#include "OutsideProgram.h"
#include "TorxCurve.h"
#include "TvkEmorResponse.h"
#include "TvkHDRMerger.h"
#include "TvkOpenEXRFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using namespace bitmaptest;
using namespace linetest;

struct Layer
{
    TvkMemBitmap bitmap;
    double factor;
};

TvkMemBitmap Merged(std::vector<Layer>& layers, const TorxCurve* curve = nullptr,
                    TvkMultiLevelProgress* progress = nullptr)
{
    TvkHDRMerger merger(curve, false);
    for (Layer& layer : layers)
        merger.AddBitmap(&layer.bitmap, layer.factor);
    TvkMemBitmap result;
    merger.Merge(progress, result);
    return result;
}

// A curve with the same value everywhere: no side of any tent has a width.
TorxCurve FlatCurve()
{
    TorxCurve curve;
    curve.Resize(16);
    std::fill(curve.GetValues(), curve.GetValues() + 16, 0.5f);
    return curve;
}

const float kMid = static_cast<float>(140.0 / 255);
const float kHi = static_cast<float>(240.0 / 255);

struct MergeCase
{
    const char* name;
    std::vector<std::pair<TvkPixelFormat, std::vector<double>>> inputs; // one pixel each
    std::vector<double> factors;
    bool flatCurve;
    std::vector<double> expected; // the merged pixel
};

TEST(HDRMerger, PixelCases)
{
    const double mid = kMid, halfUp = kMid + 0.5 * (double(kHi) - kMid);
    // The weight of halfUp is 0.5 as a single-precision tent computes it.
    const float upSlope = 1.0f / static_cast<float>(double(kHi) - kMid);
    const float halfWeight = 1.0f - (static_cast<float>(halfUp) - kMid) * upSlope;
    const double twoWeighted = (mid + halfWeight * static_cast<float>(halfUp)) / (1.0f + halfWeight);
    const MergeCase cases[] = {
        {"well exposed is copied", {{kRGB32F, {0.2, 0.5, 0.9}}}, {1}, false, {0.2, 0.5, 0.9}},
        {"too dark is its own fallback", {{kRGB32F, {0.01, 0.05, 0.1}}}, {1}, false, {0.01, 0.05, 0.1}},
        {"too bright is its own fallback", {{kRGB32F, {0.5, 0.99, 2.5}}}, {1}, false, {0.5, 0.99, 2.5}},
        {"above hi in both takes the larger factor", {{kRGB32F, {0.99, 0, 0}}, {kRGB32F, {5, 0, 0}}}, {1, 4}, false,
         {5, 0, 0}},
        {"below lo in both keeps the first", {{kRGB32F, {0.05, 0, 0}}, {kRGB32F, {0.2, 0, 0}}}, {1, 4}, false,
         {0.05, 0, 0}},
        {"J at mid weighs 1", {{kRGB32F, {mid, 0, 0}}, {kRGB32F, {halfUp, 0, 0}}}, {1, 1}, false, {twoWeighted, 0, 0}},
        {"8-bit and 16-bit normalised", {{kRGB8, {51, 102, 204}}, {kRGB16, {13107, 26214, 52428}}}, {1, 1}, false,
         {0.2, 0.4, 0.8}},
        {"grey input gives three equal colours", {{kGrey8, {102}}}, {1}, false, {0.4, 0.4, 0.4}},
        {"grey with alpha", {{kGreyA16, {13107, 65535}}}, {1}, false, {0.2, 0.2, 0.2, 1}},
        {"weights vanish: fallback alpha", {{kRGBA8, {255, 255, 255, 51}}}, {1}, false, {1, 1, 1, 0.2}},
        {"max alpha of the weighted", {{kRGBA32F, {0.5, 0, 0, 0.25}}, {kRGB32F, {0.5, 0, 0}}}, {1, 1}, false,
         {0.5, 0, 0, 1}},
        {"nothing qualifies: 0 with alpha 0", {{kRGBA32F, {0.5, 0.5, 0.5, 0}}}, {1}, false, {0, 0, 0, 0}},
        {"flat response: the first fallback", {{kRGB32F, {0.5, 0.5, 0.5}}, {kRGB32F, {0.7, 0, 0}}}, {1, 1}, true,
         {0.5, 0.5, 0.5}},
        {"flat response, brighter pixel: larger factor", {{kRGB32F, {0.9, 0, 0}}, {kRGB32F, {1.5, 0, 0}}}, {1, 2}, true,
         {1.5, 0, 0}},
        // Each channel on its own: the darker exposure's black red does not count where the
        // brighter one holds red well exposed, though that one's blue clips.
        {"a channel too dark in one input comes from another that holds it",
         {{kRGB32F, {0.2, 0.3, 0.99}}, {kRGB32F, {0, 0.3, 1.2}}}, {1, 2}, false, {0.2, 0.3, 1.2}},
        {"a channel too dark in every input comes from the brightest exposure",
         {{kRGB32F, {0.05, 0.5, 0.5}}, {kRGB32F, {0, 0.5, 0.5}}}, {1, 2}, false, {0.05, 0.5, 0.5}},
        {"a black channel stands in only where every input is black",
         {{kRGB32F, {0, 0.5, 0.5}}, {kRGB32F, {0.1, 0.5, 0.5}}}, {1, 2}, false, {0.1, 0.5, 0.5}},
        // One weight per pixel, from its largest channel: exposures whose estimates disagree
        // (the brighter one reads 1.2 times higher) mix in one proportion for every channel,
        // and the colour stays. Weights 0.36 and 0.84.
        {"the colour of exposures that disagree in brightness stays",
         {{kRGB32F, {0.8, 0.4, 0.2}}, {kRGB32F, {0.96, 0.48, 0.24}}}, {1, 2}, false, {0.912, 0.456, 0.228}},
    };
    const TorxCurve flat = FlatCurve();
    for (const MergeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Layer> layers;
        for (std::size_t i = 0; i < c.inputs.size(); ++i)
            layers.push_back({BitmapFromSamples(c.inputs[i].first, 1, 1, c.inputs[i].second), c.factors[i]});
        TvkMemBitmap result = Merged(layers, c.flatCurve ? &flat : nullptr);
        ASSERT_EQ(result.GetPixelFormat(), (TvkPixelFormat{int(c.expected.size()), vkpf32BitFloat}));
        const auto samples = SamplesAt<float>(result, 0, 0);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_FALSE(std::isnan(samples[i]));
            EXPECT_FLOAT_EQ(samples[i], static_cast<float>(c.expected[i])) << "sample " << i;
        }
        for (Layer& layer : layers)
            ExpectIdle(layer.bitmap);
        ExpectIdle(result);
    }
}

TEST(HDRMerger, NoInputsAndUnequalSizesLeaveTheDestination)
{
    TvkMemBitmap destination = BitmapFromSamples(kRGB8, 2, 1, {1, 2, 3, 4, 5, 6});
    const auto before = ReadPixels(destination);
    TvkHDRMerger empty(nullptr, false);
    empty.Merge(nullptr, destination);
    std::vector<Layer> layers;
    layers.push_back({BitmapFromSamples(kRGB8, 2, 2, std::vector<double>(12, 100)), 1});
    layers.push_back({BitmapFromSamples(kRGB8, 2, 1, std::vector<double>(6, 100)), 2});
    TvkHDRMerger merger(nullptr, false);
    for (Layer& layer : layers)
        merger.AddBitmap(&layer.bitmap, layer.factor);
    EXPECT_EQ(MessageOf([&] { merger.Merge(nullptr, destination); }), "位图应有相等的尺寸");
    EXPECT_EQ(destination.GetPixelFormat(), kRGB8);
    EXPECT_EQ(ReadPixels(destination), before);
    for (Layer& layer : layers)
        ExpectIdle(layer.bitmap);
}

TEST(HDRMerger, CancelledAtEveryStepClosesEverything)
{
    std::vector<Layer> layers;
    for (int i = 0; i < 3; ++i)
    {
        layers.push_back({TvkMemBitmap(), std::ldexp(1.0, i)});
        FillRandomly(layers.back().bitmap, 9, 5, i == 1 ? kRGBA16 : kRGB8, 11 + i);
    }
    TvkMemBitmap freshResult = Merged(layers);
    const auto fresh = ReadPixels(freshResult);
    int steps = 0;
    {
        CountedProgress counted;
        Merged(layers, nullptr, counted.progress.get());
        steps = counted.Steps();
    }
    ASSERT_GE(steps, 5);
    for (int abortAt = 1; abortAt <= steps; ++abortAt)
    {
        SCOPED_TRACE(abortAt);
        CountedProgress counted;
        counted.abortAt = abortAt;
        TvkMemBitmap result;
        TvkHDRMerger merger(nullptr, false);
        for (Layer& layer : layers)
            merger.AddBitmap(&layer.bitmap, layer.factor);
        EXPECT_THROW(merger.Merge(counted.progress.get(), result), TvkAbort);
        EXPECT_EQ(counted.Depth(), 1u);
        ExpectIdle(result);
        for (Layer& layer : layers)
            ExpectIdle(layer.bitmap);
        counted.abortAt = 0;
        merger.Merge(counted.progress.get(), result);
        EXPECT_EQ(ReadPixels(result), fresh);
    }
}

TEST(HDRMerger, AgreesWithNumpy)
{
    ORVEX_NEED_SCIPY();
    TvkEmorResponse emor;
    std::vector<double> coefficients;
    SetDefaultEmorCoefficients(coefficients, 5);
    emor.SetCoefficients(coefficients);
    emor.BuildLut(1024, false);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> factorOf(-3, 3);
    opsoracle::Dump dump;
    const TvkPixelFormat mixes[][3] = {
        {kRGB8, kRGB16, kRGB32F}, {kRGBA8, kRGB16, kGreyA32F}, {kGrey8, kRGBA32F, kRGBA16}};
    int start = 60;
    for (const TorxCurve* curve : {static_cast<const TorxCurve*>(nullptr), &emor.GetTable()})
        for (const auto& mix : mixes)
        {
            std::vector<Layer> layers;
            std::vector<double> parameters{0, curve ? double(curve->GetCount()) : 0};
            if (curve)
                parameters.insert(parameters.end(), curve->GetValues(), curve->GetValues() + curve->GetCount() + 1);
            for (const TvkPixelFormat& format : mix)
            {
                layers.push_back({TvkMemBitmap(), std::exp2(factorOf(random))});
                const auto pixels = FillRandomly(layers.back().bitmap, 31, 13, format, start++);
                if (format.DataType() == vkpf32BitFloat)
                {
                    // Values above 1, and every fifth alpha 0.
                    auto values = Unpack(format, pixels);
                    for (std::size_t i = 0; i < values.size(); ++i)
                        values[i] = format.HasAlpha() && (i + 1) % format.NumChannels() == 0
                                        ? (i / format.NumChannels()) % 5 == 0 ? 0 : values[i]
                                        : values[i] * 3;
                    WritePixels(layers.back().bitmap, Pack(format, values));
                }
                parameters.push_back(layers.back().factor);
            }
            TvkMemBitmap result = Merged(layers, curve);
            dump.Record(opsoracle::Kind::HdrMerge, parameters,
                        {&layers[0].bitmap, &layers[1].bitmap, &layers[2].bitmap, &result});
        }
    dump.Check("hdr_merge", "hdr_tone_check.py");
}

// An exposure bracket from a real photograph: ImageMagick scales the 8-bit values by 1/4 and 4
// and clips them; merged with the matching factors the bracket gives the photograph back.
TEST(HDRMerger, ImageMagickBracketGivesThePhotographBack)
{
    const std::string convert = oracle::FindOnPath("convert");
    if (convert.empty())
        GTEST_SKIP() << "ImageMagick's convert is missing (scripts/install-deps.sh installs imagemagick)";
    const std::string photo = oracle::SourcePath("examples/rowA/IMG_103.jpg");
    const auto size = oracle::Run(convert, {photo, "-format", "%w %h", "info:"}, "");
    ASSERT_TRUE(size.has_value());
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(size->c_str(), "%d %d", &width, &height), 2);
    const auto b1 = oracle::Run(convert, {photo, "-depth", "8", "rgb:-"}, "");
    ASSERT_TRUE(b1.has_value());
    const std::string geometry = std::to_string(width) + "x" + std::to_string(height);
    // Layer F holds bF / F as float, so that every layer estimates b1 / 255.
    auto layerOf = [&](double f) {
        const auto raw = oracle::Run(convert, {"-size", geometry, "-depth", "8", "rgb:-", "-evaluate", "multiply",
                                               std::to_string(f), "-depth", "8", "rgb:-"},
                                     *b1);
        EXPECT_TRUE(raw.has_value() && raw->size() == b1->size());
        std::vector<double> values(b1->size());
        for (std::size_t i = 0; i < values.size() && raw; ++i)
            values[i] = static_cast<std::uint8_t>((*raw)[i]) / 255.0f / static_cast<float>(f);
        return Layer{BitmapFromSamples(kRGB32F, width, height, values), 1 / f};
    };
    std::vector<Layer> bracket;
    for (double f : {0.25, 1.0, 4.0})
        bracket.push_back(layerOf(f));
    TvkMemBitmap mergedBitmap = Merged(bracket);
    const auto merged = Unpack(kRGB32F, ReadPixels(mergedBitmap));
    std::vector<Layer> withoutBright;
    withoutBright.push_back(std::move(bracket[0]));
    withoutBright.push_back(std::move(bracket[1]));
    TvkMemBitmap darkerBitmap = Merged(withoutBright);
    const auto darker = Unpack(kRGB32F, ReadPixels(darkerBitmap));
    const auto bright = Unpack(kRGB32F, ReadPixels(bracket[2].bitmap));

    // ImageMagick's 8-bit store of b1 / 4 may be up to 3 levels from b1 (it does not round to
    // nearest); every merged value is a weighted mean of, or one of, the layers' estimates, so
    // it lies as close to b1 as the farthest estimate that can take part (clipped ones cannot).
    const auto quarter = Unpack(kRGB32F, ReadPixels(withoutBright[0].bitmap));
    double worst = 0, estimates = 0;
    int clipped = 0;
    for (std::size_t i = 0; i < merged.size(); ++i)
    {
        const double truth = static_cast<std::uint8_t>((*b1)[i]) / 255.0;
        worst = std::max(worst, std::abs(merged[i] - truth));
        estimates = std::max(estimates, std::abs(quarter[i] - truth));
        if (bright[i] < 0.25f)
            estimates = std::max(estimates, std::abs(bright[i] - truth));
    }
    // A pixel the bright layer clips takes no part: it merges as without that layer, but for
    // the channels that the darker layers hold black.
    for (std::size_t p = 0; p < merged.size(); p += 3)
    {
        const bool brightClipped = std::max({bright[p], bright[p + 1], bright[p + 2]}) == 0.25f;
        if (!brightClipped)
            continue;
        ++clipped;
        for (int c = 0; c < 3; ++c)
        {
            if (!(darker[p + c] > 0))
                continue;
            ASSERT_EQ(merged[p + c], darker[p + c]) << "pixel " << p / 3 << ", channel " << c;
        }
    }
    EXPECT_LE(estimates, 3.01 / 255);
    EXPECT_LE(worst, estimates + 1e-6);
    EXPECT_GT(clipped, 1000) << "the ×4 layer should clip somewhere";

    // The merged radiance written as OpenEXR, as HDR panoramas are: exrheader sees the colour
    // channels over the whole picture, and our reader gives the values back within half precision.
    const std::string exrheader = oracle::FindOnPath("exrheader");
    if (exrheader.empty())
        GTEST_SKIP() << "exrheader is missing (scripts/install-deps.sh installs openexr)";
    TemporaryFolder folder;
    SaveEXRFile(mergedBitmap, folder.Path("merged.exr"), true);
    const auto header = oracle::Run(exrheader, {folder.Native("merged.exr")}, "");
    ASSERT_TRUE(header.has_value());
    for (const std::string& expected : std::vector<std::string>{"R, 16-bit floating-point", "G, 16-bit floating-point",
                                       "B, 16-bit floating-point",
                                       "(0 0) - (" + std::to_string(width - 1) + " " +
                                           std::to_string(height - 1) + ")"})
        EXPECT_NE(header->find(expected), std::string::npos) << expected << "\n" << *header;
    EXPECT_EQ(header->find("A, 16-bit"), std::string::npos) << *header;
    TvkMemBitmap reread;
    LoadEXRFile(reread, folder.Path("merged.exr"));
    ASSERT_EQ(reread.GetWidth(), width);
    ASSERT_EQ(reread.GetHeight(), height);
    const auto back = Unpack(TvkPixelFormat(4, vkpf32BitFloat), ReadPixels(reread));
    double halfError = 0;
    for (std::size_t p = 0; p < merged.size() / 3; ++p)
        for (int c = 0; c < 3; ++c)
            halfError = std::max(halfError, std::abs(back[4 * p + c] - merged[3 * p + c]) /
                                                std::max(std::abs(static_cast<double>(merged[3 * p + c])), 1e-4));
    // Half floats keep 11 significant bits: a relative error of at most 2^-11.
    EXPECT_LE(halfError, 1.0 / 2048 + 1e-9);
}
}
