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
        const std::int64_t centreRow = (area.top + area.bottom) / 2;
        const std::int64_t centreColumn = (area.left + area.right) / 2;
        const std::int64_t radius = (area.left - area.right) / 2;
        const std::int64_t dr = row - centreRow;
        const std::int64_t dc = column - centreColumn;
        return dr * dr + dc * dc <= radius * radius;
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
