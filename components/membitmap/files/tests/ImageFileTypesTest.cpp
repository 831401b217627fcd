// Loading and saving by file type: dispatch, refusals, saving beside the target, EXIF thumbnails and the header probe.
#include "ImageFileTestSupport.h"
#include "TvkImageFileType.h"
#include "TvkMultiLevelProgress.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using namespace bitmaptest;
using namespace imagetest;

// The 12 by 8 size is what the thumbnail tests below look for, so a change here has to be carried
// into their expectations.
std::string SmallJpeg()
{
    TvkMemBitmap bitmap;
    FillSmooth(bitmap, 12, 8);
    return SaveToBytes(bitmap, vkifJPEG);
}

TEST(ImageFileTypes, LoadRefusesWhatItCannotRead)
{
    TestMemory memory;
    TemporaryFolder folder;
    WriteBytes(folder.Native("a.gif"), "GIF89a");
    WriteBytes(folder.Native("a.bmp"), "BM");
    // The loader hook outlives this test, so the former one is kept and put back once the two file
    // loads are done.
    const TvkWxImageLoader before = SetWxImageLoader(nullptr);
    TvkMemBitmap bitmap;
    EXPECT_EQ(MessageOf([&] { bitmap.LoadFromFile(folder.Path("a.gif"), false); }),
              "不被支持的图像文件格式:" + folder.Native("a.gif"));
    EXPECT_EQ(MessageOf([&] { bitmap.LoadFromFile(folder.Path("a.bmp"), false); }), "不被支持的文件类型");
    SetWxImageLoader(before);
    // The explicit length keeps the two zero bytes, which a plain C string would drop. The three
    // inputs are a lone byte, a BMP signature and an empty stream.
    for (const std::string& bytes : {std::string("M"), std::string("BM\0\0", 4), std::string()})
        EXPECT_EQ(MessageOf([&] { LoadBytes(bitmap, bytes, vkifUnknown); }), "不被支持的文件类型");
    // A type named by the caller is not overruled by the content: these bytes are a valid JPEG,
    // yet asking for BMP refuses them.
    EXPECT_EQ(MessageOf([&] { LoadBytes(bitmap, SmallJpeg(), vkifBMP); }), "不被支持的文件类型");
    ExpectIdle(bitmap);
}

TEST(ImageFileTypes, DetectsTheTypeOfAStreamFromItsContent)
{
    TestMemory memory;
    TvkMemBitmap source;
    FillRandomly(source, 5, 3, pf24bit);
    for (const int type : {vkifTIFF, vkifJPEG})
    {
        TvkMemBitmap bitmap;
        LoadBytes(bitmap, SaveToBytes(source, type), vkifUnknown);
        EXPECT_EQ(bitmap.GetWidth(), 5);
        EXPECT_EQ(bitmap.GetHeight(), 3);
    }
}

TEST(ImageFileTypes, SavesByTypeOrExtensionAndRefusesOthersBeforeCreatingAFile)
{
    TestMemory memory;
    TemporaryFolder folder;
    TvkMemBitmap bitmap;
    FillRandomly(bitmap, 6, 4, pf24bit);
    EXPECT_EQ(MessageOf([&] { bitmap.SaveToFile(folder.Path("out.png"), nullptr); }), "不被支持的文件类型");
    // An explicit type wins over the extension, so the .tif name does not rescue a BMP request.
    EXPECT_EQ(MessageOf([&] { bitmap.SaveToFileAs(folder.Path("out.tif"), vkifBMP, nullptr); }), "不被支持的文件类型");
    // An empty folder shows that both refusals come before anything is created, not that a started
    // file was removed again.
    EXPECT_TRUE(folder.Names().empty());
    bitmap.SaveToFileAs(folder.Path("out.dat"), vkifTIFF, nullptr);
    bitmap.SaveToFile(folder.Path("photo.JPG"), nullptr);
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"out.dat", "photo.JPG"}));
    // The fourth byte of the little-endian TIFF mark is zero, so the expected string needs its
    // length spelled out.
    EXPECT_EQ(ReadBytes(folder.Native("out.dat")).substr(0, 4), std::string("II*\0", 4));
    EXPECT_EQ(ReadBytes(folder.Native("photo.JPG")).substr(0, 2), "\xFF\xD8");
}

TEST(ImageFileTypes, ATiffSavedUnderAnyNameIsOneForLibtiff)
{
    ORVEX_REQUIRE_TOOLS("tiffinfo");
    TestMemory memory;
    TemporaryFolder folder;
    TvkMemBitmap bitmap;
    FillRandomly(bitmap, 6, 4, pf24bit);
    bitmap.SaveToFileAs(folder.Path("out.dat"), vkifTIFF, nullptr);
    EXPECT_EQ(RunTool({"tiffinfo", folder.Native("out.dat")}), 0);
}

TEST(ImageFileTypes, NewFilesTakeTheUmaskAndReplacedOnesKeepTheirMode)
{
    TestMemory memory;
    TemporaryFolder folder;
    TvkMemBitmap bitmap;
    FillRandomly(bitmap, 3, 3, pf24bit);
    // A new file asks for 0666, and 0666 without the bits of 027 is 0640. The mask belongs to the
    // whole process, so it is restored before the first ASSERT, which could leave the test early.
    const mode_t mask = umask(027);
    bitmap.SaveToFile(folder.Path("new.jpg"), nullptr);
    WriteBytes(folder.Native("old.tif"), "old");
    // chmod ignores the umask, so the old file has exactly 0604. That differs from the 0640 of a
    // new file, so the check below can tell a kept mode from a fresh one.
    chmod(folder.Native("old.tif").c_str(), 0604);
    bitmap.SaveToFile(folder.Path("old.tif"), nullptr);
    umask(mask);
    struct stat status{};
    ASSERT_EQ(stat(folder.Native("new.jpg").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    ASSERT_EQ(stat(folder.Native("old.tif").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0604u);
}

// Cancelling at every row leaves the old target byte for byte, no temporary file and no bracket.
TEST(ImageFileTypes, FailedOrCancelledSavesLeaveTheOldTarget)
{
    TestMemory memory;
    TemporaryFolder folder;
    TvkMemBitmap bitmap;
    FillRandomly(bitmap, 20, 40, pf24bit);
    for (const int type : {vkifTIFF, vkifJPEG, vkifHDR})
    {
        SCOPED_TRACE(type);
        // Only the length of the complete encoding is used, to place the last failure one byte
        // before its end.
        const std::string full = SaveToBytes(bitmap, type);
        for (const int abortAt : {1, 2, 3})
        {
            WriteBytes(folder.Native("target"), "old contents");
            CountedProgress counted;
            counted.abortAt = abortAt;
            // The bitmap holds a bare pointer to an object that dies with this loop round, so it
            // is cleared below before the round ends.
            bitmap.m_Progress = counted.progress.get();
            bool aborted = false;
            try
            {
                bitmap.SaveToFileAs(folder.Path("target"), type, nullptr);
            }
            catch (const TvkAbort&)
            {
                aborted = true;
            }
            bitmap.m_Progress = nullptr;
            EXPECT_TRUE(aborted);
            EXPECT_EQ(ReadBytes(folder.Native("target")), "old contents");
            EXPECT_EQ(folder.Names(), std::set<std::string>{"target"});
            EXPECT_EQ(counted.Depth(), 1u);
            ExpectIdle(bitmap);
        }
        // The positions cover the very start, a point shortly after it and the last byte. The
        // casts give the braced list a single element type.
        for (const std::int64_t failAt : {std::int64_t{0}, std::int64_t{10}, static_cast<std::int64_t>(full.size()) - 1})
        {
            FailingStream stream(failAt);
            EXPECT_FALSE(MessageOf([&] { bitmap.SaveToStream(stream, type, nullptr); }).empty()) << failAt;
            ExpectIdle(bitmap);
        }
    }
}

// A TIFF whose thumbnail directory points at pieces of JPEG data that follow it. A LONG list
// of one value sits in its entry, longer lists after the directory.
std::string TiffWithThumbnail(const std::string& data, const std::vector<std::uint32_t>& lengths, bool withCompression,
                              std::size_t offsetCount)
{
    // The header takes 8 bytes, then the first directory has a 2-byte count, one 12-byte entry and
    // a 4-byte link, which puts the thumbnail directory at 26.
    const std::uint32_t thumbnailDirectory = 8 + 2 + 12 + 4;
    const std::uint32_t entries = withCompression ? 3 : 2;
    const std::uint32_t listStart = thumbnailDirectory + 2 + 12 * entries + 4;
    std::vector<std::uint32_t> offsets;
    // Room is reserved for every value, even one that ends up inside its entry. With compression,
    // two offsets and two lengths, the lists start at 68 and the data at 68 + 16 = 84. At least
    // one offset is required, because the padding below reads the first.
    std::uint32_t next = listStart + 4 * static_cast<std::uint32_t>(offsetCount + lengths.size());
    for (std::size_t i = 0; i < offsetCount; ++i)
    {
        offsets.push_back(next);
        // Offsets beyond the last length stay where they are. For lengths 0, 1000000, 0 the data
        // starts at 92 and the offsets are 92, 92 and 1000092.
        next += i < lengths.size() ? lengths[i] : 0;
    }
    exiftest::Bytes b;
    // The link after the first directory's only entry is what makes the second directory reachable
    // as the thumbnail's.
    b.Header(8).U16(1).ShortEntry(256, 1).U32(thumbnailDirectory);
    b.U16(entries);
    if (withCompression)
        b.ShortEntry(259, 6);
    std::uint32_t list = listStart;
    std::vector<std::uint32_t> lists;
    // TIFF wants entries in ascending tag order, so 259 goes before 513 and 514.
    for (const auto& [tag, values] : {std::pair{513u, offsets}, std::pair{514u, lengths}})
    {
        const auto count = static_cast<std::uint32_t>(values.size());
        b.Entry(tag, 4, count, count == 1 ? values[0] : list);
        if (count > 1)
            lists.insert(lists.end(), values.begin(), values.end());
        // This must advance exactly as the values are collected, or an entry would point into the
        // wrong list. With two offsets and two lengths, the lists lie at 68 and 76.
        list += count > 1 ? 4 * count : 0;
    }
    b.U32(0);
    for (const std::uint32_t value : lists)
        b.U32(value);
    // Fills the reserved bytes that inline values left unused: with one offset and one length the
    // lists end at 68 but the data belongs at 76.
    b.PadTo(offsets.front());
    return b.Text(data).Data();
}

TEST(ImageFileTypes, ExifThumbnailsLoadWithinTheirLimits)
{
    TestMemory memory;
    std::string jpeg = SmallJpeg();
    // Zeros after the end of the JPEG do not disturb decoding, so the small picture can fill the
    // largest accepted size.
    jpeg.resize(1000000, '\0');
    // The limit applies to the sum of the pieces: 400000 + 600000 loads, while one byte more is
    // refused. Two lengths with a single offset count as damage.
    const struct
    {
        std::vector<std::uint32_t> lengths;
        bool compression;
        std::size_t offsets;
        const char* message;
    } cases[] = {
        {{1000000}, true, 1, ""},
        {{400000, 600000}, true, 2, ""},
        {{400000, 600001}, true, 2, "缩略图太大"},
        {{1000000}, false, 1, "未知的缩略图格式"},
        {{400000, 600000}, true, 1, "缩略图损坏"},
        // A piece of length 0 copies nothing, and pieces that add up to nothing are no thumbnail.
        {{0, 1000000, 0}, true, 3, ""},
        {{0}, true, 1, "未找到缩略图"},
    };
    for (const auto& c : cases)
    {
        std::string data = jpeg;
        // The extra byte makes the oversized case complete, so it is refused for its size and not
        // for missing data.
        data.resize(1000001, '\0');
        TvkMemBitmap bitmap;
        Tvk64BitMemoryStream stream;
        exiftest::Fill(stream, TiffWithThumbnail(data, c.lengths, c.compression, c.offsets));
        EXPECT_EQ(MessageOf([&] { bitmap.LoadExifThumbnail(stream); }), c.message);
        if (!*c.message)
        {
            EXPECT_EQ(bitmap.GetWidth(), 12);
        }
    }
    TvkMemBitmap plain;
    Tvk64BitMemoryStream stream;
    exiftest::Fill(stream, SmallJpeg());
    EXPECT_EQ(MessageOf([&] { plain.LoadExifThumbnail(stream); }), "未找到缩略图");
}

TEST(ImageFileTypes, LoadsTheThumbnailThatExiftoolEmbedded)
{
    ORVEX_REQUIRE_TOOLS("exiftool");
    TestMemory memory;
    TemporaryFolder folder;
    TvkMemBitmap big;
    // The photo is 64 by 48 and the embedded picture 12 by 8, so the loaded size tells which of
    // them was read.
    FillSmooth(big, 64, 48);
    big.SaveToFile(folder.Path("photo.jpg"), nullptr);
    WriteBytes(folder.Native("thumb.jpg"), SmallJpeg());
    ASSERT_EQ(RunTool({"exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=" + folder.Native("thumb.jpg"),
                       folder.Native("photo.jpg")}),
              0);
    TvkMemBitmap thumbnail;
    thumbnail.LoadFromFileDetect(folder.Path("photo.jpg"));
    EXPECT_EQ(thumbnail.GetWidth(), 12);
    EXPECT_EQ(thumbnail.GetHeight(), 8);
}

TEST(ImageFileTypes, ProbesSizesFromHeadersAndTurnsJpegsByTheirOrientation)
{
    ORVEX_REQUIRE_TOOLS("exiftool");
    TestMemory memory;
    TemporaryFolder folder;
    TvkMemBitmap bitmap;
    FillRandomly(bitmap, 30, 20, TvkPixelFormat(4, vkpf16BitInt));
    bitmap.SaveToFile(folder.Path("scan.Tiff"), nullptr);
    bitmap.SaveToFile(folder.Path("photo.jpg"), nullptr);
    ASSERT_EQ(RunTool({"exiftool", "-q", "-n", "-overwrite_original", "-Orientation=6", folder.Native("photo.jpg")}), 0);
    // Orientation 6 needs a quarter turn. When honoured, the 30 by 20 file is reported as 20 by 30
    // with nothing left to turn; otherwise the stored size comes back with 270. The JPEG reports
    // pf24bit although its source had four 16-bit channels, which the TIFF keeps.
    const struct
    {
        const char* name;
        bool honour;
        int width, height, orientation;
        TvkPixelFormat format;
    } cases[] = {
        {"scan.Tiff", false, 30, 20, 0, TvkPixelFormat(4, vkpf16BitInt)},
        {"photo.jpg", true, 20, 30, 0, pf24bit},
        {"photo.jpg", false, 30, 20, 270, pf24bit},
    };
    for (const auto& c : cases)
    {
        // Starting at -1 shows that a reported orientation of 0 was really written by the probe.
        int width = 0, height = 0, orientation = -1;
        TvkPixelFormat format;
        GetImageFileInfo(folder.Path(c.name), &width, &height, &format, c.honour, &orientation);
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(orientation, c.orientation);
        EXPECT_EQ(format, c.format);
    }
    // No x.gif exists in the folder, so the refusal rests on the name alone.
    EXPECT_EQ(MessageOf([&] { GetImageFileInfo(folder.Path("x.gif"), nullptr, nullptr, nullptr, false, nullptr); }),
              "不被支持的图像文件格式:" + folder.Native("x.gif"));
}
}
