// Every 8- and 16-bit value through the integer conversions and the alpha options, both routes, all variants.
#include "LineConversionSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace linetest;

// Pixel v has every channel equal to v, for v = 0 .. levels - 1.
std::vector<double> Ramp(int channels, int levels)
{
    // The samples are interleaved by pixel: two channels and three levels give 0 0 1 1 2 2.
    std::vector<double> samples;
    for (int v = 0; v < levels; ++v)
        samples.insert(samples.end(), channels, v);
    return samples;
}

// The route is the test parameter, so each test below runs once per route and goes through that
// route's variants itself.
class ConvertLineExhaustive : public testing::TestWithParam<Route>
{
protected:
    // Converts in every variant of the route and checks each result against the expectation.
    void ExpectEveryVariant(const TvkPixelFormat& src, const TvkPixelFormat& dst, const std::vector<double>& source,
                            const std::vector<double>& expected, bool premultiply = false, bool unpremultiply = false)
    {
        // The source must hold whole pixels, and the expectation the same number of pixels in the
        // destination's channel count.
        const int count = static_cast<int>(source.size()) / src.NumChannels();
        // The comparison is on packed bytes and does not depend on the variant, so the expectation
        // is packed once.
        const auto expectedBytes = Pack(dst, expected);
        for (const Variant& variant : VariantsOf(GetParam()))
        {
            const auto actual = ConvertWith(GetParam(), variant, Pack(src, source), src, dst, count, premultiply,
                                            unpremultiply);
            EXPECT_EQ(actual, expectedBytes) << FormatName(src) << " -> " << FormatName(dst) << ", "
                                             << variant.Name();
        }
    }
};

// The factor maps both ends of the range exactly: 0 stays 0, 255 becomes 65535, and 128 becomes
// 32896.
TEST_P(ConvertLineExhaustive, EightBitToSixteenBitIsTimes257)
{
    for (int channels = 1; channels <= 4; ++channels)
    {
        std::vector<double> expected = Ramp(channels, 256);
        for (double& sample : expected)
            sample *= 257;
        ExpectEveryVariant({channels, vkpf8BitInt}, {channels, vkpf16BitInt}, Ramp(channels, 256), expected);
    }
}

TEST_P(ConvertLineExhaustive, SixteenBitToEightBitRoundsTheQuotientBy257)
{
    for (int channels = 1; channels <= 4; ++channels)
    {
        std::vector<double> expected = Ramp(channels, 65536);
        // v / 257 is never halfway between integers, so rounding is (v + 128) / 257 truncated:
        // 128 gives 0, 129 gives 1, 65535 gives 255.
        for (double& sample : expected)
            sample = (static_cast<int>(sample) + 128) / 257;
        ExpectEveryVariant({channels, vkpf16BitInt}, {channels, vkpf8BitInt}, Ramp(channels, 65536), expected);
    }
}

// Both conversions run without alpha options. Formats without alpha get an opaque one on the way
// to RGBA float, so flattening on the way back leaves their colour alone. The result must equal
// the input bit for bit.
TEST_P(ConvertLineExhaustive, IntegerValuesSurviveRoundTripThroughFloat)
{
    for (TvkPixelDataType type : {vkpf8BitInt, vkpf16BitInt})
        for (int channels = 1; channels <= 4; ++channels)
        {
            const TvkPixelFormat format{channels, type};
            const auto ramp = Ramp(channels, type == vkpf8BitInt ? 256 : 65536);
            const int count = static_cast<int>(ramp.size()) / channels;
            for (const Variant& variant : VariantsOf(GetParam()))
            {
                const auto asFloat = ConvertWith(GetParam(), variant, Pack(format, ramp), format, kRGBA32F, count,
                                                 false, false);
                const auto back =
                    ConvertWith(GetParam(), variant, asFloat, kRGBA32F, format, count, false, false);
                EXPECT_EQ(back, Pack(format, ramp)) << FormatName(format) << ", " << variant.Name();
            }
        }
}

// Colour that changes with alpha, so that every alpha meets different colour values.
std::vector<double> EveryAlpha16()
{
    // A pixel's index equals its alpha, which the test below relies on. The XOR only reorders
    // 0..65535, so red meets each value once; green falls as alpha rises and blue stays fixed.
    std::vector<double> samples;
    for (int alpha = 0; alpha < 65536; ++alpha)
        samples.insert(samples.end(), {static_cast<double>(alpha ^ 0x5A5A), static_cast<double>(65535 - alpha),
                                       32768.0, static_cast<double>(alpha)});
    return samples;
}

TEST_P(ConvertLineExhaustive, Every16BitAlphaPremultipliesAndUnpremultiplies)
{
    const auto source = EveryAlpha16();
    const int count = 65536;
    // The expected values are computed in single precision with a multiplication by this
    // reciprocal. Dividing by 65535, or working in double, could differ in the last bit and break
    // the exact comparison below.
    const float scale = 1.0f / 65535.0f;
    for (const Variant& variant : VariantsOf(GetParam()))
    {
        const auto premultiplied =
            ConvertWith(GetParam(), variant, Pack(kRGBA16, source), kRGBA16, kRGBA32F, count, true, false);
        const auto floats = Unpack(kRGBA32F, premultiplied);
        for (int pixel = 0; pixel < count; ++pixel)
        {
            // The index stands in for the alpha sample, as the source is built in that order.
            const float alpha = static_cast<float>(pixel) * scale;
            for (int channel = 0; channel < 3; ++channel)
            {
                const float colour = static_cast<float>(source[4 * pixel + channel]) * scale;
                // Only 65535 counts as opaque; 65534 is 0.9999847.
                const float expected = pixel == 65535 ? colour : colour * alpha;
                // An assertion rather than an expectation: it ends the test at the first wrong
                // sample instead of reporting up to 196608 of them per variant.
                ASSERT_EQ(static_cast<float>(floats[4 * pixel + channel]), expected)
                    << "alpha " << pixel << " channel " << channel << ", " << variant.Name();
            }
        }

        // Back to straight colour: every alpha above 0 restores the colour; alpha 0 lost it.
        const auto restored =
            ConvertWith(GetParam(), variant, premultiplied, kRGBA32F, kRGBA16, count, false, true);
        // Float keeps relative precision, so even a colour multiplied by alpha 1 of 65535 returns
        // to its exact 16-bit value after the division and rounding.
        std::vector<double> expected = source;
        // The first four samples are the pixel with alpha 0. Its colour was multiplied by 0, and
        // unpremultiplying leaves the colour as it is at alpha 0, so it stays black.
        std::fill(expected.begin(), expected.begin() + 4, 0.0);
        EXPECT_EQ(restored, Pack(kRGBA16, expected)) << variant.Name();
    }
}

// The name generator labels each instance by its route. Names within a suite have to be unique,
// which holds with one instance per route.
INSTANTIATE_TEST_SUITE_P(Routes, ConvertLineExhaustive, testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(RouteName(info.param)); });
}
