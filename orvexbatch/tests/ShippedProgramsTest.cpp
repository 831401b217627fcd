// The four programs where the build puts them, run as a user runs them: the launcher from its
// build folder starts the orvex of the build's source folder as a batch stitcher, and that
// orvex, with no option naming an outside program, blends with the Seamweave and stitches
// with the Weftmaker built beside it (which names its JPEG ".JPG").
#include "CoveredPsnr.h"
#include "OutsideProgram.h"
#include "RowAExampleCopy.h"
#include "SanitizerBuild.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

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

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Sets the variables for the test's life (unset where value is null) and restores them.
class Environment
{
public:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_Saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Environment()
    {
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
        {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};

class ShippedPrograms : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/shipped-programs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        // A fresh options store (no outside program named), a private batch service and no
        // display: the batch stitcher runs on the console and ends after its queue with -x.
        m_Environment.Set("XDG_CONFIG_HOME", (m_Root / "config").c_str());
        m_Environment.Set("XDG_RUNTIME_DIR", m_Root.c_str());
        m_Environment.Set("DISPLAY", nullptr);
        m_Environment.Set("WAYLAND_DISPLAY", nullptr);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }

    // The rowA example in folder, each line that starts with one of the beginnings given
    // replaced by its replacement; the project's path.
    std::string RowAWith(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& lines)
    {
        fs::create_directories(m_Root / folder);
        oracle::CopyRowAExample((m_Root / folder).string());
        const fs::path project = m_Root / folder / "rowA.orp";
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
    Environment m_Environment;
};

TEST_F(ShippedPrograms, TheLauncherStartsOrvexWhichFindsSeamweaveAndWeftmaker)
{
    if (oracle::FindOnPath("identify").empty())
        GTEST_SKIP() << "ImageMagick is missing (scripts/install-deps.sh installs it)";
    // Under a sanitizer a smaller panorama keeps the run's time; only its size is judged.
    const std::string canvas = kUnderSanitizer ? "p w600 h300" : "p w2400 h1200";
    const std::pair<std::string, std::string> size = {"p w2400 h1200 ", canvas + " f2 v100 u20 n\"JPEG g0 q100\""};
    const std::string blended = RowAWith("seamweave", {{"#-blender ", "#-blender seamweave"}, size});
    // The Panorama Tools route takes no exposure corrections.
    const std::string stitched = RowAWith(
        "weftmaker", {{"#-stitcher ", "#-stitcher weftmaker"}, {"#-exposureparams ", "#-exposureparams 0 0 0 0"}, size});
    ASSERT_FALSE(HasFailure());

    // The launcher ends at once; the batch stitcher it started writes on the same output,
    // which ends when the stitcher has closed after its queue.
    const oracle::Outcome run = oracle::Execute({ORVEX_BATCH_LAUNCHER, "-x", blended, stitched});
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(run.output.find("错误"), std::string::npos) << run.output;

    // Bounds 2 dB below measured runs: Seamweave's seams 30.5 dB, Weftmaker's stitch without the
    // example's exposure corrections 21.7 dB.
    for (const auto& [folder, bound] : {std::pair<std::string, double>{"seamweave", 28.5}, {"weftmaker", 19.7}})
    {
        SCOPED_TRACE(folder);
        const fs::path panorama = m_Root / folder / "rowA-panorama.jpg";
        ASSERT_TRUE(fs::exists(panorama)) << run.output << run.errorOutput;
        const std::optional<std::string> written = oracle::Run("identify", {"-format", "%wx%h", panorama.string()}, "");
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
