// The main job as ./run.sh runs it: orvex -stitchnogui on a copy of the rowA example, its
// panorama's size read by ImageMagick and the panorama compared with the reference rendering
// where the shots cover it; scripts/stitch.sh around it.
#include "CoveredPsnr.h"
#include "FileTestSupport.h"
#include "RowAExampleCopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
    // A good run gives 30.5 and 29.8 dB: the project corrects the shots of exposure 0.8 and
    // 1.25, so that the whole covered area matches as well as the part that needs no
    // correction; the example promises 29.5 dB. Both the panorama and the reference are JPEG
    // files.
    EXPECT_GT(psnr.covered, 29.5);
    EXPECT_GT(psnr.unitExposure, 27.8);
}

// The build folder whose orvex the tests run: scripts/stitch.sh finds it as source/orvex there.
std::string BuildFolder()
{
    return std::filesystem::path(ORVEX_PROGRAM).parent_path().parent_path().string();
}

// scripts/stitch.sh started in folder with the arguments.
oracle::Outcome RunStitchScript(const std::string& folder, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"bash", "-c", "cd \"$1\" && shift && exec \"$@\"", "stitch.sh", folder,
                                     oracle::SourcePath("scripts/stitch.sh")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return oracle::Execute(command);
}

// A copy of the example with its truth and reference, in a folder whose name has spaces, its
// project's line starting with linePrefix replaced by line.
std::string CopyExampleChanging(const TemporaryFolder& folder, const std::string& linePrefix, const std::string& line)
{
    const std::string copy = folder.Native("copy of rowA");
    std::filesystem::create_directory(copy);
    oracle::CopyRowAExample(copy);
    for (const char* name : {"truth.txt", "reference.jpg"})
        std::filesystem::copy_file(oracle::SourcePath("examples/rowA") + "/" + name, copy + "/" + name);
    std::string project = ReadBytes(copy + "/rowA.orp");
    const size_t start = project.find(linePrefix);
    EXPECT_NE(start, std::string::npos) << linePrefix;
    if (start != std::string::npos)
        project.replace(start, project.find("\r\n", start) - start, line);
    WriteBytes(copy + "/rowA.orp", project);
    return copy;
}

// The script's answers to wrong calls and to runs that write no panorama: the exit status
// tells a failure, and a successful run that wrote nothing is not measured.
TEST(RowAStitch, StitchScriptTellsFailuresAndRunsWithoutAPanorama)
{
    struct Case
    {
        const char* name;
        // The batch stitch of the copy's project.
        bool stitch;
        std::vector<std::string> arguments; // "BUILD", "FAKE" and "PROJECT" are replaced
        // A shell script that stands in for orvex in the build folder "FAKE".
        const char* fakeOrvex;
        int exitCode;
        const char* output;      // in standard output
        const char* errorOutput; // in standard error
    };
    const char* usage = "Usage: scripts/stitch.sh BUILD_FOLDER [project]";
    const Case cases[] = {
        {"no arguments", true, {}, "", 2, "", usage},
        {"three arguments", true, {"BUILD", "PROJECT", "PROJECT"}, "", 2, "", usage},
        {"no orvex in the build folder", true, {".", "PROJECT"}, "", 1, "", "source/orvex is missing: build first."},
        {"a project orvex cannot open", true, {"BUILD", "copy of rowA/none.orp"}, "", 1, "", "未能打开文件 "},
        {"a project that asks for no stitch", false, {"BUILD", "PROJECT"}, "", 0,
         "No panorama was written: the project asks for no stitch.", ""},
        {"an orvex that is killed", true, {"FAKE", "PROJECT"}, "#!/bin/sh\necho Processing\nkill -INT $$\n", 130, "",
         ""},
        {"an orvex that names a panorama it did not write", true, {"FAKE", "PROJECT"},
         "#!/bin/sh\necho \"$PWD/none.jpg\"\n", 1, "", "none.jpg as its panorama, which is no file."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        TemporaryFolder configuration;
        ScopedEnvironment environment;
        environment.Set("XDG_CONFIG_HOME", configuration.Native().c_str());
        environment.Set("DISPLAY", nullptr);
        CopyExampleChanging(folder, "#-batchsettings_stitch ", c.stitch ? "#-batchsettings_stitch 1"
                                                                          : "#-batchsettings_stitch 0");
        const std::string fake = folder.Native("fake build");
        if (*c.fakeOrvex)
        {
            std::filesystem::create_directories(fake + "/source");
            WriteBytes(fake + "/source/orvex", c.fakeOrvex);
            std::filesystem::permissions(fake + "/source/orvex", std::filesystem::perms::owner_all);
        }
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments)
            arguments.push_back(argument == "BUILD"     ? BuildFolder()
                                : argument == "FAKE"    ? fake
                                : argument == "PROJECT" ? "copy of rowA/rowA.orp"
                                                        : argument);
        const oracle::Outcome run = RunStitchScript(folder.Native(), arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output << run.errorOutput;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
        EXPECT_NE(run.errorOutput.find(c.errorOutput), std::string::npos) << run.errorOutput;
        EXPECT_EQ(run.output.find("PSNR"), std::string::npos) << run.output;
        EXPECT_EQ(run.errorOutput.find("Traceback"), std::string::npos) << run.errorOutput;
        EXPECT_FALSE(std::filesystem::exists(folder.Native("copy of rowA/rowA-panorama.jpg")));
    }
}

// The main job's script on a small panorama of a copy named relative to the folder it was
// started in, all paths with spaces: the panorama's path and its PSNR against the reference.
TEST(RowAStitch, StitchScriptStitchesAProjectNamedFromAnotherFolder)
{
    const std::string why = oracle::CoveredPsnrMissingReason();
    if (!why.empty())
        GTEST_SKIP() << why;
    TemporaryFolder folder;
    TemporaryFolder configuration;
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", configuration.Native().c_str());
    environment.Set("DISPLAY", nullptr);
    const std::string copy = CopyExampleChanging(folder, "p w2400 h1200 ", "p w480 h240 f2 v100 u20 n\"JPEG g0 q100\"");
    const oracle::Outcome run = RunStitchScript(folder.Native(), {BuildFolder(), "copy of rowA/rowA.orp"});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
    const std::string panorama = copy + "/rowA-panorama.jpg";
    // orvex's last line names the panorama, and nothing names it again.
    EXPECT_NE(run.output.find("\n" + panorama + "\nPSNR against " + copy + "/reference.jpg where the shots cover it: "),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find(panorama), run.output.rfind(panorama)) << run.output;
    std::string size;
    EXPECT_EQ(RunTool({"identify", "-format", "%wx%h", panorama}, &size), 0);
    EXPECT_EQ(size, "480x240");
}

// A grey TIFF file of 48 x 24 samples of the numpy type, as tifffile writes it; empty with
// the reason in why when the oracle cannot run.
std::string GreyTiffBytes(const TemporaryFolder& folder, const char* type, std::string& why)
{
    why = oracle::PythonModulesMissingReason("numpy, tifffile");
    if (!why.empty())
        return {};
    const std::string path = folder.Native(std::string(type) + ".tif");
    const oracle::Outcome run = oracle::Execute(
        {oracle::PythonPath(), "-c",
         "import numpy, sys, tifffile; tifffile.imwrite(sys.argv[1], numpy.full((24, 48), 3, sys.argv[2]))", path,
         type});
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
    return ReadBytes(path);
}

// A measurement that cannot run is told in one line after the panorama's path, and the main
// job still succeeds: the stitch is what it is for.
TEST(RowAStitch, StitchScriptTellsInOneLineWhyTheMeasurementCannotRun)
{
    struct Case
    {
        const char* name;
        // The file the stand-in for orvex names as its panorama, beside the project.
        std::string panoramaBytes;
        // Python modules put in front of Debian's own, each failing at its import as a missing
        // one does.
        std::vector<std::string> brokenModules;
        const char* reason;
    };
    const std::string reference = ReadBytes(oracle::SourcePath("examples/rowA/reference.jpg"));
    // Samples PIL or libtiff would hand over as if they were unsigned integers.
    const TemporaryFolder tiffs;
    std::string tiffWhy;
    const std::string signedTiff = GreyTiffBytes(tiffs, "int16", tiffWhy);
    const std::string floatTiff = GreyTiffBytes(tiffs, "float32", tiffWhy);
    std::vector<Case> cases = {
        {"a panorama that is no picture", "not a picture", {}, "cannot identify image file"},
        {"a Python without PIL", reference, {"PIL"}, "No module named 'PIL'"},
    };
    if (tiffWhy.empty())
    {
        cases.push_back({"a TIFF of signed 16-bit samples", signedTiff, {}, "SampleFormat 2"});
        cases.push_back({"a TIFF of floating-point samples", floatTiff, {}, "SampleFormat 3"});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string copy = CopyExampleChanging(folder, "#-batchsettings_stitch ", "#-batchsettings_stitch 1");
        const std::string panorama = copy + "/panorama.jpg";
        WriteBytes(panorama, c.panoramaBytes);
        const std::string fake = folder.Native("fake build");
        std::filesystem::create_directories(fake + "/source");
        WriteBytes(fake + "/source/orvex", "#!/bin/sh\necho Processing\necho \"$(dirname \"$2\")/panorama.jpg\"\n");
        std::filesystem::permissions(fake + "/source/orvex", std::filesystem::perms::owner_all);
        const std::string modules = folder.Native("modules");
        for (const std::string& module : c.brokenModules)
        {
            std::filesystem::create_directories(modules + "/" + module);
            WriteBytes(modules + "/" + module + "/__init__.py",
                       "raise ModuleNotFoundError(\"No module named '" + module + "'\")\n");
        }
        ScopedEnvironment environment;
        environment.Set("PYTHONPATH", modules.c_str());
        const oracle::Outcome run = RunStitchScript(folder.Native(), {fake, "copy of rowA/rowA.orp"});
        EXPECT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
        const std::string told = "Processing\n" + panorama + "\nThe PSNR against " + copy +
                                 "/reference.jpg cannot be measured: ";
        EXPECT_EQ(run.output.rfind(told, 0), 0u) << run.output;
        EXPECT_NE(run.output.find(c.reason, told.size()), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find('\n', told.size()), run.output.size() - 1) << "more than one line: " << run.output;
        EXPECT_EQ(run.errorOutput, "");
    }
    if (!tiffWhy.empty())
        GTEST_SKIP() << "the TIFF cases: " << tiffWhy;
}

// The measurement finds libtiff by its name, whatever version its file carries: on a system
// whose libtiff is another major version (as the stand-in for find_library says) the 16-bit
// TIFF is read through that one.
TEST(RowAStitch, MeasurementFindsLibtiffByItsName)
{
    const std::string why = oracle::CoveredPsnrMissingReason();
    if (!why.empty())
        GTEST_SKIP() << why;
    if (!ToolExists("convert"))
        GTEST_SKIP() << "convert is missing (scripts/install-deps.sh installs it)";
    TemporaryFolder folder;
    const std::string panorama = folder.Native("panorama.tif");
    ASSERT_EQ(RunTool({"convert", oracle::SourcePath("examples/rowA/reference.jpg"), "-resize", "48x24!", "-depth",
                       "16", panorama}),
              0);
    static const char kDriver[] = R"(
import ctypes, ctypes.util, runpy, sys
found, load, asked = ctypes.util.find_library, ctypes.CDLL, []
def find_library(name):
    return "libtiff.so.5" if name == "tiff" else found(name)
def cdll(name, *arguments, **options):
    asked.append(name)
    return load(found("tiff") if name == "libtiff.so.5" else name, *arguments, **options)
ctypes.util.find_library, ctypes.CDLL = find_library, cdll
samples = runpy.run_path(sys.argv[1])["read_tiff_samples"](sys.argv[2])
print([name for name in asked if "tiff" in name], samples.shape)
)";
    const oracle::Outcome run =
        oracle::Execute({oracle::PythonPath(), "-c", kDriver, oracle::SourcePath("bench/psnr_covered.py"), panorama});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
    EXPECT_EQ(run.output, "['libtiff.so.5'] (24, 48, 3)\n");
}

// The reference is read at the panorama's size as ImageMagick's -resize reads it, which the
// earlier figures were measured with: a panorama that is the reference resized by ImageMagick
// matches it, smaller or larger (ImageMagick enlarges with another filter than it reduces with).
TEST(RowAStitch, MeasurementResizesTheReferenceAsImageMagickDoes)
{
    const std::string why = oracle::CoveredPsnrMissingReason();
    if (!why.empty())
        GTEST_SKIP() << why;
    if (!ToolExists("convert"))
        GTEST_SKIP() << "convert is missing (scripts/install-deps.sh installs it)";
    struct Case
    {
        const char* name;
        const char* panoramaSize;
    };
    const Case cases[] = {
        {"a panorama smaller than the reference", "240x120!"},
        {"a panorama larger than the reference", "360x180!"},
    };
    TemporaryFolder folder;
    const std::string reference = folder.Native("reference.png");
    ASSERT_EQ(RunTool({"convert", oracle::SourcePath("examples/rowA/reference.jpg"), "-resize", "300x150!", reference}), 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string panorama = folder.Native("panorama.png");
        ASSERT_EQ(RunTool({"convert", reference, "-resize", c.panoramaSize, panorama}), 0);
        oracle::CoveredPsnr psnr;
        const std::string failure =
            oracle::MeasureCoveredPsnr(panorama, oracle::SourcePath("examples/rowA"), psnr, reference);
        ASSERT_TRUE(failure.empty()) << failure;
        // Equal but for a rounding step here and there ("inf" where equal).
        EXPECT_GT(psnr.covered, 60.0);
        EXPECT_GT(psnr.unitExposure, 60.0);
    }
}
}
