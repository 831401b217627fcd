// The fixture that runs a test under a window manager in a process of its own: that process
// leaves the files and the display of the test program that started it as it found them.
#include "GuiTestMain.h"
#include "WindowManager.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace
{
// Sets an environment variable while it lives, then gives back what was there.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::string& value) : m_Name(name)
    {
        if (const char* old = std::getenv(name))
            m_Old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_Old)
            setenv(m_Name, m_Old->c_str(), 1);
        else
            unsetenv(m_Name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_Name;
    std::optional<std::string> m_Old;
};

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
        ScopedVariable variable("TEST_PREMATURE_EXIT_FILE", marker.string());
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
            ScopedVariable variable(kEnding, ending);
            if (std::string(ending) == "crashes")
                EXPECT_NONFATAL_FAILURE(windowmanager::RunTestInChild(), "the test under openbox failed");
            else
                windowmanager::RunTestInChild();
        }
        EXPECT_TRUE(PumpUntil([] { return !windowmanager::ManagerRuns(); }, "no window manager on the display"));
    }
}
} // namespace
