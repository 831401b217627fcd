// Source alpha outside the selection: the circle of circular fisheye images, the rectangle of
// every other kind, also for selections at the ends of the int range a script can give.
#include "SourceMask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
struct MaskCase
{
    const char* name;
    int format;
    PTRect selection;  // top, bottom, left, right
    std::vector<std::string> shown;  // one text row per image row, '#' where alpha stays
};

std::vector<std::string> MaskedRows(int format, const PTRect& selection)
{
    constexpr std::uint32_t kWidth = 5;
    constexpr std::uint32_t kHeight = 5;
    std::vector<std::uint8_t> pixels(kWidth * kHeight * 4, 200);
    unsigned char* block = pixels.data();
    Image image = {};
    image.width = kWidth;
    image.height = kHeight;
    image.bitsPerPixel = 32;
    image.bytesPerLine = kWidth * 4;
    image.dataSize = pixels.size();
    image.data = &block;
    image.format = format;
    image.selection = selection;
    weft::MaskSourceAlpha(image);
    std::vector<std::string> rows;
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        rows.emplace_back();
        for (std::uint32_t x = 0; x < kWidth; ++x)
            rows.back() += pixels[(y * kWidth + x) * 4] != 0 ? '#' : '.';
    }
    return rows;
}

TEST(SourceMask, SelectionsKeepTheirCircleOrRectangle)
{
    constexpr std::int32_t kFar = 2000000000;
    const std::vector<std::string> all(5, "#####");
    const MaskCase cases[] = {
        {"rectangle", IMAGE_FORMAT_RECTILINEAR, {1, 3, 2, 5}, {".....", "..###", "..###", ".....", "....."}},
        {"circle", IMAGE_FORMAT_FISHEYE_EQUIDISTANCECIRC, {0, 4, 0, 4},
         {"..#..", ".###.", "#####", ".###.", "..#.."}},
        // Sums and differences of such sides leave the int range.
        {"far circle", IMAGE_FORMAT_FISHEYE_EQUIDISTANCECIRC, {-kFar, kFar, -kFar, kFar}, all},
        {"far centre", IMAGE_FORMAT_FISHEYE_EQUIDISTANCECIRC, {kFar, kFar, 0, 4}, std::vector<std::string>(5, ".....")},
        {"corner centre", IMAGE_FORMAT_FISHEYE_EQUIDISTANCECIRC, {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
         std::vector<std::string>(5, ".....")},
        {"far rectangle", IMAGE_FORMAT_RECTILINEAR, {-kFar, kFar, -kFar, kFar}, all},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(MaskedRows(c.format, c.selection), c.shown) << c.name;
}
}
