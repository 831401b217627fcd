// Writing directory trees: the layout of values and sub-directories, segment limits, copies from a source not loaded, and refusals.
#include "ExifTestSupport.h"
#include "TvkEXIFReader.h"

#include <gtest/gtest.h>

namespace
{
using namespace exiftest;

// Reads a little-endian 32-bit number out of written bytes, which is how the layout test follows
// offsets through a file. The casts to uint8_t keep bytes from 0x80 up from being sign-extended,
// and the top byte is widened before its shift so that it cannot overflow an int. The tests build
// trees in memory, write them as bare TIFF data or JPEG segments, and check exact positions, the
// size limit, copying from a stream that was only scanned, and the texts of refused calls.
std::uint32_t Little32(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint8_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}

TEST(ExifWriter, ValuesAndSubDirectoriesFollowTheTableWithoutPadding)
{
    TvkEXIFReader tree;
    TvkEXIFIFD& main = *tree.GetIFD(kIfdMain, true);
    // The outer call creates the directory and the one in the argument then finds it; C++17
    // evaluates them in that order.
    tree.GetIFD(kIfdExif, true)->AddEntry(TvkEXIFEntry(tree.GetIFD(kIfdExif, false), 40961, 1, kExifShort));
    // Entries are added here in falling tag order, yet the written table must rise: 274, 296, 305,
    // then 34665 for the sub-directory.
    main.AddEntry(TvkEXIFEntry(&main, 305, "ABCDEFGH")); // 9 bytes with its zero
    main.AddEntry(TvkEXIFEntry(&main, 296, 2, kExifShort));
    main.AddEntry(TvkEXIFEntry(&main, 274, 1, kExifShort));
    Tvk64BitMemoryStream stream;
    // The table starts at 8: 2 bytes of count, 4 * 12 of entries and 4 for the next directory's
    // offset, so the first outside value lands at 62.
    tree.FindApp1Marker(false)->WriteTiff(stream, false);
    const std::string bytes = Contents(stream);
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    EXPECT_EQ(bytes.substr(0, 8), std::string("II\x2A\0\x08\0\0\0", 8));
    EXPECT_EQ(bytes[8], 4);
    EXPECT_EQ(Little32(bytes, 8 + 2 + 2 * 12 + 8), 62u);                          // Software's value offset
    EXPECT_EQ(bytes.substr(62, 9), std::string("ABCDEFGH\0", 9));                 // the text right after the table
    EXPECT_EQ(bytes.substr(8 + 2 + 3 * 12, 8), std::string("\x69\x87\x04\0\x01\0\0\0", 8)); // 34665, LONG, 1
    // 62 + 9 = 71, an odd offset: no byte is added to make it even.
    EXPECT_EQ(Little32(bytes, 8 + 2 + 3 * 12 + 8), 71u);                          // the sub-directory, unpadded
    EXPECT_EQ(Little32(bytes, 58), 0u);
    EXPECT_EQ(bytes.size(), 71u + 2 + 12 + 4);
    EXPECT_EQ(Little32(bytes, 71 + 2 + 12), 0u);
}

TEST(ExifWriter, SegmentsAbove64KiBAreRefused)
{
    // The 16-bit segment length counts its own 2 bytes, the 6 of "Exif\0\0" and the TIFF data, so
    // 65535 leaves 65527. Header, count, one entry and the next offset take 26 of those: 65501
    // bytes of value just fit and 65502 do not.
    for (const std::uint32_t size : {65527u - 8 - 2 - 12 - 4, 65528u - 8 - 2 - 12 - 4})
    {
        TvkEXIFReader tree;
        TvkEXIFIFD& main = *tree.GetIFD(kIfdMain, true);
        main.AddEntry(TvkEXIFEntry(&main, 37500, kExifUndefined, size));
        Tvk64BitMemoryStream stream;
        if (size + 8 + 2 + 12 + 4 <= 65527)
        {
            tree.FindApp1Marker(false)->Write(stream);
            EXPECT_EQ(Contents(stream).substr(0, 4), "\xFF\xE1\xFF\xFF");
        }
        else
            EXPECT_EQ(MessageOf([&] { tree.FindApp1Marker(false)->Write(stream); }),
                      "未能写入 JPEG 流: EXIF 尺寸超过 64 kb");
    }
}

TEST(ExifWriter, SourcesNotLoadedAreCopiedAndEmptyRangesCopyNothing)
{
    // A JPEG with an empty APP0 payload and an EXIF thumbnail directory whose lengths add up to 0.
    Bytes tiff;
    // The main directory at 8 has no entries and takes 6 bytes, so the thumbnail directory starts
    // at 14. Its three entries take 2 + 36 + 4 = 42 bytes, which ends the directories at 56.
    tiff.Header(8).U16(0).U32(14).U16(3).ShortEntry(259, 6).Entry(513, 4, 1, 0).Entry(514, 4, 1, 0).U32(0);
    const std::string jpeg = std::string("\xFF\xD8") + Segment(0xE0, "") +
                             Segment(0xE1, std::string("Exif\0\0", 6) + tiff.Data()) + Segment(0xDA, "h") + "data" +
                             "\xFF\xD9";
    // Without loading, the markers still need the source stream when they are written; Parsed
    // keeps the stream and the reader together for that long.
    Parsed parsed(jpeg, false, false);
    parsed.reader.Parse();
    Tvk64BitMemoryStream copy;
    // The markers do not write the start of the image, so it is put in front by hand.
    copy.Write("\xFF\xD8", 2);
    for (std::size_t i = 0; i < parsed.reader.GetMarkerCount(); ++i)
        parsed.reader.GetMarkerAt(i).Write(copy);
    const std::string written = Contents(copy);
    Parsed again(written, true, false);
    again.reader.Parse();
    // The empty thumbnail moved to the end of the written directories (offset 56, no bytes).
    EXPECT_EQ(DumpAll(again.reader), "MiscMarker: id=0xe0, size=0x0\n"
                                     "App1Marker: bigendian=0\n"
                                     "  IFD: type=Main\n"
                                     "  IFD: type=Thumbnail\n"
                                     "    Compression:         6\n"
                                     "    JPEGInterchangeFormat:        56\n"
                                     "    JPEGInterchangeFormatLength:         0\n"
                                     "SOSMarker: markersize=0x1, jpegsize=0x4\n");
    EXPECT_EQ(again.reader.GetMarkerCount(), 3u);
    // A length of 2 covers only the length field itself: the empty payload stayed empty.
    EXPECT_EQ(written.substr(2, 4), std::string("\xFF\xE0\x00\x02", 4));
    EXPECT_EQ(written.substr(written.size() - 6), "data\xFF\xD9");
}

TEST(ExifWriter, StructuralRefusals)
{
    TvkEXIFReader empty;
    Tvk64BitMemoryStream stream;
    EXPECT_EQ(MessageOf([&] { empty.WriteTiffFile(stream, 8); }), "TIFF 流应该包含正确的 1 APP1 标记");
    EXPECT_EQ(MessageOf([&] { empty.GetIFD(kIfdInteroperability, true); }), "未能找到 IFD 类型");
    TvkEXIFReader tree;
    // This call leaves the main directory in the tree although the sub-directory is refused, and
    // the next check relies on finding it.
    EXPECT_EQ(MessageOf([&] { tree.GetIFD(kIfdMain, true)->GetSubIFD(kIfdInteroperability, true); }),
              "只能创建主 IFD 的 子 IFD");
    EXPECT_EQ(MessageOf([&] { tree.GetIFD(kIfdMain, false)->GetIntRequired(256); }), "必需的标志 256 未找到");
    // A second directory next to the main one is what makes WriteTiffFile refuse.
    tree.GetIFD(kIfdThumbnail, true);
    EXPECT_EQ(MessageOf([&] { tree.WriteTiffFile(stream, 8); }), "Tiff 文件将包含正确的 1 IFD");
    EXPECT_EQ(tree.GetIFD(kIfdMain, false)->GetSubIFD(kIfdGps, false), nullptr);
    // The EXIF directory itself is missing here, and the lookup still gives null instead of
    // throwing.
    EXPECT_EQ(tree.GetEntry(kIfdExif, 37386), nullptr);
}
}
