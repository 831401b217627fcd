// Image files: dispatch by name, TIFF reading and writing checked by libtiff's tools and a
// numpy model, DevIL loading and saving, and what failures leave behind.
#include "ml_image_files.h"
#include "ml_pen.h"

#include "ChildProcess.h"
#include "OutsideProgram.h"
#include "ReplacedOutputCases.h"
#include "SeamweaveTestSupport.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>

namespace
{
using namespace seamweave;
using seamweave_test::scratch_folder;

// Turns a failure into text, so that one comparison checks both that the action failed and with
// which message. Anything thrown that is not a std::exception passes through.
std::string failure_text(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return "no failure";
}

// A DIB whose every pixel differs from its neighbours, rows included.
dib_ptr patterned_dib(std::int32_t width, std::int32_t height, std::int32_t kind_bits, unsigned start_value = 3)
{
    // The float DIB is constructed directly; the other depths go through create_dib.
    const dib_ptr dib = kind_bits == 128 ? dib_ptr(new dib_rgba_f32(width, height))
                                         : create_dib(width, height, kind_bits, false);
    // A fixed start value makes the picture repeatable, and two different values give two pictures
    // that a test can tell apart.
    std::mt19937 random(start_value);
    const pen_handle pen = dib->create_pen();
    for (std::int32_t y = 0; y < height; ++y)
    {
        pen->move_to(0, y);
        // Green grows by 9 per row and blue by 5 per pixel, both modulo 256, so swapped rows or
        // shifted columns show up even where the random channels happen to agree. The lowest alpha
        // bit is set, so alpha is at least 1.
        for (std::int32_t x = 0; x < width; ++x, pen->next())
            pen->set_byte4({static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(y * 9),
                            static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(random() | 1)});
    }
    return dib;
}

// Every pixel as bytes {R, G, B, A}, row after row.
std::vector<byte4> pixels_of(const dib_ptr& dib)
{
    std::vector<byte4> pixels;
    const pen_handle pen = dib->create_pen();
    for (std::int32_t y = 0; y < dib->height(); ++y)
    {
        // Each row starts with its own move_to, because next() has already stepped past the last
        // pixel of the row before.
        pen->move_to(0, y);
        for (std::int32_t x = 0; x < dib->width(); ++x, pen->next())
            pixels.push_back(pen->get_byte4());
    }
    return pixels;
}

// Alpha is the fourth byte of get_byte4, so this checks transparency apart from colour.
std::vector<std::uint8_t> alphas_of(const dib_ptr& dib)
{
    std::vector<std::uint8_t> alphas;
    for (const byte4& pixel : pixels_of(dib))
        alphas.push_back(pixel[3]);
    return alphas;
}

// The defaults describe a 4 x 3 picture of 8-bit RGBA. Tests fill the leading fields by position,
// as in {4, 3, 1, 4} for 1-bit samples, so changing the order of the fields changes what those
// tests write.
struct raw_tiff
{
    std::uint32_t width = 4;
    std::uint32_t height = 3;
    std::uint16_t bits = 8;
    std::uint16_t samples = 4;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    std::vector<std::uint8_t> data = {};  // the rows, zero when empty
    std::uint16_t sample_format = SAMPLEFORMAT_UINT;
};

// Writes a TIFF with libtiff directly, for layouts our writer never makes.
void write_raw_tiff(const std::string& path, const raw_tiff& t)
{
    // The ASSERT macros return from the function they stand in, which is why this one returns
    // void. A failure here ends the writing, not the calling test.
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, t.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, t.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, t.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, t.samples);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, t.planar);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, t.photometric);
    // One row per strip, so each scanline written below is a strip of its own.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1u);
    // Unsigned integers are what TIFF assumes without this tag, so ordinary files leave it out.
    if (t.sample_format != SAMPLEFORMAT_UINT)
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, t.sample_format);
    // libtiff works the size out from the fields set above, so this has to come after them. For 4
    // pixels of four 8-bit samples it is 16 bytes, or 4 when each plane is stored separately.
    const tmsize_t row_bytes = TIFFScanlineSize(tiff);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(row_bytes));
    // Interleaved samples are written in one pass; separate planes need all the rows once for
    // every sample.
    const std::uint32_t planes = t.planar == PLANARCONFIG_SEPARATE ? t.samples : 1;
    for (std::uint16_t plane = 0; plane < planes; ++plane)
        for (std::uint32_t y = 0; y < t.height; ++y)
        {
            // Given data must hold height rows of exactly the scanline size, and every plane gets
            // the same rows. Without data the zeroed buffer is written as it is.
            if (!t.data.empty())
                std::memcpy(row.data(), t.data.data() + y * row.size(), row.size());
            ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, plane), 1);
        }
    TIFFClose(tiff);
}

TEST(image_files, DispatchByExtension)
{
    // Only the all-lowercase and all-uppercase spellings count as TIFF; "Tif" and "tIf" do not.
    // What counts is the end of the last path component, so a folder called dir.tif changes
    // nothing.
    const std::pair<const char*, bool> names[] = {
        {"image.tif", true},   {"image.TIF", true},   {"image.tiff", true},    {"image.TIFF", true},
        {"image.Tif", false},  {"image.tIf", false},  {"noextension", false}, {"a.tif.png", false},
        {"dir.tif/name", false}, {"out.png", false}, {"dir.png/x.tif", true},
    };
    for (const auto& [name, tiff] : names)
        EXPECT_EQ(is_tiff_name(name), tiff) << name;
}

std::vector<std::string> tiffdump_tags(const std::string& path)
{
    // If the tool fails, the one entry returned matches no expected list, so the calling test
    // fails with a readable reason.
    const std::optional<std::string> dump = oracle::Run("tiffdump", {path}, "");
    if (!dump)
        return {"tiffdump failed"};
    // Lines such as "ImageWidth (256) SHORT (3) 1<7>": the tag number and the values.
    std::vector<std::string> tags;
    std::istringstream lines(*dump);
    for (std::string line; std::getline(lines, line);)
    {
        // Each search starts where the one before ended. A search that starts at npos finds
        // nothing, so a missing delimiter carries through to the single check below.
        const std::string::size_type open = line.find(" (");
        const std::string::size_type close = line.find(')', open);
        const std::string::size_type first = line.find('<', close);
        const std::string::size_type last = line.rfind('>');
        if (open == std::string::npos || close == std::string::npos || first == std::string::npos ||
            last == std::string::npos || last < first)
            continue;
        const std::string tag = line.substr(open + 2, close - open - 2);
        // The sample line above becomes "256=7". Tags 273 and 279, the strip offsets and byte
        // counts, depend on how well the rows compress, so their values are replaced by a star.
        tags.push_back(tag + "=" + (tag == "273" || tag == "279" ? "*" : line.substr(first + 1, last - first - 1)));
    }
    return tags;
}

TEST(image_files, WrittenTiffHasExactlyTheChosenTags)
{
    if (oracle::FindOnPath("tiffdump").empty() || oracle::FindOnPath("tiffinfo").empty())
        GTEST_SKIP() << "tiffdump or tiffinfo is missing (scripts/install-deps.sh installs libtiff-tools)";
    scratch_folder folder;
    struct tag_case
    {
        std::int32_t kind_bits;
        const char* bits;
        const char* samples;
    };
    // The float DIB is stored with 16 bits per sample; the other two kinds keep their 8 bits and
    // their channel count.
    for (const tag_case& c : {tag_case{32, "8 8 8 8", "4"}, tag_case{24, "8 8 8", "3"},
                              tag_case{128, "16 16 16 16", "4"}})
    {
        SCOPED_TRACE(c.kind_bits);
        const std::string path = folder.file("tags.tif");
        save_image(patterned_dib(7, 5, c.kind_bits), path);
        // The lists are compared whole, so an additional tag fails the test just as a missing one
        // does. 259=32773 is PackBits compression and 278=1 means one row per strip.
        const std::vector<std::string> expected = {
            "256=7", "257=5", std::string("258=") + c.bits, "259=32773", "262=2", "273=*", "274=1",
            std::string("277=") + c.samples, "278=1", "279=*", "284=1", "296=1"};
        EXPECT_EQ(tiffdump_tags(path), expected);
        EXPECT_EQ(oracle::Execute({"tiffinfo", path}).exitCode, 0);
    }
}

TEST(image_files, SixteenBitSamplesFollowTheFloatModel)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    // The script prints six bytes for each of the 65536 sample values: first a block of 4-byte
    // floats, the values expected after loading, then a block of 2-byte integers, the samples
    // expected after saving those floats again.
    const std::optional<std::string> model =
        oracle::Run(oracle::PythonPath(), {oracle::SourcePath("seamweave/tests/data/tiff16_model.py")}, "");
    ASSERT_TRUE(model);
    ASSERT_EQ(model->size(), 65536u * 6);
    scratch_folder folder;
    // 256 x 64 pixels of 4 samples make 65536, so every 16-bit value occurs exactly once and in
    // rising order. The index of a sample is therefore its value.
    raw_tiff all{256, 64, 16, 4};
    all.data.resize(65536 * 2);
    // Copies the two low bytes of s, which come first on a little-endian machine.
    for (std::uint32_t s = 0; s < 65536; ++s)
        std::memcpy(all.data.data() + 2 * s, &s, 2);
    write_raw_tiff(folder.file("all.tif"), all);

    const dib_ptr dib = load_image_file(folder.file("all.tif"));
    // 16-bit files must load as the float kind, or the precision compared below would already be
    // lost.
    ASSERT_EQ(dib->type_code(), 5);
    std::vector<float> floats;
    const pen_handle pen = dib->create_pen();
    for (std::int32_t y = 0; y < 64; ++y)
    {
        pen->move_to(0, y);
        for (std::int32_t x = 0; x < 256; ++x, pen->next())
            for (const float v : pen->get_float4())
                floats.push_back(v);
    }
    // The comparison is by bits, so a float that is off by one unit in its last place fails.
    EXPECT_EQ(std::memcmp(floats.data(), model->data(), 65536 * 4), 0);
    EXPECT_EQ(floats[65535], 1.0f);
    EXPECT_EQ(floats[0], 0.0f);

    save_image(dib, folder.file("back.tif"));
    TIFF* tiff = TIFFOpen(folder.file("back.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    // Read back with libtiff itself, so the loader under test plays no part in judging the saver.
    // A row is 256 * 4 * 2 = 2048 bytes.
    std::vector<std::uint8_t> back(65536 * 2);
    for (std::uint32_t y = 0; y < 64; ++y)
        ASSERT_EQ(TIFFReadScanline(tiff, back.data() + y * 2048, y, 0), 1);
    TIFFClose(tiff);
    EXPECT_EQ(std::memcmp(back.data(), model->data() + 65536 * 4, back.size()), 0);
    // Loading and saving does not return every sample unchanged: 1 comes back as 0. The model has
    // the same loss, and these two checks pin both ends of the range without it.
    EXPECT_EQ(back[2] | back[3] << 8, 0) << "sample 1 comes back as 0";
    EXPECT_EQ(back[2 * 65535] | back[2 * 65535 + 1] << 8, 65535);
}

TEST(image_files, ThreeSampleTiffsReadOpaque)
{
    scratch_folder folder;
    for (const std::uint16_t bits : {std::uint16_t{8}, std::uint16_t{16}})
    {
        raw_tiff rgb{3, 2, bits, 3};
        // Fills 18 bytes for 8-bit samples and 36 for 16-bit ones. A 16-bit sample is then 0x4040
        // = 16448, and 16448 / 65535 * 255 is exactly 64, so both depths must read as 0x40.
        rgb.data.assign(3 * 2 * 3 * bits / 8, 0x40);
        write_raw_tiff(folder.file("rgb.tif"), rgb);
        const dib_ptr dib = load_image_file(folder.file("rgb.tif"));
        for (const byte4& pixel : pixels_of(dib))
            EXPECT_EQ(pixel, (byte4{0x40, 0x40, 0x40, 255})) << bits;
    }
}

TEST(image_files, RefusedTiffLayouts)
{
    scratch_folder folder;
    const std::string name = folder.file("refused.tif");
    // This message belongs to files that libtiff can open but whose layout is refused. Files it
    // cannot open get the other text, checked at the end of the test.
    const std::string format_text = "Image Load Error: Can't read image format: " + name;
    struct layout_case
    {
        const char* what;
        raw_tiff tiff;
    };
    // Most cases keep 8-bit samples and vary the number of samples, their meaning or the way
    // planes are stored. The last has an accepted sample count, so its photometric tag alone must
    // get it refused.
    const layout_case cases[] = {
        {"OneBit", {4, 3, 1, 4}},
        {"ThirtyTwoBits", {4, 3, 32, 4}},
        {"Grey", {4, 3, 8, 1, PLANARCONFIG_CONTIG, PHOTOMETRIC_MINISBLACK}},
        {"TwoSamples", {4, 3, 8, 2, PLANARCONFIG_CONTIG, PHOTOMETRIC_MINISBLACK}},
        {"FiveSamples", {4, 3, 8, 5}},
        {"SeparatePlanes", {4, 3, 8, 4, PLANARCONFIG_SEPARATE}},
        {"GreyWithThreeSamples", {4, 3, 8, 3, PLANARCONFIG_CONTIG, PHOTOMETRIC_MINISBLACK}},
    };
    for (const layout_case& c : cases)
    {
        write_raw_tiff(name, c.tiff);
        EXPECT_EQ(failure_text([&] { load_image_file(name); }), format_text) << c.what;
    }

    // A header claiming far more pixels than the file's strips could ever expand to.
    TIFF* tiff = TIFFOpen(name.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    // The header claims 20000 * 20000 * 3 bytes, 1.2 billion, but just one strip of 60000 bytes is
    // written. The loader has to compare the claim with the strips instead of trusting the header.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 20000u);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 20000u);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1u);
    std::vector<std::uint8_t> row(60000);
    ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), 0, 0), 1);
    TIFFClose(tiff);
    EXPECT_EQ(failure_text([&] { load_image_file(name); }), format_text) << "claimed size";
    // A file that does not exist and one that is not a TIFF fail alike, when opening.
    EXPECT_EQ(failure_text([&] { load_image_file(folder.file("missing.tif")); }),
              "LibTiff Error : Can't read image: " + folder.file("missing.tif"));
    seamweave_test::write_bytes(name, "not a TIFF at all");
    EXPECT_EQ(failure_text([&] { load_image_file(name); }), "LibTiff Error : Can't read image: " + name);
}

// Samples that are not unsigned integers (16-bit floats, signed values) would be read as if
// they were, giving a wrong picture without a word.
TEST(image_files, NonIntegerSamplesRefused)
{
    scratch_folder folder;
    const std::string name = folder.file("samples.tif");
    struct format_case
    {
        const char* what;
        std::uint16_t bits;
        std::uint16_t sample_format;
    };
    // Both depths are accepted for unsigned samples, so the sample format alone causes the
    // refusal.
    const format_case cases[] = {
        {"HalfFloat", 16, SAMPLEFORMAT_IEEEFP},
        {"Signed16", 16, SAMPLEFORMAT_INT},
        {"Signed8", 8, SAMPLEFORMAT_INT},
    };
    for (const format_case& c : cases)
    {
        raw_tiff t{4, 3, c.bits, 4};
        t.sample_format = c.sample_format;
        write_raw_tiff(name, t);
        EXPECT_EQ(failure_text([&] { load_image_file(name); }), "Image Load Error: Can't read image format: " + name)
            << c.what;
    }
}

// A little-endian TIFF of one directory whose entries are given as {tag, type, count, value};
// value is the datum itself for one LONG or SHORT, else an offset into extra, which follows
// the directory.
struct tiff_entry
{
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value;
};

std::string hand_made_tiff(const std::vector<tiff_entry>& entries, const std::string& extra)
{
    // "II" marks little-endian order, which is why put16 and put32 write the low byte first: 42
    // becomes 2a 00.
    std::string bytes = "II";
    const auto put16 = [&](std::uint32_t v) { bytes += {char(v & 0xff), char(v >> 8 & 0xff)}; };
    const auto put32 = [&](std::uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    put16(42);
    // The directory starts at byte 8, directly after the header.
    put32(8);
    put16(static_cast<std::uint32_t>(entries.size()));
    // Header, entry count, 12 bytes for each entry and the link to the next directory. With 12
    // entries, extra begins at 8 + 2 + 144 + 4 = 158.
    const std::uint32_t extra_offset = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    for (const tiff_entry& e : entries)
    {
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        // A single SHORT belongs in the first two bytes of the 4-byte value field. Written
        // little-endian as 32 bits it lands there, so SHORT and LONG need no separate treatment.
        const bool inline_value = e.count == 1 && (e.type == TIFF_LONG || e.type == TIFF_SHORT);
        put32(inline_value ? e.value : extra_offset + e.value);
    }
    // A zero link ends the chain of directories.
    put32(0);
    return bytes + extra;
}

// Tiles are not strips: a tiled file whose RowsPerStrip promises one strip per row holds
// far fewer byte counts than that many strips, and must be refused without reading them.
TEST(image_files, TiledTiffRefused)
{
    scratch_folder folder;
    const std::string name = folder.file("tiled.tif");
    const std::uint32_t height = 4096;
    // The entries stand in rising tag order, as TIFF requires. RowsPerStrip 1 suggests 4096
    // strips, while there is one tile with one byte count, so a loop over strips would run past
    // the end of that array.
    const std::vector<tiff_entry> entries = {
        {TIFFTAG_IMAGEWIDTH, TIFF_LONG, 1, 16},
        {TIFFTAG_IMAGELENGTH, TIFF_LONG, 1, height},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1, 8},
        {TIFFTAG_COMPRESSION, TIFF_SHORT, 1, COMPRESSION_NONE},
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, PHOTOMETRIC_RGB},
        {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, 3},
        {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 1, 1},
        {TIFFTAG_PLANARCONFIG, TIFF_SHORT, 1, PLANARCONFIG_CONTIG},
        {TIFFTAG_TILEWIDTH, TIFF_LONG, 1, 16},
        {TIFFTAG_TILELENGTH, TIFF_LONG, 1, height},
        {TIFFTAG_TILEOFFSETS, TIFF_LONG, 1, 8},  // inline: the first byte of the directory
        {TIFFTAG_TILEBYTECOUNTS, TIFF_LONG, 1, 1},
    };
    // Every entry keeps its value inline, so no entry points into the 64 zero bytes that follow.
    seamweave_test::write_bytes(name, hand_made_tiff(entries, std::string(64, '\0')));
    EXPECT_EQ(failure_text([&] { load_image_file(name); }), "Image Load Error: Can't read image format: " + name);
}

TEST(image_files, CutTiffFailsWithAMessage)
{
    scratch_folder folder;
    const std::string whole = folder.file("whole.tif");
    save_image(patterned_dib(37, 23, 32), whole);
    const std::string bytes = seamweave_test::file_bytes(whole);
    const std::string cut = folder.file("cut.tif");
    for (int i = 0; i < 20; ++i)
    {
        // The cuts run from an empty file to nearly the whole one. Adding i moves them off the
        // even twentieths: a 4000-byte file would be cut at 0, 201, 402 and so on up to 3819.
        const std::size_t length = bytes.size() * static_cast<std::size_t>(i) / 20 + static_cast<std::size_t>(i);
        seamweave_test::write_bytes(cut, bytes.substr(0, length));
        const std::string text = failure_text([&] { load_image_file(cut); });
        // Either message will do, since the place of the cut decides whether libtiff fails to open
        // the file or the loader refuses what it finds inside.
        EXPECT_TRUE(text == "LibTiff Error : Can't read image: " + cut ||
                    text == "Image Load Error: Can't read image format: " + cut)
            << length << ": " << text;
    }
}

// A PNG of the given colour type and depth, written by Python's standard library.
std::string make_png(const scratch_folder& folder, const std::string& name, int colour_type, int depth)
{
    const std::string path = folder.file(name);
    oracle::Run(oracle::PythonPath(),
                {oracle::SourcePath("seamweave/tests/data/make_png.py"), path, std::to_string(colour_type),
                 std::to_string(depth)},
                "");
    return path;
}

TEST(devil_files, PngKinds)
{
    if (access(oracle::PythonPath(), X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/python3 is missing";
    scratch_folder folder;
    // The last two arguments are PNG's colour type and bit depth: type 2 is RGB, 0 grey and 3
    // palette.
    const dib_ptr rgb = load_image_file(make_png(folder, "rgb.png", 2, 8));
    ASSERT_EQ(rgb->type_code(), 3);
    EXPECT_EQ(rgb->width(), 5);
    EXPECT_EQ(rgb->height(), 3);
    const std::vector<byte4> pixels = pixels_of(rgb);
    EXPECT_EQ(pixels[0], (byte4{0, 7, 14, 255}));
    // The picture is 5 pixels wide, so this is pixel 1 of row 2. A loader that delivered the rows
    // bottom-up would fail here and at pixel 0.
    EXPECT_EQ(pixels[5 * 2 + 1], (byte4{180, 187, 194, 255})) << "row 0 is the picture's top row";
    for (const byte4& pixel : pixels)
        EXPECT_EQ(pixel[3], 255);

    const dib_ptr grey = load_image_file(make_png(folder, "grey.png", 0, 8));
    // Pixel 2 of row 1. Grey is spread over three equal channels, and the palette picture below
    // must give the colour of the entry, not its index.
    EXPECT_EQ(pixels_of(grey)[5 + 2], (byte4{120, 120, 120, 255}));
    const dib_ptr palette = load_image_file(make_png(folder, "palette.png", 3, 8));
    EXPECT_EQ(pixels_of(palette)[5 + 2], (byte4{200, 210, 220, 255}));

    // 16 bits per channel are refused for a PNG, although a TIFF of that depth loads as floats.
    const std::string deep = make_png(folder, "deep.png", 2, 16);
    EXPECT_EQ(failure_text([&] { load_image_file(deep); }),
              "not supported image pixel format, must be 24 or 32 bit per pixel  \n While loading image: " + deep);
    // rfind from position 0 tests for a prefix. What follows it is left open, here and in the
    // other DevIL checks of this kind.
    EXPECT_EQ(failure_text([&] { load_image_file(folder.file("missing.png")); }).rfind("DEVIL Error : ", 0), 0u);
}

TEST(devil_files, TiffToPngToTiffKeepsRowOrder)
{
    if (oracle::FindOnPath("compare").empty())
        GTEST_SKIP() << "ImageMagick's compare is missing (scripts/install-deps.sh installs imagemagick)";
    scratch_folder folder;
    const dib_ptr original = patterned_dib(31, 17, 24);
    save_image(original, folder.file("a.tif"));
    // The picture passes through both writers and both loaders before it is compared with the
    // original.
    save_image(load_image_file(folder.file("a.tif")), folder.file("b.png"));
    save_image(load_image_file(folder.file("b.png")), folder.file("c.tif"));
    EXPECT_EQ(pixels_of(load_image_file(folder.file("c.tif"))), pixels_of(original));
    // If DevIL's loading and saving both flipped the rows, the flips would cancel and the check
    // above would still pass. An outside program comparing b.png with a.tif notices it.
    for (const char* other : {"b.png", "c.tif"})
    {
        // The AE metric counts differing pixels, and compare prints it to the error stream, hence
        // the redirection. The paths are passed as $0 and $1, so the shell does not interpret
        // characters in them.
        const oracle::Outcome outcome = oracle::Execute(
            {"sh", "-c", "compare -quiet -metric AE \"$0\" \"$1\" null: 2>&1", folder.file("a.tif"), folder.file(other)});
        EXPECT_EQ(outcome.output, "0") << other;
    }
}

TEST(devil_files, AlphaKeptThroughTifNamesOfDevil)
{
    scratch_folder folder;
    const dib_ptr original = patterned_dib(9, 4, 32);
    save_image(original, folder.file("x.tif"));
    // "x.Tif" is not a TIFF name to is_tiff_name, so the same bytes that libtiff wrote are now
    // loaded through DevIL.
    std::filesystem::copy_file(folder.file("x.tif"), folder.file("x.Tif"));
    EXPECT_EQ(alphas_of(load_image_file(folder.file("x.Tif"))), alphas_of(original));
    // This name contains ".tif" but ends in ".png", so it is saved and loaded as a PNG, alpha
    // included.
    save_image(original, folder.file("a.tif.png"));
    EXPECT_EQ(pixels_of(load_image_file(folder.file("a.tif.png"))), pixels_of(original));
}

// Saves through DevIL succeed for every name DevIL can write: sizes whose byte count is a
// multiple of 256 (a 63 x 4 PPM is 768 bytes) and formats DevIL writes only by file name.
TEST(devil_files, SavesWhatTheNameChooses)
{
    struct save_case
    {
        const char* name;
        std::int32_t width;
        std::int32_t height;
    };
    const save_case cases[] = {
        {"out.ppm", 63, 4},
        {"out.sgi", 16, 4},
        {"out.pcx", 5, 3},
    };
    scratch_folder folder;
    for (const save_case& c : cases)
    {
        const std::string path = folder.file(c.name);
        // A 24-bit DIB reads back with alpha 255 everywhere, so whole pixels can be compared even
        // for a format such as PPM that stores no alpha.
        const dib_ptr opaque = patterned_dib(c.width, c.height, 24);
        EXPECT_EQ(failure_text([&] { save_image(opaque, path); }), "no failure") << c.name;
        // A save that reports success must have left the file it names.
        ASSERT_TRUE(std::filesystem::exists(path)) << c.name;
        EXPECT_EQ(pixels_of(load_image_file(path)), pixels_of(opaque)) << c.name;
    }
}

TEST(devil_files, UnknownExtensionSavesNothing)
{
    scratch_folder folder;
    const std::string name = folder.file("out.xyz");
    // The failure is checked in two parts: the prefix here, then the file's name further on in the
    // message. The text between them is left open.
    EXPECT_EQ(failure_text([&] { save_image(patterned_dib(3, 3, 32), name); }).rfind("DEVIL Error : ", 0), 0u);
    EXPECT_NE(failure_text([&] { save_image(patterned_dib(3, 3, 32), name); }).find(" \n While saving image: " + name),
              std::string::npos);
    // Neither the output nor any temporary file may remain after the two failed saves.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// DevIL sizes an image in 32 bits: 65536 x 16385 RGBA bytes wrap to a single row's worth, and
// filling all rows would run far past what the library allocated. The DIB lives in a file
// that is only reserved, and the save must refuse before any row is copied.
TEST(devil_files, ImageTooLargeForDevilRefused)
{
    // The reservation is real disk space: on a nearly full disk the DIB itself fails first.
    constexpr std::uintmax_t reservedBytes = 65536ull * 3 * 16385;
    // The DIB takes 65536 * 3 * 16385 bytes, about 3 GiB, and a further 1 GiB is kept as a margin.
    if (std::filesystem::space(std::filesystem::temp_directory_path()).available < reservedBytes + (1ull << 30))
        GTEST_SKIP() << "the temporary folder has less than 4 GB free for the reserved DIB";
    scratch_folder folder;
    const std::string path = folder.file("huge.png");
    // The save runs in a child process, so an overrun would kill the child and leave the test
    // program running to report it. With four bytes per pixel the size is 2^18 * (2^14 + 1) = 2^32
    // + 2^18, which 32 bits cut down to 2^18, one row.
    const childtest::ChildRun run = childtest::RunInChild([&] {
        return failure_text([&] { save_image(create_dib(65536, 16385, 24, false), path); });
    });
    const int status = childtest::WaitFor(run.child);
    // The text is compared whole, so this must be the refusal to create the image and not some
    // later failure. A crashed child would show in the wait status.
    EXPECT_EQ(run.report, "DEVIL Error : Can't create image") << "wait status " << status;
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(image_files, MissingFolder)
{
    const std::string tiff = "/nonexistent/folder/out.tif";
    // The TIFF side uses the same "Can't read image" text for a save that fails as for a load.
    EXPECT_EQ(failure_text([&] { save_image(patterned_dib(3, 3, 32), tiff); }),
              "LibTiff Error : Can't read image: " + tiff);
    const std::string png = "/nonexistent/folder/out.png";
    EXPECT_EQ(failure_text([&] { save_image(patterned_dib(3, 3, 32), png); }).rfind("DEVIL Error : ", 0), 0u);
}

TEST(image_files, ReplacesAnExistingFileWithItsMode)
{
    scratch_folder folder;
    for (const char* name : {"out.tif", "out.png"})
    {
        const std::string path = folder.file(name);
        save_image(patterned_dib(4, 4, 32, 1), path);
        struct stat facts{};
        ASSERT_EQ(stat(path.c_str(), &facts), 0);
        // The mask can be read only by setting it, so it is set to 0 and put back at once, before
        // another file is created.
        const mode_t mask = umask(0);
        umask(mask);
        // A new file gets the usual mode: with mask 022 that is 0644.
        EXPECT_EQ(facts.st_mode & 0777, 0666 & ~mask) << name;
        // 0640 differs from what a new file gets under the common mask 022, so a replacement that
        // did not carry the old mode over would show.
        chmod(path.c_str(), 0640);
        // Another start value gives other pixels, so reading them back proves that the second save
        // took effect.
        const dib_ptr second = patterned_dib(4, 4, 32, 2);
        save_image(second, path);
        EXPECT_EQ(pixels_of(load_image_file(path)), pixels_of(second)) << name;
        ASSERT_EQ(stat(path.c_str(), &facts), 0);
        EXPECT_EQ(facts.st_mode & 0777, 0640u) << name;
    }
    // Two outputs, two names: the saves left no temporary files beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

// Root replacing a user's output leaves it theirs: otherwise they could no longer write it.
TEST(image_files, ReplacedFileKeepsItsOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    scratch_folder folder;
    for (const char* name : {"out.tif", "out.png"})
    {
        const std::string path = folder.file(name);
        seamweave_test::write_bytes(path, "the old output");
        // The old file is given to an id other than root's, so one newly created by root and left
        // as it is would have the wrong owner.
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        save_image(patterned_dib(4, 4, 32), path);
        struct stat facts{};
        ASSERT_EQ(stat(path.c_str(), &facts), 0);
        EXPECT_EQ(facts.st_uid, 65534u) << name;
        EXPECT_EQ(facts.st_gid, 65534u) << name;
    }
}

TEST(image_files, FailedWriteLeavesTheOldFile)
{
    // 700 * 500 pixels are 1.4 million bytes, and the random red and alpha channels alone keep the
    // compressed file far above the 64 KiB limit set below.
    const dib_ptr large = patterned_dib(700, 500, 32);
    for (const char* name : {"out.tif", "out.png"})
    {
        scratch_folder folder;
        const std::string path = folder.file(name);
        seamweave_test::write_bytes(path, "the old output");
        // The limit applies to the process that sets it, and once its hard value is lowered an
        // ordinary user cannot raise it again. It is therefore set in a child.
        const childtest::ChildRun run = childtest::RunInChild([&] {
            // By default this signal kills a process that exceeds the file size limit. Ignored, it
            // lets the write return an error, which is the path under test.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1 << 16, 1 << 16};
            setrlimit(RLIMIT_FSIZE, &limit);
            return failure_text([&] { save_image(large, path); });
        });
        childtest::WaitFor(run.child);
        if (is_tiff_name(path))
            EXPECT_EQ(run.report, "LibTiff Error : Can't read image: " + path);
        else
            EXPECT_EQ(run.report.rfind("DEVIL Error : ", 0), 0u) << run.report;
        // The old bytes must be intact, so a save may not truncate or overwrite the output before
        // the new picture is complete.
        EXPECT_EQ(seamweave_test::file_bytes(path), "the old output") << name;
        // One name in the folder means that the partly written picture was removed as well.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << name;
    }
}
}

namespace
{
// An empty fixture that only carries the parameter: each test instance gets one case of what the
// output name holds before the save.
class replacing_outputs : public testing::TestWithParam<replacedoutput::Case>
{
};

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// A file its user may not write keeps its protection, and a link keeps naming the output.
TEST_P(replacing_outputs, RespectWhatTheNameHolds)
{
    const replacedoutput::Case& c = GetParam();
    const dib_ptr result = patterned_dib(4, 4, 32, 2);
    for (const std::string name : {"out.tif", "out.png"})
    {
        scratch_folder folder;
        const std::string output = folder.file(name);
        const std::string report = replacedoutput::WriteInChild(
            c, folder.path(), name, [&] { return failure_text([&] { save_image(result, output); }); });
        // The case itself says whether the save may succeed. If so, the new picture must be found
        // in the file that the name leads to, even when the name is a link.
        if (c.replaced)
        {
            EXPECT_EQ(report, "no failure") << name;
            EXPECT_EQ(pixels_of(load_image_file(replacedoutput::FileBehind(c, folder.path(), name))), pixels_of(result))
                << name;
        }
        else
        {
            // For TIFF the expected text is the full message with the path, for DevIL just the
            // prefix; cutting the report to the expected length serves both.
            const std::string expected = is_tiff_name(name) ? "LibTiff Error : Can't read image: " + output : "DEVIL Error : ";
            EXPECT_EQ(report.substr(0, expected.size()), expected);
        }
        replacedoutput::ExpectFileBehind(c, folder.path(), name);
        // Through a link the folder holds the link and the folder "keep" with the real file,
        // already in sorted order. Any other name would be a leftover of the save.
        const std::vector<std::string> expected_names =
            c.throughLink ? std::vector<std::string>{"keep", name} : std::vector<std::string>{name};
        EXPECT_EQ(names_in(folder.path()), expected_names);
        if (c.throughLink)
        {
            // A temporary file could also be left beside the real file, so that folder is checked
            // too.
            EXPECT_EQ(names_in(folder.file("keep")), std::vector<std::string>{name});
        }
    }
}

// Makes one test for each entry of kCases, named by CaseName, and each runs for both out.tif and
// out.png.
INSTANTIATE_TEST_SUITE_P(image_files, replacing_outputs, testing::ValuesIn(replacedoutput::kCases),
                         replacedoutput::CaseName);
}
