// The licence agreement (its texts, default button and every way to answer it) and the splash
// of normal mode (the version drawn right-aligned with its shadow, the window's placement and
// style, and its timer closing it).
#include "EventPump.h"
#include "GuiTestMain.h"
#include "LicenseAgreementDialog.h"
#include "ModalDialogs.h"
#include "OrvexSplash.h"
#include "Screenshot.h"
#include "TbqEmbeddedPictures.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/splash.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>

namespace
{
class LicenceDialogTest : public testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
};

TEST_F(LicenceDialogTest, ShowsTheProjectsLicenceWithAcceptAsTheFocusedDefault)
{
    LicenseAgreementDialog dialog;
    const int result = RunModal(dialog, [](wxDialog& shown) {
        EXPECT_EQ(shown.GetTitle().utf8_string(), "许可协议");
        auto* accept = wxDynamicCast(shown.FindWindow(kLicenseAcceptId), wxButton);
        auto* decline = wxDynamicCast(shown.FindWindow(kLicenseDeclineId), wxButton);
        ASSERT_NE(accept, nullptr);
        ASSERT_NE(decline, nullptr);
        EXPECT_EQ(accept->GetLabel().utf8_string(), "我接受");
        EXPECT_EQ(decline->GetLabel().utf8_string(), "我不接受");
        EXPECT_EQ(shown.GetDefaultItem(), accept);
        PumpUntil([accept] { return wxWindow::FindFocus() == accept; }, "the focus on 我接受");
        wxHtmlWindow* html = static_cast<LicenseAgreementDialog&>(shown).GetText();
        // The widest licence line is shown whole, not cut at the window's right edge.
        EXPECT_LE(html->GetInternalRepresentation()->GetWidth(), html->GetClientSize().x);
        const std::string text = html->ToText().utf8_string();
        EXPECT_NE(text.find("MIT License"), std::string::npos) << text;
        EXPECT_NE(text.find("Copyright (c) 2026 the Orvex authors"), std::string::npos);
        EXPECT_NE(text.find("THE SOFTWARE IS PROVIDED \"AS IS\""), std::string::npos);
        if (HaveScreenshotTools())
            Screenshot(&shown, "licence");
        ClickButton(shown, kLicenseDeclineId);
    });
    EXPECT_EQ(result, kLicenseDeclineId);
}

// Every way of answering, on one dialog shown again for each.
TEST_F(LicenceDialogTest, EachAnswerEndsTheDialogWithItsId)
{
    const auto key = [](int code) {
        return [code](wxDialog& shown) {
            ASSERT_TRUE(FocusOn(shown.FindWindow(kLicenseAcceptId)));
            wxUIActionSimulator().Char(code);
        };
    };
    struct Case
    {
        const char* name;
        ModalScript::Action answer;
        int result;
    };
    const Case cases[] = {
        {"Return on the default button", key(WXK_RETURN), kLicenseAcceptId},
        {"Escape", key(WXK_ESCAPE), kLicenseDeclineId},
        {"click on 我接受", [](wxDialog& shown) { ClickButton(shown, kLicenseAcceptId); }, kLicenseAcceptId},
        {"click on 我不接受", [](wxDialog& shown) { ClickButton(shown, kLicenseDeclineId); }, kLicenseDeclineId},
        {"the close box", [](wxDialog& shown) { shown.Close(); }, kLicenseDeclineId},
    };
    LicenseAgreementDialog dialog;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunModal(dialog, c.answer), c.result);
        EXPECT_FALSE(dialog.IsModal());
    }
}

class SplashTest : public testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }
};

// The splash's own timer, which the toolkit keeps to its subclasses.
struct SplashTimer : wxSplashScreen
{
    static wxTimer& Of(wxSplashScreen& splash) { return splash.*(&SplashTimer::m_timer); }
};

// Where the drawn version changed the picture.
struct DrawnText
{
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    int textPixels = 0;        // exactly the text's colour
    int shadowPixels = 0;      // exactly the shadow's colour
    int shadowRight = -1;      // the rightmost exact shadow pixel
    int textRight = -1;        // the rightmost exact text pixel
    int shadowBelowRight = 0;  // shadow pixels whose text pixel is one up and one left
};

DrawnText FindDrawnText(const wxImage& before, const wxImage& after)
{
    const wxColour text(22, 40, 130), shadow(150, 150, 136);
    const auto at = [&after](int x, int y)
    { return wxColour(after.GetRed(x, y), after.GetGreen(x, y), after.GetBlue(x, y)); };
    DrawnText found;
    for (int y = 0; y < after.GetHeight(); ++y)
    {
        for (int x = 0; x < after.GetWidth(); ++x)
        {
            const wxColour colour = at(x, y);
            if (colour == wxColour(before.GetRed(x, y), before.GetGreen(x, y), before.GetBlue(x, y)))
                continue;
            found.left = std::min(found.left, x);
            found.right = std::max(found.right, x);
            found.top = std::min(found.top, y);
            found.bottom = std::max(found.bottom, y);
            if (colour == text)
            {
                ++found.textPixels;
                found.textRight = std::max(found.textRight, x);
            }
            if (colour == shadow)
            {
                ++found.shadowPixels;
                found.shadowRight = std::max(found.shadowRight, x);
                if (x > 0 && y > 0 && at(x - 1, y - 1) == text)
                    ++found.shadowBelowRight;
            }
        }
    }
    return found;
}

TEST_F(SplashTest, TheVersionIsDrawnRightAlignedAtX416OverItsShadow)
{
    wxBitmap picture;
    ASSERT_TRUE(LoadEmbeddedPNG("splashscreen.png", picture));
    const wxBitmap splash = MakeSplashBitmap();
    ASSERT_TRUE(splash.IsOk());
    EXPECT_EQ(splash.GetSize(), wxSize(500, 300));
    EXPECT_EQ(splash.GetDepth(), 24);
    const DrawnText found = FindDrawnText(picture.ConvertToImage(), splash.ConvertToImage());
    EXPECT_GT(found.textPixels, 10);
    // The text covers most of its shadow: only a few shadow pixels keep the exact colour.
    EXPECT_GT(found.shadowPixels, 0);
    EXPECT_GT(found.textPixels, found.shadowPixels) << "the text is drawn over its shadow";
    EXPECT_GT(found.shadowBelowRight, 0) << "the shadow lies one pixel right of and below the text";
    // "v 8.3.3 PRO" in a 10-point face: some 60 to 110 pixels wide, one line high, from row 165.
    // Antialiased edges: the exact colours end a little inside the drawn text's right end.
    EXPECT_LE(found.textRight, 416);
    EXPECT_GE(found.textRight, 405);
    EXPECT_LE(found.shadowRight, 417);
    EXPECT_LE(found.right, 417);
    EXPECT_GE(found.right, 414);
    EXPECT_GE(found.left, 416 - 110);
    EXPECT_LE(found.left, 416 - 60);
    EXPECT_GE(found.top, 165);
    EXPECT_LE(found.bottom, 165 + 20);
    // Drawn over the picture's plain band, where it can be read.
    const wxImage plain = picture.ConvertToImage();
    const wxColour band(244, 246, 249);
    int offBand = 0;
    for (int y = found.top; y <= found.bottom; ++y)
    {
        for (int x = found.left; x <= found.right; ++x)
            offBand += wxColour(plain.GetRed(x, y), plain.GetGreen(x, y), plain.GetBlue(x, y)) != band;
    }
    EXPECT_EQ(offBand, 0);
}

TEST_F(SplashTest, ShowsCentredBorderlessOnTopAndItsTimerClosesIt)
{
    wxWeakRef<wxSplashScreen> splash = ShowSplash();
    ASSERT_TRUE(splash);
    // Held, so that only the event posted below can close it.
    wxTimer& timer = SplashTimer::Of(*splash);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.GetInterval(), 3000);
    EXPECT_TRUE(timer.IsOneShot());
    timer.Stop();
    EXPECT_EQ(splash->GetSplashStyle(), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT);
    EXPECT_TRUE(splash->HasFlag(wxSTAY_ON_TOP));
    EXPECT_EQ(splash->GetWindowStyleFlag() & wxBORDER_MASK, wxBORDER_NONE);
    EXPECT_EQ(splash->GetParent(), nullptr);
    PumpUntil([&splash] { return splash->IsShownOnScreen(); }, "the splash on screen");
    const wxRect screen = wxDisplay(splash.get()).GetGeometry();
    const wxRect shown = splash->GetScreenRect();
    EXPECT_EQ(shown.GetSize(), wxSize(500, 300));
    EXPECT_NEAR(shown.x + shown.width / 2, screen.x + screen.width / 2, 1);
    EXPECT_NEAR(shown.y + shown.height / 2, screen.y + screen.height / 2, 1);
    if (HaveScreenshotTools())
        Screenshot(splash.get(), "splash");
    ASSERT_TRUE(splash);
    wxTimerEvent tick(timer);
    splash->GetEventHandler()->AddPendingEvent(tick);
    EXPECT_TRUE(PumpUntil([&splash] { return !splash; }, "the splash closed"));
}
}
