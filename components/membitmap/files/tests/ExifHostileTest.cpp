// Hostile TIFF and EXIF files: loops, self links, huge counts, ranges past the end and link floods.
#include "ChildProcess.h"
#include "ExifTestSupport.h"
#include "SanitizerBuild.h"
#include "TvkEXIFReader.h"

#include <gtest/gtest.h>

namespace
{
using namespace exiftest;

struct HostileCase
{
    const char* name;
    std::string bytes;
    const char* message; // null: the parse succeeds
    const char* dump;    // expected dump after a successful parse
};

std::vector<HostileCase> HostileCases()
{
    std::vector<HostileCase> cases;
    {
        Bytes b; // IFD1 leads back to IFD0: the chain ends quietly after two directories
        b.Header(8).U16(1).ShortEntry(274, 1).U32(26).U16(1).ShortEntry(274, 3).U32(8);
        cases.push_back({"ThumbnailLinksBackToMain", b.Data(), nullptr,
                         "App1Marker: bigendian=0\n  IFD: type=Main\n    Orientation:         1\n"
                         "  IFD: type=Thumbnail\n    Orientation:         3\n"});
    }
    {
        Bytes b; // the Exif directory links to itself as its Interoperability directory
        b.Header(8).U16(1).Entry(34665, 4, 1, 26).U32(0).U16(1).Entry(40965, 4, 1, 26).U32(0);
        cases.push_back({"SubDirectoryLinksToItself", b.Data(), nullptr,
                         "App1Marker: bigendian=0\n  IFD: type=Main\n    IFD: type=Sub\n"
                         "      IFD: type=Interoperability\n        0xa005:        26\n"});
    }
    for (const std::uint32_t type : {4u, 12u, 7u})
    {
        Bytes b;
        b.Header(8).U16(1).Entry(700, type, 0xFFFFFFFF, 8).U32(0);
        cases.push_back({"HugeCount", b.Data(), "意外的 EOF", nullptr});
    }
    {
        Bytes b;
        b.Header(8).U16(1).Entry(270, 2, 10, 1000).U32(0);
        cases.push_back({"ValuePastTheEnd", b.Data(), "意外的 EOF", nullptr});
    }
    cases.push_back({"FirstDirectoryPastTheEnd", Bytes().Header(4000).Data(), "意外的 EOF", nullptr});
    cases.push_back({"SubDirectoryPastTheEnd", Bytes().Header(8).U16(1).Entry(34665, 4, 1, 0x7FFFFFF0).U32(0).Data(),
                     "意外的 EOF", nullptr});
    cases.push_back({"SegmentLongerThanTheFile",
                     std::string("\xFF\xD8") + Segment(0xE0, "x").substr(0, 2) + std::string("\xFF\xF0x", 3),
                     "意外的 EOF", nullptr});
    cases.push_back({"EntryTablePastTheEnd", Bytes().Header(8).U16(900).Data(), "意外的 EOF", nullptr});
    {
        Bytes b; // a JPEG thumbnail of 100 bytes at 200 in a file of 60 bytes
        b.Header(8).U16(0).U32(14).U16(3).ShortEntry(259, 6).Entry(513, 4, 1, 200).Entry(514, 4, 1, 100).U32(0);
        cases.push_back({"ThumbnailPastTheEnd", b.Data(), "意外的 EOF", nullptr});
    }
    {
        Bytes b; // thumbnail lengths that add up beyond 32 bits
        b.Header(8).U16(0).U32(14).U16(3).ShortEntry(259, 1).Entry(273, 4, 1, 8).Entry(279, 4, 2, 56);
        b.U32(0).U32(0xFFFFFFFF).U32(0xFFFFFFFF);
        cases.push_back({"ThumbnailLengthsOverflow", b.Data(), "意外的 EOF", nullptr});
    }
    cases.push_back({"BigTiff", Bytes().Text("II").U16(43).U32(8).Data(), "不被支持的 BigTIFF 文件", nullptr});
    {
        Bytes b; // 1100 directories, each leading to the next
        b.Header(8);
        for (int i = 0; i < 1100; ++i)
        {
            b.U16(0);
            b.U32(static_cast<std::uint32_t>(b.Size() + 4));
        }
        b.U16(0).U32(0);
        cases.push_back({"ChainTooLong", b.Data(), "无效的 EXIF 数据", nullptr});
    }
    return cases;
}

TEST(ExifHostileFiles, StructuralLimitsGiveTheirTexts)
{
    for (const HostileCase& c : HostileCases())
        for (const bool load : {false, true})
        {
            Parsed parsed(c.bytes, load);
            if (!c.message)
            {
                parsed.reader.Parse();
                EXPECT_EQ(DumpAll(parsed.reader), c.dump) << c.name;
                continue;
            }
            EXPECT_EQ(MessageOf([&] { parsed.reader.Parse(); }), c.message) << c.name << " load " << load;
            EXPECT_EQ(parsed.reader.GetMarkerCount(), 0u) << c.name;
            // Seeks past the end would grow a memory stream; the input stays as it was.
            EXPECT_EQ(parsed.stream.GetSize(), static_cast<std::int64_t>(c.bytes.size())) << c.name;
        }
}

TEST(ExifHostileFiles, StripsPastTheEndFailOnlyWhenLoaded)
{
    Bytes b;
    b.Header(8).U16(2).Entry(273, 4, 1, 40).Entry(279, 4, 1, 50).U32(0).PadTo(60);
    Parsed lazy(b.Data(), false);
    lazy.reader.Parse();
    EXPECT_EQ(lazy.reader.GetIFD(kIfdMain, false)->GetStripCount(), 0u);
    Parsed loaded(b.Data(), true);
    EXPECT_EQ(MessageOf([&] { loaded.reader.Parse(); }), "意外结束文件当读取 strip 时");

    Bytes repeated; // 1000 strips, each the whole file: more bytes than the file holds
    repeated.Header(8).U16(2).Entry(273, 4, 1000, 38).Entry(279, 4, 1000, 4038).U32(0);
    for (int i = 0; i < 1000; ++i)
        repeated.U32(0);
    for (int i = 0; i < 1000; ++i)
        repeated.U32(8038);
    Parsed many(repeated.Data(), true);
    EXPECT_EQ(MessageOf([&] { many.reader.Parse(); }), "无效的 EXIF 数据");

    Bytes unknownType; // four billion strip offsets of a type without values
    unknownType.Header(8).U16(2).Entry(273, 0xFE04, 0xFFFFFFFF, 0).Entry(279, 4, 1, 0).U32(0);
    Parsed noValues(unknownType.Data(), true);
    EXPECT_EQ(MessageOf([&] { noValues.reader.Parse(); }), "未能获得 EXIF 值");
}

// The peak memory a child process adds while parsing, and what the parse threw.
std::string ParseInChild(const std::string& bytes, bool load, long& addedKiB)
{
    const childtest::MeasuredRun run = childtest::RunMeasuredInChild([&] {
        Parsed parsed(bytes, load);
        try
        {
            parsed.reader.Parse();
        }
        catch (const TvkException& e)
        {
            return e.GetMessage().utf8_string();
        }
        return std::string("no failure");
    });
    addedKiB = run.addedKiB;
    return run.report;
}

TEST(ExifHostileFiles, SixtyThousandLinksStopAtTheEntryLimitWithinBoundedMemory)
{
    // 60,000 Exif links in the main directory, all to one directory of 20 entries.
    constexpr std::uint32_t kLinks = 60000;
    const std::uint32_t target = 8 + 2 + kLinks * 12 + 4;
    Bytes b;
    b.Header(8).U16(kLinks);
    for (std::uint32_t i = 0; i < kLinks; ++i)
        b.Entry(34665, 4, 1, target);
    b.U32(0).U16(20);
    for (int i = 0; i < 20; ++i)
        b.ShortEntry(33434 + i, 1);
    b.U32(0);
    for (const bool load : {false, true})
    {
        long addedKiB = 0;
        EXPECT_EQ(ParseInChild(b.Data(), load, addedKiB), "无效的 EXIF 数据");
#if !defined(ORVEX_ADDRESS_SANITIZER)
        EXPECT_LT(addedKiB, 64 * 1024) << "load " << load;
#endif
    }
}

TEST(ExifHostileFiles, WrittenOffsetsBeyondFourGigabytesAreRefused)
{
    TvkEXIFReader tree;
    tree.GetIFD(kIfdMain, true)->AddEntry(TvkEXIFEntry(tree.GetIFD(kIfdMain, false), 274, 1, kExifShort));
    Tvk64BitMemoryStream stream;
    EXPECT_EQ(MessageOf([&] { tree.WriteTiffFile(stream, std::int64_t{1} << 32); }), "TIFF 文件超过 4GB 的最大尺寸");
}
}
