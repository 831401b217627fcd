// Copies, conversions, kept contents, rescaling and rotation: the documented cases, refusals and size rules.
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{
using namespace bitmaptest;
using namespace linetest;

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    // Taking int lets the tests write plain literals. The narrowing keeps only the low 8 bits, so
    // values should stay within 0 to 255.
    return std::vector<std::uint8_t>(values.begin(), values.end());
}

template <class T>
std::vector<std::uint8_t> BytesOf(std::initializer_list<T> values)
{
    // The values are laid out in the machine's byte order, as they are in a bitmap's memory, so T
    // must be a plain numeric type.
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// A one-pixel bitmap of the format holding the bytes.
void SetOnePixel(TvkMemBitmap& bitmap, const TvkPixelFormat& format, const std::vector<std::uint8_t>& bytes)
{
    // The old contents are not kept, and the bytes must make up one whole pixel of the format.
    bitmap.SetSizeAndFormat(1, 1, format, false);
    WritePixels(bitmap, bytes);
}

TEST(MemBitmapCopy, ConversionRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected values can be worked out by hand. Grey is the plain mean of the channels: 255,
    // 255, 0 gives 510 / 765, and 65535, 0, 0 gives 21845. Grey 0.5 becomes 127.5 and rounds up to
    // 128. A byte widens to 16 bits by 257, so 100 gives 25700. NaN ends as 0 in integer formats,
    // while float to float keeps values outside 0 to 1.
    const struct
    {
        const char* name;
        TvkPixelFormat from, to;
        std::vector<std::uint8_t> source, expected;
    } cases[] = {
        {"byte colour adds alpha", pf24bit, pf32bit, Bytes({10, 20, 30}), Bytes({10, 20, 30, 255})},
        {"byte colour drops alpha", pf32bit, pf24bit, Bytes({10, 20, 30, 0}), Bytes({10, 20, 30})},
        {"byte colour to grey float", pf24bit, pfFloat, Bytes({255, 255, 0}), BytesOf<float>({510.0f / 765.0f})},
        {"grey float to byte colour", pfFloat, pf24bit, BytesOf<float>({0.5f}), Bytes({128, 128, 128})},
        {"grey float saturates", pfFloat, pf32bit, BytesOf<float>({1.5f}), Bytes({255, 255, 255, 255})},
        {"grey float below zero", pfFloat, pf24bit, BytesOf<float>({-0.1f}), Bytes({0, 0, 0})},
        {"grey float NaN", pfFloat, pf24bit, BytesOf<float>({nan}), Bytes({0, 0, 0})},
        // 65535 / 65535 x 32768 / 65535 = 0.500008: flattened onto black, then 128.
        {"alpha flattens colour", kRGBA16, pf24bit, BytesOf<std::uint16_t>({65535, 0, 0, 32768}), Bytes({128, 0, 0})},
        {"grey into colour", kGrey8, kRGB16, Bytes({100}), BytesOf<std::uint16_t>({25700, 25700, 25700})},
        {"colour into grey is the mean", pf24bit, kGrey16, Bytes({255, 0, 0}), BytesOf<std::uint16_t>({21845})},
        {"NaN into integers", kRGBA32F, kGreyA16, BytesOf<float>({nan, nan, nan, nan}),
         BytesOf<std::uint16_t>({0, 0})},
        {"floats are not clamped", kRGBA32F, kRGB32F, BytesOf<float>({2.0f, -1.0f, 0.5f, 1.0f}),
         BytesOf<float>({2.0f, -1.0f, 0.5f})},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap source, target;
        SetOnePixel(source, c.from, c.source);
        // The wanted format is set first, because CopyFrom with true converts into the target's
        // format.
        target.SetPixelFormat(c.to.NumChannels(), c.to.DataType());
        target.CopyFrom(source, true);
        EXPECT_EQ(target.GetPixelFormat(), c.to) << c.name;
        EXPECT_EQ(PixelAt(target, 0, 0), c.expected) << c.name;
        // The same rule converts in place.
        source.ConvertPixelFormat(c.to.NumChannels(), c.to.DataType());
        // This comes after the copy because converting in place replaces the source pixel that the
        // copy needed.
        EXPECT_EQ(PixelAt(source, 0, 0), c.expected) << c.name;
    }
}

TEST(MemBitmapCopy, ConvertingGetsTheFilePropertiesOfANewRecord)
{
    TvkMemBitmap bitmap;
    SetOnePixel(bitmap, pf24bit, Bytes({255, 255, 0}));
    // The value differs from the 300 expected below, so a resolution carried over from the old
    // record would be noticed. The profile is set for the same reason.
    bitmap.GetRecord().m_XResolution = 72;
    const std::uint8_t icc[] = {1, 2, 3};
    bitmap.GetRecord().m_ICCProfile.SetData(icc, 3);
    bitmap.ConvertPixelFormat(1, vkpf32BitFloat);
    EXPECT_EQ(PixelAt(bitmap, 0, 0), BytesOf<float>({510.0f / 765.0f}));
    EXPECT_EQ(bitmap.GetRecord().m_XResolution, 300);
    EXPECT_FALSE(bitmap.GetRecord().m_ICCProfile.HasData());
}

TEST(MemBitmapCopy, KeptContentsSitTopLeftAndNewAreaIsTransparentBlack)
{
    TvkMemBitmap bitmap;
    // The returned bytes are the reference for what must survive the growth.
    const auto pixels = FillRandomly(bitmap, 100, 100, pf32bit);
    bitmap.SetSizeAndFormat(150, 120, pf32bit, true);
    const auto grown = ReadPixels(bitmap);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 150; ++x)
        {
            // The grown bitmap has 150 pixels to a row and the saved bytes 100, so one pixel lies
            // at two different offsets: pixel (99, 99) is at byte 59796 here and at 39996 in the
            // original.
            const std::uint8_t* pixel = grown.data() + (y * 150 + x) * 4;
            const std::vector<std::uint8_t> got(pixel, pixel + 4);
            if (x < 100 && y < 100)
                ASSERT_EQ(got, std::vector<std::uint8_t>(pixels.begin() + (y * 100 + x) * 4,
                                                         pixels.begin() + (y * 100 + x) * 4 + 4));
            else
                ASSERT_EQ(got, Bytes({0, 0, 0, 0})) << x << ", " << y;
        }
    TvkMemBitmap empty;
    // The bitmap already has the format but no pixels, so there is nothing to keep. In that case
    // the new area is opaque black, with alpha 255, unlike the transparent area beside kept
    // contents above.
    empty.SetPixelFormat(4, vkpf8BitInt);
    empty.SetSizeAndFormat(10, 10, pf32bit, true);
    EXPECT_EQ(PixelAt(empty, 9, 9), Bytes({0, 0, 0, 255}));
    EXPECT_EQ(PixelAt(empty, 0, 0), Bytes({0, 0, 0, 255}));
}

TEST(MemBitmapCopy, RectanglesBeyondTheSourceGetTheFillColour)
{
    TvkMemBitmap source;
    const auto pixels = FillRandomly(source, 10, 10, pf32bit);
    TvkMemBitmap partly;
    // Starting at -2 with a size of 14 puts a border two pixels wide around the 10 x 10 source.
    partly.CopyRectFrom(source, TvkRect{-2, -2, 14, 14}, 65280, false);
    ASSERT_EQ(partly.GetWidth(), 14);
    const auto copied = ReadPixels(partly);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x)
        {
            const std::vector<std::uint8_t> got(copied.begin() + (y * 14 + x) * 4, copied.begin() + (y * 14 + x) * 4 + 4);
            // Target pixel (x, y) shows source pixel (x - 2, y - 2), so 2 to 11 is inside in both
            // directions. The border takes the fill colour with alpha 0.
            const bool inside = x >= 2 && x < 12 && y >= 2 && y < 12;
            const auto at = pixels.begin() + ((y - 2) * 10 + (x - 2)) * 4;
            ASSERT_EQ(got, inside ? std::vector<std::uint8_t>(at, at + 4) : Bytes({0, 255, 0, 0})) << x << ", " << y;
        }
    TvkMemBitmap outside;
    // A rectangle that misses the source entirely gives the same colour with alpha 255, not the 0
    // of the border above.
    outside.CopyRectFrom(source, TvkRect{20, 20, 5, 5}, 65280, false);
    EXPECT_EQ(ReadPixels(outside).size(), 100u);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(PixelAt(outside, i % 5, i / 5), Bytes({0, 255, 0, 255}));
    // The short form copies the source's format and fills with black.
    TvkMemBitmap inner;
    // A different format is set first, so the check below proves that the source's format replaces
    // it.
    inner.SetPixelFormat(1, vkpf8BitInt);
    inner.CopyRectFrom(source, 3, 4, 2, 1);
    EXPECT_EQ(inner.GetPixelFormat(), pf32bit);
    // The cut starts at (3, 4), so its pixel (1, 0) is source pixel (4, 4), at byte 176 of the
    // saved pixels.
    EXPECT_EQ(PixelAt(inner, 1, 0), std::vector<std::uint8_t>(pixels.begin() + (4 * 10 + 4) * 4,
                                                             pixels.begin() + (4 * 10 + 4) * 4 + 4));
    // The whole message is compared, so a change to its wording or to this file's encoding makes
    // the check fail. The same holds for the other messages compared with EXPECT_EQ.
    EXPECT_EQ(MessageOf([&] { inner.CopyRectFrom(source, TvkRect{0, 0, -1, 3}, 0, false); }), "位图尺寸不能为负数!");
    ExpectIdle(inner);
    ExpectIdle(source);
}

TEST(MemBitmapCopy, CopyPixelsFromCopiesBytesAndProperties)
{
    TvkMemBitmap source;
    const auto pixels = FillRandomly(source, 7, 5, kRGBA32F);
    source.GetRecord().m_JpegQuality = 33;
    TvkMemBitmap target;
    // The target starts with a value of its own, to show that the copy replaces the properties as
    // well as the pixels.
    target.GetRecord().m_XResolution = 50;
    target.CopyPixelsFrom(&source);
    EXPECT_EQ(target.GetPixelFormat(), kRGBA32F);
    EXPECT_EQ(ReadPixels(target), pixels);
    EXPECT_EQ(target.GetRecord().m_JpegQuality, 33);
    EXPECT_EQ(target.GetRecord().m_XResolution, 300);
    target.GetRecord().m_XResolution = 50;
    // A null source empties the target and sets its format to pf24bit, but leaves the properties
    // alone: the resolution is still 50 afterwards.
    target.CopyPixelsFrom(nullptr);
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(target.GetPixelFormat(), pf24bit);
    EXPECT_EQ(target.GetRecord().m_XResolution, 50);
    // Handles of one record are left alone.
    TvkMemBitmap shared(source);
    shared.CopyPixelsFrom(&source);
    EXPECT_EQ(ReadPixels(shared), pixels);
    // The tile width stays, so a tiled target refuses the untiled row loop.
    TvkMemBitmap tiled;
    // Tiling belongs to the target and is not replaced by the source's layout, which is why the
    // copy fails even though the source itself is untiled.
    tiled.SetTileWidth(2);
    EXPECT_EQ(MessageOf([&] { tiled.CopyPixelsFrom(&source); }), "位图是平铺");
    ExpectIdle(tiled);
    ExpectIdle(source);
}

TEST(MemBitmapCopy, ScaledSizes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A side never shrinks below one pixel: 10 x 0.01 is 0.1, rounds to 0 and is raised to 1. NaN,
    // infinity, zero and negative factors also end at 1 x 1 and raise no error.
    const struct
    {
        int width, height;
        float factor;
        int scaledWidth, scaledHeight;
    } cases[] = {
        {5, 3, 0.5f, 2, 2}, // 2.5 and 1.5 round to even
        {10, 10, 0.01f, 1, 1}, {10, 10, nan, 1, 1}, {10, 10, inf, 1, 1}, {10, 10, 0.0f, 1, 1},
        {10, 10, -2.0f, 1, 1}, {4, 6, 1.5f, 6, 9}, {3, 3, 1.0f, 3, 3},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap source, target;
        FillRandomly(source, c.width, c.height, kGrey8);
        // With false the target takes over the source's format, which is checked below.
        target.ScaleFrom(c.factor, source, false);
        EXPECT_EQ(target.GetWidth(), c.scaledWidth) << c.factor;
        EXPECT_EQ(target.GetHeight(), c.scaledHeight) << c.factor;
        EXPECT_EQ(target.GetPixelFormat(), kGrey8);
    }
    TvkMemBitmap source, target;
    FillRandomly(source, 4, 4, kGrey8);
    // The factor is finite, so it is not reduced to one pixel like infinity. 4 x 1e9 is more than
    // a 32-bit int can hold, and the call must refuse it before the target changes.
    EXPECT_EQ(MessageOf([&] { target.ScaleFrom(1e9f, source, false); }), "位图尺寸太大");
    EXPECT_TRUE(target.IsEmpty());
    TvkMemBitmap empty;
    // Only the width is 0. The result must still be 0 x 0, not 0 x 8, and true makes the target
    // keep its own format.
    empty.SetSizeAndFormat(0, 4, pfFloat, false);
    target.SetSizeAndFormat(3, 3, pf32bit, false);
    target.ScaleFrom(2.0f, empty, true);
    EXPECT_TRUE(target.GetWidth() == 0 && target.GetHeight() == 0);
    EXPECT_EQ(target.GetPixelFormat(), pf32bit);
}

TEST(MemBitmapCopy, ResizeFromEmptyBitmaps)
{
    TvkMemBitmap source, target;
    FillRandomly(source, 4, 4, pf24bit);
    // ResizeFrom keeps the target's size and fits the source into it, so an empty target stays
    // empty but still takes the source's format.
    target.ResizeFrom(source, false);
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(target.GetPixelFormat(), pf24bit);
    TvkMemBitmap empty;
    FillRandomly(target, 3, 3, pf32bit);
    empty.SetPixelFormat(1, vkpf8BitInt);
    // An empty source has no pixels to stretch: the target keeps its 3 x 3 size, takes the grey
    // format and becomes all zero, one byte per pixel.
    target.ResizeFrom(empty, false);
    EXPECT_EQ(target.GetPixelFormat(), kGrey8);
    EXPECT_EQ(ReadPixels(target), std::vector<std::uint8_t>(9, 0));
}

TEST(MemBitmapCopy, EnlargingRepeatsTheNearestRows)
{
    // 4 rows into 6: the centres of rows 1 and 4 fall on ties between two source rows.
    TvkMemBitmap source, target;
    SetOnePixel(source, kGrey8, Bytes({10}));
    source.SetSizeAndFormat(1, 4, kGrey8, false);
    WritePixels(source, Bytes({10, 20, 30, 40}));
    // The centre of target row y lies at (y + 0.5) x 4 / 6 - 0.5 in source rows. Row 1 gives 0.5
    // and takes source row 0, row 4 gives 2.5 and takes row 3. Ties therefore go outwards and the
    // result is symmetric; rounding to even would give 30 for row 4.
    target.SetSizeFrom(1, 6, source, false);
    EXPECT_EQ(ReadPixels(target), Bytes({10, 10, 20, 30, 40, 40}));
    // Doubling the rows and tripling the single column repeats each source value 2 x 3 = 6 times
    // in a row.
    target.SetSizeFrom(3, 8, source, false);
    EXPECT_EQ(ReadPixels(target), Bytes({10, 10, 10, 10, 10, 10, 20, 20, 20, 20, 20, 20, 30, 30, 30, 30, 30, 30,
                                         40, 40, 40, 40, 40, 40}));
}

TEST(MemBitmapCopy, RotationAngles)
{
    TvkMemBitmap source;
    // 3 x 2: row 0 = 1 2 3, row 1 = 4 5 6.
    source.SetSizeAndFormat(3, 2, kGrey8, false);
    WritePixels(source, Bytes({1, 2, 3, 4, 5, 6}));
    // Positive angles turn clockwise, and angles that differ by full turns are equal: 450 and -270
    // are both 90. The large negative angles work because -2147483520 is a whole number of turns,
    // which leaves -90 for -2147483610, the same as 270.
    const struct
    {
        int angle;
        int width;
        std::vector<std::uint8_t> pixels;
    } cases[] = {
        {90, 2, Bytes({4, 1, 5, 2, 6, 3})}, // first row: the first column read from the last row up
        {450, 2, Bytes({4, 1, 5, 2, 6, 3})},
        {-270, 2, Bytes({4, 1, 5, 2, 6, 3})},
        {270, 2, Bytes({3, 6, 2, 5, 1, 4})},
        {-90, 2, Bytes({3, 6, 2, 5, 1, 4})},
        {180, 3, Bytes({6, 5, 4, 3, 2, 1})},
        {-360, 3, Bytes({1, 2, 3, 4, 5, 6})},
        {0, 3, Bytes({1, 2, 3, 4, 5, 6})},
        {-2147483610, 2, Bytes({3, 6, 2, 5, 1, 4})}, // reduces to 270 without overflow
        {-2147483520, 3, Bytes({1, 2, 3, 4, 5, 6})},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap target;
        target.RotateFrom(source, c.angle);
        EXPECT_EQ(target.GetWidth(), c.width) << c.angle;
        // Comparing all the bytes also fixes the height, since the width is known from the check
        // above.
        EXPECT_EQ(ReadPixels(target), c.pixels) << c.angle;
    }
    // The extreme values are no multiples of 90 either: past the nearest full turns, INT_MAX
    // leaves 127, INT_MIN leaves -128 and -2147483640 leaves -120.
    for (int angle : {45, 1, INT_MIN, INT_MAX, -2147483640})
    {
        TvkMemBitmap target;
        // The target gets a size beforehand, so the check after the refusal shows that it was left
        // as it was.
        target.SetSize(2, 2);
        EXPECT_EQ(MessageOf([&] { target.RotateFrom(source, angle); }), "仅旋转在 90°的倍数") << angle;
        EXPECT_EQ(target.GetWidth(), 2);
        ExpectIdle(target);
    }
}

TEST(MemBitmapCopy, RotateInPlace)
{
    TvkMemBitmap bitmap;
    // Pixels of 6 bytes show that whole pixels are moved, not single bytes or samples.
    const auto pixels = FillRandomly(bitmap, 5, 3, kRGB16);
    const std::uint8_t icc[] = {9, 9};
    bitmap.GetRecord().m_ICCProfile.SetData(icc, 2);
    bitmap.GetRecord().m_XResolution = 72;
    // A full turn changes nothing at all: the profile and the resolution of 72 survive along with
    // the pixels.
    bitmap.Rotate(360);
    EXPECT_EQ(ReadPixels(bitmap), pixels);
    EXPECT_TRUE(bitmap.GetRecord().m_ICCProfile.HasData());
    EXPECT_EQ(bitmap.GetRecord().m_XResolution, 72);
    // The refusal must come before the bitmap is touched, since the rotation works on its only
    // copy of the pixels.
    EXPECT_EQ(MessageOf([&] { bitmap.Rotate(45); }), "仅旋转在 90°的倍数");
    EXPECT_EQ(ReadPixels(bitmap), pixels);
    // A real turn drops the profile and brings the resolution back to 300, as ConvertPixelFormat
    // does.
    bitmap.Rotate(180);
    EXPECT_FALSE(bitmap.GetRecord().m_ICCProfile.HasData());
    EXPECT_EQ(bitmap.GetRecord().m_XResolution, 300);
    bitmap.Rotate(-180);
    EXPECT_EQ(ReadPixels(bitmap), pixels);
    // 90 and 270 add up to a full turn, so the original 5 x 3 pixels must come back after the
    // width has been 3 in between.
    bitmap.Rotate(90);
    EXPECT_EQ(bitmap.GetWidth(), 3);
    bitmap.Rotate(270);
    EXPECT_EQ(ReadPixels(bitmap), pixels);
}

TEST(MemBitmapCopy, TiledBitmapsAndQuarterTurns)
{
    TvkMemBitmap tiled, plain;
    // The tile width of 2 is smaller than the width of 5, so the bitmap really is split into
    // tiles.
    tiled.SetTileWidth(2);
    const auto tiledPixels = FillRandomly(tiled, 5, 4, pf24bit);
    const auto plainPixels = FillRandomly(plain, 5, 4, pf24bit);
    for (int angle : {90, 270})
    {
        TvkMemBitmap target;
        EXPECT_EQ(MessageOf([&] { target.RotateFrom(tiled, angle); }), "位图是平铺");
        // Here the tiled bitmap is the target. The quarter turn must refuse it as well, and before
        // it loses its old pixels, which are compared next.
        EXPECT_EQ(MessageOf([&] { tiled.RotateFrom(plain, angle); }), "位图是平铺");
        EXPECT_EQ(ReadPixels(tiled), tiledPixels);
        EXPECT_TRUE(target.IsEmpty());
    }
    TvkMemBitmap target;
    // The half turn and the plain copy refuse a tiled source too. What is left in the target is
    // not compared here, only that both bitmaps end up idle.
    EXPECT_EQ(MessageOf([&] { target.RotateFrom(tiled, 180); }), "位图是平铺");
    EXPECT_EQ(MessageOf([&] { target.CopyFrom(tiled, false); }), "位图是平铺");
    ExpectIdle(target);
    ExpectIdle(tiled);
}

TEST(MemBitmapCopy, SourcesSharingTheRecordAreRefusedBeforeAnyLock)
{
    TvkMemBitmap bitmap;
    const auto pixels = FillRandomly(bitmap, 6, 4, pf32bit);
    TvkMemBitmap shared(bitmap);
    // Covers the operations that would read and rewrite one record at the same time. The last
    // entry passes the bitmap itself, and even angle 0, which would change nothing, is refused.
    const std::function<void()> operations[] = {
        [&] { bitmap.CopyRectFrom(shared, TvkRect{0, 0, 2, 2}, 0, false); },
        [&] { bitmap.CopyFrom(shared, true); },
        [&] { bitmap.ResizeFrom(shared, false); },
        [&] { bitmap.SetSizeFrom(3, 3, shared, false); },
        [&] { bitmap.ScaleFrom(0.5f, shared, false); },
        [&] { bitmap.RotateFrom(shared, 90); },
        [&] { bitmap.RotateFrom(bitmap, 0); },
    };
    for (const auto& operation : operations)
    {
        // A read bracket on the source shows that no write lock was ever asked for.
        shared.BeginRead();
        const std::string message = MessageOf(operation);
        // Only part of the message is searched for, namely the text of the failed condition, so
        // renaming m_Data or the source parameter there affects this test.
        EXPECT_NE(message.find("m_Data != source.m_Data"), std::string::npos) << message;
        // The count belongs to the handle, not to the shared record: it is 0 here although the
        // other handle still has its read bracket open.
        EXPECT_EQ(bitmap.GetAccessCount(), 0);
        shared.EndRead();
        EXPECT_EQ(ReadPixels(bitmap), pixels);
    }
    // CopyPixelsFrom is the exception: for a handle of the same record it returns without an error
    // and leaves the pixels unchanged.
    bitmap.CopyPixelsFrom(&shared);
    EXPECT_EQ(ReadPixels(bitmap), pixels);
    ExpectIdle(bitmap);
}
}
