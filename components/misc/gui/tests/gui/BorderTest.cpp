// Wrapping a window into a framed panel in its sizer's place, and the frame on screen.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "Screenshot.h"
#include "TbqBorder.h"
#include "TvkwxStaticHtml.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <gtest/gtest.h>

namespace
{
// Puts a window into a TbqBorder with WrapInBorder and checks the result through parents, sizer
// items, geometry and screen pixels. SetUp builds a frame whose sizer holds a text, an HTML
// control and another text; the tests wrap the middle one and find its border through Wrapped.
// Wrapping changes html's parent for good, so the loops over kWrapCases rebuild the frame for each
// row. A row pairs the arguments of the wrap with the colour and width the border must then have.
struct WrapCase
{
    const char* name;
    wxColour colour;
    int width;
    wxColour frameColour;  // invalid: the theme's
    int frameWidth;
};

class BorderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        frame = new wxFrame(nullptr, wxID_ANY, "border", wxPoint(30, 30), wxSize(360, 260));
        panel = new wxPanel(frame);
        sizer = new wxBoxSizer(wxVERTICAL);
        panel->SetSizer(sizer);
        above = new wxStaticText(panel, wxID_ANY, "above");
        html = new TvkwxStaticHtml(panel, 4712, wxDefaultPosition, wxSize(300, 120), wxBORDER_NONE);
        html->SetBackgroundColour(*wxWHITE);
        html->SetPage(wxString::FromUTF8("<b>带框</b>的 HTML 文字 with a <a href=\"#x\">link</a>"));
        below = new wxStaticText(panel, wxID_ANY, "below");
        sizer->Add(above, 0, wxALL, 4);
        // Proportion, flags and border differ from those of the two neighbours, so the wrap test
        // can tell that the border got this item's sizing and not some default.
        sizer->Add(html, 2, wxEXPAND | wxLEFT | wxRIGHT, 7);
        sizer->Add(below, 0, wxALL, 4);
        frame->Show();
        panel->Layout();
        PumpUntil([this] { return html->IsShownOnScreen(); }, "the text on screen");
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        // Destroy() deletes a top-level window later, not at once; running the pending work lets
        // it go before the next SetUp builds another frame.
        PumpPending();
    }

    // Null while html still sits directly in the panel, so a test that wraps must check the result
    // before using it.
    TbqBorder* Wrapped() const { return dynamic_cast<TbqBorder*>(html->GetParent()); }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    wxBoxSizer* sizer = nullptr;
    wxStaticText* above = nullptr;
    TvkwxStaticHtml* html = nullptr;
    wxStaticText* below = nullptr;
};

const WrapCase kWrapCases[] = {
    {"invalid colour and width -1 keep the theme colour and 1 pixel", wxNullColour, -1, wxNullColour, 1},
    {"a colour and width 3", wxColour(200, 0, 0), 3, wxColour(200, 0, 0), 3},
    {"width 0 is taken", wxColour(0, 0, 200), 0, wxColour(0, 0, 200), 0},
};

wxColour Expected(const WrapCase& c)
{
    return c.frameColour.IsOk() ? c.frameColour : TbqBorder::ThemeBorderColour();
}

TEST_F(BorderTest, ThemeColourIsTheThreeDShadowOfTheDesktop)
{
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW);
    ASSERT_TRUE(shadow.IsOk());
    EXPECT_EQ(TbqBorder::ThemeBorderColour(), shadow);
    // A child of panel living on the stack: it leaves the panel when the test body ends, before
    // TearDown destroys the frame, and so is not deleted twice.
    TbqBorder border(panel, wxID_ANY);
    EXPECT_EQ(border.GetForegroundColour(), shadow);
    EXPECT_EQ(border.GetBorderWidth(), 1);
    EXPECT_EQ(border.GetName(), "panel");
}

TEST_F(BorderTest, WrapTakesTheWindowsPlaceAndKeepsItsSizing)
{
    for (const WrapCase& c : kWrapCases)
    {
        SCOPED_TRACE(c.name);
        // html is already inside a border after the first row; a fresh frame keeps the next row
        // from wrapping it a second time. The fixture's own TearDown then clears the last frame.
        TearDown();
        SetUp();
        WrapInBorder(html, c.colour, c.width);
        TbqBorder* border = Wrapped();
        ASSERT_NE(border, nullptr);
        EXPECT_EQ(border->GetParent(), panel);
        EXPECT_EQ(border->GetId(), 0);
        EXPECT_EQ(border->GetForegroundColour(), Expected(c));
        EXPECT_EQ(border->GetBorderWidth(), c.frameWidth);

        ASSERT_EQ(sizer->GetItemCount(), 3u);
        // size_t{0} picks the overload by index; a plain 0 could also be read as a null window or
        // sizer pointer.
        EXPECT_EQ(sizer->GetItem(size_t{0})->GetWindow(), above);
        EXPECT_EQ(sizer->GetItem(size_t{2})->GetWindow(), below);
        const wxSizerItem* item = sizer->GetItem(size_t{1});
        EXPECT_EQ(item->GetWindow(), border);
        EXPECT_EQ(item->GetProportion(), 2);
        EXPECT_EQ(item->GetFlag(), wxEXPAND | wxLEFT | wxRIGHT);
        EXPECT_EQ(item->GetBorder(), 7);

        EXPECT_EQ(border->GetPosition().x, 7);
        // The item's 7 pixels on the left and again on the right: a client width of 360 leaves 346
        // for the border.
        EXPECT_EQ(border->GetSize().x, panel->GetClientSize().x - 14);
        EXPECT_EQ(html->GetPosition(), wxPoint(1, 1)) << "whatever the pen's width";
        EXPECT_EQ(html->GetSize(), border->GetClientSize() - wxSize(2, 2));
    }
}

TEST_F(BorderTest, WindowOutsideASizerIsLeftAlone)
{
    auto* loose = new wxStaticText(panel, wxID_ANY, "loose", wxPoint(5, 200));
    const size_t children = panel->GetChildren().size();
    WrapInBorder(loose, *wxRED, 2);
    EXPECT_EQ(loose->GetParent(), panel);
    EXPECT_EQ(panel->GetChildren().size(), children);
    EXPECT_EQ(sizer->GetItemCount(), 3u);
}

TEST_F(BorderTest, AHiddenWindowIsWrappedHiddenAndTakesNoRoom)
{
    html->Hide();
    panel->Layout();
    // Taken after the layout without html, whose hidden item needs no room. A border shown around
    // a hidden window would claim room and push this text down.
    const wxPoint belowBefore = below->GetPosition();
    WrapInBorder(html, *wxRED, 1);
    TbqBorder* border = Wrapped();
    ASSERT_NE(border, nullptr);
    EXPECT_FALSE(border->IsShown());
    EXPECT_EQ(below->GetPosition(), belowBefore);
}

TEST_F(BorderTest, ScreenshotOfBorderedTextShowsTheFrameRing)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    for (const WrapCase& c : kWrapCases)
    {
        if (c.frameWidth == 0)
            continue;
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WrapInBorder(html, c.colour, c.width);
        TbqBorder* border = Wrapped();
        ASSERT_NE(border, nullptr);
        const wxImage picture = LoadScreenshot(Screenshot(border, c.width == 3 ? "border-wide" : "border"));
        const int w = picture.GetWidth();
        const int h = picture.GetHeight();
        // Equal sizes make picture coordinates the same as border coordinates, which the ring
        // points below rely on.
        ASSERT_EQ(wxSize(w, h), border->GetSize());
        const wxColour colour = Expected(c);
        for (const wxPoint& ring : {wxPoint(0, 0), wxPoint(w / 2, 0), wxPoint(w - 1, 0), wxPoint(w - 1, h / 2),
                                    wxPoint(w - 1, h - 1), wxPoint(w / 2, h - 1), wxPoint(0, h - 1), wxPoint(0, h / 2)})
        {
            SCOPED_TRACE(testing::Message() << "ring pixel " << ring.x << ", " << ring.y);
            EXPECT_EQ(PixelAt(picture, ring.x, ring.y), colour);
        }
        // html starts at 1 and is 2 pixels smaller than the border, so its last column is w - 2
        // and this pixel lies inside it, in the corner away from the text.
        EXPECT_EQ(PixelAt(picture, w - 3, h - 3), *wxWHITE) << "the text's ground inside the ring";
    }
}
}
