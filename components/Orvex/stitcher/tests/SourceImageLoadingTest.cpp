// The source-image loader on files made by ImageMagick (and dcraw and OpenEXR fixtures made
// here, which no tool here can write): the format each kind of file arrives in with and
// without the reduce flag, and the 8-bit pixels against ImageMagick's own 8-bit reading; the
// display correction of a project image.
#include "BitmapTestSupport.h"
#include "FileTestSupport.h"
#include "ImageFileTestSupport.h"
#include "ProjectTestSupport.h"
#include "TestDng.h"
#include "ThrownMessage.h"
#include "TorxSourceImageLoading.h"
#include "TvkDCRaw.h"
#include "TvkOpenEXRFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace
{
using bitmaptest::FillRandomly;
using bitmaptest::PixelAt;
using bitmaptest::ReadPixels;
using imagetest::ToolOutput;

constexpr int kWidth = 6;
constexpr int kHeight = 4;

// Writes the fixture at path; false when the tool it needs is missing.
using FixtureWriter = std::function<bool(const std::string& path)>;

FixtureWriter WithConvert(std::vector<std::string> arguments)
{
    return [arguments](const std::string& path) {
        if (!ToolExists("convert"))
            return false;
        std::vector<std::string> command{"convert", "-size", std::to_string(kWidth) + "x" + std::to_string(kHeight)};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const std::size_t colon = command.back().find(':');
        command.back() = (colon == std::string::npos ? std::string() : command.back().substr(0, colon + 1)) + path;
        EXPECT_EQ(RunTool(command), 0) << path;
        return true;
    };
}

bool WriteExr(const std::string& path)
{
    // OpenEXR's own tool must accept what our writer made, or the case tests nothing.
    if (!ToolExists("exrheader"))
        return false;
    TvkMemBitmap bitmap;
    FillRandomly(bitmap, kWidth, kHeight, TvkPixelFormat(4, vkpf32BitFloat));
    SaveEXRFile(bitmap, wxString::FromUTF8(path), false);
    EXPECT_EQ(RunTool({"exrheader", path}), 0);
    return true;
}

bool WriteDng(const std::string& path)
{
    if (!ToolExists("dcraw"))
        return false;
    dngtest::WriteTestDng(path, 64, 48, [](int x, int y) { return static_cast<std::uint16_t>(3000 + 900 * x + 40 * y); },
                          "2022:01:02 03:04:05");
    return true;
}

struct LoadCase
{
    const char* name;
    const char* fileName;
    FixtureWriter write;
    bool reduce;
    TvkPixelFormat expected;
    // ImageMagick's 8-bit reading to compare with ("rgb" or "rgba"); empty: none.
    const char* magickMap;
};

std::vector<LoadCase> LoadCases()
{
    const auto rgb16Png = WithConvert({"gradient:red-blue", "-depth", "16", "PNG48:x"});
    const auto grey16Png = WithConvert({"gradient:", "-depth", "16", "-define", "png:color-type=0", "PNG:x"});
    const auto greyAlpha16Png = WithConvert({"gradient:", "-alpha", "set", "-channel", "A", "-evaluate", "set", "40%",
                                             "+channel", "-depth", "16", "-define", "png:color-type=4", "PNG:x"});
    const auto float32Tiff = WithConvert({"gradient:red-blue", "-type", "TrueColor", "-depth", "32", "-define",
                                          "quantum:format=floating-point", "-compress", "zip", "TIFF:x"});
    const auto rgb16Tiff = WithConvert({"gradient:red-blue", "-type", "TrueColor", "-depth", "16", "TIFF:x"});
    return {
        {"OpenEXRIsFloatRgbaEvenReduced", "a.exr", WriteExr, true, {4, vkpf32BitFloat}, ""},
        {"RawIs16BitRgbEvenReduced", "a.dng", WriteDng, true, {3, vkpf16BitInt}, ""},
        {"FloatTiffStaysFloatReduced", "f.tif", float32Tiff, true, {3, vkpf32BitFloat}, ""},
        {"Rgb16PngReducedIs8BitRgb", "c.png", rgb16Png, true, {3, vkpf8BitInt}, "rgb"},
        {"Rgb16PngKeeps16BitUnreduced", "c.png", rgb16Png, false, {3, vkpf16BitInt}, ""},
        {"Grey16PngReducedIs8BitRgb", "g.png", grey16Png, true, {3, vkpf8BitInt}, "rgb"},
        {"GreyAlpha16PngReducedIs8BitRgba", "ga.png", greyAlpha16Png, true, {4, vkpf8BitInt}, "rgba"},
        {"Rgb16TiffReducedIs8BitRgb", "c.tif", rgb16Tiff, true, {3, vkpf8BitInt}, "rgb"},
    };
}

// Cases of files written to a private folder, with dcraw on the PATH for raw files.
template <class Case>
class LoaderFixture : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override { SetDCRawPath("dcraw"); }
    void TearDown() override { SetDCRawPath(wxString()); }

    TemporaryFolder folder;
};

class LoadSourceImageCase : public LoaderFixture<LoadCase>
{
};

TEST_P(LoadSourceImageCase, ArrivesInTheFormatOfItsKind)
{
    const LoadCase& c = GetParam();
    const std::string path = folder.Native(c.fileName);
    if (!c.write(path))
        GTEST_SKIP() << "an outside tool is missing (scripts/install-deps.sh installs it)";
    TvkMemBitmap bitmap;
    LoadSourceImage(wxString::FromUTF8(path), bitmap, c.reduce, true);
    EXPECT_EQ(bitmap.GetPixelFormat(), c.expected);
    if (*c.magickMap == 0)
        return;
    const auto magick = ToolOutput({"convert", path, "-depth", "8", std::string(c.magickMap) + ":-"});
    ASSERT_TRUE(magick);
    const std::vector<std::uint8_t> ours = ReadPixels(bitmap);
    ASSERT_EQ(ours.size(), magick->size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        ASSERT_NEAR(ours[i], static_cast<std::uint8_t>((*magick)[i]), 1) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Kinds, LoadSourceImageCase, testing::ValuesIn(LoadCases()),
                         [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// Counts the places where the text holds part.
std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(LoadSourceImage, AMissingFileGivesTheReadersMessageNamingItOnce)
{
    TemporaryFolder folder;
    for (const char* name : {"none.png", "none.tif", "none.exr"})
    {
        TvkMemBitmap bitmap;
        const std::string message = MessageOf([&] { LoadSourceImage(folder.Path(name), bitmap, false, true); });
        EXPECT_EQ(Occurrences(message, folder.Native(name)), 1u) << message;
    }
}

// A FIFO would block the open until a writer comes, which no cancel can end; a folder and a
// device are no image either. Each is refused at once with the same message.
TEST(LoadSourceImage, AnythingButARegularFileIsRefusedWithoutWaiting)
{
    TemporaryFolder folder;
    const std::string fifo = folder.Native("pipe.jpg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = folder.Native("folder.jpg");
    std::filesystem::create_directory(directory);
    for (const std::string& path : {fifo, directory, std::string("/dev/zero")})
    {
        TvkMemBitmap bitmap;
        auto load = std::async(std::launch::async, [&] {
            return MessageOf([&] { LoadSourceImage(wxString::FromUTF8(path), bitmap, false, true); });
        });
        if (load.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        {
            ADD_FAILURE() << path << ": the load waits";
            // A writer that comes and goes ends the blocked open, so the test can end.
            close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        }
        EXPECT_EQ(load.get(), "无效的文件格式: " + path);
    }
}

struct HostileCase
{
    const char* name;
    // A PNG made by ImageMagick, cut that many bytes into the data of its chunk of that type
    // (whole when the type is empty), saved under fileName.
    const char* cutChunk;
    std::size_t cutInto;
    const char* fileName;
};

class LoadSourceImageHostile : public LoaderFixture<HostileCase>
{
};

// The reader is picked by the name: a file of another kind, or a cut one, ends in that
// reader's message and not in a crash or a bitmap of nonsense.
TEST_P(LoadSourceImageHostile, EndsInTheReadersMessage)
{
    const HostileCase& c = GetParam();
    const std::string png = folder.Native("source.png");
    if (!WithConvert({"gradient:red-blue", "-depth", "16", "PNG48:x"})(png) ||
        (std::string(c.fileName).ends_with(".dng") && !ToolExists("dcraw")))
        GTEST_SKIP() << "an outside tool is missing (scripts/install-deps.sh installs it)";
    std::string bytes = ReadBytes(png);
    if (*c.cutChunk)
    {
        const std::size_t chunk = bytes.find(c.cutChunk);
        ASSERT_NE(chunk, std::string::npos);
        bytes.resize(chunk + 4 + c.cutInto);
    }
    const std::string path = folder.Native(c.fileName);
    WriteBytes(path, bytes);
    TvkMemBitmap bitmap;
    // The user has many photos: the message says which one could not be read, once.
    const std::string message = MessageOf([&] { LoadSourceImage(wxString::FromUTF8(path), bitmap, false, true); });
    EXPECT_EQ(Occurrences(message, path), 1u) << message;
}

INSTANTIATE_TEST_SUITE_P(Files, LoadSourceImageHostile,
                         testing::Values(HostileCase{"PngNamedTiff", "", 0, "a.tif"},
                                         HostileCase{"PngNamedJpeg", "", 0, "a.jpg"},
                                         HostileCase{"PngNamedOpenEXR", "", 0, "a.exr"},
                                         HostileCase{"PngNamedRadiance", "", 0, "a.hdr"},
                                         HostileCase{"PngNamedRaw", "", 0, "a.dng"},
                                         HostileCase{"PngCutInItsPixels", "IDAT", 10, "a.png"},
                                         HostileCase{"PngCutInItsHeader", "IHDR", 6, "a.png"}),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// A one-image project over an 8-bit grey bitmap of value 50.
class DisplayCorrection : public testing::Test
{
protected:
    void SetUp() override
    {
        AddImages(project, 1);
        bitmap.SetSizeAndFormat(2, 2, 3, vkpf8BitInt, false);
        bitmap.FillRectRGB(0x323232, 255, 0, 0, 2, 2, true, false);
        original = bitmap;
    }

    // Whether the bitmap now holds other pixels than it started with (it never changes them
    // in place).
    bool Replaced() const { return bitmap != original; }
    int FirstSample() { return PixelAt(bitmap, 0, 0)[0]; }

    TorxProject project{false};
    TvkMemBitmap bitmap;
    TvkMemBitmap original;
};

TEST_F(DisplayCorrection, IndicesOutsideTheProjectLeaveTheBitmap)
{
    project.images[0]->exposureParams[3] = 1;
    for (int index : {-1, 1})
    {
        ApplyPhotometricCorrection(project, index, bitmap);
        EXPECT_FALSE(Replaced()) << index;
    }
}

// One stop more through the project's camera curve: brighter, but less than twice the value.
TEST_F(DisplayCorrection, ExposureIsApplied)
{
    project.images[0]->exposureParams[3] = 1;
    ApplyPhotometricCorrection(project, 0, bitmap);
    ASSERT_TRUE(Replaced());
    EXPECT_GT(FirstSample(), 50 + 20);
    EXPECT_LT(FirstSample(), 100);
}

TEST_F(DisplayCorrection, VignettingAloneChangesNothing)
{
    project.vignettingParams = {0, -0.3, 0.1, 0};
    project.UpdateVignettingTable();
    ApplyPhotometricCorrection(project, 0, bitmap);
    EXPECT_FALSE(Replaced());
}

// Through the project's camera curve, gamma-encoded data goes to linear and back unchanged,
// while linear data is only encoded: it comes out brighter.
TEST_F(DisplayCorrection, LinearDataIsEncodedForDisplay)
{
    ApplyPhotometricCorrection(project, 0, bitmap);
    EXPECT_FALSE(Replaced());
    project.images[0]->metadata.linear = true;
    ApplyPhotometricCorrection(project, 0, bitmap);
    ASSERT_TRUE(Replaced());
    EXPECT_GT(FirstSample(), 50 + 20);
}
}
