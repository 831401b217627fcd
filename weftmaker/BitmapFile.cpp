// 24-bit BMP writer.
#include "BitmapFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace weft
{
namespace
{
// Writes the lowest byte first on a host of either byte order, so 54 becomes 54, 0, 0, 0.
void Put32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
}

bool WriteBitmapFile(const Image& image, const std::string& path)
{
    const int bytesPerPixel = static_cast<int>(image.bitsPerPixel / 8);
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || !image.data || image.width == 0 || image.height == 0)
        return false;
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 and gets 16. The sum is
    // done in 64 bits so that the limit below sees the true size.
    const std::uint64_t rowSize = (static_cast<std::uint64_t>(image.width) * 3 + 3) / 4 * 4;
    const std::uint64_t dataSize = rowSize * image.height;
    if (dataSize + 54 > 0xFFFFFFFFu)
        return false;
    std::uint8_t header[54] = {'B', 'M'};
    Put32(header + 2, static_cast<std::uint32_t>(dataSize + 54));
    Put32(header + 10, 54);
    Put32(header + 14, 40);
    Put32(header + 18, image.width);
    Put32(header + 22, image.height);
    // These two fields are 16 bits wide; their high bytes stay zero from the initialiser.
    header[26] = 1;
    header[28] = 24;
    Put32(header + 34, static_cast<std::uint32_t>(dataSize));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file || std::fwrite(header, 1, sizeof header, file.get()) != sizeof header)
        return false;
    std::vector<std::uint8_t> row(rowSize, 0);
    const int colour = bytesPerPixel == 4 ? 1 : 0;
    for (std::uint32_t y = image.height; y-- > 0;)
    {
        const std::uint8_t* pixel = *image.data + static_cast<std::size_t>(y) * image.bytesPerLine;
        for (std::uint32_t x = 0; x < image.width; ++x, pixel += bytesPerPixel)
        {
            // BMP stores blue, green, red, so the samples are swapped, and colour steps over a
            // leading alpha.
            row[3 * x] = pixel[colour + 2];
            row[3 * x + 1] = pixel[colour + 1];
            row[3 * x + 2] = pixel[colour];
        }
        if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size())
            return false;
    }
    // Buffered data may fail to reach the disk only at closing, so that result counts too; release
    // keeps the deleter from closing twice.
    return std::fclose(file.release()) == 0;
}
}
