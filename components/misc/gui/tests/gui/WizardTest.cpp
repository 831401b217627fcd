// The wizard base: its own page-area sizer, pages that keep the wizard's page size, and a
// three-page run from Next to Finish.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "ModalDialogs.h"
#include "Screenshot.h"
#include "TvkwxWizard.h"

#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
const wxColour kSwatchColour(20, 120, 220);

// Three chained pages; the second asks for far more room than the page size and shows a
// coloured swatch.
template <class Wizard>
std::array<wxWizardPageSimple*, 3> AddPages(Wizard& wizard)
{
    std::array<wxWizardPageSimple*, 3> pages{};
    for (size_t i = 0; i < pages.size(); ++i)
    {
        pages[i] = new wxWizardPageSimple(&wizard);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        const wxString label = wxString::Format(wxString::FromUTF8("第 %d 页"), int(i + 1));
        sizer->Add(new wxStaticText(pages[i], wxID_ANY, label));
        pages[i]->SetSizer(sizer);
        wizard.GetPageAreaSizer()->Add(pages[i]);
    }
    auto* swatch = new wxPanel(pages[1], wxID_ANY);
    swatch->SetBackgroundColour(kSwatchColour);
    swatch->SetMinSize(wxSize(900, 700));
    pages[1]->GetSizer()->Add(swatch, 1, wxEXPAND | wxTOP, 10);
    wxWizardPageSimple::Chain(pages[0], pages[1]);
    wxWizardPageSimple::Chain(pages[1], pages[2]);
    return pages;
}

class WizardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        wizard = new TvkwxWizard;
        ASSERT_TRUE(wizard->Create(nullptr, wxID_ANY, wxString::FromUTF8("向导"), wxBitmapBundle(), wxPoint(50, 50)));
        pages = AddPages(*wizard);
    }
    void TearDown() override
    {
        if (wizard)
            wizard->Destroy();
        PumpPending();
    }

    // Shows the current page on screen and remembers it with the wizard's size.
    void Record(wxWizard& shown)
    {
        wxWizardPage* page = shown.GetCurrentPage();
        PumpUntil([page] { return page->IsShownOnScreen(); }, "the page on screen");
        seen.push_back(page);
        sizes.push_back(shown.GetSize());
        int visible = 0;
        for (wxWizardPageSimple* each : pages)
            visible += each->IsShown();
        EXPECT_EQ(visible, 1) << "only the current page shows";
    }

    TvkwxWizard* wizard = nullptr;
    std::array<wxWizardPageSimple*, 3> pages{};
    std::vector<wxWizardPage*> seen;
    std::vector<wxSize> sizes;
};

TEST(WizardWithoutWindow, HasNoSizerAndDestroysCleanly)
{
    TvkwxWizard wizard;
    EXPECT_EQ(wizard.GetPageAreaSizer(), nullptr);
}

TEST_F(WizardTest, PagesAddedToTheSizerStayHidden)
{
    ASSERT_NE(wizard->GetPageAreaSizer(), nullptr);
    EXPECT_EQ(wizard->GetPageAreaSizer()->GetItemCount(), 3u);
    for (wxWizardPageSimple* page : pages)
    {
        EXPECT_FALSE(page->IsShown());
        EXPECT_NE(wizard->GetPageAreaSizer()->GetItem(page), nullptr);
    }
}

TEST_F(WizardTest, APageDestroyedLeavesTheSizer)
{
    wxSizer* sizer = wizard->GetPageAreaSizer();
    wxWizardPageSimple::Chain(pages[0], pages[2]);
    delete pages[1];
    EXPECT_EQ(sizer->GetItemCount(), 2u);
    EXPECT_EQ(sizer->GetItem(size_t(0))->GetWindow(), pages[0]);
    EXPECT_EQ(sizer->GetItem(size_t(1))->GetWindow(), pages[2]);
    pages[1] = nullptr;
}

TEST_F(WizardTest, SizerIsThePageSizeAndPlacesOnlyTheCurrentPage)
{
    wxSizer* sizer = wizard->GetPageAreaSizer();
    EXPECT_EQ(sizer->CalcMin(), wizard->GetPageSize());
    const wxSize before = pages[0]->GetSize();
    sizer->SetDimension(wxPoint(3, 4), wxSize(123, 45));
    EXPECT_EQ(pages[0]->GetSize(), before) << "no current page: nothing placed";

    ModalScript script({[&](wxDialog& shown) {
        sizer->SetDimension(wxPoint(3, 4), wxSize(123, 45));
        EXPECT_EQ(pages[0]->GetRect(), wxRect(3, 4, 123, 45));
        EXPECT_NE(pages[1]->GetRect(), wxRect(3, 4, 123, 45));
        shown.EndModal(wxID_CANCEL);
    }});
    EXPECT_FALSE(wizard->RunWizard(pages[0]));
}

TEST_F(WizardTest, ThreePagesRunFromNextToFinishAtThePageSize)
{
    ModalScript script({[&](wxDialog& shown) {
        auto& running = static_cast<wxWizard&>(shown);
        for (int step = 0; step < 3; ++step)
        {
            Record(running);
            ClickButton(shown, wxID_FORWARD);
        }
    }});
    EXPECT_TRUE(wizard->RunWizard(pages[0]));
    EXPECT_EQ(script.Started(), 1);
    EXPECT_EQ(seen, (std::vector<wxWizardPage*>{pages[0], pages[1], pages[2]}));
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[1], sizes[0]) << "the large page does not enlarge the wizard";
    EXPECT_EQ(sizes[2], sizes[0]);
    EXPECT_LT(sizes[1].x, 900);
}

// The toolkit's own page-area sizer, for contrast: there the large page does enlarge it.
TEST_F(WizardTest, TheToolkitsOwnSizerWouldGrowWithTheLargePage)
{
    auto* plain = new wxWizard(nullptr, wxID_ANY, "plain", wxBitmapBundle(), wxPoint(50, 50));
    const std::array<wxWizardPageSimple*, 3> own = AddPages(*plain);
    wxSize size;
    ModalScript script({[&](wxDialog& shown) {
        size = shown.GetSize();
        shown.EndModal(wxID_CANCEL);
    }});
    plain->RunWizard(own[0]);
    plain->Destroy();
    EXPECT_GE(size.x, 900);
}

TEST_F(WizardTest, ScreenshotOfTheSecondPageShowsItsSwatchInThePageArea)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    ModalScript script({[&](wxDialog& shown) {
        ClickButton(shown, wxID_FORWARD);
        wxWindow* swatch = pages[1]->GetChildren().back();
        int paints = 0;
        swatch->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
            wxPaintDC dc(swatch);
            ++paints;
        });
        // Without a window manager the display may keep a dialog where it was first mapped
        // while the toolkit believes it moved: move it once shown, wait until the display has
        // the page where the toolkit has it, and until the swatch is drawn there.
        shown.Move(70, 80);
        const wxPoint placed = shown.GetScreenPosition() + shown.GetClientAreaOrigin() + pages[1]->GetPosition();
        PumpUntil([&] { return pages[1]->GetScreenPosition() == placed; }, "the dialog at its place");
        paints = 0;
        swatch->Refresh();
        PumpUntil([&] { return paints > 0; }, "the swatch drawn");
        const wxImage picture = LoadScreenshot(Screenshot(&shown, "wizard-page"));
        // Where the swatch shows inside the page, in the dialog's pixels (no frame round it here).
        const wxRect area =
            wxRect(swatch->GetPosition(), swatch->GetSize()).Intersect(wxRect(pages[1]->GetClientSize()));
        ASSERT_FALSE(area.IsEmpty());
        const wxPoint corner = area.GetTopLeft() + pages[1]->GetPosition() + shown.GetClientAreaOrigin();
        EXPECT_EQ(PixelAt(picture, corner.x + 1, corner.y + 1), kSwatchColour);
        EXPECT_EQ(PixelAt(picture, corner.x + area.width - 2, corner.y + area.height - 2), kSwatchColour);
        EXPECT_NE(PixelAt(picture, corner.x + 1, corner.y - 3), kSwatchColour) << "the label above the swatch";
        shown.EndModal(wxID_CANCEL);
    }});
    wizard->RunWizard(pages[0]);
}
}
