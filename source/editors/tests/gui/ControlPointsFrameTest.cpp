// The control-point window over the rowA project with two groups of joined images: its tools
// and assistant links reach the owner's slots, its tabs, its kept place, its tooltips and the
// shortcuts it passes to the main window.
#include "ControlPointsFrame.h"
#include "EditorsTestSupport.h"
#include "MControlPointsFrameObserver.h"
#include "Screenshot.h"
#include "TbqConfig.h"
#include "TorxCPAssistantHTMLStaticText.h"
#include "TorxControlPointList.h"
#include "TvkwxStaticHtml.h"

#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>

#include <string>
#include <vector>

namespace
{
// Drives a control-point window with made-up wxWidgets events and checks what comes out: observer
// calls, project and undo state, configuration values and the page text of the assistant. The
// fixture adds three points, builds the frame on the data unit and hands it an observer that turns
// each callback into a string, so a test compares whole call sequences in order. Tool and link
// events are processed before their helper returns; list selections and resizes are followed by a
// pump of pending events before they are checked.
class RecordingObserver : public MControlPointsFrameObserver
{
public:
    void OnGoToControlPoint(int index) override { calls.push_back("0: " + std::to_string(index)); }
    // The text keeps the list's limits visible: 2, -1 and {3} give "1: 2 -1 [ 3 ]", while 0, 1 and
    // an empty list give "1: 0 1 [ ]".
    void OnShowImagePair(int a, int b, const std::vector<int>& images) override
    {
        std::string call = "1: " + std::to_string(a) + " " + std::to_string(b) + " [";
        for (int image : images)
            call += " " + std::to_string(image);
        calls.push_back(call + " ]");
    }
    void OnLinkClicked(const wxString& href) override { calls.push_back("2: " + href.utf8_string()); }

    std::vector<std::string> calls;
};

constexpr long kFrameStyle = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER | wxFRAME_NO_TASKBAR;

class ControlPointsFrameTest : public RowAWindowFixture
{
protected:
    void SetUp() override
    {
        RowAWindowFixture::SetUp();
        // A skip in the base SetUp returns only from that function, so it is asked for again
        // before the project is touched.
        if (IsSkipped())
            return;
        // The points join 0 with 1 twice, once in each order, and 3 with 2. That makes the two
        // groups {0, 1} and {2, 3} that the assistant test expects.
        AddPoint(0, 1, 0, 1.0);
        AddPoint(3, 2, 0, 2.0);
        AddPoint(1, 0, 0, 3.0);
        m_Frame = new ControlPointsFrame(m_Unit.get(), m_Top->Get(), 10271, wxString::FromUTF8("控制点"),
                                         wxDefaultPosition, wxSize(400, 300), kFrameStyle);
        m_Frame->SetObserver(&m_Observer);
    }

    void TearDown() override
    {
        // The frame was built on the base fixture's data unit and parent window, so it goes before
        // they are torn down. After a skipped SetUp the pointer is still null.
        if (m_Frame)
            m_Frame->Destroy();
        RowAWindowFixture::TearDown();
    }

    // Sends the event straight to the frame's handler. This does not flip a check tool, so a
    // caller sets the toggle state first.
    void Tool(int id)
    {
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(m_Frame->GetToolBar());
        m_Frame->GetEventHandler()->ProcessEvent(event);
    }

    // The event starts at the assistant and, being a command event, climbs through its parents
    // until one handles it. The href is not looked up in the page.
    void ClickLink(const char* href)
    {
        wxCommandEvent event(vkEVT_STATIC_HTML_LINK_CLICKED, m_Frame->GetAssistant()->GetId());
        event.SetEventObject(m_Frame->GetAssistant());
        event.SetString(href);
        m_Frame->GetAssistant()->GetEventHandler()->ProcessEvent(event);
    }

    ControlPointsFrame* m_Frame = nullptr;
    RecordingObserver m_Observer;
};

TEST_F(ControlPointsFrameTest, ToolsReachTheirSlotsAndTheProject)
{
    m_Frame->ShowTab(0);
    Tool(kCpFrameGoToPointId);
    EXPECT_TRUE(m_Observer.calls.empty()) << "nothing selected";
    // Which point sits in row 1 depends on the list's order, so its index is read back from the
    // data unit. The size is asserted before begin() is dereferenced.
    m_Frame->GetList()->GetListCtrl()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpPending();
    const std::set<int> selected = m_Unit->GetControlPointSelection().selectedControlPoints;
    ASSERT_EQ(selected.size(), 1u);
    Tool(kCpFrameGoToPointId);
    EXPECT_EQ(m_Observer.calls, std::vector<std::string>{"0: " + std::to_string(*selected.begin())});

    // Compared with the position just before the deletion, so the steps left by the setup do not
    // matter: one deletion is exactly one undo step.
    const int steps = m_Unit->GetUndoHandler().GetPosition();
    Tool(kCpFrameDeleteId);
    EXPECT_EQ(Project().controlPoints.size(), 2u);
    EXPECT_TRUE(m_Unit->GetControlPointSelection().selectedControlPoints.empty());
    EXPECT_EQ(m_Unit->GetUndoHandler().GetPosition(), steps + 1);
    EXPECT_EQ(m_Frame->GetList()->GetListCtrl()->GetItemCount(), 2);

    // ToggleTool changes the state without sending an event, so the command has to follow it.
    m_Frame->GetToolBar()->ToggleTool(kCpFrameOnTopId, true);
    Tool(kCpFrameOnTopId);
    EXPECT_TRUE(m_Frame->HasFlag(wxSTAY_ON_TOP));
    m_Frame->GetToolBar()->ToggleTool(kCpFrameOnTopId, false);
    Tool(kCpFrameOnTopId);
    EXPECT_FALSE(m_Frame->HasFlag(wxSTAY_ON_TOP));
}

TEST_F(ControlPointsFrameTest, TheAssistantLinksEachGroupsImagesAndWithSeveralGroupsTheGenerator)
{
    // The lowest image heads its group with an "image" link, and the others link to their pair
    // with it. The second group starts with 2 although its point was added as (3, 2).
    EXPECT_EQ(m_Frame->GetAssistant()->GetPage().utf8_string(),
              "<a href=\"image:0\">图像 0</a>, <a href=\"pair:0:1\">图像 1</a><br>"
              "<a href=\"image:2\">图像 2</a>, <a href=\"pair:2:3\">图像 3</a><br>"
              "<a href=\"gencp\">生成控制点</a>");
    ClickLink("image:2");
    ClickLink("pair:0:1");
    ClickLink("gencp");
    // An image link passes -1 as the second image and the rest of the group as the list; a pair
    // link passes both images and an empty list.
    EXPECT_EQ(m_Observer.calls, (std::vector<std::string>{"1: 2 -1 [ 3 ]", "1: 0 1 [ ]", "2: gencp"}));

    // One point more joins every image: one group, nothing to generate.
    AddPoint(1, 2, 0, 1.0);
    // The point between 1 and 2 merges both groups under image 0. Images 2 and 3 are now paired
    // with 0 though no point joins them to it directly.
    EXPECT_EQ(m_Frame->GetAssistant()->GetPage().utf8_string(),
              "<a href=\"image:0\">图像 0</a>, <a href=\"pair:0:1\">图像 1</a>, <a href=\"pair:0:2\">图像 2</a>, "
              "<a href=\"pair:0:3\">图像 3</a><br>");
}

TEST_F(ControlPointsFrameTest, ShowTabSelectsShowsAndRaisesAndBothTabsAreDrawn)
{
    EXPECT_FALSE(m_Frame->IsShown());
    m_Frame->ShowTab(1);
    EXPECT_TRUE(m_Frame->IsShown());
    EXPECT_EQ(m_Frame->GetNotebook()->GetSelection(), 1);
    TAKE_SCREENSHOT(m_Frame, "controlpoints_assistant");
    m_Frame->ShowTab(0);
    EXPECT_EQ(m_Frame->GetNotebook()->GetSelection(), 0);
    TAKE_SCREENSHOT(m_Frame, "controlpoints_table");
}

TEST_F(ControlPointsFrameTest, ThePlaceIsKeptAndRestored)
{
    m_Frame->ShowTab(0);
    PumpPending();
    m_Frame->SetSize(333, 244);
    PumpPending();
    m_Frame->SaveSettings();
    TbqConfig& config = m_Unit->GetConfig();
    EXPECT_EQ(config.GetValue("FormPos/ControlPointsFrame/Width").AsInt(), 333);
    EXPECT_EQ(config.GetValue("FormPos/ControlPointsFrame/Height").AsInt(), 244);
    // A different size in between, so that the final check cannot pass on a size that was never
    // restored.
    m_Frame->SetSize(500, 400);
    PumpPending();
    m_Frame->LoadSettings();
    // The window system may answer the earlier resize after the restore.
    EXPECT_TRUE(PumpUntil([&] { return m_Frame->GetSize() == wxSize(333, 244); }, "the saved size"));
}

TEST_F(ControlPointsFrameTest, TooltipsFollowTheToolTipMode)
{
    const struct
    {
        int mode;
        const char* help;
    } cases[] = {{0, ""}, {2, "在主窗口显示控制点"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // ApplyToolTipMode takes no argument, so the mode must be in the configuration before the
        // call.
        m_Unit->GetConfig().SetValue("ToolTipMode", c.mode);
        m_Frame->ApplyToolTipMode();
        EXPECT_EQ(m_Frame->GetToolBar()->GetToolLongHelp(kCpFrameGoToPointId).utf8_string(), c.help);
    }
}

TEST_F(ControlPointsFrameTest, ForwardedShortcutsReachTheParent)
{
    constexpr int kShowTableCommand = 10043;
    std::vector<int> reached;
    m_Top->Get()->Bind(wxEVT_MENU, [&reached](wxCommandEvent& event) { reached.push_back(event.GetId()); });
    // A main-window command that shares an id with a tool of this window stays here.
    m_Frame->SetAccelerators({wxAcceleratorEntry(wxACCEL_CTRL, 'B', kShowTableCommand),
                              wxAcceleratorEntry(wxACCEL_CTRL, 'D', kCpFrameOnTopId)});
    // The commands are sent as menu events and no key is pressed. The cast gives both elements of
    // the braced list the same type, int.
    for (int id : {kShowTableCommand, static_cast<int>(kCpFrameOnTopId)})
    {
        wxCommandEvent command(wxEVT_MENU, id);
        m_Frame->GetEventHandler()->ProcessEvent(command);
    }
    EXPECT_EQ(reached, std::vector<int>{kShowTableCommand});
}

TEST_F(ControlPointsFrameTest, TheWindowAndTheAssistantAreMadeByClassName)
{
    for (const char* name : {"ControlPointsFrame", "TorxCPAssistantHTMLStaticText"})
    {
        wxObject* made = wxCreateDynamicObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->GetClassInfo()->GetClassName(), wxString(name).wc_str());
        // The object was only default-constructed and never given a window through Create, so a
        // plain delete ends it.
        delete made;
    }
}
}
