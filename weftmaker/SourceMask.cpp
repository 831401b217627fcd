// Source alpha masking.
#include "SourceMask.h"

#include <cstdint>
#include <cstring>

namespace weft
{
namespace
{
bool Inside(const Image& image, const PTRect& area, std::int64_t row, std::int64_t column)
{
    if (image.format == IMAGE_FORMAT_FISHEYE_EQUIDISTANCECIRC)
    {
        // The selection's top and bottom only move the centre: the circle follows its width.
        // A script's selection may use the whole int range: sums and differences in 64 bits.
        const std::int64_t centreRow = (std::int64_t{area.top} + area.bottom) / 2;
        const std::int64_t centreColumn = (std::int64_t{area.left} + area.right) / 2;
        const std::int64_t radius = (std::int64_t{area.left} - area.right) / 2;
        // Squares of such distances pass the 64-bit integer range; long double carries them
        // with a 64-bit mantissa.
        const long double dr = static_cast<long double>(row - centreRow);
        const long double dc = static_cast<long double>(column - centreColumn);
        const long double r = static_cast<long double>(radius);
        return dr * dr + dc * dc <= r * r;
    }
    return row >= area.top && row < area.bottom && column >= area.left && column < area.right;
}
}

void MaskSourceAlpha(Image& image)
{
    if ((image.bitsPerPixel != 32 && image.bitsPerPixel != 64) || !image.data)
        return;
    PTRect area = image.selection;
    if (area.bottom == 0)
        area.bottom = static_cast<std::int32_t>(image.height);
    if (area.right == 0)
        area.right = static_cast<std::int32_t>(image.width);
    const std::size_t pixelBytes = image.bitsPerPixel / 8;
    const std::size_t alphaBytes = pixelBytes / 4;
    for (std::uint32_t y = 0; y < image.height; ++y)
    {
        std::uint8_t* pixel = *image.data + std::size_t{y} * image.bytesPerLine;
        for (std::uint32_t x = 0; x < image.width; ++x, pixel += pixelBytes)
            if (!Inside(image, area, y, x))
                std::memset(pixel, 0, alphaBytes);
    }
}
}
