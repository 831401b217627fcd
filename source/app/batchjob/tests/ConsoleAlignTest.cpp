// The built orvex program aligning the unaligned rowA project without a display: the
// orientations and the panorama it finds, the aligned project written over the file or to
// "-savepts" (never over a shot or a file the stitch writes), sources it cannot read failing
// before anything is written, an image without control points and an alignment its points do
// not pin leaving the project as it was, one image only, and the exposures that exposure
// optimisation finds stitching the true orientations.
#include "ConsoleAlignChecks.h"
#include "ConsoleRunSupport.h"
#include "CoveredPsnr.h"
#include "RowABracketsSupport.h"
#include "SanitizerBuild.h"

#include <cmath>
#include <map>

namespace
{
const char* const kShots[] = {"IMG_100.jpg", "IMG_101.jpg", "IMG_102.jpg", "IMG_103.jpg"};

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A project of the example for the half-size shots and a panorama of half the size.
std::string HalfSizeProject(const std::string& text)
{
    return Replaced(Replaced(text, "#-imgfile 1200 900", "#-imgfile 600 450"), "p w2400 h1200", "p w1200 h600");
}

using consolealign::ReadProject;

// The half-size shots of the sanitizer's run give each pixel twice the angle: over 16 random
// starts their field of view came within 0.138 degree, their yaw steps within 0.074 and pitch
// and roll within 0.075.
void ExpectAligned(const std::string& path)
{
    if (kUnderSanitizer)
        consolealign::ExpectAligned(path, 0.3, 0.15, 0.2);
    else
        consolealign::ExpectAligned(path);
}

class ConsoleAlign : public ConsoleRunTest
{
protected:
    void SetUp() override
    {
        std::vector<std::string> names{"rowA-unaligned.orp"};
        if (!kUnderSanitizer)
            names.insert(names.end(), std::begin(kShots), std::end(kShots));
        CopyExample(names);
        if (kUnderSanitizer)
            UseHalfSizeShots();
    }

    // The sanitizer's run keeps its time budget with shots and panorama of half the size.
    void UseHalfSizeShots()
    {
        const std::string example = testpaths::SourceFolder() + "/examples/rowA/";
        for (const char* shot : kShots)
            ASSERT_EQ(RunTool({"convert", example + shot, "-resize", "600x", m_Folder.Native("rowA/") + shot}), 0);
        WriteBytes(Project(), HalfSizeProject(ReadBytes(Project())));
        m_Original = m_Folder.Names("rowA");
    }

    std::string Project() const { return m_Folder.Native("rowA/rowA-unaligned.orp"); }
    std::string Panorama() const { return m_Folder.Native("rowA/rowA-unaligned-panorama.jpg"); }
    void ExpectRefusedUnderEverySetting(const std::vector<std::string>& change, const std::string& refused,
                                        const std::string& warned);

    // The covered PSNR of a rowA panorama in the folder.
    double CoveredPsnrOf(const std::string& name)
    {
        oracle::CoveredPsnr psnr;
        const std::string failure =
            oracle::MeasureCoveredPsnr(m_Folder.Native("rowA/") + name, testpaths::SourceFolder() + "/examples/rowA/", psnr);
        EXPECT_TRUE(failure.empty()) << failure;
        return psnr.covered;
    }
};

TEST_F(ConsoleAlign, AlignsTheShotsWritesTheProjectOverItselfAndStitches)
{
    const oracle::Outcome run = Run({"-stitchnogui", Project()});
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(run.errorOutput, "");
    ExpectAligned(Project());
    std::set<std::string> expected = m_Original;
    expected.insert("rowA-unaligned-panorama.jpg");
    EXPECT_EQ(m_Folder.Names("rowA"), expected);
    EXPECT_TRUE(m_Folder.Names("tmp").empty());
    const std::string why = oracle::CoveredPsnrMissingReason();
    if (!why.empty())
        GTEST_SKIP() << why;
    oracle::CoveredPsnr psnr;
    const std::string failure =
        oracle::MeasureCoveredPsnr(Panorama(), testpaths::SourceFolder() + "/examples/rowA/", psnr);
    ASSERT_TRUE(failure.empty()) << failure;
    // The program's own random start gives 24.7 dB (25.2 with the half-size shots; the
    // exposures are not corrected: the true orientations give the same). The figure counts how
    // far the whole panorama turned as well as how the shots meet: a field of view 0.03 degree
    // off costs it several dB, so the bound is one that every start of 16 passes.
    EXPECT_GT(psnr.covered, 18.0);
}

TEST_F(ConsoleAlign, WithASavePathTheProjectFileStaysAsItWas)
{
    const std::string before = ReadBytes(Project());
    const std::string saved = m_Folder.Native("rowA/aligned.orp");
    const oracle::Outcome run = Run({"-stitchnogui", Project(), "-savepts", saved});
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(ReadBytes(Project()), before);
    ExpectAligned(saved);
    std::set<std::string> expected = m_Original;
    expected.insert({"aligned.orp", "rowA-unaligned-panorama.jpg"});
    EXPECT_EQ(m_Folder.Names("rowA"), expected);
}

// The aligned project written over a shot would destroy the photo, and written to a file the
// stitch writes it would itself be lost: such a save path, named directly or through a link,
// is a wrong command line, refused before anything runs. A new name is written.
TEST_F(ConsoleAlign, ASavePathThatWouldReplaceAShotOrAnOutputIsRefused)
{
    // The panorama and a numbered file for each shot's layer.
    WriteBytes(Project(), Replaced(ReadBytes(Project()), "n\"JPEG g0 q100\"", "n\"TIFF_mb\""));
    WriteBytes(m_Folder.Native("rowA/rowA-unaligned-panorama.tif"), "the panorama of an earlier run");
    std::filesystem::create_symlink("IMG_101.jpg", m_Folder.Native("rowA/shot.orp"));
    std::filesystem::create_symlink("rowA-unaligned-panorama.tif", m_Folder.Native("rowA/panorama.orp"));
    m_Original = m_Folder.Names("rowA");
    std::map<std::string, std::string> contents;
    for (const std::string& name : m_Original)
        contents[name] = ReadBytes(m_Folder.Native("rowA/") + name);
    const std::string shot =
        "输出文件名称与原始图像是相同的；拼接这一方案将覆写其中一个原始图像。请选择不同的输出文件。\n";
    const std::string usage = "usage: orvex -stitchnogui project.orp -savepts output.orp\n";
    struct Case
    {
        std::string savePath;
        std::string error;
    };
    const Case cases[] = {
        {"IMG_101.jpg", shot},
        {"shot.orp", shot},
        {"rowA-unaligned-panorama.tif", usage},
        {"panorama.orp", usage},
        {"rowA-unaligned-panorama0002.tif", usage},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.savePath);
        const oracle::Outcome run = Run({"-stitchnogui", Project(), "-savepts", m_Folder.Native("rowA/") + c.savePath});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.errorOutput, c.error);
        EXPECT_EQ(run.output, "");
        ExpectNothingWritten();
        for (const auto& [name, bytes] : contents)
            EXPECT_TRUE(ReadBytes(m_Folder.Native("rowA/") + name) == bytes) << name << " changed";
    }
    const std::string saved = m_Folder.Native("rowA/aligned.orp");
    const oracle::Outcome run = Run({"-stitchnogui", Project(), "-savepts", saved});
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    ExpectAligned(saved);
    EXPECT_TRUE(ReadBytes(m_Folder.Native("rowA/IMG_101.jpg")) == contents["IMG_101.jpg"]);
    EXPECT_TRUE(std::filesystem::exists(m_Folder.Native("rowA/rowA-unaligned-panorama0002.tif")));
}

// The outside stitcher writes one numbered file per shot beside the panorama, deleting any of
// those names first, when it makes layers or hands them to an outside blender, and clears its
// leftovers from the shots' folder after every run: the aligned project saved under such a name
// would be lost as well.
TEST_F(ConsoleAlign, ASavePathThatTheOutsideStitcherWritesOrClearsAwayIsRefused)
{
    const std::string project = ReadBytes(Project());
    struct Case
    {
        const char* fileType;
        const char* blender;
        const char* savePath;
    };
    const Case cases[] = {
        {"TIFF_m", "orvex", "rowA-unaligned-panorama0003.tif"},
        {"TIFF_mask", "orvex", "rowA-unaligned-panorama0003.tif"},
        {"TIFF", "enblend", "rowA-unaligned-panorama0003.tif"},
        {"TIFF", "seamweave", "rowA-unaligned-panorama0003.tif"},
        {"TIFF", "orvex", "_Weftmaker_tmp_aligned.orp"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.fileType) + " " + c.blender + " " + c.savePath);
        std::string changed = Replaced(project, "#-stitcher orvex", "#-stitcher weftmaker");
        changed = Replaced(changed, "#-blender orvex", std::string("#-blender ") + c.blender);
        changed = Replaced(changed, "rowA-unaligned-panorama.jpg", "rowA-unaligned-panorama.tif");
        WriteBytes(Project(), Replaced(changed, "n\"JPEG g0 q100\"", std::string("n\"") + c.fileType + "\""));
        m_Original = m_Folder.Names("rowA");
        const oracle::Outcome run =
            Run({"-stitchnogui", Project(), "-savepts", m_Folder.Native("rowA/") + c.savePath});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.errorOutput, "usage: orvex -stitchnogui project.orp -savepts output.orp\n");
        ExpectNothingWritten();
    }
}

TEST_F(ConsoleAlign, ASourceThatCannotBeReadFailsBeforeAnythingIsWritten)
{
    const std::string shot = m_Folder.Native("rowA/IMG_102.jpg");
    const std::string whole = ReadBytes(shot);
    struct Case
    {
        const char* name;
        // Empty: the file is removed.
        std::string content;
        std::string message;
    };
    const Case cases[] = {
        {"missing", "", "文件不存在: " + shot},
        // Cut inside its header, as anywhere before the image's end.
        {"truncated", whole.substr(0, 100), shot + ": 错误读取 JPEG 文件: 文件不完整，数据在图像结束之前中断\n"},
    };
    const std::string before = ReadBytes(Project());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(shot);
        if (!c.content.empty())
            WriteBytes(shot, c.content);
        m_Original = m_Folder.Names("rowA");
        const oracle::Outcome run = Run({"-stitchnogui", Project()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errorOutput.rfind(c.message, 0), 0u) << run.errorOutput;
        EXPECT_EQ(ReadBytes(Project()), before);
        ExpectNothingWritten();
    }
}

// The last shot changed by convert's arguments, then the job under every stitch setting: an
// alignment it refuses is never written, the stitch runs only where the settings allow it with
// the warning, and aligning only fails, since the project that is not written is its whole result.
void ConsoleAlign::ExpectRefusedUnderEverySetting(const std::vector<std::string>& change, const std::string& refused,
                                                  const std::string& warned)
{
    const std::string shot = m_Folder.Native("rowA/IMG_103.jpg");
    std::vector<std::string> command{"convert", shot};
    command.insert(command.end(), change.begin(), change.end());
    command.push_back(shot);
    ASSERT_EQ(RunTool(command), 0);
    struct Case
    {
        const char* stitch;
        const char* onlyIfControlPoints;
        int exitCode;
        std::string message;
        bool stitched;
        bool savePath = false;
    };
    const Case cases[] = {
        {"1", "1", 1, refused, false},
        {"1", "0", 0, warned, true},
        {"0", "0", 1, refused, false},
        {"0", "1", 1, refused, false},
        // The save path is not written either.
        {"0", "1", 1, refused, false, true},
    };
    const std::string saved = m_Folder.Native("rowA/aligned.orp");
    const std::string original = ReadBytes(Project());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("stitch ") + c.stitch + ", only if control points " + c.onlyIfControlPoints +
                     (c.savePath ? ", save path" : ""));
        std::filesystem::remove(Panorama());
        const std::string stitch =
            Replaced(original, "#-batchsettings_stitch 1", std::string("#-batchsettings_stitch ") + c.stitch);
        const std::string before = Replaced(stitch, "#-batchsettings_stitchonlyifcontrolpoints 1",
                                            std::string("#-batchsettings_stitchonlyifcontrolpoints ") +
                                                c.onlyIfControlPoints);
        WriteBytes(Project(), before);
        m_Original = m_Folder.Names("rowA");
        const oracle::Outcome run =
            c.savePath ? Run({"-stitchnogui", Project(), "-savepts", saved}) : Run({"-stitchnogui", Project()});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errorOutput;
        EXPECT_FALSE(std::filesystem::exists(saved));
        EXPECT_NE((run.output + run.errorOutput).find(c.message), std::string::npos) << run.output << run.errorOutput;
        EXPECT_EQ(ReadBytes(Project()), before);
        EXPECT_EQ(std::filesystem::exists(Panorama()), c.stitched);
        EXPECT_TRUE(m_Folder.Names("tmp").empty());
    }
}

// The bracketed rowA in place of the shots, each set linked by the project's link mode: every
// shot of a set keeps its set's orientation, and the sets align as the shots do alone.
TEST_F(ConsoleAlign, LinkedBracketsKeepTheirGroupsOrientation)
{
    TorxProject project(false);
    ReadProject(Project(), project);
    project.ClearImagesAndControlPoints();
    rowa::AddBracketedShots(project, rowa::WriteBracketedRowA(m_Folder.Native("rowA/"), kUnderSanitizer ? 600 : 1200));
    project.defaults.hdrDefaultLinkMode = 0;
    project.defaults.batchStitch = false;
    const std::string path = m_Folder.Native("rowA/brackets.orp");
    WriteBytes(path, WriteProjectFile(project, kProjectFile, wxString::FromUTF8(path)).utf8_string());
    const std::string saved = m_Folder.Native("rowA/aligned.orp");
    const oracle::Outcome run = Run({"-stitchnogui", path, "-savepts", saved});
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    if (kUnderSanitizer)
        consolealign::ExpectAligned(saved, 0.3, 0.15, 0.2, rowa::Brackets().size());
    else
        consolealign::ExpectAligned(saved, 0.1, 0.05, 0.05, rowa::Brackets().size());
}

// A flat grey shot has no corners: the alignment cannot connect it.
TEST_F(ConsoleAlign, AnImageWithoutControlPointsLeavesTheProjectAsItWas)
{
    ExpectRefusedUnderEverySetting(
        {"-fill", "gray50", "-colorize", "100"}, "未能为全部图像找到控制点；此时未拼接全景图。",
        "未能为全部图像找到控制点；全景图结果包含未对准的图像。请在 Orvex 里打开方案去添加缺少的控制点。");
}

// A shot taken 15 % closer in, under the lens the project gives all shots: no placement fits
// its points to the others', their residuals leave the row's angles loose by far more than
// the tolerance, and the alignment is refused as one with an image unconnected.
TEST_F(ConsoleAlign, AnAlignmentItsPointsDoNotPinLeavesTheProjectAsItWas)
{
    ExpectRefusedUnderEverySetting({"-distort", "SRT", "1.15,0"}, "控制点不足以确定图像的位置；此时未拼接全景图。",
                                   "控制点不足以确定图像的位置；全景图结果可能没有对准。请在 Orvex 里打开方案去添加控制点。");
}

TEST_F(ConsoleAlign, OneImageIsReportedAndTheJobGoesOn)
{
    TorxProject project(false);
    ReadProject(Project(), project);
    project.SetImageCount(1);
    const std::string one = m_Folder.Native("rowA/one.orp");
    WriteBytes(one, WriteProjectFile(project, kProjectFile, wxString::FromUTF8(one)).utf8_string());
    const oracle::Outcome run = Run({"-stitchnogui", one});
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_NE(run.output.find("未能生成控制点，因为只有一个图像。\n"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::exists(Panorama()));
}

// Exposure optimisation in the align settings fits the camera curve, vignetting and exposures
// on the orientations it found: the aligned project's stitch comes near the truth's, and
// those values stitch the true orientations as well as the true exposures do (30.51 dB, 32.81
// with the half-size shots). A quarter of a pixel costs this detailed scene about 3 dB.
TEST_F(ConsoleAlign, ExposureOptimisationStitchesTheFoundAndTheTrueOrientationsAsTheTruthDoes)
{
    const std::string why = oracle::CoveredPsnrMissingReason();
    if (!why.empty())
        GTEST_SKIP() << why;
    WriteBytes(Project(), Replaced(ReadBytes(Project()), "#-alignsettings_optimizeexposure 0",
                                   "#-alignsettings_optimizeexposure 1"));
    const oracle::Outcome run = Run({"-stitchnogui", Project()});
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    ExpectAligned(Project());
    // The found orientations with the found exposures: 30.4 to 30.5 dB from the program's own
    // random start (32.4 with the half-size shots), 21.0 to 30.5 over 16 starts (20.8 to 32.4),
    // the true orientations with the true exposures 30.5.
    EXPECT_GT(CoveredPsnrOf("rowA-unaligned-panorama.jpg"), 19.0);

    TorxProject aligned(false);
    ReadProject(Project(), aligned);
    const std::string example = ReadBytes(testpaths::SourceFolder() + "/examples/rowA/rowA.orp");
    const std::string truePath = m_Folder.Native("rowA/rowA.orp");
    WriteBytes(truePath, kUnderSanitizer ? HalfSizeProject(example) : example);
    TorxProject truth(false);
    ReadProject(truePath, truth);
    truth.cameraCurveParams = aligned.cameraCurveParams;
    truth.vignettingParams = aligned.vignettingParams;
    for (std::size_t i = 0; i < truth.images.size(); ++i)
        truth.images[i]->exposureParams = aligned.images[i]->exposureParams;
    WriteBytes(truePath, WriteProjectFile(truth, kProjectFile, wxString::FromUTF8(truePath)).utf8_string());
    const oracle::Outcome stitch = Run({"-stitchnogui", truePath});
    ASSERT_EQ(stitch.exitCode, 0) << stitch.errorOutput;
    // The found values give 30.43 to 30.55 dB (32.44 to 32.66): the random state that the
    // samples are drawn with differs from run to run. Without exposures the figure is 24.7.
    EXPECT_GT(CoveredPsnrOf("rowA-panorama.jpg"), kUnderSanitizer ? 32.0 : 30.1);
}
}
