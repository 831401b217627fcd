// PNG files that libpng expands on reading: palettes, transparency chunks and grey below eight
// bits, each equal to what ImageMagick reads from the same file and accepted by pngcheck.
#include "ImageFileTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace imagetest;

TEST(PngReader, PaletteTransparencyAndLowDepthFilesExpandAsImageMagickReadsThem)
{
    ORVEX_REQUIRE_TOOLS("convert", "pngcheck");
    TemporaryFolder folder;
    // A fully transparent corner: ImageMagick writes it as a tRNS entry (palette or grey value).
    const std::vector<std::string> picture{"-size", "13x7", "gradient:red-blue", "-alpha", "set", "-channel", "A",
                                           "-fx",   "i<6&&j<4?0:1", "+channel"};
    const struct
    {
        const char* name;
        std::vector<std::string> options;
        const char* chunk; // what pngcheck must find in the file
        const char* raw;   // ImageMagick's raw form with the same samples
        TvkPixelFormat format;
    } cases[] = {
        {"palette-trns.png", {"PNG8:"}, "tRNS", "rgba", pf32bit},
        {"palette.png", {"-alpha", "off", "-colors", "16", "PNG8:"}, "PLTE", "rgb", pf24bit},
        {"grey2.png",
         {"-alpha", "off", "-colorspace", "Gray", "-define", "png:bit-depth=2", "-define", "png:color-type=0", "PNG:"},
         "2-bit grayscale", "gray", TvkPixelFormat(1, vkpf8BitInt)},
        {"grey-trns.png",
         {"-colorspace", "Gray", "-define", "png:bit-depth=8", "-define", "png:color-type=0", "PNG:"},
         "tRNS", "graya", TvkPixelFormat(2, vkpf8BitInt)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Native(c.name);
        std::vector<std::string> command{"convert"};
        command.insert(command.end(), picture.begin(), picture.end());
        command.insert(command.end(), c.options.begin(), c.options.end() - 1);
        command.push_back(c.options.back() + path);
        ASSERT_EQ(RunTool(command), 0);
        const std::optional<std::string> check = ToolOutput({"pngcheck", "-v", path});
        ASSERT_TRUE(check) << "pngcheck refused the file";
        ASSERT_NE(check->find(c.chunk), std::string::npos) << *check;
        const std::optional<std::string> raw = ToolOutput({"convert", path, "-depth", "8", std::string(c.raw) + ":-"});
        ASSERT_TRUE(raw);
        TvkMemBitmap bitmap;
        bitmap.LoadFromFile(wxString::FromUTF8(path), false);
        EXPECT_EQ(bitmap.GetPixelFormat(), c.format);
        EXPECT_TRUE(tifftest::Pixels(bitmap) == *raw);
    }
}
}
