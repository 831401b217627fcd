// Layer files: panorama-sized TIFF, red, green, blue and alpha of 8 or 16 bits, PackBits,
// one strip. Rows on disk are alpha-last; whole images in memory are alpha-first, as the
// library's image records hold them.
#pragma once

#include "PanoLibrary.h"

#include <cstdint>
#include <string>

struct tiff;

namespace weft
{
struct LayerFormat
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitsPerSample = 8;
    std::uint16_t samplesPerPixel = 4;

    std::size_t RowBytes() const { return std::size_t{width} * samplesPerPixel * bitsPerSample / 8; }
    int BitsPerPixel() const { return samplesPerPixel * bitsPerSample; }
};

class LayerReader
{
public:
    LayerReader() = default;
    LayerReader(const LayerReader&) = delete;
    LayerReader& operator=(const LayerReader&) = delete;
    ~LayerReader();

    // False when the file is no readable RGBA layer.
    bool Open(const std::string& path);
    const LayerFormat& Format() const { return m_format; }
    // Row y, alpha-last, into a buffer of RowBytes().
    bool ReadRow(std::uint32_t y, void* row);
    void Close();

private:
    tiff* m_file = nullptr;
    LayerFormat m_format;
};

class LayerWriter
{
public:
    LayerWriter() = default;
    LayerWriter(const LayerWriter&) = delete;
    LayerWriter& operator=(const LayerWriter&) = delete;
    ~LayerWriter();

    bool Create(const std::string& path, const LayerFormat& format);
    // Rows go in order from the top, alpha-last.
    bool WriteRow(std::uint32_t y, const void* row);
    // False when the file could not be finished.
    bool Close();

private:
    tiff* m_file = nullptr;
};

// The layer's format; false when it cannot be opened.
bool ReadLayerFormat(const std::string& path, LayerFormat& format);
// The whole layer as an image record (alpha-first, pixels from mymalloc); false on failure.
bool ReadLayerImage(const std::string& path, Image& image);
// Writes an alpha-first 4-channel image record as a layer file.
bool WriteLayerImage(const Image& image, const std::string& path);
// Releases the record's pixels.
void ReleasePixels(Image& image);
}
