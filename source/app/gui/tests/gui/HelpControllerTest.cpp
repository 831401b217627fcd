// The help viewer's controller in this process with its server: the page it starts on, pages
// asked for over the socket by another instance (BatchSendHelper.cpp), the links of the pages.
#include "AnsweringPresenter.h"
#include "ChineseToolkitTexts.h"
#include "EventPump.h"
#include "FileTestSupport.h"
#include "GuiTestMain.h"
#include "LayoutCheck.h"
#include "PrivateServiceSupport.h"
#include "Screenshot.h"
#include "TorxHelpController.h"
#include "WebPageRecorder.h"

#include <wx/combobox.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_arc.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
const char kNotShown[] = "未能显示特定的帮助主题";

class HelpControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Environment.Set("XDG_RUNTIME_DIR", m_Folder.Native().c_str());
        if (!wxFileSystem::HasHandlerForPath("orvex.htb#zip:introduction.htm"))
            wxFileSystem::AddHandler(new wxArchiveFSHandler);
    }

    void TearDown() override
    {
        m_Controller.reset();
        PumpPending();
    }

    // Opens the book as the viewer started with these arguments does.
    bool Open(const std::vector<wxString>& arguments)
    {
        m_Controller = std::make_unique<TorxHelpController>();
        const bool shown = m_Controller->OpenBook(wxString::FromUTF8(ORVEX_HELP_BOOK), arguments);
        PumpPending();
        return shown;
    }

    wxHtmlWindow* Html() const { return m_Controller->GetHelpWindow()->GetHtmlWindow(); }
    // The name of the page the viewer shows.
    std::string Page() const { return Html()->GetOpenedPage().AfterLast(':').utf8_string(); }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const PresentedMessage& message : m_Presenter.messages)
            texts.push_back(message.text.utf8_string());
        return texts;
    }

    TemporaryFolder m_Folder;
    ScopedEnvironment m_Environment;
    AnsweringPresenter m_Presenter;
    std::unique_ptr<TorxHelpController> m_Controller;
};

// The page is the last argument that is no switch; "introduction.htm" and no page at all give
// the contents; a page the book lacks, or a name that is no page, says so and the viewer stays.
TEST_F(HelpControllerTest, StartsOnThePageTheCommandLineNames)
{
    struct Case
    {
        std::vector<wxString> arguments;
        bool shown;
        std::string page;
    };
    const Case cases[] = {
        {{"-help", "introduction.htm"}, true, "introduction.htm"},
        {{"-help"}, true, "introduction.htm"},
        {{"/HELP", "-x"}, true, "introduction.htm"},
        {{"main_hdr.htm", "-help", "main_lens.htm"}, true, "main_lens.htm"},
        {{"-help", "nothere.htm"}, false, ""},
        {{"-help", "quickstart"}, false, ""},
        {{"-help", "../orvex.hhp"}, false, ""},
        {{"-help", "/etc/passwd"}, false, ""},
    };
    for (const Case& c : cases)
    {
        m_Presenter.messages.clear();
        EXPECT_EQ(Open(c.arguments), c.shown) << c.arguments.back();
        ASSERT_NE(m_Controller->GetFrame(), nullptr) << c.arguments.back();
        EXPECT_TRUE(m_Controller->GetFrame()->IsShown()) << c.arguments.back();
        if (c.shown)
        {
            EXPECT_EQ(Page(), c.page);
            EXPECT_TRUE(Messages().empty()) << Messages().front();
        }
        else
        {
            // Told once the frame is on screen, so that the message can stand in front of it.
            PumpUntil([this] { return !Messages().empty(); }, "the message that the page cannot be shown");
            EXPECT_EQ(Messages(), std::vector<std::string>{kNotShown}) << c.arguments.back();
        }
        m_Controller.reset();
        PumpPending();
    }
}

// Another instance's request is answered 0 and the page shown afterwards, from the event loop;
// "introduction.htm" gives the contents. A name the book does not hold is taken the same way:
// the page stays and the viewer says it cannot show the topic.
TEST_F(HelpControllerTest, ShowsThePagesOtherInstancesAskFor)
{
    ASSERT_TRUE(Open({"-help", "main_lens.htm"}));
    ASSERT_TRUE(m_Controller->HasServer());
    struct Case
    {
        std::string page;
        std::string shown;
        bool told;
    };
    const Case cases[] = {
        {"main_hdr.htm", "main_hdr.htm", false},
        {"introduction.htm", "introduction.htm", false},
        {"main_crop.htm", "main_crop.htm", false},
        {"quickstart", "main_crop.htm", true},
        {"nothere.htm", "main_crop.htm", true},
        {"../x", "main_crop.htm", true},
        {"/etc/passwd", "main_crop.htm", true},
        {"a b.htm", "main_crop.htm", true},
    };
    for (const Case& c : cases)
    {
        m_Presenter.messages.clear();
        EXPECT_EQ(servicetest::RunSender(ORVEX_BATCH_SEND_HELPER, "--page=" + c.page), "0\n") << c.page;
        PumpPending();
        EXPECT_EQ(Page(), c.shown) << c.page;
        EXPECT_EQ(Messages(), c.told ? std::vector<std::string>{kNotShown} : std::vector<std::string>{}) << c.page;
    }
    m_Presenter.messages.clear();
    EXPECT_EQ(servicetest::RunSender(ORVEX_BATCH_SEND_HELPER, "--help-topic=x"), "refused\n");
    EXPECT_TRUE(Messages().empty());
}

// A second viewer starting beside the first leaves the first its socket: without a server of
// its own it still shows its page, and once it is gone the first still answers.
TEST_F(HelpControllerTest, ASecondViewerLeavesTheFirstItsSocket)
{
    ASSERT_TRUE(Open({"-help", "main_lens.htm"}));
    ASSERT_TRUE(m_Controller->HasServer());
    {
        TorxHelpController second;
        EXPECT_TRUE(second.OpenBook(wxString::FromUTF8(ORVEX_HELP_BOOK), {"-help", "main_hdr.htm"}));
        PumpPending();
        EXPECT_FALSE(second.HasServer());
    }
    PumpPending();
    EXPECT_EQ(servicetest::RunSender(ORVEX_BATCH_SEND_HELPER, "--page=main_crop.htm"), "0\n");
    PumpPending();
    EXPECT_EQ(Page(), "main_crop.htm");
}

// A private folder that is not provably this user's gets no socket: the page shows all the
// same, and nothing answers.
TEST_F(HelpControllerTest, WithoutAPrivateFolderThePageShowsWithoutAServer)
{
    std::filesystem::create_directory(m_Folder.Native("orvex"));
    std::filesystem::permissions(m_Folder.Native("orvex"), std::filesystem::perms(0755));
    ASSERT_TRUE(Open({"-help", "main_lens.htm"}));
    EXPECT_FALSE(m_Controller->HasServer());
    EXPECT_EQ(Page(), "main_lens.htm");
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Native("orvex/orvex_help")));
}

// Web and mail addresses go to the opener and the page stays; other schemes and paths out of
// the book do nothing; a page of the book is followed.
TEST_F(HelpControllerTest, LinksOpenWebPagesAndStayInsideTheBook)
{
    ASSERT_TRUE(Open({"-help", "main_lens.htm"}));
    WebPageRecorder recorder;
    struct Case
    {
        const char* href;
        std::vector<wxString> opened;
        std::string page;
    };
    const Case cases[] = {
        {"http://example.org/a.html", {"http://example.org/a.html"}, "main_lens.htm"},
        {"HTTPS://example.org/", {"HTTPS://example.org/"}, "main_lens.htm"},
        {"mailto:help@example.org", {"mailto:help@example.org"}, "main_lens.htm"},
        {"javascript:x", {}, "main_lens.htm"},
        {"file:///etc/passwd", {}, "main_lens.htm"},
        {"../../../etc/passwd", {}, "main_lens.htm"},
        {"orvex.htb#zip:main_hdr.htm", {}, "main_lens.htm"},
        {"main_hdr.htm", {}, "main_hdr.htm"},
    };
    std::vector<wxString> opened;
    for (const Case& c : cases)
    {
        Html()->OnLinkClicked(wxHtmlLinkInfo(wxString::FromUTF8(c.href)));
        PumpPending();
        opened.insert(opened.end(), c.opened.begin(), c.opened.end());
        EXPECT_EQ(recorder.Opened(), opened) << c.href;
        EXPECT_EQ(Page(), c.page) << c.href;
    }
}

// The pages declare their charset themselves; the contents name each page in Chinese, not
// decoded twice into nothing.
TEST_F(HelpControllerTest, TheContentsNameThePages)
{
    ASSERT_TRUE(Open({"-help"}));
    const wxHtmlHelpDataItems& contents = m_Controller->GetHelpWindow()->GetData()->GetContentsArray();
    // The book's title, then its twenty pages.
    ASSERT_EQ(contents.size(), 21u);
    EXPECT_EQ(contents[0].name.utf8_string(), "Orvex 帮助");
    EXPECT_EQ(contents[1].name.utf8_string(), "Orvex 帮助");
    EXPECT_EQ(contents[2].name.utf8_string(), "快速入门");
    EXPECT_EQ(contents[6].name.utf8_string(), "镜头设置");
    for (std::size_t i = 0; i < contents.size(); ++i)
        EXPECT_FALSE(contents[i].name.empty()) << contents[i].page;
}

// The book's pages are Chinese, without spaces between words: each wraps inside the viewer at
// its first size and at a narrower one, none running past the right edge; the tool bar shows
// its tools whole at both.
TEST_F(HelpControllerTest, EveryPageWrapsInsideTheViewer)
{
    ASSERT_TRUE(Open({"-help"}));
    const wxHtmlHelpDataItems& contents = m_Controller->GetHelpWindow()->GetData()->GetContentsArray();
    ASSERT_FALSE(contents.empty());
    for (const wxSize size : {m_Controller->GetFrame()->GetSize(), wxSize(640, 480)})
    {
        m_Controller->GetFrame()->SetSize(size);
        PumpPending();
        EXPECT_TRUE(NothingFound(FindCutToolBars(*m_Controller->GetFrame())));
        for (std::size_t i = 0; i < contents.size(); ++i)
        {
            const wxString page = contents[i].page;
            SCOPED_TRACE(page.utf8_string() + wxString::Format(" at %d x %d", size.x, size.y).utf8_string());
            ASSERT_TRUE(m_Controller->Display(page));
            PumpPending();
            EXPECT_TRUE(NothingFound(FindOverflowingHtmlText(*Html())));
        }
    }
}

// wxWidgets' own labels of the viewer read Chinese, as the program's windowed start makes them.
TEST_F(HelpControllerTest, TheViewersOwnLabelsReadChinese)
{
    std::optional<ScopedChineseToolkitTexts> chinese;
    USE_CHINESE_TOOLKIT_TEXTS(chinese);
    ASSERT_TRUE(Open({"-help", "main_lens.htm"}));
    wxHtmlHelpWindow* window = m_Controller->GetHelpWindow();
    auto* tabs = dynamic_cast<wxNotebook*>(window->FindWindow(wxID_HTML_NOTEBOOK));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetPageText(0).utf8_string(), "内容");
    auto* bookmarks = dynamic_cast<wxComboBox*>(window->FindWindow(wxID_HTML_BOOKMARKSLIST));
    ASSERT_NE(bookmarks, nullptr);
    EXPECT_EQ(bookmarks->GetString(0).utf8_string(), "(书签)");
    ASSERT_NE(m_Controller->GetFrame()->GetStatusBar(), nullptr);
    EXPECT_EQ(m_Controller->GetFrame()->GetStatusBar()->GetStatusText().utf8_string(), "完成");
    TAKE_SCREENSHOT(m_Controller->GetFrame(), "help_viewer_chinese");
}

TEST_F(HelpControllerTest, ScreenshotOfTheLensPage)
{
    ASSERT_TRUE(Open({"-help", "main_lens.htm"}));
    m_Controller->GetFrame()->SetSize(800, 600);
    TAKE_SCREENSHOT(m_Controller->GetFrame(), "help_viewer_main_lens");
}
}
