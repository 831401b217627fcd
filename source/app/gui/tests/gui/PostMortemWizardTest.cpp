// The crash-report wizard against a local stub server, in Chinese as the program shows it: its
// pages and texts in order, wrapped inside the wizard and naming its buttons as they read, the
// report posted once from BeforeSend with what was typed, Finish as the only way out after
// delivery, and every failure told once while the wizard stays on BeforeSend.
#include "ChineseToolkitTexts.h"
#include "EventPump.h"
#include "GuiTestMain.h"
#include "HttpStub.h"
#include "LayoutCheck.h"
#include "ModalDialogs.h"
#include "PostMortemWizard.h"
#include "RealCrashDump.h"
#include "Screenshot.h"
#include "TvkwxStaticHtml.h"

#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Form = std::vector<std::pair<std::string, std::string>>;

wxString Utf8(const char* text)
{
    return wxString::FromUTF8(text);
}

std::string ReadyText()
{
    return "系统性事故报告已经准备就绪。点击<b>下一个</b>按钮来发送它给 Orvex Pro 的作者。";
}

class PostMortemWizardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        USE_CHINESE_TOOLKIT_TEXTS(m_Chinese);
        if (access(oracle::PythonPath(), X_OK) != 0)
            GTEST_SKIP() << "/usr/bin/python3 is missing (scripts/install-deps.sh installs it)";
        m_Dump = RealCrashDump(m_Folder.Native());
        ASSERT_FALSE(m_Dump.empty());
    }

    // Runs a wizard over the dump and the server until steps ends it; true for Finish.
    static bool RunWizardWith(const std::string& dump, const wxString& host, int port,
                              const std::function<void(PostMortemWizard&)>& steps)
    {
        auto* wizard = new PostMortemWizard(nullptr, wxDefaultPosition, wxString::FromUTF8(dump), Utf8("Orvex Pro"),
                                            host, port, "/dbgdump.html", "ORVEX PRO 8.3.3");
        ModalScript script({[wizard, steps](wxDialog&) { steps(*wizard); }});
        const bool finished = wizard->Run();
        EXPECT_EQ(script.Started(), 1);
        wizard->Destroy();
        PumpPending();
        return finished;
    }

    static int PageIndex(const PostMortemWizard& wizard)
    {
        for (int page = 0; page < PostMortemWizard::PageCount; ++page)
            if (wizard.GetCurrentPage() == wizard.GetPage(static_cast<PostMortemWizard::Page>(page)))
                return page;
        return -1;
    }

    static std::string Text(PostMortemWizard& wizard, int id)
    {
        auto* html = dynamic_cast<TvkwxStaticHtml*>(wizard.FindWindow(id));
        EXPECT_NE(html, nullptr) << id;
        return html ? html->GetPage().utf8_string() : std::string();
    }

    // Next as the user clicks it, the message boxes it brings up recorded.
    static std::vector<RecordedMessage> Next(PostMortemWizard& wizard)
    {
        std::vector<RecordedMessage> shown;
        wxTEST_DIALOG(ClickButton(wizard, wxID_FORWARD), RecordMessageBox(shown, wxID_OK, true));
        PumpPending();
        return shown;
    }

    // Types into the control as the user does; the simulator types what the keyboard has,
    // the rest is entered as an input method would.
    static void Type(wxTextCtrl* control, const char* keys, const char* entered)
    {
        ASSERT_TRUE(FocusOn(control));
        wxUIActionSimulator simulator;
        simulator.Text(keys);
        PumpUntil([&] { return control->GetValue() == keys; }, "the typed keys");
        control->WriteText(Utf8(entered));
    }

    static Form Expected(const std::string& sender, const std::string& comment, const std::string& dumpBytes)
    {
        return {{"senderaddr", sender},
                {"comment", comment},
                {"dump", dumpBytes},
                {"versioninfo", "ORVEX PRO 8.3.3"},
                {"osversion", wxGetOsDescription().utf8_string()},
                {"arch", "x86_64"}};
    }

    std::optional<ScopedChineseToolkitTexts> m_Chinese;
    TemporaryFolder m_Folder;
    std::string m_Dump;
};

TEST_F(PostMortemWizardTest, PagesInOrderAndOneReportWithWhatWasTyped)
{
    TemporaryFolder stubFolder;
    httpstub::Stub stub(stubFolder.Native(), {200, "确定\n"});
    ASSERT_GT(stub.Port(), 0);
    const bool finished = RunWizardWith(m_Dump, "127.0.0.1", stub.Port(), [&](PostMortemWizard& wizard) {
        EXPECT_EQ(wizard.GetId(), kPostMortemWizardId);
        EXPECT_EQ(wizard.GetTitle().utf8_string(), "问题在 Orvex Pro");
        EXPECT_GE(wizard.GetMinSize().x, 500);
        EXPECT_GE(wizard.GetMinSize().y, 300);
        // wxWidgets' buttons in Chinese; GTK draws Cancel, a stock button, with its own label.
        EXPECT_EQ(wizard.FindWindow(wxID_BACKWARD)->GetLabel().utf8_string(), "< 返回(&B)");
        EXPECT_EQ(wizard.FindWindow(wxID_FORWARD)->GetLabel().utf8_string(), "下一个(&N) >");
        EXPECT_EQ(wizard.FindWindow(wxID_CANCEL)->GetLabel().utf8_string(), "取消(&C)");
        EXPECT_EQ(ToolkitStockLabel("gtk-cancel").utf8_string(), "取消(_C)");
        struct Shown
        {
            int textId;
            std::string text;
            const char* screenshot;
        };
        const Shown pages[] = {
            {kPostMortemIntroTextId,
             "Orvex Pro 遇到一个问题并需要关闭。我们很抱歉给您带来不便。<br><br>如果你正在处理工作中，可能会丢失信息。<br><br>"
             "请把有关这个问题告诉 Orvex Pro 的作者!你可以发送错误报告给我们。报告不包含个人信息并能帮助我们解决问题。"
             "<br><br>按<b>下一个</b>继续。",
             "wizard_intro"},
            {kPostMortemCommentsTextId, "如果你有任何注释或额外信息，它可能帮助我们再生问题，请在以下输入它:",
             "wizard_comments"},
            {kPostMortemEmailTextId,
             "因为要解决这问题，我们需要一些附加信息。如果你想帮助我们并提供附加信息，请在以下输入你的电子邮件地址。<br><br>\n"
             "如果你不想提供电子邮件地址，只需留空它。如果那样的话，报告将是匿名发送的。<br><br>\n你的电子邮件地址(可选):",
             "wizard_email"},
            {kPostMortemBeforeSendTextId, ReadyText(), "wizard_before_send"},
            {kPostMortemAfterSendTextId, "系统性事故报告已经发送完毕。<br><br>感谢你帮忙我们改善 Orvex Pro!",
             "wizard_after_send"},
        };
        for (int page = 0; page < PostMortemWizard::PageCount; ++page)
        {
            SCOPED_TRACE(page);
            ASSERT_EQ(PageIndex(wizard), page);
            EXPECT_EQ(Text(wizard, pages[page].textId), pages[page].text);
            EXPECT_TRUE(NothingFound(FindOverflowingHtmlText(wizard)));
            EXPECT_EQ(stub.Requests().size(), page == PostMortemWizard::AfterSend ? 1u : 0u);
            if (page == PostMortemWizard::Comments)
                Type(dynamic_cast<wxTextCtrl*>(wizard.FindWindow(kPostMortemCommentId)), "a b&c ", "中文");
            if (page == PostMortemWizard::EmailAddress)
                Type(dynamic_cast<wxTextCtrl*>(wizard.FindWindow(kPostMortemEmailId)), "me+x@example.org", "");
            // Inside the wizard's loop a skip would leave it open: pictures only where the tools are.
            if (HaveScreenshotTools())
                Screenshot(&wizard, pages[page].screenshot);
            if (page + 1 < PostMortemWizard::PageCount)
            {
                EXPECT_TRUE(Next(wizard).empty());
            }
        }
        // Delivered: neither Cancel nor Back is left, and the page's text no longer says sending.
        EXPECT_FALSE(wizard.FindWindow(wxID_CANCEL)->IsEnabled());
        EXPECT_FALSE(wizard.FindWindow(wxID_BACKWARD)->IsEnabled());
        EXPECT_TRUE(wizard.FindWindow(wxID_FORWARD)->IsEnabled());
        EXPECT_EQ(Text(wizard, kPostMortemBeforeSendTextId), ReadyText());
        ClickButton(wizard, wxID_FORWARD);
    });
    EXPECT_TRUE(finished);
    const auto requests = stub.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/dbgdump.html");
    EXPECT_TRUE(requests[0].form == Expected("me+x@example.org", "a b&c 中文", ReadBytes(m_Dump)));
}

// Each failure is one box with its own text; the wizard stays on BeforeSend, enabled and ready,
// and the next Next sends the same texts again.
TEST_F(PostMortemWizardTest, FailuresAreToldOnceAndNextTriesAgain)
{
    const std::string longReply(3000, 'x');
    struct Case
    {
        const char* name;
        int status;
        std::string reply;
        bool emptyHost;
        bool missingDump;
        std::string message; // empty: the missing dump's, which names its path
    };
    const Case cases[] = {
        {"leading blank", 200, " 确定", false, false, "服务器返回一个未被识别的响应:\n 确定"},
        {"status 500", 500, "确定", false, false, "不能链接到服务器(HTTP 状态 #500)"},
        {"long reply", 200, longReply, false, false, "服务器返回一个未被识别的响应:\n" + longReply.substr(0, 2000)},
        {"missing dump", 200, "确定", false, true, ""},
        {"empty host", 200, "确定", true, false, "不能链接到服务器(HTTP 状态 #0)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder stubFolder;
        httpstub::Stub stub(stubFolder.Native(), {c.status, c.reply});
        ASSERT_GT(stub.Port(), 0);
        const std::string dump = c.missingDump ? m_Folder.Native("dump_gone") : m_Dump;
        const std::string message = c.missingDump ? "未能读取文件: " + dump : c.message;
        const std::size_t postsPerTry = c.missingDump || c.emptyHost ? 0 : 1;
        const bool finished =
            RunWizardWith(dump, c.emptyHost ? wxString() : wxString("127.0.0.1"), stub.Port(),
                          [&](PostMortemWizard& wizard) {
                              for (int page = 0; page < PostMortemWizard::BeforeSend; ++page)
                                  Next(wizard);
                              for (std::size_t attempt = 1; attempt <= 2; ++attempt)
                              {
                                  const std::vector<RecordedMessage> shown = Next(wizard);
                                  ASSERT_EQ(shown.size(), 1u) << attempt;
                                  EXPECT_EQ(shown[0].message.utf8_string(), message);
                                  EXPECT_EQ(shown[0].caption.utf8_string(), "错误发送报告");
                                  EXPECT_EQ(shown[0].style & (wxOK | wxICON_ERROR), wxOK | wxICON_ERROR);
                                  EXPECT_EQ(PageIndex(wizard), PostMortemWizard::BeforeSend);
                                  EXPECT_TRUE(wizard.IsEnabled());
                                  EXPECT_EQ(Text(wizard, kPostMortemBeforeSendTextId), ReadyText());
                                  EXPECT_TRUE(wizard.FindWindow(wxID_CANCEL)->IsEnabled());
                                  EXPECT_EQ(stub.Requests().size(), attempt * postsPerTry);
                              }
                              ClickButton(wizard, wxID_CANCEL);
                          });
        EXPECT_FALSE(finished);
        // Empty texts still send their fields, and a retry sends what the first try sent.
        for (const httpstub::Request& request : stub.Requests())
        {
            EXPECT_TRUE(request.form == Expected("", "", ReadBytes(m_Dump)));
        }
    }
}
}
