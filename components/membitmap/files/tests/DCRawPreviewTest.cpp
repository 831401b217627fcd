// Previews extracted by a stand-in dcraw: the EXIF thumbnail first, else the whole preview,
// output beyond the limit, and failures; Debian's dcraw on a DNG without a preview.
#include "FakeDCRaw.h"
#include "ThrownMessage.h"
#include "TestDng.h"
#include "TvkMemBitmap.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Images made by ImageMagick, a thumbnail put into the EXIF data by exiftool.
class PreviewFiles : public testing::Test
{
protected:
    // Skipping in SetUp keeps the test body from running, so the tests may take the image files
    // for granted.
    void SetUp() override
    {
        if (!ToolExists("convert") || !ToolExists("exiftool"))
            GTEST_SKIP() << "ImageMagick or exiftool is missing (scripts/install-deps.sh installs them)";
        const std::string folder = fake.folder.Native();
        // The pictures differ in size, 64x48, 16x12 and 5x7, so width and height alone tell which
        // of them was decoded.
        ASSERT_EQ(RunTool({"convert", "-size", "64x48", "gradient:red-blue", folder + "/plain.jpg"}), 0);
        ASSERT_EQ(RunTool({"convert", "-size", "16x12", "xc:green", folder + "/thumb.jpg"}), 0);
        ASSERT_EQ(RunTool({"convert", "-size", "5x7", "xc:red", folder + "/preview.png"}), 0);
        // The thumbnail goes into a copy, which leaves plain.jpg without one for the fallback
        // cases. The copy's main image is still 64x48; only the embedded one is 16x12.
        WriteBytes(folder + "/thumbnailed.jpg", ReadBytes(folder + "/plain.jpg"));
        ASSERT_EQ(RunTool({"exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=" + folder + "/thumb.jpg",
                           folder + "/thumbnailed.jpg"}),
                  0);
    }

    // Built before SetUp runs, so its folder is there to take the images, and scripts can name
    // them without a path. Each test replaces this first script through Rewrite.
    FakeDCRaw fake{"exit 0"};
};

TEST_F(PreviewFiles, TheExifThumbnailComesFirstThenTheWholePreview)
{
    struct Case
    {
        const char* script;
        int width;
        int height;
    };
    // A result of 16x12 from a 64x48 file proves that the thumbnail was preferred. The last
    // script's zeros alone exceed the limit of 10000000 bytes, but they follow the JPEG, so its
    // EXIF data lies in the part that is kept.
    for (const Case& c : {Case{"cat thumbnailed.jpg", 16, 12}, Case{"cat plain.jpg", 64, 48},
                          Case{"cat preview.png", 5, 7},
                          // Beyond the limit the thumbnail is still found in what was kept.
                          Case{"cat thumbnailed.jpg; head -c 10000001 /dev/zero", 16, 12}})
    {
        fake.Rewrite(c.script);
        TvkMemBitmap bitmap;
        ExtractRawThumbnail(nullptr, "a.nef", bitmap);
        EXPECT_EQ(bitmap.GetWidth(), c.width) << c.script;
        EXPECT_EQ(bitmap.GetHeight(), c.height) << c.script;
        EXPECT_EQ(bitmap.GetAccessCount(), 0);
    }
}

TEST_F(PreviewFiles, FailuresNameTheFileAndTheReason)
{
    struct Case
    {
        const char* script;
        const char* message;
    };
    // dcraw's own text is passed on with its final newline, unlike in LoadRawFile's messages,
    // which are trimmed; without any text the exit code takes its place. The last script prints a
    // JPEG with no thumbnail, so only the whole preview could serve, and that is over the limit.
    for (const Case& c : {Case{"echo 'a.nef has no thumbnail.' >&2; exit 1",
                               "未能从文件中抽取缩略图a.nef\ndcraw 错误: a.nef has no thumbnail.\n"},
                          Case{"exit 4", "未能从文件中抽取缩略图a.nef\ndcraw 错误: 退出代码 4"},
                          // A cut preview is never decoded.
                          Case{"cat plain.jpg; head -c 10000001 /dev/zero",
                               "未能从文件中抽取缩略图a.nef\n预览超过 10000000 字节"}})
    {
        fake.Rewrite(c.script);
        TvkMemBitmap bitmap;
        EXPECT_EQ(MessageOf([&] { ExtractRawThumbnail(nullptr, "a.nef", bitmap); }), c.message) << c.script;
    }
}

TEST_F(PreviewFiles, CancellingAPreviewThatNeverEndsStopsTheWait)
{
    fake.Rewrite("exec tail -f /dev/null");
    // The condition is true from the start, so counting begins with the first check and the third
    // one cancels. The script prints nothing, so the load is waiting for its first byte all that
    // time.
    CancelAtCheck progress(3, [] { return true; });
    TvkMemBitmap bitmap;
    EXPECT_THROW(ExtractRawThumbnail(&progress, "a.nef", bitmap), TvkAbort);
    EXPECT_EQ(progress.ChecksLeft(), 0);
    EXPECT_EQ(bitmap.GetWidth(), 0);
}

TEST(DCRawPreview, ADngWithoutPreviewIsReportedWithDCRawsText)
{
    if (!ToolExists("dcraw"))
        GTEST_SKIP() << "dcraw is not installed (scripts/install-deps.sh installs it)";
    TemporaryFolder folder;
    const std::string path = folder.Native("plain.dng");
    // Samples run from 1000 to 7300 across the 64 columns. The file is a proper raw image, so the
    // failure can only be about the preview it lacks.
    dngtest::WriteTestDng(path, 64, 48, [](int x, int) { return static_cast<std::uint16_t>(1000 + 100 * x); },
                          "2020:01:02 03:04:05");
    SetDCRawPath("dcraw");
    TvkMemBitmap bitmap;
    const std::string message = MessageOf([&] { ExtractRawThumbnail(nullptr, wxString::FromUTF8(path), bitmap); });
    // Reset before the checks, so that the tests that follow do not inherit this program path.
    SetDCRawPath(wxString());
    // Finding the prefix at position 0 means that the message starts with it. The rest is dcraw's
    // own wording, of which just one fragment is required.
    EXPECT_EQ(message.rfind("未能从文件中抽取缩略图" + path + "\ndcraw 错误: ", 0), 0u) << message;
    EXPECT_NE(message.find("has no thumbnail"), std::string::npos) << message;
}
}
