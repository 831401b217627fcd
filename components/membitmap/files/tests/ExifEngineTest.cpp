// The TIFF directory engine on files written byte by byte: JPEG markers, chains, values, writing and dumps.
#include "ExifTestSupport.h"
#include "TvkEXIFReader.h"
#include "TbqWallClock.h"
#include "TvkExifDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace exiftest;

// A TIFF part with one main directory holding Orientation 6.
std::string OrientationTiff(bool bigEndian = false)
{
    // The eight header bytes point to a directory right behind them at offset 8. One 12-byte entry
    // and a next link of 0 follow, so the part is 26 bytes long and has no second directory.
    return Bytes(bigEndian).Header(8).U16(1).ShortEntry(274, 6).U32(0).Data();
}

std::string ExifSegment(const std::string& tiff)
{
    // The explicit length 6 keeps the two zero bytes after "Exif"; a plain literal would end at
    // the first one. Offsets inside the TIFF part count from behind these six bytes.
    return Segment(0xE1, std::string("Exif\0\0", 6) + tiff);
}

// SOI, a JFIF segment, the EXIF segment, an APP2 segment, the scan with five data bytes, EOI.
std::string JpegWithExifThenApp2()
{
    // The scan data holds FF 00, a stuffed data byte that must not be taken for a marker. The scan
    // therefore measures five bytes and ends only at FF D9.
    return std::string("\xFF\xD8") + Segment(0xE0, std::string("JFIF\0", 5)) + ExifSegment(OrientationTiff()) +
           Segment(0xE2, "abc") + Segment(0xDA, std::string("\x01\x02\x03", 3)) + std::string("\x01\x02\xFF\x00\x03", 5) +
           "\xFF\xD9";
}

TEST(ExifJpegMarkers, StopAfterExifEndsTheListAtTheApp1Marker)
{
    // Of the four segments only the first two may show up in the dump, as reading ends once the
    // EXIF segment is parsed. The sizes exclude the two length bytes, so "JFIF" with its zero
    // gives 0x5.
    Parsed stopping(JpegWithExifThenApp2(), true, true);
    stopping.reader.Parse();
    EXPECT_EQ(DumpAll(stopping.reader), "MiscMarker: id=0xe0, size=0x5\n"
                                        "App1Marker: bigendian=0\n"
                                        "  IFD: type=Main\n"
                                        "    Orientation:         6\n");

    Parsed continuing(JpegWithExifThenApp2(), true, false);
    continuing.reader.Parse();
    // JFIF, EXIF, APP2 and the scan make four; EOI closes the scan and is not counted. A wrong
    // count ends the test here, before the indexes 2 and 3 are used.
    ASSERT_EQ(continuing.reader.GetMarkerCount(), 4u);
    EXPECT_EQ(continuing.reader.GetMarkerAt(2).Dump(0), "MiscMarker: id=0xe2, size=0x3\n");
    EXPECT_EQ(continuing.reader.GetMarkerAt(3).Dump(0), "SOSMarker: markersize=0x3, jpegsize=0x5\n");
}

TEST(ExifJpegMarkers, WithoutExifEveryMarkerUpToTheScanIsRead)
{
    // The filler byte 0x11 keeps FF out of the scan data, so the first marker behind it is the
    // EOI. Its 20000 bytes are the 0x4e20 of the loaded dump.
    const std::string jpeg = std::string("\xFF\xD8") + Segment(0xDB, "q") + Segment(0xC0, "frame") +
                             Segment(0xDA, "h") + std::string(20000, '\x11') + "\xFF\xD9";
    for (const bool load : {false, true})
    {
        Parsed parsed(jpeg, load);
        parsed.reader.Parse();
        ASSERT_EQ(parsed.reader.GetMarkerCount(), 3u);
        // With false the lookup reports a missing EXIF marker as null and adds none, so the count
        // of three stays true for the copy below.
        EXPECT_EQ(parsed.reader.FindApp1Marker(false), nullptr);
        // Not loaded, the data size is measured only when the marker is written.
        EXPECT_EQ(parsed.reader.GetMarkerAt(2).Dump(0),
                  load ? "SOSMarker: markersize=0x1, jpegsize=0x4e20\n" : "SOSMarker: markersize=0x1, jpegsize=0x0\n");
        // Only SOI is written by hand. Each marker writes its own bytes and the scan adds its data
        // and the EOI, so the copy must equal the input even when the scan data was not loaded
        // before.
        Tvk64BitMemoryStream copy;
        copy.Write("\xFF\xD8", 2);
        for (std::size_t i = 0; i < parsed.reader.GetMarkerCount(); ++i)
            parsed.reader.GetMarkerAt(i).Write(copy);
        EXPECT_EQ(Contents(copy), jpeg) << "load " << load;
    }
}

TEST(ExifJpegMarkers, App1WithoutTheExifHeaderIsAnOrdinaryMarker)
{
    // The zero byte is appended as a string of its own, because a literal with \0 inside would be
    // cut off there when it becomes a std::string.
    const std::string xmp = "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0') + "<x/>";
    Parsed parsed(std::string("\xFF\xD8") + Segment(0xE1, xmp) + ExifSegment(OrientationTiff()), true);
    parsed.reader.Parse();
    ASSERT_EQ(parsed.reader.GetMarkerCount(), 2u);
    // The marker code 0xE1 is the same for both segments; the leading "Exif" bytes decide the
    // type. A foreign APP1 in front must not hide the real EXIF segment behind it.
    EXPECT_EQ(parsed.reader.GetMarkerAt(0).GetType(), kMarkerMisc);
    EXPECT_EQ(parsed.reader.GetMarkerAt(1).GetType(), kMarkerExifApp1);
}

TEST(ExifJpegMarkers, FormatFailuresLeaveNoMarkersAndTheStreamAtItsStart)
{
    // Two cases turn on the length field, which counts its own two bytes: a length of 1 is
    // impossible, and a length of 16 promises 14 more bytes where only "zz" follows.
    const struct
    {
        // A std::string rather than a char pointer, since several cases contain zero bytes.
        std::string bytes;
        const char* message;
    } cases[] = {
        {"GIF89a", "未能读取 EXIF 数据；未被识别的文件格式"},
        {std::string("\xFF\xD8\x12\x34", 4), "遇到未知的 JPEG 标记"},
        {std::string("\xFF\xD8\xFF\xE0\x00\x01", 6), "JPEG 标记尺寸至少大于 2"},
        {std::string("\xFF\xD8\xFF\xE0\x00\x10zz", 8), "意外的 EOF"},
        {std::string("\xFF\xD8") + ExifSegment("IM*\0"), "无效的 EXIF 数据 ('II' 或 'MM' 预期)"},
        {std::string("\xFF\xD8") + Segment(0xDA, "h") + "no end", "意外的 EOF 在 JPEG 数据流"},
    };
    for (const auto& c : cases)
    {
        Parsed parsed(c.bytes, true, false);
        EXPECT_EQ(MessageOf([&] { parsed.reader.Parse(); }), c.message) << c.message;
        EXPECT_EQ(parsed.reader.GetMarkerCount(), 0u);
        // Moving by 0 from the current position changes nothing and returns that position, so this
        // checks that a failed parse rewinds the stream.
        EXPECT_EQ(parsed.stream.Seek(0, 1), 0);
    }
    // Calling ParseJpeg directly skips the choice of format in Parse, so TIFF input gets the JPEG
    // message and not the one for an unknown format.
    Parsed notJpeg("II*\0", true);
    EXPECT_EQ(MessageOf([&] { notJpeg.reader.ParseJpeg(); }), "不能读取 EXIF 数据 (不是 jpeg 文件?)");
}

TEST(ExifDirectories, BigEndianValuesAreReadFromTheLeftOfTheValueField)
{
    for (const bool load : {false, true})
    {
        // Values shorter than the four-byte field stand at its left: the SHORT 6 is stored as 00
        // 06 00 00, and the two BYTEs as 08 10 00 00. Reading the field as one number and taking
        // its low end would give 0.
        const Bytes tiff = Bytes(true)
                               .Header(8)
                               .U16(3)
                               .ShortEntry(274, 6)
                               .Entry(258, 1, 2, 0x0810'0000) // BYTE values 8 and 16
                               .Entry(256, 4, 1, 4000)
                               .U32(0);
        Parsed parsed(tiff.Data(), load);
        parsed.reader.Parse();
        const TvkEXIFIFD* main = parsed.reader.GetIFD(kIfdMain, false);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->GetIntRequired(274), 6);
        // Index 1 is the second byte of the field, 0x10.
        EXPECT_EQ(main->FindEntry(258)->GetInt(1), 16);
        EXPECT_EQ(main->GetIntDefault(256, 0), 4000);
    }
}

TEST(ExifDirectories, AnAllZeroEntryEndsTheDirectoryAndTheChain)
{
    Bytes tiff;
    // The directory announces three entries, but the second has tag 0 and type 0, which ends it
    // despite the count of 5. The next link does point to a valid directory at 8 + 2 + 3 * 12 + 4
    // = 50, yet neither tag 296 nor that directory may appear in the dump.
    tiff.Header(8).U16(3).ShortEntry(274, 6).Entry(0, 0, 5, 0).ShortEntry(296, 2).U32(50).PadTo(50);
    tiff.U16(1).ShortEntry(274, 3).U32(0);
    Parsed parsed(tiff.Data());
    parsed.reader.Parse();
    EXPECT_EQ(DumpAll(parsed.reader), "App1Marker: bigendian=0\n  IFD: type=Main\n    Orientation:         6\n");
}

TEST(ExifDirectories, SubIfdsWithTwoOffsetsAreRefused)
{
    // Two LONGs need eight bytes and don't fit the value field, so it holds the offset 26, right
    // behind the directory, where 40 and 60 stand. Both lie past the end of the 34-byte file; the
    // refusal must come before either is followed.
    const Bytes tiff = Bytes().Header(8).U16(1).Entry(330, 4, 2, 26).U32(0).U32(40).U32(60);
    Parsed parsed(tiff.Data());
    EXPECT_EQ(MessageOf([&] { parsed.reader.Parse(); }), "子 IFD 的数组不被支持");
}

TEST(ExifDirectories, DumpNamesEveryDirectoryTypeAndShortensLongArrays)
{
    // Main with Make, twelve BYTEs, a FLOAT, a DOUBLE, an unnamed tag and an Exif directory
    // holding an Interoperability directory, then a thumbnail directory and a third one.
    Bytes t;
    // The offsets used below are fixed by hand: the BYTE array at 200, the DOUBLE at 216, the Exif
    // directory at 224, Interoperability at 242, the thumbnail at 260 and the third directory at
    // 280. A directory with one entry takes 18 bytes, hence 224 + 18 = 242 and 242 + 18 = 260.
    t.Header(8).U16(6);
    // Make fits the value field: 0x00343548 in little-endian order is the bytes "H54" and a zero.
    // The FLOAT 0x3FC00000 is 1.5 and fits as well, while the twelve BYTEs need an offset.
    t.Entry(271, 2, 4, 0x0034'3548).Entry(258, 1, 12, 200).Entry(282, 11, 1, 0x3FC0'0000);
    t.Entry(283, 12, 1, 216).Entry(999, 3, 1, 7).Entry(34665, 4, 1, 224).U32(260).PadTo(200);
    t.Text(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12)).PadTo(208);
    t.PadTo(216).U32(0).U32(0x4004'0000); // 2.5 as a little-endian DOUBLE
    t.U16(1).Entry(40965, 4, 1, 242).U32(0).U16(1).Entry(1, 2, 4, 0x0038'3952).U32(0);
    t.PadTo(260).U16(1).Entry(259, 3, 1, 6).U32(280).PadTo(280).U16(0).U32(0);
    Parsed parsed(t.Data(), true);
    parsed.reader.Parse();
    // Ten of the twelve array values are printed, then the total. Tag 999 has no name and appears
    // as 0x3e7.
    EXPECT_EQ(DumpAll(parsed.reader), "App1Marker: bigendian=0\n"
                                      "  IFD: type=Main\n"
                                      "    Make: \"H54\"\n"
                                      "    BitsPerSample:         1,         2,         3,         4,         5,"
                                      "         6,         7,         8,         9,        10, ... (12 values)\n"
                                      "    XResolution:       1.5\n"
                                      "    YResolution:       2.5\n"
                                      "    0x3e7:         7\n"
                                      "    IFD: type=Sub\n"
                                      "      IFD: type=Interoperability\n"
                                      "        0x1: \"R98\"\n"
                                      "  IFD: type=Thumbnail\n"
                                      "    Compression:         6\n"
                                      "  IFD: type=Unknwon\n");
}

TEST(ExifValues, GettersConvertFromTheStoredByteOrder)
{
    TvkEXIFReader tree;
    TvkEXIFIFD& main = *tree.GetIFD(kIfdMain, true);
    // The unsigned fourth argument selects the constructor that takes a type and a count. The
    // entries for tags 4 and 5 use the other one, which takes a value and then its type.
    TvkEXIFEntry srational(&main, 2, kExifSRational, 1u);
    srational.SetRational(0, -1, 2);
    TvkEXIFEntry zeroDenominator(&main, 3, kExifRational, 1u);
    zeroDenominator.SetRational(0, 1, 0);
    TvkEXIFEntry sbyte(&main, 4, -1, kExifSByte);
    TvkEXIFEntry slong(&main, 5, -7, kExifSLong);

    // Shorter signed types are widened without their sign: -1 is stored as 0xFFFF and read as
    // 65535, and the SBYTE as 255. Only the four-byte SLONG keeps its negative value.
    EXPECT_EQ(TvkEXIFEntry(&main, 1, -1, kExifSShort).GetInt(), 65535);
    EXPECT_EQ(TvkEXIFEntry(&main, 1, -1, kExifSShort).GetDouble(), 65535);
    EXPECT_EQ(sbyte.GetInt(), 255);
    EXPECT_EQ(slong.GetInt(), -7);
    EXPECT_EQ(srational.GetDouble(), -0.5);
    EXPECT_EQ(zeroDenominator.GetDouble(), 1.0);
    // A rational has no plain integer value, so GetInt refuses it unless the caller names a type
    // to read its words as.
    EXPECT_EQ(MessageOf([&] { srational.GetInt(); }), "未能获得 EXIF 值");
    // The same bad index gives different texts in GetInt and GetDouble.
    EXPECT_EQ(MessageOf([&] { slong.GetInt(1); }), "未能获得 EXIF 值");
    EXPECT_EQ(MessageOf([&] { slong.GetDouble(1); }), "索引超出范围");
    EXPECT_EQ(MessageOf([&] { sbyte.GetInt(0, kExifLong); }), "未能获得 EXIF 值"); // 4 bytes asked of 1
    EXPECT_EQ(MessageOf([&] { slong.SetInt(1, 0); }), "索引超出界限");
    EXPECT_EQ(MessageOf([&] { srational.SetInt(0, 0); }), "错误的数据类型");
    EXPECT_EQ(MessageOf([&] { slong.SetRational(0, 1, 1); }), "错误的数据类型");
    EXPECT_EQ(MessageOf([&] { slong.SetBytes("ab", 0, 2); }), "索引超出界限");
    EXPECT_EQ(MessageOf([&] { slong.SetBytes("ab", -1, 1); }), "索引超出界限");
    EXPECT_EQ(MessageOf([&] { slong.GetString(); }), "未能获得 EXIF 值");
    EXPECT_EQ(TvkEXIFEntry(&main, 270, wxString::FromUTF8("全景")).GetString().utf8_string(), "全景");
    // Each of the two characters takes three bytes in UTF-8, and the closing zero counts too: 2 *
    // 3 + 1 = 7.
    EXPECT_EQ(TvkEXIFEntry(&main, 270, wxString::FromUTF8("全景")).GetCount(), 7u);
}

TEST(ExifValues, RationalsFromDoubles)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Whole numbers become n/1 and reciprocals 1/n. Otherwise the larger term is 2147483647 and
    // the other is rounded: 2147483647 / 2.5 gives 858993459. Values too large for a term are held
    // at 2147483647/1 with their sign, and NaN becomes 0/1.
    const struct
    {
        double value;
        int type;
        std::int32_t numerator, denominator;
    } cases[] = {
        {0.25, kExifRational, 1, 4},
        {1.0 / 3, kExifRational, 1, 3},
        {2.0, kExifRational, 2, 1},
        {2.5, kExifRational, 2147483647, 858993459},
        {0.3, kExifRational, 644245094, 2147483647},
        {0.0, kExifRational, 0, 2147483647},
        {-0.5, kExifSRational, -1, 2},
        {nan, kExifRational, 0, 1},
        {2147483647.0, kExifRational, 2147483647, 1},
        {-2147483647.0, kExifSRational, -2147483647, 1},
        {3e12, kExifRational, 2147483647, 1},
        {inf, kExifRational, 2147483647, 1},
        {-inf, kExifSRational, -2147483647, 1},
    };
    TvkEXIFReader tree;
    TvkEXIFIFD& main = *tree.GetIFD(kIfdMain, true);
    for (const auto& c : cases)
    {
        TvkEXIFEntry entry(&main, 1, c.type, 1u);
        entry.SetRationalFromDouble(0, c.value);
        // The two terms, read back as the 32-bit words they are stored as.
        EXPECT_EQ(entry.GetInt(0, kExifSLong), c.numerator) << c.value;
        EXPECT_EQ(entry.GetInt(1, kExifSLong), c.denominator) << c.value;
    }
    // The same -0.5 is accepted above as a signed rational; only the unsigned type refuses it.
    TvkEXIFEntry unsignedEntry(&main, 1, kExifRational, 1u);
    EXPECT_EQ(MessageOf([&] { unsignedEntry.SetRationalFromDouble(0, -0.5); }), "企图把负值放到无符号的容器");
}

TEST(ExifDates, ParseAndFormat)
{
    // Text behind the first 19 characters is ignored, but one character less is refused. 2000 is a
    // leap year and 1900 is not. 02:30 on 28 March 2021 was skipped by the clock change in much of
    // Europe and must still pass, as no time zone is applied.
    const struct
    {
        const char* text;
        const char* formatted; // null: refused with "无效的日期"
    } cases[] = {
        {"2008:03:15 12:34:56", "2008:03:15 12:34:56"},
        {"2021:03:28 02:30:00", "2021:03:28 02:30:00"},
        {"2000:02:29 23:59:59 and more", "2000:02:29 23:59:59"},
        {"2008-03-15 12:34:56", nullptr},
        {"0000:00:00 00:00:00", nullptr},
        {"2008:02:30 10:00:00", nullptr},
        {"2008:03:15 24:00:00", nullptr},
        {"2008:03:15 12:60:00", nullptr},
        {"1900:02:29 00:00:00", nullptr},
        {"2008:03:15 12:34:5", nullptr},
    };
    for (const auto& c : cases)
    {
        const wxString text = wxString::FromUTF8(c.text);
        if (c.formatted)
            EXPECT_EQ(FormatExifDateTime(ParseExifDateTime(text)), c.formatted);
        else
            EXPECT_EQ(MessageOf([&] { ParseExifDateTime(text); }), "无效的日期") << c.text;
    }
    // One day and one second are 86401 seconds, which shows that the result counts milliseconds
    // from the start of 1970.
    EXPECT_EQ(ParseExifDateTime("1970:01:02 00:00:01"), 86401000);

    // The wx form shows the same wall-clock fields in the local zone.
    const wxDateTime shown = WallClockToDateTime(ParseExifDateTime("2008:03:15 12:34:56"));
    EXPECT_EQ(shown.Format("%Y-%m-%d %H:%M:%S"), "2008-03-15 12:34:56");
    // A negative time stands for no date and must not turn into a moment in 1969.
    EXPECT_FALSE(WallClockToDateTime(-1).IsValid());
}
}
