// Scripts run by the Panorama Tools programs on the rowA shots: PToptimizer finds the true
// orientations from control points and its results are read back; PTmender and nona render
// the true orientations, and ImageMagick compares the result with the reference rendering.
// PToptimizer also runs a morph-to-fit script and must see each image's own lens.
#include "ProjectFileTestSupport.h"
#include "RowATestSupport.h"
#include "TbqNumberText.h"
#include "TbqProcessRunnerV2.h"
#include "TbqStringSplitting.h"
#include "TbqTextEncoding.h"
#include "TbqTextFiles.h"
#include "TvkPointMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
using namespace rowa;

// Writes project scripts into a temporary folder, runs outside command-line programs on them and
// checks what comes back. A ProgramRun carries the exit code and both text streams of one run, and
// RunProgram fills it for the optimizer, renderer and ImageMagick steps alike. The optimizer tests
// read the results from the same file that they handed over as the script. The renderer test cuts
// one region out of the new picture and out of the reference and compares the two by PSNR. A test
// whose tools are not installed skips itself instead of failing.
struct ProgramRun
{
    int exitCode;
    wxString output;
    wxString errors;
};

// The exit code is what CollectOutput returns, so it is known only after the output has been
// gathered; the runner is closed last.
ProgramRun RunProgram(const std::vector<wxString>& arguments)
{
    TbqProcessRunnerV2 runner;
    ProgramRun run;
    runner.Start(arguments);
    run.exitCode = runner.CollectOutput(nullptr, &run.output, &run.errors, 1 << 20, wxConvUTF8);
    runner.CloseNoThrow();
    return run;
}

// The parameter tells whether the turned images share one roll (true) or each find their own
// (false).
class Optimizer : public testing::TestWithParam<bool>
{
};

TEST_P(Optimizer, FindsTheTrueYawsAndItsResultsReadBack)
{
    if (!ToolExists("PToptimizer"))
        GTEST_SKIP() << "PToptimizer is missing (scripts/install-deps.sh installs libpano13-bin)";
    const bool linkRoll = GetParam();
    const std::vector<Shot> shots = ReadTruth();
    // Fatal on purpose: the code below indexes images 0 to 3 directly.
    ASSERT_EQ(shots.size(), 4u);
    TemporaryFolder folder;
    TorxProject project(false);
    AddShots(project, shots, kRowA);
    AddTruePoints(project, shots);
    // Up to nine angles are free, three for each of three images, so more than 30 points leave the
    // problem well overdetermined.
    ASSERT_GT(project.controlPoints.size(), 30u);
    // IMG_100 is the anchor at its true yaw; the others start at 0 and find theirs.
    for (size_t i = 0; i < shots.size(); ++i)
    {
        TorxImage& image = *project.images[i];
        image.yaw = i == 0 ? shots[0].yaw : 0.0;
        image.optimizeY = image.optimizeP = image.optimizeR = i != 0;
    }
    // Keeps v and b out of the search, so that an error in the angles is not hidden by a changed
    // lens.
    project.optimizeV = project.optimizeB = false;
    project.linkRoll = linkRoll;

    const wxString path = folder.Path("script.txt");
    const wxString script = WriteProjectFile(project, kOptimizerScript, path);
    // In the PanoTools script language r=0 ties an image's roll to that of image 0 in the script.
    // A linked script must show the three marks checked here, and a script with separate rolls
    // none of them.
    EXPECT_EQ(script.Contains(" r=0"), linkRoll);
    EXPECT_EQ(script.Contains("#-dummyimage"), linkRoll);
    EXPECT_EQ(LinesStartingWith(script, "v ").back().EndsWith(" r0"), linkRoll);
    WriteTextFile(script, path, wxConvUTF8);

    const ProgramRun run = RunProgram({"PToptimizer", path});
    ASSERT_EQ(run.exitCode, 0) << Utf8(run.output + run.errors);
    // Reading into the same project replaces the starting angles with the optimized ones, so the
    // checks below see the program's answer.
    ReadProjectFile(ReadTextFileLines(path), kStitcherScript, project, true, false, path);

    for (size_t i = 0; i < shots.size(); ++i)
    {
        EXPECT_NEAR(project.images[i]->yaw, shots[i].yaw, 0.05) << shots[i].file;
        EXPECT_NEAR(project.images[i]->pitch, shots[i].pitch, 0.05) << shots[i].file;
        EXPECT_NEAR(project.images[i]->roll, shots[i].roll, 0.05) << shots[i].file;
    }
    if (linkRoll)
    {
        // Exact equality is right here, because linked images get one shared roll. Image 0 is left
        // out, as its roll was not optimized.
        EXPECT_EQ(project.images[1]->roll, project.images[3]->roll);
    }
    for (const auto& point : project.controlPoints)
    {
        EXPECT_GE(point->distance, 0.0);
        EXPECT_LT(point->distance, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rolls, Optimizer, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "LinkedRoll" : "OwnRolls"; });

// The image lines that PToptimizer writes after the "*" line of its results.
std::vector<wxString> ResultImageLines(const wxString& result)
{
    // Without a "*" line std::find returns the end, the loop does not run and the list stays
    // empty, which the caller's size check then reports.
    const std::vector<wxString> lines = SplitLines(result);
    std::vector<wxString> images;
    for (auto line = std::find(lines.begin(), lines.end(), "*"); line != lines.end(); ++line)
        if (line->StartsWith("o "))
            images.push_back(*line);
    return images;
}

TEST(MorphOptimizer, KeepsTheLensOfEveryImage)
{
    if (!ToolExists("PToptimizer"))
        GTEST_SKIP() << "PToptimizer is missing (scripts/install-deps.sh installs libpano13-bin)";
    TemporaryFolder folder;
    TorxProject project(false);
    for (int i = 0; i < 2; ++i)
    {
        TorxImage& image = *project.AppendImage();
        image.fileName.Set(folder.Path("IMG_" + std::to_string(i) + ".jpg"));
        image.width = 1200;
        image.height = 900;
        image.yaw = 10.0 * i;
    }
    // The project's 40 degrees reach the images before image 0 gets its own 90, so the two widths
    // expected in the results, v90 and v40, come from different sources.
    project.lens.hfov = 40;
    project.SyncLinkedImageValues();
    // The first image has a lens of its own; the second is on the project's.
    project.images[0]->ownLens = true;
    project.images[0]->lens.hfov = 90;
    TorxControlPoint point;
    point.image1 = 0;
    point.image2 = 1;
    // The point lies near the right edge of the first image and the left edge of the second, with
    // the heights 5 pixels apart.
    point.x1 = 1100;
    point.y1 = 450;
    point.x2 = 100;
    point.y2 = 455;
    project.AddControlPoint(&point);
    project.morphMode = 1;

    const wxString path = folder.Path("morph.txt");
    WriteTextFile(WriteProjectFile(project, kMorphOptimizerScript, path), path, wxConvUTF8);
    const ProgramRun run = RunProgram({"PToptimizer", path});
    ASSERT_EQ(run.exitCode, 0) << Utf8(run.output + run.errors);
    const wxString result = ReadTextFileLines(path);
    const std::vector<wxString> images = ResultImageLines(result);
    // The results hold one "o" line more than the project has images; only the first two are
    // matched to images here.
    ASSERT_EQ(images.size(), 3u) << Utf8(result);
    // The spaces on both sides make the match exact: v90.5 or v900 would not pass.
    EXPECT_TRUE(images[0].Contains(" v90 ")) << Utf8(images[0]);
    EXPECT_TRUE(images[1].Contains(" v40 ")) << Utf8(images[1]);
    ReadProjectFile(result, kMorphOptimizerScript, project, true, false, path);
    EXPECT_EQ(LinesStartingWith(project.morphData, "C i").size(), 2u);
}

// The PSNR that ImageMagick's compare reports for one region of both files.
double RegionPsnr(const std::string& file, const std::string& reference, const std::string& region)
{
    // The bracket suffix makes ImageMagick read only that region of a file, and "null:" throws the
    // difference picture away, leaving just the number.
    const ProgramRun run = RunProgram({"compare", "-quiet", "-metric", "PSNR", wxString::FromUTF8(file + "[" + region + "]"),
                                wxString::FromUTF8(reference + "[" + region + "]"), "null:"});
    // compare ends with 1 when the images differ at all.
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << Utf8(run.errors);
    // compare prints the metric on the error stream. Some versions add a second value in brackets,
    // so only the text before the first space is converted; without a space the whole text is
    // used.
    wxString text = TrimString(run.errors);
    return StringToDouble(text.BeforeFirst(' '));
}

struct Renderer
{
    const char* program;
    const char* package;
    // The file that holds IMG_100.
    const char* output;
};

class Renderers : public testing::TestWithParam<Renderer>
{
};

TEST_P(Renderers, RenderTheTrueOrientationsLikeTheReference)
{
    const Renderer& renderer = GetParam();
    // The two ImageMagick tools are needed as much as the renderer, so a missing one skips the
    // test too.
    for (const char* tool : {renderer.program, "identify", "compare"})
        if (!ToolExists(tool))
            GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh installs " << renderer.package
                         << " and imagemagick)";
    const std::vector<Shot> shots = ReadTruth();
    ASSERT_EQ(shots.size(), 4u);
    TemporaryFolder folder;
    const wxString script = WriteRowAScript(folder, shots, 8);

    const ProgramRun run = RunProgram({renderer.program, "-o", folder.Path("out"), script});
    ASSERT_EQ(run.exitCode, 0) << Utf8(run.output + run.errors);
    const std::string output = folder.Native(renderer.output);
    const ProgramRun size = RunProgram({"identify", "-quiet", "-format", "%w %h", wxString::FromUTF8(output)});
    // The size must be exact, because the region below is given in pixels that stand for fixed
    // angles.
    EXPECT_EQ(size.output, "2400 1200") << Utf8(size.errors);
    // Longitudes -47.5 to -31.7 and latitudes within 11.25 degrees: IMG_100 alone (exposure 1.00).
    const double psnr = RegionPsnr(output, kRowA + "reference.jpg", "380x540+60+330");
    // The region follows from 24 pixels per degree (2400 / 100): x from 60 to 440 is -50 + 2.5 =
    // -47.5 to -50 + 18.3 = -31.7 degrees, and 540 rows around row 600 are 11.25 degrees each way.
    // The reference is a JPEG, so a PSNR limit is used instead of equality.
    EXPECT_GT(psnr, 28.0);
}

INSTANTIATE_TEST_SUITE_P(Programs, Renderers,
                         testing::Values(Renderer{"PTmender", "libpano13-bin", "out0000.tif"},
                                         Renderer{"nona", "hugin-tools", "out.tif"}),
                         [](const auto& info) { return std::string(info.param.program); });
}
