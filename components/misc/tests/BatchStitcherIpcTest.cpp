// The batch stitcher's service: the server on this process's event loop, the sender another
// process, as another instance would be.
#include "TbqBatchStitcherIpc.h"

#include "FileTestSupport.h"
#include "ThrownMessage.h"
#include "PosixProcess.h"
#include "PrivateSocket.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <vector>

namespace
{
// The sockets among the descriptors of this process.
std::set<int> OpenSockets()
{
    std::set<int> fds;
    if (DIR* folder = opendir("/proc/self/fd"))
    {
        while (const dirent* entry = readdir(folder))
        {
            char target[64] = {};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target).starts_with("socket:"))
                fds.insert(std::stoi(entry->d_name));
        }
        closedir(folder);
    }
    return fds;
}

const char kNoBatchStitcher[] = "不能连接到 Orvex 批量拼接器。如果批量拼接器当前正在执行，请退出它并再试。";

class BatchStitcherIpcTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Application.IsOk());
        m_Environment.Set("XDG_RUNTIME_DIR", m_Folder.Native().c_str());
        m_SocketPath = GetBatchStitcherSocketPath();
        ASSERT_EQ(m_SocketPath, m_Folder.Path("orvex/orvex_batch"));
    }
    void TearDown() override { platform::SetExpectedPeerUid(-1); }

    // Serves while a sender process runs with each argument in turn (BatchSendHelper.cpp); what
    // they printed, and what the server received.
    std::vector<std::string> Send(const std::vector<std::string>& arguments, std::vector<wxString>& received)
    {
        orxBatchStitcherServer server([&](const wxString& text) { received.push_back(text); });
        EXPECT_TRUE(server.Create(m_SocketPath));
        std::vector<std::string> printed;
        for (const std::string& argument : arguments)
            printed.push_back(RunSender(argument));
        return printed;
    }

    // The socket events come as pending events of the application, so the loop runs here
    // until the child's output ends or, when given, holds until.
    static std::string ServeWhileReading(const platform::ChildProcess& child, const std::string& until = {})
    {
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        std::string output;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (bool ended = false; !ended && (until.empty() || output.find(until) == std::string::npos) &&
                                 std::chrono::steady_clock::now() < deadline;)
        {
            loop.DispatchTimeout(20);
            wxTheApp->ProcessPendingEvents();
            char buffer[4096];
            output.append(buffer, platform::ReadAvailable(child.stdOutFd, buffer, sizeof buffer, ended));
        }
        return output;
    }

    static void EndChild(const platform::ChildProcess& child)
    {
        platform::ClosePipe(child.stdOutFd);
        platform::ClosePipe(child.stdErrFd);
        platform::KillChild(child.pid);
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        int exitCode = 0;
        while (!platform::TryReapChild(child.pid, exitCode))
            loop.DispatchTimeout(20);
        wxTheApp->ProcessPendingEvents();
    }

    static std::string RunSender(const std::string& argument)
    {
        const platform::ChildProcess child = platform::SpawnChild({ORVEX_BATCH_SEND_HELPER, argument}, true, 65536);
        const std::string output = ServeWhileReading(child);
        EndChild(child);
        return output;
    }

    wxInitializer m_Application;
    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
    wxString m_SocketPath;
};

TEST_F(BatchStitcherIpcTest, CommandLinesArriveWholeAndGetZero)
{
    const std::vector<std::string> texts = {"-batch -d \"/tmp/全景 1/a.orp\" b.orp", "-x", ""};
    std::vector<wxString> received;
    EXPECT_EQ(Send(texts, received), std::vector<std::string>(texts.size(), "0\n"));
    ASSERT_EQ(received.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(received[i].utf8_string(), texts[i]);
}

TEST_F(BatchStitcherIpcTest, RefusedRequestsGetNoDataAndReachNobody)
{
    struct Case
    {
        const char* name;
        long expectedPeerUid;
        size_t length;
    };
    const Case cases[] = {
        {"peer of another user", static_cast<long>(geteuid()) + 1, 10},
        {"text over 1 MiB", -1, (1u << 20) + 1},
    };
    for (const Case& c : cases)
    {
        platform::SetExpectedPeerUid(c.expectedPeerUid);
        std::vector<wxString> received;
        EXPECT_EQ(Send({"--length=" + std::to_string(c.length)}, received), std::vector<std::string>{"-1\n"})
            << c.name;
        EXPECT_TRUE(received.empty()) << c.name;
    }
}

TEST_F(BatchStitcherIpcTest, OnlyTheTopicAddIsServed)
{
    std::vector<wxString> received;
    EXPECT_EQ(Send({"--topic=add", "--topic=remove"}, received), (std::vector<std::string>{"connected\n", "refused\n"}));
}

TEST_F(BatchStitcherIpcTest, NobodyServingIsTheKnownFailure)
{
    EXPECT_EQ(RunSender("-x"), std::string(kNoBatchStitcher) + "\n");
    EXPECT_EQ(MessageOf([&] { RequestBatchStitcher(wxString(), "-x"); }), kNoBatchStitcher) << "no usable folder";
}

TEST_F(BatchStitcherIpcTest, TheServerReleasesItsLockWhenItGoes)
{
    const std::string lockPath = m_Folder.Native("orvex/orvex_batch.lock");
    {
        orxBatchStitcherServer server([](const wxString&) {}, platform::TryLockFileExclusively(lockPath));
        EXPECT_EQ(platform::TryLockFileExclusively(lockPath), -1);
    }
    const int fd = platform::TryLockFileExclusively(lockPath);
    EXPECT_GE(fd, 0);
    close(fd);
}

// A child started during a job must not hold the listening socket nor a connection: once this
// process died, a later start would connect to it, or a sender would wait for a reply, that
// nobody gives.
TEST_F(BatchStitcherIpcTest, TheServiceDescriptorsDoNotPassToChildren)
{
    const std::set<int> before = OpenSockets();
    std::set<int> seen;
    std::set<int> inherited;
    const auto look = [&] {
        for (const int fd : OpenSockets())
        {
            if (!before.count(fd) && seen.insert(fd).second && !(fcntl(fd, F_GETFD) & FD_CLOEXEC))
                inherited.insert(fd);
        }
    };
    // The connection's socket is open while its request is served.
    orxBatchStitcherServer server([&](const wxString&) { look(); });
    ASSERT_TRUE(server.Create(m_SocketPath));
    look();
    EXPECT_EQ(RunSender("-x"), "0\n");
    EXPECT_GE(seen.size(), 2u) << "the listening socket and the connection";
    EXPECT_TRUE(inherited.empty()) << inherited.size() << " of " << seen.size() << " sockets pass to children";
}

// A sender is connected a while before its request comes. A program that a job starts in
// between must not get the connection either: it would keep the sender waiting after this
// process ended.
TEST_F(BatchStitcherIpcTest, AChildStartedBeforeTheRequestCameHoldsNoConnection)
{
    orxBatchStitcherServer server([](const wxString&) {});
    ASSERT_TRUE(server.Create(m_SocketPath));
    const platform::ChildProcess sender = platform::SpawnChild({ORVEX_BATCH_SEND_HELPER, "--hold=add"}, true, 65536);
    EXPECT_EQ(ServeWhileReading(sender, "\n"), "connected\n");
    const platform::ChildProcess lister = platform::SpawnChild({"/bin/ls", "-l", "/proc/self/fd/"}, true, 65536);
    const std::string descriptors = ServeWhileReading(lister);
    EndChild(lister);
    EndChild(sender);
    EXPECT_NE(descriptors.find("/dev/null"), std::string::npos) << descriptors;
    EXPECT_EQ(descriptors.find("socket:"), std::string::npos) << descriptors;
}
}
