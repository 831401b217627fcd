// JPEG files: decoding against djpeg, the writer's parameters, ICC chunks, EXIF values, conversions and EXIF turns.
#include "ImageFileTestSupport.h"
#include "TvkExifWriteInfo.h"
#include "TvkImageFileType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
using namespace bitmaptest;
using namespace imagetest;

// Both settings are written to the bitmap's own record on each call and stay there afterwards.
// Leaving out the last argument therefore resets m_JpegProgressive to false, whatever the caller
// had put in the record.
std::string JpegOf(TvkMemBitmap& bitmap, int quality = 90, bool progressive = false)
{
    bitmap.GetRecord().m_JpegQuality = quality;
    bitmap.GetRecord().m_JpegProgressive = progressive;
    return SaveToBytes(bitmap, vkifJPEG);
}

// Goes through JpegOf with its default, so the result is a sequential file.
std::string SmoothJpeg(int width, int height, int quality = 90)
{
    TvkMemBitmap bitmap;
    FillSmooth(bitmap, width, height);
    return JpegOf(bitmap, quality);
}

// The RGB bytes of a binary PPM ("P6 width height 255").
std::string PpmPixels(const std::string& ppm, int& width, int& height)
{
    // The numbers are read by stream extraction, which stops right behind the maximum value. For
    // "P6\n61 37\n255\n" tellg gives 12, the place of the last newline; one more skips that single
    // separator, and the pixels start at 13. They must not be read with >>, since a pixel byte may
    // look like white space.
    std::istringstream header(ppm);
    std::string magic;
    int maximum = 0;
    header >> magic >> width >> height >> maximum;
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    // Any other kind of output, a grey P5 file for one, gives an empty string, which then fails
    // the caller's comparison.
    return magic == "P6" ? ppm.substr(start) : std::string();
}

// The sequence of mt19937 is fixed by the C++ standard, so the same start gives the same bytes in
// every run. Each byte is the low eight bits of one draw.
std::string RandomBytes(std::size_t count, unsigned start)
{
    std::mt19937 generator(start);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// The image turned clockwise by quarter turns, the way the reader turns an EXIF orientation.
std::string TurnClockwise(const std::string& pixels, int& width, int& height, int quarters)
{
    // Width and height are both input and output: after an odd number of quarters the caller finds
    // them exchanged, after an even number as they were.
    std::string turned = pixels;
    for (int q = 0; q < quarters; ++q)
    {
        std::string next(turned.size(), '\0');
        // Pixel (x, y) moves to row x, column height - 1 - y of an image whose rows are height
        // pixels long. In a 24 x 16 image the top left pixel goes to row 0, column 15, which is
        // byte 45: the top right corner.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                std::memcpy(&next[(static_cast<std::size_t>(x) * height + (height - 1 - y)) * 3],
                            &turned[(static_cast<std::size_t>(y) * width + x) * 3], 3);
        turned.swap(next);
        // The sizes must change with the pixels before the next round, which computes its offsets
        // from them.
        std::swap(width, height);
    }
    return turned;
}

// A file without its end-of-image marker still holds the whole image, which djpeg decodes with
// a warning.
TEST(JpegReader, DecodesByteForByteAsDjpeg)
{
    ORVEX_REQUIRE_TOOLS("djpeg", "convert");
    TestMemory memory;
    TemporaryFolder folder;
    // Neither 61 nor 37 is a multiple of 8, so the blocks at the right and bottom edges are only
    // partly used and the cropping is compared too.
    WriteBytes(folder.Native("ours.jpg"), SmoothJpeg(61, 37));
    ASSERT_EQ(RunTool({"convert", folder.Native("ours.jpg"), "-interlace", "JPEG", folder.Native("progressive.jpg")}), 0);
    ASSERT_EQ(RunTool({"convert", folder.Native("ours.jpg"), "-type", "Grayscale", folder.Native("grey.jpg")}), 0);
    const std::string progressive = ReadBytes(folder.Native("progressive.jpg"));
    // The last two bytes are the end marker, 0xFF 0xD9; the scans before it stay whole.
    WriteBytes(folder.Native("progressive without end.jpg"), progressive.substr(0, progressive.size() - 2));
    for (const char* name : {"ours.jpg", "progressive.jpg", "grey.jpg", "progressive without end.jpg"})
    {
        SCOPED_TRACE(name);
        // djpeg ends with 2 when it warned, as of a missing end.
        std::string ppm;
        // -rgb makes djpeg write three samples a pixel for the grey file as well. Without it that
        // file would come out as P5, and PpmPixels would return nothing.
        const int status = RunTool({"djpeg", "-rgb", "-ppm", folder.Native(name)}, &ppm);
        ASSERT_TRUE(status == 0 || status == 2) << status;
        int width = 0, height = 0;
        const std::string expected = PpmPixels(ppm, width, height);
        TvkMemBitmap bitmap;
        bitmap.LoadFromFile(folder.Path(name), false);
        EXPECT_EQ(bitmap.GetPixelFormat(), pf24bit);
        EXPECT_EQ(bitmap.GetWidth(), width);
        EXPECT_EQ(bitmap.GetHeight(), height);
        EXPECT_TRUE(tifftest::Pixels(bitmap) == expected);
        ExpectIdle(bitmap);
    }
}

TEST(JpegWriter, KeepsTheSourceWithinAFixedPsnr)
{
    ORVEX_REQUIRE_TOOLS("convert");
    TestMemory memory;
    TemporaryFolder folder;
    TvkMemBitmap bitmap;
    FillSmooth(bitmap, 96, 64);
    // The TIFF file is the reference that convert measures each JPEG file against.
    bitmap.SaveToFileAs(folder.Path("source.tif"), vkifTIFF, nullptr);
    for (const int quality : {75, 95})
    {
        bitmap.GetRecord().m_JpegQuality = quality;
        bitmap.SaveToFile(folder.Path("out.jpg"), nullptr);
        const std::optional<std::string> psnr =
            ToolOutput({"convert", folder.Native("source.tif"), folder.Native("out.jpg"), "-metric", "PSNR", "-compare",
                        "-format", "%[distortion]", "info:"});
        ASSERT_TRUE(psnr);
        // In 8-bit samples 38 dB is a mean squared error of about 10 (255 * 255 / 10^3.8), or
        // roughly 3 levels per sample.
        EXPECT_GT(std::stod(*psnr), 38.0) << "quality " << quality;
    }
}

TEST(JpegWriter, SamplingAndProgressionAsIdentifySeesThem)
{
    ORVEX_REQUIRE_TOOLS("identify");
    TestMemory memory;
    TemporaryFolder folder;
    struct Case
    {
        int quality;
        bool progressive;
        // Factors of luma and the two chroma components: "2x2,1x1,1x1" stores chroma at half the
        // width and height, "1x1,1x1,1x1" at full size.
        const char* sampling;
        const char* interlace;
    };
    // Qualities 79 and 80 stand on either side of the step where the writer stops reducing chroma,
    // so moving that limit has to change these cases.
    for (const Case& c : {Case{79, false, "2x2,1x1,1x1", "None"}, Case{80, false, "1x1,1x1,1x1", "None"},
                          Case{95, true, "1x1,1x1,1x1", "JPEG"}})
    {
        SCOPED_TRACE(c.quality);
        TvkMemBitmap bitmap;
        FillSmooth(bitmap, 40, 24);
        WriteBytes(folder.Native("out.jpg"), JpegOf(bitmap, c.quality, c.progressive));
        const std::optional<std::string> verbose = ToolOutput({"identify", "-verbose", folder.Native("out.jpg")});
        ASSERT_TRUE(verbose);
        EXPECT_NE(verbose->find(std::string("sampling-factor: ") + c.sampling), std::string::npos);
        EXPECT_NE(verbose->find(std::string("Interlace: ") + c.interlace), std::string::npos);
        // A JPEG file has no field for its quality. identify works it out from the quantisation
        // tables, so this checks the tables written.
        EXPECT_NE(verbose->find("Quality: " + std::to_string(c.quality)), std::string::npos);
    }
}

TEST(JpegWriter, IccProfilesSurviveInChunksOf65000Bytes)
{
    ORVEX_REQUIRE_TOOLS("exiftool");
    TestMemory memory;
    TemporaryFolder folder;
    // One byte, exactly one full chunk, one byte more, and several chunks: by the formula below
    // these give 1, 1, 2 and 4 chunks.
    for (const std::size_t size : {std::size_t{1}, std::size_t{65000}, std::size_t{65001}, std::size_t{200000}})
    {
        SCOPED_TRACE(size);
        // A profile declares its own length in its first four bytes, as exiftool checks.
        std::string profile = RandomBytes(size, static_cast<unsigned>(size));
        // The length is stored with its highest byte first: 65001 becomes 00 00 FD E9. The second
        // bound keeps the loop inside the one-byte profile, which gets a single zero.
        for (std::size_t i = 0; i < 4 && i < size; ++i)
            profile[i] = static_cast<char>(size >> (24 - 8 * i));
        TvkMemBitmap bitmap;
        FillSmooth(bitmap, 16, 8);
        bitmap.GetRecord().m_ICCProfile.SetData(profile.data(), static_cast<std::int32_t>(size));
        const std::string file = JpegOf(bitmap);
        WriteBytes(folder.Native("p.jpg"), file);
        // exiftool refuses a profile shorter than its 4-byte length field.
        if (size >= 4)
        {
            EXPECT_EQ(ToolOutput({"exiftool", "-icc_profile", "-b", folder.Native("p.jpg")}), profile);
        }
        // Each chunk repeats the signature, so counting the signature in the file counts the
        // chunks.
        std::size_t chunks = 0;
        for (std::size_t at = file.find("ICC_PROFILE"); at != std::string::npos; at = file.find("ICC_PROFILE", at + 1))
            ++chunks;
        EXPECT_EQ(chunks, (size - 1) / 65000 + 1);
        TvkMemBitmap loaded;
        LoadBytes(loaded, file, vkifJPEG);
        const TvkICCProfile& read = loaded.GetRecord().m_ICCProfile;
        // This has to stop the test on a mismatch, as memcmp below would otherwise read past the
        // end of a shorter profile.
        ASSERT_EQ(static_cast<std::size_t>(read.GetSize()), size);
        EXPECT_EQ(std::memcmp(read.GetData(), profile.data(), size), 0);
    }
}

TEST(JpegWriter, RefusesTooLargeImagesAndProfilesBeforeWriting)
{
    TestMemory memory;
    TvkMemBitmap wide;
    // One pixel over the limit in width alone. The pixels are never filled in, since the refusal
    // has to come before they matter.
    wide.SetSizeAndFormat(25001, 10, pf24bit, false);
    TvkMemBitmap profiled;
    FillSmooth(profiled, 4, 4);
    // One byte more than 255 full chunks. A chunk's number and the count are single bytes, so a
    // 256th chunk could not be numbered.
    const std::string profile(255 * 65000 + 1, 'p');
    profiled.GetRecord().m_ICCProfile.SetData(profile.data(), static_cast<std::int32_t>(profile.size()));
    const struct
    {
        TvkMemBitmap* bitmap;
        const char* message;
    } cases[] = {{&wide, "JPEG 文件不能更宽或更高于 25000 像素"}, {&profiled, "ICC 配置文件太大"}};
    for (const auto& c : cases)
    {
        Tvk64BitMemoryStream stream;
        EXPECT_EQ(MessageOf([&] { c.bitmap->SaveToStream(stream, vkifJPEG, nullptr); }), c.message);
        // An empty stream shows that the check came before the first byte of output, so a refused
        // save leaves no partial file.
        EXPECT_EQ(stream.GetSize(), 0);
        ExpectIdle(*c.bitmap);
    }
}

TEST(JpegWriter, ExifAndJfifValuesAsExiftoolReadsThem)
{
    ORVEX_REQUIRE_TOOLS("exiftool");
    TestMemory memory;
    TemporaryFolder folder;
    TvkMemBitmap bitmap;
    FillSmooth(bitmap, 16, 16);
    // JFIF keeps a density as a 16-bit whole number, so 72.7 is expected as 72 and 100000 as the
    // largest value, 65535. The EXIF field is wide enough for 100000 but is expected to drop the
    // fraction as well.
    bitmap.GetRecord().m_XResolution = 72.7;
    bitmap.GetRecord().m_YResolution = 100000.0;
    bitmap.GetRecord().m_SoftwareText.Set("Orvex test");
    TvkExifWriteInfo exif;
    exif.make = "Maker";
    exif.model = "Model 7";
    exif.fNumber = 8;
    exif.iso = 200;
    WriteBytes(folder.Native("e.jpg"), SaveToBytes(bitmap, vkifJPEG, &exif));
    const std::optional<std::string> json = ToolOutput({"exiftool", "-j", "-n", "-G1", folder.Native("e.jpg")});
    ASSERT_TRUE(json);
    // -n prints numbers in place of words, and inches are unit 1 in JFIF but 2 in EXIF. The comma
    // that closes each text keeps "72," from matching 72.7; it also means a field that exiftool
    // prints last would not be found.
    for (const char* field : {"\"JFIF:ResolutionUnit\": 1,", "\"JFIF:XResolution\": 72,", "\"JFIF:YResolution\": 65535,",
                              "\"IFD0:XResolution\": 72,", "\"IFD0:YResolution\": 100000,",
                              "\"IFD0:ResolutionUnit\": 2,", "\"IFD0:Software\": \"Orvex test\",",
                              "\"IFD0:Make\": \"Maker\",", "\"IFD0:Model\": \"Model 7\",", "\"ExifIFD:FNumber\": 8,",
                              "\"ExifIFD:ISO\": 200,"})
        EXPECT_NE(json->find(field), std::string::npos) << field << "\n" << *json;
}

TEST(JpegWriter, CompositesAlphaOntoBlackAndRepeatsGrey)
{
    TestMemory memory;
    struct Case
    {
        TvkPixelFormat format;
        std::vector<float> pixel; // sample values as stored
        std::uint8_t expected[3];
    };
    // With alpha 128 of 255, 255 becomes 128 and 128 becomes 64. Floats are clamped to 0..1, so
    // 2.0 gives 255 and -1.0 gives 0, while 0.5 rounds up to 128. Two channels are grey and alpha:
    // full grey at half alpha gives 128 three times. In the last case 13107 / 65535 is 0.2, hence
    // 51.
    const Case cases[] = {
        {pf32bit, {255, 128, 0, 128}, {128, 64, 0}},
        {TvkPixelFormat(3, vkpf32BitFloat), {2.0f, -1.0f, 0.5f}, {255, 0, 128}},
        {TvkPixelFormat(2, vkpf16BitInt), {65535, 32768}, {128, 128, 128}},
        {TvkPixelFormat(1, vkpf8BitInt), {200}, {200, 200, 200}},
        {TvkPixelFormat(4, vkpf16BitInt), {65535, 0, 13107, 65535}, {255, 0, 51}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format.NumChannels() * 10 + c.format.DataType());
        const int bytes = c.format.BytesPerPixel();
        std::string pixel(static_cast<std::size_t>(bytes), '\0');
        for (std::size_t i = 0; i < c.pixel.size(); ++i)
            StoreSample(pixel.data(), c.format, static_cast<int>(i), c.pixel[i]);
        std::string pixels;
        // 64 equal pixels fill one 8 x 8 block. A flat block has no detail to lose, so at quality
        // 100 only rounding remains, which the tolerance of 1 below allows for.
        for (int i = 0; i < 64; ++i)
            pixels += pixel;
        TvkMemBitmap bitmap;
        tifftest::SetPixels(bitmap, 8, 8, c.format, pixels);
        TvkMemBitmap loaded;
        LoadBytes(loaded, JpegOf(bitmap, 100), vkifJPEG);
        const std::vector<std::uint8_t> decoded = PixelAt(loaded, 3, 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(decoded[k], c.expected[k], 1) << k;
    }
}

// A JPEG with APP2 ICC_PROFILE segments {sequence, count, bytes} inserted after its start marker.
struct Chunk
{
    // Numbered from 1. Sequence and count are each written as one byte, and the cases below
    // deliberately let them contradict each other.
    int sequence;
    int count;
    std::string bytes;
};

std::string WithIccChunks(const std::string& jpeg, const std::vector<Chunk>& chunks)
{
    std::string segments;
    // The length of 12 takes in the zero byte that ends the literal, which is part of the
    // signature. The sequence, the count and the data follow it directly.
    for (const Chunk& chunk : chunks)
        segments += exiftest::Segment(0xE2, std::string("ICC_PROFILE", 12) + static_cast<char>(chunk.sequence) +
                                                static_cast<char>(chunk.count) + chunk.bytes);
    return jpeg.substr(0, 2) + segments + jpeg.substr(2);
}

TEST(JpegReader, JoinsIccChunksOnlyFromACompleteSequence)
{
    TestMemory memory;
    const std::string plain = SmoothJpeg(8, 8);
    // Chunks may come in any order, and one numbered beyond the count is left out (2 of 1). Counts
    // that differ, number 0, a number that comes twice, a gap, or a count of 0 each discard the
    // whole profile, which the empty string stands for.
    const struct
    {
        std::vector<Chunk> chunks;
        const char* profile;
    } cases[] = {
        {{{1, 2, "ab"}, {2, 2, "cd"}}, "abcd"},
        {{{2, 2, "cd"}, {1, 2, "ab"}}, "abcd"},
        {{{1, 1, "ab"}, {2, 1, "zz"}}, "ab"},
        {{{1, 2, "ab"}, {2, 3, "cd"}}, ""},
        {{{0, 1, "ab"}}, ""},
        {{{1, 2, "ab"}, {1, 2, "ab"}, {2, 2, "cd"}}, ""},
        {{{1, 3, "ab"}, {3, 3, "cd"}}, ""},
        {{{1, 0, "ab"}}, ""},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap bitmap;
        const std::string stale = "stale";
        // The bitmap already has a profile, so the cases that expect nothing also show that a load
        // clears the old one instead of leaving it in place.
        bitmap.GetRecord().m_ICCProfile.SetData(stale.data(), 5);
        LoadBytes(bitmap, WithIccChunks(plain, c.chunks), vkifUnknown);
        const TvkICCProfile& read = bitmap.GetRecord().m_ICCProfile;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.GetData()), static_cast<std::size_t>(read.GetSize())),
                  c.profile);
    }
}

TEST(JpegReader, TurnsByExifOrientationKeepingTheFileProperties)
{
    ORVEX_REQUIRE_TOOLS("exiftool");
    TestMemory memory;
    TemporaryFolder folder;
    TvkMemBitmap source;
    // Random pixels make nearly every position distinct, so a wrong turn or a mirrored image
    // cannot pass as the right one.
    FillRandomly(source, 24, 16, pf24bit);
    source.GetRecord().m_XResolution = 100;
    source.GetRecord().m_YResolution = 200;
    source.GetRecord().m_ICCProfile.SetData("icc", 3);
    const std::string file = JpegOf(source);
    // JPEG loses detail, so the expected pixels come from decoding the file before it is tagged,
    // not from source. exiftool changes only the metadata, so the coded image stays the same.
    TvkMemBitmap plain;
    LoadBytes(plain, file, vkifJPEG);
    const std::string plainPixels = tifftest::Pixels(plain);
    const struct
    {
        // Orientation 3 is a half turn, 6 a quarter clockwise and 8 three quarters. Orientation 2
        // is a mirror image, and the reader is expected to leave those pixels unturned.
        int orientation;
        int quarters;
    } cases[] = {{2, 0}, {3, 2}, {6, 1}, {8, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        const std::string path = folder.Native("o.jpg");
        WriteBytes(path, file);
        ASSERT_EQ(RunTool({"exiftool", "-q", "-n", "-overwrite_original", "-Orientation=" + std::to_string(c.orientation),
                           path}),
                  0);
        TvkMemBitmap turned;
        // Loading a JPEG leaves the resolution of the record as it was, so these are the values a
        // turn has to exchange: after one or three quarters X is 200 and Y is 100.
        turned.GetRecord().m_XResolution = 100;
        turned.GetRecord().m_YResolution = 200;
        turned.SetHonorExifOrientation(true);
        turned.LoadFromFile(folder.Path("o.jpg"), false);
        // These start as the size before the turn, and TurnClockwise changes them to the size
        // expected after it.
        int width = 24, height = 16;
        const std::string expected = TurnClockwise(plainPixels, width, height, c.quarters);
        ASSERT_EQ(turned.GetWidth(), width);
        ASSERT_EQ(turned.GetHeight(), height);
        EXPECT_TRUE(tifftest::Pixels(turned) == expected);
        EXPECT_EQ(turned.GetRecord().m_ICCProfile.GetSize(), 3);
        EXPECT_EQ(turned.GetRecord().m_XResolution, c.quarters % 2 ? 200 : 100);
        EXPECT_TRUE(turned.GetRecord().m_HonorExifOrientation);
        ExpectIdle(turned);
    }
}

// Cut and damaged scans: JpegDamageTest.cpp.
TEST(JpegReader, FilesWithoutAnImageFailWithTheirReason)
{
    TestMemory memory;
    const std::string file = SmoothJpeg(64, 64);
    const std::string prefix = "错误读取 JPEG 文件: ";
    // In turn: a start marker followed at once by the end marker, a start marker followed by bytes
    // that form no segment, and no bytes at all.
    for (const std::string& damaged : {std::string("\xFF\xD8\xFF\xD9", 4), file.substr(0, 2) + std::string(300, 'x'),
                                       std::string()})
    {
        TvkMemBitmap bitmap;
        const std::string message = MessageOf([&] { LoadBytes(bitmap, damaged, vkifJPEG); });
        EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
        // The wording after the prefix differs from case to case, so the test asks only that some
        // reason follows it.
        EXPECT_GT(message.size(), prefix.size());
        ExpectIdle(bitmap);
    }
}

// A header that claims a size its few bytes of data cannot code: libjpeg would make up every
// block, which for a progressive file means whole-image block buffers as well as the image, and
// a size of 65500 x 65500 would fill the disk with swap files. Refused before anything is made.
TEST(JpegReader, RefusesSizesTheDataCannotHold)
{
    TestMemory memory;
    TvkMemBitmap small;
    FillSmooth(small, 64, 64);
    for (const bool progressive : {false, true})
    {
        SCOPED_TRACE(progressive ? "progressive" : "sequential");
        std::string file = JpegOf(small, 90, progressive);
        // 4000 x 4000 in the frame header, the data cut 16 bytes into the first scan.
        const std::size_t frame = file.find(progressive ? "\xFF\xC2" : "\xFF\xC0");
        ASSERT_NE(frame, std::string::npos);
        // Behind the marker come two bytes of length and one of precision, so height and width
        // start at offset 5, two bytes each with the high byte first: 0x0FA0 is 4000.
        file.replace(frame + 5, 4, std::string("\x0F\xA0\x0F\xA0", 4));
        const std::size_t scan = file.find("\xFF\xDA");
        ASSERT_NE(scan, std::string::npos);
        // The length behind the scan marker counts its own two bytes but not the marker. With a
        // length of 00 0C the header ends at scan + 14 and the file at scan + 30.
        file.resize(scan + 2 + static_cast<std::uint8_t>(file[scan + 2]) * 256u + static_cast<std::uint8_t>(file[scan + 3]) + 16);
        // Taken while small still exists, so the comparison at the end concerns only what the
        // refused load may have left behind.
        const std::int64_t allocated = memory.manager->GetStatistics().allocated;
        TvkMemBitmap bitmap;
        EXPECT_EQ(MessageOf([&] { LoadBytes(bitmap, file, vkifJPEG); }),
                  "错误读取 JPEG 文件: 文件不完整，数据在图像结束之前中断");
        ExpectIdle(bitmap);
        EXPECT_EQ(memory.manager->GetStatistics().allocated, allocated);
    }
}

TEST(JpegReader, LeavesTheOtherFilePropertiesAsTheyWere)
{
    TestMemory memory;
    TvkMemBitmap bitmap;
    // The loaded file is coded at quality 90, so a reader that took over the file's settings would
    // be noticed by the 40 set here.
    bitmap.GetRecord().m_XResolution = 72;
    bitmap.GetRecord().m_JpegQuality = 40;
    LoadBytes(bitmap, SmoothJpeg(8, 8), vkifJPEG);
    EXPECT_EQ(bitmap.GetRecord().m_XResolution, 72);
    EXPECT_EQ(bitmap.GetRecord().m_JpegQuality, 40);
}
}
