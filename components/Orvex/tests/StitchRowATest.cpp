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

// Why the measurement cannot run here; empty when numpy and convert are there.
std::string MissingToolReason()
{
    std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        return missing;
    if (!ToolExists("convert"))
        return "convert is missing (scripts/install-deps.sh installs it)";
    return {};
}

// The two values the script printed. A panorama the script cannot read is a failure of the
// stitch, never a reason to skip.
void MeasureCoveredPsnr(const std::string& panorama, CoveredPsnr& psnr)
{
    const oracle::Outcome run =
        oracle::Execute({oracle::PythonPath(), oracle::SourcePath("bench/psnr_covered.py"), panorama,
                         std::string(rowa::kRowA)});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
    ASSERT_EQ(std::sscanf(run.output.c_str(), "%lf %lf", &psnr.covered, &psnr.unitExposure), 2) << run.output;
}

TEST(StitchRowA, MatchesTheReferenceWhereTheShotsCover)
{
    TemporaryFolder folder;
    TorxProject project(false);
    stitchtest::MakeRowAProject(project, 600, folder.Native("pano.tif"));
    project.outputSettings.outputFileType = kOwnTypeTiff;
    TbqStitcherSettings settings = stitchtest::MakeSettings(nullptr, 2);
    const wxString name = settings.StitchProject(project, "", false, nullptr, nullptr);
    const std::string why = MissingToolReason();
    if (!why.empty())
        GTEST_SKIP() << why;
    CoveredPsnr psnr;
    ASSERT_NO_FATAL_FAILURE(MeasureCoveredPsnr(name.utf8_string(), psnr));
    // 2 dB below a good run (25.7 and 37.3 dB): the shots of exposure 0.8 and 1.25 are not
    // corrected here, so the whole covered area matches less well than the unit-exposure part.
    EXPECT_GT(psnr.covered, 23.7);
    EXPECT_GT(psnr.unitExposure, 35.3);
}
}
