// Files of other kinds through wxImage: BMP files load once the loader is registered, broken ones
// fail with the loader's message, and names of unsupported types stay refused.
#include "GuiTestMain.h"
#include "ImageFileTestSupport.h"
#include "TvkWxImageLoading.h"

#include <gtest/gtest.h>

namespace
{
using namespace bitmaptest;
using namespace imagetest;

TEST(WxImageLoading, BmpFilesLoadAsImageMagickReadsThem)
{
    SKIP_WITHOUT_DISPLAY();
    ORVEX_REQUIRE_TOOLS("convert");
    TestMemory memory;
    TemporaryFolder folder;
    ASSERT_EQ(RunTool({"convert", "-size", "7x5", "gradient:red-blue", "BMP3:" + folder.Native("a.bmp")}), 0);
    WriteBytes(folder.Native("broken.bmp"), "BM");
    WriteBytes(folder.Native("a.gif"), "GIF89a");
    RegisterWxImageLoading();
    RegisterWxImageLoading();
    TvkMemBitmap bitmap;
    bitmap.LoadFromFile(folder.Path("a.bmp"), false);
    EXPECT_EQ(bitmap.GetPixelFormat(), pf24bit);
    const std::optional<std::string> expected = ToolOutput({"convert", folder.Native("a.bmp"), "-depth", "8", "rgb:-"});
    ASSERT_TRUE(expected);
    EXPECT_TRUE(tifftest::Pixels(bitmap) == *expected);
    EXPECT_EQ(MessageOf([&] { bitmap.LoadFromFile(folder.Path("broken.bmp"), false); }),
              "未能加载图像: " + folder.Native("broken.bmp"));
    EXPECT_EQ(MessageOf([&] { bitmap.LoadFromFile(folder.Path("a.gif"), false); }),
              "不被支持的图像文件格式:" + folder.Native("a.gif"));
    ExpectIdle(bitmap);
}
}
