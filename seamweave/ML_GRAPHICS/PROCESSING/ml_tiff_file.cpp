// TIFF files through libtiff: 8- or 16-bit RGB(A), one row at a time, so that images whose
// rows live in a mapped file never need a whole picture in memory.
#include "ml_image_files.h"

#include "ml_pen.h"
#include "ml_progress.h"
#include "ml_replacing_file.h"
#include "ml_truncate.h"

#include <tiffio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace seamweave
{
namespace
{
// libtiff refuses single allocations above this, whatever a file's header claims.
constexpr tmsize_t max_tiff_allocation = tmsize_t{1} << 31;

// No codec libtiff reads expands its data more than this; a header claiming a picture far
// larger than its strips could hold would otherwise make us claim memory or disk for it.
constexpr std::uint64_t max_expansion = 4096;

// The nearest float to 1/65535, the step of a 16-bit sample.
constexpr float unit_per_sample = 1.0f / 65535.0f;

std::runtime_error tiff_error(const std::string& name)
{
    return std::runtime_error("LibTiff Error : Can't read image: " + name);
}

std::runtime_error tiff_format_error(const std::string& name)
{
    return std::runtime_error("Image Load Error: Can't read image format: " + name);
}

// Our messages say what went wrong; libtiff's own texts would only clutter the console.
int ignore_tiff_message(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct tiff_closer
{
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using tiff_handle = std::unique_ptr<TIFF, tiff_closer>;

// Opens through open (TIFFOpenExt or TIFFFdOpenExt) with capped allocations and quiet handlers.
template <typename Open>
tiff_handle open_quietly(const Open& open)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, max_tiff_allocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, ignore_tiff_message, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignore_tiff_message, nullptr);
    tiff_handle tiff(open(options));
    TIFFOpenOptionsFree(options);
    return tiff;
}

struct tiff_layout
{
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bits;
    std::uint16_t samples;
};

// Whether the strips, which must lie within the file, can expand to image_bytes.
bool strips_can_hold(TIFF* tiff, std::uint64_t image_bytes)
{
    std::uint64_t* counts = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) || counts == nullptr)
        return false;
    const std::uint64_t file_size = TIFFGetSizeProc(tiff)(TIFFClientdata(tiff));
    std::uint64_t stored = 0;
    for (std::uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip)
    {
        if (counts[strip] > file_size - stored)
            return false;
        stored += counts[strip];
    }
    return image_bytes / max_expansion <= stored;
}

// The one layout read: contiguous RGB or RGBA, 8 or 16 bits, a sane size. Anything else
// would make the loops below read past a scanline.
bool read_layout(TIFF* tiff, tiff_layout& layout)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 0;
    std::uint16_t samples = 0;
    std::uint16_t planar = 0;
    std::uint16_t photometric = 0;
    std::uint16_t sample_format = 0;
    if (!TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sample_format) || sample_format != SAMPLEFORMAT_UINT)
        return false;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) ||
        !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return false;
    constexpr std::uint32_t max_side = std::numeric_limits<std::int32_t>::max();
    // Tiles are read by other calls than scanlines, and a tiled file's byte counts are one per
    // tile, not one per strip as RowsPerStrip would have them counted.
    if (TIFFIsTiled(tiff))
        return false;
    if ((bits != 8 && bits != 16) || (samples != 3 && samples != 4) || planar != PLANARCONFIG_CONTIG ||
        photometric != PHOTOMETRIC_RGB || width < 1 || width > max_side || height < 1 || height > max_side)
        return false;
    const std::uint64_t row_bytes = std::uint64_t{width} * samples * bits / 8;
    if (row_bytes >= max_side || TIFFScanlineSize64(tiff) != row_bytes)
        return false;
    if (!strips_can_hold(tiff, row_bytes * height))
        return false;
    layout = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), bits, samples};
    return true;
}

void store_row8(const std::uint8_t* samples, std::uint16_t count, std::int32_t width, std::uint8_t* row)
{
    for (std::int32_t x = 0; x < width; ++x, samples += count, row += 4)
    {
        row[0] = samples[2];
        row[1] = samples[1];
        row[2] = samples[0];
        row[3] = count == 4 ? samples[3] : 255;
    }
}

void store_row16(const std::uint16_t* samples, std::uint16_t count, std::int32_t width, i_pen& pen)
{
    for (std::int32_t x = 0; x < width; ++x, samples += count, pen.next())
        pen.set_float4({samples[0] * unit_per_sample, samples[1] * unit_per_sample, samples[2] * unit_per_sample,
                        count == 4 ? samples[3] * unit_per_sample : 1.0f});
}

// In double precision: the float of sample 1 times 65535 lies just below 1 and must stay
// there, so that sample comes back as 0.
std::uint16_t unit_to_sample(float v)
{
    return truncate_saturating<std::uint16_t>(static_cast<double>(v) * 65535, 0, 65535);
}

bool set_tags(TIFF* tiff, const i_dib& dib, std::uint16_t bits)
{
    return TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(dib.width())) &&
           TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(dib.height())) &&
           TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits) &&
           TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS) &&
           TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
           TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(dib.channel_count())) &&
           TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1u) &&
           TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
           TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE) &&
           TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
}

// Fills one scanline of R, G, B (and A with four channels) samples from the pen's row.
template <typename Sample>
void fill_scanline(i_pen& pen, std::int32_t width, std::int32_t channels, Sample* samples)
{
    for (std::int32_t x = 0; x < width; ++x, samples += channels, pen.next())
    {
        if constexpr (sizeof(Sample) == 1)
        {
            const byte4 pixel = pen.get_byte4();
            std::memcpy(samples, pixel.data(), static_cast<std::size_t>(channels));
        }
        else
        {
            const float4 pixel = pen.get_float4();
            for (std::int32_t c = 0; c < channels; ++c)
                samples[c] = unit_to_sample(pixel[static_cast<std::size_t>(c)]);
        }
    }
}
}

dib_ptr read_tiff(const std::string& name, i_progress* progress)
{
    const progress_scope scope(progress, "TIFF Loading from file");
    const tiff_handle tiff =
        open_quietly([&](TIFFOpenOptions* options) { return TIFFOpenExt(name.c_str(), "r", options); });
    if (!tiff)
        throw tiff_error(name);
    tiff_layout layout{};
    if (!read_layout(tiff.get(), layout))
        throw tiff_format_error(name);
    const dib_ptr dib = layout.bits == 8 ? create_dib(layout.width, layout.height, 32, false)
                                         : dib_ptr(new dib_rgba_f32(layout.width, layout.height));
    // 16-bit storage, which 8-bit samples may be read through as bytes.
    std::vector<std::uint16_t> buffer(static_cast<std::size_t>(layout.width) * layout.samples);
    const pen_handle pen = dib->create_pen();
    for (std::int32_t y = 0; y < layout.height; ++y)
    {
        if (TIFFReadScanline(tiff.get(), buffer.data(), static_cast<std::uint32_t>(y), 0) < 0)
            throw tiff_error(name);
        pen->move_to(0, y);
        if (layout.bits == 8)
            store_row8(reinterpret_cast<const std::uint8_t*>(buffer.data()), layout.samples, layout.width,
                       pen->pointer());
        else
            store_row16(buffer.data(), layout.samples, layout.width, *pen);
        set_position(progress, static_cast<double>(std::int64_t{y} * 100 / layout.height));
    }
    return dib;
}

void write_tiff(const std::string& name, const dib_ptr& dib, i_progress* progress)
{
    const progress_scope scope(progress, "TIFF saving to file");
    const dib_area area(dib.get());
    try
    {
        replacing_file file(name);
        const int descriptor = file.take_descriptor();
        tiff_handle tiff = open_quietly(
            [&](TIFFOpenOptions* options) { return TIFFFdOpenExt(descriptor, name.c_str(), "w", options); });
        if (!tiff)
        {
            close(descriptor);
            throw tiff_error(name);
        }
        const std::int32_t channels = dib->channel_count();
        const std::uint16_t bits = dib->bits_per_pixel() / channels > 8 ? 16 : 8;
        if (!set_tags(tiff.get(), *dib, bits))
            throw tiff_error(name);
        std::vector<std::uint16_t> buffer(static_cast<std::size_t>(area.width) * channels);
        const pen_handle pen = dib->create_pen();
        for (std::int32_t y = 0; y < area.height; ++y)
        {
            pen->move_to(0, y);
            if (bits == 8)
                fill_scanline(*pen, area.width, channels, reinterpret_cast<std::uint8_t*>(buffer.data()));
            else
                fill_scanline(*pen, area.width, channels, buffer.data());
            if (TIFFWriteScanline(tiff.get(), buffer.data(), static_cast<std::uint32_t>(y), 0) < 0)
                throw tiff_error(name);
            set_position(progress, static_cast<double>(std::int64_t{y} * 100 / area.height));
        }
        // TIFFClose reports nothing, so whatever is still buffered is written and checked here.
        if (!TIFFFlush(tiff.get()))
            throw tiff_error(name);
        tiff.reset();
        file.commit();
    }
    catch (const std::system_error&)
    {
        throw tiff_error(name);
    }
}
}
