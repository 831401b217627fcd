// The fixture that runs a test under a window manager in a process of its own: that process
// leaves the files and the display of the test program that started it as it found them.
#include "FileTestSupport.h"
#include "GuiTestMain.h"
#include "WindowManager.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// A shard of the test program is run with a marker file that GoogleTest removes when the whole
// run has ended (cmake/OrvexRunShard.sh): the test's own process must not remove it after its
// one test, or a program that ends early afterwards goes unnoticed.
TEST(WindowManagerTest, TheTestsOwnProcessLeavesTheShardsMarkerAlone)
{
    if (std::getenv(windowmanager::kChildVariable))
        return; // the test's own process: nothing to do but end
    const std::filesystem::path marker =
        std::filesystem::temp_directory_path() / ("orvex-marker-" + std::to_string(getpid()));
    std::ofstream(marker).put('\n');
    {
        ScopedEnvironment environment;
        environment.Set("TEST_PREMATURE_EXIT_FILE", marker.string().c_str());
        windowmanager::RunTestInChild();
    }
    EXPECT_TRUE(std::filesystem::exists(marker)) << "the test's own process removed " << marker;
    std::filesystem::remove(marker);
}

// A test under openbox takes the manager with it when it ends, passed or crashed: the tests
// after it on the same display start one of their own and the others find none, as they expect.
TEST(WindowManagerTest, NoManagerOutlivesTheTestUnderIt)
{
    if (const std::string missing = windowmanager::MissingTools(); !missing.empty())
        GTEST_SKIP() << missing;
    constexpr const char* kEnding = "ORVEX_TEST_ENDING";
    if (std::getenv(windowmanager::kChildVariable))
    {
        ScopedWindowManager manager;
        ASSERT_TRUE(manager.Started());
        if (std::string(std::getenv(kEnding)) == "crashes")
            std::_Exit(3);
        return;
    }
    if (windowmanager::ManagerRuns())
        GTEST_SKIP() << "a window manager runs on this display already";
    for (const char* ending : {"passes", "crashes"})
    {
        SCOPED_TRACE(ending);
        {
            ScopedEnvironment environment;
            environment.Set(kEnding, ending);
            if (std::string(ending) == "crashes")
                EXPECT_NONFATAL_FAILURE(windowmanager::RunTestInChild(), "the test under openbox failed");
            else
                windowmanager::RunTestInChild();
        }
        EXPECT_TRUE(PumpUntil([] { return !windowmanager::ManagerRuns(); }, "no window manager on the display"));
    }
}
} // namespace
