// The main job as ./run.sh runs it: orvex -stitchnogui on a copy of the rowA example, its
// panorama read by ImageMagick and compared with the reference rendering where the shots
// cover it.
#include "CoveredPsnr.h"
#include "FileTestSupport.h"
#include "RowAExampleCopy.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(RowAStitch, ConsoleStitchOfTheExampleMatchesTheReference)
{
    if (!ToolExists("identify"))
        GTEST_SKIP() << "identify is missing (scripts/install-deps.sh installs it)";
    TemporaryFolder folder;
    TemporaryFolder configuration;
    oracle::CopyRowAExample(folder.Native());
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", configuration.Native().c_str());
    environment.Set("DISPLAY", nullptr);

    const oracle::Outcome run = oracle::Execute({ORVEX_PROGRAM, "-stitchnogui", folder.Native("rowA.orp")});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
    const std::string panorama = folder.Native("rowA-panorama.jpg");
    EXPECT_TRUE(run.output.ends_with(panorama + "\n")) << run.output;
    std::string size;
    EXPECT_EQ(RunTool({"identify", "-format", "%wx%h", panorama}, &size), 0);
    EXPECT_EQ(size, "2400x1200");

    const std::string why = oracle::CoveredPsnrMissingReason();
    if (!why.empty())
        GTEST_SKIP() << why;
    oracle::CoveredPsnr psnr;
    const std::string failure = oracle::MeasureCoveredPsnr(panorama, oracle::SourcePath("examples/rowA"), psnr);
    ASSERT_TRUE(failure.empty()) << failure;
    // 2 dB below a good run (24.7 and 29.8 dB): the shots of exposure 0.8 and 1.25 are not
    // corrected, and both the panorama and the reference are JPEG files.
    EXPECT_GT(psnr.covered, 22.7);
    EXPECT_GT(psnr.unitExposure, 27.8);
}
}
