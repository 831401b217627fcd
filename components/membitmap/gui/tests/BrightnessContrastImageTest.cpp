// Brightness and contrast on a wxImage: the same 8-bit rule as on bitmaps, and one target at a time.
#include "TvkException.h"
#include "TvkMemBitmap.h"

#include <gtest/gtest.h>
#include <wx/image.h>

namespace
{
TEST(BrightnessContrastImage, AdjustsTheRgbDataLikeAnEightBitBitmap)
{
    wxImage image(2, 1);
    unsigned char* data = image.GetData();
    const unsigned char before[] = {138, 100, 128, 0, 255, 250};
    std::copy(std::begin(before), std::end(before), data);
    TvkMemBitmap::ApplyBrightnessContrast(&image, nullptr, 0, 100);
    EXPECT_EQ(std::vector<unsigned char>(data, data + 6), (std::vector<unsigned char>{228, 0, 128, 0, 255, 255}));
    TvkMemBitmap::ApplyBrightnessContrast(&image, nullptr, 10, 0);
    EXPECT_EQ(std::vector<unsigned char>(data, data + 6), (std::vector<unsigned char>{238, 10, 138, 10, 255, 255}));
}

TEST(BrightnessContrastImage, ImageAndBitmapTogetherAreRefused)
{
    wxImage image(1, 1);
    TvkMemBitmap bitmap;
    EXPECT_THROW(TvkMemBitmap::ApplyBrightnessContrast(&image, &bitmap, 1, 1), TvkException);
}
}
