// The batch stitcher's service: the server on this process's event loop, the sender another
// process, as another instance would be.
#include "TbqBatchStitcherIpc.h"

#include "FileTestSupport.h"
#include "ThrownMessage.h"
#include "PosixProcess.h"
#include "PrivateServiceSupport.h"
#include "PrivateSocket.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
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

// Reads exactly count bytes, each wait bounded; false when the peer closes, fails or stalls.
bool ReadExactly(int fd, std::size_t count, std::string& into)
{
    for (std::size_t got = 0; got < count;)
    {
        pollfd ready{fd, POLLIN, 0};
        char buffer[4096];
        if (poll(&ready, 1, 20000) != 1)
            return false;
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - got));
        if (n <= 0)
            return false;
        into.append(buffer, static_cast<std::size_t>(n));
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// One IPC message as the toolkit writes it: a code byte, then a string (32-bit little-endian
// length and bytes), then trailing bytes (the request's format byte).
bool ReadMessage(int fd, std::size_t trailingBytes, std::string& into)
{
    std::string head;
    if (!ReadExactly(fd, 5, head))
        return false;
    std::uint32_t length = 0;
    std::memcpy(&length, head.data() + 1, sizeof length);
    into += head;
    return length < (1u << 20) && ReadExactly(fd, length + trailingBytes, into);
}

// A batch stitcher that ends between accepting a sender and answering it, as one does that
// closes after its last job or dies: it takes the connection, reads the request and goes.
class VanishingBatchStitcher
{
public:
    explicit VanishingBatchStitcher(const std::string& socketPath)
        : m_Listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(bind(m_Listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(m_Listener, 1), 0);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~VanishingBatchStitcher()
    {
        if (m_Thread.joinable())
            m_Thread.join();
        close(m_Listener);
    }
    VanishingBatchStitcher(const VanishingBatchStitcher&) = delete;
    VanishingBatchStitcher& operator=(const VanishingBatchStitcher&) = delete;

    // The request's message, whole, once it has gone.
    std::string TakeRequest()
    {
        m_Thread.join();
        return m_Request;
    }

private:
    void Serve()
    {
        pollfd ready{m_Listener, POLLIN, 0};
        if (poll(&ready, 1, 20000) != 1)
            return;
        const int fd = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        std::string connect;
        // The connection is accepted on the topic with the toolkit's connect code.
        const char accepted = 10;
        if (fd >= 0 && ReadMessage(fd, 0, connect) && write(fd, &accepted, 1) == 1)
            ReadMessage(fd, 1, m_Request);
        close(fd);
    }

    int m_Listener;
    std::string m_Request;
    std::thread m_Thread;
};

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
    void TearDown() override
    {
        platform::SetExpectedPeerUid(-1);
        // Closed sockets wait for the application's idle time to be deleted, as under the batch
        // stitcher's event loop; the loops here only dispatch events, so that time comes now,
        // before the application goes.
        if (wxTheApp)
            wxTheApp->ProcessIdle();
    }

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

    static std::string ServeWhileReading(const platform::ChildProcess& child, const std::string& until = {})
    {
        return servicetest::ServeWhileReading(child, until);
    }

    static void EndChild(const platform::ChildProcess& child) { servicetest::EndChild(child); }

    static std::string RunSender(const std::string& argument)
    {
        return servicetest::RunSender(ORVEX_BATCH_SEND_HELPER, argument);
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

TEST_F(BatchStitcherIpcTest, ABatchStitcherThatEndsBeforeAnsweringGivesNoReply)
{
    VanishingBatchStitcher batch(m_SocketPath.utf8_string());
    EXPECT_EQ(RunSender("-x"), "-1\n") << "the sender must survive the lost connection";
    const std::string request = batch.TakeRequest();
    EXPECT_TRUE(request.ends_with("-x\x01")) << request;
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
