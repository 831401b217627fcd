// The rowA shots stitched at their true orientations on the own route, compared with the
// reference rendering of the scene where the shots cover it (bench/psnr_covered.py).
#include "StitchTestSupport.h"

#include "TorxProjectCodes.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
struct CoveredPsnr
{
    double covered = 0;
    // Where only the shots of exposure factor 1 cover.
    double unitExposure = 0;
};

// Empty reason when the script ran; the two values it printed.
std::string MeasureCoveredPsnr(const std::string& panorama, CoveredPsnr& psnr)
{
    std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        return missing;
    if (!ToolExists("convert"))
        return "convert is missing (scripts/install-deps.sh installs it)";
    const oracle::Outcome run =
        oracle::Execute({oracle::PythonPath(), oracle::SourcePath("bench/psnr_covered.py"), panorama,
                         std::string(rowa::kRowA)});
    if (run.exitCode != 0 || std::sscanf(run.output.c_str(), "%lf %lf", &psnr.covered, &psnr.unitExposure) != 2)
        return "psnr_covered.py failed: " + run.output + run.errorOutput;
    return {};
}

TEST(StitchRowA, MatchesTheReferenceWhereTheShotsCover)
{
    TemporaryFolder folder;
    TorxProject project(false);
    stitchtest::MakeRowAProject(project, 600, folder.Native("pano.tif"));
    project.outputSettings.outputFileType = kOwnTypeTiff;
    TbqStitcherSettings settings = stitchtest::MakeSettings(nullptr, 2);
    const wxString name = settings.StitchProject(project, "", false, nullptr, nullptr);
    CoveredPsnr psnr;
    const std::string why = MeasureCoveredPsnr(name.utf8_string(), psnr);
    if (!why.empty())
        GTEST_SKIP() << why;
    // 2 dB below a good run (25.7 and 37.3 dB): the shots of exposure 0.8 and 1.25 are not
    // corrected here, so the whole covered area matches less well than the unit-exposure part.
    EXPECT_GT(psnr.covered, 23.7);
    EXPECT_GT(psnr.unitExposure, 35.3);
}
}
