// The panorama size the first image fixes when the script leaves it open.
#include "LayerTiff.h"
#include "Weftmaker.h"
#include "WeftmakerTestSupport.h"

namespace
{
using namespace weftest;

struct SizeCase
{
    const char* panorama;  // the p-line's size and field of view
    std::uint32_t width;
    std::uint32_t height;
};

TEST(PanoramaSize, OpenSidesFollowTheFirstImage)
{
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is missing (scripts/install-deps.sh installs it)";
    Folder folder;
    ASSERT_EQ(oracle::Execute({"convert", "-size", "101x76", "gradient:red-blue", "-type", "TrueColor",
                               folder / "shot.jpg"}).exitCode, 0);
    const SizeCase cases[] = {
        {"w0 h0 v360", 720, 360},   // 101 x 360 / 50 = 727.2, cut to a multiple of 10
        {"w0 h100 v360", 720, 100}, // a given height stays
        {"w333 h0 v360", 333, 166}, // a given width is used exactly
    };
    for (const SizeCase& c : cases)
    {
        WriteFile(folder / "script.txt", std::string("p f2 ") + c.panorama + " n\"TIFF_m\"\nm g1 i0\n" +
                                             "o f0 w101 h76 v50 n\"shot.jpg\"\n");
        ASSERT_EQ(RunWeftmaker({"-q", "-o", folder / "pano", folder / "script.txt"}).exitCode, 0) << c.panorama;
        weft::LayerFormat format;
        ASSERT_TRUE(weft::ReadLayerFormat(folder / "pano0000.tif", format)) << c.panorama;
        EXPECT_EQ(format.width, c.width) << c.panorama;
        EXPECT_EQ(format.height, c.height) << c.panorama;
        std::filesystem::remove(folder / "pano0000.tif");
    }
    WriteFile(folder / "script.txt", "p f2 w0 h0 v360 n\"TIFF_m\"\nm g1 i0\no f0 w101 h76 v0 n\"shot.jpg\"\n");
    EXPECT_EQ(RunWeftmaker({"-q", "-o", folder / "pano", folder / "script.txt"}).exitCode, 1);
    EXPECT_TRUE(folder.Leftovers().empty());
}
}
