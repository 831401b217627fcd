// The members of the bitmap that take wxWidgets' GUI types; the pixel work stays in membitmap.
#include "TvkBrightnessContrast.h"
#include "TvkColourToPixel.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"

#include <wx/image.h>

// Brightness and contrast go either to a TvkMemBitmap or to a wxImage, never both. The wxImage
// branch walks packed rows of three bytes per pixel and leaves its separate alpha plane alone. The
// checkerboard methods turn wxColour values into pixel bytes or packed integers and hand them to
// overloads without GUI types.
void TvkMemBitmap::ApplyBrightnessContrast(wxImage* image, TvkMemBitmap* bitmap, signed char brightness,
                                           signed char contrast)
{
    TVK_ASSERT(image == nullptr || bitmap == nullptr);
    if (bitmap)
        bitmap->ApplyBrightnessContrast(brightness, contrast);
    else if (image && image->IsOk() && (brightness != 0 || contrast != 0))
        for (int y = 0; y < image->GetHeight(); ++y)
            AdjustBrightnessContrast8(image->GetData() + std::size_t{3} * image->GetWidth() * y, 3 * image->GetWidth(), 3,
                                      false, brightness, contrast);
}

void TvkMemBitmap::FillCheckerboard(const wxColour& colour1, const wxColour& colour2, int size, int xOffset, int yOffset)
{
    // Sixteen bytes hold a pixel of up to four 32-bit channels.
    std::uint8_t pixels[2][16];
    ColourToPixel(colour1, pixels[0], GetPixelFormat());
    ColourToPixel(colour2, pixels[1], GetPixelFormat());
    FillCheckerboard(pixels[0], pixels[1], size, xOffset, yOffset);
}

TvkMemBitmap TvkMemBitmap::FlattenOnCheckerboard(bool eightBit, int size, const wxColour& colour1,
                                                 const wxColour& colour2)
{
    // The result has no alpha, so the colours' own alpha plays no part.
    const auto packed = [](const wxColour& colour) {
        // Red takes the lowest byte: red 255, green 128, blue 0 packs to 0x0080FF.
        return colour.Red() | (colour.Green() << 8) | (colour.Blue() << 16);
    };
    return FlattenOnCheckerboard(eightBit, size, packed(colour1), packed(colour2));
}
