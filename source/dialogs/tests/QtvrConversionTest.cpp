// The converter without its window: output names, the JPEG size check, the overwrite
// question, face sizes and real conversions checked by outside tools.
#include "ConverterInputs.h"
#include "QTVRTestSupport.h"
#include "ThrownMessage.h"
#include "TorxQtvrConversion.h"
#include "TorxWarnings.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkQTVRConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
// Checks the panorama converter from the outside in. Parameterised tables first pin the functions
// that only compute from settings: output names, size limits and the automatic face size. The
// overwrite tests then swap in a recording warning function, so a question becomes a list entry
// and a preset answer. The last tests run conversions in temporary folders and inspect the results
// with command-line tools, or check that a refused, failed or cancelled conversion leaves no
// partial output. Configure fills the settings for most of these tests, and the expected face
// order front, right, back, left, top, bottom is the one kCubeFaceNames is indexed by.
std::vector<std::string> Utf8(const std::vector<wxString>& names)
{
    std::vector<std::string> result;
    for (const wxString& name : names)
        result.push_back(name.utf8_string());
    return result;
}

// Sets just these four fields and returns the same object, so a call can stand directly as an
// argument. Fields such as qtvr.jpegQuality keep what a test stored before.
TorxQtvrConverterSettings& Configure(TorxQtvrConverterSettings& settings, int kind, int format, bool sameFolder,
                                     const char* outputPath = "")
{
    settings.outputKind = kind;
    settings.faceFormat = format;
    settings.sameFolder = sameFolder;
    settings.outputPath = wxString::FromUTF8(outputPath);
    return settings;
}

// Kinds and formats are raw numbers here: the cases show 0 giving one .mov, 1 one strip image and
// 2 six face files, while formats 0 to 3 give tif, jpg, exr and hdr.
struct NameCase
{
    int kind;
    int format;
    bool sameFolder;
    const char* outputPath;
    const char* input;
    // Compared as a whole vector, so the order of the six faces counts as well as their names.
    std::vector<std::string> expected;
};

class QtvrOutputNames : public testing::TestWithParam<NameCase>
{
};

TEST_P(QtvrOutputNames, FollowTheKindTheFormatAndTheFolderRule)
{
    const NameCase& c = GetParam();
    TorxQtvrConverterSettings settings;
    Configure(settings, c.kind, c.format, c.sameFolder, c.outputPath);
    EXPECT_EQ(Utf8(GetQtvrOutputFileNames(settings, wxString::FromUTF8(c.input))), c.expected);
}

// A chosen path keeps its folder and stem, but its extension gives way to that of the kind and
// format: /o/x.jpg becomes /o/x.mov for a movie. The strip gets ".cubic" only beside the input; a
// chosen /o/x.mov becomes plain /o/x.jpg. Faces insert their name in both situations, as in
// /o/out.front.exr.
INSTANTIATE_TEST_SUITE_P(
    Cases, QtvrOutputNames,
    testing::Values(
        NameCase{0, 0, true, "", "/p/hall.tif", {"/p/hall.mov"}},
        NameCase{0, 3, false, "/o/x.jpg", "/p/hall.tif", {"/o/x.mov"}},
        NameCase{1, 0, true, "", "/p/hall.tif", {"/p/hall.cubic.tif"}},
        NameCase{1, 1, false, "/o/x.mov", "/p/hall.tif", {"/o/x.jpg"}},
        NameCase{2, 0, true, "", "/p/hall.tif",
                 {"/p/hall.front.tif", "/p/hall.right.tif", "/p/hall.back.tif", "/p/hall.left.tif", "/p/hall.top.tif",
                  "/p/hall.bottom.tif"}},
        NameCase{2, 1, true, "", "/p/hall.tif",
                 {"/p/hall.front.jpg", "/p/hall.right.jpg", "/p/hall.back.jpg", "/p/hall.left.jpg", "/p/hall.top.jpg",
                  "/p/hall.bottom.jpg"}},
        NameCase{2, 2, false, "/o/out.tif", "/p/hall.tif",
                 {"/o/out.front.exr", "/o/out.right.exr", "/o/out.back.exr", "/o/out.left.exr", "/o/out.top.exr",
                  "/o/out.bottom.exr"}},
        // A dot in a folder's name is no extension.
        NameCase{0, 0, true, "", "/p.q/hall", {"/p.q/hall.mov"}},
        NameCase{1, 3, true, "", "/p.q/hall", {"/p.q/hall.cubic.hdr"}}));

struct JpegCase
{
    int kind;
    int format;
    bool automatic;
    int faceSize;
    bool refused;
};

class QtvrJpegFaceSize : public testing::TestWithParam<JpegCase>
{
};

// The limit applies to the width of the file, not of the face, so the same face size can pass as a
// separate file and be refused in a strip.
TEST_P(QtvrJpegFaceSize, FixedJpegFacesStayWithinTheLimit)
{
    const JpegCase& c = GetParam();
    TorxQtvrConverterSettings settings;
    Configure(settings, c.kind, c.format, true);
    // The fixed size is stored even when the automatic one is in force, to show that the check
    // then ignores it.
    settings.qtvr.autoCubeFaceSize = c.automatic;
    settings.qtvr.cubeFaceSize = c.faceSize;
    if (c.refused)
        EXPECT_EQ(MessageOf([&] { CheckQtvrJpegFaceSize(settings); }),
                  "Orvex 不能创建 JPEG 文件超过 25000 像素。请选择 TIFF 输出格式代替。");
    else
        EXPECT_NO_THROW(CheckQtvrJpegFaceSize(settings));
}

// A strip is six faces wide: 6 * 4166 = 24996 fits into 25000, 6 * 4167 = 25002 does not. A
// separate face may use the full 25000. TIFF and movie output pass at 30000, and so does an
// automatic size, because GetQtvrFaceSize cuts that one itself instead of refusing it.
INSTANTIATE_TEST_SUITE_P(Cases, QtvrJpegFaceSize,
                         testing::Values(JpegCase{1, 1, false, 4166, false}, JpegCase{1, 1, false, 4167, true},
                                         JpegCase{2, 1, false, 25000, false}, JpegCase{2, 1, false, 25001, true},
                                         JpegCase{1, 0, false, 30000, false}, JpegCase{0, 1, false, 30000, false},
                                         JpegCase{1, 1, true, 30000, false}));

// A narrow accepted field of view makes the natural face larger than any int: files and
// strips still get their limits, the movie, which has none, is refused as too large.
TEST(QtvrFaceSize, NaturalSizesBeyondAnyIntAreCutOrRefused)
{
    TorxQtvrConverterSettings settings;
    // A full turn gives a face of width / pi. Scaled by 360 / 0.001, a width of 100000 asks for
    // about 11.5 thousand million pixels, far above 2147483647, so the limit has to be applied
    // before the value is turned into an int.
    settings.inputHfov = 0.001;
    settings.outputKind = kQtvrOutputMovie;
    EXPECT_EQ(MessageOf([&] { GetQtvrFaceSize(settings, 100000); }), "位图尺寸太大");
    settings.outputKind = kQtvrOutputStrip;
    EXPECT_EQ(GetQtvrFaceSize(settings, 100000), kStripFaceLimit);
    settings.outputKind = kQtvrOutputFaces;
    EXPECT_EQ(GetQtvrFaceSize(settings, 100000), kFaceFileLimit);
}

TEST(QtvrFaceSize, AutomaticSizesAreRoundedAndCutForFiles)
{
    TorxQtvrConverterSettings settings;
    const double width = 100000;
    // A cube face spans 90 degrees, and its edge is width / pi when the full turn is width pixels:
    // 100000 / pi = 31830.99, rounded to 31831.
    const int natural = static_cast<int>(std::lround(width / M_PI));
    // Guards the test itself: unless the natural size exceeds both file limits, the cuts expected
    // below would not be exercised.
    ASSERT_GT(natural, 25000);
    // Indexed by the output kind, so the order must stay movie, strip, faces. The movie has no
    // limit, the strip gets 25000 / 6 rounded down, the separate faces 25000.
    const int expected[3] = {natural, 4166, 25000};
    for (int kind = 0; kind < 3; ++kind)
    {
        settings.outputKind = kind;
        EXPECT_EQ(GetQtvrFaceSize(settings, width), expected[kind]) << kind;
    }
    // The kind is still 2 from the loop. 1200 / pi = 381.97 lies under the limit and is rounded up
    // to 382, not truncated; the conversions of the 1200-pixel panorama below rely on this number.
    EXPECT_EQ(GetQtvrFaceSize(settings, 1200), 382);
    settings.qtvr.autoCubeFaceSize = false;
    settings.qtvr.cubeFaceSize = 30000;
    // A fixed size is returned as it stands, even above the file limit; refusing it is the task of
    // CheckQtvrJpegFaceSize.
    EXPECT_EQ(GetQtvrFaceSize(settings, width), 30000);
}

// Replaces the program-wide warning function during a test and puts the previous one back
// afterwards, so that later tests don't reach this recorder.
class QtvrOverwrite : public testing::Test
{
protected:
    void SetUp() override { m_Previous = SetWarningFunction(&QtvrOverwrite::Record); }
    void TearDown() override { SetWarningFunction(m_Previous); }

    // Called without an object, hence static like the data it uses. The answer true lets the
    // conversion go on; false makes CheckQtvrOverwrite throw TvkAbort.
    static bool Record(const wxString& text)
    {
        s_Asked.push_back(text.utf8_string());
        return s_Answer;
    }

    // Static data outlives a single test, so each test clears the list and sets the answer before
    // its first check.
    static inline std::vector<std::string> s_Asked;
    static inline bool s_Answer = false;
    TorxWarningFunction m_Previous = nullptr;
    TemporaryFolder m_Folder;
};

TEST_F(QtvrOverwrite, AsksOnceForOneOrManyExistingFilesAndCancelAborts)
{
    TorxQtvrConverterSettings settings;
    Configure(settings, kQtvrOutputFaces, kFaceFormatTiff, true);
    // The inputs themselves are not created: the overwrite check is about the twelve output names
    // derived from them.
    const std::vector<wxString> inputs = {m_Folder.Path("a.jpg"), m_Folder.Path("b.jpg")};
    s_Asked.clear();
    s_Answer = false;
    EXPECT_NO_THROW(CheckQtvrOverwrite(settings, inputs));
    EXPECT_TRUE(s_Asked.empty());
    // A folder of an output's name is no file.
    std::filesystem::create_directory(m_Folder.Native("a.front.tif"));
    // With a single existing file the question names it; from the next step on there are three,
    // and one question gives their number instead.
    WriteBytes(m_Folder.Native("b.left.tif"), "x");
    EXPECT_THROW(CheckQtvrOverwrite(settings, inputs), TvkAbort);
    WriteBytes(m_Folder.Native("a.top.tif"), "x");
    WriteBytes(m_Folder.Native("b.bottom.tif"), "x");
    EXPECT_THROW(CheckQtvrOverwrite(settings, inputs), TvkAbort);
    s_Answer = true;
    EXPECT_NO_THROW(CheckQtvrOverwrite(settings, inputs));
    // Three checks found existing files, and each asked once, whatever the number of files: two
    // were answered with false, the last with true. The first check found none and asked nothing.
    ASSERT_EQ(s_Asked.size(), 3u);
    EXPECT_EQ(s_Asked[0], "输出文件:\n" + m_Folder.Native("b.left.tif") + "\n已经存在。要覆写它吗?");
    EXPECT_EQ(s_Asked[1], "3 文件将被覆盖。继续吗?");
}

// One list of inputs and the output it collides on. File names are relative to the temporary
// folder, which is known only at run time.
struct ClashCase
{
    const char* name;
    int kind;
    bool sameFolder;
    const char* outputPath;  // in the folder; empty for none
    std::vector<const char*> inputs;
    const char* clash;       // the output named by the refusal; empty when the conversion may go on
    bool inputClash;         // the output is one of the inputs
};

// WithParamInterface adds just the parameter. TestWithParam would bring in testing::Test a second
// time beside the one inherited through QtvrOverwrite.
class QtvrOutputClash : public QtvrOverwrite, public testing::WithParamInterface<ClashCase>
{
};

// One conversion must not write an output twice, nor over one of its own inputs: the earlier
// result, or the input still to be read, would be lost without a question or against its answer.
TEST_P(QtvrOutputClash, IsRefusedBeforeAnythingIsAsked)
{
    const ClashCase& c = GetParam();
    TorxQtvrConverterSettings settings;
    // Configure copies the text into a wxString within this statement, so the pointer need not
    // stay valid any longer.
    Configure(settings, c.kind, kFaceFormatTiff, c.sameFolder,
              *c.outputPath ? m_Folder.Native(c.outputPath).c_str() : "");
    std::vector<wxString> inputs;
    for (const char* input : c.inputs)
    {
        // The inputs really exist, so an output that falls on one of them would also qualify for
        // the ordinary overwrite question. The test shows that the refusal comes first.
        WriteBytes(m_Folder.Native(input), "x");
        inputs.push_back(m_Folder.Path(input));
    }
    s_Asked.clear();
    // With the answer true, a check that only asked would go through without a message and fail
    // the comparison below.
    s_Answer = true;
    const std::string clash = m_Folder.Native(c.clash);
    // An empty string stands for a check that throws nothing. The two refusals have different
    // texts because the remedy differs: choose another output, or remove one of the inputs.
    const std::string expected =
        !*c.clash     ? ""
        : c.inputClash ? "输出文件:\n" + clash + "\n是一个源文件；转换将覆写它。请选择不同的输出文件。"
                       : "两个源文件将被转换到同一个输出文件:\n" + clash + "\n请移除其中一个源文件。";
    EXPECT_EQ(MessageOf([&] { CheckQtvrOverwrite(settings, inputs); }), expected);
    if (*c.clash)
    {
        EXPECT_TRUE(s_Asked.empty());
    }
}

// a.tif and a.jpg share the stem and so the movie a.mov, while the same file listed twice is no
// clash. In the strip and face cases the first input's output is the second input, which has yet
// to be read. The last argument turns the case names into test names, so they must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, QtvrOutputClash,
    testing::Values(ClashCase{"TwoInputsOneMovie", kQtvrOutputMovie, true, "", {"a.tif", "a.jpg"}, "a.mov", false},
                    ClashCase{"OneInputListedTwice", kQtvrOutputMovie, true, "", {"a.tif", "a.tif"}, "", false},
                    ClashCase{"StripOverTheNextInput", kQtvrOutputStrip, true, "", {"a.tif", "a.cubic.tif"},
                              "a.cubic.tif", true},
                    ClashCase{"FaceOverTheNextInput", kQtvrOutputFaces, true, "", {"a.tif", "a.left.tif"},
                              "a.left.tif", true},
                    ClashCase{"ChosenPathIsTheInput", kQtvrOutputStrip, false, "a.tif", {"a.tif"}, "a.tif", true},
                    ClashCase{"ChosenPathBesideTheInput", kQtvrOutputStrip, false, "b.tif", {"a.tif"}, "", false}),
    [](const testing::TestParamInfo<ClashCase>& info) { return std::string(info.param.name); });

// Conversions of the reference panorama at 1200 x 600.
class QtvrConvert : public testing::Test
{
protected:
    void SetUp() override
    {
        ORVEX_REQUIRE_TOOLS("convert", "identify", "compare", "tiffinfo", "exrheader", "ffprobe");
        // The exclamation mark makes ImageMagick take the size exactly, whatever the proportions
        // of the source. A width of 1200 gives the automatic face size of 382.
        m_Input = MakeReferenceCopy(m_Folder, "hall.jpg", "1200x600!");
    }

    // A face size of 0 selects the automatic one. Both size fields are written on every call, so a
    // fixed size from an earlier call can't leak into the next; the JPEG quality is left alone.
    TorxQtvrConverterSettings& Faces(int kind, int format, int faceSize = 0)
    {
        Configure(m_Settings, kind, format, true);
        m_Settings.qtvr.autoCubeFaceSize = faceSize == 0;
        m_Settings.qtvr.cubeFaceSize = faceSize;
        return m_Settings;
    }

    // Builds the name the converter should have used, such as hall.front.tif for face 0, with f as
    // an index from 0 to 5.
    std::string Face(const std::string& stem, int f, const char* extension) const
    {
        return m_Folder.Native(stem + "." + kCubeFaceNames[f] + "." + extension);
    }

    TemporaryFolder m_Folder;
    std::string m_Input;
    TorxQtvrConverterSettings m_Settings;
};

TEST_F(QtvrConvert, MovieWalksWithTheWindowAndTheAutomaticFaceSize)
{
    m_Settings.qtvr.jpegQuality = 60;
    // The output kind is not set here, so this also covers the default, which must be the movie.
    ConvertQtvrInputs(nullptr, m_Settings, {wxString::FromUTF8(m_Input)});
    const std::string movie = m_Folder.Native("hall.mov");
    int tileSize = 0, tilesPerSide = 0, adjusted = 0;
    // Takes the expected tiling from the converter's own grid function for a face of 382, so the
    // test follows a change of the tiling rule but still catches a movie that disagrees with it.
    CubeTileGrid(382, tileSize, tilesPerSide, adjusted);
    // Track sizes are stored as 16.16 fixed-point numbers, hence the shift by 16. Each of the six
    // faces is cut into tilesPerSide * tilesPerSide tiles, and the cufa list needs one entry for
    // each.
    EXPECT_EQ(qtvrtest::Walk(movie, "[w['tracks'][0]['width'] >> 16, w['tracks'][0]['height'] >> 16, "
                                    "w['tracks'][2]['width'] >> 16, len(w['cufa'])]"),
              "[800,600," + std::to_string(tileSize) + "," + std::to_string(6 * tilesPerSide * tilesPerSide) + "]");
    const std::string probe = ToolOutput({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height",
                                          "-of", "csv=p=0", movie});
    // A second opinion from an independent reader: the tiles must be JPEG frames of exactly the
    // tile size.
    EXPECT_NE(probe.find("mjpeg," + std::to_string(tileSize) + "," + std::to_string(tileSize)), std::string::npos)
        << probe;
}

TEST_F(QtvrConvert, StripRegionsEqualTheSeparateFacesWhichEqualTheRenderer)
{
    ConvertQtvrInputs(nullptr, Faces(kQtvrOutputStrip, kFaceFormatTiff), {wxString::FromUTF8(m_Input)});
    // Both runs write to the same folder without touching each other's files, since the strip is
    // hall.cubic.tif and the faces carry their own names.
    ConvertQtvrInputs(nullptr, Faces(kQtvrOutputFaces, kFaceFormatTiff), {wxString::FromUTF8(m_Input)});
    // The automatic size, 1200 / pi rounded. The strip is therefore 6 * 382 = 2292 pixels wide and
    // 382 high.
    const int a = 382;
    const std::string strip = m_Folder.Native("hall.cubic.tif");
    EXPECT_EQ(ToolOutput({"identify", "-format", "%w %h", strip}), std::to_string(6 * a) + " " + std::to_string(a));
    TvkMemBitmap panorama;
    panorama.LoadFromFile(wxString::FromUTF8(m_Input), false);
    for (int f = 0; f < 6; ++f)
    {
        SCOPED_TRACE(kCubeFaceNames[f]);
        const std::string face = Face("hall", f, "tif");
        // ImageMagick's notation for reading a part of an image: face 2 is "[382x382+764+0]". It
        // also pins the order of the faces from left to right in the strip.
        const std::string crop = strip + "[" + std::to_string(a) + "x" + std::to_string(a) + "+" +
                                 std::to_string(f * a) + "+0]";
        const oracle::Outcome compared =
            oracle::Execute({oracle::FindOnPath("compare"), "-metric", "AE", crop, face, "null:"});
        // The AE metric is the number of differing pixels, which compare prints on its error
        // output; "0" means the region and the face are identical.
        EXPECT_EQ(compared.errorOutput, "0");
        TvkMemBitmap written, rendered;
        written.LoadFromFile(wxString::FromUTF8(face), false);
        RenderCubeFace(nullptr, panorama, rendered, f, vkwpEquirectangular, 360, a);
        // The rows below are compared as raw bytes, which means something only when both bitmaps
        // have the same format.
        ASSERT_EQ(written.GetPixelFormat(), rendered.GetPixelFormat());
        written.BeginRead();
        rendered.BeginRead();
        int differing = 0;
        // Counts the differing rows instead of stopping at the first, so a failure shows how much
        // of the face is wrong. A row has 382 pixels of three one-byte channels.
        for (int y = 0; y < a; ++y)
            differing += std::memcmp(written.GetLine(y), rendered.GetLine(y), a * 3) != 0;
        rendered.EndRead();
        written.EndRead();
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(QtvrConvert, FacesTakeTheFormatsOfTheirWriters)
{
    // Three sources that differ in what a writer has to decide: 16-bit integers, 32-bit floats
    // without alpha, and 8-bit with an alpha channel, which PNG colour type 6 forces.
    const std::string deep = MakeReferenceCopy(m_Folder, "deep.tif", "240x120!", {"-depth", "16"});
    const std::string real = MakeReferenceCopy(m_Folder, "real.tif", "240x120!",
                                               {"-define", "quantum:format=floating-point", "-depth", "32", "-compress", "zip"});
    const std::string clear = MakeReferenceCopy(m_Folder, "clear.png", "240x120!", {"-alpha", "set", "-define", "png:color-type=6"});
    ConvertQtvrInputs(nullptr, Faces(kQtvrOutputFaces, kFaceFormatTiff, 48), {wxString::FromUTF8(deep)});
    // TIFF keeps the depth of the source instead of reducing it to 8 bits.
    EXPECT_NE(ToolOutput({"tiffinfo", Face("deep", 2, "tif")}).find("Bits/Sample: 16"), std::string::npos);
    m_Settings.qtvr.jpegQuality = 83;
    ConvertQtvrInputs(nullptr, Faces(kQtvrOutputFaces, kFaceFormatJpeg, 48), {wxString::FromUTF8(clear)});
    // JPEG has no alpha, so the channel must be gone from the result, and the quality must be the
    // 83 from the settings.
    EXPECT_EQ(ToolOutput({"identify", "-format", "%Q %[channels] %z", Face("clear", 0, "jpg")}), "83 srgb 8");
    ConvertQtvrInputs(nullptr, Faces(kQtvrOutputFaces, kFaceFormatExr, 48),
                      {wxString::FromUTF8(real), wxString::FromUTF8(clear)});
    const std::string plain = ToolOutput({"exrheader", Face("real", 4, "exr")});
    const std::string alpha = ToolOutput({"exrheader", Face("clear", 4, "exr")});
    // exrheader lists a channel as its letter, a comma and its type. Alpha is written only for the
    // source that has it, and the 32-bit floats are stored as 16-bit ones.
    EXPECT_EQ(plain.find("A, "), std::string::npos) << plain;
    EXPECT_NE(alpha.find("A, "), std::string::npos) << alpha;
    EXPECT_NE(plain.find("R, 16-bit floating-point"), std::string::npos) << plain;
    ConvertQtvrInputs(nullptr, Faces(kQtvrOutputStrip, kFaceFormatHdr, 48), {wxString::FromUTF8(real)});
    // Six faces of 48 side by side: 6 * 48 = 288.
    EXPECT_EQ(ToolOutput({"identify", "-format", "%m %w %h", m_Folder.Native("real.cubic.hdr")}), "HDR 288 48");
}

// Six faces of the largest fixed sizes are wider than any bitmap: the strip is refused as too
// large, never made with a wrapped width, and nothing is written.
TEST(QtvrStrip, SixFacesBeyondTheLargestWidthAreRefusedAsTooLarge)
{
    TemporaryFolder folder;
    TorxQtvrConverterSettings settings;
    Configure(settings, kQtvrOutputStrip, kFaceFormatTiff, true);
    TvkMemBitmap panorama;
    // A tiny panorama is enough, because the refusal must come from the face size before anything
    // is rendered.
    panorama.SetSizeAndFormat(8, 4, 3, vkpf8BitInt, false);
    // In 32 bits 6 * 400000000 would wrap to -1894967296 and 6 * 2147483647 to -6, so the width
    // has to be checked in a wider type.
    for (const int faceSize : {400000000, 2147483647})
    {
        EXPECT_EQ(MessageOf([&] { ConvertToCubeFaces(nullptr, settings, panorama, faceSize, folder.Path("a.tif")); }),
                  "位图尺寸太大")
            << faceSize;
    }
    EXPECT_TRUE(folder.Names().empty());
}

// A face that cannot be written stops the input's six files: the faces already written for it
// go again, so no half set of new faces, perhaps beside older ones, is left looking complete.
TEST(QtvrFaces, AFaceThatCannotBeWrittenLeavesNoFaceOfItsInput)
{
    TemporaryFolder folder;
    TorxQtvrConverterSettings settings;
    Configure(settings, kQtvrOutputFaces, kFaceFormatTiff, true);
    TvkMemBitmap panorama;
    panorama.SetSizeAndFormat(16, 8, 3, vkpf8BitInt, false);
    panorama.FillColour(0x336699);
    // A folder with the name of the fifth face blocks that file after front, right, back and left
    // have been written, so there is something to take back.
    std::filesystem::create_directory(folder.Native("a.top.tif"));
    EXPECT_THROW(ConvertToCubeFaces(nullptr, settings, panorama, 8, folder.Path("a.tif")), TvkException);
    // The blocking folder must survive the clean-up: only files this conversion wrote may be
    // removed.
    EXPECT_EQ(folder.Names(), std::set<std::string>{"a.top.tif"});
}

TEST_F(QtvrConvert, CancelDuringTheSecondInputKeepsTheFirstOnly)
{
    const std::string second = MakeReferenceCopy(m_Folder, "second.jpg", "240x120!");
    TvkMultiLevelProgress progress;
    progress.SetPumpMessages(false);
    // The callback captures nothing and gets the progress object back through its target pointer.
    // It aborts as soon as the text announces the second of two images, when the first is
    // complete.
    progress.SetTextCallback(
        [](void* target, TvkMultiLevelProgress*, const wxString* text, int) {
            if (*text == wxString::FromUTF8("转换图像 2 / 2..."))
                static_cast<TvkMultiLevelProgress*>(target)->Abort();
        },
        &progress);
    const std::string first = MakeReferenceCopy(m_Folder, "first.jpg", "240x120!");
    // The order of the list decides which input is cut off; the order in which the two copies were
    // made doesn't matter.
    EXPECT_THROW(ConvertQtvrInputs(&progress, Faces(kQtvrOutputFaces, kFaceFormatTiff, 32),
                                   {wxString::FromUTF8(first), wxString::FromUTF8(second)}),
                 TvkAbort);
    for (int f = 0; f < 6; ++f)
    {
        EXPECT_TRUE(std::filesystem::exists(Face("first", f, "tif"))) << f;
        EXPECT_FALSE(std::filesystem::exists(Face("second", f, "tif"))) << f;
    }
    // Nothing of the second input is left, not even a partial file.
    for (const std::string& name : m_Folder.Names())
    {
        // Names that don't begin with "second." are of no interest here; among those that do, only
        // the source image may remain.
        EXPECT_TRUE(name.rfind("second.", 0) != 0 || name == "second.jpg") << name;
    }
}
}
