// The help viewer's service: the server on this process's event loop, the requests from
// another process, as another instance would make them; and which names are pages.
#include "TbqHelpViewerIpc.h"

#include "FileTestSupport.h"
#include "PrivateServiceSupport.h"
#include "PrivateSocket.h"

#include <wx/init.h>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace
{
TEST(HelpPageName, OnlyBareNamesOfTheBookArePages)
{
    struct Case
    {
        const char* name;
        bool page;
    };
    const Case cases[] = {
        {"main_lens.htm", true},       {"introduction.htm", true},   {"a-b.c_9.htm", true},
        {"../x.htm", false},           {"/etc/passwd", false},       {"a b.htm", false},
        {"sub/page.htm", false},       {"page.html", false},         {".htm", false},
        {"-help.htm", false},          {".hidden.htm", false},       {"", false},
        {"main_lens.htm#top", false},  {"http://x/a.htm", false},    {"页面.htm", false},
        {"MAIN.HTM", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsHelpPageName(wxString::FromUTF8(c.name)), c.page) << c.name;
    EXPECT_FALSE(IsHelpPageName(wxString(300, 'a') + ".htm"));
}

class HelpViewerIpcTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Application.IsOk());
        m_Environment.Set("XDG_RUNTIME_DIR", m_Folder.Native().c_str());
        m_SocketPath = GetHelpViewerSocketPath();
        ASSERT_EQ(m_SocketPath, m_Folder.Path("orvex/orvex_help"));
    }
    void TearDown() override
    {
        platform::SetExpectedPeerUid(-1);
        if (wxTheApp)
            wxTheApp->ProcessIdle();
    }

    wxInitializer m_Application;
    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
    wxString m_SocketPath;
};

// Every name the same user asks for is answered 0 and passed on, pages and names the book
// cannot hold alike: the viewer shows the pages and says it cannot show the rest. Another
// topic and another user get no answer and nothing is passed on.
TEST_F(HelpViewerIpcTest, RequestsOfTheSameUserAreAnswered)
{
    std::vector<wxString> shown;
    struct Case
    {
        std::string argument;
        std::string printed;
    };
    const Case cases[] = {
        {"--page=main_lens.htm", "0\n"},  {"--page=quickstart", "0\n"},  {"--page=../x", "0\n"},
        {"--page=/etc/passwd", "0\n"},    {"--page=a b.htm", "0\n"},     {"--page=x/../main_hdr.htm", "0\n"},
        {"--help-topic=x", "refused\n"},  {"--help-topic=openhtml", "connected\n"},
    };
    {
        orxHelpServer server([&](const wxString& page) { shown.push_back(page); });
        ASSERT_TRUE(server.Create(m_SocketPath));
        for (const Case& c : cases)
            EXPECT_EQ(servicetest::RunSender(ORVEX_BATCH_SEND_HELPER, c.argument), c.printed) << c.argument;
        platform::SetExpectedPeerUid(static_cast<long>(getuid()) + 1);
        EXPECT_EQ(servicetest::RunSender(ORVEX_BATCH_SEND_HELPER, "--page=main_hdr.htm"), "-1\n");
    }
    EXPECT_EQ(shown, (std::vector<wxString>{"main_lens.htm", "quickstart", "../x", "/etc/passwd", "a b.htm",
                                             "x/../main_hdr.htm"}));
    // Without a server nothing answers, and the socket went with the server.
    EXPECT_EQ(servicetest::RunSender(ORVEX_BATCH_SEND_HELPER, "--page=main_lens.htm"), "none\n");
    EXPECT_FALSE(std::filesystem::exists(m_SocketPath.utf8_string()));
}

// At exit the application closes the connections still open before the server goes.
TEST_F(HelpViewerIpcTest, CloseConnectionsEndsEveryOpenOne)
{
    orxHelpServer server([](const wxString&) {});
    ASSERT_TRUE(server.Create(m_SocketPath));
    const platform::ChildProcess holder =
        platform::SpawnChild({ORVEX_BATCH_SEND_HELPER, "--help-hold=openhtml"}, true, 65536);
    EXPECT_EQ(servicetest::ServeWhileReading(holder, "\n"), "connected\n");
    EXPECT_EQ(server.GetConnectionCount(), 1u);
    server.CloseConnections();
    EXPECT_EQ(server.GetConnectionCount(), 0u);
    servicetest::EndChild(holder);
}
}
