// The binding and the warp against the installed libpano13: it loads and is accepted, image
// records match an independent computation, and its warp of a rowA shot agrees with the own
// warper and with nona on the same script.
#include "FileTestSupport.h"
#include "GuardedPage.h"
#include "RowAWarpSupport.h"
#include "TbqPano12Library.h"
#include "TbqPanoToolsWarp.h"
#include "TbqTextFiles.h"
#include "TorxProjectFile.h"
#include "TvkVirtualMemoryManagerV2.h"
#include "WarpTestPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include <signal.h>

namespace
{
// Drives libpano13 through TbqPano12Library, TbqPano12Image and WarpImageWithPanoTools, and
// compares the results with outside programs and scripts. Bitmaps become image records, the
// library renders or optimises, and the outcome is read back as pixels, script text or process
// state. Tests that call the library start with SKIP_WITHOUT_LIBRARY, while those of the records
// and the correction radius run without it and, where they compare with a Python oracle, need
// numpy instead. The optimiser rewrites its script in place, so each run gets a file of its own.
std::string PanoLibraryMissingReason()
{
    return IsPano12Available() ? std::string() : "libpano13.so.3 is missing (scripts/install-deps.sh installs it)";
}

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a test
// body; inside a helper it would leave only the helper and the test would go on. The reason is
// declared in the if itself, which keeps the name out of the test's scope.
#define SKIP_WITHOUT_LIBRARY()                                                                                         \
    if (const std::string reason = PanoLibraryMissingReason(); !reason.empty())                                        \
    GTEST_SKIP() << reason

TEST(Pano12Library, TheInstalledLibraryLoadsListsItsFeaturesAndIsAccepted)
{
    SKIP_WITHOUT_LIBRARY();
    TbqPano12Library library;
    EXPECT_TRUE(library.HasFeatureQueries());
    std::vector<wxString> features;
    ASSERT_TRUE(library.GetFeatureList(features));
    EXPECT_GT(features.size(), 5u);
    EXPECT_NE(std::find(features.begin(), features.end(), wxString(wxT("CanCropOutside"))), features.end());
    EXPECT_FALSE(library.QueryFeatureString(wxT("FileVersion")).empty());
    EXPECT_NO_THROW(library.CheckVersion());
    EXPECT_GT(library.GetMaxFFOV(), 100.0);
    EXPECT_TRUE(library.CanCropOutside());
}

// The strip given to "MakePano" says the whole crop height while its data holds one strip
// only, placed between two inaccessible pages: the library must write the window's rows
// and nothing else. Each strip runs in a child, so that a stray write fails the case.
TEST(Pano12Library, MakePanoWritesOnlyTheWindowOfAOneStripDestination)
{
    SKIP_WITHOUT_LIBRARY();
    // The threadsafe style starts the test program anew for each child instead of only forking, so
    // the child runs this test from its beginning up to the strip in question.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The strips start at rows 0, 56 and 112: the top, the middle and the bottom of the crop. One
    // strip is 16 x 256 x 4 = 16384 bytes.
    constexpr int cropWidth = 256, cropHeight = 128, rows = 16;
    const TvkWarpImageParams sourceParams = Picture(vkwpRectilinear, 50, 64, 48);
    const TvkWarpImageParams panorama = Picture(vkwpEquirectangular, 100, cropWidth, cropHeight);
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(64, 48, 4, vkpf8BitInt, false);
    bitmap.FillRect(0.5f, 0.25f, 0.75f, 1.0f, 0, 0, 64, 48, true, true);
    for (int y0 : {0, 56, cropHeight - rows})
        EXPECT_EXIT(
            {
                GuardedPage page(std::size_t{rows} * cropWidth * 4);
                if (!page.IsMapped() || page.End() - page.Begin() != rows * cropWidth * 4)
                    std::_Exit(2);
                TbqPano12Library library;
                TbqPano12Image source;
                source.FromBitmap(&bitmap, 0, 0, 0, 0, 4, vkpf8BitInt);
                TbqPano12Image strip;
                unsigned char* handle[1] = {page.Begin()};
                strip.m_Record.width = cropWidth;
                strip.m_Record.height = cropHeight;
                strip.m_Record.bytesPerLine = cropWidth * 4;
                strip.m_Record.dataSize = std::size_t{rows} * cropWidth * 4;
                strip.m_Record.data = handle;
                library.RemapStrip(source, strip, sourceParams, panorama, TvkRect{0, y0, cropWidth, rows});
                strip.m_Record.data = nullptr;
                // The middle strip lies inside the image: it must have been rendered.
                bool rendered = false;
                for (const std::uint8_t* p = page.Begin(); p < page.End(); p += 4)
                    rendered = rendered || p[0] != 0;
                std::_Exit(y0 == 56 && !rendered ? 3 : 0);
            },
            ::testing::ExitedWithCode(0), "")
            << "strip at row " << y0;
}

// A bitmap of every sample kind: below 0, above 1, NaN and halfway cases among the floats.
TvkMemBitmap SampleBitmap(int width, int height, int channels, TvkPixelDataType type)
{
    // Samples depend only on their running number n, so a mismatch can be reproduced. Row, pixel
    // and channel all enter n, which makes swapped channels or shifted rows visible.
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, channels, type, false);
    // The two halves test rounding: 0.5 / 255 lies midway between the 8-bit levels 0 and 1, and
    // 0.5 / 65535 does the same for 16 bits.
    const float special[] = {-0.25f, 1.5f, std::nanf(""), 0.5f / 255, 0.5f / 65535, 1.0f};
    bitmap.BeginWrite();
    for (int y = 0; y < height; ++y)
    {
        std::uint8_t* line = bitmap.GetLine(y);
        const int samples = width * channels;
        for (int i = 0; i < samples; ++i)
        {
            const int n = y * samples + i;
            if (type == vkpf8BitInt)
                line[i] = static_cast<std::uint8_t>(n * 37 + 11);
            else if (type == vkpf16BitInt)
            {
                // Wraps at 65536: n = 16 gives 65584 + 127 + 128 = 65839, stored as 303.
                const std::uint16_t v = static_cast<std::uint16_t>(n * 4099 + 127 + (n % 3) * 128);
                std::memcpy(line + 2 * i, &v, 2);
            }
            else
            {
                // Every seventh sample is a special value, taken in turn: n = 6 gives -0.25, n =
                // 13 gives 1.5 and n = 20 gives NaN. The other samples stay below 1, at most 96 /
                // 96.5. A 7 x 5 bitmap with one channel has 35 samples and ends with the fifth
                // special value; the sixth comes at n = 41, so it needs two channels or more.
                const float v = n % 7 == 6 ? special[(n / 7) % 6] : static_cast<float>(n % 97) / 96.5f;
                std::memcpy(line + 4 * i, &v, 4);
            }
        }
    }
    bitmap.EndWrite();
    return bitmap;
}

// Writes the int as it lies in memory, so the script reading it must use the same size and byte
// order.
void AppendInt(std::string& bytes, int value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Every source format into every record format, through a window reaching past the source
// on every side, against the oracle's records.
TEST(Pano12Image, FromBitmapMatchesAnIndependentComputation)
{
    if (const std::string reason = oracle::NumpyMissingReason(); !reason.empty())
        GTEST_SKIP() << reason;
    // The window covers columns -2 to 7 of a source with columns 0 to 6, and rows -1 to 6 of one
    // with rows 0 to 4. That leaves two columns on the left, one on the right, one row above and
    // two below without source pixels.
    constexpr int width = 7, height = 5, x = -2, y = -1, windowWidth = width + 3, windowHeight = height + 3;
    struct Case
    {
        int channels;
        TvkPixelDataType type;
        int recordChannels;
        TvkPixelDataType recordType;
        std::string ours;
    };
    std::vector<Case> cases;
    std::string input;
    for (int channels = 1; channels <= 4; ++channels)
        for (TvkPixelDataType type : {vkpf8BitInt, vkpf16BitInt, vkpf32BitFloat})
        {
            TvkMemBitmap bitmap = SampleBitmap(width, height, channels, type);
            const std::vector<std::uint8_t> rows = rowa::PackedPixels(bitmap);
            for (int recordChannels : {3, 4})
                for (TvkPixelDataType recordType : {vkpf8BitInt, vkpf16BitInt})
                {
                    TbqPano12Image image;
                    image.FromBitmap(&bitmap, x, y, windowWidth, windowHeight, recordChannels, recordType);
                    const int bits = recordType == vkpf8BitInt ? 8 : 16;
                    ASSERT_EQ(image.m_Record.bitsPerPixel, static_cast<std::uint32_t>(recordChannels * bits));
                    // The record's bytes are copied because the image ends with this pass of the
                    // loop, while the comparison comes after all 48 combinations are collected.
                    cases.push_back(
                        {channels, type, recordChannels, recordType,
                         std::string(reinterpret_cast<const char*>(image.Pixels()), image.m_Record.dataSize)});
                    // One request is eleven ints followed by the source's packed bytes. The byte
                    // count comes last of the ints, so the script knows how much to read before
                    // the next request; a change of the order here needs the same change in the
                    // script.
                    for (int v : {width, height, channels, static_cast<int>(type), x, y, windowWidth, windowHeight,
                                  recordChannels, bits, static_cast<int>(rows.size())})
                        AppendInt(input, v);
                    input.append(rows.begin(), rows.end());
                }
        }
    // All requests go to a single run of the script, which saves starting Python 48 times.
    const oracle::Outcome outcome = oracle::Execute(
        {oracle::PythonPath(), oracle::SourcePath("components/Orvex/stitcher/tests/oracles/pano12_record_check.py")}, input);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorOutput;
    std::size_t offset = 0;
    // The answers carry no label and are matched by order alone: each is an int with the byte
    // count, then the record's bytes.
    for (const Case& c : cases)
    {
        int size = 0;
        // Guards the copy below against output that ends early. If only the record's bytes are cut
        // short, substr returns fewer of them and the comparison fails.
        ASSERT_LE(offset + sizeof size, outcome.output.size());
        std::memcpy(&size, outcome.output.data() + offset, sizeof size);
        offset += sizeof size;
        EXPECT_EQ(c.ours, outcome.output.substr(offset, static_cast<std::size_t>(size)))
            << c.channels << " channels of type " << c.type << " into " << c.recordChannels << " channels of type "
            << c.recordType;
        offset += static_cast<std::size_t>(size);
    }
}

TEST(Pano12Image, WholeBitmapsAndRecordsRoundTrip)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(3, 2, 4, vkpf8BitInt, false);
    bitmap.BeginWrite();
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 12; ++i)
            bitmap.GetLine(y)[i] = static_cast<std::uint8_t>(y * 100 + i * 9);
    bitmap.EndWrite();
    for (int channels : {3, 4})
    {
        TbqPano12Image image;
        // A window of width and height 0 stands for the whole bitmap, as the record's width of 3
        // shows.
        image.FromBitmap(&bitmap, 0, 0, 0, 0, channels, vkpf8BitInt);
        EXPECT_EQ(image.m_Record.width, 3u);
        // The lines of the record are packed without padding: 9 bytes for three channels, 12 for
        // four.
        EXPECT_EQ(image.m_Record.bytesPerLine, 3u * channels);
        TvkMemBitmap back;
        image.ToBitmap(back);
        ASSERT_EQ(back.GetPixelFormat().NumChannels(), channels);
        back.BeginRead();
        bitmap.BeginRead();
        for (int y = 0; y < 2; ++y)
            for (int p = 0; p < 3; ++p)
                for (int c = 0; c < channels; ++c)
                    EXPECT_EQ(back.GetLine(y)[p * channels + c], bitmap.GetLine(y)[p * 4 + c]) << y << p << c;
        bitmap.EndRead();
        back.EndRead();
    }
    TbqPano12Image none;
    // A null bitmap is accepted and gives an empty record, unlike the unsupported channel count
    // and sample type below, which throw.
    none.FromBitmap(nullptr, 0, 0, 0, 0, 4, vkpf16BitInt);
    EXPECT_EQ(none.m_Record.width, 0u);
    EXPECT_EQ(none.Pixels(), nullptr);
    EXPECT_EQ(ThrownMessage([&] { none.FromBitmap(&bitmap, 0, 0, 0, 0, 2, vkpf8BitInt); }),
              wxT("Pixelformat 不被支持"));
    EXPECT_EQ(ThrownMessage([&] { none.FromBitmap(&bitmap, 0, 0, 0, 0, 3, vkpf32BitFloat); }),
              wxT("Pixelformat 不被支持"));
    // The size in bytes is close to 2 to the power of 65 and does not fit into 64 bits. The
    // expected message holds 2^55 - 2^25 KB, so the size it names must not come from a wrapped
    // product.
    none.m_Record.width = 0x7FFFFFFF;
    none.m_Record.height = 0x7FFFFFFF;
    none.m_Record.bitsPerPixel = 64;
    // 0x7FFFFFFF x 0x7FFFFFFF pixels of 8 bytes.
    EXPECT_EQ(ThrownMessage([&] { none.AllocData(); }), wxT("错误分配 36028796985409536 KB 内存"));
}

TEST(FindCorrectionRadius, MatchesTheFirstRootOfTheDerivative)
{
    if (const std::string reason = oracle::NumpyMissingReason(); !reason.empty())
        GTEST_SKIP() << reason;
    const double cases[][3] = {{0, 0, 0},        {0, 0, -0.1},        {0, 0, 0.1},       {0.01, -0.03, 0.02},
                               {0, -0.2, 0},     {-0.1, 0, 0},        {0.05, -0.3, 0.1}, {0, 0, -0.0004},
                               {-0.00001, 0, 0}, {0.002, -0.05, 0.2}, {1e-7, 0, -1e-4}};
    std::ostringstream input;
    // 17 significant digits bring a double back unchanged from text, so the script works on
    // exactly the same coefficients.
    input.precision(17);
    for (const auto& c : cases)
        input << c[0] << ' ' << c[1] << ' ' << c[2] << '\n';
    const oracle::Outcome expected = oracle::Execute(
        {oracle::PythonPath(), oracle::SourcePath("components/Orvex/stitcher/tests/oracles/correction_radius_check.py")},
        input.str());
    ASSERT_EQ(expected.exitCode, 0) << expected.errorOutput;
    std::istringstream lines(expected.output);
    for (const auto& c : cases)
    {
        // Starts at 0 so that a missing output line compares against 0 instead of an undefined
        // value.
        double radius = 0;
        lines >> radius;
        // The tolerance is absolute up to a radius of 1 and relative above it: 1e-4 at radius 0.5,
        // but 0.05 at radius 500.
        EXPECT_NEAR(FindCorrectionRadius(c[0], c[1], c[2]), radius, 1e-4 * std::max(1.0, radius))
            << c[0] << ' ' << c[1] << ' ' << c[2];
    }
}
} // namespace

namespace
{
// Share of the pixels covered by either layer that both cover, and the colour PSNR where both
// are opaque.
struct LayerAgreement
{
    // From 0 to 1: 990 shared pixels out of 1000 covered by either layer give 0.99, just enough
    // for the test below.
    double overlap;
    double psnr;
};

// Both buffers hold packed pixels of four 8-bit channels with alpha last. The loop runs over the
// length of a, so b must be as long.
LayerAgreement Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    std::int64_t both = 0, either = 0;
    for (std::size_t p = 0; p * 4 < a.size(); ++p)
    {
        // Alpha of 128 or more counts as covered, which lets half-transparent edges differ a
        // little between the warpers. Colours are compared only where both alphas are 255, so
        // blended edges do not lower the PSNR.
        const bool inA = a[p * 4 + 3] >= 128, inB = b[p * 4 + 3] >= 128;
        both += inA && inB;
        either += inA || inB;
    }
    const double psnr =
        rowa::ColourPsnr(a, b, [&](std::size_t p) { return a[p * 4 + 3] == 255 && b[p * 4 + 3] == 255; });
    // Two empty layers give an overlap of 0, not a division by zero, and so cannot pass as
    // agreeing.
    return {either ? double(both) / double(either) : 0, psnr};
}

// IMG_100 into the 2400 x 1200 canvas of the rowA reference through libpano13, against the
// own warper and against nona on the script lines of the same shot.
TEST(Pano12Warp, ARowAShotAgreesWithTheOwnWarperAndNona)
{
    SKIP_WITHOUT_LIBRARY();
    for (const char* tool : {"nona", "convert", "identify"})
        if (!ToolExists(tool))
            GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh installs it)";
    const std::vector<rowa::Shot> shots = rowa::ReadTruth();
    ASSERT_EQ(shots.size(), 4u);
    // The script gets this one shot only, so nona writes a single layer, numbered 0000.
    const std::vector<rowa::Shot> first{shots[0]};
    TemporaryFolder folder;
    const std::string script(rowa::WriteRowAScript(folder, first, 9).utf8_str());
    ASSERT_TRUE(oracle::Run("nona", {"-m", "TIFF_m", "-o", folder.Native("n"), script}, "").has_value());
    const std::vector<std::uint8_t> nona = rowa::PlacedLayer(folder.Native("n0000.tif"));

    TvkMemBitmap shot = rowa::LoadRowAImage(shots[0].file);
    TvkMemBitmap ownLayer = rowa::WarpShot(shot, shots[0], 1.0f);
    const std::vector<std::uint8_t> own = rowa::PackedPixels(ownLayer);
    TvkMemBitmap layer;
    // The size is a placeholder, as the warp resizes the layer to the canvas; the pixel format is
    // what counts here, because the result keeps it.
    layer.SetSizeAndFormat(1, 1, 4, vkpf8BitInt, false);
    WarpImageWithPanoTools(shot, layer, rowa::ShotParams(shots[0]), rowa::RowAPanoramaParams(), false, nullptr,
                           TbqPanoramaToolsWarpOptions{});
    ASSERT_EQ(layer.GetWidth(), rowa::kCanvasWidth);
    ASSERT_EQ(layer.GetHeight(), rowa::kCanvasHeight);
    const std::vector<std::uint8_t> library = rowa::PackedPixels(layer);
    // Compare walks both buffers by the same index, so nona's layer has to cover the full canvas
    // as well.
    ASSERT_EQ(nona.size(), library.size());
    // A good run: 37.1 dB against the own warper, 68.8 dB against nona (the same library
    // renders both); the bounds leave 2 and 8 dB.
    struct Peer
    {
        const std::vector<std::uint8_t>* pixels;
        const char* name;
        double psnrBound;
    };
    for (const Peer& peer : {Peer{&own, "own warper", 35.0}, Peer{&nona, "nona", 60.0}})
    {
        const LayerAgreement agreement = Compare(library, *peer.pixels);
        EXPECT_GE(agreement.overlap, 0.99) << peer.name;
        EXPECT_GE(agreement.psnr, peer.psnrBound) << peer.name;
    }
}
} // namespace

namespace
{
// Returns names only, without looking into subfolders. The order of a directory iterator is
// unspecified; a set makes two listings comparable.
std::set<std::string> FolderEntries(const wxString& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(folder.utf8_str())))
        names.insert(entry.path().filename().string());
    return names;
}

// The swap folders of the process, for one test: a private one, so that nothing else
// running beside the test writes there.
class PrivateSwapFolder
{
public:
    // The member folder is created before this body runs, so Path() is already valid here.
    PrivateSwapFolder() { TvkVirtualMemoryManagerV2::Global().SetSwapFolders({Path()}, {true}); }
    // Runs before the member folder is destroyed, so the manager lets go of the path first. It
    // sets empty lists and does not bring back folders set before the test.
    ~PrivateSwapFolder() { TvkVirtualMemoryManagerV2::Global().SetSwapFolders({}, {}); }
    // A copy's destructor would clear the manager's folders while the first object still relies on
    // them.
    PrivateSwapFolder(const PrivateSwapFolder&) = delete;
    PrivateSwapFolder& operator=(const PrivateSwapFolder&) = delete;

    wxString Path() const { return m_Folder.Path() + wxT("/"); }

private:
    TemporaryFolder m_Folder;
};

TEST(Pano12Warp, FastTransformLeavesNoOptionsFileAndTheWorkingFolderAsItWas)
{
    SKIP_WITHOUT_LIBRARY();
    const PrivateSwapFolder swap;
    const wxString swapFolder = TvkVirtualMemoryManagerV2::Global().GetBestSwapFolder(10000);
    // Makes sure the manager really picked the private folder; otherwise the listings below would
    // watch the wrong place. The comparison is textual, so the slash added by Path() matters.
    ASSERT_EQ(swapFolder, swap.Path());
    const std::set<std::string> before = FolderEntries(swapFolder);
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    TvkMemBitmap source;
    source.SetSizeAndFormat(64, 48, 3, vkpf16BitInt, false);
    source.FillRect(0.5f, 0.25f, 0.75f, 1.0f, 0, 0, 64, 48, true, true);
    TvkMemBitmap layer;
    layer.SetSizeAndFormat(1, 1, 3, vkpf16BitInt, false);
    // Both modes run in one test, so a file or a changed working folder left by the fast one would
    // show at once. The second pass writes into the layer the first has already resized.
    for (bool fast : {true, false})
    {
        WarpImageWithPanoTools(source, layer, Picture(vkwpRectilinear, 50, 64, 48),
                               Picture(vkwpEquirectangular, 100, 256, 128), fast, nullptr,
                               TbqPanoramaToolsWarpOptions{});
        EXPECT_EQ(FolderEntries(swapFolder), before);
        EXPECT_EQ(std::filesystem::current_path(), workingFolder);
        EXPECT_FALSE(std::filesystem::exists(workingFolder / "pano12_opt.txt"));
    }
    EXPECT_EQ(layer.GetWidth(), 256);
    EXPECT_EQ(layer.GetPixelFormat().DataType(), vkpf16BitInt);
}
} // namespace

namespace
{
// The optimiser script of the rowA shots with points mapped by their true orientations,
// written into the folder under name; returns its path.
std::string WriteRowAOptimizerScript(TemporaryFolder& folder, const std::string& name)
{
    // The orientations are known, so the points derived from them let a caller judge the
    // optimiser's result against the same shots.
    const std::vector<rowa::Shot> shots = rowa::ReadTruth();
    TorxProject project(false);
    rowa::AddShots(project, shots, std::string(rowa::kRowA));
    rowa::SetRowAPanorama(project, shots, 9);
    rowa::AddTruePoints(project, shots);
    const std::string path = folder.Native(name);
    WriteTextFile(WriteProjectFile(project, kOptimizerScript, ""), wxString::FromUTF8(path), wxConvUTF8);
    return path;
}

TEST(Pano12Library, TheOptimiserRewritesTheScriptAsPToptimizerDoes)
{
    SKIP_WITHOUT_LIBRARY();
    if (!ToolExists("PToptimizer"))
        GTEST_SKIP() << "PToptimizer is missing (scripts/install-deps.sh installs it)";
    TemporaryFolder folder;
    // Each optimiser run replaces the contents of its script, so program and library start from
    // two equal files.
    const std::string byProgram = WriteRowAOptimizerScript(folder, "program.txt");
    const std::string byLibrary = WriteRowAOptimizerScript(folder, "library.txt");
    ASSERT_EQ(RunTool({"PToptimizer", byProgram}), 0);
    TbqPano12Library library;
    library.RunFilterMain(wxString::FromUTF8(byLibrary));
    const std::string ours = ReadBytes(byLibrary), theirs = ReadBytes(byProgram);
    // What the Panorama Tools route looks for to tell an optimised script.
    EXPECT_NE(ours.find("generated by Panorama Tools"), std::string::npos);
    EXPECT_NE(theirs.find("generated by Panorama Tools"), std::string::npos);
    const std::vector<wxString> results = LinesStartingWith(wxString::FromUTF8(ours), wxT("o "));
    ASSERT_EQ(results.size(), 4u);
    // Compared as text, so both must agree in every printed digit of the result lines, not just
    // within a tolerance.
    EXPECT_EQ(results, LinesStartingWith(wxString::FromUTF8(theirs), wxT("o ")));
    // The true yaws come back.
    const std::vector<rowa::Shot> shots = rowa::ReadTruth();
    for (std::size_t i = 0; i < results.size(); ++i)
    {
        // Takes what stands between the first y of the line and the next space, so "y12.5 p0"
        // yields 12.5. ToCDouble expects a decimal point whatever the locale.
        const wxString yaw = results[i].AfterFirst(wxT('y')).BeforeFirst(wxT(' '));
        double value = 0;
        ASSERT_TRUE(yaw.ToCDouble(&value)) << results[i];
        EXPECT_NEAR(value, shots[i].yaw, 0.2) << results[i];
    }
}

// The library's optimiser points the interrupt signal at a handler of its own; left so, an
// interrupt after the library is unloaded would jump into code that is gone.
TEST(Pano12Library, TheOptimiserLeavesTheInterruptSignalAsItFoundIt)
{
    SKIP_WITHOUT_LIBRARY();
    TemporaryFolder folder;
    const std::string script = WriteRowAOptimizerScript(folder, "script.txt");
    // Ignored meanwhile, whatever an earlier test of this program left.
    struct sigaction ignored = {}, previous = {}, after = {};
    ignored.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGINT, &ignored, &previous), 0);
    // The library is a temporary, gone at the end of this statement, so the handler is looked at
    // after its destruction.
    TbqPano12Library(kPano12LibraryName).RunFilterMain(wxString::FromUTF8(script));
    // One call both restores the earlier handler and fetches the one the optimiser left, so the
    // test's own change is undone before the result is judged.
    ASSERT_EQ(::sigaction(SIGINT, &previous, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    // Shows that the optimiser did run; an unchanged handler would otherwise prove nothing.
    EXPECT_NE(ReadBytes(script).find("generated by Panorama Tools"), std::string::npos);
}
} // namespace
