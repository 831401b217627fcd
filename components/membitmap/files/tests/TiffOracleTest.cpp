// TIFF files against libtiff's tools and tifffile: files they write load as tifffile decodes them, files we write pass their checks.
#include "Tvk64BitFileStream.h"
#include "TiffTestSupport.h"
#include "TvkLZWCodec.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace
{
using namespace tifftest;

// The refusal test compares whole messages, so this prefix and the text after it must match the
// loader's wording character for character.
const std::string kPrefix = "Error loading TIFF file: ";

// The script's first argument picks the job: "make" writes the start files, "decode" leaves the
// samples of a TIFF in a .raw file beside it, and "check" examines the files written by our code
// and prints a report.
std::string OracleScript()
{
    return oracle::SourcePath("components/membitmap/files/tests/oracles/tiff_oracle.py");
}

// A skip in SetUp keeps the test body from running, so the tests use the command-line tools and
// Python modules without looking for them again. GoogleTest builds a new fixture for each test, so
// the folder is not shared between tests.
class TiffOracle : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"tiffcp", "tiffset", "tiffinfo", "tiffdump", "tiffcmp", "identify", "convert"})
            if (!ToolExists(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
        const std::string missing = oracle::PythonModulesMissingReason("numpy, tifffile");
        if (!missing.empty())
            GTEST_SKIP() << missing;
    }

    std::string Path(const std::string& name) const { return m_Folder.Native(name); }

    // ASSERT_EQ leaves this helper, not the test that called it, so after a failing command the
    // test goes on and the steps that need its output fail as well. The last argument is the path
    // being written or changed, which is why the message shows it.
    void Tool(const std::vector<std::string>& arguments)
    {
        ASSERT_EQ(RunTool(arguments), 0) << arguments[0] << " " << arguments.back();
    }

    TemporaryFolder m_Folder;
};

void LoadFile(TvkMemBitmap& bitmap, const std::string& path)
{
    Tvk64BitFileStream stream(wxString::FromUTF8(path), 1);
    bitmap.LoadTIFF(stream, false);
}

std::string LoadFileMessage(const std::string& path)
{
    TvkMemBitmap bitmap;
    return MessageOf([&] { LoadFile(bitmap, path); });
}

struct Variant
{
    std::string name;
    std::vector<std::string> tiffcp; // empty: a plain copy, then Orientation set with tiffset
    // With 1 the tag stays as tiffcp copied it, since check() runs tiffset only for other values.
    int orientation = 1;
};

// Our bitmap's samples against tifffile's, for the mapped channels, turned as Orientation says;
// associated alpha: our colours times alpha within 1 of the stored ones.
void ExpectSamePixels(TvkMemBitmap& bitmap, const std::string& raw, int fileChannels, int orientation,
                      bool associated, const std::string& name)
{
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    const int channels = bitmap.GetPixelFormat().NumChannels();
    const int size = bitmap.GetPixelFormat().BytesPerSample();
    // The raw data holds the file's channels, which may be more than the bitmap's. Checking the
    // size first keeps the offsets computed below inside raw, and ASSERT leaves the function
    // before the loop on a mismatch.
    ASSERT_EQ(raw.size(), static_cast<std::size_t>(width) * height * fileChannels * size) << name;
    const std::string ours = Pixels(bitmap);
    // source[c] is the file channel that bitmap channel c must come from. An even channel count
    // means that the last one is alpha: 6 channels give {0, 1, 2, 5}, 4 give {0, 1, 2, 3}. An odd
    // count has no alpha: 5 give {0, 1, 2} and 1 gives {0}.
    std::vector<int> source{0, 1, 2};
    source.resize(std::min(channels, 3));
    if (fileChannels % 2 == 0)
        source.push_back(fileChannels - 1);
    ASSERT_EQ(static_cast<int>(source.size()), channels) << name;
    int mismatches = 0;
    // The limit is tested between rows, so a wrong file stops after the row in which the fifth
    // mismatch falls, and the count reported may be higher than 5.
    for (int y = 0; y < height && mismatches < 5; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Orientation 3 reverses columns and rows, 4 reverses rows alone. In a file 23 pixels
            // wide with orientation 3, our x = 0 is compared with file column 22.
            const int fileX = orientation == 3 ? width - 1 - x : x;
            const int fileY = orientation == 3 || orientation == 4 ? height - 1 - y : y;
            for (int c = 0; c < channels; ++c)
            {
                // The two offsets differ because the channel counts may. For pixel (2, 1) of a
                // 10-pixel-wide 6-channel 8-bit file and c = 3, the file sample is at (12 * 6 + 5)
                // = 77 and ours at (12 * 4 + 3) = 51.
                const std::size_t at = ((static_cast<std::size_t>(fileY) * width + fileX) * fileChannels + source[c]) * size;
                const std::size_t ourAt = ((static_cast<std::size_t>(y) * width + x) * channels + c) * size;
                if (associated && size == 1 && c < channels - 1)
                {
                    // Dividing by alpha and rounding to 8 bits loses information, so the product
                    // is compared instead of the colour. Ours 200 with alpha 128 gives 100.39,
                    // which accepts a stored 100 or 101 but not 99. Where alpha is 0 the colour
                    // cannot be recovered and is not judged; alpha itself takes the exact
                    // comparison below.
                    const double alpha = static_cast<std::uint8_t>(ours[ourAt - c + channels - 1]) / 255.0;
                    const double stored = static_cast<std::uint8_t>(raw[at]);
                    if (std::abs(static_cast<std::uint8_t>(ours[ourAt]) * alpha - stored) > 1.0 && alpha > 0)
                        ++mismatches;
                }
                else if (raw.compare(at, size, ours, ourAt, size) != 0)
                    ++mismatches;
            }
        }
    EXPECT_EQ(mismatches, 0) << name;
}

// The start files come first, then one uncompressed copy of each is decoded by tifffile, and then
// the tiffcp variants are loaded by our reader and held against that one decoding. Loading a
// variant therefore tests the layout or compression, while the pixels expected stay the same.
TEST_F(TiffOracle, FilesOfLibtiffLoadAsTifffileDecodesThem)
{
    ASSERT_EQ(oracle::RunPython({OracleScript(), "make", m_Folder.Native()}), 0);
    struct Start
    {
        std::string name;
        // Channels in the file, not in the loaded bitmap: "five" loads with three channels and
        // "six" with four.
        int channels;
        // When false, just the first kFewVariants entries of variants are run.
        bool allVariants = true;
        bool associated = false;
        // Variants left out: tiffcp makes planar copies of 8-bit samples only, predictor 2 on
        // floats is refused (see below), and tiffcp -B garbles floating-point predictor data.
        std::vector<std::string> skipped;
    };
    const std::vector<std::string> wide{"separate", "separateZip"};
    const std::vector<std::string> floats{"separate", "separateZip", "lzw2", "zip2", "bigLzw2"};
    // New starts belong before "float" or need the index at the end of this test changed: the
    // floating-point predictor runs find "float" as the third entry from the back.
    std::vector<Start> starts{{"rgb8", 3, true, false, {}},
                              {"grad16", 3, true, false, wide},
                              {"grey8", 1, true, false, {}},
                              {"rgba8", 4, true, false, {}},
                              {"five", 5, false, false, {}},
                              {"six", 6, false, false, {}},
                              {"grad16planar", 3, false, false, wide},
                              {"floatplanar", 4, true, false, floats}};
    // Floats (ZIP with the floating-point predictor) and alpha written by ImageMagick.
    Tool({"convert", "-size", "23x17", "gradient:red-blue", "-define", "quantum:format=floating-point", "-depth", "32",
          "-compress", "zip", Path("float.tif")});
    // These two conversions read rgba8.tif, so they must follow the "make" run. They differ in how
    // alpha is declared, which decides whether the colours are compared with the tolerance or byte
    // for byte.
    Tool({"convert", Path("rgba8.tif"), "-define", "tiff:alpha=associated", Path("assoc.tif")});
    Tool({"convert", Path("rgba8.tif"), "-define", "tiff:alpha=unassociated", Path("unassoc.tif")});
    // A plain copy of float.tif keeps its floating-point predictor, so the big-endian copy "big"
    // is skipped here although floatplanar runs it. bigLzw2 is already in floats; its repetition
    // makes no difference to the search.
    std::vector<std::string> predicted = floats;
    predicted.insert(predicted.end(), {"big", "bigLzw2"});
    starts.push_back({"float", 3, true, false, predicted});
    starts.push_back({"assoc", 4, false, true, {}});
    starts.push_back({"unassoc", 4, false, false, {}});
    // The order matters, because a start without allVariants takes the first five. grad16planar,
    // which also skips "separate", is thus run as none, lzw2, turned and bigLzw2. The entries with
    // empty options are plain copies whose tag is changed afterwards, so the stored pixels stay
    // put and the reader has to do the turning.
    const std::vector<Variant> variants{
        {"none", {"-c", "none"}},         {"lzw2", {"-c", "lzw:2"}},      {"separate", {"-p", "separate"}},
        {"turned", {}, 3},                {"bigLzw2", {"-B", "-c", "lzw:2", "-r", "5"}},
        {"lzw", {"-c", "lzw"}},           {"zip", {"-c", "zip"}},         {"zip2", {"-c", "zip:2"}},
        {"packbits", {"-c", "packbits"}}, {"rows1", {"-r", "1"}},         {"rows7", {"-r", "7"}},
        {"big", {"-B"}},                  {"little", {"-L"}},             {"upsideDown", {}, 4},
        {"separateZip", {"-p", "separate", "-c", "zip", "-r", "3"}},
    };
    constexpr std::size_t kFewVariants = 5; // the first ones, for starts that need only a few
    // Every variant holds its start's pixels: tifffile decodes the start's uncompressed copy.
    std::vector<std::string> decodeArguments{OracleScript(), "decode"};
    for (const Start& start : starts)
    {
        // The variant "none" later writes this same path with the same options. That does not
        // disturb the comparison, since the .raw file has been decoded by then.
        Tool({"tiffcp", "-c", "none", Path(start.name + ".tif"), Path(start.name + ".none.tif")});
        decodeArguments.push_back(Path(start.name + ".none.tif"));
    }
    ASSERT_EQ(oracle::RunPython(decodeArguments), 0);
    // An ASSERT in this lambda ends the current variant and not the test, so one unreadable file
    // does not hide the results of the others.
    auto check = [&](const Start& start, const std::string& name, const std::vector<std::string>& options,
                     int orientation) {
        const std::string path = Path(start.name + "." + name + ".tif");
        std::vector<std::string> command{"tiffcp"};
        command.insert(command.end(), options.begin(), options.end());
        command.push_back(Path(start.name + ".tif"));
        command.push_back(path);
        Tool(command);
        // tiffset edits the file in place, so it has to run after the copy and before the load.
        if (orientation != 1)
            Tool({"tiffset", "-s", "274", std::to_string(orientation), path});
        TvkMemBitmap bitmap;
        const wxString failure = ThrownMessage([&] { LoadFile(bitmap, path); });
        ASSERT_TRUE(failure.empty()) << path << ": " << failure.utf8_string();
        ExpectSamePixels(bitmap, ReadBytes(Path(start.name + ".none.tif.raw")), start.channels, orientation,
                         start.associated, path);
    };
    for (const Start& start : starts)
        for (std::size_t v = 0; v < (start.allVariants ? variants.size() : kFewVariants); ++v)
            if (std::find(start.skipped.begin(), start.skipped.end(), variants[v].name) == start.skipped.end())
                check(start, variants[v].name, variants[v].tiffcp, variants[v].orientation);
    // Predictor 3 works on floating-point samples, so it is no general variant and runs on the
    // "float" start alone. The names come from the first three letters: "lzw:3" becomes
    // float.fplzw.tif.
    for (const std::string predictor : {"lzw:3", "zip:3"})
        check(starts[starts.size() - 3], "fp" + predictor.substr(0, 3), {"-c", predictor}, 1);
}

TEST_F(TiffOracle, FilesWeCannotReadAreRefusedWithTheirTexts)
{
    ASSERT_EQ(oracle::RunPython({OracleScript(), "make", m_Folder.Native()}), 0);
    struct Case
    {
        std::string start;
        std::vector<std::string> tiffcp;
        std::string photometric; // set with tiffset when not empty
        std::string message;
    };
    // A case with a photometric value gets a plain copy and then a new tag 262. Its pixel data
    // stay ordinary RGB, so the refusal must come from the tag and not from the data.
    const std::vector<Case> cases{
        {"rgb8", {"-t"}, "", "平铺的 TIFF 文件不被支持"},
        {"rgb8", {"-8"}, "", "不被支持的 BigTIFF 文件"},
        {"rgb8", {"-c", "jpeg"}, "", "不被支持的压缩: 只支持 packbits、LZW 和 ZIP"},
        {"floatplanar", {"-c", "lzw:2"}, "", "不被支持的预测器"},
        {"rgb8", {}, "0", "不被支持的光度解释: 0"},
        {"rgb8", {}, "3", "不被支持的光度解释: 3"},
        {"rgb8", {}, "5", "不被支持的光度解释: 5"},
        {"rgb8", {}, "6", "不被支持的光度解释: 6"},
        {"rgb8", {}, "8", "不被支持的光度解释: 8"},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // The running index gives each case a file of its own, refused0.tif to refused8.tif, as
        // several cases share the same start.
        const std::string path = Path("refused" + std::to_string(index++) + ".tif");
        std::vector<std::string> command{"tiffcp"};
        command.insert(command.end(), c.tiffcp.begin(), c.tiffcp.end());
        command.push_back(Path(c.start + ".tif"));
        command.push_back(path);
        Tool(command);
        if (!c.photometric.empty())
            Tool({"tiffset", "-s", "262", c.photometric, path});
        EXPECT_EQ(LoadFileMessage(path), kPrefix + c.message) << path;
    }
}

// Pixels of every sample value range: integers over their whole range, floats in [0, 1.25].
std::string RandomPixels(int count, const TvkPixelFormat& format, unsigned start)
{
    // The sequence of mt19937 is fixed by the standard, so a given start value yields the same
    // pixels on each platform and a failure can be repeated.
    std::mt19937 generator(start);
    std::string pixels;
    for (int i = 0; i < count * format.NumChannels(); ++i)
    {
        switch (format.DataType())
        {
        case vkpf8BitInt:
            // About one byte in four is 0x55, so equal neighbours occur and the compressors meet
            // short runs among the noise.
            pixels += static_cast<char>(generator() % 4 == 0 ? 0x55 : generator());
            break;
        case vkpf16BitInt:
            pixels += SampleBytes(std::vector<std::uint16_t>{static_cast<std::uint16_t>(generator())});
            break;
        default:
            // The remainder runs from 0 to 1250, so the largest value is 1.25. Values above 1 show
            // that floats are written without being cut off at 1.
            pixels += SampleBytes(std::vector<float>{static_cast<float>(generator() % 1251) / 1000.0f});
            break;
        }
    }
    return pixels;
}

// The samples the file should hold: colours times alpha for alpha modes 0 and 2, alpha dropped by mode 0.
std::string ExpectedSamples(TvkMemBitmap& bitmap, int mode)
{
    const TvkPixelFormat format = bitmap.GetPixelFormat();
    const int channels = format.NumChannels();
    const bool alpha = format.HasAlpha();
    // For RGBA, mode 0 multiplies and writes 3 channels, mode 2 multiplies and writes 4, and modes
    // 1 and 3 write the 4 channels as they are. Without alpha the mode has no effect.
    const bool multiply = alpha && (mode == 0 || mode == 2);
    const int written = alpha && mode == 0 ? channels - 1 : channels;
    const int size = format.BytesPerSample();
    const float full = size == 1 ? 255.0f : 65535.0f;
    const std::string pixels = Pixels(bitmap);
    std::string expected;
    for (std::size_t at = 0; at < pixels.size(); at += static_cast<std::size_t>(channels) * size)
    {
        // Normalised in single precision, as the file's readers would take the samples.
        auto sample = [&](int c) {
            const char* p = &pixels[at + static_cast<std::size_t>(c) * size];
            // Multiplying by the reciprocal can differ from a division in the last bit, which may
            // tip the rounding below. Keep this form, as the result is compared with the file byte
            // for byte.
            if (size == 1)
                return static_cast<std::uint8_t>(*p) * (1.0f / full);
            if (size == 2)
                return *reinterpret_cast<const std::uint16_t*>(p) * (1.0f / full);
            return *reinterpret_cast<const float*>(p);
        };
        const float a = multiply ? sample(channels - 1) : 1.0f;
        for (int c = 0; c < written; ++c)
        {
            const bool colour = !(alpha && c == channels - 1);
            // A colour of 200 with alpha 128 becomes 0.7843 * 0.50196 = 0.3937, and times 255 that
            // is 100.39, stored as 100. Alpha itself is not multiplied. There is no upper limit,
            // so floats above 1 stay above 1.
            const float v = colour ? std::max(0.0f, sample(c)) * a : std::max(0.0f, sample(c));
            if (size == 4)
                expected += SampleBytes(std::vector<float>{v});
            else if (size == 2)
                expected += SampleBytes(std::vector<std::uint16_t>{static_cast<std::uint16_t>(std::nearbyint(v * full))});
            else
                expected += static_cast<char>(static_cast<std::uint8_t>(std::nearbyint(v * full)));
        }
    }
    return expected;
}

// Ten combinations of channels and alpha mode for each of three sample types, in three
// compressions, make 90 files, w0 to w89. They are all written before the script checks them in
// one run; its report, its decoded samples and our own reader are then compared with what was
// noted while writing.
TEST_F(TiffOracle, FilesWeWritePassLibtiffAndImageMagick)
{
    struct Written
    {
        std::string name;
        std::string expected;
        std::set<int> tags;
        TvkPixelFormat format;
        bool exact; // our reader gives the bitmap back byte for byte
        std::string pixels;
    };
    std::vector<Written> files;
    std::vector<std::string> names;
    unsigned start = 1;
    for (TvkPixelDataType type : {vkpf8BitInt, vkpf16BitInt, vkpf32BitFloat})
        for (int channels = 1; channels <= 4; ++channels)
            for (int mode = channels % 2 == 0 ? 0 : 2; mode <= (channels % 2 == 0 ? 3 : 2); ++mode)
            {
                // Odd channel counts have no alpha and are run with mode 2 alone, while 2 and 4
                // channels go through modes 0 to 3.
                const TvkPixelFormat format(channels, type);
                TvkMemBitmap bitmap;
                SetPixels(bitmap, 29, 13, format, RandomPixels(29 * 13, format, start++));
                bitmap.GetRecord().m_AlphaMode = mode;
                // Taken before the inner loop, this is the name of the uncompressed file of the
                // group. The second group is w3, w4 and w5 and is passed to the script as "w3",
                // "w4=w3" and "w5=w3", which ties the compressed files to their uncompressed twin.
                const std::string plain = "w" + std::to_string(files.size());
                for (int compression = 0; compression <= 2; ++compression)
                {
                    bitmap.GetRecord().m_TiffCompression = compression;
                    const std::string name = "w" + std::to_string(files.size());
                    {
                        // The inner block ends the stream's life here, before the script or our
                        // reader opens the file.
                        Tvk64BitFileStream stream(m_Folder.Path(name + ".tif"), 4);
                        bitmap.SaveTIFF(stream, nullptr);
                    }
                    // The tags every file must have; the conditions below add Compression,
                    // Predictor and ExtraSamples where they apply. Uncompressed files carry no tag
                    // 259 at all. The set keeps the numbers ascending, which the comparison with
                    // the report relies on.
                    std::set<int> tags{256, 257, 258, 262, 273, 277, 278, 279, 282, 283, 284, 296, 305, 339};
                    if (compression)
                        tags.insert(259);
                    if (compression == 2 && type != vkpf32BitFloat)
                        tags.insert(317);
                    if (format.HasAlpha() && mode != 0)
                        tags.insert(338);
                    // Mode 0 drops alpha and mode 2 multiplies the colours by it, so the bitmap
                    // cannot come back unchanged from those files.
                    const bool exact = !format.HasAlpha() || mode == 1 || mode == 3;
                    files.push_back({name, ExpectedSamples(bitmap, mode), tags, format, exact, Pixels(bitmap)});
                    names.push_back(compression ? name + "=" + plain : name);
                }
            }
    std::vector<std::string> command{oracle::PythonPath(), OracleScript(), "check", m_Folder.Native()};
    command.insert(command.end(), names.begin(), names.end());
    std::string report;
    ASSERT_EQ(RunTool(command, &report), 0) << report;
    // One line per file, after the complaints of the checkers run over all files, if any.
    std::map<std::string, std::string> lines;
    // A line is filed under its first word, so "w4 tags=... ok" is found as "w4". If two lines
    // start with the same word, the later one replaces the earlier.
    std::istringstream reportLines(report);
    for (std::string line; std::getline(reportLines, line);)
        lines[line.substr(0, line.find(' '))] = line;
    EXPECT_EQ(lines.count("tiffinfo:"), 0u) << lines["tiffinfo:"];
    EXPECT_EQ(lines.count("identify:"), 0u) << lines["identify:"];
    for (const Written& file : files)
    {
        std::string tags;
        for (int tag : file.tags)
            tags += (tags.empty() ? "" : ",") + std::to_string(tag);
        // If the report has no line for a file, the lookup gives an empty string and the
        // comparison fails with the expected line shown.
        EXPECT_EQ(lines[file.name], file.name + " tags=" + tags + " ok");
        EXPECT_EQ(ReadBytes(m_Folder.Native(file.name + ".none.tif.raw")), file.expected) << file.name;
        TvkMemBitmap back;
        // Files that are not exact are loaded too: their pixels are not compared, but an exception
        // from the reader still fails the test.
        LoadFile(back, m_Folder.Native(file.name + ".tif"));
        if (file.exact)
        {
            EXPECT_EQ(back.GetPixelFormat(), file.format) << file.name;
            EXPECT_EQ(Pixels(back), file.pixels) << file.name;
        }
    }
}
}

namespace
{
// The decoder's table size when the end code is read (0 without an end code), and whether a
// clear came before it: the widths of the end code change at 511, 1023 and 2047 entries.
std::pair<int, bool> TableAtEnd(const std::string& bytes, std::size_t start)
{
    long bit = static_cast<long>(start) * 8;
    const long bits = static_cast<long>(bytes.size()) * 8;
    // Codes 0 to 255 are the byte values, 256 clears the table and 257 ends the data, so the first
    // free entry is 258.
    int count = 258;
    bool first = true;
    bool cleared = false;
    while (bit + 9 <= bits)
    {
        // The width grows one entry before the codes need it, as TIFF's LZW does: the code read at
        // 510 entries has 9 bits, the one read at 511 has 10.
        const int width = count < 511 ? 9 : count < 1023 ? 10 : count < 2047 ? 11 : 12;
        int code = 0;
        // Codes are packed from the highest bit down: bit 10 is in byte 1 under the mask 0x20.
        // Bits beyond the end count as 0, so a truncated last code does not read outside the
        // string.
        for (int i = 0; i < width; ++i, ++bit)
            code = code << 1 | (bit < bits && (static_cast<std::uint8_t>(bytes[bit / 8]) & (0x80 >> (bit % 8))) ? 1 : 0);
        if (code == 257)
            return {count, cleared};
        if (code == 256)
        {
            // After a clear that opens the strip, bit is exactly 9 past the start, so that clear
            // is not counted; a later one is.
            cleared = cleared || bit > static_cast<long>(start) * 8 + 9;
            count = 258;
            // The first code after a clear has no predecessor and adds no entry. For clear, A, B,
            // end the count stays 258 after A, becomes 259 after B, and 259 is returned.
            first = true;
        }
        else if (!first)
            ++count;
        else
            first = false;
    }
    return {0, cleared};
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}

// Strips whose table ends at each width step, and where libtiff's encoder fills it (4093
// entries, then a clear): our files read back by libtiff, libtiff's read back by us.
TEST_F(TiffOracle, LZWTablesEndingAtEachWidthStepAgreeWithLibtiff)
{
    // Noise has few repeated strings, so a code covers little more than a byte and the table grows
    // almost with the length. Reaching 511 entries takes 253 new ones, hence 254 codes and at
    // least 254 bytes.
    std::mt19937 random(18);
    std::string data(5000, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    // The table size at the end code for the data's first bytes, as our encoder writes them;
    // up to the first clear it never falls as the length grows, so each step's length is
    // found by bisection.
    TvkLZWEncoder encoder;
    const auto tableAt = [&](int length) {
        encoder.Encode(reinterpret_cast<const std::uint8_t*>(data.data()), length);
        int size = 0;
        const std::uint8_t* packed = encoder.GetData(size);
        return TableAtEnd(std::string(reinterpret_cast<const char*>(packed), size), 0);
    };
    std::map<int, int> lengthForTable;
    for (int table : {511, 1023, 2047, 4090})
    {
        // The upper bound leaves room in the 5000 bytes of data for the 40 extra lengths tried
        // around the last step.
        int low = 1;
        int high = 4200;
        while (low < high)
        {
            const int middle = (low + high) / 2;
            // Past a clear the table starts again: such a length is beyond every step.
            const auto [count, cleared] = tableAt(middle);
            if (!cleared && count < table)
                low = middle + 1;
            else
                high = middle;
        }
        // The search ends at the first length that reaches or passes the step. It is recorded only
        // on an exact hit, and the ASSERT below stops the test if a step has no length.
        const auto [count, cleared] = tableAt(low);
        if (count == table && !cleared)
            lengthForTable[table] = low;
    }
    std::set<int> libtiffTables;
    int files = 0;
    for (int table : {511, 1023, 2047, 4090})
    {
        ASSERT_TRUE(lengthForTable.count(table)) << table;
        const int centre = lengthForTable[table];
        // Lengths up to 40 bytes past the 4090 step carry libtiff's table over its limit; for the
        // other steps two bytes on either side are enough. That makes 3 * 5 + 43 = 58 strips.
        const int spread = table == 4090 ? 40 : 2;
        for (int length = centre - 2; length <= centre + spread; ++length)
        {
            const std::string name = "t" + std::to_string(files++);
            const std::string pixels = data.substr(0, length);
            TiffBuilder plain = TiffBuilder::Image(length, 1, 1, 8, pixels);
            plain.Set(278, kLong, {1});
            WriteFile(Path(name + ".none.tif"), plain.Build());
            // Copying the finished plain image leaves the compression tag and the strip as the
            // differences, which lets the output of tiffcmp be compared exactly. Its exit status
            // is not tested, because the compression tags differ in any case.
            TiffBuilder ours = plain;
            ours.Set(259, kShort, {5});
            encoder.Encode(reinterpret_cast<const std::uint8_t*>(pixels.data()), length);
            int size = 0;
            const std::uint8_t* packed = encoder.GetData(size);
            ours.strips[0] = std::string(reinterpret_cast<const char*>(packed), size);
            WriteFile(Path(name + ".ours.tif"), ours.Build());
            std::string output;
            RunTool({"tiffcmp", Path(name + ".none.tif"), Path(name + ".ours.tif")}, &output);
            // Only the compression tag differs; a pixel that differs would be listed too.
            EXPECT_EQ(output, "Compression: 1 5\n") << length;
            Tool({"tiffcp", "-c", "lzw", Path(name + ".none.tif"), Path(name + ".libtiff.tif")});
            const std::string theirs = ReadWholeFile(Path(name + ".libtiff.tif"));
            // tiffcp writes the one strip straight after the header.
            libtiffTables.insert(TableAtEnd(theirs, 8).first);
            TvkMemBitmap bitmap;
            EXPECT_EQ(ThrownMessage([&] { LoadFile(bitmap, Path(name + ".libtiff.tif")); }), wxString()) << length;
            EXPECT_EQ(Pixels(bitmap), pixels) << length;
        }
    }
    // These steps must be met by libtiff's own files too; otherwise the lengths, chosen with our
    // encoder, would not have tested our decoder at the width changes.
    for (int table : {511, 1023, 2047})
        EXPECT_TRUE(libtiffTables.count(table)) << table;
    // A table libtiff filled ends with a clear, then the end code at 9 bits.
    EXPECT_TRUE(libtiffTables.count(258)) << "no strip filled libtiff's table";
}
