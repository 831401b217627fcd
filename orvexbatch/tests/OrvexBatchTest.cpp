// The launcher beside a stand-in orvex, started through a link from a third folder: the
// stand-in gets "/batch" and the arguments exactly; without an orvex the launcher still ends
// with 0 and says why on standard error.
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

TEST_F(OrvexBatchTest, WithoutOrvexItStillEndsWithZero)
{
    const oracle::Outcome outcome = Launch({"-x"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_NE(outcome.errorOutput.find((m_Root / "install" / "orvex").string()), std::string::npos)
        << outcome.errorOutput;
    EXPECT_FALSE(fs::exists(m_Root / "report"));
}
}
