// The background HTTP client against a local stub server: results through events, bodies of
// several blocks, refused and empty addresses, and destruction while a request is held.
#include "TbqBackgroundHTTPClient.h"

#include "FileTestSupport.h"
#include "HttpStub.h"
#include "ThrownMessage.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

namespace
{
constexpr int kNotifyId = 4711;

// Counts the result events it receives and remembers the last id.
class ResultTarget : public wxEvtHandler
{
public:
    ResultTarget() { Bind(bqEVT_HTTP_RESULT, &ResultTarget::OnResult, this); }
    void OnResult(wxThreadEvent& event)
    {
        ++count;
        lastId = event.GetId();
    }
    int count = 0;
    int lastId = 0;
};

// Handles events until the target has a result; gives up after 30 s without one. The loop
// may return at once (when an earlier test left it stopping), so the deadline is the clock's.
bool WaitForResult(const ResultTarget& target)
{
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (target.count == 0 && std::chrono::steady_clock::now() < deadline)
    {
        if (loop.DispatchTimeout(100) < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        wxTheApp->ProcessPendingEvents();
    }
    return target.count > 0;
}

std::string Utf8Body(std::size_t bytes, std::size_t characterAt)
{
    std::string body(bytes, 'a');
    body.replace(characterAt, 3, "\xE4\xB8\xAD"); // 中
    return body;
}

struct BodyCase
{
    const char* name;
    int status;
    std::string body;
    std::size_t maxBodyBytes;
    int expectedStatus;
    bool expectBody;
    // The server keeps the connection open after its answer: the body's length ends it.
    bool keepOpen = false;
    // The server announces this many bytes more than it sends, then closes.
    std::size_t shortBy = 0;
};

class BackgroundHTTPClientTest : public testing::TestWithParam<BodyCase>
{
protected:
    void SetUp() override
    {
        if (access(oracle::PythonPath(), X_OK) != 0)
            GTEST_SKIP() << "/usr/bin/python3 is missing (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(m_Application.IsOk());
    }

    wxInitializer m_Application;
    TemporaryFolder m_Folder;
};

TEST_P(BackgroundHTTPClientTest, DeliversStatusAndWholeBody)
{
    const BodyCase& c = GetParam();
    httpstub::Stub stub(m_Folder.Native(), {.status = c.status, .body = c.body, .keepOpen = c.keepOpen, .shortBy = c.shortBy});
    ASSERT_GT(stub.Port(), 0);
    ResultTarget target;
    TbqBackgroundHTTPClient client;
    client.SetNotifyTarget(&target, kNotifyId);
    client.SetMaxBodyBytes(c.maxBodyBytes);
    client.Start("127.0.0.1", stub.Port(), "/version?x=1");
    ASSERT_TRUE(WaitForResult(target));
    EXPECT_EQ(target.lastId, kNotifyId);
    int status = 0;
    wxString text;
    client.GetResult(status, text);
    EXPECT_EQ(status, c.expectedStatus);
    EXPECT_EQ(text.utf8_string(), c.expectBody ? c.body : "");
    const auto requests = stub.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/version?x=1");
}

INSTANTIATE_TEST_SUITE_P(
    HTTPClient, BackgroundHTTPClientTest,
    testing::Values(BodyCase{"Ok", 200, "version=8.3.3", TbqBackgroundHTTPClient::kDefaultMaxBodyBytes, 200, true},
                    BodyCase{"NotFoundKeepsBody", 404, "no such page", TbqBackgroundHTTPClient::kDefaultMaxBodyBytes,
                             404, true},
                    BodyCase{"CharacterAcrossBlocks", 200, Utf8Body(250000, 63999),
                             TbqBackgroundHTTPClient::kDefaultMaxBodyBytes, 200, true},
                    BodyCase{"OverTheCap", 200, std::string(5000, 'x'), 4999, 0, false},
                    BodyCase{"KeptOpenAfterTheBody", 200, "version=8.3.4\n",
                             TbqBackgroundHTTPClient::kDefaultMaxBodyBytes, 200, true, true},
                    BodyCase{"KeptOpenAfterAnEmptyBody", 204, "", TbqBackgroundHTTPClient::kDefaultMaxBodyBytes, 204,
                             true, true},
                    BodyCase{"KeptOpenOverTheCap", 200, std::string(5000, 'x'), 4999, 0, false, true},
                    // A reply cut off before its length is a failure, not a shorter text.
                    BodyCase{"ClosedBeforeItsLength", 200, "version=8.3.1", TbqBackgroundHTTPClient::kDefaultMaxBodyBytes,
                             0, false, false, 1},
                    BodyCase{"ClosedBeforeAnEmptyBody", 200, "", TbqBackgroundHTTPClient::kDefaultMaxBodyBytes, 0,
                             false, false, 7}),
    [](const auto& info) { return std::string(info.param.name); });

using BackgroundHTTPClientEdgeTest = BackgroundHTTPClientTest;

TEST_F(BackgroundHTTPClientEdgeTest, SecondStartWhileRunningThrowsAndLeavesTheFirstAlone)
{
    httpstub::Stub stub(m_Folder.Native(), {200, "first", true, 0});
    ASSERT_GT(stub.Port(), 0);
    ResultTarget target;
    TbqBackgroundHTTPClient client;
    client.SetNotifyTarget(&target, kNotifyId);
    client.Start("127.0.0.1", stub.Port(), "/a");
    EXPECT_EQ(MessageOf([&] { client.Start("127.0.0.1", stub.Port(), "/b"); }), "已运行中");
    stub.Release();
    ASSERT_TRUE(WaitForResult(target));
    int status = 0;
    wxString text;
    client.GetResult(status, text);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(text, "first");
    EXPECT_EQ(stub.Requests().size(), 1u);
}

// A port that is bound but not listening refuses at once.
int BoundPortWithoutListener(int& fd)
{
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

TEST_F(BackgroundHTTPClientEdgeTest, NoServerOrNoAddressGivesStatusZeroWithoutTarget)
{
    int fd = -1;
    const int refusingPort = BoundPortWithoutListener(fd);
    ASSERT_GT(refusingPort, 0);
    httpstub::Stub stub(m_Folder.Native(), {200, "unseen"});
    const struct
    {
        const char* host;
        int port;
    } cases[] = {{"127.0.0.1", refusingPort}, {"", stub.Port()}, {"127.0.0.1", 0}, {"127.0.0.1", 65536}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.host) + ":" + std::to_string(c.port));
        // Without a notify target the result is still kept; the client's own event comes first.
        TbqBackgroundHTTPClient client;
        ResultTarget done;
        client.Bind(bqEVT_HTTP_THREAD_DONE, [&](wxThreadEvent& event) {
            ++done.count;
            event.Skip();
        });
        client.Start(c.host, c.port, "/");
        ASSERT_TRUE(WaitForResult(done));
        wxTheApp->ProcessPendingEvents();
        int status = -1;
        wxString text = "old";
        client.GetResult(status, text);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(text.empty());
    }
    close(fd);
    EXPECT_TRUE(stub.Requests().empty());
}

std::binary_semaphore g_ThreadEnded{0};

TEST_F(BackgroundHTTPClientEdgeTest, DestroyingDuringAHeldRequestEndsTheThreadAndPostsNothing)
{
    httpstub::Stub stub(m_Folder.Native(), {200, std::string(100000, 'b'), true, 1000});
    ASSERT_GT(stub.Port(), 0);
    TbqBackgroundHTTPClient::SetThreadEndHook([] { g_ThreadEnded.release(); });
    ResultTarget target;
    {
        auto client = std::make_unique<TbqBackgroundHTTPClient>();
        client->SetNotifyTarget(&target, kNotifyId);
        client->Start("127.0.0.1", stub.Port(), "/held");
        // The stub has logged the request once it is holding the body.
        for (int round = 0; stub.Requests().empty() && round < 300; ++round)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        client.reset();
    }
    // The thread ends while the stub still holds its answer: its socket was shut down.
    EXPECT_TRUE(g_ThreadEnded.try_acquire_for(std::chrono::seconds(30)));
    stub.Release();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(target.count, 0);
    TbqBackgroundHTTPClient::SetThreadEndHook(nullptr);
}
}
