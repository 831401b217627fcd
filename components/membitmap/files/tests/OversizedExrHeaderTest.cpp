// OpenEXR headers whose attributes claim more bytes than the file holds are refused before
// OpenEXR allocates what they claim, and every file OpenEXR reads still opens.
#include "CraftedExrFiles.h"
#include "ImageFileTestSupport.h"
#include "OversizedExrHeaders.h"
#include "SanitizerBuild.h"
#include "TvkOpenEXRFiles.h"

#include <ImfChannelList.h>
#include <ImfDeepFrameBuffer.h>
#include <ImfDeepScanLineOutputFile.h>
#include <ImfFloatAttribute.h>
#include <ImfFloatVectorAttribute.h>
#include <ImfMultiPartOutputFile.h>
#include <ImfOutputPart.h>
#include <ImfPartType.h>
#include <ImfPreviewImageAttribute.h>
#include <ImfRgbaFile.h>
#include <ImfStringAttribute.h>
#include <ImfStringVectorAttribute.h>
#include <ImfTiledRgbaFile.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

namespace
{
using namespace bitmaptest;
using namespace exrtest;
using namespace imagetest;

struct CraftedFile
{
    std::string name;
    std::string bytes;
    off_t length = 0; // when more than the bytes, the file goes on as a hole up to this length
};

void WriteCrafted(const TemporaryFolder& folder, const CraftedFile& file)
{
    WriteBytes(folder.Native(file.name), file.bytes);
    if (file.length > 0)
    {
        ASSERT_EQ(truncate(folder.Native(file.name).c_str(), file.length), 0);
    }
}

// Files whose headers claim more than they hold, openly or hidden behind a value that
// declares another size than OpenEXR reads for its type, or more than OpenEXR can size.
std::vector<CraftedFile> OversizedFiles()
{
    const std::string claim = Attribute("s", "string", 0x7ffffff0, "");
    const std::string hiddenBehindShortBox = std::string("a\0b\0", 4) + Le32(8 + static_cast<std::uint32_t>(claim.size())) +
                                             std::string(8, '\0') + claim;
    return {
        {"long.exr", std::string(reinterpret_cast<const char*>(kClaimsTooMuchLong), kClaimsTooMuchLong_len)},
        {"short.exr", std::string(reinterpret_cast<const char*>(kClaimsTooMuchShort), kClaimsTooMuchShort_len)},
        {"int-max.exr", ScanLineFile(Attribute("s", "string", 0x7fffffff, ""))},
        {"negative.exr", ScanLineFile(Attribute("s", "string", 0xfffffff0, ""))},
        {"float-declaring-more.exr",
         ScanLineFile(Attribute("f", "float", 4 + static_cast<std::uint32_t>(claim.size()), FloatBytes(1) + claim))},
        {"box-declaring-nothing.exr", ScanLineFile(Attribute("b", "box2i", 0, hiddenBehindShortBox))},
        {"name-without-end.exr", HeaderStart("") + std::string(300, 'n')},
        // A size beyond INT_MAX is negative to OpenEXR, even where the file holds that many bytes.
        {"beyond-int-max.exr", ScanLineFile(Attribute("s", "string", 0x80000010, "")), (off_t{1} << 31) + 4096},
    };
}

// The address space this process already uses, in bytes.
rlim_t AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Probes path with the address space capped far below the gigabytes its header claims, and
// ends the process: 0 when the probe refused with the message for a corrupt OpenEXR file.
[[noreturn]] void ProbeUnderCap(const wxString& path)
{
    const rlim_t cap = AddressSpaceInUse() + (rlim_t{512} << 20);
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(3);
    int width = 0, height = 0;
    TvkPixelFormat format;
    const std::string message = MessageOf([&] { GetEXRFileInfo(path, width, height, format); });
    std::_Exit(message == "Error reading EXR file" ? 0 : 1);
}

// With the address space capped far below the gigabytes the header claims, a reader that
// allocates the claim fails with std::bad_alloc; the probe must refuse with its own message.
TEST(OpenEXRFiles, HeadersClaimingMoreThanTheFileHoldsAreRefusedBeforeAllocating)
{
    if (kUnderSanitizer)
        GTEST_SKIP() << "the sanitizers reserve more address space than the cap allows";
    TemporaryFolder folder;
    for (const CraftedFile& c : OversizedFiles())
    {
        SCOPED_TRACE(c.name);
        WriteCrafted(folder, c);
        EXPECT_EXIT(ProbeUnderCap(folder.Path(c.name)),
            ::testing::ExitedWithCode(0), "");
    }
}

// Without a cap, as a photographer's machine runs: the probe and the load give the message
// for a corrupt OpenEXR file, and a valid file written beside them still opens.
TEST(OpenEXRFiles, OversizedHeadersFailAsCorruptFilesAndValidOnesStillOpen)
{
    TestMemory memory;
    TemporaryFolder folder;
    for (const CraftedFile& c : OversizedFiles())
    {
        SCOPED_TRACE(c.name);
        WriteCrafted(folder, c);
        int width = 0, height = 0;
        TvkPixelFormat format;
        EXPECT_EQ(MessageOf([&] { GetEXRFileInfo(folder.Path(c.name), width, height, format); }),
                  "Error reading EXR file");
        TvkMemBitmap bitmap;
        EXPECT_EQ(MessageOf([&] { LoadEXRFile(bitmap, folder.Path(c.name)); }), "Error reading EXR file");
    }
    TvkMemBitmap source;
    FillRandomly(source, 9, 5, TvkPixelFormat(4, vkpf32BitFloat));
    SaveEXRFile(source, folder.Path("valid.exr"), false);
    int width = 0, height = 0;
    TvkPixelFormat format;
    GetEXRFileInfo(folder.Path("valid.exr"), width, height, format);
    EXPECT_EQ(width, 9);
    EXPECT_EQ(height, 5);
}

Imf::FrameBuffer HalfRgbFrame(std::vector<half>& pixels, int width)
{
    Imf::FrameBuffer frame;
    for (const char* channel : {"R", "G", "B"})
        frame.insert(channel, Imf::Slice(Imf::HALF, reinterpret_cast<char*>(pixels.data()), sizeof(half),
                                         sizeof(half) * static_cast<std::size_t>(width)));
    return frame;
}

void WriteMultiPart(const std::string& path)
{
    std::vector<Imf::Header> headers;
    for (const char* name : {"left", "right"})
    {
        Imf::Header header(3, 2);
        header.setName(name);
        header.setType(Imf::SCANLINEIMAGE);
        for (const char* channel : {"R", "G", "B"})
            header.channels().insert(channel, Imf::Channel(Imf::HALF));
        headers.push_back(header);
    }
    Imf::MultiPartOutputFile file(path.c_str(), headers.data(), static_cast<int>(headers.size()));
    std::vector<half> pixels(6, half(0.5f));
    for (int part = 0; part < file.parts(); ++part)
    {
        Imf::OutputPart output(file, part);
        output.setFrameBuffer(HalfRgbFrame(pixels, 3));
        output.writePixels(2);
    }
}

void WriteTiled(const std::string& path)
{
    Imf::TiledRgbaOutputFile file(path.c_str(), 5, 3, 2, 2, Imf::MIPMAP_LEVELS, Imf::ROUND_DOWN, Imf::WRITE_RGBA);
    std::vector<Imf::Rgba> pixels(15, Imf::Rgba(0.25f, 0.5f, 1.0f, 0.75f));
    file.setFrameBuffer(pixels.data(), 1, 5);
    for (int level = 0; level < file.numLevels(); ++level)
        file.writeTiles(0, file.numXTiles(level) - 1, 0, file.numYTiles(level) - 1, level);
}

void WriteDeep(const std::string& path)
{
    Imf::Header header(3, 2);
    header.setType(Imf::DEEPSCANLINE);
    header.compression() = Imf::ZIPS_COMPRESSION;
    header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
    Imf::DeepScanLineOutputFile file(path.c_str(), header);
    std::vector<unsigned int> counts(6, 1);
    std::vector<float> depths(6, 2.0f);
    std::vector<float*> samples;
    for (float& depth : depths)
        samples.push_back(&depth);
    Imf::DeepFrameBuffer frame;
    frame.insertSampleCountSlice(Imf::Slice(Imf::UINT, reinterpret_cast<char*>(counts.data()), sizeof(unsigned int),
                                            sizeof(unsigned int) * 3));
    frame.insert("Z", Imf::DeepSlice(Imf::FLOAT, reinterpret_cast<char*>(samples.data()), sizeof(float*),
                                     sizeof(float*) * 3, sizeof(float)));
    file.setFrameBuffer(frame);
    file.writePixels(2);
}

// Attributes whose values OpenEXR reads by its own rules: a name longer than 31 bytes, empty
// and listed strings, a float list and a preview image.
void WriteManyAttributes(const std::string& path)
{
    Imf::Header header(4, 3);
    header.insert(std::string(40, 'n'), Imf::FloatAttribute(1.0f));
    header.insert("comments", Imf::StringAttribute(""));
    header.insert("notes", Imf::StringVectorAttribute({"a", "", "bc"}));
    header.insert("weights", Imf::FloatVectorAttribute({1.0f, 2.0f}));
    header.setPreviewImage(Imf::PreviewImage(2, 2));
    Imf::RgbaOutputFile file(path.c_str(), header, Imf::WRITE_RGBA);
    std::vector<Imf::Rgba> pixels(12, Imf::Rgba(0.25f, 0.5f, 1.0f, 0.75f));
    file.setFrameBuffer(pixels.data(), 1, 4);
    file.writePixels(3);
}

// Whether OpenEXR's own reader opens the file, and the display window's sides when it does.
bool OpenedByOpenEXR(const std::string& path, int& width, int& height)
{
    try
    {
        Imf::RgbaInputFile file(path.c_str());
        width = file.displayWindow().max.x - file.displayWindow().min.x + 1;
        height = file.displayWindow().max.y - file.displayWindow().min.y + 1;
        return true;
    }
    catch (const Iex::BaseExc&)
    {
        return false;
    }
}

// The walk refuses nothing OpenEXR reads: files of OpenEXR's own writer (checked by
// exrheader) and odd but readable headers open, and what OpenEXR refuses stays refused.
TEST(OpenEXRFiles, FilesOpenEXRReadsStillOpenAndThoseItRefusesStayRefused)
{
    ORVEX_REQUIRE_TOOLS("exrheader");
    TestMemory memory;
    TemporaryFolder folder;
    const auto bytes = [](std::string content) {
        return [content](const std::string& path) { WriteBytes(path, content); };
    };
    const struct
    {
        const char* name;
        std::function<void(const std::string&)> write;
        bool writtenByOpenEXR;
        bool opens;
    } cases[] = {
        {"multi-part.exr", WriteMultiPart, true, true},
        {"tiled.exr", WriteTiled, true, true},
        {"deep.exr", WriteDeep, true, false},
        {"attributes.exr", WriteManyAttributes, true, true},
        {"name-32.exr", bytes(ScanLineFile(Attribute(std::string(32, 'n'), "float", FloatBytes(1)))), false, true},
        {"name-255.exr", bytes(ScanLineFile(Attribute(std::string(255, 'n'), "float", FloatBytes(1)))), false, true},
        {"name-256.exr", bytes(ScanLineFile(Attribute(std::string(256, 'n'), "float", FloatBytes(1)))), false, false},
        {"empty-values.exr", bytes(ScanLineFile(Attribute("o", "blob", "") + Attribute("s", "string", ""))), false,
         true},
        {"string-list-claim.exr", bytes(ScanLineFile(Attribute("notes", "stringvector", 8, Le32(0x7ffffff0) + "abcd"))),
         false, false},
        {"header-to-the-end.exr", bytes(HeaderStart("") + '\0'), false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Native(c.name);
        c.write(path);
        if (c.writtenByOpenEXR)
        {
            EXPECT_EQ(RunTool({"exrheader", path}), 0);
        }
        int expectedWidth = 0, expectedHeight = 0;
        ASSERT_EQ(OpenedByOpenEXR(path, expectedWidth, expectedHeight), c.opens);
        int width = 0, height = 0;
        TvkPixelFormat format;
        const std::string probed = MessageOf([&] { GetEXRFileInfo(folder.Path(c.name), width, height, format); });
        TvkMemBitmap bitmap;
        const std::string loaded = MessageOf([&] { LoadEXRFile(bitmap, folder.Path(c.name)); });
        if (c.opens)
        {
            EXPECT_EQ(probed, "");
            EXPECT_EQ(loaded, "");
            EXPECT_EQ(width, expectedWidth);
            EXPECT_EQ(height, expectedHeight);
            EXPECT_EQ(bitmap.GetWidth(), expectedWidth);
            EXPECT_EQ(bitmap.GetHeight(), expectedHeight);
        }
        else
        {
            EXPECT_NE(probed, "");
            EXPECT_NE(loaded, "");
        }
    }
}
}
