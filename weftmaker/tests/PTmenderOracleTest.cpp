// The rowA script through weftmaker and through PTmender: the same files of the same sizes,
// and pictures that agree within a bound fixed once.
#include "WeftmakerTestSupport.h"

#include <cstdlib>

namespace
{
using namespace weftest;

// ImageMagick's PSNR of two pictures in dB (colour channels; "inf" for identical ones).
double Psnr(const std::string& a, const std::string& b)
{
    // The shell gets the two paths as $0 and $1, so spaces or quotes in them need no escaping.
    // compare prints the metric on standard error, which 2>&1 brings into the output read below.
    const oracle::Outcome outcome = oracle::Execute(
        {"sh", "-c", "compare -metric PSNR -channel RGB \"$0\" \"$1\" null: 2>&1", a, b});
    // The exit code is not looked at, since compare also ends with 1 for pictures that merely
    // differ. 1000 stands above every bound used here; output that starts with no number becomes 0
    // and fails them all.
    return outcome.output.find("inf") != std::string::npos ? 1000 : std::atof(outcome.output.c_str());
}

std::string Size(const std::string& path)
{
    // [0] picks the first picture of the file, so a file with several still gives one size.
    return oracle::Run("identify", {"-format", "%w %h", path + "[0]"}, "").value_or("?");
}

class PTmenderOracle : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running at all.
        if (!HaveTool("PTmender") || !HaveTool("compare") || !HaveTool("tiffdump"))
            GTEST_SKIP() << "PTmender, ImageMagick or libtiff-tools is missing (scripts/install-deps.sh installs them)";
    }
    Folder folder;
};

// PTmender writes every script as cropped TIFF layers placed by their page offsets; the
// flat pictures differ from those layers stacked only along the seams.
constexpr double kFlatPsnrBound = 20;

std::string Page(const std::string& layer)
{
    // %X and %Y print their own signs, so the text, such as 200x300+50+0, serves as a crop
    // geometry as it stands.
    return oracle::Run("identify", {"-format", "%wx%h%X%Y", layer}, "").value_or("?");
}

// A picture on black: alpha removed, page offsets dropped.
std::string OnBlack(const Folder& folder, const std::string& input, const std::string& crop, const std::string& name)
{
    std::vector<std::string> words{"convert", input};
    if (!crop.empty())
        words.insert(words.end(), {"-crop", crop});
    // +repage has to follow the crop: it drops the offset the crop leaves, so that both pictures
    // start at the origin when compared.
    words.insert(words.end(), {"+repage", "-background", "black", "-alpha", "remove", folder / name});
    EXPECT_EQ(oracle::Execute(words).exitCode, 0) << input;
    return folder / name;
}

// Our full-size layers, cut to the page of PTmender's, hold the same pictures.
void ExpectLayersEqual(const Folder& folder, int width, int height, const std::vector<int>& compared)
{
    const std::string script = WriteRowAScript(folder, width, height, "TIFF_m");
    // A failed ASSERT leaves only this helper, so the callers do nothing after it that relies on
    // the layers.
    ASSERT_EQ(RunWeftmaker({"-q", "-o", folder / "A", script}).exitCode, 0);
    ASSERT_EQ(oracle::Execute({"PTmender", "-o", folder / "B", script}).exitCode, 0);
    for (int k : compared)
    {
        // The single digit after three zeros holds for layer numbers up to 9.
        const std::string ours = folder / ("A000" + std::to_string(k) + ".tif");
        const std::string theirs = folder / ("B000" + std::to_string(k) + ".tif");
        EXPECT_EQ(Size(ours), std::to_string(width) + " " + std::to_string(height));
        const std::string a = OnBlack(folder, ours, Page(theirs), "a.png");
        const std::string b = OnBlack(folder, theirs, "", "b.png");
        // 60 dB is a root mean square error of a thousandth of the full range, about a quarter of
        // one 8-bit step.
        EXPECT_GT(Psnr(a, b), 60) << k;
    }
}

TEST_F(PTmenderOracle, LayersEqualPTmenderLayers)
{
    ExpectLayersEqual(folder, 600, 300, {0, 1, 2, 3});
}

TEST_F(PTmenderOracle, FullSizeLayersEqualPTmenderLayers)
{
    // One layer at the reference size keeps the test short under the sanitizers.
    ExpectLayersEqual(folder, 2400, 1200, {2});
}

TEST_F(PTmenderOracle, FlatPicturesAgreeWithStackedLayers)
{
    std::string script = WriteRowAScript(folder, 600, 300, "TIFF");
    ASSERT_EQ(oracle::Execute({"PTmender", "-o", folder / "B", script}).exitCode, 0);
    // The black base has the full panorama size, so places no layer covers match what OnBlack
    // makes of transparent ones.
    std::vector<std::string> stack{"convert", "-size", "600x300", "xc:black"};
    for (int k = 0; k < 4; ++k)
    {
        const std::string layer = folder / ("B000" + std::to_string(k) + ".tif");
        const std::string page = Page(layer);
        // From 200x300+50+0 only +50+0 is passed on: the layer is placed, not scaled. Each layer
        // goes over the earlier ones, so the order of the loop decides who wins in an overlap.
        stack.insert(stack.end(), {layer, "-geometry", page.substr(page.find('+')), "-composite"});
    }
    stack.push_back(folder / "stacked.png");
    ASSERT_EQ(oracle::Execute(stack).exitCode, 0);
    for (const auto& [word, file] : {std::pair{"TIFF", "A.tif"}, std::pair{"JPEG", "A.JPG"}})
    {
        // This overwrites the script PTmender read, which is done with by now: its layers are
        // already stacked.
        script = WriteRowAScript(folder, 600, 300, word);
        ASSERT_EQ(RunWeftmaker({"-q", "-o", folder / "A", script}).exitCode, 0) << word;
        EXPECT_EQ(Size(folder / file), Size(folder / "stacked.png")) << word;
        EXPECT_GT(Psnr(OnBlack(folder, folder / file, "", "flat.png"), folder / "stacked.png"), kFlatPsnrBound) << word;
    }
    EXPECT_TRUE(folder.Leftovers().empty());
}

TEST_F(PTmenderOracle, SixteenBitCopiesGiveSixteenBitLayers)
{
    const std::vector<Shot> shots = RowAShots();
    std::vector<std::string> names;
    for (const Shot& shot : shots)
    {
        // Names must keep the order of the shots, because the script writer pairs them with the
        // yaws by index.
        names.push_back(shot.file + ".tif");
        ASSERT_EQ(oracle::Execute({"convert", oracle::SourcePath("examples/rowA/" + shot.file), "-depth", "16",
                                   folder / names.back()})
                      .exitCode,
                  0);
    }
    const std::string script = WriteRowAScript(folder, 600, 300, "TIFF_m", names);
    ASSERT_EQ(RunWeftmaker({"-q", "-o", folder / "A", script}).exitCode, 0);
    const std::string dump = oracle::Run("tiffdump", {folder / "A0001.tif"}, "").value_or("");
    // tiffdump prints a tag as name (number) type (number) count<values>. Four samples of 16 bits
    // are RGB plus alpha, and 300 rows per strip at a height of 300 mean a single strip.
    for (const char* tag : {"ImageWidth (256) SHORT (3) 1<600>", "ImageLength (257) SHORT (3) 1<300>",
                            "BitsPerSample (258) SHORT (3) 4<16 16 16 16>", "Compression (259) SHORT (3) 1<32773>",
                            "Photometric (262) SHORT (3) 1<2>", "Orientation (274) SHORT (3) 1<1>",
                            "SamplesPerPixel (277) SHORT (3) 1<4>", "RowsPerStrip (278) SHORT (3) 1<300>",
                            "PlanarConfig (284) SHORT (3) 1<1>"})
        EXPECT_NE(dump.find(tag), std::string::npos) << tag << "\n" << dump;
}
}
