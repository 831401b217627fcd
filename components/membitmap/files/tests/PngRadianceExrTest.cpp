// PNG reading, Radiance files and OpenEXR files: samples as ImageMagick and OpenEXR give them, interlacing, windows and
// round trips.
#include "ImageFileTestSupport.h"
#include "TvkImageFileType.h"
#include "TvkOpenEXRFiles.h"

#include <ImfHeader.h>
#include <ImfRgbaFile.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace
{
using namespace bitmaptest;
using namespace imagetest;

// Loads a file through the path-based loader and returns the bitmap's raw sample bytes, so two
// loads can be compared with ==. The format is filled in only after the load has succeeded; a load
// that throws leaves the caller's variable as it was.
std::string LoadedPixels(const std::string& path, bool to8Bit, TvkPixelFormat* format = nullptr)
{
    TvkMemBitmap bitmap;
    bitmap.LoadFromFile(wxString::FromUTF8(path), to8Bit);
    if (format)
        *format = bitmap.GetPixelFormat();
    return tifftest::Pixels(bitmap);
}

TEST(PngReader, SamplesAsImageMagickReadsThem)
{
    ORVEX_REQUIRE_TOOLS("convert");
    TestMemory memory;
    TemporaryFolder folder;
    TvkMemBitmap source;
    // 13 x 7 is deliberately not a multiple of 8: PNG interlacing works in 8 x 8 blocks, so the
    // interlaced case below also has to handle passes cut short at the right and bottom edges.
    FillRandomly(source, 13, 7, TvkPixelFormat(3, vkpf16BitInt));
    source.SaveToFile(folder.Path("source.tif"), nullptr);
    const std::string src = folder.Native("source.tif");
    const struct
    {
        const char* name;
        // The last entry is ImageMagick's output format prefix, which is glued to the file name;
        // the entries before it are ordinary command words.
        std::vector<std::string> options;
        const char* raw; // ImageMagick's raw form with the same samples
        TvkPixelFormat format;
    } cases[] = {
        {"rgb16.png", {"PNG48:"}, "rgb", TvkPixelFormat(3, vkpf16BitInt)},
        {"rgb8.png", {"PNG24:"}, "rgb", pf24bit},
        {"grey16.png", {"-colorspace", "Gray", "-depth", "16", "PNG:"}, "gray", TvkPixelFormat(1, vkpf16BitInt)},
        {"interlaced16.png", {"-interlace", "PNG", "PNG48:"}, "rgb", TvkPixelFormat(3, vkpf16BitInt)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> command{"convert", src};
        // Copies all but the last option. For grey16.png that gives "-colorspace Gray -depth 16",
        // and the next line adds "PNG:" directly followed by the path; for the one-entry cases
        // nothing is inserted here.
        command.insert(command.end(), c.options.begin(), c.options.end() - 1);
        command.push_back(c.options.back() + folder.Native(c.name));
        ASSERT_EQ(RunTool(command), 0);
        // The raw dump must have the bitmap's own sample size, or the byte strings differ in
        // length: 16 bits for the 16-bit cases, 8 for rgb8.png. The low byte comes first ("-endian
        // LSB"), as in the memory of a little-endian machine.
        const int depth = c.format.DataType() == vkpf16BitInt ? 16 : 8;
        const std::optional<std::string> raw =
            ToolOutput({"convert", folder.Native(c.name), "-depth", std::to_string(depth), "-endian", "LSB",
                        std::string(c.raw) + ":-"});
        ASSERT_TRUE(raw);
        TvkPixelFormat format;
        // Compared inside EXPECT_TRUE, so a mismatch reports false instead of printing the binary
        // pixel strings.
        EXPECT_TRUE(LoadedPixels(folder.Native(c.name), false, &format) == *raw);
        EXPECT_EQ(format, c.format);
    }
}

TEST(PngReader, InterlacedFilesLoadAsTheirFlatTwinsOnEveryPath)
{
    ORVEX_REQUIRE_TOOLS("convert");
    TestMemory memory;
    TemporaryFolder folder;
    TvkMemBitmap source;
    FillRandomly(source, 19, 11, TvkPixelFormat(4, vkpf16BitInt));
    // The alpha mode is set before saving, so that the source record already says how the fourth
    // channel relates to the colours when the TIFF is written.
    source.GetRecord().m_AlphaMode = vkamUnassociated;
    source.SaveToFile(folder.Path("source.tif"), nullptr);
    // Two sorts of entry share this list: those ending in a colon are format prefixes for the
    // output path, the others are values for "-type". The test on the last character below tells
    // them apart.
    for (const std::string kind : {"PNG48:", "PNG64:", "PNG24:", "GrayscaleAlpha", "Grayscale"})
    {
        SCOPED_TRACE(kind);
        // The interlace value is also the file name, so each kind leaves a pair None.png and
        // PNG.png, replacing the pair of the kind before it.
        for (const std::string interlace : {"None", "PNG"})
        {
            std::vector<std::string> command{"convert", folder.Native("source.tif"), "-interlace", interlace};
            if (kind.back() == ':')
                command.push_back(kind + folder.Native(interlace + ".png"));
            else
                command.insert(command.end(), {"-type", kind, folder.Native(interlace + ".png")});
            ASSERT_EQ(RunTool(command), 0);
        }
        // Both load paths are checked, since reading samples as stored and reducing them to 8 bits
        // may treat the interlaced passes differently. The flat file is the reference for its
        // interlaced twin.
        for (const bool to8Bit : {false, true})
        {
            TvkPixelFormat flatFormat, interlacedFormat;
            const std::string flat = LoadedPixels(folder.Native("None.png"), to8Bit, &flatFormat);
            EXPECT_TRUE(LoadedPixels(folder.Native("PNG.png"), to8Bit, &interlacedFormat) == flat) << to8Bit;
            EXPECT_EQ(interlacedFormat, flatFormat);
            if (to8Bit)
            {
                // An 8-bit load must give at least three channels even for the two grey kinds, so
                // grey files are widened to colour on this path.
                EXPECT_EQ(flatFormat.DataType(), vkpf8BitInt);
                EXPECT_GE(flatFormat.NumChannels(), 3);
            }
        }
    }
}

TEST(PngReader, ResolutionFromPhysAndTruncatedFilesThrow)
{
    ORVEX_REQUIRE_TOOLS("convert");
    TestMemory memory;
    TemporaryFolder folder;
    // PNG keeps resolution as whole pixels per metre: 28.35 per centimetre becomes 2835 per metre,
    // which the loader has to turn into pixels per inch.
    ASSERT_EQ(RunTool({"convert", "-size", "8x8", "gradient:", "-density", "28.35", "-units", "PixelsPerCentimeter",
                       folder.Native("dense.png")}),
              0);
    TvkMemBitmap bitmap;
    bitmap.LoadFromFile(folder.Path("dense.png"), false);
    // A metre has 39.37007874015748 inches, so the expected value is 2835 / 39.37007874015748 =
    // 72.009.
    EXPECT_NEAR(bitmap.GetRecord().m_XResolution, 2835 / 39.37007874015748, 1e-9);
    // Text chunks follow the image data, so the cut goes into the image data itself.
    const std::string whole = ReadBytes(folder.Native("dense.png"));
    // Finds the type name of the first image data chunk. In a PNG chunk a four-byte big-endian
    // length stands before the name and the data follows it, so the data begins at this position +
    // 4.
    const std::size_t data = whole.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    // Takes only the low two bytes of the chunk length, enough for a chunk below 65536 bytes as
    // this 8 x 8 image gives. Bytes 1 and 44, for example, would mean 1 * 256 + 44 = 300.
    const std::size_t length =
        static_cast<unsigned char>(whole[data - 2]) * 256 + static_cast<unsigned char>(whole[data - 1]);
    TvkMemBitmap cut;
    // The first cut ends right after the chunk's name, with no byte of image data; the second ends
    // half way through the data. Both loads must throw with some message.
    for (const std::size_t end : {data + 4, data + 4 + length / 2})
        EXPECT_FALSE(MessageOf([&] { LoadBytes(cut, whole.substr(0, end), vkifPNG); }).empty()) << end;
    ExpectIdle(cut);
    // Eight bytes, as long as a PNG signature, but with X where the G belongs. Here the exact
    // message is checked: a wrong signature is reported as "not a PNG file", not as a damaged one.
    EXPECT_EQ(MessageOf([&] { LoadBytes(cut, "\x89PNX....", vkifPNG); }), "不是一个有效的 PNG 文件");
}

// OpenCV's reader (Radiance's own scanline code) gives a file's pixels as float RGB.
std::optional<std::string> PixelsByOpenCv(const std::string& path)
{
    // The path goes in through standard input. OpenCV keeps its channels as B, G, R, so the last
    // axis is reversed, and "<f4" fixes the output as little-endian 32-bit floats.
    return oracle::RunPython("import sys, cv2\n"
                             "image = cv2.imread(sys.stdin.read(), cv2.IMREAD_UNCHANGED)\n"
                             "sys.stdout.buffer.write(image[:, :, ::-1].astype('<f4').tobytes())\n",
                             path);
}

// ImageMagick refuses images of 16K pixels and wider by its policy here, so OpenCV checks the
// widths beyond it.
TEST(RadianceFiles, OursRoundTripExactlyAndOutsideReadersAgree)
{
    const std::string openCvMissing = oracle::PythonModulesMissingReason("numpy, cv2");
    if (!openCvMissing.empty() || !ToolExists("identify"))
        GTEST_SKIP() << openCvMissing << " identify: " << ToolExists("identify");
    TestMemory memory;
    TemporaryFolder folder;
    // The widths lie on both sides of the run-length limits: 7 and 8 at the lower end, 32767 and
    // 32768 at the upper.
    for (const int width : {7, 8, 32767, 32768})
    {
        SCOPED_TRACE(width);
        TvkMemBitmap source;
        FillRandomly(source, width, 2, TvkPixelFormat(3, vkpf32BitFloat));
        const std::string first = SaveToBytes(source, vkifHDR);
        const std::string header = "-Y 2 +X " + std::to_string(width) + "\n";
        ASSERT_NE(first.find(header), std::string::npos);
        // What follows the size line must be exactly four bytes for each pixel of the two rows, 56
        // bytes for width 7 and 64 for width 8. So the writer stores flat pixels even at widths
        // where run-length coding would be allowed.
        EXPECT_EQ(first.size() - first.find(header) - header.size(), static_cast<std::size_t>(width) * 2 * 4);
        TvkMemBitmap loaded;
        // The type is passed as vkifUnknown, so the loader gets no hint from the test that these
        // bytes are Radiance.
        LoadBytes(loaded, first, vkifUnknown);
        // Once the samples have been rounded to the shared-exponent form, loading and saving again
        // must not change a byte.
        EXPECT_EQ(SaveToBytes(loaded, vkifHDR), first);
        WriteBytes(folder.Native("ours.hdr"), first);
        if (width <= 16000)
        {
            // With "-regard-warnings" a mere warning also gives a non-zero exit code, so the file
            // has to be read without complaint.
            EXPECT_EQ(RunTool({"identify", "-regard-warnings", folder.Native("ours.hdr")}), 0);
        }
        const std::optional<std::string> openCv = PixelsByOpenCv(folder.Native("ours.hdr"));
        ASSERT_TRUE(openCv);
        // The reference is the reloaded bitmap, not the source: the source's random floats have
        // more precision than the file can hold.
        EXPECT_TRUE(*openCv == tifftest::Pixels(loaded));
    }
}

TEST(RadianceFiles, ImageMagicksRunLengthFilesLoadWithinRgbePrecision)
{
    ORVEX_REQUIRE_TOOLS("convert");
    TestMemory memory;
    TemporaryFolder folder;
    for (const int width : {8, 32, 16000})
    {
        SCOPED_TRACE(width);
        TvkMemBitmap source;
        FillSmooth(source, width, 3);
        source.SaveToFile(folder.Path("source.tif"), nullptr);
        ASSERT_EQ(RunTool({"convert", folder.Native("source.tif"), folder.Native("im.hdr")}), 0);
        TvkMemBitmap loaded;
        loaded.LoadFromFile(folder.Path("im.hdr"), false);
        ASSERT_EQ(loaded.GetPixelFormat(), TvkPixelFormat(3, vkpf32BitFloat));
        const std::string expected = tifftest::Pixels(source);
        const std::string pixels = tifftest::Pixels(loaded);
        // The source has one byte per sample and the loaded bitmap a four-byte float, hence the
        // factor 4. The check also keeps the copy in the loop below within the string.
        ASSERT_EQ(pixels.size(), expected.size() * 4);
        double worst = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            float value;
            std::memcpy(&value, &pixels[4 * i], 4);
            worst = std::max(worst, std::abs(value - static_cast<std::uint8_t>(expected[i]) / 255.0));
        }
        // A pixel whose largest component is 1.0 is stored with mantissa 128 and exponent 129, so
        // its components move in steps of 2^(129 - 136) = 1/128. Cutting off the remainder loses
        // less than one step; darker pixels have finer steps.
        EXPECT_LT(worst, 1.0 / 128);
    }
}

// A scanline is run-length coded only for widths 8 to 32767 and when it starts 2, 2, c, d with
// c < 128: one pixel (128, 64, 32, 129) repeated, coded as runs of up to 127 bytes per component,
// and flat scanlines that begin with the same four bytes.
TEST(RadianceFiles, TheRunLengthRuleDependsOnTheWidth)
{
    TestMemory memory;
    // Builds a coded scanline: 2, 2 and the width in two bytes, then each component's bytes for
    // the whole line in turn. A count byte above 128 means a run of count - 128. Width 8 gives the
    // single run 136 per component; width 32767 gives 258 runs of 127 and a last run of 1.
    const auto runLength = [](int width) {
        std::string line{'\x02', '\x02', static_cast<char>(width >> 8), static_cast<char>(width & 255)};
        for (const char component : {'\x80', '\x40', '\x20', '\x81'})
            for (int left = width; left > 0; left -= 127)
                line += {static_cast<char>(128 + std::min(left, 127)), component};
        return line;
    };
    // Builds an uncoded line of 4 * width bytes. The four leading bytes count as the first pixel,
    // so the loop adds only width - 1 more. The width bytes are made as one-character strings
    // because either may be zero, which would end a C string.
    const auto flat = [](int width) {
        std::string line =
            "\x02\x02" + std::string(1, static_cast<char>(width >> 8)) + std::string(1, static_cast<char>(width & 255));
        for (int x = 1; x < width; ++x)
            line += "\x80\x40\x20\x81";
        return line;
    };
    // Width 32768 gives the bytes 2, 2, 128, 0: c is no longer below 128, so the line has to be
    // read as flat. Width 7 gives 2, 2, 0, 7, which looks like a coded line and is flat only
    // because of its width.
    const struct
    {
        int width;
        std::string scanline;
    } cases[] = {{7, flat(7)}, {8, runLength(8)}, {32767, runLength(32767)}, {32768, flat(32768)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        TvkMemBitmap bitmap;
        LoadBytes(bitmap,
                  "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X " + std::to_string(c.width) + "\n" + c.scanline,
                  vkifHDR);
        ASSERT_EQ(bitmap.GetWidth(), c.width);
        const bool flatLine = c.width < 8 || c.width > 32767;
        // The first pixel of a flat line is the bytes 2, 2, c, d themselves (d = 0: black).
        const int exponent = c.width & 255;
        // The offset 136 is the exponent bias 128 plus the 8 bits of the mantissa. The repeated
        // pixel (128, 64, 32, 129) thus gives 128 * 2^-7 = 1, then 0.5 and 0.25. For width 7 the
        // first pixel's 2 becomes 2 * 2^(7 - 136) = 2^-128, tiny but not zero.
        const auto component = [&](int mantissa)
        { return exponent ? std::ldexp(static_cast<float>(mantissa), exponent - 136) : 0.0f; };
        EXPECT_EQ(SamplesAt<float>(bitmap, 0, 0),
                  flatLine ? (std::vector<float>{component(2), component(2), component(c.width >> 8)})
                           : (std::vector<float>{1.0f, 0.5f, 0.25f}));
        // The last pixel is the same in both forms and comes out right only if the whole line was
        // decoded in step.
        EXPECT_EQ(SamplesAt<float>(bitmap, c.width - 1, 0), (std::vector<float>{1.0f, 0.5f, 0.25f}));
    }
}

TEST(RadianceFiles, DamagedScanlinesAreRefused)
{
    TestMemory memory;
    const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n";
    const std::string invalid = "这不是一个有效的 HDR Radiance 文件";
    TvkMemBitmap bitmap;
    // In order: a coded line that claims width 9 in an image 8 wide, a count of zero, a run of 137
    // - 128 = 9 that overruns the line, and a flat line of 31 bytes where 32 are needed. The
    // explicit lengths keep the zero bytes in the strings.
    for (const std::string& scanline : {std::string("\x02\x02\x00\x09", 4), std::string("\x02\x02\x00\x08\x00\x01", 6),
                                        std::string("\x02\x02\x00\x08\x89\x01", 6), std::string(31, '\x01')})
        EXPECT_EQ(MessageOf([&] { LoadBytes(bitmap, header + scanline, vkifHDR); }), invalid);
    // Two flat pixels, (128, 64, 0, 129) and (200, 100, 50, 0). A zero mantissa must give exactly
    // 0, with no half step added, and a zero exponent means black whatever the mantissas are.
    LoadBytes(bitmap,
              "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n" + std::string("\x80\x40\x00\x81\xC8\x64\x32\x00", 8),
              vkifHDR);
    const std::vector<float> pixel = SamplesAt<float>(bitmap, 0, 0);
    EXPECT_EQ(pixel, (std::vector<float>{1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(SamplesAt<float>(bitmap, 1, 0), (std::vector<float>{0, 0, 0}));
}

// Where OpenEXR's frame buffer starts when the window's first pixel is at first: in
// integers, since for windows far from the origin the start lies outside every object.
Imf::Rgba* FrameBase(Imf::Rgba* first, const Imath::Box2i& window)
{
    // OpenEXR finds pixel (x, y) at base + y * width + x, so the base lies min.y * width + min.x
    // pixels before the first one. For the window (2, 3) to (5, 6) the width is 4 and the offset 3
    // * 4 + 2 = 14. With a negative minimum the offset is negative, and the unsigned subtraction
    // moves the base forward instead. 64 bits are needed: a row of 1000000000 times a width of
    // 40000 overflows an int.
    const std::int64_t width = std::int64_t{window.max.x} - window.min.x + 1;
    const std::int64_t offset = std::int64_t{window.min.y} * width + window.min.x;
    return reinterpret_cast<Imf::Rgba*>(reinterpret_cast<std::uintptr_t>(first) -
                                        static_cast<std::uintptr_t>(offset) * sizeof(Imf::Rgba));
}

// Writes one constant colour over the data window, so a test can tell covered pixels from
// uncovered ones by value alone. The buffer holds just the data window; the display window goes
// only into the header. The file is completed when the local file object is destroyed on return.
void WriteExr(const std::string& path, const Imath::Box2i& display, const Imath::Box2i& data)
{
    Imf::Header header(display, data);
    Imf::RgbaOutputFile file(path.c_str(), header, Imf::WRITE_RGBA);
    const int width = data.max.x - data.min.x + 1;
    // Box corners are inclusive, hence the + 1 in both directions.
    std::vector<Imf::Rgba> pixels(static_cast<std::size_t>(width) * (data.max.y - data.min.y + 1));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = Imf::Rgba(0.25f, 0.5f, 1.0f, 0.75f);
    file.setFrameBuffer(FrameBase(pixels.data(), data), 1, width);
    file.writePixels(data.max.y - data.min.y + 1);
}

TEST(OpenEXRFiles, DataWindowsInsideOutsideAndAroundTheDisplayWindow)
{
    TestMemory memory;
    TemporaryFolder folder;
    // Corners (0, 0) and (9, 7) are inclusive, so the image is 10 x 8 pixels.
    const Imath::Box2i display({0, 0}, {9, 7});
    const struct
    {
        Imath::Box2i data;
        int covered; // pixels that take the file's values
    } cases[] = {
        {Imath::Box2i({2, 3}, {5, 6}), 16},
        {Imath::Box2i({20, 30}, {25, 36}), 0},
        {Imath::Box2i({-3, -2}, {12, 11}), 80},
    };
    for (const auto& c : cases)
    {
        WriteExr(folder.Native("w.exr"), display, c.data);
        int width = 0, height = 0;
        TvkPixelFormat format;
        // The size reported must be that of the display window in every case, even where the data
        // window is 6 x 7 and lies wholly outside it.
        GetEXRFileInfo(folder.Path("w.exr"), width, height, format);
        EXPECT_EQ(width, 10);
        EXPECT_EQ(height, 8);
        TvkMemBitmap bitmap;
        LoadEXRFile(bitmap, folder.Path("w.exr"));
        ASSERT_EQ(bitmap.GetPixelFormat(), TvkPixelFormat(4, vkpf32BitFloat));
        int covered = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
            {
                const std::vector<float> p = SamplesAt<float>(bitmap, x, y);
                // Bitmap coordinates equal file coordinates here because the display window starts
                // at (0, 0). Pixels outside the data window must be 0 in all four channels, alpha
                // included.
                const bool inside = x >= c.data.min.x && x <= c.data.max.x && y >= c.data.min.y && y <= c.data.max.y;
                EXPECT_EQ(p, inside ? (std::vector<float>{0.25f, 0.5f, 1.0f, 0.75f}) : std::vector<float>(4, 0.0f));
                covered += inside;
            }
        // Checks the window test above against counts worked out by hand: columns 2 to 5 by rows 3
        // to 6 are 16 pixels, and the window that surrounds the display covers all 10 * 8 = 80.
        EXPECT_EQ(covered, c.covered);
        ExpectIdle(bitmap);
    }
}

// Rows a thousand million lines down (about as far as OpenEXR allows) put the band's frame
// origin far below any address; the load must still find every pixel (and compute that
// origin without leaving the band).
TEST(OpenEXRFiles, WindowsFarFromTheOriginLoad)
{
    TestMemory memory;
    TemporaryFolder folder;
    // 40000 columns and 2 rows, used as both display and data window. The frame origin then lies
    // 1000000000 * 40000 - 40000 pixels before the first one.
    const Imath::Box2i window({-40000, 1000000000}, {-1, 1000000001});
    WriteExr(folder.Native("far.exr"), window, window);
    TvkMemBitmap bitmap;
    LoadEXRFile(bitmap, folder.Path("far.exr"));
    ASSERT_EQ(bitmap.GetWidth(), 40000);
    ASSERT_EQ(bitmap.GetHeight(), 2);
    // Bitmap columns 0 and 39999 are the file's columns -40000 and -1, and row 1 is its last line,
    // so both ends of the window are checked.
    for (const int x : {0, 39999})
        EXPECT_EQ(SamplesAt<float>(bitmap, x, 1), (std::vector<float>{0.25f, 0.5f, 1.0f, 0.75f})) << x;
    ExpectIdle(bitmap);
}

// What OpenEXR's own reader gives for a file: RGBA halves widened to floats, row after row.
std::vector<float> ReadWithOpenEXR(const std::string& path, int& width, int& height)
{
    Imf::RgbaInputFile file(path.c_str());
    const Imath::Box2i window = file.dataWindow();
    width = window.max.x - window.min.x + 1;
    height = window.max.y - window.min.y + 1;
    std::vector<Imf::Rgba> pixels(static_cast<std::size_t>(width) * height);
    // The base is moved back by the window's corner, as the frame buffer is addressed in file
    // coordinates. For a file that starts at (0, 0), such as yca.exr, nothing is subtracted.
    file.setFrameBuffer(pixels.data() - window.min.x - static_cast<std::ptrdiff_t>(window.min.y) * width, 1, width);
    file.readPixels(window.min.y, window.max.y);
    std::vector<float> values;
    for (const Imf::Rgba& p : pixels)
        values.insert(values.end(), {p.r, p.g, p.b, p.a});
    return values;
}

TEST(OpenEXRFiles, LuminanceChromaFilesLoadAsOpenEXRReadsThem)
{
    TestMemory memory;
    TemporaryFolder folder;
    const int width = 16, height = 8;
    {
        // The file object lives in its own block, so the file is finished and closed before it is
        // read below. This form stores luminance and reduced chroma, which changes the colours;
        // the test therefore compares with OpenEXR's reading and not with the gradient written.
        Imf::RgbaOutputFile file(folder.Native("yca.exr").c_str(), Imf::Header(width, height), Imf::WRITE_YCA);
        std::vector<Imf::Rgba> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.emplace_back(x / 15.0f, y / 7.0f, 0.5f, 1.0f);
        // The buffer's address is taken only after the loop, because the vector may move its
        // storage while it grows.
        file.setFrameBuffer(pixels.data(), 1, width);
        file.writePixels(height);
    }
    int w = 0, h = 0;
    const std::vector<float> expected = ReadWithOpenEXR(folder.Native("yca.exr"), w, h);
    TvkMemBitmap bitmap;
    LoadEXRFile(bitmap, folder.Path("yca.exr"));
    ASSERT_EQ(bitmap.GetWidth(), width);
    std::vector<float> loaded(expected.size());
    const std::string pixels = tifftest::Pixels(bitmap);
    // Ensures four bytes for each expected float, so the copy below fills the vector exactly.
    ASSERT_EQ(pixels.size(), loaded.size() * 4);
    std::memcpy(loaded.data(), pixels.data(), pixels.size());
    EXPECT_EQ(loaded, expected);
}

// Samples are normalised, non-positive ones stored as 0; one or two channels give grey R = G = B
// with the second as alpha; alpha is written only for an even channel count without the flag.
TEST(OpenEXRFiles, SavedSamplesBecomeHalvesAsOpenEXRReadsThem)
{
    TestMemory memory;
    TemporaryFolder folder;
    const struct
    {
        TvkPixelFormat format;
        std::vector<float> samples;
        bool noAlpha;
        std::vector<float> expected; // R, G, B, A as OpenEXR reads them (1 without alpha)
        bool alphaChannel;
    } cases[] = {
        {pf24bit, {255, 0, 51}, false, {1, 0, static_cast<float>(half(51 * (1.0f / 255))), 1}, false},
        {TvkPixelFormat(4, vkpf32BitFloat), {-1, 0, 0.5f, 2}, false, {0, 0, 0.5f, 2}, true},
        {TvkPixelFormat(4, vkpf32BitFloat),
         {0.25f, 3, 1e-9f, 0.5f},
         true,
         {0.25f, 3, static_cast<float>(half(1e-9f)), 1},
         false},
        {TvkPixelFormat(1, vkpf16BitInt), {65535}, false, {1, 1, 1, 1}, false},
        {TvkPixelFormat(2, vkpf8BitInt), {255, 0}, false, {1, 1, 1, 0}, true},
    };
    for (const auto& c : cases)
    {
        // The number is the channel count times 100 plus the data type, so the two cases of four
        // float channels share one trace number and differ only in their samples.
        SCOPED_TRACE(c.format.NumChannels() * 100 + c.format.DataType());
        std::string pixel(static_cast<std::size_t>(c.format.BytesPerPixel()), '\0');
        for (std::size_t channel = 0; channel < c.samples.size(); ++channel)
            StoreSample(pixel.data(), c.format, static_cast<int>(channel), c.samples[channel]);
        TvkMemBitmap bitmap;
        tifftest::SetPixels(bitmap, 1, 1, c.format, pixel);
        SaveEXRFile(bitmap, folder.Path("s.exr"), c.noAlpha);
        int width = 0, height = 0;
        EXPECT_EQ(ReadWithOpenEXR(folder.Native("s.exr"), width, height), c.expected);
        // The file is opened again for its channel list: a missing alpha reads as 1, so the pixel
        // values alone can't show whether an alpha channel was written.
        Imf::RgbaInputFile file(folder.Native("s.exr").c_str());
        EXPECT_EQ((file.channels() & Imf::WRITE_A) != 0, c.alphaChannel);
        ExpectIdle(bitmap);
    }
}

TEST(OpenEXRFiles, SavedHeadersAreOpenEXRsOwnReading)
{
    ORVEX_REQUIRE_TOOLS("exrheader");
    TestMemory memory;
    TemporaryFolder folder;
    TvkMemBitmap source;
    FillRandomly(source, 33, 21, TvkPixelFormat(4, vkpf32BitFloat));
    SaveEXRFile(source, folder.Path("out.exr"), false);
    const std::optional<std::string> header = ToolOutput({"exrheader", folder.Native("out.exr")});
    ASSERT_TRUE(header);
    // The window text is inclusive: 33 x 21 pixels appear as (0 0) - (32 20). The other strings
    // stand for the compression, the half-precision channels and the line order.
    for (const char* text :
         {"piz", "A, 16-bit floating-point", "R, 16-bit floating-point", "(0 0) - (32 20)", "increasing y"})
        EXPECT_NE(header->find(text), std::string::npos) << text << "\n" << *header;
    SaveEXRFile(source, folder.Path("rgb.exr"), true);
    const std::optional<std::string> rgbHeader = ToolOutput({"exrheader", folder.Native("rgb.exr")});
    ASSERT_TRUE(rgbHeader);
    // The R channel is looked for first, so that the missing A in the next check can't simply come
    // from empty or unexpected output.
    EXPECT_NE(rgbHeader->find("R, 16-bit floating-point"), std::string::npos) << *rgbHeader;
    EXPECT_EQ(rgbHeader->find("A, 16-bit"), std::string::npos) << *rgbHeader;
}

TEST(OpenEXRFiles, SavedFilesRoundTripAsHalvesAndCutOnesFail)
{
    TestMemory memory;
    TemporaryFolder folder;
    TvkMemBitmap source;
    FillRandomly(source, 33, 21, TvkPixelFormat(4, vkpf32BitFloat));
    SaveEXRFile(source, folder.Path("out.exr"), false);
    TvkMemBitmap loaded;
    LoadEXRFile(loaded, folder.Path("out.exr"));
    const std::vector<float> original = SamplesAt<float>(source, 5, 7);
    const std::vector<float> read = SamplesAt<float>(loaded, 5, 7);
    // The file holds halves, so each loaded sample must equal the source float rounded to half,
    // not the float itself.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(read[c], static_cast<float>(half(original[c])));
    const std::string whole = ReadBytes(folder.Native("out.exr"));
    // Half the file still has its start but not all of its pixel data, so the load must fail with
    // the message below and leave the bitmap idle.
    WriteBytes(folder.Native("cut.exr"), whole.substr(0, whole.size() / 2));
    TvkMemBitmap cut;
    EXPECT_EQ(MessageOf([&] { LoadEXRFile(cut, folder.Path("cut.exr")); }), "Error reading EXR file");
    ExpectIdle(cut);
    // Only the extension at the very end of the name counts, in either case: one in a folder's
    // name or before another extension doesn't.
    EXPECT_TRUE(IsEXRFile("a/B.EXR"));
    EXPECT_FALSE(IsEXRFile("a.exr/b"));
    EXPECT_FALSE(IsEXRFile("a.exr.tif"));
}
}
