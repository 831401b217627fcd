// The stamps against a Python oracle written from their rules: every checksum step, every
// stamp word and the image checksum's exposure-correction branch.
#include "CodePoints.h"
#include "FileTestSupport.h"
#include "JsonNumbers.h"
#include "OutsideProgram.h"
#include "TorxBitmapStamps.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace
{
// Computes stamps with the program's functions, writes each one with its inputs as a JSON case,
// and lets a Python script recompute them from the same inputs. The small helpers turn values into
// JSON text, CaseList joins the cases, and the three Add functions fill it: single checksum steps
// first, then source, scaled and thumbnail stamps, then the panorama, image and warped ones. Later
// stamps start from earlier results, as they are chained. A second test needs no Python and
// compares a few results with words worked out by hand.
std::string Number(double value)
{
    // The helper writes lists, so a list of one is made and its first and last characters, the
    // brackets, are cut off.
    const std::string list = oracle::JsonNumbers(std::vector<double>{value});
    return list.substr(1, list.size() - 2);
}

// Escapes just quotes and backslashes and passes other UTF-8 bytes through as they are. A name
// with a control character such as a line break would make the JSON invalid.
std::string Text(const wxString& text)
{
    std::string quoted = "\"";
    for (char ch : std::string(text.utf8_str()))
    {
        if (ch == '"' || ch == '\\')
            quoted += '\\';
        quoted += ch;
    }
    return quoted + "\"";
}

std::string Bool(bool value)
{
    return value ? "true" : "false";
}

// The value must already be JSON text; a string has to come through Text to get its quotes.
std::string Field(const std::string& name, const std::string& value)
{
    return "\"" + name + "\":" + value;
}

// Signed values go through std::to_string first: a plain int of -1 would pick this overload and be
// written as 4294967295.
std::string Field(const std::string& name, std::uint32_t value)
{
    return Field(name, std::to_string(value));
}

// One JSON object per case: its inputs, then the value our code computed.
class CaseList
{
public:
    // The opening bracket comes with the first case and a comma before each later one. The inputs
    // must be at least one complete field, since a comma follows them.
    void Add(const std::string& kind, const std::string& inputs, std::uint32_t value)
    {
        m_Text += (m_Text.empty() ? "[" : ",\n") + std::string("{\"kind\":\"") + kind + "\"," + inputs + "," +
                  Field("value", value) + "}";
    }
    // Closes the array in a copy, so cases can still be added afterwards. At least one case must
    // have been added, or the opening bracket is absent.
    std::string Json() const { return m_Text + "]"; }

private:
    std::string m_Text;
};

TorxPanoramaStampValues Panorama(double hfov, int projection, std::vector<double> curve, std::vector<double> vignetting,
                                 double hdrOffset)
{
    TorxPanoramaStampValues v;
    v.hfov = hfov;
    // Derived from hfov, so 360 gives 144, and a negative zero stays a negative zero.
    v.vfov = hfov / 2.5;
    v.projection = projection;
    v.compressionX = 0.25;
    v.compressionY = -1.5;
    v.cameraCurve = std::move(curve);
    v.vignetting = std::move(vignetting);
    v.whiteBalanceRed = 1.125;
    v.whiteBalanceBlue = 0.875;
    v.exposure = -0.3;
    v.hdrExposureOffset = hdrOffset;
    return v;
}

std::string PanoramaJson(const TorxPanoramaStampValues& v)
{
    // Some keys are shorter than the members, such as wbRed for whiteBalanceRed. They are what the
    // script sees, so renaming a member should leave them alone.
    return Field("panorama", "{" + Field("hfov", Number(v.hfov)) + "," + Field("vfov", Number(v.vfov)) + "," +
                                 Field("projection", std::to_string(v.projection)) + "," +
                                 Field("compressionX", Number(v.compressionX)) + "," +
                                 Field("compressionY", Number(v.compressionY)) + "," +
                                 Field("cameraCurve", oracle::JsonNumbers(v.cameraCurve)) + "," +
                                 Field("vignetting", oracle::JsonNumbers(v.vignetting)) + "," +
                                 Field("wbRed", Number(v.whiteBalanceRed)) + "," +
                                 Field("wbBlue", Number(v.whiteBalanceBlue)) + "," +
                                 Field("exposure", Number(v.exposure)) + "," +
                                 Field("hdrOffset", Number(v.hdrExposureOffset)) + "}");
}

// The double fields all hold different values other than zero, so mixing up two of them changes
// what goes into the checksum.
TorxImageStampValues Image(double yaw, bool evKnown)
{
    TorxImageStampValues v;
    v.yaw = yaw;
    v.pitch = -12.5;
    v.roll = 0.1;
    v.a = 0.01;
    v.b = -0.02;
    v.c = 0.003;
    v.lensType = 3;
    v.hfov = 73.5;
    v.d = 4;
    v.e = -2;
    v.g = 0.001;
    v.t = -0.002;
    v.viewpoint = {1, 2, 3, 4, 5};
    v.crop = {10, -20, 3000, 2000};
    v.exposureValue = 7.25;
    v.exposureValueKnown = evKnown;
    v.whiteBalanceRed = 1.05;
    v.whiteBalanceBlue = 0.95;
    v.exposure = 0.5;
    v.flare = 0.02;
    return v;
}

std::string ImageJson(const TorxImageStampValues& v)
{
    std::string numbers;
    // Spelling out std::pair in the first entry fixes the element type, which lets the others be
    // bare braces.
    for (auto [name, value] : {std::pair{"yaw", v.yaw}, {"pitch", v.pitch}, {"roll", v.roll}, {"a", v.a},
                               {"b", v.b}, {"c", v.c}, {"hfov", v.hfov}, {"d", v.d}, {"e", v.e}, {"g", v.g},
                               {"t", v.t}, {"ev", v.exposureValue}, {"wbRed", v.whiteBalanceRed},
                               {"wbBlue", v.whiteBalanceBlue}, {"exposure", v.exposure}, {"flare", v.flare}})
        numbers += Field(name, Number(value)) + ",";
    return Field("image", "{" + numbers + Field("lensType", std::to_string(v.lensType)) + "," +
                              Field("viewpoint", oracle::JsonNumbers(v.viewpoint)) + "," +
                              Field("crop", oracle::JsonNumbers(std::vector<int>{
                                                v.crop.x, v.crop.y, v.crop.width, v.crop.height})) +
                              "," + Field("evKnown", Bool(v.exposureValueKnown)) + "}");
}

void AddSteps(CaseList& cases)
{
    for (std::uint32_t c : {0u, 1u, 0x00009911u, 0xFFFFFFFFu, 0x80000000u, 0x12345678u})
        for (std::uint32_t word : {0u, 0xFFFFFFFFu, 0x00010203u, 0xDEADBEEFu})
            cases.Add("word", Field("from", c) + "," + Field("word", word), CrcAddWord(c, word));
    // Every tail length after zero, one and two whole groups.
    const std::vector<std::uint8_t> bytes{0x01, 0x02, 0x03, 0xFF, 0x80, 0x7F, 0x00, 0xAA, 0x55, 0x10, 0xFE};
    // The end is inclusive, so the longest run takes all 11 bytes: two groups of four and a tail
    // of three.
    for (std::size_t n = 0; n <= bytes.size(); ++n)
    {
        std::string list = "[";
        for (std::size_t i = 0; i < n; ++i)
            list += (i ? "," : "") + std::to_string(bytes[i]);
        cases.Add("bytes", Field("from", 0x9911u) + "," + Field("bytes", list + "]"), CrcAddBytes(0x9911u, bytes.data(), n));
    }
    // -0.0 equals 0.0 but has other bits, and -2e20 is beyond any 64-bit integer, so neither
    // survives a detour through a comparison or a whole number.
    for (const std::vector<double>& values : {std::vector<double>{}, {1.0}, {-0.0, 1e-300, 3.5, -2e20}})
        cases.Add("doubles", Field("from", 7u) + "," + Field("values", oracle::JsonNumbers(values)),
                  CrcAddDoubles(7u, values));
    // In UTF-16 "a", "ab" and "abc" take 2, 4 and 6 bytes, which gives a tail alone, a whole
    // group, and both. The last name has four characters but six units.
    for (const wxString& name :
         {wxString(), wxString("/photos/IMG_101.JPG"), wxString("a"), wxString("ab"), wxString("abc"),
          FromCodePoints({0x5168, 0x666F, 0x56FE, 0x002E, 0x006A, 0x0070, 0x0067}),
          FromCodePoints({0x1F4F7, 0x002F, 0x20BB7, 0x00E9})})
        cases.Add("string", Field("from", 0u) + "," + Field("text", Text(name)), CrcAddString(0, name));
}

void AddImageStamps(CaseList& cases)
{
    const wxString cjk = FromCodePoints({0x2F, 0x7167, 0x7247, 0x2F, 0x1F304, 0x2E, 0x74, 0x69, 0x66});
    for (const wxString& name : {wxString(), wxString("/shots/IMG_102.JPG"), cjk})
        for (std::int64_t time : {std::int64_t{0}, std::int64_t{13390000000123456}, std::int64_t{-5}})
            for (std::uint32_t generation : {0u, 1u, 0xFFFFFFFFu})
            {
                const std::uint32_t source = SourceStamp(name, time, generation);
                // The time is written as an integer, not through Number: 13390000000123456 is
                // above 2^53, where a double no longer holds every whole number.
                cases.Add("source",
                          Field("name", Text(name)) + "," + Field("time", std::to_string(time)) + "," +
                              Field("generation", generation),
                          source);
                const std::uint32_t scaled = ScaledStamp(source, 500, 375);
                // Starts from the source stamp, and the thumbnail starts from this one, so a
                // changed name, time or generation is carried into both.
                cases.Add("scaled", Field("from", source) + ",\"width\":500,\"height\":375", scaled);
                cases.Add("thumbnail", Field("from", scaled) + ",\"width\":-1,\"height\":80",
                          ThumbnailStamp(scaled, -1, 80));
            }
}

void AddPreviewStamps(CaseList& cases)
{
    // The three panoramas cover empty coefficient lists, filled ones, and a single tiny
    // coefficient next to a negative zero angle.
    for (const TorxPanoramaStampValues& p :
         {Panorama(360, 2, {}, {}, 0), Panorama(120.5, 0, {0.1, -0.2, 0.3}, {1, 0, -0.5, 0.25, 0, 0}, 1.5),
          Panorama(-0.0, 12, {1e-9}, {}, -2)})
    {
        const std::uint32_t panorama = PanoramaChecksum(p);
        cases.Add("panorama", PanoramaJson(p), panorama);
        for (bool uncropped : {false, true})
        {
            // The crop is the same in both rounds, so the flag alone separates the two cases.
            const TorxCropFractions crop{0.125, 0.875, 0.2, 0.7};
            cases.Add("collection",
                      Field("from", panorama) + ",\"width\":600,\"height\":240," + Field("uncropped", Bool(uncropped)) +
                          "," + Field("crop", oracle::JsonNumbers(std::vector{crop.left, crop.right, crop.top, crop.bottom})),
                      CollectionChecksum(panorama, 600, 240, uncropped, crop));
        }
    }
    for (bool evKnown : {false, true})
        for (bool correction : {false, true})
            for (bool hdr : {false, true})
            {
                // Yaw changes along with evKnown; the other two flags vary on an otherwise equal
                // image.
                const TorxImageStampValues image = Image(evKnown ? 33.25 : -170, evKnown);
                const std::uint32_t checksum = ComputeImageChecksum(image, correction, hdr);
                cases.Add("image",
                          ImageJson(image) + "," + Field("exposureCorrection", Bool(correction)) + "," +
                              Field("hdr", Bool(hdr)),
                          checksum);
                const std::uint32_t stored = StoredImageChecksum(checksum, 0xA5A5F00Du);
                cases.Add("stored", Field("from", checksum) + "," + Field("scaled", 0xA5A5F00Du), stored);
                // Takes the stored checksum, not the raw one, so the scaled stamp enters twice:
                // inside that value and as an argument of its own.
                cases.Add("warped", Field("from", 0x0BADCAFEu) + "," + Field("scaled", 0xA5A5F00Du) + "," + Field("image", stored),
                          WarpedStamp(0x0BADCAFEu, 0xA5A5F00Du, stored));
            }
}
}

TEST(BitmapStampOracle, EveryStampMatchesTheRulesRecomputedInPython)
{
    // Without a usable Python the test is skipped, not failed, and then just the hand-worked test
    // below checks the stamps.
    const std::string missing = oracle::PythonModulesMissingReason("json, struct");
    if (!missing.empty())
        GTEST_SKIP() << missing;
    CaseList cases;
    AddSteps(cases);
    AddImageStamps(cases);
    AddPreviewStamps(cases);
    TemporaryFolder folder;
    WriteBytes(folder.Native("cases.json"), cases.Json());
    // The script's exit code is the whole verdict: 0 means that it agreed with the cases.
    EXPECT_EQ(oracle::RunPython({oracle::SourcePath("source/app/collection/tests/oracles/stamp_check.py"), folder.Native("cases.json")}), 0);
}

// Known values the oracle cannot give: a short tail is one big-endian word, and a name's
// stamp counts UTF-16 units, so a non-BMP character weighs two of them.
TEST(BitmapStamps, ShortTailsAndSurrogatesAreTheWordsTheyStandFor)
{
    const std::uint8_t bytes[] = {0x01, 0x02, 0x03};
    EXPECT_EQ(CrcAddBytes(0x9911u, bytes, 3), CrcAddWord(0x9911u, 0x00010203u));
    EXPECT_EQ(CrcAddBytes(0x9911u, bytes, 0), 0x9911u);
    // U+1F4F7 is the surrogate pair D83D DCF7, here with the low byte of each unit first.
    const std::uint8_t units[] = {0x3D, 0xD8, 0xF7, 0xDC};
    // The length, 2 units, goes in before the 4 bytes of text.
    EXPECT_EQ(CrcAddString(5, FromCodePoints({0x1F4F7})), CrcAddBytes(CrcAddInt(5, 2), units, 4));
}
