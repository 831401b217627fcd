// What the last stages of a stitch write for each HDR and layer setting: the files and
// layers, their captions and visibility, the 16-bit form of HDR data, the movie's view
// limits, and what a cancel at any abort check leaves behind.
#include "BitmapTestSupport.h"
#include "QTVRTestSupport.h"
#include "StitchOutputTestSupport.h"
#include "TorxProjectCodes.h"
#include "TvkOpenEXRFiles.h"
#include "TvkMultiLevelProgress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>

using stitchoutput::kHeight;
using stitchoutput::kWidth;
using stitchoutput::OutputStages;

namespace
{
// The layers of a Photoshop file as psd-tools sees them, one line each: the name (read as
// CP936) and whether its user mask shows the layer ("shown", "hidden" or "no mask").
std::string PsdLayers(const std::string& path)
{
    const std::optional<std::string> out = oracle::RunPython(
        "import sys\n"
        "from psd_tools import PSDImage\n"
        "psd = PSDImage.open(sys.stdin.read(), encoding='cp936')\n"
        "for layer in psd:\n"
        "    mask = layer.mask\n"
        "    state = 'no mask' if mask is None else ('shown' if max(mask.topil(real=False).getdata()) else 'hidden')\n"
        "    print(layer.name + ': ' + state)\n",
        path);
    return out.value_or("psd-tools failed");
}
}

TEST_F(OutputStages, LayeredPhotoshopFilesShowTheBlendedPanoramaAboveHiddenLayers)
{
    if (!oracle::PythonModulesMissingReason("psd_tools").empty())
        GTEST_SKIP() << oracle::PythonModulesMissingReason("psd_tools");
    struct Case
    {
        const char* name;
        bool hdr;
        int layerMode;
        std::vector<double> evs;
        std::string layers;
    };
    const std::vector<Case> cases = {
        {"layers only", false, 1, {0.0}, "图像 0: shown\n图像 1: shown\n"},
        {"layers and blended panorama", false, 2, {0.0}, "混合全景图: shown\n图像 0: hidden\n图像 1: hidden\n"},
        // Names carry the negated EV of the group; the fused panorama shows above the rest.
        {"fusion with planes and layers", true, 0, {-1.0, 0.0},
         "曝光融合: shown\n混合平面 (EV +1.00): hidden\n混合平面 (EV 0): hidden\n图像 0 (EV +1.00): hidden\n"
         "图像 1 (EV 0): hidden\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder caseFolder;
        project.ClearImagesAndControlPoints();
        project.outputSettings.outputFileType = kOwnTypePsd;
        project.outputSettings.psdParams = {1, 0, 0};
        project.outputSettings.outputFile = caseFolder.Path("pano.psd");
        project.outputLayerMode = c.layerMode;
        project.hdrSettings.enabled = c.hdr;
        project.hdrSettings.method = kFusion;
        // Fusion never writes HDR data, whatever these say.
        project.hdrSettings.outputHdrBlended = project.hdrSettings.outputHdrLayers = true;
        project.hdrSettings.outputHdrBlendPlanes = true;
        project.hdrSettings.outputBlendPlanes = project.hdrSettings.outputLayers = true;
        project.hdrSettings.outputToneMapped = true;
        Prepare(2, c.evs);
        data.projectFile = caseFolder.Path("p.orp");
        RunStages();
        EXPECT_EQ(caseFolder.Names(), std::set<std::string>{"pano.psd"});
        EXPECT_EQ(PsdLayers(caseFolder.Native("pano.psd")), c.layers);
    }
}

TEST_F(OutputStages, FusionMakesPlanesForTheFuserButWritesOnlyWhatIsAskedFor)
{
    project.hdrSettings.enabled = true;
    project.hdrSettings.method = kFusion;
    project.hdrSettings.outputHdrBlended = project.hdrSettings.outputHdrLayers = true;
    project.hdrSettings.outputBlendPlanes = false;
    project.hdrSettings.outputToneMapped = true;
    project.outputSettings.outputFileType = kOwnTypeTiff;
    Prepare(3, {-1.0, 0.0, 1.0});
    RunStages();
    EXPECT_EQ(Files(), std::set<std::string>{"pano.tif"});
    for (const TvkMemBitmap& plane : data.ldrPlanes)
        EXPECT_TRUE(plane.IsEmpty());
}

TEST_F(OutputStages, SixteenBitHdrDataIsScaledToTheBrightestGroupAndGammaEncoded)
{
    if (!oracle::NumpyMissingReason().empty())
        GTEST_SKIP() << oracle::NumpyMissingReason();
    if (!ToolExists("convert"))
        GTEST_SKIP() << "convert is not installed (scripts/install-deps.sh installs imagemagick)";
    project.hdrSettings.enabled = true;
    project.hdrSettings.method = 0;
    project.hdrSettings.outputHdrBlended = false;
    project.hdrSettings.outputToneMapped = false;
    project.hdrSettings.outputHdrLayers = true;
    project.hdrSettings.fileFormat = kHdrFormatTiff;
    project.hdrSettings.tiffParams = {0, 1, 0};
    Prepare(2, {-1.0, 1.0});
    RunStages();
    EXPECT_EQ(Files(), (std::set<std::string>{"pano_layer_0.tif", "pano_layer_1.tif"}));
    // Layer i holds grey 0.2 + 0.1 i; the largest EV is 1, so the scale is 1/2.
    for (int i = 0; i < 2; ++i)
    {
        const std::optional<std::string> verdict = oracle::RunPython(
            "import subprocess, sys\n"
            "import numpy as np\n"
            "path, i = sys.stdin.read().split()\n"
            "i = int(i)\n"
            "raw = subprocess.run(['convert', path, '-depth', '16', 'rgba:-'], capture_output=True, check=True).stdout\n"
            "img = np.frombuffer(raw, dtype='<u2').reshape(30, 60, 4).astype(float) / 65535\n"
            "want = ((0.2 + 0.1 * i) / 2) ** (1 / 2.2)\n"
            "inside = img[5:15, 10 * i:10 * i + 20, :3]\n"
            "print('ok' if np.allclose(inside, want, atol=2e-3) and np.all(img[:5, :, 3] == 0) else\n"
            "      'got %f want %f' % (inside.mean(), want))\n",
            Native("pano_layer_" + std::to_string(i) + ".tif") + " " + std::to_string(i));
        EXPECT_EQ(verdict.value_or("python failed"), "ok\n") << "layer " << i;
    }
}

TEST_F(OutputStages, AMovieCarriesTheProjectsViewLimits)
{
    project.outputSettings.outputFileType = kOwnTypeMov;
    project.outputSettings.outputFile = folder.Path("pano.mov");
    project.outputSettings.qtvrParams.minTilt = -45;
    project.outputSettings.qtvrParams.maxTilt = 45;
    Prepare(1, {0.0});
    RunStages();
    ASSERT_EQ(Files(), std::set<std::string>{"pano.mov"});
    EXPECT_EQ(qtvrtest::Walk(Native("pano.mov"), "[round(v, 3) for v in w['cuvw'][2:4]]"), "[-45.0,45.0]");
}

TEST(BuildOutputExifData, KeepsWhatTheImagesAgreeOnAndAveragesPositionsOnTheCircle)
{
    struct Image
    {
        double exposureTime, aperture, iso;
        std::int64_t captureTime;
        int colorSpace;
        bool hasLongitude;
        double longitude;
    };
    struct Case
    {
        const char* name;
        std::vector<Image> images;
        double exposureTime, aperture, iso;
        std::int64_t captureTime;
        int colorSpace;
        bool longitudeValid;
        double longitude;
    };
    const std::vector<Case> cases = {
        {"all agree", {{0.01, 8, 100, 5000, 1, true, 10}, {0.01, 8, 100, 4000, 1, true, 20}},
         0.01, 8, 100, 4000, 1, true, 15},
        {"exposure differs", {{0.01, 8, 100, 5000, 1, false, 0}, {0.02, 8, 100, -1, 1, false, 0}},
         -1, 8, 100, 5000, 1, false, 0},
        {"unknown everywhere", {{-1, -1, -1, -1, -1, false, 0}, {-1, -1, -1, -1, -1, false, 0}},
         -1, -1, -1, -1, -1, false, 0},
        {"across the date line", {{0.01, 4, 200, 7, 1, true, 179}, {0.01, 4, 200, 7, 65535, true, -179}},
         0.01, 4, 200, 7, -1, true, 180},
        {"one image with a position", {{0.01, 4, 200, 7, 1, false, 0}, {0.01, 4, 200, 7, 1, true, -170}},
         0.01, 4, 200, 7, 1, true, -170},
        // Dates before 1970 are negative; only -1 means none.
        {"a scan of 1965", {{0.01, 4, 200, 1388534400000, 1, false, 0}, {0.01, 4, 200, -141436800000, 1, false, 0}},
         0.01, 4, 200, -141436800000, 1, false, 0},
        // A project file may hold any number: 2^60 turns round the circle are angle 0, and
        // must not be unwound one turn at a time.
        {"a longitude wound far round", {{0.01, 4, 200, 7, 1, true, 10}, {0.01, 4, 200, 7, 1, true, 0x1p60 * 360}},
         0.01, 4, 200, 7, 1, true, 5},
    };
    for (const Case& c : cases)
    {
        TorxProject project(false);
        AddImages(project, static_cast<int>(c.images.size()));
        std::vector<int> indices;
        for (std::size_t i = 0; i < c.images.size(); ++i)
        {
            TorxImageMetadata& m = project.images[i]->metadata;
            const Image& image = c.images[i];
            m.exposureTime = image.exposureTime;
            m.aperture = image.aperture;
            m.iso = image.iso;
            m.captureTime = image.captureTime;
            m.colorSpace = image.colorSpace;
            m.gpsLongitudeValid = image.hasLongitude;
            m.gpsLongitude = image.longitude;
            indices.push_back(static_cast<int>(i));
        }
        TvkExifSaveInfo exif;
        BuildOutputExifData(project, exif, indices);
        EXPECT_EQ(exif.exposureTime, c.exposureTime) << c.name;
        EXPECT_EQ(exif.fNumber, c.aperture) << c.name;
        EXPECT_EQ(exif.iso, c.iso) << c.name;
        EXPECT_EQ(exif.captureTime, c.captureTime) << c.name;
        EXPECT_EQ(exif.digitizedTime, c.captureTime) << c.name;
        EXPECT_EQ(exif.colorSpace, c.colorSpace) << c.name;
        EXPECT_EQ(exif.longitudeValid, c.longitudeValid) << c.name;
        EXPECT_NEAR(exif.longitude, c.longitude, 1e-9) << c.name;
        EXPECT_FALSE(exif.latitudeValid) << c.name;
    }
}

// Other programs read the panorama's camera data: exiftool finds every common value and
// the focal lengths in their standard formats, without a warning, and libtiff reads them
// from a TIFF without calling their types wrong.
TEST_F(OutputStages, ExiftoolAndTiffinfoReadTheCommonCameraDataOfAPanorama)
{
    ORVEX_REQUIRE_TOOLS("exiftool", "tiffinfo");
    // A rectilinear panorama of 90 degrees, 60 x 30: the 36 x 24 frame's diagonal at 2:1 is
    // 38.70 mm wide, so the 35 mm-equivalent focal length is 19.35 mm.
    project.outputSettings.projection = 0;
    project.outputSettings.hfov = 90;
    project.outputSettings.vfov = 50;
    for (const auto& [type, name] : {std::pair{kOwnTypeJpeg, "pano.jpg"}, {kOwnTypeTiff, "pano.tif"}})
    {
        SCOPED_TRACE(name);
        for (const std::string& file : Files())
            std::filesystem::remove(Native(file));
        project.ClearImagesAndControlPoints();
        project.outputSettings.outputFileType = type;
        project.outputSettings.outputFile = folder.Path(name);
        Prepare(2, {0.0});
        const std::int64_t may2026 = 1779624000000; // 2026-05-24 12:00:00
        for (int i = 0; i < 2; ++i)
        {
            TorxImageMetadata& m = project.images[i]->metadata;
            m.exposureTime = 0.004;
            m.aperture = 5.6;
            m.iso = i == 0 ? 100 : 200;
            m.captureTime = may2026 - i * 3600000;
            m.gpsLongitudeValid = m.gpsLatitudeValid = true;
            m.gpsLongitude = i == 0 ? 179 : -179;
            m.gpsLatitude = 40;
        }
        RunStages();
        ASSERT_EQ(Files(), std::set<std::string>{name});
        const std::string tags = Tool({"exiftool", "-n", "-s", "-ExposureTime", "-FNumber", "-ISO", "-DateTimeOriginal",
                                       "-GPSLongitude", "-GPSLatitude", "-FocalLength", "-FocalLengthIn35mmFormat", "{}"},
                                      name);
        // The number after "Tag : ", NaN when the tag is missing.
        auto number = [&](const std::string& tag) {
            const std::size_t at = tags.find(tag + " ");
            return at == std::string::npos ? std::nan("") : std::atof(tags.c_str() + tags.find(':', at) + 1);
        };
        EXPECT_NEAR(number("ExposureTime"), 0.004, 1e-9) << tags;
        EXPECT_NEAR(number("FNumber"), 5.6, 1e-6) << tags;
        EXPECT_EQ(tags.find("ISO"), std::string::npos) << tags;
        EXPECT_NE(tags.find("DateTimeOriginal                : 2026:05:24 11:00:00"), std::string::npos) << tags;
        EXPECT_NEAR(number("GPSLongitude"), 180, 1e-6) << tags;
        EXPECT_NEAR(number("GPSLatitude"), 40, 1e-6) << tags;
        EXPECT_NEAR(number("FocalLength"), 19.35, 0.01) << tags;
        EXPECT_EQ(number("FocalLengthIn35mmFormat"), 19) << tags;
        // The formats as written: FocalLength a RATIONAL (rational64u), the 35 mm one a SHORT (int16u).
        const std::string verbose = Tool({"exiftool", "-v2", "{}"}, name);
        EXPECT_NE(verbose.find("Tag 0x920a (8 bytes, rational64u[1])"), std::string::npos) << verbose;
        EXPECT_NE(verbose.find("Tag 0xa405 (2 bytes, int16u[1])"), std::string::npos) << verbose;
        // exiftool's validation finds nothing wrong with them (values at odd offsets are the
        // writer's layout, allowed by TIFF, and warned of for every tag alike).
        std::istringstream warnings(oracle::Execute({"exiftool", "-validate", "-warning", "-a", Native(name)}).output);
        for (std::string line; std::getline(warnings, line);)
            EXPECT_TRUE(line.find("FocalLength") == std::string::npos || line.find("Odd offset") != std::string::npos)
                << line;
        if (type == kOwnTypeTiff)
        {
            const oracle::Outcome tiffinfo = oracle::Execute({"tiffinfo", Native(name)});
            EXPECT_EQ(tiffinfo.exitCode, 0);
            EXPECT_EQ(tiffinfo.errorOutput.find("Wrong data type"), std::string::npos) << tiffinfo.errorOutput;
        }
    }
}

namespace
{
// Cancels at its k-th abort check (every StepTo checks too).
class CancelAtCheck : public TvkMultiLevelProgress
{
public:
    explicit CancelAtCheck(int check) : m_Remaining(check) { SetPumpMessages(false); }

    void CheckAbort(bool force) override
    {
        if (--m_Remaining == 0)
            throw TvkAbort();
        TvkMultiLevelProgress::CheckAbort(force);
    }

private:
    int m_Remaining;
};

// Expects the file a cancelled stitch left under its final name to be whole: the images are
// read back by our own readers, the documents and the movie walked by the oracles, which
// check every length against the bytes there. A content seen before is not walked again.
void ExpectWholeFile(const std::string& path, std::set<std::string>& seen)
{
    if (!seen.insert(qtvrtest::Md5(ReadBytes(path))).second)
        return;
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".psd" || extension == ".psb")
    {
        const oracle::Outcome walk = oracle::Execute(
            {oracle::PythonPath(), oracle::SourcePath("components/membitmap/files/tests/oracles/psd_structure.py"), path});
        EXPECT_EQ(walk.exitCode, 0) << path << ": " << walk.output;
        return;
    }
    if (extension == ".mov")
    {
        EXPECT_EQ(qtvrtest::Walk(path, "len(w['tracks']) > 0"), "true") << path;
        return;
    }
    TvkMemBitmap reread;
    if (extension == ".exr")
        EXPECT_NO_THROW(LoadEXRFile(reread, wxString::FromUTF8(path))) << path;
    else
        EXPECT_NO_THROW(reread.LoadFromFile(wxString::FromUTF8(path), false)) << path;
    EXPECT_EQ(reread.GetWidth(), kWidth) << path;
}
}

TEST_F(OutputStages, ACancelAtAnyCheckLeavesOnlyCompleteFilesUnderTheirNames)
{
    struct Case
    {
        const char* name;
        int ownType;
        int hdrFormat;
        bool hdrPlanes;
        bool ldrLayers;
        std::set<std::string> all;
    };
    const int openExr = 3;
    const std::vector<Case> cases = {
        // Tone mapping, 16-bit HDR planes and layers as separate TIFF files, the LDR outputs
        // as JPEG files: every stage and every writer has its checks.
        {"JPEG and 16-bit TIFF", kOwnTypeJpeg, kHdrFormatTiff, true, true,
         {"pano.jpg", "pano0000.jpg", "pano0001.jpg", "pano_hdr.tif", "pano_hdr_0.tif", "pano_hdr_1.tif"}},
        // The other writers: layered documents, the movie, OpenEXR and Radiance.
        {"layered documents", kOwnTypePsd, kHdrFormatPsd, false, true, {"pano.psd", "pano_hdr.psd"}},
        {"movie and OpenEXR", kOwnTypeMov, openExr, false, false, {"pano.mov", "pano_hdr.exr"}},
        {"large document and Radiance", kOwnTypePsb, kHdrFormatRadiance, false, true, {"pano.psb", "pano_hdr.hdr"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        project.hdrSettings.enabled = true;
        project.hdrSettings.method = 0;
        project.hdrSettings.outputHdrBlended = project.hdrSettings.outputToneMapped = true;
        project.hdrSettings.outputHdrBlendPlanes = c.hdrPlanes;
        project.hdrSettings.outputLayers = c.ldrLayers;
        project.hdrSettings.fileFormat = c.hdrFormat;
        project.hdrSettings.tiffParams = {1, 1, 0};
        project.hdrSettings.psdParams = {1, 1, 0};
        project.outputSettings.outputFileType = c.ownType;
        project.outputSettings.psdParams = {1, 0, 0};
        bool completed = false;
        std::set<std::string> seen;
        for (int k = 1; !completed && k < 100000; ++k)
        {
            SCOPED_TRACE("cancel at check " + std::to_string(k));
            TemporaryFolder caseFolder;
            project.ClearImagesAndControlPoints();
            project.outputSettings.outputFile = caseFolder.Path("pano.jpg");
            Prepare(2, {-1.0, 1.0});
            data.projectFile = caseFolder.Path("p.orp");
            CancelAtCheck progress(k);
            // The stitch's own level, which the stages step through.
            progress.Push();
            settings.progress = &progress;
            const std::size_t depth = progress.GetLevels().size();
            try
            {
                RunStages();
                completed = true;
            }
            catch (const TvkAbort&)
            {
            }
            settings.progress = nullptr;
            EXPECT_EQ(progress.GetLevels().size(), depth);
            const std::set<std::string> files = caseFolder.Names();
            EXPECT_TRUE(std::includes(c.all.begin(), c.all.end(), files.begin(), files.end()))
                << "a file outside the outputs: " << *files.begin();
            for (const std::string& name : files)
                ExpectWholeFile(caseFolder.Native(name), seen);
            if (completed)
            {
                EXPECT_EQ(files, c.all);
            }
        }
        EXPECT_TRUE(completed);
    }
}

TEST_F(OutputStages, AnImageOutsideThePanoramaStillGetsItsEmptyLayerFile)
{
    project.outputLayerMode = 1;
    project.outputSettings.outputFileType = kOwnTypeTiff;
    project.outputSettings.tiffParams = {0, 0, 0};
    Prepare(2, {0.0});
    data.imageRects[1] = TvkRect{};
    data.ldrLayers[1] = TvkMemBitmap();
    data.ldrLayers[1].SetPixelFormat(4, vkpf8BitInt);
    RunStages();
    ASSERT_EQ(Files(), (std::set<std::string>{"pano0000.tif", "pano0001.tif"}));
    TvkMemBitmap empty;
    empty.LoadFromFile(folder.Path("pano0001.tif"), false);
    ASSERT_EQ(empty.GetWidth(), kWidth);
    ASSERT_EQ(empty.GetHeight(), kHeight);
    EXPECT_EQ(bitmaptest::ReadPixels(empty), std::vector<std::uint8_t>(kWidth * kHeight * 4, 0));
}

TEST_F(OutputStages, APlaneSharingItsPixelsWithALayerIsWrittenWholeInBothPlaces)
{
    // An outside blender hands a single full-size layer on as the plane itself.
    for (int type : {kOwnTypePsd, kOwnTypeTiff})
    {
        SCOPED_TRACE(type);
        TemporaryFolder caseFolder;
        project.ClearImagesAndControlPoints();
        project.outputSettings.outputFileType = type;
        project.outputSettings.psdParams = {0, 0, 0};
        project.outputSettings.outputFile = caseFolder.Path("pano.psd");
        project.outputLayerMode = 2;
        Prepare(1, {0.0});
        data.projectFile = caseFolder.Path("p.orp");
        data.imageRects[0] = TvkRect{0, 0, kWidth, kHeight};
        data.ldrLayers[0] = stitchoutput::Solid(kWidth, kHeight, 4, vkpf8BitInt, 0.6f, 1);
        data.ldrPlanes[0] = data.ldrLayers[0];
        RunStages();
        if (type == kOwnTypeTiff)
        {
            ASSERT_EQ(caseFolder.Names(), (std::set<std::string>{"pano.tif", "pano0000.tif"}));
            for (const char* name : {"pano.tif", "pano0000.tif"})
            {
                TvkMemBitmap reread;
                reread.LoadFromFile(caseFolder.Path(name), false);
                EXPECT_EQ(bitmaptest::PixelAt(reread, 30, 15), (std::vector<std::uint8_t>{153, 153, 153, 255})) << name;
            }
            continue;
        }
        const oracle::Outcome outcome = oracle::Execute(
            {oracle::PythonPath(), oracle::SourcePath("components/membitmap/files/tests/oracles/psd_structure.py"),
             caseFolder.Native("pano.psd"), "[len(w['layers']), len({str([l['channel_data'][c]['sha1'] for c in ('-1', '0', '1', '2')]) "
             "for l in w['layers']}), w['layers'][1]['channel_data']['0']['head'][:4]]"});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
        // Two layers of one alpha and colour (grey 0x99): the second is not the emptied first.
        EXPECT_EQ(outcome.output, "[2,1,\"9999\"]\n");
    }
}

TEST_F(OutputStages, AnHdrResultTheCallerTakesStaysLinearWhateverTheFileDepth)
{
    // The caller's copy is not written here, so the 16-bit file encoding must not reach it:
    // it reads the same as when the HDR files are float.
    project.hdrSettings.enabled = true;
    project.hdrSettings.method = 0;
    project.hdrSettings.outputHdrBlended = true;
    project.hdrSettings.outputToneMapped = false;
    project.hdrSettings.fileFormat = kHdrFormatTiff;
    std::vector<float> results[2];
    for (int depth : {1, 2})
    {
        SCOPED_TRACE(depth);
        project.ClearImagesAndControlPoints();
        project.hdrSettings.tiffParams = {0, depth, 0};
        Prepare(2, {-1.0, 1.0});
        data.hdrResultTaken = true;
        RunStages();
        EXPECT_EQ(data.hdrResult.GetPixelFormat().DataType(), vkpf32BitFloat);
        results[depth - 1] = bitmaptest::SamplesAt<float>(data.hdrResult, 30, 15);
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(OutputStages, ALayeredSixteenBitHdrDocumentHoldsEveryHdrOutputEncoded)
{
    if (!oracle::PythonModulesMissingReason("psd_tools").empty())
        GTEST_SKIP() << oracle::PythonModulesMissingReason("psd_tools");
    project.hdrSettings.enabled = true;
    project.hdrSettings.method = 0;
    project.hdrSettings.outputHdrBlended = project.hdrSettings.outputHdrBlendPlanes = true;
    project.hdrSettings.outputHdrLayers = true;
    project.hdrSettings.outputToneMapped = false;
    project.hdrSettings.fileFormat = kHdrFormatPsd;
    project.hdrSettings.psdParams = {1, 1, 0};
    Prepare(2, {-1.0, 1.0});
    RunStages();
    ASSERT_EQ(Files(), std::set<std::string>{"pano_hdr.psd"});
    // Names by the structural reader (psd-tools decodes 16-bit layer names in its own way),
    // with the first two red samples: (grey / 2)^(1 / 2.2) at 16 bits, once each, also where
    // plane and result hold the same grey 0.5.
    const oracle::Outcome outcome = oracle::Execute(
        {oracle::PythonPath(), oracle::SourcePath("components/membitmap/files/tests/oracles/psd_structure.py"),
         Native("pano_hdr.psd"), "[[l['name'], l['channel_data']['0']['head'][:8]] for l in w['layers']]"});
    EXPECT_EQ(outcome.output, "[[\"HDR 混合\",\"88538853\"],[\"HDR 混合平面 (EV +1.00)\",\"88538853\"],"
                              "[\"HDR 混合平面 (EV -1.00)\",\"88538853\"],[\"HDR 图层 0 (EV +1.00)\",\"59e259e2\"],"
                              "[\"HDR 图层 1 (EV -1.00)\",\"6c136c13\"]]\n")
        << outcome.errorOutput;
    // The merged panorama shows; planes and layers are masked out beneath it.
    std::string states;
    std::istringstream lines(PsdLayers(Native("pano_hdr.psd")));
    for (std::string line; std::getline(lines, line);)
        states += line.substr(line.rfind(':') + 2) + " ";
    EXPECT_EQ(states, "shown hidden hidden hidden hidden ");
}

TEST_F(OutputStages, PlanesTheCallerTakesSurviveTheWriting)
{
    struct Case
    {
        const char* name;
        bool hdr;
        int type;
        std::set<std::string> files;
    };
    const std::vector<Case> cases = {
        // An outside blender hands a single full-size layer on as its group's plane; the
        // layered document empties each layer as it saves.
        {"HDR on, layers sharing the plane in one document", true, kOwnTypePsd, {"pano.psd"}},
        // With HDR off the only plane is also the blended panorama, written and then freed.
        {"HDR off, blended panorama file", false, kOwnTypeTiff, {"pano.tif", "pano0000.tif"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder caseFolder;
        project.ClearImagesAndControlPoints();
        project.hdrSettings.enabled = c.hdr;
        project.hdrSettings.method = 0;
        project.hdrSettings.outputHdrBlended = project.hdrSettings.outputToneMapped = false;
        project.hdrSettings.outputBlendPlanes = project.hdrSettings.outputLayers = true;
        project.outputLayerMode = 2;
        project.outputSettings.outputFileType = c.type;
        project.outputSettings.psdParams = {0, 0, 0};
        project.outputSettings.tiffParams = {0, 0, 0};
        project.outputSettings.outputFile = caseFolder.Path("pano.psd");
        Prepare(1, {0.0});
        data.projectFile = caseFolder.Path("p.orp");
        data.planesTaken = true;
        data.imageRects[0] = TvkRect{0, 0, kWidth, kHeight};
        data.ldrLayers[0] = stitchoutput::Solid(kWidth, kHeight, 4, vkpf8BitInt, 0.6f, 1);
        data.ldrPlanes[0] = data.ldrLayers[0];
        RunStages();
        EXPECT_EQ(caseFolder.Names(), c.files);
        EXPECT_EQ(data.ldrPlanes[0].GetWidth(), kWidth);
        if (data.ldrPlanes[0].GetWidth() == kWidth)
        {
            EXPECT_EQ(bitmaptest::PixelAt(data.ldrPlanes[0], 30, 15), (std::vector<std::uint8_t>{153, 153, 153, 255}));
        }
    }
}

TEST_F(OutputStages, PlanesMadeForTheFuserStayForACallerWhoTakesThem)
{
    project.hdrSettings.enabled = true;
    project.hdrSettings.method = kFusion;
    project.hdrSettings.outputBlendPlanes = false;
    project.hdrSettings.outputToneMapped = true;
    project.outputSettings.outputFileType = kOwnTypeTiff;
    Prepare(2, {-1.0, 1.0});
    data.planesTaken = true;
    RunStages();
    EXPECT_EQ(Files(), std::set<std::string>{"pano.tif"});
    for (TvkMemBitmap& plane : data.ldrPlanes)
    {
        EXPECT_EQ(plane.GetWidth(), kWidth);
    }
}
