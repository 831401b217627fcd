// The rowA example's project files: the committed examples/rowA/rowA.orp and
// rowA-unaligned.orp are what make_rowa_project writes from truth.txt; the first describes the
// stitch of the truth, the second its alignment from nothing.
#include "FileTestSupport.h"
#include "RowAExample.h"
#include "SceneErrors.h"
#include "TestPaths.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TbqTextFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
std::string RowAFolder()
{
    return std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/";
}

oracle::Outcome RunMaker(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{MAKE_ROWA_PROJECT_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return oracle::Execute(command);
}

TEST(RowAExample, CommittedProjectsAreTheProgramsOutput)
{
    TemporaryFolder folder;
    std::filesystem::copy_file(RowAFolder() + "truth.txt", folder.Native("truth.txt"));
    const oracle::Outcome run = RunMaker({folder.Native()});
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(run.output, folder.Native("rowA.orp") + "\n" + folder.Native("rowA-unaligned.orp") + "\n");
    for (const char* name : {"rowA.orp", "rowA-unaligned.orp"})
        EXPECT_EQ(ReadBytes(folder.Native(name)), ReadBytes(RowAFolder() + name))
            << "regenerate it: make_rowa_project examples/rowA";
}

TEST(RowAExample, CommittedProjectStitchesTheTruthBesideIt)
{
    const wxString path = wxString::FromUTF8(RowAFolder() + "rowA.orp");
    const wxString text = ReadTextFile(path, wxConvUTF8);
    TorxProject project(false);
    ReadProjectFile(text, kProjectFile, project, true, false, path);

    const std::vector<rowa::Shot> shots = rowa::ReadTruth(wxString::FromUTF8(RowAFolder() + "truth.txt"));
    ASSERT_EQ(project.images.size(), 4u);
    ASSERT_EQ(shots.size(), 4u);
    for (size_t i = 0; i < shots.size(); ++i)
    {
        SCOPED_TRACE(shots[i].file);
        const TorxImage& image = *project.images[i];
        EXPECT_EQ(image.fileName.Get().utf8_string(), RowAFolder() + shots[i].file);
        // Stored relative to the project, so that it stitches in every clone.
        EXPECT_NE(text.Find("\"" + shots[i].file + "\""), wxNOT_FOUND);
        EXPECT_EQ(std::string(text.utf8_string()).find(RowAFolder()), std::string::npos);
        EXPECT_EQ(image.width, 1200);
        EXPECT_EQ(image.height, 900);
        EXPECT_DOUBLE_EQ(image.yaw, shots[i].yaw);
        EXPECT_DOUBLE_EQ(image.pitch, shots[i].pitch);
        EXPECT_DOUBLE_EQ(image.roll, shots[i].roll);
        EXPECT_DOUBLE_EQ(image.lens.hfov, shots[i].hfov);
    }
    EXPECT_EQ(project.outputSettings.projection, 2);
    EXPECT_DOUBLE_EQ(project.outputSettings.hfov, 100);
    EXPECT_EQ(project.outputWidth, 2400);
    EXPECT_EQ(project.outputHeight, 1200);
    EXPECT_EQ(project.stitcher, kOwnStitcher);
    EXPECT_EQ(project.blender, 0);
    EXPECT_EQ(project.GetAbsoluteOutputFileName(path).utf8_string(), RowAFolder() + "rowA-panorama.jpg");
    EXPECT_FALSE(project.defaults.batchAlign);
    EXPECT_TRUE(project.defaults.batchStitch);
}

// The committed project's camera curve and exposure corrections take each shot's stored values
// back to the first shot's: the ratio the curve gives at every tone is the truth's factor, to
// within what five curve coefficients hold (about 1 % in the shadows, 0.4 % above them).
TEST(RowAExample, CommittedProjectUndoesTheShotsExposureFactors)
{
    const wxString path = wxString::FromUTF8(RowAFolder() + "rowA.orp");
    TorxProject project(false);
    ReadProjectFile(ReadTextFile(path, wxConvUTF8), kProjectFile, project, true, false, path);
    const std::vector<rowa::Shot> shots = rowa::ReadTruth(wxString::FromUTF8(RowAFolder() + "truth.txt"));
    ASSERT_EQ(project.images.size(), shots.size());
    struct Tone
    {
        double value;
        double tolerance; // relative
    };
    const Tone tones[] = {{0.03, 0.015}, {0.1, 0.015}, {0.25, 0.004}, {0.5, 0.004}, {0.78, 0.004}};
    for (size_t i = 0; i < shots.size(); ++i)
    {
        SCOPED_TRACE(shots[i].file);
        // Only shots that needed no correction stay uncorrected.
        EXPECT_EQ(project.images[i]->exposureParams[3] == 0, shots[i].exposure == shots[0].exposure);
        for (const Tone& tone : tones)
        {
            SCOPED_TRACE(tone.value);
            const double truth = shots[i].exposure / shots[0].exposure;
            EXPECT_NEAR(scenes::StoredValueRatio(project, static_cast<int>(i), tone.value), truth,
                        truth * tone.tolerance);
        }
    }
}

// The unaligned project holds the same shots, each at orientation 0 and without exposure
// values, and asks the batch stitch to align them into the reference's panorama first.
TEST(RowAExample, UnalignedProjectAsksForAlignmentIntoTheReferencePanorama)
{
    const wxString path = wxString::FromUTF8(RowAFolder() + "rowA-unaligned.orp");
    TorxProject project(false);
    ReadProjectFile(ReadTextFile(path, wxConvUTF8), kProjectFile, project, true, false, path);
    ASSERT_EQ(project.images.size(), 4u);
    for (const auto& image : project.images)
    {
        EXPECT_EQ(image->yaw, 0);
        EXPECT_EQ(image->pitch, 0);
        EXPECT_EQ(image->roll, 0);
        EXPECT_DOUBLE_EQ(image->lens.hfov, 40);
        EXPECT_EQ(image->exposureParams[3], 0);
    }
    const TorxProjectDefaults& d = project.defaults;
    EXPECT_TRUE(d.batchAlign && d.batchStitch);
    EXPECT_TRUE(d.generateControlPoints && d.optimize && d.optimizePrealign && d.straighten);
    EXPECT_FALSE(d.fit || d.chooseProjection || d.setOptimumSize || d.optimizeExposure);
    EXPECT_EQ(project.outputSettings.projection, 2);
    EXPECT_DOUBLE_EQ(project.outputSettings.hfov, 100);
    EXPECT_EQ(project.outputWidth, 2400);
    EXPECT_EQ(project.outputHeight, 1200);
    EXPECT_EQ(project.GetAbsoluteOutputFileName(path).utf8_string(), RowAFolder() + "rowA-unaligned-panorama.jpg");
}

TEST(RowAExample, ProgramFailsWithoutWritingAProject)
{
    struct Case
    {
        const char* name;
        // Written as truth.txt unless null.
        const char* truth;
        bool folderArgument;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"no folder", nullptr, false, 2, "Usage: make_rowa_project FOLDER\n"},
        {"no truth", nullptr, true, 1, "未能打开文件 "},
        {"a truth without shots", "reference.jpg: equirectangular\n", true, 1, "无效的文件格式: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        if (c.truth)
            WriteBytes(folder.Native("truth.txt"), c.truth);
        const oracle::Outcome run = RunMaker(c.folderArgument ? std::vector<std::string>{folder.Native()}
                                                              : std::vector<std::string>{});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.errorOutput.rfind(c.message, 0), 0u) << run.errorOutput;
        for (const char* name : {"rowA.orp", "rowA-unaligned.orp"})
            EXPECT_FALSE(std::filesystem::exists(folder.Native(name))) << name;
    }
}

// A truth with a shot line that does not describe a whole shot (cut short, a value that is no
// number, a view no rectilinear shot of one lens has) would give a project of fewer or wrong
// shots that stitches without complaint; the program refuses it and leaves the project file
// that was there before as it was, with nothing beside it.
TEST(RowAExample, ProgramRefusesABadShotAndKeepsTheOldProject)
{
    const std::string good = "IMG_100.jpg yaw=-30 pitch=0 roll=0 hfov=40 exposure_factor=1.00\n"
                             "IMG_101.jpg yaw=-10 pitch=0 roll=0 hfov=40 exposure_factor=0.80\n";
    const std::string reference = "reference.jpg: equirectangular, 100 deg wide, 2400x1200\n";
    struct Case
    {
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        {"a shot cut short", "IMG_102.jpg yaw=10 pitch=0 roll=0 hf\n"},
        {"a shot cut short without a line end", "IMG_102.jpg yaw=10 pitch=0 roll=0 hfov=40"},
        {"a value that is no number", "IMG_102.jpg yaw=ten pitch=0 roll=0 hfov=40 exposure_factor=1.25\n"},
        {"a value that is not finite", "IMG_102.jpg yaw=nan pitch=0 roll=0 hfov=40 exposure_factor=1.25\n"},
        {"words after the shot", "IMG_102.jpg yaw=10 pitch=0 roll=0 hfov=40 exposure_factor=1.25 tilt=3\n"},
        {"a field of view of no rectilinear shot", "IMG_102.jpg yaw=10 pitch=0 roll=0 hfov=180 exposure_factor=1\n"},
        {"a second lens", "IMG_102.jpg yaw=10 pitch=0 roll=0 hfov=50 exposure_factor=1.25\n"},
        {"no exposure", "IMG_102.jpg yaw=10 pitch=0 roll=0 hfov=40 exposure_factor=0\n"},
    };
    const std::string previous = "# orVex project file\r\n# the one before\r\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        WriteBytes(folder.Native("truth.txt"), good + reference + c.line);
        WriteBytes(folder.Native("rowA.orp"), previous);
        const oracle::Outcome run = RunMaker({folder.Native()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errorOutput.rfind("无效的文件格式: " + folder.Native("truth.txt"), 0), 0u) << run.errorOutput;
        EXPECT_EQ(ReadBytes(folder.Native("rowA.orp")), previous);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Native()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"rowA.orp", "truth.txt"}));
    }
}
}
