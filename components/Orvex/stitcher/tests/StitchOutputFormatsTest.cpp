// Every output format of both classes written by the last stages of a stitch, checked by
// programs nobody here wrote and by our own readers.
#include "StitchOutputTestSupport.h"
#include "TorxProjectCodes.h"
#include "TvkOpenEXRFiles.h"

#include <gtest/gtest.h>

using stitchoutput::kHeight;
using stitchoutput::kWidth;
using stitchoutput::OutputStages;

namespace
{
// For each table row, the tests here run the output stages of a stitch and judge the resulting
// files from outside. A test copies the row into the fixture's project, calls Prepare and then
// RunStages, compares the names in a fresh temporary folder with the row, and passes files to
// ExpectToolsAccept, which runs the Check commands on them. ToolMissing is asked first, so nothing
// is stitched when a needed program is not installed. The project keeps its settings from one row
// to the next, so a row must set again whatever an earlier one may have changed.
struct Check
{
    std::vector<std::string> command;
    // Each text is looked for as a substring. An empty list leaves the exit code as the only test,
    // as for djpeg below.
    std::vector<std::string> expected;
};

// Every check's program accepts the file and prints its expected texts (and not absent).
void ExpectToolsAccept(const std::vector<Check>& checks, const std::string& path, const char* absent = nullptr)
{
    for (const Check& check : checks)
    {
        std::vector<std::string> command = check.command;
        // Only an argument that is exactly "{}" is replaced; the braces inside a longer argument
        // would reach the program unchanged.
        std::replace(command.begin(), command.end(), std::string("{}"), path);
        const oracle::Outcome outcome = oracle::Execute(command);
        EXPECT_EQ(outcome.exitCode, 0) << command[0] << ": " << outcome.errorOutput;
        for (const std::string& text : check.expected)
        {
            EXPECT_NE(outcome.output.find(text), std::string::npos) << command[0] << " printed\n" << outcome.output;
        }
        // The absent text is held against the output of each check in the list, so a row that sets
        // it needs checks that all leave it out.
        if (absent)
        {
            EXPECT_EQ(outcome.output.find(absent), std::string::npos) << command[0] << " printed\n" << outcome.output;
        }
    }
}

// Whether a program of the checks is missing, which skips the case with a message.
bool ToolMissing(const char* name, const std::vector<Check>& checks)
{
    for (const Check& check : checks)
        if (!ToolExists(check.command[0]))
        {
            std::cout << name << " skipped: " << check.command[0]
                      << " is not installed (scripts/install-deps.sh installs it)\n";
            return true;
        }
    return false;
}
}

TEST_F(OutputStages, EveryLowDynamicRangeFormatIsReadByOutsideTools)
{
    struct Case
    {
        const char* name;
        int type;
        // In the order the rows show: compression (0 none, 1 PackBits, 2 LZW), depth (0 for 8
        // bits, 1 for 16) and alpha (0 associated, 1 unassociated, 3 none).
        TorxTiffParams tiff;
        // The second value is the depth, as for TIFF; the third is 1 for a flat file and 0 for a
        // layered one.
        TorxPsdParams psd;
        std::set<std::string> files;
        std::vector<Check> checks;
    };
    // The line break in the format gives one line per image in the file, so the layered PSD can be
    // asked for both its 60 x 30 canvas and a 20 x 10 layer.
    const std::vector<std::string> identify{"identify", "-format", "%m %w %h\n", "{}"};
    const std::vector<std::string> tiffinfo{"tiffinfo", "{}"};
    const std::vector<Case> cases = {
        {"JPEG", kOwnTypeJpeg, {}, {}, {"pano.jpg", "pano0000.jpg", "pano0001.jpg"}, {{identify, {"JPEG 60 30"}}}},
        {"TIFF 8-bit PackBits associated",
         kOwnTypeTiff,
         {1, 0, 0},
         {},
         {"pano.tif", "pano0000.tif", "pano0001.tif"},
         {{tiffinfo,
           {"Image Width: 60 Image Length: 30", "Resolution: 300, 300 pixels/inch", "Bits/Sample: 8",
            "Compression Scheme: PackBits", "Extra Samples: 1<assoc-alpha>"}},
          {identify, {"TIFF 60 30"}}}},
        {"TIFF 16-bit LZW unassociated",
         kOwnTypeTiff,
         {2, 1, 1},
         {},
         {"pano.tif", "pano0000.tif", "pano0001.tif"},
         {{tiffinfo, {"Bits/Sample: 16", "Compression Scheme: LZW", "Extra Samples: 1<unassoc-alpha>"}}}},
        {"TIFF 8-bit without alpha",
         kOwnTypeTiff,
         {0, 0, 3},
         {},
         {"pano.tif", "pano0000.tif", "pano0001.tif"},
         {{tiffinfo, {"Compression Scheme: None", "Samples/Pixel: 3"}}}},
        {"PSD flat", kOwnTypePsd, {}, {1, 0, 1}, {"pano.psd", "pano0000.psd", "pano0001.psd"}, {{identify, {"PSD 60 30"}}}},
        {"PSB flat 16-bit", kOwnTypePsb, {}, {0, 1, 1}, {"pano.psb", "pano0000.psb", "pano0001.psb"},
         {{identify, {"PSD 60 30"}}}},
        {"PSD layered", kOwnTypePsd, {}, {1, 0, 0}, {"pano.psd"}, {{identify, {"PSD 60 30", "PSD 20 10"}}}},
        {"QuickTime movie",
         kOwnTypeMov,
         {},
         {},
         {"pano.mov", "pano0000.mov", "pano0001.mov"},
         {{{"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", "{}"}, {"video"}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only this row is passed over; the others still run, and the test can pass without it.
        if (ToolMissing(c.name, c.checks))
            continue;
        TemporaryFolder caseFolder;
        project.ClearImagesAndControlPoints();
        project.outputSettings.outputFileType = c.type;
        project.outputSettings.tiffParams = c.tiff;
        project.outputSettings.psdParams = c.psd;
        // The name ends in .jpg for every type. The expected names show that the stages put the
        // extension of the chosen type in its place.
        project.outputSettings.outputFile = caseFolder.Path("pano.jpg");
        // Mode 2 asks for the blended panorama and the layers: three files for two images, or a
        // single one when a layered document holds them all.
        project.outputLayerMode = 2;
        Prepare(2, {0.0});
        data.projectFile = caseFolder.Path("p.orp");
        RunStages();
        // The sets must be equal, so a leftover temporary file fails the row just as a missing
        // output does.
        EXPECT_EQ(caseFolder.Names(), c.files);
        // The set is sorted and '.' comes before '0', so "pano.tif" precedes "pano0000.tif" and
        // the first name is the panorama, not a layer.
        const std::string primary = caseFolder.Native(*c.files.begin());
        ExpectToolsAccept(c.checks, primary);
        if (c.type == kOwnTypePsb)
        {
            // identify reports PSD for both kinds, so the version is read from the bytes: after
            // the signature comes a big-endian 2, where a plain PSD has 1. The explicit length 6
            // keeps the literal from ending at its zero byte.
            EXPECT_EQ(ReadBytes(primary).substr(0, 6), std::string("8BPS\0\2", 6)) << "the large-document version";
        }
        if (c.type == kOwnTypeJpeg || c.type == kOwnTypeTiff)
        {
            TvkMemBitmap reread;
            // The last four characters of the panorama's path are its extension, which gives
            // "pano0001.jpg" or "pano0001.tif", the second layer. A separate layer file has the
            // size of the whole panorama, not that of its image.
            reread.LoadFromFile(wxString::FromUTF8(caseFolder.Native("pano0001" + primary.substr(primary.size() - 4))),
                                false);
            EXPECT_EQ(reread.GetWidth(), kWidth);
            EXPECT_EQ(reread.GetHeight(), kHeight);
        }
    }
}

TEST_F(OutputStages, EveryHdrFormatIsReadByOutsideTools)
{
    struct Case
    {
        const char* name;
        int format;
        int exrAlpha;
        TorxTiffParams tiff;
        const char* file;
        std::vector<Check> checks;
        // Text that must not appear in the first check's output.
        const char* absent;
    };
    const std::vector<std::string> exrheader{"exrheader", "{}"};
    const std::vector<Case> cases = {
        {"Radiance", kHdrFormatRadiance, 0, {}, "pano_hdr.hdr", {{{"identify", "-format", "%m %w %h", "{}"}, {"HDR 60 30"}}},
         nullptr},
        {"OpenEXR with alpha", 3, 1, {}, "pano_hdr.exr", {{exrheader, {"  A, 16-bit floating-point", "  R, 16-bit"}}},
         nullptr},
        {"OpenEXR noalpha", 3, 0, {}, "pano_hdr.exr", {{exrheader, {"  B, 16-bit floating-point"}}}, "  A, "},
        {"TIFF float", kHdrFormatTiff, 0, {0, 2, 0}, "pano_hdr.tif",
         {{{"tiffinfo", "{}"}, {"Bits/Sample: 32", "Sample Format: IEEE floating point"}}}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (ToolMissing(c.name, c.checks))
            continue;
        TemporaryFolder caseFolder;
        project.ClearImagesAndControlPoints();
        project.hdrSettings.enabled = true;
        project.hdrSettings.method = 0;
        // The merged panorama is the one output asked for, so exactly one file is expected, named
        // with "_hdr" after the stem of outputFile.
        project.hdrSettings.outputHdrBlended = true;
        project.hdrSettings.outputToneMapped = false;
        project.hdrSettings.fileFormat = c.format;
        project.hdrSettings.exrParams.alpha = c.exrAlpha;
        project.hdrSettings.tiffParams = c.tiff;
        project.outputSettings.outputFile = caseFolder.Path("pano.jpg");
        Prepare(2, {0.0});
        data.projectFile = caseFolder.Path("p.orp");
        RunStages();
        EXPECT_EQ(caseFolder.Names(), std::set<std::string>{c.file});
        const std::string path = caseFolder.Native(c.file);
        ExpectToolsAccept(c.checks, path, c.absent);
        TvkMemBitmap reread;
        // OpenEXR has a reader of its own; the Radiance and TIFF files go through the general one.
        if (IsEXRFile(wxString::FromUTF8(path)))
            LoadEXRFile(reread, wxString::FromUTF8(path));
        else
            reread.LoadFromFile(wxString::FromUTF8(path), false);
        EXPECT_EQ(reread.GetWidth(), kWidth);
        EXPECT_EQ(reread.GetHeight(), kHeight);
    }
}

namespace
{
// The start-of-frame marker of a JPEG file (0xC0 baseline, 0xC2 progressive), found by walking
// the segments as a reader does; 0 when the walk finds none.
int FrameMarker(const std::string& bytes)
{
    // Starts past the two-byte start-of-image marker, which has no length field.
    std::size_t at = 2;
    // Four bytes must remain for the marker and its length. The casts matter because a plain char
    // may be signed, and 0xFF would then compare as -1.
    while (at + 4 <= bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF)
    {
        const int marker = static_cast<unsigned char>(bytes[at + 1]);
        // 0xC4, 0xC8 and 0xCC lie in the same range but do not start a frame: they are the Huffman
        // tables, a reserved code and the arithmetic coding conditioning.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
        // The big-endian length counts its own two bytes but not the marker's. A segment at 2 with
        // length 16 is followed by the next marker at 2 + 2 + 16 = 20.
        at += 2 + (static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]));
    }
    return 0;
}
}

// Every JPEG a stitch writes, panorama, layers, planes, tone-mapped and fused results alike,
// is progressive when the project asks for it and baseline otherwise, as ImageMagick and
// libjpeg's own djpeg read it.
TEST_F(OutputStages, EveryJpegFollowsTheProjectsProgressiveChoice)
{
    // djpeg has to decode the whole image to succeed, so its exit code alone catches damaged data
    // that identify might not notice.
    const std::vector<Check> tools = {{{"identify", "-format", "%m\n", "{}"}, {"JPEG"}}, {{"djpeg", "-outfile", "/dev/null", "{}"}, {}}};
    if (ToolMissing("progressive JPEG", tools))
        GTEST_SKIP();
    struct Case
    {
        const char* name;
        bool hdr;
        int method;
        // Without HDR these are the panorama and two layers.
        std::size_t files;
    };
    const std::vector<Case> cases = {
        {"panorama and layers", false, 0, 3},
        // The tone-mapped panorama, two blend planes and two layers.
        {"tone mapping", true, 0, 5},
        {"exposure fusion", true, kFusion, 5},
    };
    for (const Case& c : cases)
        for (const bool progressive : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (progressive ? ", progressive" : ", baseline"));
            TemporaryFolder caseFolder;
            project.ClearImagesAndControlPoints();
            project.outputSettings.outputFileType = kOwnTypeJpeg;
            project.outputSettings.jpegParams = {progressive, 90};
            project.outputSettings.outputFile = caseFolder.Path("pano.jpg");
            project.outputLayerMode = 2;
            project.hdrSettings.enabled = c.hdr;
            project.hdrSettings.method = c.method;
            project.hdrSettings.outputToneMapped = true;
            project.hdrSettings.outputBlendPlanes = project.hdrSettings.outputLayers = true;
            // HDR files would not be JPEG, and the loop below expects every file in the folder to
            // be one.
            project.hdrSettings.outputHdrBlended = project.hdrSettings.outputHdrBlendPlanes = false;
            project.hdrSettings.outputHdrLayers = false;
            // Two different EVs make two groups and so two blend planes; the single 0.0 puts both
            // images in one group.
            Prepare(2, c.hdr ? std::vector<double>{-1.0, 1.0} : std::vector<double>{0.0});
            data.projectFile = caseFolder.Path("p.orp");
            RunStages();
            const std::set<std::string> names = caseFolder.Names();
            EXPECT_EQ(names.size(), c.files);
            for (const std::string& name : names)
            {
                SCOPED_TRACE(name);
                const std::string path = caseFolder.Native(name);
                ExpectToolsAccept(tools, path);
                // The format has no line break, so the output can be compared whole. identify
                // names the interlacing of a progressive file "JPEG" and that of a baseline file
                // "None".
                const oracle::Outcome interlace = oracle::Execute({"identify", "-format", "%[interlace]", path});
                EXPECT_EQ(interlace.output, progressive ? "JPEG" : "None");
                EXPECT_EQ(FrameMarker(ReadBytes(path)), progressive ? 0xC2 : 0xC0);
            }
        }
}
