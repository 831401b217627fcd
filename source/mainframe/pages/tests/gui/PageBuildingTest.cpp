// The building blocks of the notebook pages: the header's sizer tree, dialog-unit sizes, toolbars and the
// starting state of plain controls.
#include "OutsideProgram.h"
#include "PagesTestSupport.h"
#include "TorxPageBuilding.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <string>

namespace
{
using PageBuildingTest = PagesFixture;

// Each axis is handled on its own: a negative value must come back as -1, and any other is
// converted from dialog units to pixels with the other axis held at 0. The case {0, 16} shows that
// zero is a size like any other and does not mean the default.
TEST_F(PageBuildingTest, DialogUnitSizeKeepsTheDefaultOnlyOnTheAxisGivenAsMinusOne)
{
    struct Case
    {
        int width, height;
    };
    for (const Case& c : {Case{100, 100}, Case{-1, 100}, Case{100, -1}, Case{-1, -1}, Case{0, 16}})
    {
        const wxSize size = DialogUnitSize(m_Frame, c.width, c.height);
        EXPECT_EQ(size.x, c.width < 0 ? -1 : m_Frame->ConvertDialogToPixels(wxSize(c.width, 0)).x) << c.width;
        EXPECT_EQ(size.y, c.height < 0 ? -1 : m_Frame->ConvertDialogToPixels(wxSize(0, c.height)).y) << c.height;
    }
}

TEST_F(PageBuildingTest, HeaderIsALabelAndLineInAVerticalSizerOfItsOwn)
{
    wxPanel* page = CreatePagePanel(m_Notebook, 10006);
    EXPECT_TRUE(page->HasFlag(wxNO_BORDER) && page->HasFlag(wxTAB_TRAVERSAL));
    EXPECT_TRUE(page->HasFlag(wxFULL_REPAINT_ON_RESIZE));
    auto* pageSizer = dynamic_cast<wxBoxSizer*>(page->GetSizer());
    ASSERT_NE(pageSizer, nullptr);
    EXPECT_EQ(pageSizer->GetOrientation(), wxVERTICAL);

    // The two cases take the two forms of AddPageHeader. Without a line id the line must get the
    // label's id plus one, 10365 giving 10366; with one it must get exactly that id, as 10114 is
    // not 10083 plus one.
    struct Case
    {
        int labelId, lineId;
        bool explicitLine;
    };
    for (const Case& c : {Case{10365, 10366, false}, Case{10083, 10114, true}})
    {
        // Both rounds add to the same page sizer, so the second header joins the first. The checks
        // therefore start from the returned label and work outwards instead of relying on a
        // position in the page sizer.
        wxStaticText* label = c.explicitLine ? AddPageHeader(page, pageSizer, c.labelId, c.lineId, "Text\n")
                                             : AddPageHeader(page, pageSizer, c.labelId, "Text\n");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetId(), c.labelId);
        EXPECT_EQ(label->GetLabel(), "Text\n");
        EXPECT_EQ(label->GetForegroundColour(), wxColour(0, 0, 128));
        auto* header = dynamic_cast<wxBoxSizer*>(label->GetContainingSizer());
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->GetOrientation(), wxVERTICAL);
        // This lookup is not recursive, so it gives null unless the header's sizer sits directly
        // in the page sizer.
        wxSizerItem* headerItem = pageSizer->GetItem(header);
        ASSERT_NE(headerItem, nullptr);
        EXPECT_EQ(headerItem->GetProportion(), 0);
        // Masking tests only the flag of interest, so further flags on the item do not fail the
        // test.
        EXPECT_EQ(headerItem->GetFlag() & wxEXPAND, wxEXPAND);
        EXPECT_EQ(headerItem->GetBorder(), 0);
        ASSERT_EQ(header->GetItemCount(), 2u);
        // The cast is needed because a literal 0 would also match the GetItem overloads that take
        // a window or sizer pointer.
        EXPECT_EQ(header->GetItem(size_t(0))->GetWindow(), label);
        EXPECT_EQ(header->GetItem(size_t(0))->GetProportion(), 1);
        EXPECT_EQ(header->GetItem(size_t(0))->GetFlag() & (wxEXPAND | wxALL), wxEXPAND | wxALL);
        EXPECT_EQ(header->GetItem(size_t(0))->GetBorder(), 5);
        // The cast gives null both for an item that holds no window and for a window of another
        // class, and the assertion then ends the test before the line is used.
        auto* line = dynamic_cast<wxStaticLine*>(header->GetItem(size_t(1))->GetWindow());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetId(), c.lineId);
        EXPECT_FALSE(line->IsVertical());
        EXPECT_EQ(header->GetItem(size_t(1))->GetFlag() & wxEXPAND, wxEXPAND);
        EXPECT_EQ(header->GetItem(size_t(1))->GetBorder(), 0);
    }
}

TEST_F(PageBuildingTest, ToolsHavePicturesNoHelpAndTheirKind)
{
    wxToolBar* bar = CreatePageToolBar(m_Frame, 10703, wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER | wxNO_BORDER);
    AddPageTool(bar, 10704, wxString(), "rotatecounterclockwise.png", wxITEM_NORMAL);
    AddPageTool(bar, 10705, "Auto", "autorotate.png", wxITEM_CHECK);
    // Realize comes after the last tool is added, since a wxWidgets toolbar takes on its added
    // tools only then.
    bar->Realize();
    EXPECT_EQ(bar->GetToolBitmapSize(), wxSize(24, 24));
    ASSERT_EQ(bar->GetToolsCount(), 2u);
    const wxItemKind kinds[] = {wxITEM_NORMAL, wxITEM_CHECK};
    const char* labels[] = {"", "Auto"};
    for (int i = 0; i < 2; ++i)
    {
        const wxToolBarToolBase* tool = bar->GetToolByPos(i);
        EXPECT_EQ(tool->GetKind(), kinds[i]);
        EXPECT_EQ(tool->GetLabel(), labels[i]);
        EXPECT_TRUE(tool->GetNormalBitmap().IsOk()) << i;
        // Only the normal picture is set; a disabled one of its own must be absent.
        EXPECT_FALSE(tool->GetDisabledBitmap().IsOk()) << i;
        EXPECT_TRUE(tool->GetShortHelp().empty() && tool->GetLongHelp().empty()) << i;
    }
}

TEST_F(PageBuildingTest, PlainControlsStartEmptyUntickedAndUnselected)
{
    wxChoice* choice = CreatePageChoice(m_Frame, 10128, {"选择控制点", "禁用"});
    ASSERT_EQ(choice->GetCount(), 2u);
    // The items are given as narrow UTF-8 literals, so comparing with FromUTF8 also shows that
    // they were decoded as UTF-8.
    EXPECT_EQ(choice->GetString(0), wxString::FromUTF8("选择控制点"));
    // Having items must not select the first one.
    EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(CreatePageCheckBox(m_Frame, 10129, "box")->GetValue());
    wxTextCtrl* text = CreatePageText(m_Frame, 10125, 50);
    EXPECT_TRUE(text->GetValue().empty());
    // A height of -1 leaves that axis to the control, so only the width is compared.
    EXPECT_EQ(text->GetSize().x, DialogUnitSize(m_Frame, 50, -1).x);
}

// A page far taller than the window, built before the window shows as the main window builds its pages.
class LongPageTest : public PagesFixture
{
protected:
    void BuildPages(TvkExtNotebook& notebook) override
    {
        m_Area = new wxScrolledWindow(&notebook, 10070);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // The 5000-pixel panel gives the sizer its height, which makes the content overflow the
        // window and leaves something to scroll.
        sizer->Add(new wxPanel(m_Area, wxID_ANY, wxDefaultPosition, wxSize(100, 5000)));
        m_Area->SetSizer(sizer);
        notebook.AddPage(m_Area, "long", true);
        FinishScrolledArea(m_Area);
    }

    // Set in BuildPages and not owned here: the notebook, as its parent window, destroys it.
    wxScrolledWindow* m_Area = nullptr;
};

// A long page moves about a line of its text per notch of the mouse wheel (it moved 3 pixels).
TEST_F(LongPageTest, AWheelNotchScrollsALongPageByAboutALine)
{
    // A local copy lets the lambda below capture the pointer by name, which a member does not
    // allow.
    wxScrolledWindow* area = m_Area;
    // A real notch, which the toolkit's scrolled window handles itself.
    if (oracle::FindOnPath("xdotool").empty())
        GTEST_SKIP() << "xdotool is missing (scripts/install-deps.sh installs it)";
    // xdotool moves the real pointer in screen coordinates, and the wheel goes to the window under
    // it.
    const wxPoint middle = area->ClientToScreen(wxPoint(50, 50));
    // Button 5 is a wheel step down under X11, so one click is one notch. With --sync the click
    // waits until the pointer has moved.
    ASSERT_EQ(oracle::Execute({"xdotool", "mousemove", "--sync", std::to_string(middle.x), std::to_string(middle.y),
                               "click", "5"})
                  .exitCode,
              0);
    // The notch arrives through the event loop after xdotool has ended, so events must be pumped
    // before the position is read.
    PumpUntil([area] { return area->GetViewStart().y > 0; }, "the page scrolled");
    int unit = 0;
    area->GetScrollPixelsPerUnit(nullptr, &unit);
    // GetViewStart counts scroll units, not pixels; a start of 2 with a unit of 10 is 20 pixels.
    const int moved = area->GetViewStart().y * unit;
    const int line = area->GetCharHeight();
    // The bounds are whole numbers around the character height: a line of 17 pixels allows 11 to
    // 25, so a step of 3 pixels fails.
    EXPECT_GE(moved, line * 2 / 3) << "a line is " << line << " pixels";
    EXPECT_LE(moved, line * 3 / 2) << "a line is " << line << " pixels";
}
}
