// The PhiloSphere without its window: the derived sizes against Python, the part names, the
// triangle mask and the two sheets of the reference panorama with their guide lines.
#include "ConverterInputs.h"
#include "TorxPhiloSphere.h"
#include "TvkMemBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Tests the PhiloSphere's sizes, part names, triangle mask and rendering against a numpy script,
// nona's views and fixed values. The mask fixture fills one tile with a known grey and alpha, a
// test masks it once, and PixelOf reads single pixels back, as it does for the finished sheets.
// The rendering tests load the reference panorama from the source tree and need external tools.
// The sheet test also leaves reduced pictures in the program folder.
std::string SizesText(const TorxPhiloSphereSizes& s)
{
    std::ostringstream text;
    text << s.face << " " << s.triangleTile << " " << s.triangle << " " << s.half << " " << s.margin << " "
         << s.bandHeight;
    return text.str();
}

TEST(PhiloSphereSizes, MatchPythonWithTheFaceInSinglePrecision)
{
    // The whole test is skipped without numpy, including the fixed values at its end.
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    // Must list the same widths in the same order as the script, because the printed lines are
    // matched to them by position.
    const std::vector<int> widths = {100, 2500, 2501, 24999};
    std::string script = "import math, numpy as np\n"
                         "for W in [100, 2500, 2501, 24999]:\n"
                         "    h = math.trunc(W * 95 / 100 / 5)\n"
                         "    s = float(np.float32(h))\n"
                         "    t = (W - 5 * h) // 2\n"
                         "    print(h, math.trunc(s * 1.15470053837 + 0.5), math.trunc(s * 0.8660254 + 0.5),\n"
                         "          math.trunc(s * 0.5 + 0.5), t, 3 * h + 2 * t)\n";
    const oracle::Outcome python = oracle::Execute({oracle::PythonPath(), "-c", script});
    ASSERT_EQ(python.exitCode, 0) << python.errorOutput;
    std::istringstream lines(python.output);
    for (int width : widths)
    {
        // Starts empty for each width, so a line missing from the script's output shows up as a
        // failed comparison.
        std::string expected;
        std::getline(lines, expected);
        EXPECT_EQ(SizesText(GetPhiloSphereSizes(width)), expected) << width;
    }
    // Worked for 2500: the face is 2500 x 0.95 / 5 = 475, the margin (2500 - 5 x 475) / 2 = 62
    // after cutting, and the band 3 x 475 + 2 x 62 = 1549. One pixel more leaves the face at 475
    // and goes into the margins: 63 and 1551.
    EXPECT_EQ(SizesText(GetPhiloSphereSizes(2500)), "475 548 411 238 62 1549");
    EXPECT_EQ(SizesText(GetPhiloSphereSizes(2501)), "475 548 411 238 63 1551");
}

TEST(PhiloSpherePartNames, FollowThePanoramaInItsFolder)
{
    EXPECT_EQ(GetPhiloSpherePartFileName("/p/hall.tif", 1).utf8_string(), "/p/hall_philo1.jpg");
    EXPECT_EQ(GetPhiloSpherePartFileName("/p/hall.tif", 2).utf8_string(), "/p/hall_philo2.jpg");
    // A name without extension in a folder with a dot: the dot must not be taken for the start of
    // an extension.
    EXPECT_EQ(GetPhiloSpherePartFileName("/p.q/hall", 1).utf8_string(), "/p.q/hall_philo1.jpg");
}

// Pixel (x, y) of an 8-bit bitmap as 0xRRGGBB, alpha in alpha when asked.
int PixelOf(TvkMemBitmap& bitmap, int x, int y, int* alpha = nullptr)
{
    bitmap.BeginRead();
    const int channels = bitmap.GetPixelFormat().NumChannels();
    const std::uint8_t* pixel = bitmap.GetLine(y) + x * channels;
    const int colour = pixel[0] << 16 | pixel[1] << 8 | pixel[2];
    // Reads the fourth byte, so alpha may be asked for only with four channels; with three it
    // would belong to the next pixel.
    if (alpha)
        *alpha = pixel[3];
    bitmap.EndRead();
    return colour;
}

// An expected pixel, its colour as 0xRRGGBB like PixelOf returns it. The sheet test uses it too.
struct MaskPixel
{
    int x;
    int y;
    int colour;
};

class PhiloSphereMask : public testing::Test
{
protected:
    void SetUp() override
    {
        // F = 100 x 0.8660254: row i is cut where (1 - (g + 0.5) / F) x 50 ends.
        m_Tile.SetSizeAndFormat(100, 116, 4, vkpf8BitInt, false);
        // The grey differs from the mask's white and black, and alpha 77 from both 0 and 255, so
        // every pixel the mask touches can be told from one it left alone.
        m_Tile.FillRectRGB(0x808080, 77, 0, 0, 100, 116, true, true);
    }

    void Expect(const std::vector<MaskPixel>& pixels)
    {
        for (const MaskPixel& p : pixels)
        {
            int alpha = 0;
            EXPECT_EQ(PixelOf(m_Tile, p.x, p.y, &alpha), p.colour) << p.x << ", " << p.y;
            EXPECT_EQ(alpha, 77) << "alpha stays at " << p.x << ", " << p.y;
        }
    }

    static constexpr int kWhite = 0xFFFFFF;
    static constexpr int kGrey = 0x808080;
    static constexpr int kBlack = 0;
    TvkMemBitmap m_Tile;
};

TEST_F(PhiloSphereMask, ApexUpWhitensOutsideAndMarksTheApexWithAGap)
{
    // The sides are cut to whole columns in different ways. In row 43 the left loses columns 0 to
    // 23, as 24.885 is cut to 24, while the right is cut from column 75, as 100 - 24.885 = 75.115
    // is cut to 75. So the right loses one column more, which is also why row 86 still loses
    // column 99 but not column 0.
    MaskPhiloSphereTriangle(m_Tile, false);
    // Apex row 0: a = 49.71; lines of c - 2d = 40 pixels from d = 5 and c + d = 55.
    Expect({{4, 0, kWhite}, {5, 0, kBlack}, {44, 0, kBlack}, {45, 0, kWhite}, {49, 0, kGrey}, {54, 0, kWhite},
            {55, 0, kBlack}, {94, 0, kBlack}, {95, 0, kWhite},
            // Row 43: a = 24.885.
            {23, 43, kWhite}, {24, 43, kGrey}, {74, 43, kGrey}, {75, 43, kWhite},
            // Row 86: a = 0.059 only cuts the last column; beyond the base the view stays.
            {0, 86, kGrey}, {99, 86, kWhite}, {0, 87, kGrey}, {99, 115, kGrey}});
}

TEST_F(PhiloSphereMask, ApexDownCountsRowsFromTheBottom)
{
    // Here g is 116 minus the row and starts at 1, so this is not an exact mirror image of the
    // other mask. Row 30 has g = 86 and is the last to lose column 99; row 29 has g = 87, lies
    // beyond the base and stays whole.
    MaskPhiloSphereTriangle(m_Tile, true);
    // Row 115: g = 1, a = 49.13; row 72: g = 44, a = 24.31.
    Expect({{44, 115, kBlack}, {45, 115, kWhite}, {49, 115, kGrey}, {55, 115, kBlack}, {23, 72, kWhite},
            {24, 72, kGrey}, {74, 72, kGrey}, {75, 72, kWhite}, {0, 0, kGrey}, {99, 29, kGrey}, {99, 30, kWhite}});
}

// A viewing direction in degrees.
struct ViewCase
{
    double yaw;
    double pitch;
};

// Square tiles looking straight along a yaw or a pitch are nona's views of the reference:
// nona turns the source image, so turning it against the view shows the tile.
TEST(PhiloSphereRender, TilesAlongAYawOrAPitchAgreeWithNona)
{
    ORVEX_REQUIRE_TOOLS("nona", "convert");
    TemporaryFolder folder;
    const std::string reference = std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/reference.jpg";
    TvkMemBitmap panorama;
    panorama.LoadFromFile(wxString::FromUTF8(reference), false);
    const int size = 190;
    // Each case turns about one axis at most, where negating the angle is the complete inverse;
    // with both angles set the order of the turns would matter too. -180 looks at the seam where
    // the panorama's left and right edges meet, 90 straight at a pole.
    for (const ViewCase& c : std::vector<ViewCase>{{-180, 0}, {-90, 0}, {45, 0}, {0, 45}, {0, -45}, {0, 90}})
    {
        SCOPED_TRACE(std::to_string(c.yaw) + " " + std::to_string(c.pitch));
        const std::string script = folder.Native("tile.pto");
        // The p line asks for a flat view 45 degrees wide, the i line describes the reference as a
        // full 360 degree equirectangular image.
        WriteBytes(script, "p f0 w" + std::to_string(size) + " h" + std::to_string(size) + " v45 n\"TIFF\"\nm i0\n" +
                               "i w" + std::to_string(panorama.GetWidth()) + " h" + std::to_string(panorama.GetHeight()) +
                               " f4 v360 y" + std::to_string(-c.yaw) + " p" + std::to_string(-c.pitch) + " r0 n\"" +
                               reference + "\"\n");
        ASSERT_EQ(RunTool({oracle::FindOnPath("nona"), "-o", folder.Native("tile"), script}), 0);
        std::string theirs;
        // Raw RGB bytes without a header or alpha, so that they can be compared with the tile byte
        // by byte.
        ASSERT_EQ(RunTool({oracle::FindOnPath("convert"), folder.Native("tile.tif"), "-alpha", "off", "-depth", "8",
                           "rgb:-"},
                          &theirs),
                  0);
        // Must hold before the loop below indexes the string: 190 x 190 x 3 = 108300 bytes.
        ASSERT_EQ(theirs.size(), std::size_t(size) * size * 3);
        TvkMemBitmap tile;
        RenderPhiloSphereView(nullptr, panorama, tile, 45, c.yaw, c.pitch, 0, size, size);
        ASSERT_EQ(tile.GetPixelFormat().NumChannels(), 3);
        double squares = 0;
        tile.BeginRead();
        for (int y = 0; y < size; ++y)
        {
            const std::uint8_t* row = tile.GetLine(y);
            for (int i = 0; i < size * 3; ++i)
            {
                // The string holds char, which may be signed: without the cast a sample of 200
                // could be read as -56.
                const double difference = double(row[i]) - std::uint8_t(theirs[std::size_t(y) * size * 3 + i]);
                squares += difference * difference;
            }
        }
        tile.EndRead();
        // The lower bound of 1e-12 avoids a division by zero for identical images. The 33 dB asked
        // for below allow a mean squared difference of about 32.6, or some 5.7 levels per sample.
        const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(squares / (size * size * 3.0), 1e-12));
        // Measured 35.1 to 37.0 dB; a view turned the wrong way gives far less.
        EXPECT_GE(psnr, 33) << "dB";
    }
}

TEST(PhiloSphereRender, SheetsOfTheReferenceHaveTheSizesTheGuidesAndTheQuality)
{
    ORVEX_REQUIRE_TOOLS("identify");
    TorxPhiloSphereSettings settings;
    settings.outputWidth = 1000;
    TvkMemBitmap image1, image2;
    RenderPhiloSphere(nullptr, wxString::FromUTF8(std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/reference.jpg"),
                      image1, image2, settings);
    // h = 190, t = 25, L = 20: guides from the edges on the cell boundaries.
    const int white = 0xFFFFFF;
    // The boundaries follow from h and t: 25, 25 + 190 = 215 and 25 + 5 x 190 = 975. Guides are
    // probed at their ends and at the pixel just past them, which must be white; rows 24 and 26
    // beside the first one show that it is one pixel thick.
    for (const MaskPixel& p : std::vector<MaskPixel>{{0, 25, 0}, {19, 25, 0}, {20, 25, white}, {5, 24, white},
                                                     {5, 26, white}, {25, 0, 0}, {25, 19, 0}, {25, 20, white},
                                                     {24, 5, white}, {999, 215, 0}, {980, 215, 0}, {979, 215, white},
                                                     {975, 619, 0}, {975, 600, 0}, {975, 599, white}})
        EXPECT_EQ(PixelOf(image1, p.x, p.y), p.colour) << "image 1 at " << p.x << ", " << p.y;
    // This sheet is 620 wide and 1000 high, so guides from the right edge start at column 619 and
    // those from the bottom at row 999.
    for (const MaskPixel& p : std::vector<MaskPixel>{{25, 0, 0}, {25, 19, 0}, {25, 20, white}, {215, 999, 0},
                                                     {0, 975, 0}, {619, 975, 0}, {600, 975, 0}, {599, 975, white}})
        EXPECT_EQ(PixelOf(image2, p.x, p.y), p.colour) << "image 2 at " << p.x << ", " << p.y;
    TemporaryFolder folder;
    for (int part = 1; part <= 2; ++part)
    {
        TvkMemBitmap& image = part == 1 ? image1 : image2;
        // Set before saving, so that the 95 identify reports below proves that the record's
        // quality reached the file.
        image.GetRecord().m_JpegQuality = 95;
        // No reference.jpg exists in this folder; the path only supplies the folder and the stem
        // of the part's name.
        const wxString path = GetPhiloSpherePartFileName(folder.Path("reference.jpg"), part);
        image.SaveToFile(path, nullptr);
        // The short side is 3 x 190 + 2 x 25 = 620, and "srgb" without an a means that the file
        // has no alpha.
        EXPECT_EQ(ToolOutput({"identify", "-format", "%w %h %Q %[channels]", path.utf8_string()}),
                  part == 1 ? "1000 620 95 srgb" : "620 1000 95 srgb");
        // For the developer, beside the window tests' pictures: the sheet at a quarter.
        const std::string pictures = testpaths::InProgramFolder("screenshots/orvex_dialogs_tests");
        std::filesystem::create_directories(pictures);
        // Written outside the temporary folder, so the picture outlasts the test. ToolOutput
        // checks the exit code, so a failing convert fails the test as well.
        ToolOutput({"convert", path.utf8_string(), "-resize", "25%",
                    pictures + "/philosphere_reference_part" + std::to_string(part) + ".png"});
    }
}
}
