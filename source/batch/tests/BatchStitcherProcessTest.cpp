// Real batch stitchers in private runtime folders: the first start serves and says "空闲",
// later starts and the launcher hand their jobs to it, a name with '"' is refused by the
// sender, a killed one leaves its place to the next, two starts at once end with one server,
// another user cannot reach it, and SIGTERM ends it with 130.
#include "FileTestSupport.h"
#include "OutsideProgram.h"
#include "PosixProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const char kIdle[] = "空闲\n";
const char kNoBatchStitcher[] = "不能连接到 Orvex 批量拼接器。如果批量拼接器当前正在执行，请退出它并再试。";

// One orvex process with its output read as it comes.
class BatchProcess
{
public:
    explicit BatchProcess(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {ORVEX_PROGRAM};
        command.insert(command.end(), arguments.begin(), arguments.end());
        m_Child = platform::SpawnChild(command, true, 65536);
    }
    ~BatchProcess()
    {
        if (!m_Reaped)
        {
            platform::KillChild(m_Child.pid);
            Wait();
        }
    }
    BatchProcess(const BatchProcess&) = delete;
    BatchProcess& operator=(const BatchProcess&) = delete;

    // Reads until the standard output holds text after what earlier calls consumed; false
    // when the process ended or 20 s passed first.
    bool ReadUntil(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;)
        {
            const std::size_t found = output.find(text, m_Consumed);
            if (found != std::string::npos)
            {
                m_Consumed = found + text.size();
                return true;
            }
            if (m_Ended || std::chrono::steady_clock::now() > deadline)
                return false;
            ReadSome();
        }
    }

    // Reads to the end; the exit status (128 + signal when killed).
    int Wait()
    {
        while (!m_Ended)
            ReadSome();
        while (!m_Reaped)
        {
            m_Reaped = platform::TryReapChild(m_Child.pid, m_ExitCode);
            if (!m_Reaped)
                platform::WaitForInput(nullptr, 0, 10);
        }
        return m_ExitCode;
    }

    void Signal(int signal) { ::kill(m_Child.pid, signal); }
    bool HasEnded() { return platform::TryReapChild(m_Child.pid, m_ExitCode) ? (m_Reaped = true) : m_Reaped; }

    std::string output;
    std::string errors;

private:
    void ReadSome()
    {
        const int fds[] = {m_Child.stdOutFd, m_Child.stdErrFd};
        platform::WaitForInput(fds, 2, 100);
        char buffer[4096];
        bool outEnded = false;
        bool errEnded = false;
        output.append(buffer, platform::ReadAvailable(m_Child.stdOutFd, buffer, sizeof buffer, outEnded));
        errors.append(buffer, platform::ReadAvailable(m_Child.stdErrFd, buffer, sizeof buffer, errEnded));
        m_Ended = outEnded && errEnded;
    }

    platform::ChildProcess m_Child;
    std::size_t m_Consumed = 0;
    bool m_Ended = false;
    bool m_Reaped = false;
    int m_ExitCode = -1;
};

class BatchStitcherProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Environment.Set("XDG_RUNTIME_DIR", m_Folder.Native().c_str());
        m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Native("config").c_str());
        // Not a project: the job fails at once, and its log block shows that it arrived.
        WriteBytes(m_Folder.Native("probe.orp"), "no project");
    }

    int RunToEnd(const std::vector<std::string>& arguments, std::string* errors = nullptr)
    {
        BatchProcess process(arguments);
        const int status = process.Wait();
        if (errors)
            *errors = process.errors;
        return status;
    }

    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
};

TEST_F(BatchStitcherProcess, LaterStartsHandTheirJobsOverAndSigtermEndsIt)
{
    BatchProcess first({"-batch"});
    ASSERT_TRUE(first.ReadUntil(kIdle)) << first.errors;
    EXPECT_EQ(RunToEnd({"-batch", m_Folder.Native("probe.orp")}), 0);
    EXPECT_TRUE(first.ReadUntil(m_Folder.Native("probe.orp"))) << first.output;
    EXPECT_TRUE(first.ReadUntil(kIdle));

    std::string errors;
    WriteBytes(m_Folder.Native("say \"hi\".orp"), "no project");
    EXPECT_EQ(RunToEnd({"-batch", m_Folder.Native("say \"hi\".orp")}, &errors), 1);
    EXPECT_NE(errors.find("命令行参数不能包含双引号: "), std::string::npos) << errors;

    // The launcher beside the program, as installed.
    const std::string installed = m_Folder.Native("installed");
    std::filesystem::create_directory(installed);
    std::filesystem::create_symlink(ORVEX_PROGRAM, installed + "/orvex");
    std::filesystem::copy_file(ORVEX_BATCH_LAUNCHER, installed + "/orvexbatch");
    // The launcher does not wait, but its orvex shares its standard output, whose end the
    // run waits for.
    EXPECT_EQ(oracle::Execute({installed + "/orvexbatch", m_Folder.Native("probe.orp")}).exitCode, 0);
    EXPECT_TRUE(first.ReadUntil(m_Folder.Native("probe.orp"))) << first.output;

    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 130);
    EXPECT_EQ(first.output.find("say"), std::string::npos) << "a refused name never reaches it";
}

TEST_F(BatchStitcherProcess, AKilledOneLeavesItsPlaceAndOfTwoStartsOneServes)
{
    {
        BatchProcess killed({"-batch"});
        ASSERT_TRUE(killed.ReadUntil(kIdle)) << killed.errors;
        killed.Signal(SIGKILL);
        EXPECT_EQ(killed.Wait(), 128 + SIGKILL);
    }
    BatchProcess one({"-batch"});
    BatchProcess other({"-batch"});
    BatchProcess* server = nullptr;
    BatchProcess* sender = nullptr;
    while (!server)
    {
        // The one that hands over ends; the other says it is idle.
        if (one.HasEnded())
            server = &other, sender = &one;
        else if (other.HasEnded())
            server = &one, sender = &other;
        else
            platform::WaitForInput(nullptr, 0, 20);
    }
    EXPECT_EQ(sender->Wait(), 0) << sender->errors;
    ASSERT_TRUE(server->ReadUntil(kIdle)) << server->errors;
    EXPECT_EQ(RunToEnd({"-batch", m_Folder.Native("probe.orp")}), 0);
    EXPECT_TRUE(server->ReadUntil(m_Folder.Native("probe.orp")));
    server->Signal(SIGINT);
    EXPECT_EQ(server->Wait(), 130);
}

TEST_F(BatchStitcherProcess, AnotherUserGetsNoConnection)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can start a process of another user";
    if (!ToolExists("setpriv"))
        GTEST_SKIP() << "setpriv is missing (scripts/install-deps.sh installs util-linux)";
    BatchProcess first({"-batch"});
    ASSERT_TRUE(first.ReadUntil(kIdle)) << first.errors;
    const oracle::Outcome outcome = oracle::Execute(
        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", ORVEX_BATCH_SEND_HELPER, "-x"});
    EXPECT_EQ(outcome.output, std::string(kNoBatchStitcher) + "\n") << outcome.errorOutput;
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 130);
}
}
