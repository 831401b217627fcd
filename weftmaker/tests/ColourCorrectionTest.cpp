// Colour and brightness correction: the curve operations, and whole runs on synthetic layers
// with their log.
#include "ColourCorrection.h"
#include "LayerTiff.h"
#include "Random15.h"
#include "WeftmakerTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <iterator>

namespace
{
using namespace weftest;

// Each grey maps to itself with no fraction, so whatever a lookup or transfer through this curve
// changes comes from the operation and not from the curve.
weft::Curve Identity()
{
    weft::Curve curve;
    for (int k = 0; k < 256; ++k)
        curve[k] = k;
    return curve;
}

// The first start, counting up from 0, whose first draw is 0 (or, with zero false, is not).
std::uint32_t StartWithFirstDraw(bool zero)
{
    // The bound of 2^24 starts keeps the search finite. It reseeds the generator at every step, so
    // callers have to set their own start again afterwards.
    for (std::uint32_t start = 0; start < (1u << 24); ++start)
    {
        platform::SetRandomStart(start);
        if ((platform::NextRandom15() == 0) == zero)
            return start;
    }
    // ADD_FAILURE marks the test as failed without leaving the function, so a start still has to
    // be returned.
    ADD_FAILURE() << "no start draws " << (zero ? "0" : "anything but 0") << " first";
    return 0;
}

// On the identity the fraction is 0, so only a draw of 0 takes the next value; 255 has none.
TEST(ColourCurves, IdentityLookupAddsOneOnlyForAZeroDraw)
{
    // Both starts are found before the loop because the search itself reseeds the shared
    // generator.
    const std::uint32_t zeroDraw = StartWithFirstDraw(true);
    const std::uint32_t otherDraw = StartWithFirstDraw(false);
    for (int v : {0, 17, 128, 254, 255})
    {
        SCOPED_TRACE(v);
        // Reseeding directly before the lookup makes the lookup's first draw the known one. With a
        // draw of 0, 17 gives 18 and 254 gives 255, while 255 stays because of the min.
        platform::SetRandomStart(zeroDraw);
        EXPECT_EQ(weft::DitheredLookup(v, Identity()), std::min(v + 1, 255));
        platform::SetRandomStart(otherDraw);
        EXPECT_EQ(weft::DitheredLookup(v, Identity()), v);
    }
}

TEST(ColourCurves, TransferThroughIdentityKeepsTheHistogram)
{
    // The filled bins include both ends, 0 and 255, where an off-by-one in the transfer would lose
    // or move counts.
    std::array<unsigned, 256> counts{};
    counts[0] = 5;
    counts[100] = 7;
    counts[255] = 3;
    const weft::Histogram moved = weft::TransferHistogram(counts, Identity());
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ(moved[k], counts[k]) << k;
}

// All 50 pixels sit at 100 in one histogram and at 110 in the other, so the curve must send 100 to
// 110. The ends stay at 0 and 255, and the values between are interpolated: 50 gives 50 * 110 /
// 100 = 55, and 101 gives 110 + 145 / 155, about 110.94.
TEST(ColourCurves, MatchMovesMassAndFillsGapsLinearly)
{
    weft::Histogram own{};
    weft::Histogram target{};
    own[100] = 50;
    target[110] = 50;
    const weft::Curve curve = weft::MatchHistogram(own, target);
    EXPECT_EQ(curve[0], 0);
    EXPECT_EQ(curve[100], 110);
    EXPECT_EQ(curve[255], 255);
    EXPECT_NEAR(curve[50], 55, 1e-9);
    EXPECT_NEAR(curve[101], 110 + (255.0 - 110) / 155, 1e-9);
    // With every bin filled there are no gaps to interpolate, and matching a histogram to itself
    // must give back the identity.
    weft::Histogram flat{};
    flat.fill(4);
    const weft::Curve same = weft::MatchHistogram(flat, flat);
    for (int k = 0; k < 256; ++k)
        EXPECT_DOUBLE_EQ(same[k], k);
}

// Two 8-bit layers of one grey each, overlapping in a 40 x 40 square.
std::vector<std::string> GreyLayers(const Folder& folder, int grey0, int grey1)
{
    std::vector<std::string> layers;
    const int greys[] = {grey0, grey1};
    for (int k = 0; k < 2; ++k)
    {
        Image image;
        SetImageDefaults(&image);
        image.width = 80;
        image.height = 40;
        image.bitsPerPixel = 32;
        image.bytesPerLine = 320;
        // Zeroed pixels have alpha 0, so everything outside the strip painted below counts as not
        // covered.
        std::vector<std::uint8_t> pixels(320 * 40, 0);
        unsigned char* data = pixels.data();
        // The library reaches pixels through a pointer to a pointer. Both the vector and this
        // local own what the image refers to, so the image must not outlive this pass of the loop
        // nor be released.
        image.data = &data;
        // Layer 0 covers columns 0 to 59 and layer 1 columns 20 to 79. They share columns 20 to 59
        // over 40 rows, which are the 1600 pixels the log reports.
        for (int y = 0; y < 40; ++y)
            for (int x = k * 20; x < 60 + k * 20; ++x)
            {
                std::uint8_t* pixel = data + y * 320 + x * 4;
                pixel[0] = 255;
                // The first byte is alpha, then come three equal colours. x % 3 spreads each grey
                // over three values, 100 to 102 for instance, and as both layers use the same x,
                // they differ by the same amount at every shared pixel.
                pixel[1] = pixel[2] = pixel[3] = static_cast<std::uint8_t>(greys[k] + x % 3);
            }
        layers.push_back(folder / ("layer" + std::to_string(k) + ".tif"));
        EXPECT_TRUE(weft::WriteLayerImage(image, layers.back()));
    }
    return layers;
}

// Read in binary mode so that two results can be compared byte for byte; a file that cannot be
// opened gives an empty string.
std::string Contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Reads one colour sample of an 8-bit layer: four bytes a pixel, and the + 1 steps over alpha. The
// image holds pixels of its own after the read, so they are released before returning.
int GreyAt(const std::string& layer, int x, int y)
{
    Image image;
    SetImageDefaults(&image);
    EXPECT_TRUE(weft::ReadLayerImage(layer, image));
    const int grey = (*image.data)[y * image.bytesPerLine + x * 4 + 1];
    weft::ReleasePixels(image);
    return grey;
}

// The correction writes Debug.txt into the current folder, so each test works inside its own
// temporary folder and finds only its own log there.
class ColourCorrectionRun : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
    }
    // TearDown runs before the fixture's members are destroyed, so the process has left the folder
    // by the time folder goes away.
    void TearDown() override { std::filesystem::current_path(m_previous); }
    Folder folder;

private:
    std::filesystem::path m_previous;
};

TEST_F(ColourCorrectionRun, EveryModeMatchesTheNeighbourAndLogs)
{
    for (weft::CorrectionMode mode : {weft::CorrectionMode::ColourAndBrightness, weft::CorrectionMode::Brightness,
                                      weft::CorrectionMode::Colour})
    {
        // The layers are made anew for each mode, because the correction rewrites the second one
        // in place.
        const std::vector<std::string> layers = GreyLayers(folder, 100, 130);
        const std::string reference = Contents(layers[0]);
        // A fixed start makes the dithered lookups, and so the corrected pixels, repeatable.
        platform::SetRandomStart(1);
        weft::CorrectColourAndBrightness(layers, 0, mode);
        EXPECT_EQ(Contents(layers[0]), reference);
        // Column 30 lies in the overlap and 30 % 3 is 0, so this pixel starts at exactly 130. The
        // tolerance of 2 leaves room for dithering.
        const int corrected = GreyAt(layers[1], 30, 20);
        // A grey has no colour to change.
        EXPECT_NEAR(corrected, mode == weft::CorrectionMode::Colour ? 130 : 100, 2);
        const std::string log = Contents("Debug.txt");
        // rfind with position 0 can match only at the very start, so this checks that the log
        // begins with the text.
        EXPECT_EQ(log.rfind("Entering function \"colourbrightness\" with 2 images, nfix = 0\n\nQuality before "
                            "optimization:\nHistogram 0 Images 0 1, 1600 Pixels:   ",
                            0),
                  0u)
            << log;
        for (const char* label : {"\nResults of Optimization:\n", "\nImage 1:\nRed Channel:   0 ",
                                  "\nGreen Channel: 0 ", "\nBlue Channel:  0 ", "\nQuality after optimization:\n"})
            EXPECT_NE(log.find(label), std::string::npos) << label;
        double before = 0;
        double after = 0;
        // The first "Pixels:" belongs to the section before the optimization and the last one to
        // the section after it.
        ASSERT_EQ(std::sscanf(log.substr(log.find("Pixels:")).c_str(), "Pixels: %lf", &before), 1);
        ASSERT_EQ(std::sscanf(log.substr(log.rfind("Pixels:")).c_str(), "Pixels: %lf", &after), 1);
        if (mode != weft::CorrectionMode::Colour)
        {
            EXPECT_LT(after, before);
        }
    }
}

// The quality numbers of one log section, in their order.
std::vector<double> QualityValues(const std::string& section)
{
    // Lines without "Pixels: " are passed over. The 8 is the length of that text, and reading
    // stops at the first thing that is not a number: "1600 Pixels:   3 4 5" would give 3, 4 and 5.
    std::vector<double> values;
    std::istringstream lines(section);
    for (std::string line; std::getline(lines, line);)
    {
        const std::size_t at = line.find("Pixels: ");
        if (at == std::string::npos)
            continue;
        std::istringstream numbers(line.substr(at + 8));
        for (double value; numbers >> value;)
            values.push_back(value);
    }
    return values;
}

// libpano13's script parser drops the colour-correction option, so the rowA layers that the
// program renders are corrected here directly. Shots 1 and 2 were taken at 0.8 and 1.25.
TEST_F(ColourCorrectionRun, RowAExposuresComeCloser)
{
    // TIFF_m leaves the remapped layers as separate numbered files, which is the input the
    // correction takes.
    const std::string script = WriteRowAScript(folder, 600, 300, "TIFF_m");
    ASSERT_EQ(RunWeftmaker({"-q", "-o", folder / "pano", script}).exitCode, 0);
    std::vector<std::string> layers;
    for (int k = 0; k < 4; ++k)
        layers.push_back(folder / ("pano000" + std::to_string(k) + ".tif"));
    platform::SetRandomStart(1);
    weft::CorrectColourAndBrightness(layers, 0, weft::CorrectionMode::ColourAndBrightness);
    const std::string log = Contents("Debug.txt");
    const std::size_t split = log.find("Quality after optimization");
    ASSERT_NE(split, std::string::npos) << log;
    // This part is cut off before the results, so that nothing from the curve listing is read as a
    // quality value.
    const std::vector<double> before = QualityValues(log.substr(0, log.find("Results of Optimization")));
    const std::vector<double> after = QualityValues(log.substr(split));
    // The sizes are asserted first because the loop below indexes both lists together.
    ASSERT_EQ(before.size(), 9u) << log.substr(0, 400);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_LT(after[i], before[i]) << "value " << i;
}

TEST_F(ColourCorrectionRun, NoCorrectionForBadReferencesOrSmallOverlaps)
{
    const std::vector<std::string> layers = GreyLayers(folder, 100, 130);
    const std::string second = Contents(layers[1]);
    // With two layers the valid references are 0 and 1, so -1 and 2 lie just outside on either
    // side. Neither may touch the second layer or even start a log.
    weft::CorrectColourAndBrightness(layers, -1, weft::CorrectionMode::Brightness);
    weft::CorrectColourAndBrightness(layers, 2, weft::CorrectionMode::Brightness);
    EXPECT_EQ(Contents(layers[1]), second);
    EXPECT_FALSE(std::filesystem::exists("Debug.txt"));
}
}
