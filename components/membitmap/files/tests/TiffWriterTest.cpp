// Writing TIFF files: layout, strips, tags by alpha mode and format, compression, resolution and the 4 GB limit.
#include "ExifTestSupport.h"
#include "TiffTestSupport.h"
#include "TvkEXIFIFD.h"
#include "TvkEXIFReader.h"
#include "TvkExifWriteInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace tifftest;

// Exceptions from SaveTIFF pass through, which the empty bitmap test relies on to read the
// message.
std::string Save(TvkMemBitmap& bitmap)
{
    Tvk64BitMemoryStream stream;
    bitmap.SaveTIFF(stream, nullptr);
    return exiftest::Contents(stream);
}

// The written file's main directory, parsed with its values in memory.
struct WrittenFile
{
    explicit WrittenFile(const std::string& bytes) : parsed(bytes), file(bytes)
    {
        // The directory can be fetched only after parsing; Has, Value and Strip all need main to
        // be non-null.
        parsed.reader.ParseTiff();
        main = parsed.reader.GetIFD(1, false);
    }
    bool Has(int tag) const { return main->FindEntry(tag) != nullptr; }
    std::int64_t Value(int tag, int index = 0) const
    {
        const TvkEXIFEntry* entry = main->FindEntry(tag);
        if (!entry)
            return -1;
        // Going through uint32 keeps offsets and counts of 2^31 and more positive, so -1 can only
        // mean a missing tag.
        return static_cast<std::uint32_t>(entry->GetInt(static_cast<std::uint32_t>(index)));
    }
    std::string Strip(int index) const
    {
        // Returns the bytes as stored, still compressed if the file is. A missing strip tag turns
        // -1 into a huge position, and substr throws.
        return file.substr(static_cast<std::size_t>(Value(273, index)), static_cast<std::size_t>(Value(279, index)));
    }

    exiftest::Parsed parsed;
    std::string file;
    TvkEXIFIFD* main = nullptr;
};

TEST(TiffWriter, LayoutAndStrips)
{
    TvkMemBitmap wide;
    SetPixels(wide, 1000, 1, pf24bit, std::string(3000, '\x11'));
    const std::string bytes = Save(wide);
    const WrittenFile file(bytes);
    // 8 + 3000 = 3008 is 0x0BC0, stored as C0 0B 00 00. The explicit length is needed because the
    // literal contains zero bytes.
    EXPECT_EQ(bytes.substr(0, 8), std::string("II\x2A\0\xC0\x0B\0\0", 8)); // directory at 3008
    EXPECT_EQ(file.Value(278), 1);
    EXPECT_EQ(file.Value(273), 8);
    EXPECT_EQ(file.Value(279), 3000);
    // Uncompressed output carries neither a compression nor a predictor tag.
    EXPECT_FALSE(file.Has(259));
    EXPECT_FALSE(file.Has(317));

    TvkMemBitmap wider;
    // Each row is large enough here to get a strip of its own, so 10 rows must give 10 offsets.
    // The pixel values don't matter.
    wider.SetSizeAndFormat(100000, 10, pf32bit, false);
    const WrittenFile strips(Save(wider));
    EXPECT_EQ(strips.Value(278), 1);
    EXPECT_EQ(strips.main->FindEntry(273)->GetCount(), 10u);

    TvkMemBitmap empty;
    EXPECT_EQ(MessageOf([&] { Save(empty); }), "不能保存空的位图");
}

TEST(TiffWriter, AlphaModes)
{
    struct Case
    {
        int mode;
        std::int64_t samples;
        std::int64_t extraSamples; // -1: no tag
        std::string pixel;
    };
    // Modes 0 and 2 expect colours multiplied by alpha: 0xC8 is 200 and 0x80 is 128, so 200 * 128
    // / 255 gives 100, or 0x64. Mode 0 then drops alpha, while modes 1 and 3 keep the colours as
    // they are. In the extra samples tag, 1 means premultiplied alpha, 2 separate alpha and 0
    // unspecified data.
    const Case cases[] = {
        {0, 3, -1, std::string("\x64\x32\x19", 3)},
        {1, 4, 2, std::string("\xC8\x64\x32\x80", 4)},
        {2, 4, 1, std::string("\x64\x32\x19\x80", 4)},
        {3, 4, 0, std::string("\xC8\x64\x32\x80", 4)},
    };
    for (const Case& c : cases)
    {
        TvkMemBitmap bitmap;
        SetPixels(bitmap, 1, 1, pf32bit, std::string("\xC8\x64\x32\x80", 4));
        bitmap.GetRecord().m_AlphaMode = c.mode;
        const WrittenFile file(Save(bitmap));
        EXPECT_EQ(file.Value(277), c.samples) << c.mode;
        EXPECT_EQ(file.Value(338), c.extraSamples) << c.mode;
        EXPECT_EQ(file.Value(262), 2) << c.mode;
        EXPECT_EQ(file.Strip(0), c.pixel) << c.mode;
    }
}

TEST(TiffWriter, FormatsCompressionAndPredictor)
{
    // Float: negative samples become 0; LZW without predictor.
    TvkMemBitmap floats;
    SetPixels(floats, 2, 1, TvkPixelFormat(3, vkpf32BitFloat),
              SampleBytes(std::vector<float>{-0.5f, 0.25f, 2.0f, std::nanf(""), 1.0f, 0.0f}));
    // The record numbers compressions its own way: 2 is written as TIFF code 5 (LZW), and 1
    // further down as 32773 (PackBits).
    floats.GetRecord().m_TiffCompression = 2;
    const WrittenFile floatFile(Save(floats));
    EXPECT_EQ(floatFile.Value(259), 5);
    EXPECT_FALSE(floatFile.Has(317));
    EXPECT_EQ(floatFile.Value(339, 2), 3);
    EXPECT_EQ(floatFile.Value(258, 0), 32);
    TvkMemBitmap floatsBack;
    LoadFromBytes(floatsBack, floatFile.file);
    // NaN becomes 0 just like the negative sample, while 2.0 survives, so values above 1 are not
    // clamped.
    EXPECT_EQ(Pixels(floatsBack), SampleBytes(std::vector<float>{0.0f, 0.25f, 2.0f, 0.0f, 1.0f, 0.0f}));

    // 16-bit with LZW: predictor 2, the first pixel as it is, then differences.
    TvkMemBitmap words;
    // Differences are taken per channel and modulo 65536: the second pixel is stored as 500, 64536
    // and 62535. The middle one, 1000 - 2000, wraps below zero and must come back intact.
    const std::vector<std::uint16_t> samples{1000, 2000, 3000, 1500, 1000, 65535};
    SetPixels(words, 2, 1, TvkPixelFormat(3, vkpf16BitInt), SampleBytes(samples));
    words.GetRecord().m_TiffCompression = 2;
    const WrittenFile wordFile(Save(words));
    EXPECT_EQ(wordFile.Value(317), 2);
    EXPECT_EQ(wordFile.Value(339, 0), 1);
    TvkMemBitmap wordsBack;
    LoadFromBytes(wordsBack, wordFile.file);
    EXPECT_EQ(Pixels(wordsBack), SampleBytes(samples));

    // PackBits: 200 equal bytes of one row.
    TvkMemBitmap grey;
    SetPixels(grey, 200, 1, TvkPixelFormat(1, vkpf8BitInt), std::string(200, '\x07'));
    grey.GetRecord().m_TiffCompression = 1;
    const WrittenFile greyFile(Save(grey));
    EXPECT_EQ(greyFile.Value(259), 32773);
    EXPECT_EQ(greyFile.Value(277), 1);
    EXPECT_EQ(greyFile.Value(262), 1);
    // A PackBits run covers at most 128 bytes, and its header is 257 minus the length. 0x81 (129)
    // stands for 128 copies and 0xB9 (185) for 72, together 200.
    EXPECT_EQ(greyFile.Strip(0), std::string("\x81\x07\xB9\x07", 4));
}

TEST(TiffWriter, SoftwareResolutionAndProfile)
{
    // The software name outlives this test, so it is saved here and put back after the loop. The
    // checks inside are EXPECT, whose failures don't return early and skip that.
    const wxString creator = GetSoftwareName();
    SetSoftwareName("");
    struct Case
    {
        double dpi;
        std::int64_t written;
    };
    // The resolution is cut to a whole number and kept within 1 to 4294967295: 299.9 gives 299,
    // 0.5 is raised to 1 and 1e12 is capped. NaN and infinity both fall back to 1.
    const Case cases[] = {{299.9, 299}, {0.5, 1}, {std::nan(""), 1}, {std::numeric_limits<double>::infinity(), 1},
                          {1e12, 4294967295}, {4294967295.5, 4294967295}};
    for (const Case& c : cases)
    {
        TvkMemBitmap bitmap;
        SetPixels(bitmap, 1, 1, pf24bit, "abc");
        bitmap.GetRecord().m_XResolution = c.dpi;
        bitmap.GetRecord().m_ICCProfile.SetData("profile!", 8);
        const WrittenFile file(Save(bitmap));
        EXPECT_EQ(file.main->FindEntry(282)->GetDouble(), static_cast<double>(c.written)) << c.dpi;
        // A rational is a numerator followed by a denominator of 4 bytes each; skipping the first
        // 4 shows that the denominator is 1.
        EXPECT_EQ(file.file.substr(static_cast<std::size_t>(file.main->FindEntry(282)->GetValuePosition()) + 4, 4),
                  std::string("\1\0\0\0", 4));
        EXPECT_EQ(file.Value(296), 2);
        EXPECT_EQ(file.main->FindEntry(305)->GetString(), "Larkmoor");
        // The count of a TIFF string includes its terminating zero, hence 8 characters plus 1.
        EXPECT_EQ(file.main->FindEntry(305)->GetCount(), 9u);
        TvkMemBitmap back;
        LoadFromBytes(back, file.file);
        EXPECT_TRUE(back.GetRecord().m_ICCProfile.IsEqual(bitmap.GetRecord().m_ICCProfile));
    }
    SetSoftwareName(creator);
}

// A memory stream whose offsets from 8 on lie shift bytes further out, so that a small image
// ends near 2^32 without writing gigabytes (blocks never written cost nothing).
class FarStream : public Tvk64BitMemoryStream
{
public:
    explicit FarStream(std::int64_t shift) : m_Shift(shift) {}
    std::int64_t Seek(std::int64_t offset, int origin) override
    {
        // Only an absolute seek to exactly 8, where the strip data begin, is moved. Writes after
        // it carry on from the far position, while seeks into the header stay where they are.
        return Tvk64BitMemoryStream::Seek(origin == 0 && offset == 8 ? offset + m_Shift : offset, origin);
    }

private:
    std::int64_t m_Shift;
};

TEST(TiffWriter, FourGigabyteLimit)
{
    constexpr std::int64_t kLimit = std::int64_t{1} << 32;
    TvkMemBitmap bitmap;
    SetPixels(bitmap, 10, 1, pf24bit, std::string(30, 'x')); // one strip of 30 bytes
    struct Case
    {
        std::int64_t stripEnd; // where the strip data end
        bool fails;
    };
    // In the third case only 10 bytes remain below the limit, less than the entry count and a
    // single 12-byte entry need. The last case leaves 1000 bytes, enough for the directory and its
    // values.
    const Case cases[] = {
        {kLimit + 1, true},  // the strip crosses the limit
        {kLimit, true},      // the directory would start at 2^32
        {kLimit - 10, true}, // the directory crosses the limit
        {kLimit - 1000, false},
    };
    for (const Case& c : cases)
    {
        // The strip starts at 8 plus the shift, so taking off its 30 bytes and the 8 of the header
        // makes it end exactly at stripEnd.
        FarStream stream(c.stripEnd - 30 - 8);
        if (c.fails)
            EXPECT_EQ(MessageOf([&] { bitmap.SaveTIFF(stream, nullptr); }), "TIFF 文件超过 4GB 的最大尺寸") << c.stripEnd;
        else
        {
            bitmap.SaveTIFF(stream, nullptr);
            // A size of exactly 2^32 is allowed, since the last byte then still has a 32-bit
            // offset.
            EXPECT_LE(stream.GetSize(), kLimit);
        }
        // A failed save must release its lock too, as the same bitmap serves the next case.
        EXPECT_EQ(bitmap.GetAccessCount(), 0);
    }
}

TEST(TiffWriter, ExifInfoGoesIntoTheDirectory)
{
    TvkMemBitmap bitmap;
    SetPixels(bitmap, 1, 1, pf24bit, "abc");
    TvkExifWriteInfo info;
    info.make = "Maker";
    info.focalLength = 35.0;
    Tvk64BitMemoryStream stream;
    bitmap.SaveTIFF(stream, &info);
    WrittenFile file(exiftest::Contents(stream));
    EXPECT_EQ(file.main->FindEntry(271)->GetString(), "Maker");
    // Besides the tag in the main directory, the info must produce a separate directory, which the
    // reader knows as number 2.
    ASSERT_NE(file.parsed.reader.GetIFD(2, false), nullptr);
    TvkMemBitmap back;
    LoadFromBytes(back, file.file);
    // The added directory must not disturb the strip offsets, so the pixels are read back as well.
    EXPECT_EQ(Pixels(back), "abc");
}
}
