// Real batch stitchers in private runtime folders: the first start serves and says "空闲",
// later starts and the launcher hand their jobs to it, a name with '"' is refused by the
// sender, a killed one leaves its place to the next, two starts at once end with one server,
// another user cannot reach it, SIGTERM ends it with 130, a display that cannot be opened
// leaves it on the console, and there a refused start line or an empty queue with -x ends it.
#include "BatchProcess.h"
#include "OutsideProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const char kNoBatchStitcher[] = "不能连接到 Orvex 批量拼接器。如果批量拼接器当前正在执行，请退出它并再试。";

class BatchStitcherProcess : public BatchProcessTest
{
protected:
    void SetUp() override
    {
        BatchProcessTest::SetUp();
        // Not a project: the job fails at once, and its log block shows that it arrived.
        WriteBytes(m_Folder.Native("probe.orp"), "no project");
    }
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
    // run waits for, as long as a start that hands its job over may take.
    const oracle::Outcome launched = oracle::Execute({installed + "/orvexbatch", m_Folder.Native("probe.orp")}, {},
                                                      {}, false, std::chrono::minutes(2));
    EXPECT_EQ(launched.exitCode, 0) << launched.errorOutput;
    EXPECT_TRUE(first.ReadUntil(m_Folder.Native("probe.orp"))) << first.output;

    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 130);
    EXPECT_EQ(first.output.find("say"), std::string::npos) << "a refused name never reaches it";
}

// A start that finds a batch stitcher running checks its line as that one would and refuses it
// itself, with 1 and the reason on standard error: it used to hand anything over and end with
// 0 at once, the refusal shown only where the running one shows it. A line it hands over, it
// says so in one line.
TEST_F(BatchStitcherProcess, AStartRefusesWhatTheRunningOneWouldRefuseAndSaysWhereItsJobsWent)
{
    WriteBytes(m_Folder.Native("notes.txt"), "shopping list");
    BatchProcess first({"-batch"});
    ASSERT_TRUE(first.ReadUntil(kIdle)) << first.errors;
    const struct
    {
        std::vector<std::string> arguments;
        std::string error;
    } refused[] = {
        {{"-batch", "-x", m_Folder.Native("missing.orp")}, "文件未找到: " + m_Folder.Native("missing.orp")},
        {{"-batch", m_Folder.Native("probe.orp"), m_Folder.Native("nothere.orp")},
         "文件未找到: " + m_Folder.Native("nothere.orp")},
        {{"-batch", "-q", m_Folder.Native("probe.orp")}, "未知的命令行参数: -q"},
        {{"-batch", m_Folder.Native("notes.txt")}, "未注册的文件类型: .txt"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        std::string errors;
        std::string output;
        EXPECT_EQ(RunToEnd(c.arguments, &errors, &output), 1);
        EXPECT_EQ(errors, c.error + "\n");
        EXPECT_EQ(output, "");
    }
    std::string output;
    EXPECT_EQ(RunToEnd({"-batch", m_Folder.Native("probe.orp")}, nullptr, &output), 0);
    EXPECT_EQ(output, "命令行已交给正在运行的批量拼接器；任务的结果记录在它的日志中。\n");
    EXPECT_TRUE(first.ReadUntil(m_Folder.Native("probe.orp") + ":\n")) << first.output;
    EXPECT_TRUE(first.ReadUntil(kIdle));
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 130);
    for (const char* name : {"missing", "nothere", "-q", "notes"})
    {
        EXPECT_EQ(first.output.find(name), std::string::npos) << name << " reached the running one";
        EXPECT_EQ(first.errors.find(name), std::string::npos) << name << " reached the running one";
    }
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
    // Two that both serve never end: the wait gives up after 20 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!server && std::chrono::steady_clock::now() < deadline)
    {
        // The one that hands over ends; the other says it is idle.
        if (one.HasEnded())
            server = &other, sender = &one;
        else if (other.HasEnded())
            server = &one, sender = &other;
        else
            platform::WaitForInput(nullptr, 0, 20);
    }
    ASSERT_NE(server, nullptr) << "neither handed over";
    EXPECT_EQ(sender->Wait(), 0) << sender->errors;
    ASSERT_TRUE(server->ReadUntil(kIdle)) << server->errors;
    EXPECT_EQ(RunToEnd({"-batch", m_Folder.Native("probe.orp")}), 0);
    EXPECT_TRUE(server->ReadUntil(m_Folder.Native("probe.orp")));
    server->Signal(SIGINT);
    EXPECT_EQ(server->Wait(), 130);
}

TEST_F(BatchStitcherProcess, ADisplayThatCannotBeOpenedLeavesItOnTheConsole)
{
    // Named, but no server answers there: the start serves on the console as without one.
    m_Environment.Set("DISPLAY", ":orvex-test");
    BatchProcess first({"-batch"});
    ASSERT_TRUE(first.ReadUntil(kIdle)) << first.errors;
    EXPECT_EQ(RunToEnd({"-batch", m_Folder.Native("probe.orp")}), 0);
    EXPECT_TRUE(first.ReadUntil(m_Folder.Native("probe.orp"))) << first.output;
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 130);
}

// Without windows nobody could mend a refused start line or hand a job to a batch stitcher
// told to close when done: it ends at once, with 1 and the refusal on standard error, or with 0
// when it had nothing to do, and it never serves.
TEST_F(BatchStitcherProcess, ARefusedStartLineOrAnEmptyQueueEndsItOnTheConsole)
{
    WriteBytes(m_Folder.Native("broken.orxbatch"), "no list");
    WriteBytes(m_Folder.Native("empty.orxbatch"), "<?xml version=\"1.0\"?><OrvexBatchList/>");
    const struct
    {
        std::vector<std::string> arguments;
        int status;
        std::string error;
    } cases[] = {
        {{"-x", m_Folder.Native("broken.orxbatch")}, 1, m_Folder.Native("broken.orxbatch")},
        {{m_Folder.Native("broken.orxbatch")}, 1, m_Folder.Native("broken.orxbatch")},
        {{"-x", m_Folder.Native("missing.orp")}, 1, "文件未找到: " + m_Folder.Native("missing.orp")},
        {{"-x", "-q"}, 1, "未知的命令行参数: -q"},
        {{"-x"}, 0, ""},
        {{"-x", m_Folder.Native("empty.orxbatch")}, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        std::vector<std::string> arguments = {"-batch"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        BatchProcess console(arguments);
        EXPECT_EQ(console.Wait(std::chrono::seconds(20)), c.status) << console.output << console.errors;
        EXPECT_NE(console.errors.find(c.error), std::string::npos) << console.errors;
        EXPECT_EQ(console.output.find(kIdle), std::string::npos) << console.output;
    }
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
    // Appended in place: g++ 12 warns of bounds, wrongly, on the temporary that `+` builds here.
    std::string expected(kNoBatchStitcher);
    expected += '\n';
    EXPECT_EQ(outcome.output, expected) << outcome.errorOutput;
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 130);
}
}
