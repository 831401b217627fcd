// The rowA shots stitched at their true orientations on the own route, compared with the
// reference rendering of the scene where the shots cover it (bench/psnr_covered.py); blended
// by the real enblend, compared with the own blender's result.
#include "CoveredPsnr.h"
#include "StitchTestSupport.h"

#include "TorxProjectCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
using oracle::CoveredPsnr;

// The two values of bench/psnr_covered.py; reference, when given, is compared with instead of
// the rendering of the scene.
void MeasureCoveredPsnr(const std::string& panorama, CoveredPsnr& psnr, const std::string& reference = {})
{
    const std::string failure = oracle::MeasureCoveredPsnr(panorama, rowa::kRowA, psnr, reference);
    ASSERT_TRUE(failure.empty()) << failure;
}

TEST(StitchRowA, MatchesTheReferenceWhereTheShotsCover)
{
    TemporaryFolder folder;
    TorxProject project(false);
    stitchtest::MakeRowAProject(project, 600, folder.Native("pano.tif"));
    project.outputSettings.outputFileType = kOwnTypeTiff;
    TbqStitcherSettings settings = stitchtest::MakeSettings(nullptr, 2);
    const wxString name = settings.StitchProject(project, "", false, nullptr, nullptr);
    const std::string why = oracle::CoveredPsnrMissingReason();
    if (!why.empty())
        GTEST_SKIP() << why;
    CoveredPsnr psnr;
    ASSERT_NO_FATAL_FAILURE(MeasureCoveredPsnr(name.utf8_string(), psnr));
    // 2 dB below a good run (25.7 and 37.3 dB): the shots of exposure 0.8 and 1.25 are not
    // corrected here, so the whole covered area matches less well than the unit-exposure part.
    EXPECT_GT(psnr.covered, 23.7);
    EXPECT_GT(psnr.unitExposure, 35.3);
}

// The small rowA shots as 16-bit TIFF files in folder; their names replace the shots'.
void WriteSixteenBitShots(const TemporaryFolder& folder, std::vector<rowa::Shot>& shots)
{
    for (rowa::Shot& shot : shots)
    {
        const std::string name = std::filesystem::path(shot.file).replace_extension(".tif").string();
        ASSERT_EQ(RunTool({"convert", stitchtest::SmallRowAShots() + shot.file, "-depth", "16", folder.Native(name)}),
                  0);
        shot.file = name;
    }
}

// The small rowA project written as a TIFF of the given depth (0 8-bit, 1 16-bit) by blender
// (0 own, 1 enblend as enblendApp names it); the written file's name.
std::string StitchSmallRowA(const std::string& output, const std::string& shotsFolder,
                            const std::vector<rowa::Shot>& shots, int width, double hfov, int depth, int blender,
                            const std::string& enblendApp)
{
    TorxProject project(false);
    stitchtest::MakeRowAProject(project, width, output, shotsFolder, stitchtest::kSmallShotWidth, shots);
    project.outputSettings.hfov = hfov;
    project.UpdateVfovFromHfov();
    project.outputSettings.outputFileType = kOwnTypeTiff;
    project.outputSettings.tiffParams.depth = depth;
    project.blender = blender;
    TbqStitcherSettings settings = stitchtest::MakeSettings(nullptr, 2);
    settings.enblendApp = wxString::FromUTF8(enblendApp);
    return settings.StitchProject(project, "", false, nullptr, nullptr).utf8_string();
}

constexpr int kEnblendWidth = 300;

TEST(StitchRowA, EnblendBlendsCloseToTheOwnBlender)
{
    const std::string enblend = oracle::FindOnPath("enblend");
    if (enblend.empty())
        GTEST_SKIP() << "enblend is missing (scripts/install-deps.sh installs it)";
    ASSERT_FALSE(stitchtest::SmallRowAShots().empty()) << "convert could not scale the rowA shots";
    struct Case
    {
        const char* name;
        int depth;
        const char* bitsPerChannel;
    };
    const Case cases[] = {{"8-bit JPEG shots into an 8-bit TIFF", 0, "8"},
                          {"16-bit TIFF shots into a 16-bit TIFF", 1, "16"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        std::vector<rowa::Shot> shots = rowa::ReadTruth();
        std::string shotsFolder = stitchtest::SmallRowAShots();
        if (c.depth == 1)
        {
            ASSERT_NO_FATAL_FAILURE(WriteSixteenBitShots(folder, shots));
            shotsFolder = folder.Native() + "/";
        }
        const std::string own =
            StitchSmallRowA(folder.Native("own.tif"), shotsFolder, shots, kEnblendWidth, 100, c.depth, 0, enblend);
        const std::string blended = StitchSmallRowA(folder.Native("enblend.tif"), shotsFolder, shots, kEnblendWidth,
                                                    100, c.depth, 1, enblend);
        EXPECT_EQ(stitchtest::IdentifySize(blended), "300x150");
        std::string bits;
        EXPECT_EQ(RunTool({"identify", "-format", "%z", blended}, &bits), 0);
        EXPECT_EQ(bits, c.bitsPerChannel);
        const std::string why = oracle::CoveredPsnrMissingReason();
        if (!why.empty())
            GTEST_SKIP() << why;
        CoveredPsnr psnr;
        ASSERT_NO_FATAL_FAILURE(MeasureCoveredPsnr(blended, psnr, own));
        // 2 dB below a good run (31.8 dB at both depths): both blend the same layers, enblend
        // with its own seams and blend widths.
        EXPECT_GT(psnr.covered, 29.8);
    }
}

// A full circle is blended as one: enblend is asked to wrap around the left and right edges.
TEST(StitchRowA, FullCircleAsksEnblendToWrap)
{
    const std::string enblend = oracle::FindOnPath("enblend");
    if (enblend.empty())
        GTEST_SKIP() << "enblend is missing (scripts/install-deps.sh installs it)";
    ASSERT_FALSE(stitchtest::SmallRowAShots().empty()) << "convert could not scale the rowA shots";
    TemporaryFolder folder;
    const std::string recorder = folder.Native("enblend");
    WriteBytes(recorder, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.arguments\"\nexec '" + enblend + "' \"$@\"\n");
    std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
    const std::string blended = StitchSmallRowA(folder.Native("pano.tif"), stitchtest::SmallRowAShots(),
                                                rowa::ReadTruth(), 360, 360, 0, 1, recorder);
    EXPECT_EQ(stitchtest::IdentifySize(blended), "360x180");
    std::ifstream recorded(recorder + ".arguments");
    std::vector<std::string> arguments;
    for (std::string line; std::getline(recorded, line);)
        arguments.push_back(line);
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "-w"), arguments.end()) << testing::PrintToString(arguments);
}
}
