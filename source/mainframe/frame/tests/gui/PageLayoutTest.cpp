// The main window's pages as they change under the user: a template applied to a simple project
// and the switches between simple and advanced modes show and hide pages and rows, at the first
// size and at the smallest. Every page that shows keeps its controls at their smallest size at
// least (its content scrolls where the page is smaller), and GTK never complains of a widget's
// size (the fixture fails the test when it does). A page's header is read whole at the smallest size.
#include "EventPump.h"
#include "LayoutCheck.h"
#include "MainFrameTestSupport.h"
#include "RowAExampleCopy.h"
#include "ToolkitText.h"
#include "TorxDataUnit.h"

#include <wx/stattext.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int kSimpleButtonId = 10048;
constexpr int kAdvancedButtonId = 10050;

class PageLayoutTest : public MainFrameFixture
{
protected:
    // Every page the notebook shows, selected in turn: no sizer has less room than it needs.
    void ExpectEveryShownPageWhole(const std::string& when)
    {
        SCOPED_TRACE(when);
        ForEachShownPage([](size_t, wxWindow& page) {
            SCOPED_TRACE(DescribeWindow(page));
            EXPECT_TRUE(NothingFound(FindSqueezedSizers(page)));
            EXPECT_TRUE(NothingFound(FindCutToolBars(page)));
        });
    }

    // The steps of a user who applies a template and then switches the modes back and forth.
    void ApplyTemplateAndSwitchModes()
    {
        const std::string path = m_Folder.Native("rowA-template.orp");
        oracle::WriteRowATemplate(path);
        m_Unit->ApplyTemplateFile(wxString::FromUTF8(path));
        PumpPending();
        ExpectEveryShownPageWhole("the template applied");
        for (int button : {kAdvancedButtonId, kSimpleButtonId, kAdvancedButtonId})
        {
            // Going simple asks whether the advanced settings may be reset: the user goes on.
            m_Presenter.answers.push_back(wxID_OK);
            EXPECT_EQ(SendCommand(wxEVT_BUTTON, button), "");
            m_Presenter.answers.clear();
            ExpectEveryShownPageWhole(button == kAdvancedButtonId ? "switched to advanced" : "switched to simple");
        }
    }
};

TEST_F(PageLayoutTest, ATemplateAndTheModeSwitchesLeaveEveryPageWholeAtTheFirstSize)
{
    Project().SetBool(&Project().simpleProject, true);
    OpenAsTheProgramDoes();
    ExpectEveryShownPageWhole("opened");
    ApplyTemplateAndSwitchModes();
}

TEST_F(PageLayoutTest, ATemplateAndTheModeSwitchesLeaveEveryPageWholeAtTheSmallestSize)
{
    Project().SetBool(&Project().simpleProject, true);
    OpenAsTheProgramDoes();
    m_Frame->SetSize(100, 100);
    PumpPending();
    ExpectEveryShownPageWhole("made as small as it goes");
    ApplyTemplateAndSwitchModes();
}

// At the smallest size a page's header line, its instruction, breaks into the lines its label
// has rather than running past the page's right edge, where the user would have to scroll sideways
// to read it: GTK's text stays inside the label, and the label inside the page's visible width.
TEST_F(PageLayoutTest, EveryPagesHeaderIsReadWholeAtTheSmallestSize)
{
    OpenAsTheProgramDoes();
    m_Frame->SetSize(100, 100);
    PumpPending();
    ForEachShownPage([](size_t, wxWindow& page) {
        wxSizerItem* header = page.GetSizer()->GetItemCount() > 0 ? page.GetSizer()->GetItem(size_t(0)) : nullptr;
        auto* label = header && header->GetSizer() ? dynamic_cast<wxStaticText*>(
                                                         header->GetSizer()->GetItem(size_t(0))->GetWindow())
                                                   : nullptr;
        if (!label)
            return;
        SCOPED_TRACE(DescribeWindow(*label));
        const wxSize text = LaidOutLabelTextSize(*label);
        EXPECT_LE(text.x, label->GetSize().x) << "the text runs past its label";
        EXPECT_LE(text.y, label->GetSize().y) << "the text is lower than its label";
        EXPECT_LE(label->GetRect().GetRight(), page.GetClientSize().x - 1) << "the label runs past the page's edge";
    });
}
} // namespace
