// Layer file reading and writing through libtiff.
#include "LayerTiff.h"

#include <tiffio.h>

#include <cstring>
#include <vector>

namespace weft
{
// Moves layer pixels between TIFF files and memory through libtiff. LayerReader and LayerWriter
// each own one open file and handle it row by row, alpha-last; their destructors close whatever is
// still open, which is what cleans up on the early returns. ReadLayerImage and WriteLayerImage
// build on them for whole images and convert each row to or from the alpha-first order. A writer's
// result counts only once its Close has returned true.
LayerReader::~LayerReader()
{
    Close();
}

bool LayerReader::Open(const std::string& path)
{
    Close();
    m_file = TIFFOpen(path.c_str(), "r");
    if (!m_file)
        return false;
    // Width and height must be present in the file. An absent sample count or depth comes back as
    // TIFF's default of 1 and is refused by the check below.
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(m_file, TIFFTAG_PLANARCONFIG, &planar);
    const bool valid = TIFFGetField(m_file, TIFFTAG_IMAGEWIDTH, &m_format.width) == 1 &&
                       TIFFGetField(m_file, TIFFTAG_IMAGELENGTH, &m_format.height) == 1 &&
                       TIFFGetFieldDefaulted(m_file, TIFFTAG_BITSPERSAMPLE, &m_format.bitsPerSample) == 1 &&
                       TIFFGetFieldDefaulted(m_file, TIFFTAG_SAMPLESPERPIXEL, &m_format.samplesPerPixel) == 1;
    // The scanline size must equal RowBytes(), because callers allocate their row buffers by
    // RowBytes() and libtiff fills a whole scanline.
    if (!valid || planar != PLANARCONFIG_CONTIG || m_format.samplesPerPixel != 4 ||
        (m_format.bitsPerSample != 8 && m_format.bitsPerSample != 16) || m_format.width == 0 ||
        m_format.height == 0 || static_cast<std::uint64_t>(TIFFScanlineSize64(m_file)) != m_format.RowBytes())
    {
        Close();
        return false;
    }
    return true;
}

// PackBits rows are decoded in sequence, so callers read from the top down; going back makes
// libtiff decode the strip from its start again.
bool LayerReader::ReadRow(std::uint32_t y, void* row)
{
    return m_file && TIFFReadScanline(m_file, row, y, 0) == 1;
}

void LayerReader::Close()
{
    if (m_file)
        TIFFClose(m_file);
    m_file = nullptr;
}

LayerWriter::~LayerWriter()
{
    if (m_file)
        TIFFClose(m_file);
}

bool LayerWriter::Create(const std::string& path, const LayerFormat& format)
{
    // Classic TIFF has 32-bit offsets. The limit on the raw size lies 268435456 bytes below 4 GiB,
    // leaving room for tags and PackBits growth: 40000 x 20000 pixels take 3.2 GB with 8 bits and
    // stay classic, but 6.4 GB with 16 bits and become BigTIFF.
    m_file = TIFFOpen(path.c_str(), format.RowBytes() * format.height > 0xF0000000ull ? "w8" : "w");
    if (!m_file)
        return false;
    // Declares the fourth sample as alpha that is not multiplied into the colours.
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(m_file, TIFFTAG_IMAGEWIDTH, format.width);
    TIFFSetField(m_file, TIFFTAG_IMAGELENGTH, format.height);
    TIFFSetField(m_file, TIFFTAG_BITSPERSAMPLE, format.bitsPerSample);
    TIFFSetField(m_file, TIFFTAG_SAMPLESPERPIXEL, format.samplesPerPixel);
    TIFFSetField(m_file, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(m_file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(m_file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(m_file, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(m_file, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(m_file, TIFFTAG_ROWSPERSTRIP, format.height);
    return true;
}

bool LayerWriter::WriteRow(std::uint32_t y, const void* row)
{
    return m_file && TIFFWriteScanline(m_file, const_cast<void*>(row), y, 0) == 1;
}

bool LayerWriter::Close()
{
    if (!m_file)
        return false;
    // TIFFClose returns nothing, so a failed last write can only be noticed by flushing first.
    const bool flushed = TIFFFlush(m_file) == 1;
    TIFFClose(m_file);
    m_file = nullptr;
    return flushed;
}

bool ReadLayerFormat(const std::string& path, LayerFormat& format)
{
    LayerReader reader;
    if (!reader.Open(path))
        return false;
    format = reader.Format();
    return true;
}

bool ReadLayerImage(const std::string& path, Image& image)
{
    LayerReader reader;
    if (!reader.Open(path))
        return false;
    const LayerFormat& format = reader.Format();
    const std::size_t rowBytes = format.RowBytes();
    // mymalloc returns a handle, a pointer to the pixel pointer; the record takes over the handle,
    // and myfree needs it back.
    void** block = mymalloc(rowBytes * format.height);
    if (!block)
        return false;
    std::uint8_t* pixels = static_cast<std::uint8_t*>(*block);
    for (std::uint32_t y = 0; y < format.height; ++y)
    {
        std::uint8_t* row = pixels + y * rowBytes;
        if (!reader.ReadRow(y, row))
        {
            myfree(block);
            return false;
        }
        RGBAtoARGB(row, static_cast<int>(format.width), format.BitsPerPixel());
    }
    // The record is filled only after every row was read, so a failure leaves it as it was.
    // Projection and field of view are left to the caller.
    image.width = format.width;
    image.height = format.height;
    image.bitsPerPixel = static_cast<std::uint32_t>(format.BitsPerPixel());
    image.bytesPerLine = static_cast<std::uint32_t>(rowBytes);
    image.dataSize = rowBytes * format.height;
    image.data = reinterpret_cast<unsigned char**>(block);
    return true;
}

bool WriteLayerImage(const Image& image, const std::string& path)
{
    LayerFormat format;
    format.width = image.width;
    format.height = image.height;
    // Four samples to a pixel: 32 bits give 8 per sample, 64 give 16.
    format.bitsPerSample = static_cast<std::uint16_t>(image.bitsPerPixel / 4);
    LayerWriter writer;
    if (!writer.Create(path, format))
        return false;
    std::vector<std::uint8_t> row(format.RowBytes());
    for (std::uint32_t y = 0; y < image.height; ++y)
    {
        // The conversion works in place, so it runs on a copy and the caller's image stays
        // alpha-first.
        std::memcpy(row.data(), *image.data + std::size_t{y} * image.bytesPerLine, row.size());
        ARGBtoRGBA(row.data(), static_cast<int>(image.width), static_cast<int>(image.bitsPerPixel));
        if (!writer.WriteRow(y, row.data()))
            return false;
    }
    return writer.Close();
}

void ReleasePixels(Image& image)
{
    if (image.data)
        myfree(reinterpret_cast<void**>(image.data));
    // Clearing the pointer makes a second release do nothing.
    image.data = nullptr;
}
}
