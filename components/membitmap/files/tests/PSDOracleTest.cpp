// Photoshop files we write, read back by ImageMagick, exiftool and psd-tools.
#include "PsdTestSupport.h"
#include "TvkPSDChannels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

namespace
{
using namespace psdtest;

// Writes Photoshop files with TvkPSDWriter into the test's folder, has outside programs read them,
// and compares what they report with the pixels and layer settings that went in. The fixture skips
// a test when a command line tool is absent, and Tool runs a command and hands back its output for
// an exact text or byte comparison. Expected samples pass through PSDConvertChannel, so these
// tests rely on that conversion being pinned separately by the PSDSamples cases.
const TvkPixelFormat kRGBA8{4, vkpf8BitInt};
const TvkPixelFormat kRGB16{3, vkpf16BitInt};
const TvkPixelFormat kGrey8{1, vkpf8BitInt};

class PsdOracle : public PsdFiles
{
protected:
    void SetUp() override
    {
        PsdFiles::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be tested
        // here before going on to look for tools.
        if (IsSkipped())
            return;
        for (const char* tool : {"identify", "convert", "exiftool"})
            if (!ToolExists(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    }

    // Uses EXPECT because ASSERT needs a function returning void. A failing command is therefore
    // recorded, and the caller still goes on to compare whatever output there was. The list needs
    // at least one word.
    std::string Tool(const std::vector<std::string>& arguments)
    {
        std::string output;
        EXPECT_EQ(RunTool(arguments, &output), 0) << arguments[0] << " " << arguments.back();
        return output;
    }
};

// A layer's pixels as ImageMagick's rgba output gives them: red, green, blue and alpha in the
// file's depth (16-bit samples little-endian), grey filling the colours, no alpha reading opaque.
std::string ExpectedRGBA(const std::vector<std::uint8_t>& pixels, const TvkPixelFormat& format, int count,
                         std::uint32_t depth)
{
    const int channels = format.NumChannels();
    const int size = PSDBytesPerSample(depth);
    std::string out;
    std::vector<std::uint8_t> sample(static_cast<std::size_t>(size));
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k)
        {
            // Pixels are addressed as one run without row padding, so count is width times height.
            const std::uint8_t* pixel = pixels.data() + static_cast<std::size_t>(i) * format.BytesPerPixel();
            if (k == 3 && !format.HasAlpha())
            {
                out.append(static_cast<std::size_t>(size), '\xFF');
                continue;
            }
            // Alpha is the last channel of the pixel, and fewer than three channels means grey. A
            // grey and alpha pixel thus yields channels 0, 0, 0, 1.
            const int channel = k == 3 ? channels - 1 : channels >= 3 ? k : 0;
            PSDConvertChannel(pixel, format.DataType(), channels, channel, 1, depth, sample.data());
            out.append(sample.rbegin(), sample.rend()); // big-endian in the file, little-endian here
        }
    return out;
}

struct OracleLayer
{
    LayerSetup setup;
    const char* imageMagickLine; // identify's line of the layer
};

TEST_F(PsdOracle, ImageMagickAndExiftoolReadEveryLayer)
{
    // After the format come width, height, mask mode, name, left and top. The formats differ from
    // the file's depths on purpose, so 16-bit pixels are also read back from 8-bit files and the
    // reverse.
    const std::vector<LayerSetup> setups{
        {kRGBA8, 4, 3, 0, "first", 1, 2},
        {kRGB16, 3, 2, 0, "second", 5, 4},
        {kGrey8, 2, 2, 0, "third", 0, 0},
    };
    for (const std::uint32_t large : {0u, 1u})
        for (const std::uint32_t depth : {0u, 1u})
            for (const std::uint32_t compression : {0u, 1u})
            {
                SCOPED_TRACE(testing::Message() << "large " << large << " depth " << depth << " packed " << compression);
                const std::string name = large ? "layers.psb" : "layers.psd";
                TvkPSDWriter writer(9, 7, large);
                writer.m_Depth = depth;
                writer.m_Compression = compression;
                writer.m_Resolution = 150;
                Layers layers;
                for (std::size_t i = 0; i < setups.size(); ++i)
                    layers.Add(writer, setups[i], static_cast<unsigned>(i + 1));
                writer.Save(WxPath(name), false);
                const std::string path = Path(name);
                const std::string bits = std::to_string(8 * PSDBytesPerSample(depth));
                // Scene 0 is the composite, which has no label, hence the space left before its
                // line break. The layers follow as scenes 1 to 3 in the order they were added.
                EXPECT_EQ(Tool({"identify", "-format", "%[scene] %w %h %X %Y %z %[label]\\n", path}),
                          "0 9 7 +0 +0 " + bits + " \n1 4 3 +1 +2 " + bits + " first\n2 3 2 +5 +4 " + bits +
                              " second\n3 2 2 +0 +0 " + bits + " third\n");
                // Little-endian output matches the reversed samples of ExpectedRGBA.
                const std::vector<std::string> format =
                    depth == 0 ? std::vector<std::string>{"-depth", "8"}
                               : std::vector<std::string>{"-depth", "16", "-endian", "LSB"};
                for (std::size_t k = 0; k < setups.size(); ++k)
                {
                    std::vector<std::string> words{"convert", path + "[" + std::to_string(k + 1) + "]"};
                    words.insert(words.end(), format.begin(), format.end());
                    words.push_back("rgba:-");
                    EXPECT_EQ(Tool(words), ExpectedRGBA(layers.pixels[k], setups[k].format,
                                                        setups[k].width * setups[k].height, depth))
                        << "layer " << k;
                }
                std::vector<std::string> composite{"convert", path + "[0]"};
                composite.insert(composite.end(), format.begin(), format.end());
                composite.push_back("rgb:-");
                // The composite of a layered file is expected to be black, not a merge of the
                // layers: 9 x 7 x 3 = 189 zero bytes at 8 bits, 378 at 16.
                EXPECT_EQ(Tool(composite), std::string(static_cast<std::size_t>(9 * 7 * 3 * PSDBytesPerSample(depth)), '\0'));
                // Rectangles read top, left, bottom, right. The first layer, 4 x 3 at left 1 and
                // top 2, gives 2 1 5 5.
                EXPECT_EQ(Tool({"exiftool", "-j", "-LayerCount", "-LayerNames", "-LayerRectangles", "-XResolution",
                                path}),
                          "[{\n  \"SourceFile\": \"" + path +
                              "\",\n  \"LayerCount\": 3,\n  \"LayerNames\": [\"first\",\"second\",\"third\"],\n"
                              "  \"LayerRectangles\": [\"2 1 5 5\",\"4 5 6 8\",\"0 0 2 2\"],\n"
                              "  \"XResolution\": 150\n}]\n");
            }
}

std::string HexOf(const std::vector<std::uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes)
    {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

TEST_F(PsdOracle, ProfilesOfOddAndEvenSizeComeBackWhole)
{
    // Photoshop pads a resource of odd length to an even one, so 301 bytes must come back without
    // the padding byte and 300 without any change.
    for (const int size : {301, 300})
    {
        SCOPED_TRACE(size);
        // Seeding with the size gives the same bytes on every run.
        std::mt19937 generator(static_cast<unsigned>(size));
        std::string profile(static_cast<std::size_t>(size), '\0');
        for (char& byte : profile)
            byte = static_cast<char>(generator());
        TvkMemBitmap bitmap;
        bitmaptest::FillRandomly(bitmap, 3, 2, kRGBA8);
        TvkPSDWriter writer(3, 2, 0);
        writer.m_Flat = true;
        writer.m_Resolution = 300;
        writer.m_ICCProfile.SetData(profile.data(), size);
        writer.AddLayer(&bitmap, 0, "", 0, 0);
        writer.Save(WxPath("icc.psd"), false);
        // The output is of no interest here, but Tool still checks the exit code.
        Tool({"convert", Path("icc.psd"), "icc:" + Path("p.icc")});
        EXPECT_EQ(ReadBytes(Path("p.icc")), profile);
        EXPECT_EQ(Tool({"exiftool", "-s3", "-XResolution", "-YResolution", Path("icc.psd")}), "300\n300\n");
    }
}

TEST_F(PsdOracle, PsdToolsReadsEveryMaskMode)
{
    const std::string missing = oracle::PythonModulesMissingReason("psd_tools");
    if (!missing.empty())
        GTEST_SKIP() << missing;
    // Mode 1 takes the mask from alpha, or white where there is none; 2 gives black, 5 white and 0
    // no mask, which the script reports as null.
    const std::vector<LayerSetup> setups{
        {kRGBA8, 3, 2, 1, "alpha", 1, 1}, {TvkPixelFormat{3, vkpf8BitInt}, 2, 2, 1, "no alpha", 0, 0},
        {kRGBA8, 2, 1, 2, "black", 2, 3}, {TvkPixelFormat{3, vkpf8BitInt}, 1, 2, 5, "white", 4, 0},
        {TvkPixelFormat{3, vkpf8BitInt}, 1, 1, 0, "none", 0, 0},
    };
    TvkPSDWriter writer(6, 5, 0);
    Layers layers;
    for (std::size_t i = 0; i < setups.size(); ++i)
        layers.Add(writer, setups[i], static_cast<unsigned>(i + 3));
    writer.Save(WxPath("masks.psd"), false);
    std::vector<std::uint8_t> alpha;
    // Alpha is every fourth byte from offset 3, six values for the 3 x 2 layer.
    for (std::size_t i = 3; i < layers.pixels[0].size(); i += 4)
        alpha.push_back(layers.pixels[0][i]);
    std::string output;
    ASSERT_EQ(RunTool({oracle::PythonPath(), oracle::SourcePath("components/membitmap/files/tests/oracles/psd_masks.py"),
                       Path("masks.psd")},
                      &output),
              0);
    // These boxes read left, top, right, bottom, unlike exiftool's rectangles: 2 x 1 pixels at
    // left 2, top 3 give 2, 3, 4, 4.
    EXPECT_EQ(output, "[{\"bbox\":[1,1,4,3],\"samples\":\"" + HexOf(alpha) +
                          "\"},{\"bbox\":[0,0,2,2],\"samples\":\"ffffffff\"},{\"bbox\":[2,3,4,4],\"samples\":"
                          "\"0000\"},{\"bbox\":[4,0,5,2],\"samples\":\"ffff\"},null]\n");
}
}
