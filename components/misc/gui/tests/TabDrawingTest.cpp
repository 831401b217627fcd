// One tab's pixels on a memory DC: corner images, face gradients, line ends and labels, and a
// whole bar drawn off screen with its selected tab over the baseline.
#include "GuiTestMain.h"
#include "MvkwxTabBarObserver.h"
#include "TvkTabDrawing.h"
#include "TvkwxTabBar.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/region.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

namespace
{
constexpr int kWidth = 60;
constexpr int kHeight = 30;
const wxColour kBackground(10, 20, 30);

// Draws on a canvas of the background colour and returns its pixels.
wxImage Draw(const std::function<void(wxDC&)>& draw)
{
    wxBitmap bitmap(kWidth, kHeight, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(kBackground));
        dc.Clear();
        draw(dc);
    }
    return bitmap.ConvertToImage();
}

std::uint32_t Rgb(const wxImage& image, int x, int y)
{
    return (image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y);
}

// Expects the 3-row corner image at (x, y), rows top to bottom.
void ExpectCorner(const wxImage& image, int x, int y, int width, const std::array<std::uint32_t, 12>& pixels,
                  const char* name)
{
    for (int i = 0; i < width * 3; ++i)
        EXPECT_EQ(Rgb(image, x + i % width, y + i / width), pixels[i])
            << std::hex << name << " pixel " << std::dec << i % width << ", " << i / width;
}

const std::array<std::uint32_t, 12> kNormalLeft = {0xF1EFDF, 0xD0D6D0, 0xA9B9BF, 0xD0D6D0, 0xB6C4CD,
                                                   0xE4E9EC, 0xA9B9BF, 0xE3E9EC, 0xFEFEFE};
const std::array<std::uint32_t, 12> kNormalRight = {0xA1B3BB, 0xC8D1CD, 0xF1EFDF, 0xF1EFDF, 0xEDF1F3, 0xB6C4CD,
                                                    0xD0D6D0, 0xF1EFDF, 0xFEFEFD, 0xE3E9EB, 0xA9B9BF, 0xF1EFDF};
const std::array<std::uint32_t, 12> kOrangeLeft = {0xF1EFDF, 0xE1C68E, 0xEB972E, 0xE1C68E, 0xEE9F31,
                                                   0xF9B938, 0xDDA153, 0xF9B838, 0xFFC73C};
const std::array<std::uint32_t, 12> kSelectedRight = {0xE4973C, 0xDDC28D, 0xF1EFDF, 0xFBBE39, 0xEE9F31,
                                                      0xE1C68E, 0xFFC73C, 0xF9B838, 0xDDA153};
const std::array<std::uint32_t, 12> kHotRight = {0xE4973C, 0xDDC28D, 0xF1EFDF, 0xF1EFDF, 0xFBBE39, 0xEE9F31,
                                                 0xE1C68E, 0xF1EFDF, 0xFFC73C, 0xF9B838, 0xDDA153, 0xF1EFDF};

class TabDrawing : public testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_DISPLAY(); }

    wxImage DrawOneTab(const TvkTabLook& look)
    {
        const wxFont font(wxFontInfo(9));
        return Draw([&](wxDC& dc) { DrawTab(dc, kTab, look, font, font.Bold()); });
    }

    const wxRect kTab{5, 4, 30, 20};
};

TEST_F(TabDrawing, CornerImagesArePaintedExactly)
{
    TvkTabLook normal;
    const wxImage plain = DrawOneTab(normal);
    ExpectCorner(plain, 5, 4, 3, kNormalLeft, "normal-left");
    ExpectCorner(plain, 5 + 30 - 4, 4, 4, kNormalRight, "normal-right");

    TvkTabLook selected;
    selected.selected = true;
    const wxImage chosen = DrawOneTab(selected);
    ExpectCorner(chosen, 5, 4, 3, kOrangeLeft, "orange-left");
    ExpectCorner(chosen, 5 + 30 - 3, 4, 3, kSelectedRight, "selected-right");

    TvkTabLook hot;
    hot.hot = true;
    const wxImage under = DrawOneTab(hot);
    ExpectCorner(under, 5, 4, 3, kOrangeLeft, "orange-left");
    ExpectCorner(under, 5 + 30 - 4, 4, 4, kHotRight, "hot-right");
}

TEST_F(TabDrawing, GradientRowsStopAStepShortOfTheTarget)
{
    const wxImage image =
        Draw([](wxDC& dc) { DrawTabGradient(dc, wxRect(2, 3, 10, 4), wxColour(0, 0, 0), wxColour(100, 200, 41)); });
    // Row r: from + r / 4 of the way, plus 0.5 and truncated.
    const std::uint32_t rows[4] = {0x000000, 0x19320A, 0x326415, 0x4B961F};
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_EQ(Rgb(image, 2, 3 + r), rows[r]) << "first pixel of row " << r;
        EXPECT_EQ(Rgb(image, 11, 3 + r), rows[r]) << "last pixel of row " << r;
        EXPECT_EQ(Rgb(image, 12, 3 + r), 0x0A141Eu) << "the end point of row " << r << " is left out";
    }
    EXPECT_EQ(Rgb(image, 5, 7), 0x0A141Eu) << "no row below the rectangle";
}

TEST_F(TabDrawing, LinesLeaveOutTheirEndPoints)
{
    const wxImage image = DrawOneTab(TvkTabLook{});
    // The top line runs from x + 1 to x + w - 2 exclusive; the corner image overdraws its end,
    // so look at the sides: rows y + 3 .. y + h - 1 at x, x + w - 2 and x + w - 1.
    EXPECT_EQ(Rgb(image, 5, 4 + 19), 0x91A7B4u);
    EXPECT_EQ(Rgb(image, 5, 4 + 20), 0x0A141Eu) << "the side stops above its end point";
    EXPECT_EQ(Rgb(image, 5 + 28, 4 + 10), 0x91A7B4u);
    EXPECT_EQ(Rgb(image, 5 + 29, 4 + 10), 0xF1EFDFu);
}

TEST_F(TabDrawing, DisabledLabelIsNoDarkerThanLightGrey)
{
    TvkTabLook look;
    look.label = "888";
    look.textRect = wxRect(6, 7, 28, 17);
    const wxImage enabled = DrawOneTab(look);
    look.enabled = false;
    const wxImage disabled = DrawOneTab(look);
    int darkestEnabled = 255, darkestDisabled = 255;
    // Inside the text rectangle, left of the tab's right side at x + w - 2.
    for (int y = 7; y < 24; ++y)
        for (int x = 6; x < 33; ++x)
        {
            darkestEnabled = std::min(darkestEnabled, int(enabled.GetGreen(x, y)));
            for (int channel : {disabled.GetRed(x, y), disabled.GetGreen(x, y), disabled.GetBlue(x, y)})
                darkestDisabled = std::min(darkestDisabled, channel);
        }
    EXPECT_LT(darkestEnabled, 100) << "an enabled label is black";
    EXPECT_GE(darkestDisabled, 192);
    EXPECT_LT(darkestDisabled, 235) << "the disabled label is drawn at all";
}

// Labels are the tab numbers; tab 2 is disabled.
class NumberObserver : public MvkwxTabBarObserver
{
public:
    void OnTabSelected(TvkwxTabBar*) override {}
    wxString GetTabLabel(TvkwxTabBar*, int index, bool&) override { return wxString::Format("%d", index); }
    bool IsTabEnabled(TvkwxTabBar*, int index) override { return index != 2; }
};

TEST_F(TabDrawing, SelectedTabInTheLastRowCoversTheBaseline)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "unshown");
    // On a panel, so that the frame does not stretch the bar over its client area.
    auto* bar = new TvkwxTabBar(new wxPanel(frame), wxID_ANY, wxPoint(0, 0), wxSize(kWidth, kHeight));
    EXPECT_EQ(bar->GetLayout().windowWidth, kWidth);
    NumberObserver observer;
    bar->SetObserver(&observer);
    bar->SetTabCount(3);
    bar->SetSelection(1, false);
    const TvkTabBarLayout& layout = bar->GetLayout();
    const wxRect selected = layout.TabRect(1, true);
    const wxRect other = layout.TabRect(0, false);
    const wxImage image = Draw([&](wxDC& dc) { bar->Draw(dc, wxRegion(0, 0, kWidth, kHeight)); });
    frame->Destroy();
    ASSERT_EQ(selected.GetBottom(), kHeight - 1);
    EXPECT_EQ(Rgb(image, selected.x + 5, kHeight - 1), 0xFCFCFEu) << "the selected face covers the baseline";
    EXPECT_EQ(Rgb(image, selected.x, kHeight - 1), 0x919B9Cu) << "and so does its side";
    EXPECT_EQ(Rgb(image, other.x + 5, kHeight - 1), 0x919B9Cu) << "other tabs end above the baseline";
    EXPECT_EQ(other.GetBottom(), kHeight - 2);
}

// An owner whose labels come from a list that shrinks while the bar paints, as when an image
// list is reloaded on demand: the bar must not ask for tabs it no longer has.
class ShrinkingObserver : public MvkwxTabBarObserver
{
public:
    void OnTabSelected(TvkwxTabBar*) override {}
    wxString GetTabLabel(TvkwxTabBar* bar, int index, bool&) override
    {
        ++asked;
        if (index >= bar->GetLayout().tabCount)
            ++askedBeyondTheCount;
        bar->SetTabCount(1);
        return wxString::Format("%d", index);
    }

    int asked = 0;
    int askedBeyondTheCount = 0;
};

TEST_F(TabDrawing, TabsRemovedWhilePaintingAreNotAskedFor)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "unshown");
    auto* bar = new TvkwxTabBar(new wxPanel(frame), wxID_ANY, wxPoint(0, 0), wxSize(kWidth * 4, kHeight));
    ShrinkingObserver observer;
    bar->SetTabCount(3);
    bar->SetObserver(&observer);
    Draw([&](wxDC& dc) { bar->Draw(dc, wxRegion(0, 0, kWidth * 4, kHeight)); });
    bar->SetObserver(nullptr);
    frame->Destroy();
    EXPECT_GE(observer.asked, 2) << "the remaining tab is still painted";
    EXPECT_EQ(observer.askedBeyondTheCount, 0);
}
}
