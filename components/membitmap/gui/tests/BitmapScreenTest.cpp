// Bitmaps on screen: conversion to and from wxImage, and drawing, zoomed and centred, on a
// memory device context and on a cairo graphics context, checked pixel by pixel.
#include "GuiTestMain.h"
#include "ImageFileTestSupport.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <array>
#include <memory>

namespace
{
using namespace bitmaptest;

// Checks a bitmap's conversions and drawing by comparing single pixels as four bytes: red, green,
// blue and alpha, with 255 where an image has no alpha. The conversion tests fill a bitmap or an
// image with known values and read the other side back. The drawing tests run through
// DrawOnCanvas, on a device context or a graphics context, and ExpectCanvas compares the whole
// canvas with a function that computes the expected pixel. That also shows that nothing outside
// the picture was touched.
std::array<unsigned char, 4> ImagePixel(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y),
            image.HasAlpha() ? image.GetAlpha(x, y) : static_cast<unsigned char>(255)};
}

TEST(BitmapScreen, ToWxImageConvertsEveryFormatByTheEightBitRule)
{
    TestMemory memory;
    // In 16 bits, 257 * 200 gives 200, because 65535 / 255 = 257, and the step from 0 to 1 lies
    // between 127 and 128. Floats are limited to the range 0 to 1 and then rounded: 0.5 * 255 =
    // 127.5 gives 128, and 0.75 * 255 = 191.25 gives 191. One or two channels mean grey, repeated
    // in red, green and blue, with the second channel as alpha.
    const struct
    {
        TvkPixelFormat format;
        std::vector<float> samples;
        std::array<unsigned char, 4> expected; // red, green, blue, alpha (255 without an alpha array)
    } cases[] = {
        {pf24bit, {10, 20, 30}, {10, 20, 30, 255}},
        {pf32bit, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {TvkPixelFormat(3, vkpf16BitInt), {257 * 200, 65535, 0}, {200, 255, 0, 255}},
        {TvkPixelFormat(4, vkpf16BitInt), {0x8080, 127, 128, 0xFFFF}, {128, 0, 1, 255}},
        {TvkPixelFormat(1, vkpf16BitInt), {257 * 200}, {200, 200, 200, 255}},
        {TvkPixelFormat(2, vkpf8BitInt), {77, 99}, {77, 77, 77, 99}},
        {TvkPixelFormat(3, vkpf32BitFloat), {1.5f, -0.2f, 0.5f}, {255, 0, 128, 255}},
        {TvkPixelFormat(2, vkpf32BitFloat), {0.25f, 0.75f}, {64, 64, 64, 191}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format.NumChannels() * 100 + c.format.DataType());
        std::string pixel(static_cast<std::size_t>(c.format.BytesPerPixel()), '\0');
        for (std::size_t channel = 0; channel < c.samples.size(); ++channel)
            imagetest::StoreSample(pixel.data(), c.format, static_cast<int>(channel), c.samples[channel]);
        TvkMemBitmap bitmap;
        // The same pixel twice makes a bitmap two pixels wide. The check below reads the second
        // one, so a wrong step from pixel to pixel would show.
        tifftest::SetPixels(bitmap, 2, 1, c.format, pixel + pixel);
        wxImage image;
        bitmap.ToWxImage(&image);
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetWidth(), 2);
        EXPECT_EQ(image.HasAlpha(), c.format.HasAlpha());
        EXPECT_EQ(ImagePixel(image, 1, 0), c.expected);
        ExpectIdle(bitmap);
    }
    // An empty bitmap and a null image have to be accepted; the test passes here simply by
    // returning.
    TvkMemBitmap().ToWxImage(nullptr);
}

TEST(BitmapScreen, ARectangleBeyondTheBitmapGetsAFreshBlackImageOrKeepsAReusedOne)
{
    TestMemory memory;
    TvkMemBitmap bitmap;
    const std::vector<std::uint8_t> pixels = FillRandomly(bitmap, 5, 5, pf32bit);
    const auto expectBitmapAt = [&](const wxImage& image, int left, int top, std::array<unsigned char, 4> outside) {
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
            {
                // The rectangle's corner lands on image pixel (0, 0), so a rectangle starting at
                // -10 puts bitmap pixel (0, 0) at image pixel (10, 10).
                const int bx = x - left, by = y - top;
                std::array<unsigned char, 4> expected = outside;
                if (bx >= 0 && bx < 5 && by >= 0 && by < 5)
                    std::copy_n(pixels.data() + 4 * (5 * by + bx), 4, expected.begin());
                EXPECT_EQ(ImagePixel(image, x, y), expected) << x << "," << y;
            }
    };
    wxImage image(20, 20); // no alpha array: replaced
    bitmap.ToWxImage(&image, TvkRect{-10, -10, 20, 20});
    ASSERT_EQ(image.GetWidth(), 20);
    ASSERT_TRUE(image.HasAlpha());
    expectBitmapAt(image, 10, 10, {0, 0, 0, 255});

    wxImage reused(7, 7);
    reused.InitAlpha();
    // Fill values other than black and opaque tell pixels left as they were from pixels cleared by
    // the conversion.
    std::fill(reused.GetData(), reused.GetData() + 7 * 7 * 3, 0x55);
    std::fill(reused.GetAlpha(), reused.GetAlpha() + 7 * 7, 0x66);
    const unsigned char* data = reused.GetData();
    bitmap.ToWxImage(&reused, TvkRect{-1, -2, 7, 7});
    // The same address shows that an image of the right size with an alpha array is written in
    // place.
    EXPECT_EQ(reused.GetData(), data);
    expectBitmapAt(reused, 1, 2, {0x55, 0x55, 0x55, 0x66});
    ExpectIdle(bitmap);
}

TEST(BitmapScreen, FromWxImageTakesTheAlphaArrayAndIgnoresTheMask)
{
    TestMemory memory;
    wxImage masked(4, 3);
    for (int i = 0; i < 4 * 3 * 3; ++i)
        masked.GetData()[i] = static_cast<unsigned char>(i * 7);
    // This is the colour of pixel (0, 0), whose bytes are 0, 7 and 14. If the mask were honoured,
    // the bitmap would need an alpha channel; the format and all 36 bytes below show that it does
    // not.
    masked.SetMaskColour(0, 7, 14);
    TvkMemBitmap bitmap;
    bitmap.FromWxImage(masked);
    EXPECT_EQ(bitmap.GetPixelFormat(), pf24bit);
    EXPECT_EQ(ReadPixels(bitmap), std::vector<std::uint8_t>(masked.GetData(), masked.GetData() + 36));

    // A copy, so that the image compared against further down keeps its data.
    wxImage withAlpha = masked.Copy();
    withAlpha.InitAlpha();
    // One alpha value unlike the rest shows that the array is read at the right position.
    withAlpha.SetAlpha(1, 2, 9);
    bitmap.FromWxImage(withAlpha);
    EXPECT_EQ(bitmap.GetPixelFormat(), pf32bit);
    EXPECT_EQ(PixelAt(bitmap, 1, 2),
              (std::vector<std::uint8_t>{masked.GetRed(1, 2), masked.GetGreen(1, 2), masked.GetBlue(1, 2), 9}));
    ExpectIdle(bitmap);
}

TEST(BitmapScreen, FromWxBitmapGoesThroughItsImage)
{
    SKIP_WITHOUT_DISPLAY();
    TestMemory memory;
    wxImage image(3, 2);
    for (int i = 0; i < 3 * 2 * 3; ++i)
        image.GetData()[i] = static_cast<unsigned char>(i * 13);
    image.InitAlpha();
    image.SetAlpha(2, 1, 128);
    TvkMemBitmap bitmap;
    bitmap.FromWxBitmap(wxBitmap(image));
    EXPECT_EQ(bitmap.GetPixelFormat(), pf32bit);
    // Pixel (1, 0) holds bytes 3 to 5 of the pattern, 3 * 13 = 39, 52 and 65, and keeps the opaque
    // alpha from InitAlpha. For the half transparent pixel only the alpha is compared.
    EXPECT_EQ(PixelAt(bitmap, 1, 0), (std::vector<std::uint8_t>{39, 52, 65, 255}));
    EXPECT_EQ(PixelAt(bitmap, 2, 1)[3], 128);
}

TEST(BitmapScreen, AZoomBelowOneIsAnAssertionFailure)
{
    TestMemory memory;
    TvkMemBitmap bitmap;
    FillRandomly(bitmap, 3, 3, pf24bit);
    const std::string message = MessageOf(
        [&] {
            // Zoom 0 with neither a graphics nor a device context: the assertion has to come
            // before any drawing is tried.
            bitmap.DoDraw(TvkDrawRequest{nullptr, nullptr, {0, 0, 3, 3}, 0, 0, 0});
        });
    EXPECT_NE(message.find("zoomfactor >= 1"), std::string::npos) << message;
    EXPECT_NE(message.find("components/membitmap/TvkMemBitmapUnit"), std::string::npos) << message;
    EXPECT_NE(message.find("869"), std::string::npos) << message;
    ExpectIdle(bitmap);
}

constexpr int kCanvasWidth = 64;
constexpr int kCanvasHeight = 48;

wxColour Background()
{
    // Three different levels, so that swapped colour channels would show in the background as
    // well.
    return wxColour(16, 32, 48);
}

// A memory canvas cleared to the background colour; Draw runs on the device context or on a
// cairo graphics context made from it, and the canvas comes back as an image.
wxImage DrawOnCanvas(bool onGraphicsContext, const std::function<void(wxGraphicsContext*, wxDC*)>& draw)
{
    wxBitmap canvas(kCanvasWidth, kCanvasHeight, 24);
    {
        wxMemoryDC dc(canvas);
        dc.SetBackground(wxBrush(Background()));
        dc.Clear();
        if (onGraphicsContext)
        {
            // The graphics context lives only in this block, so its output is complete before the
            // bitmap is taken out of the device context below.
            std::unique_ptr<wxGraphicsContext> graphics(wxGraphicsRenderer::GetCairoRenderer()->CreateContext(dc));
            draw(graphics.get(), nullptr);
        }
        else
            draw(nullptr, &dc);
        // The bitmap must no longer be selected into the device context when it is converted to an
        // image.
        dc.SelectObject(wxNullBitmap);
    }
    return canvas.ConvertToImage();
}

// The canvas pixel at (x, y) as the picture should leave it: inside the drawn picture the
// enlarged bitmap pixel, elsewhere what was there.
using Expected = std::function<std::array<unsigned char, 4>(int x, int y)>;

// Reports the first five wrong pixels one by one and then the total, since a misplaced picture
// could otherwise print up to 64 * 48 = 3072 messages.
void ExpectCanvas(const wxImage& canvas, const Expected& expected)
{
    int wrong = 0;
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x)
            if (ImagePixel(canvas, x, y) != expected(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
    EXPECT_EQ(wrong, 0);
}

std::array<unsigned char, 4> BitmapPixel(const std::vector<std::uint8_t>& pixels, int width, int x, int y)
{
    // Three bytes a pixel with no padding between rows. The alpha of 255 matches what ImagePixel
    // returns for the canvas, which has none.
    const std::uint8_t* p = pixels.data() + 3 * (static_cast<std::size_t>(y) * width + x);
    return {p[0], p[1], p[2], 255};
}

std::array<unsigned char, 4> Colour(const wxColour& colour)
{
    return {colour.Red(), colour.Green(), colour.Blue(), 255};
}

TEST(BitmapScreen, DrawnRegionsEqualTheImageEnlargedByTheZoom)
{
    SKIP_WITHOUT_DISPLAY();
    TestMemory memory;
    TvkMemBitmap bitmap;
    const int width = 9, height = 7;
    const std::vector<std::uint8_t> pixels = FillRandomly(bitmap, width, height, pf24bit);
    // A region may reach beyond the bitmap, and its cut part still takes up room: with region
    // corner (-2, -1), destination (4, 3) and zoom 3, bitmap pixel (0, 0) lands at (4 + 2 * 3, 3 +
    // 1 * 3) = (10, 6).
    const struct
    {
        TvkRect region;
        int destX, destY, zoom;
    } cases[] = {
        {{0, 0, 9, 7}, 0, 0, 1},    {{2, 1, 5, 4}, 3, 5, 1}, {{0, 0, 9, 7}, 1, 2, 4},
        {{-2, -1, 6, 5}, 4, 3, 3},  // cut on the left and top: the visible part stays in place
        {{5, 4, 10, 10}, -3, 1, 2}, // cut on the right and bottom
        {{-20, 0, 5, 5}, 0, 0, 2},  // wholly outside: nothing drawn
    };
    for (const bool onGraphicsContext : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << onGraphicsContext << " region " << c.region.x << "," << c.region.y << " zoom " << c.zoom);
            const wxImage canvas =
                DrawOnCanvas(onGraphicsContext,
                             [&](wxGraphicsContext* graphics, wxDC* dc) {
                                 bitmap.DoDraw(TvkDrawRequest{graphics, dc, c.region, c.destX, c.destY, c.zoom});
                             });
            ExpectCanvas(canvas,
                         [&](int x, int y) {
                             // Division in C++ rounds towards zero, which would count canvas
                             // pixels just left of the destination as part of the region. Adding
                             // 1000 * zoom first makes it round down: with destX 4 and zoom 3, x =
                             // 3 gives 2999 / 3 - 1000 = -1, where -1 / 3 would give 0.
                             const int sx = c.region.x + (x - c.destX + 1000 * c.zoom) / c.zoom - 1000;
                             const int sy = c.region.y + (y - c.destY + 1000 * c.zoom) / c.zoom - 1000;
                             const bool inRegion = sx >= c.region.x && sx < c.region.x + c.region.width &&
                                                   sy >= c.region.y && sy < c.region.y + c.region.height;
                             const bool inBitmap = sx >= 0 && sx < width && sy >= 0 && sy < height;
                             return inRegion && inBitmap ? BitmapPixel(pixels, width, sx, sy) : Colour(Background());
                         });
            ExpectIdle(bitmap);
        }
}

TEST(BitmapScreen, TheEntryPointsDrawLikeDoDraw)
{
    SKIP_WITHOUT_DISPLAY();
    TestMemory memory;
    TvkMemBitmap bitmap;
    const std::vector<std::uint8_t> pixels = FillRandomly(bitmap, 6, 5, pf24bit);
    // At (7, 2) the 6 by 5 bitmap covers columns 7 to 12 and rows 2 to 6.
    const Expected drawnAt = [&](int x, int y)
    { return x >= 7 && x < 13 && y >= 2 && y < 7 ? BitmapPixel(pixels, 6, x - 7, y - 2) : Colour(Background()); };
    ExpectCanvas(DrawOnCanvas(false, [&](wxGraphicsContext*, wxDC* dc) { bitmap.DrawAt(dc, wxPoint(7, 2)); }), drawnAt);
    // Doubled, the bitmap covers 12 by 10 pixels, and halving a canvas position gives the bitmap
    // pixel. DrawAt is tested on a device context and DrawZoomed on a graphics context, so both
    // kinds of target are used.
    const Expected zoomed = [&](int x, int y)
    { return x < 12 && y < 10 ? BitmapPixel(pixels, 6, x / 2, y / 2) : Colour(Background()); };
    ExpectCanvas(DrawOnCanvas(true,
                              [&](wxGraphicsContext* graphics, wxDC*) {
                                  bitmap.DrawZoomed(graphics, TvkRect{0, 0, 6, 5}, wxPoint(0, 0), 2);
                              }),
                 zoomed);
}

// Larger sides lose equal parts on both ends, smaller ones are centred; the margins of the
// area take the colour and nothing outside the area is touched.
TEST(BitmapScreen, CentredBitmapsFillTheirMarginsWithTheColour)
{
    SKIP_WITHOUT_DISPLAY();
    TestMemory memory;
    const wxColour margin(200, 100, 50);
    // Odd differences round down. The 6 by 4 bitmap in the 11 by 12 area lands at 2 + 5 / 2 = 4
    // and 3 + 8 / 2 = 7; the 40 by 40 bitmap in the 21 by 9 area is read from 19 / 2 = 9 and 31 /
    // 2 = 15. The first case is cut in width and centred in height at once.
    const struct
    {
        int width, height;
        TvkRect area;
        int sourceX, sourceY, destX, destY; // the drawn part and where it lands
    } cases[] = {
        {30, 10, {0, 0, 20, 20}, 5, 0, 0, 5},
        {6, 4, {2, 3, 11, 12}, 0, 0, 4, 7},
        {40, 40, {10, 10, 21, 9}, 9, 15, 10, 10},
    };
    for (const bool onGraphicsContext : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << onGraphicsContext << " bitmap " << c.width << "x" << c.height);
            TvkMemBitmap bitmap;
            const std::vector<std::uint8_t> pixels = FillRandomly(bitmap, c.width, c.height, pf24bit);
            const wxImage canvas = DrawOnCanvas(onGraphicsContext,
                                                [&](wxGraphicsContext* graphics, wxDC* dc) {
                                                    // The graphics context goes in through
                                                    // DoDrawCentered with a null device context, the
                                                    // device context through DrawCentered, so both entry
                                                    // points must give the same picture.
                                                    if (graphics)
                                                        bitmap.DoDrawCentered(graphics, nullptr, c.area, margin);
                                                    else
                                                        bitmap.DrawCentered(dc, c.area, margin);
                                                });
            // A side longer than the area is cut to it, so the drawn part never reaches past the
            // area.
            const int drawnWidth = std::min(c.width, c.area.width);
            const int drawnHeight = std::min(c.height, c.area.height);
            ExpectCanvas(canvas,
                         [&](int x, int y) {
                             const bool inArea = x >= c.area.x && x < c.area.x + c.area.width && y >= c.area.y &&
                                                 y < c.area.y + c.area.height;
                             const bool drawn =
                                 x >= c.destX && x < c.destX + drawnWidth && y >= c.destY && y < c.destY + drawnHeight;
                             // The picture is tested first because it lies within the area: what
                             // is left of the area is margin, and the rest of the canvas must
                             // still show the background.
                             if (drawn)
                                 return BitmapPixel(pixels, c.width, c.sourceX + x - c.destX, c.sourceY + y - c.destY);
                             return Colour(inArea ? margin : Background());
                         });
            ExpectIdle(bitmap);
        }
}
}
