// The launcher beside a stand-in orvex, started through a link from a third folder, and in a
// build tree's layout: the stand-in gets "/batch" and the arguments exactly; without an orvex
// the launcher names the one it could not start on standard error and ends with 1.
#include "OutsideProgram.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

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
        if (const char* old = std::getenv("ORVEX_FAKE_REPORT"))
            m_SavedReport = old;
        setenv("ORVEX_FAKE_REPORT", (m_Root / "report").c_str(), 1);
    }
    void TearDown() override
    {
        if (m_SavedReport.empty())
            unsetenv("ORVEX_FAKE_REPORT");
        else
            setenv("ORVEX_FAKE_REPORT", m_SavedReport.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }

    // Runs the launcher through the link. The stand-in inherits the launcher's standard
    // output, so the run's end is also the stand-in's.
    oracle::Outcome Launch(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {(m_Root / "elsewhere" / "launch").string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return oracle::Execute(command);
    }

    std::vector<std::string> Reported() const
    {
        std::ifstream file(m_Root / "report", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<std::string> arguments;
        for (std::size_t begin = 0, end; (end = bytes.find('\0', begin)) != std::string::npos; begin = end + 1)
            arguments.push_back(bytes.substr(begin, end - begin));
        return arguments;
    }

    fs::path m_Root;
    std::string m_SavedReport;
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
    const oracle::Outcome built = oracle::Execute({(m_Root / "build" / "orvexbatch" / "orvexbatch").string(), "-x"});
    EXPECT_EQ(built.exitCode, 0) << built.errorOutput;
    EXPECT_EQ(Reported(), (std::vector<std::string>{"/batch", "-x"}));

    // A folder named orvex beside the launcher is no program: the build tree's still serves.
    fs::remove(m_Root / "report");
    fs::create_directories(m_Root / "build" / "orvexbatch" / "orvex");
    const oracle::Outcome past = oracle::Execute({(m_Root / "build" / "orvexbatch" / "orvexbatch").string(), "a.orp"});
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
}
