// The multi-band blender: the weighted combination of one level, weight maps, the pool's jobs
// and the checks and collapse of a whole blend.
#include "BitmapFromSamples.h"
#include "TvkMultiBandBlender.h"
#include "TvkMultiBandBlenderThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace
{
using namespace bitmaptest;

constexpr TvkPixelFormat kRgbFloat{3, vkpf32BitFloat};
constexpr TvkPixelFormat kRgbaFloat{4, vkpf32BitFloat};
constexpr TvkPixelFormat kRgb16{3, vkpf16BitInt};
constexpr TvkPixelFormat kRgba16{4, vkpf16BitInt};
const double kNan = std::numeric_limits<double>::quiet_NaN();

// The values come back in the bitmap's own scale, so 8-bit samples run from 0 to 255 and float
// ones are left unscaled.
std::vector<double> SamplesOf(TvkMemBitmap& bitmap)
{
    return linetest::Unpack(bitmap.GetPixelFormat(), ReadPixels(bitmap));
}

// An entry's bitmaps, kept alive for the call.
struct Layer
{
    TvkPixelFormat format;
    std::vector<double> samples; // in the format's own scale
    std::vector<double> mask;    // float weights, one per pixel
    // The height is not stored: it is the number of mask weights divided by this width, so the
    // mask must hold whole rows.
    int width = 1;
    // The offsets place the layer in the destination: a one-pixel layer with xOffset 1 covers the
    // middle column of three, and with yOffset 1 it misses a destination of one row.
    int xOffset = 0;
    int yOffset = 0;
};

// Owns the bitmaps and the entries that point at them, so it must outlive the call that reads the
// entries. A copy would carry entries that still point into the original's vectors.
struct Layers
{
    explicit Layers(const std::vector<Layer>& layers)
    {
        for (const Layer& layer : layers)
        {
            const int height = static_cast<int>(layer.mask.size()) / layer.width;
            images.push_back(BitmapFromSamples(layer.format, layer.width, height, layer.samples));
            masks.push_back(BitmapFromSamples(pfFloat, layer.width, height, layer.mask));
        }
        // The addresses are taken in a second loop, once both vectors have their final length. A
        // push_back after that could move the bitmaps and leave the entries dangling.
        for (std::size_t i = 0; i < layers.size(); ++i)
            entries.push_back({&images[i], &masks[i], layers[i].xOffset, layers[i].yOffset});
    }
    std::vector<TvkMemBitmap> images;
    std::vector<TvkMemBitmap> masks;
    std::vector<TvkBlendEntry> entries;
};

struct WeightedCase
{
    const char* name;
    std::vector<Layer> layers;
    // Chooses the entry with the greatest weight for a pixel instead of averaging the entries.
    bool maxMode;
    // A lower bound for the mask weights: with 0.5, masks of 0 and 0.5 count alike, and black and
    // white average to 0.5.
    float minimumWeight;
    TvkPixelFormat destination;
    int width;
    // Holds width times channels samples of one row, since the destination is a single row high.
    std::vector<double> expected; // in the destination's own scale
};

class AddWeighted : public testing::TestWithParam<WeightedCase>
{
};

TEST_P(AddWeighted, CombinesEveryPixel)
{
    const WeightedCase& c = GetParam();
    Layers layers(c.layers);
    TvkMemBitmap destination;
    destination.SetSizeAndFormat(c.width, 1, c.destination, false);
    TvkMultiBandBlender::AddWeighted(nullptr, destination, layers.entries, c.maxMode, c.minimumWeight);
    const std::vector<double> result = SamplesOf(destination);
    // A wrong sample count stops the test here, before the loop would index past the expected
    // values.
    ASSERT_EQ(result.size(), c.expected.size());
    for (std::size_t i = 0; i < result.size(); ++i)
        EXPECT_NEAR(result[i], c.expected[i], 1e-6) << "sample " << i;
    ExpectIdle(destination);
    for (TvkMemBitmap& image : layers.images)
        ExpectIdle(image);
}

// The average divides by the sum of weights: 0.2 at weight 1 and 0.6 at weight 3 give (0.2 + 1.8)
// / 4 = 0.5. Alpha weighs too, and the largest alpha is what is stored. A destination without
// alpha is scaled by it instead: white with alphas 0.5 and 0.25 gives 0.5. In max mode the chosen
// entry's alpha takes that part, so 0.8 at alpha 0.5 becomes 0.4, and equal weights keep the
// earlier entry. Integer stores clamp and turn NaN into 0, while float stores keep 2 and -1.
INSTANTIATE_TEST_SUITE_P(
    Pixels, AddWeighted,
    testing::Values(
        WeightedCase{"AverageByWeight", {{kRgbFloat, {0.2, 0.2, 0.2}, {1}}, {kRgbFloat, {0.6, 1, 0}, {3}}},
                     false, 0, kRgbFloat, 1, {0.5, 0.8, 0.05}},
        WeightedCase{"MinimumWeightRaisesTheMask", {{kRgbFloat, {0, 0, 0}, {0}}, {kRgbFloat, {1, 1, 1}, {0.5}}},
                     false, 0.5f, kRgbFloat, 1, {0.5, 0.5, 0.5}},
        WeightedCase{"NoAlphaGivesBlackAndTransparent",
                     {{kRgbaFloat, {1, 1, 1, 0}, {1}}, {kRgbaFloat, {0.5, 0.5, 0.5, 0}, {1}}}, false, 1e-10f,
                     kRgbaFloat, 1, {0, 0, 0, 0}},
        WeightedCase{"ThreeChannelsTakeTheLargestAlpha",
                     {{kRgbaFloat, {1, 1, 1, 0.5}, {1}}, {kRgbaFloat, {1, 1, 1, 0.25}, {1}}}, false, 0, kRgbFloat, 1,
                     {0.5, 0.5, 0.5}},
        WeightedCase{"FourChannelsStoreTheLargestAlpha",
                     {{kRgbaFloat, {1, 0.5, 0, 0.5}, {1}}, {kRgbaFloat, {1, 0.5, 0, 0.25}, {1}}}, false, 0,
                     kRgbaFloat, 1, {1, 0.5, 0, 0.5}},
        WeightedCase{"MaxTakesTheStrongest", {{kRgbFloat, {0.1, 0.1, 0.1}, {0.3}}, {kRgbFloat, {0.9, 0.8, 0.7}, {0.4}}},
                     true, 0, kRgbFloat, 1, {0.9, 0.8, 0.7}},
        WeightedCase{"MaxTieKeepsTheEarlier", {{kRgbFloat, {0.1, 0.2, 0.3}, {0.5}}, {kRgbFloat, {0.9, 0.8, 0.7}, {0.5}}},
                     true, 0, kRgbFloat, 1, {0.1, 0.2, 0.3}},
        WeightedCase{"MaxStoresTheChosenAlpha",
                     {{kRgbaFloat, {0.2, 0.2, 0.2, 1}, {0.3}}, {kRgbaFloat, {0.8, 0.8, 0.8, 0.5}, {1}}}, true, 0,
                     kRgbaFloat, 1, {0.8, 0.8, 0.8, 0.5}},
        WeightedCase{"MaxScalesThreeChannelsByTheChosenAlpha", {{kRgbaFloat, {0.8, 0.8, 0.8, 0.5}, {1}}}, true, 0,
                     kRgbFloat, 1, {0.4, 0.4, 0.4}},
        WeightedCase{"UncoveredColumnsAreEmpty", {{kRgbaFloat, {0.5, 0.5, 0.5, 1}, {1}, 1, 1, 0}}, false, 0,
                     kRgbaFloat, 3, {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 0, 0, 0, 0}},
        WeightedCase{"RowsOutsideTheEntryAreEmpty", {{kRgbFloat, {0.5, 0.5, 0.5}, {1}, 1, 0, 1}}, false, 0,
                     kRgbFloat, 1, {0, 0, 0}},
        WeightedCase{"IntegerStoresSaturate", {{kRgbaFloat, {2, -1, kNan, 1.5}, {1}}}, false, 0, kRgba16, 1,
                     {65535, 0, 0, 65535}},
        WeightedCase{"IntegerInputsAreNormalised", {{kRgb16, {65535, 0, 32768}, {1}}, {pf24bit, {0, 255, 0}, {1}}},
                     false, 0, kRgbFloat, 1, {0.5, 0.5, 32768.0f / 65535.0f / 2}},
        WeightedCase{"FloatStoresKeepTheirRange", {{kRgbFloat, {2, -1, 0.5}, {1}}}, false, 0, kRgbFloat, 1,
                     {2, -1, 0.5}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase
{
    const char* name;
    TvkPixelFormat destination;
    // Spoils the valid two-image setup of the test. It works on the bitmaps in place, before the
    // entries are made.
    std::function<void(std::vector<TvkMemBitmap>& images, std::vector<TvkMemBitmap>& masks)> change;
    // Compared with the whole message, so a case also shows which check spoke first.
    const char* message;
};

class AddWeightedRefuses : public testing::TestWithParam<RefusalCase>
{
};

// Starts from two images and two masks that would pass, lets the case break them, and expects the
// message, an unchanged destination and idle images.
TEST_P(AddWeightedRefuses, BeforeAnyPixelIsWritten)
{
    std::vector<TvkMemBitmap> images{BitmapFromSamples(kRgbFloat, 2, 1, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}),
                                     BitmapFromSamples(kRgbFloat, 2, 1, {1, 1, 1, 1, 1, 1})};
    std::vector<TvkMemBitmap> masks{BitmapFromSamples(pfFloat, 2, 1, {1, 1}),
                                    BitmapFromSamples(pfFloat, 2, 1, {1, 1})};
    GetParam().change(images, masks);
    std::vector<TvkBlendEntry> entries;
    for (std::size_t i = 0; i < images.size(); ++i)
        entries.push_back({&images[i], &masks[i], 0, 0});
    TvkMemBitmap destination;
    // Random bytes serve as the reference: a pixel written before the refusal would almost surely
    // differ from them.
    const std::vector<std::uint8_t> before =
        FillRandomly(destination, 2, 1, GetParam().destination);
    EXPECT_EQ(MessageOf([&] { TvkMultiBandBlender::AddWeighted(nullptr, destination, entries, false, 0); }),
              GetParam().message);
    EXPECT_EQ(ReadPixels(destination), before);
    ExpectIdle(destination);
    for (TvkMemBitmap& image : images)
        ExpectIdle(image);
}

// The order of the checks is part of the expectation. The destination's channels come before the
// masks: where both are wrong, the destination's message is expected. A second mask with two
// channels is reported as differing from the first, not as failing to be monochrome.
INSTANTIATE_TEST_SUITE_P(
    Checks, AddWeightedRefuses,
    testing::Values(
        RefusalCase{"GreyDestination", pfFloat, [](auto&, auto&) {}, "目标位图应该有 3 或 4 个通道"},
        RefusalCase{"GreyAlphaDestinationBeforeMasks", TvkPixelFormat{2, vkpf8BitInt},
                    [](auto&, auto& masks) { masks[0].SetPixelFormat(3, vkpf32BitFloat); },
                    "目标位图应该有 3 或 4 个通道"},
        RefusalCase{"ColourMask", kRgbFloat, [](auto&, auto& masks) { masks[0].SetPixelFormat(3, vkpf32BitFloat); },
                    "蒙版应该是单色的"},
        RefusalCase{"MaskTypeDiffers", kRgbFloat, [](auto&, auto& masks) { masks[1].SetPixelFormat(1, vkpf8BitInt); },
                    "加权位图应该有相同的 pixelformat"},
        RefusalCase{"MaskChannelsDiffer", kRgbFloat,
                    [](auto&, auto& masks) { masks[1].SetPixelFormat(2, vkpf32BitFloat); },
                    "加权位图应该有相同的 pixelformat"},
        RefusalCase{"MaskSizeDiffers", kRgbFloat, [](auto&, auto& masks) { masks[1].SetSize(1, 1); },
                    "蒙版应该有相同的尺寸像位图一样"},
        RefusalCase{"GreyImage", kRgbFloat, [](auto& images, auto&) { images[1].SetPixelFormat(1, vkpf8BitInt); },
                    "位图应该有 3 或 4 个通道"},
        RefusalCase{"FirstEntryBeforeLater", kRgbFloat,
                    [](auto& images, auto& masks) {
                        // Both entries are broken, the first by its image and the second by its
                        // mask size. The first entry's message shows that one entry is checked
                        // completely before the next.
                        images[0].SetPixelFormat(2, vkpf8BitInt);
                        masks[1].SetSize(1, 1);
                    },
                    "位图应该有 3 或 4 个通道"}),
    [](const auto& info) { return std::string(info.param.name); });

struct WeightMapCase
{
    const char* name;
    double value; // the grey float pixel
    float mean;
    float width;
    // Such a density is replaced by exactly 1e-10, which keeps every weight above zero.
    bool floor;   // the density is below 1e-10
};

class WeightMap : public testing::TestWithParam<WeightMapCase>
{
};

// Recomputes the normal density of the channel sum in double precision. For 0.7 with mean 0.5 and
// width 0.2, the sum lies 0.6 from its mean at a sigma of 0.6, which gives exp(-0.5) / (0.6 *
// 2.5066) = 0.403.
TEST_P(WeightMap, IsTheDensityOfTheChannelSum)
{
    const WeightMapCase& c = GetParam();
    TvkMemBitmap image = BitmapFromSamples(kRgbFloat, 1, 1, {c.value, c.value, c.value});
    TvkMemBitmap weights;
    TvkMultiBandBlender::ComputeWeightMap(nullptr, image, weights, c.mean, c.width);
    ASSERT_EQ(weights.GetPixelFormat(), pfFloat);
    ASSERT_EQ(weights.GetWidth(), 1);
    // Mean and width are given per channel but applied to a sum of three, hence the factors of 3.
    // The bound of 0.001 keeps a width of 0 from dividing by zero; the peak is then about 399.
    const double sigma = std::max(3.0 * c.width, 0.001);
    // The value is narrowed first because the pixel holds a float. With a sigma of 0.001 even that
    // small difference matters.
    const double d = 3.0 * static_cast<float>(c.value) - 3.0 * c.mean;
    const double density = std::exp(-d * d / (2 * sigma * sigma)) / (sigma * std::sqrt(2 * std::numbers::pi));
    const double weight = SamplesOf(weights)[0];
    // The replacement value is exact, so it is compared without tolerance.
    if (c.floor)
        EXPECT_EQ(weight, 1e-10f);
    else
        // The sum is taken in single precision, which moves a narrow density by a little.
        EXPECT_NEAR(weight, density, density * 5e-3);
}

// The two zero-width cases bracket the floor. 0.502 is 6 sigma away, with a density of about 6e-6.
// 0.5026 is 7.8 sigma away, with about 2.5e-11, which is below 1e-10.
INSTANTIATE_TEST_SUITE_P(
    Densities, WeightMap,
    testing::Values(WeightMapCase{"AtTheMean", 0.5, 0.5f, 0.2f, false},
                    WeightMapCase{"OneWidthAway", 0.7, 0.5f, 0.2f, false},
                    WeightMapCase{"OtherMean", 0.1, 0.3f, 0.1f, false},
                    WeightMapCase{"ZeroWidthAtTheMean", 0.5, 0.5f, 0.0f, false},
                    WeightMapCase{"ZeroWidthJustInside", 0.502, 0.5f, 0.0f, false},
                    WeightMapCase{"ZeroWidthBeyondTheFloor", 0.5026, 0.5f, 0.0f, true},
                    WeightMapCase{"FarAway", 1.0, 0.0f, 0.05f, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WeightMap, SumsTheColoursOfIntegerImagesNormalised)
{
    // 8-bit channels 255, 0, 0 and 16-bit 0, 65535, 0 both sum to 1.
    for (const TvkPixelFormat format : {pf32bit, kRgba16})
    {
        // One channel at full scale normalises to 1 in either format, so the two formats must give
        // the same weight.
        const double full = format.DataType() == vkpf8BitInt ? 255 : 65535;
        TvkMemBitmap image = BitmapFromSamples(format, 1, 1, {full, 0, 0, 0});
        TvkMemBitmap weights;
        // A mean of 1/3 per channel puts the expected sum at 1, so the result is the peak of the
        // density, 1 / (0.3 * 2.5066) = 1.33. The image's alpha of 0 does not lower it.
        TvkMultiBandBlender::ComputeWeightMap(nullptr, image, weights, 1.0f / 3, 0.1f);
        EXPECT_NEAR(SamplesOf(weights)[0], 1 / (0.3 * std::sqrt(2 * std::numbers::pi)), 1e-4);
    }
}

TEST(WeightMap, RefusesGreyImages)
{
    TvkMemBitmap image = BitmapFromSamples(TvkPixelFormat{2, vkpf8BitInt}, 1, 1, {10, 255});
    TvkMemBitmap weights;
    EXPECT_EQ(MessageOf([&] { TvkMultiBandBlender::ComputeWeightMap(nullptr, image, weights, 0.5f, 0.2f); }),
              "位图应该有 3 或 4 个通道");
}

// A plane range and the number of jobs it should yield. The end is exclusive, and -1 on either
// side leaves that side open.
struct PoolCase
{
    TvkBlendPoolMode mode;
    int first;
    int end;
    int jobs;
};

class BlenderPool : public testing::TestWithParam<PoolCase>
{
};

TEST_P(BlenderPool, CountsItsJobs)
{
    // The vector gets its five planes at once, so the pointers collected below stay valid. The
    // planes can stay empty because the jobs are counted and never run.
    std::vector<TvkBlendPlane> planes(5);
    std::vector<TvkBlendPlane*> list;
    for (TvkBlendPlane& plane : planes)
        list.push_back(&plane);
    TvkBlendPoolTask task;
    task.mode = GetParam().mode;
    task.first = GetParam().first;
    task.end = GetParam().end;
    TvkMultiBandBlenderThreadPool pool(list, task);
    EXPECT_EQ(pool.GetJobCount(), GetParam().jobs);
    EXPECT_EQ(pool.GetPoolName(), "MultibandBlender");
}

// Of five planes, 1 to 3 gives 2 jobs. The mode for both pyramids counts each plane twice, so
// planes 3 and 4 give 4. A range whose end lies before its start gives 0 rather than a negative
// count.
INSTANTIATE_TEST_SUITE_P(Modes, BlenderPool,
                         testing::Values(PoolCase{vkbpImagePyramids, -1, -1, 5}, PoolCase{vkbpWeightPyramids, 1, 3, 2},
                                         PoolCase{vkbpBothPyramids, -1, -1, 10}, PoolCase{vkbpBothPyramids, 3, -1, 4},
                                         PoolCase{vkbpWeightMaps, 2, -1, 3}, PoolCase{vkbpWeightMaps, 4, 2, 0}));

// A smooth test picture: a horizontal and a vertical ramp and their product.
TvkMemBitmap Ramps(int width, int height, const TvkPixelFormat& format)
{
    std::vector<double> samples;
    const double full = format.DataType() == vkpf8BitInt ? 255 : format.DataType() == vkpf16BitInt ? 65535 : 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Both ramps run from exactly 0 to 1, which needs at least two columns and two rows; a
            // size of 1 would divide by zero.
            const double u = static_cast<double>(x) / (width - 1), v = static_cast<double>(y) / (height - 1);
            // Integer formats stay clear of both ends of their scale: 8-bit samples lie between 13
            // and 242, so small errors of a blend show up instead of being clamped away. The
            // fourth value is the alpha and takes the same scaling.
            for (double value : {u, v, u * v, 1.0})
                samples.push_back(std::round(value * full * 0.9 + full * 0.05));
            // A three-channel format has no room for the alpha just added.
            if (format.NumChannels() == 3)
                samples.pop_back();
        }
    return BitmapFromSamples(format, width, height, samples);
}

// A blender over the images with weights and pyramids built by its own operations.
struct BuiltBlender
{
    // The planes point at the caller's bitmaps, so the images must outlive this object and their
    // vector must not grow meanwhile.
    BuiltBlender(std::vector<TvkMemBitmap>& images, TvkPixelDataType levelType, int levelCount)
    {
        for (TvkMemBitmap& image : images)
        {
            blender.planes.push_back(std::make_unique<TvkBlendPlane>());
            blender.planes.back()->image = &image;
        }
        // The weights come first because the weight pyramids are reduced from them; without them
        // the pyramid jobs fail. Mean 0.5 and width 0.2 are the values the flat-plane test counts
        // on.
        blender.ComputeWeights(nullptr, -1, -1, false, false, 0.5f, 0.2f);
        blender.BuildPyramids(nullptr, -1, -1, levelType, levelCount, false, false);
    }
    // Deletes the weights but not the images. The images are elements of the caller's vector, and
    // deleting them here would free memory the vector owns.
    ~BuiltBlender() { blender.DeletePlaneBitmaps(false, true); }
    TvkMultiBandBlender blender;
};

struct BlendRefusal
{
    const char* name;
    // Damages a complete two-plane, two-level blender just before the blend.
    std::function<void(TvkMultiBandBlender&)> change;
    std::string message;
};

class BlendRefuses : public testing::TestWithParam<BlendRefusal>
{
};

// As the spoiling step is the last thing before Blend, the message can be laid to it. The random
// destination must come through byte for byte.
TEST_P(BlendRefuses, WithItsMessage)
{
    std::vector<TvkMemBitmap> images{Ramps(20, 16, pf24bit), Ramps(20, 16, pf24bit)};
    BuiltBlender built(images, vkpf8BitInt, 2);
    GetParam().change(built.blender);
    TvkMemBitmap destination;
    const std::vector<std::uint8_t> before = FillRandomly(destination, 20, 16, pf24bit);
    EXPECT_EQ(MessageOf([&] { built.blender.Blend(nullptr, destination, {}, false, 1e-10f); }), GetParam().message);
    EXPECT_EQ(ReadPixels(destination), before);
}

// Builds the text with the shared formatter, so the cases can compare a failed assertion's whole
// message. Expression, path and number must therefore agree with what the blender passes; moving
// its assertions means changing the cases.
std::string Assertion(const char* expression, int line)
{
    return std::string(FormatAssertionFailure(expression, "components/misc/TvkMultiBandBlender", line).utf8_str());
}

INSTANTIATE_TEST_SUITE_P(
    Checks, BlendRefuses,
    testing::Values(
        BlendRefusal{"NoPlanes",
                     [](TvkMultiBandBlender& blender) {
                         // The weights are reached through the planes, so they are deleted while
                         // the planes are still in the list.
                         blender.DeletePlaneBitmaps(false, true);
                         blender.Clear();
                     },
                     "Pyramid 仍未构造!"},
        BlendRefusal{"OneLevel",
                     [](TvkMultiBandBlender& blender) {
                         for (const auto& plane : blender.planes)
                         {
                             // Both planes are cut down alike, to one band and no reduced weights.
                             // Their counts still agree with each other, so the refusal has to
                             // come from the missing depth.
                             plane->pyramid.Laplacians.resize(1);
                             plane->weightPyramid.Gaussians.clear();
                         }
                     },
                     "Pyramid 仍未构造!"},
        BlendRefusal{"LevelCountsDiffer",
                     [](TvkMultiBandBlender& blender) { blender.planes[1]->pyramid.Laplacians.pop_back(); },
                     "应该有相同的数字等级!"},
        BlendRefusal{"WeightLevelsDiffer",
                     [](TvkMultiBandBlender& blender) { blender.planes[0]->weightPyramid.Gaussians.pop_back(); },
                     "加权位图应该有相同的数字等级!"},
        BlendRefusal{"WeightsMissing",
                     [](TvkMultiBandBlender& blender) {
                         // The weights count as the finest weight level, so removing them is
                         // reported as a wrong number of weight levels.
                         delete blender.planes[1]->weights;
                         // Without this the deletion in the destructor of BuiltBlender would free
                         // the same bitmap twice.
                         blender.planes[1]->weights = nullptr;
                     },
                     "加权位图应该有相同的数字等级!"},
        BlendRefusal{"BandWidthDiffers",
                     [](TvkMultiBandBlender& blender) { blender.planes[1]->pyramid.Laplacians[0].SetSize(19, 16); },
                     Assertion("blendplane->pyramid.Laplacians[0].GetWidth() == destwidth", 82)},
        BlendRefusal{"BandHeightDiffers",
                     [](TvkMultiBandBlender& blender) { blender.planes[0]->pyramid.Laplacians[0].SetSize(20, 15); },
                     Assertion("blendplane->pyramid.Laplacians[0].GetHeight() == destheight", 83)}),
    [](const auto& info) { return std::string(info.param.name); });

struct SinglePlaneCase
{
    const char* name;
    TvkPixelFormat format;
    TvkPixelDataType levelType;
    double tolerance; // in the format's own scale
};

class SinglePlane : public testing::TestWithParam<SinglePlaneCase>
{
};

// With one plane the weighted mean is w * v / w = v whatever the weights are, so collapsing the
// levels has to return the picture up to rounding. The odd size of 37 x 29 makes the levels halve
// unevenly.
TEST_P(SinglePlane, ReproducesTheImage)
{
    const SinglePlaneCase& c = GetParam();
    std::vector<TvkMemBitmap> images{Ramps(37, 29, c.format)};
    BuiltBlender built(images, c.levelType, -1);
    TvkMemBitmap destination;
    destination.SetSizeAndFormat(37, 29, c.format, false);
    built.blender.Blend(nullptr, destination, {}, true, 1e-10f);
    ASSERT_EQ(destination.GetWidth(), 37);
    ASSERT_EQ(destination.GetHeight(), 29);
    const std::vector<double> result = SamplesOf(destination);
    const std::vector<double> expected = SamplesOf(images[0]);
    ASSERT_EQ(result.size(), expected.size());
    double worst = 0;
    // Collects the largest error first, so a failure reports the true worst case and not just the
    // first sample beyond the tolerance.
    for (std::size_t i = 0; i < result.size(); ++i)
        worst = std::max(worst, std::abs(result[i] - expected[i]));
    EXPECT_LE(worst, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SinglePlane,
    // Every level is combined in the destination's format, so byte destinations round every band.
    testing::Values(SinglePlaneCase{"FloatLevels", pf24bit, vkpf32BitFloat, 3},
                    SinglePlaneCase{"ByteLevels", pf24bit, vkpf8BitInt, 3},
                    SinglePlaneCase{"WordLevelsWithAlpha", kRgba16, vkpf16BitInt, 2},
                    SinglePlaneCase{"FloatImage", kRgbFloat, vkpf32BitFloat, 1e-5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MultiBandBlender, FlatPlanesGiveTheirWeightedMean)
{
    // Flat planes have flat levels, so every level and the result are the weighted mean of the
    // two greys, weighted by the density of their channel sums.
    const int w = 24, h = 16;
    // Only the ratio of the two densities counts, so their common factor is left out. The dark sum
    // 60 / 255 = 0.235 lies 1.265 below 1.5, which gives exp(-2.22) = 0.108. The bright sum of
    // 1.506 is so near the mean that its weight is taken as 1.
    const double dark = 3 * 20 / 255.0 - 1.5, darkWeight = std::exp(-dark * dark / (2 * 0.6 * 0.6));
    // This is (0.108 * 20 + 128) / 1.108, about 117.4, well away from the plain mean of 74.
    const double expected = (darkWeight * 20 + 128) / (darkWeight + 1);
    std::vector<TvkMemBitmap> images{BitmapFromSamples(pf24bit, w, h, std::vector<double>(w * h * 3, 20)),
                                     BitmapFromSamples(pf24bit, w, h, std::vector<double>(w * h * 3, 128))};
    BuiltBlender built(images, vkpf8BitInt, -1);
    TvkMemBitmap destination;
    destination.SetSizeAndFormat(w, h, pf24bit, false);
    built.blender.Blend(nullptr, destination, {}, false, 1e-10f);
    // One grey step is allowed, as byte levels round.
    for (double sample : SamplesOf(destination))
        ASSERT_NEAR(sample, expected, 1);
}

// Runs ComputeWeights first on part of the planes and then on the whole list, to see which bitmaps
// it creates, reuses or leaves alone.
TEST(MultiBandBlender, ComputeWeightsMakesMissingWeightsAndKeepsOthers)
{
    std::vector<TvkMemBitmap> images{Ramps(9, 8, pf24bit), Ramps(9, 8, pf24bit)};
    TvkMultiBandBlender blender;
    for (TvkMemBitmap& image : images)
    {
        blender.planes.push_back(std::make_unique<TvkBlendPlane>());
        blender.planes.back()->image = &image;
    }
    // Comes from new because the plane's weights are later deleted through its pointer.
    auto* kept = new TvkMemBitmap();
    blender.planes[1]->weights = kept;
    // The range begins at plane 1, so plane 0 must stay without weights. Plane 1 keeps its bitmap
    // object, which is resized to the image.
    blender.ComputeWeights(nullptr, 1, -1, false, false, 0.5f, 0.2f);
    EXPECT_EQ(blender.planes[0]->weights, nullptr);
    ASSERT_EQ(blender.planes[1]->weights, kept);
    EXPECT_EQ(kept->GetWidth(), 9);
    blender.ComputeWeights(nullptr, -1, -1, false, false, 0.5f, 0.2f);
    ASSERT_NE(blender.planes[0]->weights, nullptr);
    // Frees both weight bitmaps and resets the pointers. The images belong to the local vector and
    // must stay.
    blender.DeletePlaneBitmaps(false, true);
    for (const auto& plane : blender.planes)
    {
        EXPECT_EQ(plane->weights, nullptr);
        EXPECT_NE(plane->image, nullptr);
    }
}

TEST(MultiBandBlender, DeletePlaneBitmapsDeletesHandedOverImages)
{
    TvkMultiBandBlender blender;
    blender.planes.push_back(std::make_unique<TvkBlendPlane>());
    // The image is a heap copy here because the first flag makes the blender delete it; the
    // address of a local bitmap would not do.
    blender.planes[0]->image = new TvkMemBitmap(Ramps(9, 8, pf24bit));
    blender.planes[0]->weights = new TvkMemBitmap();
    // The two flags work separately: this call removes the image and must leave the weights.
    blender.DeletePlaneBitmaps(true, false);
    EXPECT_EQ(blender.planes[0]->image, nullptr);
    ASSERT_NE(blender.planes[0]->weights, nullptr);
    // The image pointer is already null by now, so deleting again must cope with that.
    blender.DeletePlaneBitmaps(true, true);
    EXPECT_EQ(blender.planes[0]->weights, nullptr);
}

TEST(MultiBandBlender, AWeightPyramidBeforeItsWeightsIsAJobFailure)
{
    std::vector<TvkMemBitmap> images{Ramps(9, 8, pf24bit)};
    TvkMultiBandBlender blender;
    blender.planes.push_back(std::make_unique<TvkBlendPlane>());
    blender.planes[0]->image = &images[0];
    // The plane has an image but no weights, as ComputeWeights was never called. The failure
    // arises in a pool job and must still reach the caller as an exception.
    const std::string message = MessageOf([&] { blender.BuildWeightPyramids(nullptr, -1, -1, -1, false, false); });
    // Searches for the condition alone, since the message carries more text around it.
    EXPECT_NE(message.find("plane.weights != nullptr"), std::string::npos) << message;
}
}
