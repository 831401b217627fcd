// Every format word on the 600 x 300 rowA script, each output checked by a tool nobody here
// wrote; no temporary file stays behind.
#include "ReplacedOutputCases.h"
#include "WeftmakerTestSupport.h"

#include <fstream>
#include <iterator>

namespace
{
using namespace weftest;

// When the tool fails, the result is a text that matches no expected value, so the comparison
// fails with a readable message.
std::string Identify(const std::string& format, const std::string& path)
{
    return oracle::Run("identify", {"-format", format, path}, "").value_or("identify failed");
}

// Each test gets its own folder with the rowA script in it and judges the program by the names
// left there and by what outside tools read from the files.
class OutputFormats : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the tests need no check of their
        // own for these two tools.
        if (!HaveTool("identify") || !HaveTool("tiffinfo"))
            GTEST_SKIP() << "ImageMagick or libtiff-tools is missing (scripts/install-deps.sh installs them)";
    }

    // Runs the format word and returns the names the folder holds afterwards besides the inputs.
    std::vector<std::string> Run(const std::string& format)
    {
        const std::string script = WriteRowAScript(folder, 600, 300, format);
        const oracle::Outcome outcome = RunWeftmaker({"-q", "-o", folder / "pano", script});
        EXPECT_EQ(outcome.exitCode, 0) << format;
        std::vector<std::string> made;
        // Whatever is neither a source image nor the script counts as made, so a forgotten
        // temporary file breaks the comparison. Outputs of an earlier call count as well, which is
        // why tests that call this repeatedly delete them in between.
        for (const std::string& name : folder.Names())
            if (name.rfind("IMG_", 0) != 0 && name != "script.txt")
                made.push_back(name);
        return made;
    }

    Folder folder;
};

// Both words write one layer for each of the four images, numbered from 0000, instead of a flat
// panorama. Every layer has the size of the whole panorama and a fourth sample for alpha.
TEST_F(OutputFormats, LayerWordsGiveNumberedTiffLayers)
{
    for (const char* word : {"TIFF_m", "TIFF_mask"})
    {
        const std::vector<std::string> expected{"pano0000.tif", "pano0001.tif", "pano0002.tif", "pano0003.tif"};
        ASSERT_EQ(Run(word), expected) << word;
        const std::string info = oracle::Run("tiffinfo", {folder / "pano0002.tif"}, "").value_or("");
        EXPECT_NE(info.find("Image Width: 600 Image Length: 300"), std::string::npos) << info;
        EXPECT_NE(info.find("Samples/Pixel: 4"), std::string::npos) << info;
        EXPECT_NE(info.find("PackBits"), std::string::npos) << info;
        for (const std::string& name : expected)
            std::filesystem::remove(folder / name);
    }
}

TEST_F(OutputFormats, FlatTiffWords)
{
    for (const char* word : {"TIFF", "TIF"})
    {
        ASSERT_EQ(Run(word), std::vector<std::string>{"pano.tif"}) << word;
        const std::string info = oracle::Run("tiffinfo", {folder / "pano.tif"}, "").value_or("");
        EXPECT_NE(info.find("Image Width: 600 Image Length: 300"), std::string::npos) << info;
        // A strip of 300 rows is the full height, so the flat file is written as one single strip.
        EXPECT_NE(info.find("Rows/Strip: 300"), std::string::npos) << info;
        std::filesystem::remove(folder / "pano.tif");
    }
}

TEST_F(OutputFormats, PhotoshopWordsHoldOneLayerPerImage)
{
    for (const char* word : {"PSD_nomask", "PSD_m", "PSD_mask"})
    {
        ASSERT_EQ(Run(word), std::vector<std::string>{"pano.psd"}) << word;
        // ImageMagick lists the composite image first, then every layer.
        EXPECT_EQ(Identify("%m\n", folder / "pano.psd"), "PSD\nPSD\nPSD\nPSD\nPSD\n") << word;
        std::filesystem::remove(folder / "pano.psd");
    }
}

// The word may carry options behind it, as in "JPEG q55", and the last field is what identify
// prints for the file.
struct FlatCase
{
    const char* word;
    const char* file;
    const char* identified;
};

TEST_F(OutputFormats, FlatImageWords)
{
    // Case matters: "jpeg" and "Tiff" are not known words and end up as BMP, as any unknown word
    // here does. Without a q option the JPEG quality is 80. The QTVR picture lies on its side, so
    // its width of 300 is the panorama's height.
    const FlatCase cases[] = {
        {"PSD", "pano.PSD", "PSD 600 300"},    {"PNG", "pano.PNG", "PNG 600 300"},
        {"JPEG q55", "pano.JPG", "JPEG 600 300 55"}, {"JPG", "pano.JPG", "JPEG 600 300 80"},
        {"jpeg", "pano.BMP", "BMP3 600 300"},  {"Tiff", "pano.BMP", "BMP3 600 300"},
        {"QTVR", "pano.BMP", "BMP3 300 576"},
    };
    for (const FlatCase& c : cases)
    {
        ASSERT_EQ(Run(c.word), std::vector<std::string>{c.file}) << c.word;
        // Only a JPEG has a quality worth comparing, so %Q is asked for when the expected text
        // starts with "JPEG".
        const std::string format = std::string(c.identified).find("JPEG") == 0 ? "%m %w %h %Q" : "%m %w %h";
        EXPECT_EQ(Identify(format, folder / c.file), c.identified) << c.word;
        std::filesystem::remove(folder / c.file);
    }
}

TEST_F(OutputFormats, PanContainerWrapsTheJpeg)
{
    ASSERT_EQ(Run("PAN"), std::vector<std::string>{"pano.PAN"});
    std::ifstream file(folder / "pano.PAN", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Everything below indexes into the first 64 bytes and cuts at 64, so a shorter file has to
    // stop the test here.
    ASSERT_GT(bytes.size(), 64u);
    // Reads four bytes, least significant first, by starting at the highest: 40 00 00 00 in
    // hexadecimal gives 64. The casts keep bytes above 127 from turning negative.
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    // The header takes 64 bytes and the JPEG fills the rest. The word at 4 holds the size of the
    // whole file, the one at 36 the place where the JPEG starts and the one at 40 its length.
    // Zeros fill the bytes from 44 to 63.
    EXPECT_EQ(bytes.substr(0, 4), "IPSM");
    EXPECT_EQ(word(4), bytes.size());
    EXPECT_EQ(word(8), 2u);
    EXPECT_EQ(word(12), 0u);
    EXPECT_EQ(bytes.substr(16, 4), "INIT");
    EXPECT_EQ(word(20), 48u);
    EXPECT_EQ(word(24), 16u);
    EXPECT_EQ(bytes.substr(32, 4), "BTMP");
    EXPECT_EQ(word(36), 64u);
    EXPECT_EQ(word(40), bytes.size() - 64);
    EXPECT_EQ(bytes.substr(44, 20), std::string(20, '\0'));
    // The part behind the header is saved on its own, so that an outside tool confirms it is a
    // complete picture of the right size.
    WriteFile(folder / "inner.jpg", bytes.substr(64));
    EXPECT_EQ(Identify("%m %w %h", folder / "inner.jpg"), "JPEG 600 300");
}

TEST_F(OutputFormats, ViewerWordsWriteTheirFiles)
{
    EXPECT_EQ(Run("IVR"), (std::vector<std::string>{"pano.IVR", "pano.JPG"}));
    // Both files are removed so that the next list shows what IVR_java writes by itself.
    std::filesystem::remove(folder / "pano.IVR");
    std::filesystem::remove(folder / "pano.JPG");
    EXPECT_EQ(Run("IVR_java"), (std::vector<std::string>{"pano.HTML", "pano.IVR", "pano.JPG"}));
    std::ifstream html(folder / "pano.HTML");
    const std::string page((std::istreambuf_iterator<char>(html)), std::istreambuf_iterator<char>());
    // The page names the viewer file without a folder, so the two work together wherever they are
    // placed side by side.
    EXPECT_NE(page.find("\"pano.IVR\""), std::string::npos) << page;
}

TEST_F(OutputFormats, VrmlFacesAndSceneInOrder)
{
    const std::vector<std::string> expected{"pano.WRL",   "pano_b.JPG", "pano_f.JPG", "pano_l.JPG",
                                            "pano_o.JPG", "pano_r.JPG", "pano_t.JPG"};
    ASSERT_EQ(Run("VRML"), expected);
    // Each face is a square whose side is a quarter of the panorama's width: 600 / 4 = 150.
    EXPECT_EQ(Identify("%w %h", folder / "pano_t.JPG"), "150 150");
    std::ifstream scene(folder / "pano.WRL");
    const std::string text((std::istreambuf_iterator<char>(scene)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    // Each search starts where the previous face was found, so a face that appears only earlier in
    // the scene is not found and the test fails.
    for (const char* face : {"pano_f.JPG", "pano_b.JPG", "pano_l.JPG", "pano_r.JPG", "pano_t.JPG", "pano_o.JPG"})
    {
        const std::size_t found = text.find(face, at);
        ASSERT_NE(found, std::string::npos) << face << " in\n" << text;
        at = found;
    }
}

TEST_F(OutputFormats, ExistingOutputIsReplaced)
{
    // The three letters are no picture at all, so identify can report a size only if the file was
    // really replaced.
    WriteFile(folder / "pano.tif", "old");
    ASSERT_EQ(Run("TIFF"), std::vector<std::string>{"pano.tif"});
    EXPECT_EQ(Identify("%w %h", folder / "pano.tif"), "600 300");
}

// Root replacing a user's output leaves it theirs: otherwise they could no longer write it.
TEST_F(OutputFormats, ReplacedOutputKeepsItsOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const std::string output = folder / "pano.tif";
    WriteFile(output, "old");
    // 65534 is by convention the user and group "nobody", which differs from root's 0, so a new
    // file left to root would show.
    ASSERT_EQ(chown(output.c_str(), 65534, 65534), 0);
    ASSERT_EQ(Run("TIFF"), std::vector<std::string>{"pano.tif"});
    struct stat facts{};
    ASSERT_EQ(stat(output.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_uid, 65534u);
    EXPECT_EQ(facts.st_gid, 65534u);
}

// The layers are made beside the output's name; the file a link names may lie on another file
// system, which no rename reaches.
TEST_F(OutputFormats, LinkToAnotherFileSystemIsWrittenThrough)
{
    char elsewhere[] = "/dev/shm/weftmaker-XXXXXX";
    // mkdtemp fills in the X's in place, so the path behind the link can be built only after this
    // call.
    if (mkdtemp(elsewhere) == nullptr)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string behind = std::string(elsewhere) + "/pano.tif";
    WriteFile(behind, "old");
    ASSERT_EQ(symlink(behind.c_str(), (folder / "pano.tif").c_str()), 0);
    // The folder lists the link under its own name and nothing else. The size is then read through
    // the real path, which shows that the panorama arrived in the file behind the link.
    EXPECT_EQ(Run("TIFF"), std::vector<std::string>{"pano.tif"});
    EXPECT_EQ(Identify("%w %h", behind), "600 300");
    // This folder lies outside the test's own one, so it has to be removed here.
    std::filesystem::remove_all(elsewhere);
}

// The container's JPEG is only a step on the way: a JPEG the user already keeps under the
// output's ".JPG" name is neither replaced nor deleted.
TEST_F(OutputFormats, PanContainerLeavesAnExistingJpegAlone)
{
    // The text is no JPEG, so any write to this name would change it and show in the last check.
    WriteFile(folder / "pano.JPG", "kept");
    ASSERT_EQ(Run("PAN"), (std::vector<std::string>{"pano.JPG", "pano.PAN"}));
    std::ifstream kept(folder / "pano.JPG", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "kept");
}
}

namespace
{
using namespace weftest;

// Samples of an image as ImageMagick reads them: 16 bits each, R G B A, least significant byte first.
std::vector<std::uint16_t> Samples(const std::string& path)
{
    // The picture comes back as bare samples without a header, eight bytes a pixel. A failed
    // conversion gives an empty list, which the callers' size check catches.
    const std::string bytes = oracle::Run("convert", {path, "-depth", "16", "-endian", "LSB", "rgba:-"}, "").value_or("");
    std::vector<std::uint16_t> samples(bytes.size() / 2);
    // The low byte comes first: 34 12 in hexadecimal gives 0x1234. Without the casts to unsigned
    // char, a byte above 127 would be sign-extended and spoil the high half.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return samples;
}

struct SixteenBitCase
{
    const char* word;
    const char* file;  // as ImageMagick names the picture in it
    int bits;          // per sample in the file
};

class FlatWordsFromSixteenBitSources : public testing::TestWithParam<SixteenBitCase>
{
};

// The same panorama in every flat format: each colour where the "TIFF" output is covered equals
// the TIFF's sample, or its high byte in an 8-bit format.
TEST_P(FlatWordsFromSixteenBitSources, HoldTheTiffsColours)
{
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is missing (scripts/install-deps.sh installs it)";
    const SixteenBitCase& c = GetParam();
    Folder folder;
    // The source is made as a 16-bit TIFF so that the samples can show whether a format keeps all
    // 16 bits or only the high 8.
    ASSERT_EQ(oracle::Execute({"convert", oracle::SourcePath("examples/rowA/IMG_100.jpg"), "-resize", "160x120", "-depth",
                               "16", folder / "deep.tif"})
                  .exitCode,
              0);
    std::vector<std::uint16_t> outputs[2];
    // The first pass renders the TIFF used as reference and the second the format under test.
    // Apart from the format word the scripts are the same, and the file names differ, so both
    // outputs remain.
    for (int k = 0; k < 2; ++k)
    {
        const std::string word = k == 0 ? "TIFF" : c.word;
        WriteFile(folder / "script.txt",
                  "p f2 w160 h80 v100 n\"" + word + "\"\nm g1 i0\no f0 w160 h120 v40 y-30 n\"deep.tif\"\n");
        ASSERT_EQ(RunWeftmaker({"-q", "-o", folder / "pano", folder / "script.txt"}).exitCode, 0) << word;
        outputs[k] = Samples(folder / (k == 0 ? "pano.tif" : c.file));
    }
    const std::vector<std::uint16_t>& tiff = outputs[0];
    const std::vector<std::uint16_t>& other = outputs[1];
    // 160 * 80 pixels of four samples are 51200. Both sizes are asserted before the loop indexes
    // the two lists side by side.
    ASSERT_EQ(tiff.size(), 160u * 80 * 4);
    ASSERT_EQ(other.size(), tiff.size());
    int covered = 0;
    for (std::size_t i = 0; i < tiff.size(); i += 4)
    {
        // Where the TIFF's alpha is 0 no image covers the panorama, and the colours there are not
        // compared.
        if (tiff[i + 3] == 0)
            continue;
        ++covered;
        for (std::size_t s = i; s < i + 3; ++s)
        {
            // An 8-bit value becomes 16 bits by repeating its byte, which is a multiplication by
            // 257: 0x1234 keeps 0x12, and 0x12 * 257 is 0x1212.
            const int expected = c.bits == 16 ? tiff[s] : (tiff[s] >> 8) * 257;
            ASSERT_EQ(other[s], expected) << "pixel " << i / 4 << " sample " << s - i;
        }
    }
    // Guards against a pass without evidence: a mostly empty panorama would skip nearly all of its
    // 12800 pixels.
    EXPECT_GT(covered, 1000);
}

// The "[0]" picks the first picture of the PSD, which is the composite. The word becomes part of
// the test's name, so it must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(OutputFormats, FlatWordsFromSixteenBitSources,
                         testing::Values(SixteenBitCase{"PNG", "pano.PNG", 16}, SixteenBitCase{"PSD", "pano.PSD[0]", 16},
                                         SixteenBitCase{"BMP", "pano.BMP", 8}),
                         [](const auto& info) { return std::string(info.param.word); });
}

namespace
{
using namespace weftest;

class ReplacedOutputs : public testing::TestWithParam<replacedoutput::Case>
{
};

// What an output's name holds before the run: a file its user may not write keeps its
// protection, a link keeps naming the output, and the output gets the mode of the file it
// replaces or that of a new file, never the temporary file's.
TEST_P(ReplacedOutputs, RespectWhatTheNameHolds)
{
    const replacedoutput::Case& c = GetParam();
    for (const char* word : {"TIFF", "JPEG"})
    {
        // Made inside the loop, so that the second word does not meet the output, links or modes
        // that the first one left.
        Folder folder;
        // The word is turned into a std::string because comparing two char pointers would compare
        // addresses and not texts.
        const std::string name = word == std::string("TIFF") ? "pano.tif" : "pano.JPG";
        std::filesystem::copy_file(oracle::SourcePath("examples/rowA/IMG_100.jpg"), folder / "IMG_100.jpg");
        WriteFile(folder / "script.txt", std::string("p f2 w160 h80 v100 n\"") + word +
                                             "\"\nm g1 i0\no f0 w1200 h900 v40 y-30 n\"IMG_100.jpg\"\n");
        const std::string program = CopyWeftmakerInto(folder.Path());
        // The run happens inside the callback, which WriteInChild calls for the case at hand. Its
        // text brings back the exit status and the error output together.
        const std::string report = replacedoutput::WriteInChild(c, folder.Path(), name, [&] {
            const oracle::Outcome outcome =
                RunWeftmaker({"-q", "-o", folder / "pano", folder / "script.txt"}, program);
            return std::to_string(outcome.exitCode) + " " + outcome.errorOutput;
        });
        // A replaced output gives "0 " with nothing behind the space, as -q silences progress and
        // no error is shown. Otherwise the run must end with status 1 and exactly one message that
        // names the output.
        if (c.replaced)
            EXPECT_EQ(report, "0 ") << word;
        else
            EXPECT_EQ(report, "1 Could not rename " + folder / name + "\n") << word;
        // What now stands under the name is checked for both results, and a refused output must
        // not leave temporary files behind either.
        replacedoutput::ExpectFileBehind(c, folder.Path(), name);
        EXPECT_TRUE(folder.Leftovers().empty()) << word;
    }
}

INSTANTIATE_TEST_SUITE_P(OutputFormats, ReplacedOutputs, testing::ValuesIn(replacedoutput::kCases),
                         replacedoutput::CaseName);
}
