// Float arithmetic and luminance: the documented cases, refusals and numpy float32 models.
#include "BitmapOpsOracle.h"
#include "BitmapFromSamples.h"
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace bitmaptest;
using namespace linetest;

// Runs each operation in place and into a new bitmap. Codes 0 to 4 add, multiply, raise to a
// power, take the minimum and take the square root; a higher code changes nothing. Only colour
// channels are computed, so the 7 in the alpha of the minimum case stays above the limit of 1.
TEST(FloatArithmetic, DocumentedCases)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* name;
        TvkPixelFormat format;
        int code;
        double value;
        std::vector<double> samples, expected;
    } cases[] = {
        {"add", kRGB32F, 0, 0.25, {1, -2, 0.5}, {1.25, -1.75, 0.75}},
        {"multiply keeps alpha", kRGBA32F, 1, 3, {1, 2, 0.5, 0.5}, {3, 6, 1.5, 0.5}},
        {"square", kGreyA32F, 2, 2.0, {1.1f, 0.7}, {1.1f * 1.1f, 0.7}},
        {"power", kMono32F, 2, 0.5, {0.25}, {0.5}},
        {"minimum clamps, NaN stays", kRGBA32F, 3, 1.0, {2, 0.5, nan, 7}, {1, 0.5, nan, 7}},
        {"square root ignores the value", kRGB32F, 4, 99, {4, 2.25, 0}, {2, 1.5, 0}},
        {"unknown code", kRGB32F, 5, 3, {4, 2.25, 0}, {4, 2.25, 0}},
    };
    for (const auto& c : cases)
        for (bool inPlace : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (inPlace ? ", in place" : ""));
            TvkMemBitmap bitmap = BitmapFromSamples(c.format, 1, 1, c.samples);
            TvkMemBitmap result = bitmap.ApplyArithmetic(c.code, c.value, inPlace);
            // In place the call returns a bitmap equal to the one it was called on; otherwise the
            // result must differ from it.
            EXPECT_EQ(result != bitmap, !inPlace);
            ASSERT_EQ(result.GetPixelFormat(), c.format);
            auto expected = c.expected;
            if (!inPlace && c.format.HasAlpha())
                expected.back() = 0; // a new bitmap's alpha is not written
            // Codes above 4 match no operation, so a new bitmap keeps the zeros it starts with,
            // while in place the old samples remain.
            if (!inPlace && c.code > 4)
                expected.assign(expected.size(), 0); // nor are its rows by an unknown operation
            const auto values = Unpack(c.format, ReadPixels(result));
            for (std::size_t i = 0; i < values.size(); ++i)
                if (std::isnan(expected[i]))
                    EXPECT_TRUE(std::isnan(values[i])) << i;
                else
                    EXPECT_FLOAT_EQ(values[i], expected[i]) << i;
            if (!inPlace)
            {
                // The bitmap itself keeps its samples.
                const auto kept = Unpack(c.format, ReadPixels(bitmap));
                // The table holds doubles but the bitmap stores floats. 0.7 changes when it is
                // narrowed, so the comparison narrows it as well.
                for (std::size_t i = 0; i < kept.size(); ++i)
                    EXPECT_TRUE(kept[i] == static_cast<float>(c.samples[i]) || std::isnan(c.samples[i])) << i;
            }
            ExpectIdle(bitmap);
            ExpectIdle(result);
        }
}

// Calls in place, where a late refusal could already have damaged the samples; the bytes are
// therefore compared with those from before.
TEST(FloatArithmetic, OnlyFloatBitmapsAreAccepted)
{
    for (const TvkPixelFormat& format : {kRGB8, kGreyA16})
    {
        TvkMemBitmap bitmap;
        const auto before = FillRandomly(bitmap, 3, 2, format);
        EXPECT_EQ(MessageOf([&] { bitmap.ApplyArithmetic(0, 1, true); }), "PixelFormat 应该是 32 bit 浮点型!");
        EXPECT_EQ(ReadPixels(bitmap), before);
        ExpectIdle(bitmap);
    }
}

TEST(FloatArithmetic, AgreesWithNumpy)
{
    ORVEX_NEED_SCIPY();
    opsoracle::Dump dump;
    const struct
    {
        // The addend 1e-9 is lost next to a float near 1, whose neighbours are about 1e-7 away, so
        // the model must round to float exactly as the code does.
        int code;
        double value;
    } operations[] = {{0, -0.3}, {0, 1e-9}, {1, 1.7}, {1, 1.0 / 3}, {2, 2.0}, {2, 2.2}, {2, -0.5}, {3, 0.4}, {4, 0}};
    int start = 50;
    for (const auto& operation : operations)
        for (const TvkPixelFormat& format : {kRGBA32F, kMono32F})
        {
            TvkMemBitmap source;
            // The start value moves on with each bitmap, so every pairing of operation and format
            // works on its own random samples.
            FillRandomly(source, 29, 13, format, start++);
            TvkMemBitmap result = source.ApplyArithmetic(operation.code, operation.value, false);
            dump.Record(opsoracle::Kind::Arithmetic, {double(operation.code), operation.value}, {&source, &result});
        }
    dump.Check("arithmetic");
}

// The three weights add up to 1, so a grey value keeps its level: 51 / 255 and 13107 / 65535 both
// give 0.2. The alpha samples 0 and 9 must have no influence.
TEST(Luminance, GreySourcesWeighTheirOneValueThrice)
{
    for (const TvkPixelFormat& format : {kGrey8, kGreyA16})
    {
        SCOPED_TRACE(FormatName(format));
        TvkMemBitmap source = BitmapFromSamples(format, 2, 1, format.HasAlpha() ? std::vector<double>{65535, 0, 13107, 9}
                                                                          : std::vector<double>{255, 51});
        TvkMemBitmap luminance;
        // The 5 x 5 size is there to be replaced; exactly two values afterwards show that the size
        // came from the source.
        luminance.SetSizeAndFormat(5, 5, kMono32F, false);
        luminance.CreateLuminanceFrom(source, 0.27, 0.67, 0.06);
        const auto values = Unpack(kMono32F, ReadPixels(luminance));
        ASSERT_EQ(values.size(), 2u);
        EXPECT_FLOAT_EQ(values[0], 1.0f);
        EXPECT_FLOAT_EQ(values[1], 0.2f);
        ExpectIdle(source);
        ExpectIdle(luminance);
    }
}

// The weights need not add up to 1. With 0.5, 0.9 and 0.1 a white pixel reaches 1.5 times full
// scale and must stop at 255, and the weight of -0.4 can push a sum below 0, which must become 0
// in the 16-bit target.
TEST(Luminance, AgreesWithNumpyAndSaturatesIntegers)
{
    ORVEX_NEED_SCIPY();
    opsoracle::Dump dump;
    const struct
    {
        TvkPixelFormat from, to;
        double w0, w1, w2;
    } cases[] = {
        {kRGBA16, kMono32F, 0.27, 0.67, 0.06}, {kRGB8, kRGB8, 0.5, 0.9, 0.1}, {kRGB32F, kGrey16, -0.4, 0.2, 1.5},
        {kGreyA8, kMono32F, 0.27, 0.67, 0.06}, {kRGBA32F, kRGBA8, 0.3, 0.3, 0.3},
    };
    int start = 70;
    for (const auto& c : cases)
    {
        TvkMemBitmap source, luminance;
        FillRandomly(source, 31, 9, c.from, start++);
        // The format set here is kept and decides how the result is stored, whereas the 1 x 1 size
        // gives way to that of the source.
        luminance.SetSizeAndFormat(1, 1, c.to, false);
        luminance.CreateLuminanceFrom(source, c.w0, c.w1, c.w2);
        ASSERT_EQ(luminance.GetPixelFormat(), c.to);
        dump.Record(opsoracle::Kind::Luminance, {c.w0, c.w1, c.w2}, {&source, &luminance});
    }
    dump.Check("luminance");
}

// Source and target with one record would mean reading samples from the memory that is being
// resized and written, so the call refuses and must leave the record released.
TEST(Luminance, SharingTheSourceRecordIsRefused)
{
    TvkMemBitmap bitmap;
    FillRandomly(bitmap, 3, 3, kRGB32F);
    TvkMemBitmap sharing(bitmap);
    EXPECT_NE(MessageOf([&] { bitmap.CreateLuminanceFrom(sharing, 1, 0, 0); }), "");
    ExpectIdle(bitmap);
}
}
