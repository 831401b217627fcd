// The sequential JPEG writer against libjpeg's own one-thread optimised encode of the same pixels: the same bytes.
#include "ImageFileTestSupport.h"
#include "JpegTestSupport.h"
#include "TvkExifWriteInfo.h"
#include "TvkImageFileType.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

namespace
{
using namespace bitmaptest;
using namespace imagetest;
using namespace jpegtest;

enum class Picture
{
    Noise,
    Ramps,
    // Flat grey with sparse small dents: long zero runs, so the 16-zero symbol 0xF0 occurs.
    Dents,
    // Black and white blocks in turn, every third one a checker of single pixels: at quality 100
    // the largest DC differences (size 11) and AC values (size 10) occur.
    Extremes,
    // One grey: every block codes to two bits, each table has a single symbol, and the bands'
    // bits meet inside bytes.
    Flat,
};

// An 8-bit RGB picture, row after row.
std::string MakePicture(Picture picture, int width, int height)
{
    std::mt19937 generator(static_cast<unsigned>(width * 7919 + height));
    std::string rgb(static_cast<std::size_t>(width) * height * 3, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
            {
                int value = 128;
                if (picture == Picture::Noise)
                    value = static_cast<int>(generator() % 256);
                else if (picture == Picture::Ramps)
                    value = (x * (c + 1) * 255 / std::max(width, 1) + y * 255 / std::max(height, 1)) / 2;
                else if (picture == Picture::Extremes)
                    value = (x / 8) % 3 == 0 ? ((x + y + c) % 2) * 255 : ((x / 8 + y / 8 + c) % 2) * 255;
                else if (picture == Picture::Dents && generator() % 23 == 0)
                    value += static_cast<int>(generator() % 7) - 3;
                rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] = static_cast<char>(value);
            }
    return rgb;
}

enum class Storage
{
    Rgb8,
    // Alpha from 0 to 255, composited onto black.
    Rgba8,
    Grey8,
    Rgb16,
    // Alpha 1, so the colours are exact.
    RgbaFloat,
};

TvkPixelFormat FormatOf(Storage storage)
{
    switch (storage)
    {
    case Storage::Rgba8:
        return pf32bit;
    case Storage::Grey8:
        return TvkPixelFormat(1, vkpf8BitInt);
    case Storage::Rgb16:
        return TvkPixelFormat(3, vkpf16BitInt);
    case Storage::RgbaFloat:
        return TvkPixelFormat(4, vkpf32BitFloat);
    default:
        return pf24bit;
    }
}

// Stores the picture in the storage's format into bitmap and returns the 8-bit RGB rows that
// the writer compresses from it.
std::string StorePicture(TvkMemBitmap& bitmap, const std::string& rgb, int width, int height, Storage storage)
{
    const TvkPixelFormat format = FormatOf(storage);
    const int bytes = format.BytesPerPixel();
    std::string pixels(static_cast<std::size_t>(width) * height * bytes, '\0');
    std::string written = rgb;
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i)
    {
        char* pixel = &pixels[i * bytes];
        auto* colours = reinterpret_cast<std::uint8_t*>(&written[i * 3]);
        const int alpha = static_cast<int>((i * 37) % 256);
        for (int c = 0; c < format.NumChannels(); ++c)
        {
            const float value = c < 3 ? colours[std::min(c, 2)] : 255.0f;
            if (storage == Storage::Rgb16)
                StoreSample(pixel, format, c, value * 257.0f);
            else if (storage == Storage::RgbaFloat)
                StoreSample(pixel, format, c, value / 255.0f);
            else
                StoreSample(pixel, format, c, storage == Storage::Rgba8 && c == 3 ? static_cast<float>(alpha) : value);
        }
        for (int c = 0; c < 3; ++c)
        {
            if (storage == Storage::Grey8)
                colours[c] = colours[0];
            else if (storage == Storage::Rgba8 && alpha != 255)
                colours[c] = static_cast<std::uint8_t>((colours[c] * alpha + 127) / 255);
        }
    }
    tifftest::SetPixels(bitmap, width, height, format, pixels);
    return written;
}

struct Segment
{
    int marker;
    std::string payload;
};

// The APP1 and APP2 segments of a file, in order, up to its first segment that is no APPn.
std::vector<Segment> ApplicationSegments(const std::string& file)
{
    std::vector<Segment> segments;
    for (std::size_t at = 2; at + 4 <= file.size();)
    {
        const int marker = static_cast<std::uint8_t>(file[at + 1]);
        const std::size_t length = static_cast<std::uint8_t>(file[at + 2]) * 256u + static_cast<std::uint8_t>(file[at + 3]);
        if (marker < JPEG_APP0 || marker > JPEG_APP0 + 15)
            break;
        if (marker != JPEG_APP0)
            segments.push_back({marker, file.substr(at + 4, length - 2)});
        at += 2 + length;
    }
    return segments;
}

// The writer's settings on a fresh compressor: 8-bit RGB, luma sampled 2x2 below quality 80,
// densities in dots per inch and optimised Huffman tables.
void SetLibjpegParameters(jpeg_compress_struct& info, int width, int height, int quality, int xDensity, int yDensity)
{
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    if (quality >= 80)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    info.density_unit = 1;
    info.X_density = static_cast<UINT16>(xDensity);
    info.Y_density = static_cast<UINT16>(yDensity);
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = TRUE;
}

// libjpeg alone, as a one-thread writer with Huffman optimisation writes the file.
std::string LibjpegFile(const std::string& rgb, int width, int height, int quality, int xDensity, int yDensity,
                        const std::vector<Segment>& segments)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    SetLibjpegParameters(info, width, height, quality, xDensity, yDensity);
    jpeg_start_compress(&info, TRUE);
    for (const Segment& segment : segments)
        jpeg_write_marker(&info, segment.marker, reinterpret_cast<const JOCTET*>(segment.payload.data()),
                          static_cast<unsigned>(segment.payload.size()));
    std::string row;
    while (info.next_scanline < info.image_height)
    {
        row = rgb.substr(static_cast<std::size_t>(info.next_scanline) * width * 3, static_cast<std::size_t>(width) * 3);
        JSAMPROW pointer = reinterpret_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    std::string file(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return file;
}

// Whether an AC table of the file codes a value of that size.
bool HasAcSize(const std::string& file, int size)
{
    const std::set<int> symbols = TableSymbols(file, 1);
    return std::any_of(symbols.begin(), symbols.end(), [size](int symbol) { return (symbol & 15) == size; });
}

TEST(JpegBandWriter, WritesLibjpegsOwnOptimisedBytes)
{
    constexpr std::uint64_t kAmple = std::uint64_t{8} << 30;
    struct Case
    {
        int width, height, quality;
        Picture picture;
        Storage storage;
        int workers;
        bool markers;         // EXIF values and a two-chunk ICC profile
        std::uint64_t memory; // 0: every row that is not mapped goes to the swap file
    };
    const Case cases[] = {
        {1, 1, 100, Picture::Noise, Storage::Rgb8, 8, false, kAmple},
        {1, 203, 95, Picture::Ramps, Storage::Rgb8, 3, false, kAmple},
        {333, 1, 75, Picture::Noise, Storage::Rgb8, 8, false, kAmple},
        {61, 37, 50, Picture::Ramps, Storage::Rgb8, 3, false, kAmple},
        {203, 171, 100, Picture::Dents, Storage::Rgb8, 8, false, kAmple},
        {203, 171, 100, Picture::Noise, Storage::Rgb8, 1, false, kAmple},
        {203, 171, 75, Picture::Noise, Storage::Rgb8, 8, false, kAmple},
        {211, 333, 50, Picture::Dents, Storage::Rgb8, 5, false, kAmple},
        {130, 97, 95, Picture::Noise, Storage::Rgba8, 3, false, kAmple},
        {97, 130, 50, Picture::Ramps, Storage::Rgba8, 8, false, kAmple},
        {77, 45, 100, Picture::Noise, Storage::Rgb16, 3, false, kAmple},
        {77, 45, 75, Picture::Ramps, Storage::RgbaFloat, 8, false, kAmple},
        {40, 33, 90, Picture::Dents, Storage::Grey8, 2, false, kAmple},
        {64, 48, 95, Picture::Noise, Storage::Rgb8, 3, true, kAmple},
        {33, 65, 50, Picture::Ramps, Storage::Rgb8, 0, true, kAmple},
        {301, 250, 85, Picture::Noise, Storage::Rgb8, 4, false, 0},
        {203, 171, 100, Picture::Extremes, Storage::Rgb8, 8, false, kAmple},
        {45, 77, 100, Picture::Extremes, Storage::Grey8, 3, false, kAmple},
        // 26 MB of rows: two slabs of bands for two workers, each slab paged in after the last.
        {1500, 1100, 75, Picture::Noise, Storage::RgbaFloat, 2, false, 0},
        // Partial MCUs at both edges, with the quality-dependent luma sampling on either side.
        {7, 9, 79, Picture::Noise, Storage::Rgb8, 8, true, kAmple},
        {17, 16, 80, Picture::Ramps, Storage::Rgb8, 3, false, kAmple},
        {17, 9, 79, Picture::Noise, Storage::Rgb16, 3, true, kAmple},
        {17, 9, 80, Picture::Dents, Storage::Grey8, 8, true, kAmple},
        {1, 1, 79, Picture::Noise, Storage::RgbaFloat, 2, true, kAmple},
        // The size of the stitched rowA panorama, and one a pixel off in both directions.
        {2400, 1200, 100, Picture::Noise, Storage::Rgb8, 0, true, kAmple},
        {2399, 1201, 79, Picture::Ramps, Storage::Rgb8, 8, false, kAmple},
        // Strips of its width with an incomplete last MCU row, cut into bands of one or two MCU rows.
        {2401, 17, 79, Picture::Noise, Storage::RgbaFloat, 8, true, kAmple},
        {2399, 23, 80, Picture::Noise, Storage::Rgb16, 3, false, kAmple},
        {2400, 41, 50, Picture::Dents, Storage::Grey8, 2, true, 0},
        // The lowest qualities, where libjpeg limits the quantisers to 255, and a flat picture.
        {123, 77, 1, Picture::Ramps, Storage::Rgb8, 8, false, kAmple},
        {77, 123, 24, Picture::Noise, Storage::Rgb8, 3, true, kAmple},
        {300, 257, 85, Picture::Flat, Storage::Rgb8, 8, false, kAmple},
        {257, 300, 60, Picture::Flat, Storage::Grey8, 5, true, kAmple},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " quality " +
                     std::to_string(c.quality) + " storage " + std::to_string(static_cast<int>(c.storage)) +
                     " workers " + std::to_string(c.workers));
        TestMemory memory(c.memory);
        TvkMemBitmap bitmap;
        const std::string rgb =
            StorePicture(bitmap, MakePicture(c.picture, c.width, c.height), c.width, c.height, c.storage);
        TvkMemBitmapData& record = bitmap.GetRecord();
        record.m_JpegQuality = c.quality;
        record.m_WriteThreadCount = c.workers;
        record.m_XResolution = 150;
        record.m_YResolution = 300;
        TvkExifWriteInfo exif;
        exif.make = "Maker";
        exif.iso = 400;
        if (c.markers)
        {
            const std::string profile(70000, 'p');
            record.m_ICCProfile.SetData(profile.data(), static_cast<std::int32_t>(profile.size()));
        }
        const std::string ours = SaveToBytes(bitmap, vkifJPEG, c.markers ? &exif : nullptr);
        const std::vector<Segment> segments = ApplicationSegments(ours);
        ASSERT_EQ(segments.size(), c.markers ? 3u : 1u);
        EXPECT_TRUE(ours == LibjpegFile(rgb, c.width, c.height, c.quality, 150, 300, segments));
        if (c.picture == Picture::Dents && c.quality == 100)
        {
            EXPECT_EQ(TableSymbols(ours, 1).count(0xF0), 1u);
        }
        if (c.picture == Picture::Extremes)
        {
            EXPECT_EQ(TableSymbols(ours, 0).count(11), 1u);
            EXPECT_TRUE(HasAcSize(ours, 10));
        }
    }
}

void RecordPercent(void* percents, TvkMultiLevelProgress*, int percent)
{
    static_cast<std::vector<int>*>(percents)->push_back(percent);
}

// Cancelling at any step, while the bands count their symbols or while their coded bits are
// written, stops the save with TvkAbort, closes its progress level and leaves the bitmap idle.
TEST(JpegBandWriter, CancelsAtEveryStepOfBothPasses)
{
    TestMemory memory;
    TvkMemBitmap bitmap;
    StorePicture(bitmap, MakePicture(Picture::Noise, 90, 200), 90, 200, Storage::Rgb8);
    bitmap.GetRecord().m_JpegQuality = 90;
    bitmap.GetRecord().m_WriteThreadCount = 2;
    std::vector<int> percents;
    int steps = 0;
    {
        CountedProgress counted;
        counted.progress->SetPercentCallback(RecordPercent, &percents);
        bitmap.m_Progress = counted.progress.get();
        SaveToBytes(bitmap, vkifJPEG);
        bitmap.m_Progress = nullptr;
        steps = counted.Steps();
    }
    // The coded bands report their own steps as they are written, after the counting's share.
    EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](int percent) { return percent > 50 && percent < 100; }));
    for (int abortAt = 1; abortAt <= steps; ++abortAt)
        ExpectCancelledAt(bitmap, abortAt, [&] { SaveToBytes(bitmap, vkifJPEG); });
}
}
