// The launcher beside a stand-in orvex, started through a link from a third folder, and in a
// build tree's layout: the stand-in gets "/batch" and the arguments exactly; without an orvex
// the launcher names the one it could not start on standard error and ends with 1. Then the
// four real programs, where the build puts them and as installed in one folder: the launcher
// starts orvex as a batch stitcher, which blends with the Seamweave and stitches with the
// Weftmaker that ship with it.
#include "CoveredPsnr.h"
#include "OutsideProgram.h"
#include "RowAExampleCopy.h"
#include "SanitizerBuild.h"
#include "ScopedEnvironment.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The stand-in ends at once, the real batch stitcher after two small stitches (some 10 s
// here, more under a sanitizer and a loaded machine); a run past its limit is a hang, which
// fails the test and is killed with the orvex that the launcher started.
constexpr std::chrono::seconds kStandInLimit{30};
constexpr std::chrono::seconds kStitchLimit = kUnderSanitizer ? std::chrono::seconds(1200) : std::chrono::seconds(300);

// Runs the command, which ends when the orvex that a launcher started has ended as well: the
// orvex inherits the launcher's standard output.
oracle::Outcome RunWithin(const std::vector<std::string>& command, std::chrono::seconds limit)
{
    oracle::Outcome run = oracle::Execute(command, {}, {}, false, limit);
    EXPECT_FALSE(run.timedOut) << run.errorOutput;
    return run;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A private folder holding the launcher in "install" and a link to it in "elsewhere"; the
// stand-in orvex writes its arguments to "report".
class OrvexBatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvexbatch-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        fs::create_directories(m_Root / "install");
        fs::create_directories(m_Root / "elsewhere");
        fs::copy_file(ORVEX_BATCH_LAUNCHER, m_Root / "install" / "orvexbatch");
        fs::create_symlink(m_Root / "install" / "orvexbatch", m_Root / "elsewhere" / "launch");
        m_Environment.Set("ORVEX_FAKE_REPORT", (m_Root / "report").c_str());
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }

    // Runs the launcher through the link, with the stand-in or no orvex.
    oracle::Outcome Launch(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {(m_Root / "elsewhere" / "launch").string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunWithin(command, kStandInLimit);
    }

    std::vector<std::string> Reported() const
    {
        const std::string bytes = ReadText(m_Root / "report");
        std::vector<std::string> arguments;
        for (std::size_t begin = 0, end; (end = bytes.find('\0', begin)) != std::string::npos; begin = end + 1)
            arguments.push_back(bytes.substr(begin, end - begin));
        return arguments;
    }

    // The rowA example in folder, each line that starts with one of the beginnings given
    // replaced by its replacement; the project's path.
    std::string RowAWith(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& lines)
    {
        fs::create_directories(folder);
        oracle::CopyRowAExample(folder.string());
        const fs::path project = folder / "rowA.orp";
        std::string text = ReadText(project);
        for (const auto& [beginning, replacement] : lines)
        {
            std::size_t replaced = 0;
            // The example's lines end in "\r\n".
            for (std::size_t at = text.find("\n" + beginning); at != std::string::npos;
                 at = text.find("\n" + beginning, at + 1), ++replaced)
                text.replace(at + 1, text.find('\r', at) - at - 1, replacement);
            EXPECT_NE(replaced, 0u) << beginning;
        }
        std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
        return project.string();
    }

    fs::path m_Root;
    ScopedEnvironment m_Environment;
};

TEST_F(OrvexBatchTest, HandsItsArgumentsUnchangedAfterBatch)
{
    fs::create_symlink(ORVEX_FAKE_ORVEX, m_Root / "install" / "orvex");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-x", "/d", "a b.orp", "\"quoted\"", "全景.orp", "", "  padded  "},
        {"/tmp/list.orxbatch"},
    };
    for (const std::vector<std::string>& arguments : cases)
    {
        fs::remove(m_Root / "report");
        const oracle::Outcome outcome = Launch(arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        std::vector<std::string> expected = {"/batch"};
        expected.insert(expected.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(Reported(), expected) << arguments.size() << " arguments";
    }
}

// As the build puts them: build/orvexbatch/orvexbatch starts build/source/orvex; an orvex
// beside the launcher, as installed, comes first.
TEST_F(OrvexBatchTest, FindsOrvexInTheBuildTree)
{
    fs::create_directories(m_Root / "build" / "orvexbatch");
    fs::create_directories(m_Root / "build" / "source");
    fs::copy_file(ORVEX_BATCH_LAUNCHER, m_Root / "build" / "orvexbatch" / "orvexbatch");
    fs::create_symlink(ORVEX_FAKE_ORVEX, m_Root / "build" / "source" / "orvex");
    const oracle::Outcome built =
        RunWithin({(m_Root / "build" / "orvexbatch" / "orvexbatch").string(), "-x"}, kStandInLimit);
    EXPECT_EQ(built.exitCode, 0) << built.errorOutput;
    EXPECT_EQ(Reported(), (std::vector<std::string>{"/batch", "-x"}));

    // A folder named orvex beside the launcher is no program: the build tree's still serves.
    fs::remove(m_Root / "report");
    fs::create_directories(m_Root / "build" / "orvexbatch" / "orvex");
    const oracle::Outcome past =
        RunWithin({(m_Root / "build" / "orvexbatch" / "orvexbatch").string(), "a.orp"}, kStandInLimit);
    EXPECT_EQ(past.exitCode, 0) << past.errorOutput;
    EXPECT_EQ(Reported(), (std::vector<std::string>{"/batch", "a.orp"}));
}

TEST_F(OrvexBatchTest, WithoutOrvexItNamesItAndFails)
{
    const oracle::Outcome outcome = Launch({"-x"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.errorOutput,
              "orvexbatch: " + (m_Root / "install" / "orvex").string() + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(m_Root / "report"));

    // A file that cannot be started is named the same way.
    std::ofstream(m_Root / "install" / "orvex") << "not a program";
    fs::permissions(m_Root / "install" / "orvex", fs::perms::owner_all);
    const oracle::Outcome broken = Launch({"-x"});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.errorOutput.find("orvexbatch: " + (m_Root / "install" / "orvex").string() + ": "),
              std::string::npos)
        << broken.errorOutput;
}

// The programs as the build puts them (build/orvexbatch/orvexbatch, build/source/orvex,
// build/seamweave/seamweave, build/weftmaker/weftmaker) and as installed side by side. Orvex,
// with no option naming an outside program, blends with the Seamweave and stitches with the
// Weftmaker that ship with it (which names its JPEG ".JPG").
TEST_F(OrvexBatchTest, StartsTheShippedOrvexWhichFindsTheShippedSeamweaveAndWeftmaker)
{
    if (oracle::FindOnPath("identify").empty())
        GTEST_SKIP() << "ImageMagick is missing (scripts/install-deps.sh installs it)";
    // A fresh options store (no outside program named), a private batch service and no
    // display: the batch stitcher runs on the console and ends after its queue with -x.
    m_Environment.Set("XDG_CONFIG_HOME", (m_Root / "config").c_str());
    m_Environment.Set("XDG_RUNTIME_DIR", m_Root.c_str());
    m_Environment.Set("DISPLAY", nullptr);
    m_Environment.Set("WAYLAND_DISPLAY", nullptr);
    // Installed: the built programs beside the launcher, linked where the file system allows.
    for (const std::string& program : {ORVEX_PROGRAM, SEAMWEAVE_PROGRAM, WEFTMAKER_PROGRAM})
    {
        const fs::path installed = m_Root / "install" / fs::path(program).filename();
        std::error_code crossesFileSystems;
        fs::create_hard_link(program, installed, crossesFileSystems);
        if (crossesFileSystems)
            fs::copy_file(program, installed);
    }
    // Under a sanitizer a smaller panorama keeps the run's time; only its size is judged.
    const std::string canvas = kUnderSanitizer ? "p w600 h300" : "p w2400 h1200";
    const std::pair<std::string, std::string> size = {"p w2400 h1200 ", canvas + " f2 v100 u20 n\"JPEG g0 q100\""};
    const std::pair<std::string, std::string> layouts[] = {
        {"built", ORVEX_BATCH_LAUNCHER},
        {"installed", (m_Root / "install" / "orvexbatch").string()},
    };
    for (const auto& [layout, launcher] : layouts)
    {
        SCOPED_TRACE(layout);
        const fs::path blendedFolder = m_Root / layout / "blended";
        const fs::path stitchedFolder = m_Root / layout / "stitched";
        const std::string blended = RowAWith(blendedFolder, {{"#-blender ", "#-blender seamweave"}, size});
        // The Panorama Tools route takes no exposure corrections.
        const std::string stitched = RowAWith(
            stitchedFolder,
            {{"#-stitcher ", "#-stitcher weftmaker"}, {"#-exposureparams ", "#-exposureparams 0 0 0 0"}, size});
        ASSERT_FALSE(HasFailure());

        // The launcher ends at once; the batch stitcher it started writes on the same output,
        // which ends when the stitcher has closed after its queue.
        const oracle::Outcome run = RunWithin({launcher, "-x", blended, stitched}, kStitchLimit);
        EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
        EXPECT_EQ(run.output.find("错误"), std::string::npos) << run.output;

        // Bounds 2 dB below measured runs: Seamweave's seams 30.5 dB, Weftmaker's stitch without
        // the example's exposure corrections 21.7 dB.
        for (const auto& [folder, bound] : {std::pair<fs::path, double>{blendedFolder, 28.5}, {stitchedFolder, 19.7}})
        {
            SCOPED_TRACE(folder.string());
            const fs::path panorama = folder / "rowA-panorama.jpg";
            ASSERT_TRUE(fs::exists(panorama)) << run.output << run.errorOutput;
            const std::optional<std::string> written =
                oracle::Run("identify", {"-format", "%wx%h", panorama.string()}, "");
            EXPECT_EQ(written.value_or(""), kUnderSanitizer ? "600x300" : "2400x1200");
            if (kUnderSanitizer || !oracle::CoveredPsnrMissingReason().empty())
                continue;
            // The blend and the stitch as close to the scene as a measured run, less a margin.
            oracle::CoveredPsnr psnr;
            const std::string failure =
                oracle::MeasureCoveredPsnr(panorama.string(), oracle::SourcePath("examples/rowA"), psnr);
            ASSERT_TRUE(failure.empty()) << failure;
            EXPECT_GT(psnr.covered, bound);
        }
    }
}
}
