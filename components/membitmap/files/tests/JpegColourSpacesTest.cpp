// JPEG files in the colour spaces of print: CMYK and YCCK read as RGB the way ImageMagick
// turns them to RGB, Adobe's inverted samples included; a colour space no reader converts is
// refused by the reader and by the size probe alike.
#include "ImageFileTestSupport.h"
#include "TvkImageFileType.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>

namespace
{
using namespace bitmaptest;
using namespace imagetest;

struct RawJpeg
{
    int width;
    int height;
    int components;
    J_COLOR_SPACE input;
    J_COLOR_SPACE stored;
    bool adobeMarker;
    std::string samples;
    // An APP2 ICC_PROFILE chunk's payload after its 14-byte header; empty: none.
    std::string icc;
};

// The samples compressed by libjpeg at quality 100 without chroma subsampling.
std::string Encode(const RawJpeg& raw)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(raw.width);
    info.image_height = static_cast<JDIMENSION>(raw.height);
    info.input_components = raw.components;
    info.in_color_space = raw.input;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, raw.stored);
    info.write_Adobe_marker = raw.adobeMarker ? TRUE : FALSE;
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (!raw.icc.empty())
    {
        const std::string chunk = std::string("ICC_PROFILE\0\x01\x01", 14) + raw.icc;
        jpeg_write_marker(&info, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(chunk.data()),
                          static_cast<unsigned>(chunk.size()));
    }
    const int rowBytes = raw.width * raw.components;
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<char*>(raw.samples.data())) +
                       static_cast<std::size_t>(info.next_scanline) * rowBytes;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// Ink amounts in smooth ramps, with a band of pure black and one of no ink at all.
std::string SmoothInks(int width, int height)
{
    std::string samples(static_cast<std::size_t>(width) * height * 4, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            char* ink = &samples[(static_cast<std::size_t>(y) * width + x) * 4];
            ink[0] = static_cast<char>(x * 255 / (width - 1));
            ink[1] = static_cast<char>(y * 255 / (height - 1));
            ink[2] = static_cast<char>((x + y) * 255 / (width + height - 2));
            ink[3] = static_cast<char>(y < height / 4 ? 255 : y < height / 2 ? 0 : x * 128 / (width - 1));
        }
    return samples;
}

// The largest difference of any sample between two RGB images of the same size.
int LargestDifference(const std::string& ours, const std::string& theirs)
{
    EXPECT_EQ(ours.size(), theirs.size());
    int largest = 0;
    for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
        largest = std::max(largest, std::abs(static_cast<unsigned char>(ours[i]) - static_cast<unsigned char>(theirs[i])));
    return largest;
}

// ImageMagick's RGB of the file, as a binary PPM's pixels.
std::string MagickRgb(const std::string& path, int width, int height)
{
    const std::optional<std::string> ppm = ToolOutput({"convert", path, "-colorspace", "sRGB", "-depth", "8", "ppm:-"});
    EXPECT_TRUE(ppm);
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    EXPECT_EQ(ppm.value_or("").substr(0, header.size()), header);
    return ppm ? ppm->substr(header.size()) : std::string();
}

// Photo editors save print files as CMYK or YCCK JPEGs, Adobe's way (an APP14 marker and
// inverted samples); ImageMagick makes the first kind itself.
TEST(JpegReader, CmykAndYcckFilesReadAsImageMagicksRgb)
{
    ORVEX_REQUIRE_TOOLS("convert");
    TestMemory memory;
    TemporaryFolder folder;
    constexpr int kWidth = 64;
    constexpr int kHeight = 40;
    TvkMemBitmap smooth;
    FillSmooth(smooth, kWidth, kHeight);
    smooth.SaveToFileAs(folder.Path("smooth.tif"), vkifTIFF, nullptr);
    ASSERT_EQ(RunTool({"convert", folder.Native("smooth.tif"), "-colorspace", "CMYK", "-quality", "95",
                       folder.Native("magick-cmyk.jpg")}),
              0);
    // libjpeg stores YCCK only from CMYK input, with Adobe's marker and inverted inks.
    std::string inverted = SmoothInks(kWidth, kHeight);
    for (char& sample : inverted)
        sample = static_cast<char>(255 - static_cast<unsigned char>(sample));
    WriteBytes(folder.Native("ycck.jpg"), Encode({kWidth, kHeight, 4, JCS_CMYK, JCS_YCCK, true, inverted, ""}));
    WriteBytes(folder.Native("adobe-cmyk.jpg"), Encode({kWidth, kHeight, 4, JCS_CMYK, JCS_CMYK, true, inverted, ""}));
    for (const char* name : {"magick-cmyk.jpg", "ycck.jpg", "adobe-cmyk.jpg"})
    {
        SCOPED_TRACE(name);
        TvkMemBitmap bitmap;
        bitmap.LoadFromFile(folder.Path(name), false);
        EXPECT_EQ(bitmap.GetPixelFormat(), pf24bit);
        ASSERT_EQ(bitmap.GetWidth(), kWidth);
        ASSERT_EQ(bitmap.GetHeight(), kHeight);
        EXPECT_LE(LargestDifference(tifftest::Pixels(bitmap), MagickRgb(folder.Native(name), kWidth, kHeight)), 2);
        int width = 0, height = 0;
        TvkPixelFormat format;
        GetImageFileInfo(folder.Path(name), &width, &height, &format, false, nullptr);
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        ExpectIdle(bitmap);
    }
}

// Without Adobe's marker the samples are ink amounts as they stand; a CMYK profile describes
// no RGB pixel, so none is kept.
TEST(JpegReader, PlainCmykTakesItsInksAsTheyStandAndDropsItsProfile)
{
    TestMemory memory;
    constexpr int kWidth = 32;
    constexpr int kHeight = 16;
    const std::string inks = SmoothInks(kWidth, kHeight);
    TvkMemBitmap bitmap;
    LoadBytes(bitmap, Encode({kWidth, kHeight, 4, JCS_CMYK, JCS_CMYK, false, inks, std::string(200, 'p')}), vkifJPEG);
    ASSERT_EQ(bitmap.GetWidth(), kWidth);
    std::string expected(static_cast<std::size_t>(kWidth) * kHeight * 3, '\0');
    for (std::size_t i = 0; i < static_cast<std::size_t>(kWidth) * kHeight; ++i)
    {
        const int black = static_cast<unsigned char>(inks[i * 4 + 3]);
        for (int c = 0; c < 3; ++c)
            expected[i * 3 + c] = static_cast<char>(static_cast<int>(
                (255 - static_cast<unsigned char>(inks[i * 4 + c])) * (255 - black) / 255.0 + 0.5));
    }
    EXPECT_LE(LargestDifference(tifftest::Pixels(bitmap), expected), 3);
    EXPECT_EQ(bitmap.GetRecord().m_ICCProfile.GetSize(), 0);
    ExpectIdle(bitmap);
}

// A progressive print file keeps its four components' blocks from the first scan to the last;
// read with a budget of 0 they are paged out (several chunks of each component), and the RGB is the same as ImageMagick's.
TEST(JpegReader, AProgressiveCmykFileReadThroughPagedBlocksMatchesImageMagick)
{
    ORVEX_REQUIRE_TOOLS("convert");
    constexpr int kWidth = 2048;
    constexpr int kHeight = 1024;
    TemporaryFolder folder;
    {
        TestMemory memory;
        TvkMemBitmap smooth;
        FillSmooth(smooth, kWidth, kHeight);
        smooth.SaveToFileAs(folder.Path("smooth.tif"), vkifTIFF, nullptr);
    }
    ASSERT_EQ(RunTool({"convert", folder.Native("smooth.tif"), "-colorspace", "CMYK", "-interlace", "JPEG",
                       "-sampling-factor", "1x1", "-quality", "95", folder.Native("progressive-cmyk.jpg")}),
              0);
    TestMemory memory(0);
    memory.files->transfers = 0;
    TvkMemBitmap bitmap;
    bitmap.LoadFromFile(folder.Path("progressive-cmyk.jpg"), false);
    EXPECT_GT(memory.files->transfers, 0);
    ASSERT_EQ(bitmap.GetWidth(), kWidth);
    ASSERT_EQ(bitmap.GetHeight(), kHeight);
    EXPECT_LE(LargestDifference(tifftest::Pixels(bitmap), MagickRgb(folder.Native("progressive-cmyk.jpg"), kWidth, kHeight)),
              2);
    ExpectIdle(bitmap);
}

// Two components make a colour space nobody converts to RGB: the size probe refuses the file
// as the reader does, so that it never enters a project as an image that cannot be loaded.
TEST(JpegReader, AColourSpaceWithoutRgbIsRefusedByTheProbeAsByTheReader)
{
    TestMemory memory;
    TemporaryFolder folder;
    const std::string samples(16 * 8 * 2, '\x40');
    WriteBytes(folder.Native("two.jpg"), Encode({16, 8, 2, JCS_UNKNOWN, JCS_UNKNOWN, false, samples, ""}));
    const std::string message = "错误读取 JPEG 文件: Unsupported color conversion request";
    TvkMemBitmap bitmap;
    EXPECT_EQ(MessageOf([&] { bitmap.LoadFromFile(folder.Path("two.jpg"), false); }), message);
    int width = 0, height = 0;
    EXPECT_EQ(MessageOf([&] { GetImageFileInfo(folder.Path("two.jpg"), &width, &height, nullptr, false, nullptr); }),
              message);
    ExpectIdle(bitmap);
}
}
