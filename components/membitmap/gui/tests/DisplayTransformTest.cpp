// The viewer's display transform without a window: when it applies, the order of its curves
// per pixel and per bitmap, contrast colours and dark pixels.
#include "TvkDisplayTransform.h"
#include "TvkMemBitmap.h"

#include <wx/gdicmn.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// Samples f at count evenly spaced places from 0 to 1, both ends included: a count of 5 gives 0,
// 0.25, 0.5, 0.75 and 1. The step divides by count - 1, so count must be at least 2.
TorxCurvePtr Curve(double (*f)(double), int count = 4097)
{
    TorxCurvePtr curve = NewSharedCurve();
    curve->Resize(count);
    for (int i = 0; i < count; ++i)
        curve->GetValues()[i] = static_cast<float>(f(i / double(count - 1)));
    return curve;
}

double Square(double v)
{
    return v * v;
}

double Root(double v)
{
    return std::sqrt(v);
}

// The viewer's inverse curve turns display values into linear ones (v²), its response curve
// back (√v).
TvkDisplaySettings SquareAndRoot()
{
    TvkDisplaySettings settings;
    settings.inverseCurve = Curve(Square);
    settings.responseCurve = Curve(Root);
    return settings;
}

// Five grey pixels of 0, 0.2, 0.4, 0.6 and 0.8; as bytes 0, 51, 102, 153 and 204. Every type but
// the float one is written byte by byte, so the callers pass only the 8-bit and the float type.
TvkMemBitmap GreyRamp(TvkPixelDataType type)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(5, 1, 3, type, false);
    bitmap.BeginWrite();
    for (int x = 0; x < 5; ++x)
        for (int c = 0; c < 3; ++c)
        {
            const float v = x * 0.2f;
            if (type == vkpf32BitFloat)
                reinterpret_cast<float*>(bitmap.GetLine(0))[x * 3 + c] = v;
            else
                bitmap.GetLine(0)[x * 3 + c] = static_cast<std::uint8_t>(std::lround(v * 255));
        }
    bitmap.EndWrite();
    return bitmap;
}
}

TEST(DisplayTransform, AppliesOnlyWhenItCanChangePixels)
{
    TvkDisplaySettings settings;
    settings.red = 2;
    EXPECT_FALSE(settings.NeedsTransform()) << "multipliers without curves change nothing";
    settings = SquareAndRoot();
    EXPECT_FALSE(settings.NeedsTransform()) << "curves alone cancel";
    settings.linearData = true;
    EXPECT_TRUE(settings.NeedsTransform()) << "linear data is always put through the response curve";
    settings.linearData = false;
    // NaN is unequal to 1 like any changed multiplier, so with the curves present it has to count
    // as a change.
    settings.blue = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(settings.NeedsTransform());
}

TEST(DisplayTransform, InverseCurveFirstResponseCurveLast)
{
    TvkDisplaySettings settings = SquareAndRoot();
    settings.red = 2;
    const TvkPhotometricTransform transform = settings.MakeTransform();
    float rgb[3] = {0.5f, 0.5f, 0.5f};
    DisplayPixel(transform, rgb);
    // √(2 x 0.25) = √2 x 0.5; swapped curves would give 4 x 0.5 clamped.
    EXPECT_NEAR(rgb[0], std::sqrt(2.0) * 0.5, 2e-3);
    // Green keeps its multiplier of 1, so 0.5² = 0.25 goes back through the root to 0.5; red's
    // factor must not reach it.
    EXPECT_NEAR(rgb[1], 0.5, 2e-3);

    TvkMemBitmap source = GreyRamp(vkpf8BitInt);
    const TvkMemBitmap shown = MakeDisplayBitmap(source, settings);
    ASSERT_EQ(shown.GetPixelFormat().DataType(), vkpf8BitInt);
    TvkMemBitmap reading = shown;
    reading.BeginRead();
    for (int x = 0; x < 5; ++x)
    {
        // The expected values start from the stored byte. Pixel 3 is 153, or 0.6, and red shows √2
        // x 0.6 x 255 = 216; pixel 4 would reach 1.13 and is held at 255.
        const double v = std::lround(x * 0.2 * 255) / 255.0;
        EXPECT_NEAR(reading.GetLine(0)[x * 3], std::min(1.0, std::sqrt(2.0) * v) * 255, 2.0) << x;
        EXPECT_NEAR(reading.GetLine(0)[x * 3 + 1], v * 255, 2.0) << x;
    }
    reading.EndRead();
}

TEST(DisplayTransform, LinearDataSkipsTheInverseCurve)
{
    TvkDisplaySettings settings = SquareAndRoot();
    // With linear data 0.25 goes straight to the root and gives 0.5; squared first, it would come
    // back as 0.25.
    settings.linearData = true;
    float rgb[3] = {0.25f, 0.25f, 0.25f};
    DisplayPixel(settings.MakeTransform(), rgb);
    EXPECT_NEAR(rgb[0], 0.5, 1e-3);
}

TEST(DisplayTransform, LookupsClampAndTreatNaNAsZero)
{
    TvkDisplaySettings settings;
    settings.responseCurve = Curve(Root, 5);
    settings.linearData = true;
    // The curve ends at 0 and 1, so 7 reads the last entry and -3 the first one. NaN has no place
    // on the curve and must not become an index; it reads as 0.
    float rgb[3] = {std::numeric_limits<float>::quiet_NaN(), 7.0f, -3.0f};
    DisplayPixel(settings.MakeTransform(), rgb);
    EXPECT_EQ(rgb[0], 0.0f);
    EXPECT_EQ(rgb[1], 1.0f);
    EXPECT_EQ(rgb[2], 0.0f);
}

TEST(DisplayTransform, OtherDataTypesAreShownAsEightBit)
{
    TvkMemBitmap source = GreyRamp(vkpf32BitFloat);
    // Default settings carry no curves, so this is a pure change of type: float samples still come
    // out as bytes.
    const TvkMemBitmap shown = MakeDisplayBitmap(source, TvkDisplaySettings());
    EXPECT_EQ(shown.GetPixelFormat().DataType(), vkpf8BitInt);
    EXPECT_EQ(shown.GetPixelFormat().NumChannels(), 3);
    TvkMemBitmap eight = GreyRamp(vkpf8BitInt);
    EXPECT_FALSE(MakeDisplayBitmap(eight, TvkDisplaySettings()) != eight) << "8-bit samples are shared";
}

TEST(DisplayTransform, ContrastColours)
{
    // For greys the switch lies between 80 and 100. Pure green and pure red have the same average
    // but get opposite answers, so green weighs more than red.
    struct Case
    {
        wxColour colour;
        wxColour expected;
    } cases[] = {{{100, 100, 100}, *wxBLACK},
                 {{80, 80, 80}, *wxWHITE},
                 {{0, 255, 0}, *wxBLACK},
                 {{255, 0, 0}, *wxWHITE},
                 {{120, 40, 120}, *wxWHITE}};
    for (const Case& test : cases)
        EXPECT_EQ(ContrastColour(test.colour), test.expected) << test.colour.GetAsString().utf8_str().data();
}

TEST(DisplayTransform, DarkPixels)
{
    // The numbers beside the cases are 3.5 times the grey value, as in 0.3 x 3.5 = 1.05; the limit
    // lies between 1.155 and 1.19. Alpha has its own limit: black at 0.29 is not dark, at 0.3 it
    // is.
    const TvkPhotometricTransform identity = TvkDisplaySettings().MakeTransform();
    struct Case
    {
        float rgba[4];
        bool dark;
    } cases[] = {
        {{0.3f, 0.3f, 0.3f, 1}, true},     // 1.05
        {{0.34f, 0.34f, 0.34f, 1}, false}, // 1.19
        {{0.33f, 0.33f, 0.33f, 1}, true},  // 1.155
        {{0.0f, 0.0f, 0.0f, 0.29f}, false},
        {{0.0f, 0.0f, 0.0f, 0.3f}, true},
    };
    for (const Case& test : cases)
        EXPECT_EQ(IsDarkPixel(test.rgba, identity), test.dark) << test.rgba[0] << " " << test.rgba[3];
    TvkDisplaySettings brighter;
    // Grey 0.3 scores 1.05 with plain multipliers, and doubling green alone lifts it over the
    // limit. The multiplier counts here without any curve, although NeedsTransform answers false
    // for such settings.
    brighter.green = 2;
    const float grey[4] = {0.3f, 0.3f, 0.3f, 1};
    EXPECT_FALSE(IsDarkPixel(grey, brighter.MakeTransform())) << "the multipliers count";
}

TEST(DisplayTransform, PixelValuesOfEveryFormat)
{
    TvkMemBitmap grey16;
    grey16.SetSizeAndFormat(2, 1, 2, vkpf16BitInt, false);
    grey16.BeginWrite();
    // Two channels mean grey and alpha, so pixel 1 starts at sample 2: grey is 65535 and alpha 0.
    // The grey value has to be repeated in red, green and blue.
    reinterpret_cast<std::uint16_t*>(grey16.GetLine(0))[2] = 65535;
    reinterpret_cast<std::uint16_t*>(grey16.GetLine(0))[3] = 0;
    float rgba[4];
    ReadPixelValues(grey16.GetLine(0), 1, grey16.GetPixelFormat(), rgba);
    grey16.EndWrite();
    EXPECT_EQ(rgba[0], 1.0f);
    EXPECT_EQ(rgba[2], 1.0f);
    EXPECT_EQ(rgba[3], 0.0f);
    TvkMemBitmap rgb = GreyRamp(vkpf8BitInt);
    rgb.BeginRead();
    // Pixel 4 of the ramp is the byte 204. The format has no alpha channel, so the fourth value is
    // filled in as 1, opaque.
    ReadPixelValues(rgb.GetLine(0), 4, rgb.GetPixelFormat(), rgba);
    rgb.EndRead();
    EXPECT_FLOAT_EQ(rgba[1], 204 / 255.0f);
    EXPECT_EQ(rgba[3], 1.0f);
}
