// The about box: its title, text, controls and button, the placeholders filled also where a
// translation moves them, the OpenEXR licence shown over the box and other links handed to
// the web-page opener.
#include "AboutDialog.h"
#include "AnsweringPresenter.h"
#include "EventPump.h"
#include "GuiTestMain.h"
#include "ModalDialogs.h"
#include "ScopedTopFrame.h"
#include "Screenshot.h"
#include "TestCatalogue.h"
#include "TvkwxStaticHtml.h"
#include "WebPageRecorder.h"

#include <wx/button.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
// Runs the about box modally over a temporary top frame and checks it from inside its own loop.
// ShowAbout hands each test's checks to a ModalScript, which gets the dialog once it is up, and
// then presses OK so that ShowAboutDialog can return. ClickLink stands in for the mouse by sending
// the event of the text control itself. SetUp must have filled m_Top before ShowAbout uses it.
class AboutDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        // Made only after the display check, because a frame needs a display; the optional lets
        // the fixture exist without one when the test is skipped.
        m_Top.emplace();
    }

    // Runs the box over the top frame with action inside its loop; the box is closed with OK.
    void ShowAbout(const std::function<void(wxDialog& dialog)>& action)
    {
        // The script must stand before the box opens, since ShowAboutDialog returns only after the
        // box is closed.
        ModalScript script({[&](wxDialog& dialog) {
            action(dialog);
            // A failed ASSERT inside action returns from action alone, so OK is still pressed and
            // the loop ends.
            ClickButton(dialog, wxID_OK);
        }});
        ShowAboutDialog(m_Top->Get());
        // With a count of 0 the checks in action would never have run, and the test would pass
        // without testing anything.
        EXPECT_EQ(script.Started(), 1);
    }

    static void ClickLink(wxDialog& dialog, const wxString& target)
    {
        auto* html = wxDynamicCast(dialog.FindWindow(kAboutTextId), TvkwxStaticHtml);
        wxCommandEvent event(vkEVT_STATIC_HTML_LINK_CLICKED, kAboutTextId);
        event.SetEventObject(html);
        event.SetString(target);
        // As the control sends it: an unhandled link is opened as a web page.
        if (!html->GetEventHandler()->ProcessEvent(event))
            OpenWebPage(target);
    }

    std::optional<ScopedTopFrame> m_Top;
};

TEST_F(AboutDialogTest, ShowsTheProductAndVersionWithItsControls)
{
    ShowAbout([](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetId(), kAboutDialogId);
        EXPECT_EQ(dialog.GetTitle().utf8_string(), "关于 Orvex Pro");
        EXPECT_TRUE(dialog.HasFlag(wxRESIZE_BORDER));
        auto* html = wxDynamicCast(dialog.FindWindow(kAboutTextId), TvkwxStaticHtml);
        ASSERT_NE(html, nullptr);
        const std::string page = html->GetPage().utf8_string();
        EXPECT_NE(page.find("Orvex Pro"), std::string::npos);
        EXPECT_NE(page.find("版本 8.3.3"), std::string::npos);
        EXPECT_NE(page.find("openexrlicense"), std::string::npos);
        EXPECT_EQ(page.find("{PRODUCTNAME}"), std::string::npos);
        EXPECT_EQ(page.find("{version}"), std::string::npos);
        EXPECT_NE(wxDynamicCast(dialog.FindWindow(kAboutSeparatorId), wxPanel), nullptr);
        auto* ok = wxDynamicCast(dialog.FindWindow(wxID_OK), wxButton);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->GetLabel().utf8_string(), "确定");
        EXPECT_EQ(dialog.GetDefaultItem(), ok);
        // The text is laid out whole: the box is as tall as its text needs.
        EXPECT_GT(html->GetSize().y, 40);
        TAKE_SCREENSHOT(&dialog, "about");
    });
}

TEST_F(AboutDialogTest, TranslationMovingThePlaceholdersStillFillsThem)
{
    // The title's placeholder moves to the front, and the version comes first and twice, so
    // filling by position or only the first occurrence would fail below.
    const TestCatalogue catalogue(
        {{"关于 {PRODUCTNAME}", "{PRODUCTNAME} 的信息"},
         {"<font size=\"5\"><b>{PRODUCTNAME}</b></font><br>版本 {version}<br><br>",
          "{version} 版 ({PRODUCTNAME}, {version})<br>"}});
    ShowAbout([](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle().utf8_string(), "Orvex Pro 的信息");
        const std::string page =
            wxDynamicCast(dialog.FindWindow(kAboutTextId), TvkwxStaticHtml)->GetPage().utf8_string();
        // rfind from position 0 can match only at the start, so this is a prefix check.
        EXPECT_EQ(page.rfind("8.3.3 版 (Orvex Pro, 8.3.3)<br>", 0), 0u) << page;
        EXPECT_EQ(page.find("{PRODUCTNAME}"), std::string::npos);
        EXPECT_EQ(page.find("{version}"), std::string::npos);
    });
}

TEST_F(AboutDialogTest, LicenceLinkShowsTheLicenceAndTheBoxStays)
{
    AnsweringPresenter presenter;
    presenter.answers = {wxID_OK};
    WebPageRecorder pages;
    ShowAbout([&](wxDialog& dialog) {
        ClickLink(dialog, "openexrlicense");
        ASSERT_EQ(presenter.messages.size(), 1u);
        EXPECT_EQ(presenter.messages[0].iconStyle, wxICON_INFORMATION);
        const std::string text = presenter.messages[0].text.utf8_string();
        EXPECT_EQ(text.rfind("<pre>", 0), 0u);
        // The message is markup, so the ampersand of the name has to arrive escaped.
        EXPECT_NE(text.find("Industrial Light &amp; Magic"), std::string::npos);
        EXPECT_TRUE(dialog.IsShown());
        EXPECT_TRUE(dialog.IsModal());

        ClickLink(dialog, "https://example.org/");
        EXPECT_EQ(presenter.messages.size(), 1u);
        EXPECT_TRUE(dialog.IsShown());
    });
    // One entry also proves that the box handled the licence link itself: unhandled, ClickLink
    // would have passed it to OpenWebPage and there would be two.
    ASSERT_EQ(pages.Opened().size(), 1u);
    EXPECT_EQ(pages.Opened()[0], "https://example.org/");
}
}
