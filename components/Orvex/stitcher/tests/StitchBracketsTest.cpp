// Bracketed exposures stitched with HDR on: half-size rowA copies at three exposure times (the
// light doubled and halved in linear terms by ImageMagick, the times written by exiftool) form
// three exposure groups whose planes agree once normalised, and merge into one HDR panorama;
// exposure fusion writes no HDR file and hands its planes over.
#include "StitchTestSupport.h"

#include "TorxImageFileProbe.h"
#include "TorxProjectCodes.h"
#include "TvkMemBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
struct Exposure
{
    const char* time;
    const char* lightFactor;
};

constexpr int kWidth = 160;

// Twelve images: every shot at 1/50 s (twice the light), 1/100 s and 1/200 s (half); an empty
// reason when the tools ran.
std::string MakeBracketProject(TorxProject& project, const TemporaryFolder& folder, const std::string& output)
{
    for (const char* tool : {"convert", "exiftool"})
        if (!ToolExists(tool))
            return std::string(tool) + " is missing (scripts/install-deps.sh installs it)";
    const Exposure exposures[] = {{"1/50", "2"}, {"1/100", "1"}, {"1/200", "0.5"}};
    std::vector<rowa::Shot> copies;
    for (const Exposure& exposure : exposures)
    {
        std::vector<std::string> exiftool{"exiftool", "-q", "-overwrite_original",
                                          std::string("-ExposureTime=") + exposure.time};
        for (rowa::Shot shot : rowa::ReadTruth())
        {
            const std::string copy = std::string("x") + exposure.lightFactor + "_" + shot.file;
            if (RunTool({"convert", rowa::kRowA + shot.file, "-resize", "50%", "-colorspace", "RGB", "-evaluate",
                         "multiply", exposure.lightFactor, "-colorspace", "sRGB", "-quality", "95",
                         folder.Native(copy)}) != 0)
                return "convert failed on " + copy;
            exiftool.push_back(folder.Native(copy));
            shot.file = copy;
            copies.push_back(shot);
        }
        if (RunTool(exiftool) != 0)
            return std::string("exiftool failed on the copies of ") + exposure.time;
    }
    stitchtest::MakeRowAProject(project, kWidth, output, folder.Native() + "/", 600, copies);
    // The exposure times come from the files, as when the images were added.
    InstallImageInfoProbe();
    for (int i = 0; i < project.GetImageCount(); ++i)
    {
        bool aspectChanged = false;
        bool sizeChanged = false;
        project.RefreshImageFromFile(i, project.images[i]->fileName.Get(), aspectChanged, sizeChanged);
    }
    project.outputSettings.outputFileType = kOwnTypeJpeg;
    project.hdrSettings.fileFormat = kHdrFormatRadiance;
    return {};
}

// Green of the pixel (x, y) of a float bitmap.
float Green(TvkMemBitmap& bitmap, int x, int y)
{
    const int channels = bitmap.GetPixelFormat().NumChannels();
    return reinterpret_cast<const float*>(bitmap.GetLine(y))[x * channels + 1];
}

// How far other / reference strays from 1 over the pixels the mask selects: the fraction of
// them off by more than tolerance.
double FractionOff(TvkMemBitmap& reference, TvkMemBitmap& other, const std::vector<std::pair<int, int>>& pixels,
                   double tolerance)
{
    int off = 0;
    for (const auto& [x, y] : pixels)
    {
        const double ratio = Green(other, x, y) / Green(reference, x, y);
        if (!(std::abs(ratio - 1) <= tolerance))
            ++off;
    }
    return pixels.empty() ? 1.0 : static_cast<double>(off) / pixels.size();
}

double MedianRatio(TvkMemBitmap& reference, TvkMemBitmap& other, const std::vector<std::pair<int, int>>& pixels)
{
    std::vector<double> ratios;
    for (const auto& [x, y] : pixels)
        ratios.push_back(Green(other, x, y) / Green(reference, x, y));
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

double MeanGreen(TvkMemBitmap& plane, const std::vector<std::pair<int, int>>& pixels)
{
    const int channels = plane.GetPixelFormat().NumChannels();
    double sum = 0;
    for (const auto& [x, y] : pixels)
        sum += plane.GetLine(y)[x * channels + 1];
    return sum / pixels.size();
}

// The pixels where the middle exposure's blended plane is neither dark nor near clipping in
// any of the three exposures.
std::vector<std::pair<int, int>> MidTones(TvkMemBitmap& middlePlane)
{
    std::vector<std::pair<int, int>> pixels;
    const int channels = middlePlane.GetPixelFormat().NumChannels();
    for (int y = 0; y < middlePlane.GetHeight(); ++y)
        for (int x = 0; x < middlePlane.GetWidth(); ++x)
        {
            const std::uint8_t* pixel = middlePlane.GetLine(y) + x * channels;
            const bool covered = channels < 4 || pixel[3] == 255;
            if (covered && std::min({pixel[0], pixel[1], pixel[2]}) >= 40 && std::max({pixel[0], pixel[1], pixel[2]}) <= 160)
                pixels.push_back({x, y});
        }
    return pixels;
}

// The bracket project, its folder and the "out" folder its panorama goes to.
class StitchBrackets : public testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(folder.Native("out"));
        const std::string why = MakeBracketProject(project, folder, folder.Native("out/pano"));
        if (!why.empty())
            GTEST_SKIP() << why;
    }

    TemporaryFolder folder;
    TorxProject project{false};
};

TEST_F(StitchBrackets, ThreeExposuresFormThreeGroupsWhosePlanesAgreeAndMerge)
{
    stitchtest::SetHdrOutputs(project, 0, false, true, true, true, false, true);
    TbqStitcherSettings settings = stitchtest::MakeSettings(nullptr, 2);
    settings.StitchProject(project, "", false, nullptr, nullptr);
    EXPECT_EQ(folder.Names("out"),
              (std::set<std::string>{"pano.jpg", "pano_b_0.jpg", "pano_b_1.jpg", "pano_b_2.jpg", "pano_hdr.hdr",
                                     "pano_hdr_0.hdr", "pano_hdr_1.hdr", "pano_hdr_2.hdr"}));
    TvkMemBitmap middle;
    middle.LoadFromFile(folder.Path("out/pano_b_1.jpg"), true);
    const std::vector<std::pair<int, int>> pixels = MidTones(middle);
    ASSERT_GT(pixels.size(), 500u);
    TvkMemBitmap planes[3];
    for (int g = 0; g < 3; ++g)
        planes[g].LoadFromFile(folder.Path("out/pano_hdr_" + std::to_string(g) + ".hdr"), false);
    TvkMemBitmap merged;
    merged.LoadFromFile(folder.Path("out/pano_hdr.hdr"), false);
    // Normalised by their exposure the three planes show the same light, up to how far the
    // project's response curve differs from the sRGB curve the copies were made with (a
    // factor of 2 left in or applied twice would put the ratio at 0.5 or 2); the merge
    // follows the middle exposure closely.
    for (const int g : {0, 2})
    {
        const double ratio = MedianRatio(planes[1], planes[g], pixels);
        EXPECT_GT(ratio, 0.8) << g;
        EXPECT_LT(ratio, 1.25) << g;
    }
    EXPECT_LT(FractionOff(planes[1], merged, pixels, 0.15), 0.1);

    // Fusion with every HDR flag set writes no HDR file; the planes asked for are handed over
    // instead of written, darker with every group.
    std::filesystem::create_directory(folder.Native("fused"));
    project.outputSettings.outputFile = folder.Path("fused/pano");
    stitchtest::SetHdrOutputs(project, 1, true, true, true, true, false, true);
    std::vector<TvkMemBitmap> ldrPlanes;
    settings.StitchProject(project, "", false, nullptr, &ldrPlanes);
    EXPECT_EQ(folder.Names("fused"), std::set<std::string>{"pano.jpg"});
    ASSERT_EQ(ldrPlanes.size(), 3u);
    double previous = 256;
    for (TvkMemBitmap& plane : ldrPlanes)
    {
        ASSERT_EQ(plane.GetWidth(), kWidth);
        ASSERT_EQ(plane.GetPixelFormat().DataType(), vkpf8BitInt);
        const double mean = MeanGreen(plane, pixels);
        EXPECT_LT(mean, previous);
        previous = mean;
    }
}
}

namespace
{
// The covered pixels of a float panorama that hold some light.
std::vector<std::pair<int, int>> LitPixels(TvkMemBitmap& panorama)
{
    std::vector<std::pair<int, int>> pixels;
    const int channels = panorama.GetPixelFormat().NumChannels();
    for (int y = 0; y < panorama.GetHeight(); ++y)
        for (int x = 0; x < panorama.GetWidth(); ++x)
        {
            const float* pixel = reinterpret_cast<const float*>(panorama.GetLine(y)) + x * channels;
            if ((channels < 4 || pixel[3] >= 0.999f) && pixel[1] > 0.02f)
                pixels.push_back({x, y});
        }
    return pixels;
}

// Merging without any LDR output would keep linear layers in float from the warp on, with the
// exposure moved into the colour multipliers; these encoded shots are blended in their encoding
// either way and linearised after blending. Both routes merge to the same light.
TEST_F(StitchBrackets, TheAllFloatMergeAgreesWithTheMergeBesideLdrLayers)
{
    TbqStitcherSettings settings = stitchtest::MakeSettings(nullptr, 2);
    TvkMemBitmap merged[2];
    for (const bool ldrLayers : {false, true})
    {
        stitchtest::SetHdrOutputs(project, 0, false, false, true, false, ldrLayers, false);
        settings.StitchProject(project, "", false, &merged[ldrLayers], nullptr);
        ASSERT_EQ(merged[ldrLayers].GetWidth(), kWidth);
        ASSERT_EQ(merged[ldrLayers].GetPixelFormat().DataType(), vkpf32BitFloat);
    }
    const std::vector<std::pair<int, int>> pixels = LitPixels(merged[1]);
    ASSERT_GT(pixels.size(), 500u);
    EXPECT_NEAR(MedianRatio(merged[1], merged[0], pixels), 1.0, 0.05);
    EXPECT_LT(FractionOff(merged[1], merged[0], pixels, 0.1), 0.1);
}
}
