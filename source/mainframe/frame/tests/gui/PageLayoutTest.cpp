// The main window's pages as they change under the user: a template applied to a simple project
// and the switches between simple and advanced modes show and hide pages and rows, at the first
// size and at the smallest. Every page that shows keeps its controls at their smallest size at
// least (its content scrolls where the page is smaller), and GTK never complains of a widget's
// size (the fixture fails the test when it does).
#include "EventPump.h"
#include "LayoutCheck.h"
#include "MainFrameTestSupport.h"
#include "RowAExampleCopy.h"
#include "TorxDataUnit.h"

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
} // namespace
