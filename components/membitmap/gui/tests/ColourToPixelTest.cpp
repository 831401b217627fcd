// A wxColour written as one pixel of several formats.
#include "TvkColourToPixel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
TEST(ColourToPixel, ComponentsGoToTheChannelsInOrder)
{
    const wxColour colour(10, 20, 30, 40);
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    ColourToPixel(colour, bytes, TvkPixelFormat{4, vkpf8BitInt});
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{10, 20, 30, 40}));
    std::uint16_t samples[3] = {0, 0, 0};
    // An 8-bit component widens to 16 bits times 257, so that 255 would reach 65535: 10 gives
    // 2570, 20 gives 5140 and 30 gives 7710.
    ColourToPixel(colour, samples, TvkPixelFormat{3, vkpf16BitInt});
    EXPECT_EQ(std::vector<std::uint16_t>(samples, samples + 3), (std::vector<std::uint16_t>{2570, 5140, 7710}));
    float value = 0;
    // One channel takes red alone, over 255; a weighted grey would stay below 1.
    ColourToPixel(wxColour(255, 0, 0), &value, TvkPixelFormat{1, vkpf32BitFloat});
    EXPECT_EQ(value, 1.0f);
}
}
