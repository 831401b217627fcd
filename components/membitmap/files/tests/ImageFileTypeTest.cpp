// File types by name and content, pixel formats of TIFF and PNG headers, the orientation, and the libjpeg and libpng glue on bad streams.
#include "ExifTestSupport.h"
#include "TvkEXIFReader.h"
#include "TvkImageFileType.h"
#include "TvkJpegGlue.h"
#include "TvkPngGlue.h"

#include <gtest/gtest.h>

namespace
{
using namespace exiftest;

// Checks how an image is recognised and described before its pixels are decoded: the type number
// from the name or from the first bytes, then the pixel format, size and orientation from its
// headers. The numbers are 0 for TIFF, 1 for JPEG, 2 for PNG, 3 for HDR, 4 for BMP and 5 for
// anything else. Directory trees and streams are built in memory, so no image files are needed.
// The last tests run the libjpeg and libpng glue over cut, foreign and full streams and check that
// library errors come back as texts.
TEST(ImageFileType, ByTheExtensionOfTheFileName)
{
    // Case does not matter and only the last extension counts, so "x.b.Tiff" is a TIFF. A dot in a
    // folder name is no extension: "/a.b/c" gives 5.
    const struct
    {
        const char* path;
        int type;
    } cases[] = {
        {"a.JPG", 1}, {"x.b.Tiff", 0}, {"p.RGBE", 3}, {"noextension", 5}, {"a.gif", 5}, {"a.bmp", 4},
        {"/a.b/c", 5}, {"d.jpe", 1},   {"d.jpeg", 1}, {"e.png", 2},       {"f.hdr", 3}, {"g.tif", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetImageFileType(c.path), c.type) << c.path;
}

TEST(ImageFileType, ByTheFirstBytesWithThePositionKept)
{
    // Signatures with zero bytes need an explicit length. "IMxx" mixes the two byte orders and is
    // no TIFF, and BMP is known by its name only: "BM" content gives 5.
    const struct
    {
        std::string bytes;
        int type;
    } cases[] = {
        {std::string("II\x2A\0", 4), 0}, {std::string("MM\0\x2A", 4), 0}, {"IMxx", 5}, {"\xFF\xD8", 1},
        {"#?RAxx", 3},                   {"BM6\0", 5},                    {"\x89PNG", 2}, {"", 5},
    };
    for (const auto& c : cases)
    {
        Tvk64BitMemoryStream stream;
        // Two foreign bytes come first, so the check has to start at the current position and
        // return to 2, even when fewer bytes follow than a signature needs.
        Fill(stream, "xy" + c.bytes);
        stream.Seek(2, 0);
        EXPECT_EQ(GetImageFileTypeFromContent(stream), c.type) << c.bytes;
        EXPECT_EQ(stream.Seek(0, 1), 2);
    }
}

TEST(ImageFileType, TiffPixelFormats)
{
    // The text says that only 8, 16 or 32 bits per sample and certain sample formats are
    // supported.
    const char* unsupported = "不被支持的每样本字节数(只支持 8、16 或者 32)，或者不被支持的样本格式";
    const struct
    {
        // A sampleFormat of 1 is unsigned integer and 3 is floating point. Floats are taken at 32
        // bits and refused at 16; a missing tag means integers.
        int bits, samples, sampleFormat; // 0: tag missing
        TvkPixelFormat format;
        const char* message;
    } cases[] = {
        {8, 3, 0, pf24bit, nullptr},
        {16, 4, 1, {4, vkpf16BitInt}, nullptr},
        {32, 1, 3, pfFloat, nullptr},
        {16, 1, 3, {}, unsupported},
        {0, 0, 0, {}, unsupported},
        {8, 0, 0, pf24bit, nullptr}, // SamplesPerPixel 1 by default: one channel
    };
    for (const auto& c : cases)
    {
        TvkEXIFReader tree;
        TvkEXIFIFD& main = *tree.GetIFD(kIfdMain, true);
        if (c.bits)
            main.AddEntry(TvkEXIFEntry(&main, 258, c.bits, kExifShort));
        if (c.samples)
            main.AddEntry(TvkEXIFEntry(&main, 277, c.samples, kExifShort));
        if (c.sampleFormat)
            main.AddEntry(TvkEXIFEntry(&main, 339, c.sampleFormat, kExifShort));
        // With SamplesPerPixel missing, the case's format lends only its data type and the
        // expected channel count is 1.
        if (c.message)
            EXPECT_EQ(MessageOf([&] { GetTiffPixelFormat(main); }), c.message);
        else
            EXPECT_EQ(GetTiffPixelFormat(main), c.samples ? c.format : TvkPixelFormat(1, c.format.DataType()));
    }
    TvkEXIFReader tree;
    TvkEXIFIFD& main = *tree.GetIFD(kIfdMain, true);
    main.AddEntry(TvkEXIFEntry(&main, 258, 8, kExifShort));
    // A stored 0 is not the same as a missing tag: it gets no default and fails the "v > 0" check.
    main.AddEntry(TvkEXIFEntry(&main, 277, 0, kExifShort));
    EXPECT_NE(MessageOf([&] { GetTiffPixelFormat(main); }).find("v > 0"), std::string::npos);
}

TEST(ImageFileType, PngPixelFormats)
{
    // Low bit depths widen to 8 bits: a 4-bit palette image (type 3) becomes three 8-bit channels
    // and 1-bit grey becomes one. Type 4 is grey with alpha, so two channels. PNG has no type 5.
    const struct
    {
        int colorType, bitDepth;
        TvkPixelFormat format;
        const char* message;
    } cases[] = {
        {3, 4, {3, vkpf8BitInt}, nullptr},  {6, 16, {4, vkpf16BitInt}, nullptr},
        {0, 1, {1, vkpf8BitInt}, nullptr},  {4, 8, {2, vkpf8BitInt}, nullptr},
        {2, 12, {}, "位深度应该是 8 或 16 bit"}, {5, 8, {}, "不被支持的像素格式"},
    };
    for (const auto& c : cases)
    {
        if (c.message)
            EXPECT_EQ(MessageOf([&] { GetPngPixelFormat(c.colorType, c.bitDepth); }), c.message);
        else
            EXPECT_EQ(GetPngPixelFormat(c.colorType, c.bitDepth), c.format);
    }
}

TEST(ImageFileType, ExifOrientationInDegrees)
{
    // Indexed by the tag's value: 3 gives 180, 6 gives 270 and 8 gives 90. The mirrored
    // orientations 2, 4, 5 and 7 count as 0, as does the undefined value 0.
    const int degrees[] = {0, 0, 0, 180, 0, 0, 270, 0, 90};
    for (int value = 0; value <= 8; ++value)
    {
        TvkEXIFReader tree;
        TvkEXIFIFD& main = *tree.GetIFD(kIfdMain, true);
        main.AddEntry(TvkEXIFEntry(&main, 274, value, kExifShort));
        EXPECT_EQ(GetExifOrientation(tree), degrees[value]) << value;
    }
    TvkEXIFReader wrongType;
    TvkEXIFIFD& main = *wrongType.GetIFD(kIfdMain, true);
    // The text "6" is not converted to a number, so it gives 0 and not 270.
    main.AddEntry(TvkEXIFEntry(&main, 274, "6"));
    EXPECT_EQ(GetExifOrientation(wrongType), 0);
    TvkEXIFReader empty;
    EXPECT_EQ(GetExifOrientation(empty), 0);
}

TEST(ImageFileProbes, BrokenStreamsGiveTheirTexts)
{
    const std::string png = "\x89PNG\r\n\x1A\n";
    const struct
    {
        const char* name;
        // The cut JPEG announces a table segment of 0x43 = 67 bytes but ends after the first byte
        // behind that length.
        std::string bytes;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*probe)(Tvk64BitStream&);
        const char* message;
    } cases[] = {
        {"EmptyJpeg", "", [](Tvk64BitStream& s) { GetJpegFileInfo(s, nullptr, nullptr, false, nullptr); },
         "错误读取 JPEG 文件: Empty input file"},
        {"JpegCutInItsHeader", std::string("\xFF\xD8\xFF\xDB\x00\x43\x00", 7),
         [](Tvk64BitStream& s) { GetJpegFileInfo(s, nullptr, nullptr, true, nullptr); },
         "错误读取 JPEG 文件: "},
        {"EmptyPng", "", [](Tvk64BitStream& s) { GetPngFileInfo(s, nullptr, nullptr, nullptr); },
         "不是一个有效的 PNG 文件"},
        {"NotPng", "GIF89a", [](Tvk64BitStream& s) { GetPngFileInfo(s, nullptr, nullptr, nullptr); },
         "不是一个有效的 PNG 文件"},
        {"PngSignatureOnly", png, [](Tvk64BitStream& s) { GetPngFileInfo(s, nullptr, nullptr, nullptr); },
         "文件意外地结束"},
        {"TiffWithoutDirectory", std::string("II\x2A\0\0\0\0\0", 8),
         [](Tvk64BitStream& s) { GetTiffFileInfo(s, nullptr, nullptr, nullptr); },
         "Error loading TIFF file: Main IFD is missing"},
        {"TiffWithoutWidth", Bytes().Header(8).U16(1).ShortEntry(257, 4).U32(0).Data(),
         [](Tvk64BitStream& s) {
             // Left unset, since the call must throw before they matter. Asking for the size is
             // what makes tag 256, the width, required; the directory holds only 257, the height.
             int width, height;
             GetTiffFileInfo(s, &width, &height, nullptr);
         },
         "Error loading TIFF file: 必需的标志 256 未找到"},
    };
    for (const auto& c : cases)
    {
        Tvk64BitMemoryStream stream;
        Fill(stream, c.bytes);
        const std::string message = MessageOf([&] { c.probe(stream); });
        // Only the start is compared, as long as the expected text, so the cut JPEG's case leaves
        // open which error libjpeg reports.
        EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << c.name << ": " << message;
    }
}

// A stream that takes no bytes, as a full disk would.
class FullDisk : public Tvk64BitMemoryStream
{
public:
    // Reports that nothing was taken; the JPEG destination has to turn that into a libjpeg error,
    // as no exception is thrown here.
    int Write(const void*, int) override { return 0; }
};

// Compresses a grey image, with the setjmp in a frame without objects that have destructors.
bool CompressGrey(Tvk64BitStream& stream, int width, int height, char (&message)[JMSG_LENGTH_MAX])
{
    // Zeroed so that jpeg_destroy_compress is harmless even if jpeg_create_compress fails before
    // it has set up its memory.
    jpeg_compress_struct compressor{};
    TvkJpegErrorManager errors;
    compressor.err = SetJpegErrorManager(errors);
    // Returns 0 at first; a libjpeg error later jumps back here with another value. It has to
    // stand before jpeg_create_compress, which can fail as well.
    if (setjmp(errors.jump))
    {
        (*compressor.err->format_message)(reinterpret_cast<j_common_ptr>(&compressor), message);
        jpeg_destroy_compress(&compressor);
        return false;
    }
    jpeg_create_compress(&compressor);
    SetJpegStreamDestination(&compressor, stream);
    compressor.image_width = static_cast<JDIMENSION>(width);
    compressor.image_height = static_cast<JDIMENSION>(height);
    compressor.input_components = 1;
    compressor.in_color_space = JCS_GRAYSCALE;
    // Chooses its defaults from in_color_space, so the colour space must be set first.
    jpeg_set_defaults(&compressor);
    jpeg_start_compress(&compressor, TRUE);
    // Holds one row, so width may be at most 4096.
    JSAMPLE row[4096];
    // The ramp wraps at 256: x = 86 gives 258, stored as 2.
    for (int x = 0; x < width; ++x)
        row[x] = static_cast<JSAMPLE>(x * 3);
    JSAMPROW rows[1] = {row};
    // jpeg_write_scanlines advances next_scanline itself; the same row is written for each line.
    while (compressor.next_scanline < compressor.image_height)
        jpeg_write_scanlines(&compressor, rows, 1);
    // Writes out what is still buffered, so a full stream can raise its error as late as here.
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    return true;
}

TEST(ImageFileProbes, JpegDestinationAndSourceOverStreams)
{
    char message[JMSG_LENGTH_MAX] = {0};
    Tvk64BitMemoryStream stream;
    ASSERT_TRUE(CompressGrey(stream, 300, 200, message)) << message;
    stream.Seek(0, 0);
    // The orientation starts at -1 so that the 0 checked below must have been set by the call.
    int width = 0, height = 0, orientation = -1;
    GetJpegFileInfo(stream, &width, &height, false, &orientation);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(orientation, 0);

    // The same image must now end in the error branch, with libjpeg's own text and none of the
    // prefix that GetJpegFileInfo puts before it.
    FullDisk full;
    EXPECT_FALSE(CompressGrey(full, 300, 200, message));
    EXPECT_STREQ(message, "Output file write error --- out of disk space?");
}
}
