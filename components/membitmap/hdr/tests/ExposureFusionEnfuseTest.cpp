// Fusion of a real bracket of three exposures, made with ImageMagick, against enfuse run
// with the same well-exposedness weighting.
#include "BitmapTestSupport.h"
#include "FileTestSupport.h"
#include "OutsideProgram.h"
#include "TvkExposureFuser.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace bitmaptest;

// compare prints the PSNR of two images on its error output.
double Psnr(const std::string& first, const std::string& second)
{
    const oracle::Outcome run = oracle::Execute({"compare", "-metric", "PSNR", first, second, "null:"});
    return std::atof(run.errorOutput.c_str());
}

TEST(ExposureFusionEnfuse, ComesCloseToEnfuseAndCloserThanAnyExposure)
{
    for (const char* tool : {"convert", "compare", "enfuse"})
        if (oracle::FindOnPath(tool).empty())
            GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh installs imagemagick and enfuse)";
    TemporaryFolder folder;
    const std::string b1 = folder.Native("b1.tif"), dark = folder.Native("b0.25.tif"), bright = folder.Native("b4.tif");
    // Half size keeps the test short; the benchmark fuses the whole picture.
    ASSERT_EQ(oracle::Execute({"convert", oracle::SourcePath("examples/rowA/IMG_103.jpg"), "-resize", "50%", b1})
                  .exitCode,
              0);
    for (const auto& [factor, name] : {std::pair{"0.25", dark}, std::pair{"4", bright}})
        ASSERT_EQ(oracle::Execute({"convert", b1, "-evaluate", "multiply", factor, "-depth", "8", name}).exitCode, 0);
    const std::string enfused = folder.Native("enfused.tif"), reference = folder.Native("ref.tif");
    const oracle::Outcome enfuse =
        oracle::Execute({"enfuse", "--exposure-weight=1", "--saturation-weight=0", "--contrast-weight=0",
                         "--exposure-optimum=0.5", "--exposure-width=0.2", "-o", enfused, dark, b1, bright});
    ASSERT_EQ(enfuse.exitCode, 0) << enfuse.errorOutput;
    // enfuse adds an opaque alpha channel, which the comparison should not see.
    ASSERT_EQ(oracle::Execute({"convert", enfused, "-alpha", "off", reference}).exitCode, 0);

    std::vector<TvkMemBitmap> exposures(3);
    const std::string names[] = {dark, b1, bright};
    TvkExposureFuser fuser;
    for (int i = 0; i < 3; ++i)
    {
        exposures[i].LoadFromFile(wxString::FromUTF8(names[i]), false);
        fuser.AddImage(&exposures[i]);
    }
    TvkMemBitmap fused;
    fuser.Run(nullptr, fused);
    ASSERT_EQ(fused.GetWidth(), 600);
    ASSERT_EQ(fused.GetHeight(), 450);
    const std::string ours = folder.Native("ours.tif");
    fused.SaveToFile(wxString::FromUTF8(ours), nullptr);

    const double fusedPsnr = Psnr(ours, reference);
    EXPECT_GE(fusedPsnr, 25);
    for (const std::string& exposure : names)
        EXPECT_GT(fusedPsnr, Psnr(exposure, reference)) << exposure;
}
}
