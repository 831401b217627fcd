// JPEG files whose data ends before the image does, or is damaged so that libjpeg would make up
// pixels: refused with the reason, whatever the coding. libjpeg's warnings that lose nothing:
// logged in the program's words behind the file's name. Readers that decode no pixels: unaffected.
#include "ImageFileTestSupport.h"
#include "LogRecorder.h"
#include "ThrownMessage.h"
#include "TvkCameraMetadata.h"
#include "TvkEXIFReader.h"
#include "TvkImageFileType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace bitmaptest;
using namespace imagetest;

const char kTruncated[] = "错误读取 JPEG 文件: 文件不完整，数据在图像结束之前中断";

std::string SmoothJpeg(bool progressive, int width = 64, int height = 48)
{
    TvkMemBitmap bitmap;
    FillSmooth(bitmap, width, height);
    bitmap.GetRecord().m_JpegQuality = 90;
    bitmap.GetRecord().m_JpegProgressive = progressive;
    return SaveToBytes(bitmap, vkifJPEG);
}

std::size_t Find(const std::string& file, const char* marker, std::size_t from = 0)
{
    const std::size_t at = file.find(std::string(marker, 2), from);
    EXPECT_NE(at, std::string::npos) << "no marker " << std::hex << static_cast<int>(std::uint8_t(marker[1]));
    return at == std::string::npos ? file.size() : at;
}

// The file up to the start of its last scan: every scan before it is whole.
std::string WithoutLastScan(const std::string& file)
{
    return file.substr(0, file.rfind(std::string("\xFF\xDA", 2)));
}

// The bytes inserted inside the first scan's data, where no 0xFF before them makes a marker of them.
std::string InsertedIntoTheScan(std::string file, const std::string& bytes)
{
    std::size_t at = Find(file, "\xFF\xDA");
    at += 2 + static_cast<std::uint8_t>(file[at + 2]) * 256u + static_cast<std::uint8_t>(file[at + 3]);
    at += (file.size() - at) / 2;
    while (static_cast<std::uint8_t>(file[at - 1]) == 0xFF)
        ++at;
    return file.insert(at, bytes);
}

std::string LoadMessage(const std::string& bytes)
{
    TvkMemBitmap bitmap;
    const std::string message = MessageOf([&] { LoadBytes(bitmap, bytes, vkifJPEG); });
    ExpectIdle(bitmap);
    return message;
}

// jpegtran's codings of the file: its scans in the script's order, arithmetic coding, restart markers.
std::string Transcoded(TemporaryFolder& folder, const std::string& file, const std::vector<std::string>& options)
{
    WriteBytes(folder.Native("in.jpg"), file);
    std::vector<std::string> command = {"jpegtran"};
    command.insert(command.end(), options.begin(), options.end());
    command.insert(command.end(), {"-outfile", folder.Native("out.jpg"), folder.Native("in.jpg")});
    EXPECT_EQ(RunTool(command), 0);
    return ReadBytes(folder.Native("out.jpg"));
}

struct Damage
{
    const char* name;
    std::string file;
    std::string message;
};

void ExpectRefused(const std::vector<Damage>& cases)
{
    for (const Damage& c : cases)
        EXPECT_EQ(LoadMessage(c.file), c.message) << c.name;
}

// Cut anywhere before its last scan ends, the file used to load with the missing blocks made
// up (a grey slab across a photograph) and only libjpeg's English warning in the log. Our own
// files first, then jpegtran's other codings of them.
TEST(JpegDamage, DataThatEndsBeforeTheImageIsRefusedInEveryCoding)
{
    TestMemory memory;
    const std::string sequential = SmoothJpeg(false);
    const std::string progressive = SmoothJpeg(true);
    const std::size_t scan = Find(sequential, "\xFF\xDA");
    // Its header declares more blocks than the bytes left could code.
    const std::string large = SmoothJpeg(false, 1024, 1024);
    ExpectRefused({
        {"sequential, cut soon after the scan's header", large.substr(0, Find(large, "\xFF\xDA") + 20), kTruncated},
        {"sequential, cut in its scan", sequential.substr(0, sequential.size() / 2), kTruncated},
        {"sequential, cut after the scan's header", sequential.substr(0, scan + 20), kTruncated},
        {"sequential, cut in the header", sequential.substr(0, Find(sequential, "\xFF\xC0")), kTruncated},
        {"progressive, cut in a scan", progressive.substr(0, progressive.size() / 2), kTruncated},
        // No scan is cut: only the refinement of the last one is missing.
        {"progressive, cut between scans", WithoutLastScan(progressive), kTruncated},
    });
    if (!ToolExists("jpegtran"))
        GTEST_SKIP() << "jpegtran is missing (scripts/install-deps.sh installs libjpeg-turbo-progs)";
    TemporaryFolder folder;
    WriteBytes(folder.Native("scans.txt"), "0;\n1;\n2;\n");
    // One sequential scan per component: the second and third never came.
    const std::string threeScans = Transcoded(folder, sequential, {"-scans", folder.Native("scans.txt")});
    const std::string arithmetic = Transcoded(folder, sequential, {"-arithmetic"});
    const std::string progressiveArithmetic = Transcoded(folder, sequential, {"-arithmetic", "-progressive"});
    for (const std::string* whole : {&threeScans, &arithmetic, &progressiveArithmetic})
        EXPECT_EQ(LoadMessage(*whole), "") << "the whole files load";
    ExpectRefused({
        {"three scans, the first alone", threeScans.substr(0, Find(threeScans, "\xFF\xDA", Find(threeScans, "\xFF\xDA") + 2)),
         kTruncated},
        {"arithmetic, cut in its scan", arithmetic.substr(0, arithmetic.size() / 2), kTruncated},
        {"arithmetic progressive, cut between scans", WithoutLastScan(progressiveArithmetic), kTruncated},
    });
}

TEST(JpegDamage, DataThatWouldLeaveMadeUpPixelsIsRefused)
{
    ORVEX_REQUIRE_TOOLS("jpegtran");
    TestMemory memory;
    TemporaryFolder folder;
    const std::string source = SmoothJpeg(false);
    // A restart marker after every row of blocks; the second one numbered as the fourth.
    std::string restarts = Transcoded(folder, source, {"-restart", "1"});
    restarts[Find(restarts, "\xFF\xD1") + 1] = '\xD3';
    ExpectRefused({
        {"an end marker inside the scan", InsertedIntoTheScan(source, std::string("\xFF\xD9", 2)),
         "错误读取 JPEG 文件: 图像数据已损坏: 数据段提前结束"},
        {"a restart marker out of turn", restarts, "错误读取 JPEG 文件: 图像数据已损坏: 遇到标记 0xd3，而不是 RST1"},
    });
}

// Warnings that lose no pixel leave the image as the whole file decodes, each named once.
TEST(JpegDamage, WarningsThatLoseNothingAreLoggedInTheProgramsWordsBehindTheFile)
{
    TestMemory memory;
    TemporaryFolder folder;
    const std::string sequential = SmoothJpeg(false);
    const std::string progressive = SmoothJpeg(true);
    std::string extraneous = sequential;
    // Before each table: a camera that pads its segments.
    for (std::size_t at = Find(extraneous, "\xFF\xDB"); at < extraneous.size(); at = extraneous.find("\xFF\xDB", at + 5))
        extraneous.insert(at, "abc");
    std::string jfif2 = sequential;
    jfif2[Find(jfif2, "\xFF\xE0") + 9] = 2;
    struct Case
    {
        const char* name;
        std::string file;
        const std::string* whole;
        std::string warning;
    };
    const Case cases[] = {
        {"extraneous bytes", extraneous, &sequential, "跳过了标记 0xdb 之前的 3 个多余字节"},
        {"JFIF version 2", jfif2, &sequential, "未知的 JFIF 版本号 2.01"},
        {"no end marker", sequential.substr(0, sequential.size() - 2), &sequential, "文件缺少图像结束标记（图像数据完整）"},
        {"progressive, no end marker", progressive.substr(0, progressive.size() - 2), &progressive,
         "文件缺少图像结束标记（图像数据完整）"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TvkMemBitmap whole;
        LoadBytes(whole, *c.whole, vkifJPEG);
        WriteBytes(folder.Native("photo.jpg"), c.file);
        LogRecorder log;
        TvkMemBitmap bitmap;
        bitmap.LoadFromFile(folder.Path("photo.jpg"), false);
        EXPECT_TRUE(tifftest::Pixels(bitmap) == tifftest::Pixels(whole));
        EXPECT_EQ(log.records, std::vector<std::string>{folder.Native("photo.jpg") + ": " + c.warning});
        // The header's reader leaves them to the decoder.
        log.records.clear();
        int width = 0;
        GetImageFileInfo(folder.Path("photo.jpg"), &width, nullptr, nullptr, false, nullptr);
        EXPECT_EQ(width, 64);
        EXPECT_TRUE(log.records.empty());
    }
}

// The example's shot cut as a copy left half done: its header, size and camera data still
// read, for the image list and the batch builder's grouping; its pixels are refused.
TEST(JpegDamage, ReadersThatDecodeNoPixelsReadACutPhoto)
{
    TestMemory memory;
    TemporaryFolder folder;
    const wxString cut = folder.Path("IMG_100.jpg");
    WriteBytes(folder.Native("IMG_100.jpg"), ReadBytes(oracle::SourcePath("examples/rowA/IMG_100.jpg")).substr(0, 60000));
    int width = 0;
    int height = 0;
    GetImageFileInfo(cut, &width, &height, nullptr, true, nullptr);
    EXPECT_EQ(width, 1200);
    EXPECT_EQ(height, 900);
    EXPECT_GT(ReadExifDateTime(cut), 0);
    Tvk64BitMemoryStream stream;
    exiftest::Fill(stream, ReadBytes(folder.Native("IMG_100.jpg")));
    TvkEXIFReader reader;
    reader.SetStream(&stream);
    reader.ReadFile();
    wxString make;
    wxString model;
    GetCameraMakeModel(reader, make, model);
    EXPECT_EQ(make.utf8_string() + " " + model.utf8_string(), "TestCam TC-1");
    TvkMemBitmap bitmap;
    EXPECT_EQ(MessageOf([&] { bitmap.LoadFromFile(cut, false); }), kTruncated);
    ExpectIdle(bitmap);
}
} // namespace
