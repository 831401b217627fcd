// The main window's options on the frame the program makes over rowA: the magnifiers, the
// toolbar laid out once, the outside generator's items, the ticks and flags, the help bars, the
// help texts at each level reaching every control, item and tool named in their table, the
// options dialog, and a picture of the project settings page.
#include "MainFrameTestSupport.h"
#include "MenuRows.h"
#include "ModalDialogs.h"
#include "OptionsFrame.h"
#include "Screenshot.h"
#include "TbqConfig.h"
#include "TbqSimdSwitch.h"
#include "TbqodControlLinkList.h"
#include "TorxDeferredUpdates.h"
#include "TorxHelpTexts.h"
#include "TorxProject.h"
#include "TvkBitmapScrollBox.h"
#include "TvkExtNotebook.h"
#include "TvkwxTabBar.h"

#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The texts and rules at the top of the pages.
const std::vector<int> kHelpBarIds = {10638, 10639, 10083, 10114, 10365, 10366, 10367, 10368, 10369, 10370, 10371,
                                      10372, 10373, 10374, 10375, 10376, 10377, 10378, 10379, 10380, 10381, 10382};

// Gives gtest plain UTF-8 bytes, which compare directly with the literals in this source.
std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

// Every descendant of window, windows of their own left out.
void CollectWindows(wxWindow* window, std::vector<wxWindow*>& into)
{
    // Goes depth first, each window before its own children. The list holds bare pointers and is
    // good only while those windows live.
    for (wxWindow* child : window->GetChildren())
    {
        // GetChildren also lists the frames and dialogs a window owns; these are passed over
        // together with everything inside them.
        if (child->IsTopLevel())
            continue;
        into.push_back(child);
        CollectWindows(child, into);
    }
}

class WindowOptionsTest : public MainFrameFixture
{
public:
    // Public because the tests take its address as &WindowOptionsTest::CountSizeEvents from a
    // derived class, which C++ does not allow for a protected member.
    void CountSizeEvents(wxSizeEvent& event)
    {
        ++m_SizeEvents;
        // Without Skip the event would end here and the frame would not lay itself out.
        event.Skip();
    }

    void RecordUpdate(wxCommandEvent& event)
    {
        // The event's integer is the kind of update asked for, later compared with
        // UpdateKindLayoutCurrentPage.
        m_Updates.push_back(event.GetInt());
        // Passed on so that the frame still carries out the update that was recorded.
        event.Skip();
    }

protected:
    void TearDown() override
    {
        // Some tests turn this switch on through the options, and it is not part of the frame, so
        // it is put back for the test that follows.
        SetSSE2Disabled(false);
        MainFrameFixture::TearDown();
    }

    // Stores the given keys and lets the frame read its settings again. Keys that are not named
    // keep what an earlier call stored, so successive calls within one test add up.
    void Apply(const TbqConfigValues& options)
    {
        for (const auto& [key, value] : options)
            m_Unit->GetConfig().SetValue(key, value);
        m_Frame->LoadSaveSettings();
    }

    // Collected afresh at each call, since windows may have been destroyed in between.
    std::vector<wxWindow*> Windows()
    {
        std::vector<wxWindow*> windows;
        CollectWindows(m_Frame.get(), windows);
        return windows;
    }

    // Every toolbar of the frame, its own included, wherever it stands.
    std::vector<wxToolBar*> ToolBars()
    {
        std::vector<wxToolBar*> bars;
        for (wxWindow* window : Windows())
        {
            // The type decides and not an id, so toolbars deep inside the pages are found as well.
            if (auto* bar = dynamic_cast<wxToolBar*>(window))
                bars.push_back(bar);
        }
        return bars;
    }

    wxMenu& ControlPointsMenu()
    {
        wxMenu* menu = nullptr;
        // FindItem also reports the menu an item stands in. Item 10033 serves as the landmark
        // because it stays while the generator's items before it come and go.
        m_Frame->GetMenuBar()->FindItem(10033, &menu);
        EXPECT_NE(menu, nullptr);
        return *menu;
    }

    int m_SizeEvents = 0;
    std::vector<int> m_Updates;
};

// One frame goes through all the rows, so each row adds its keys to those of the rows before. The
// first applies nothing and reads what the frame was made with.
TEST_F(WindowOptionsTest, MagnifiersTakeTheZoomedSizeTheContrastAndTheLabels)
{
    struct Case
    {
        const char* what;
        TbqConfigValues options;
        wxSize size;
        int zoom;
        int contrast;
        bool labels;
    };
    // In the last row the size is 20 x 4 by 11 x 4, that is 80 by 44. Its contrast of 80 was
    // stored by the row before, where the switch was off and the viewers had to get 0, so turning
    // the switch on must bring the stored amount back.
    const Case cases[] = {
        {"as the frame is made", {}, {93, 93}, 3, 50, true},
        {"contrast off", {{"CPZoomAutoContrastEnabled", false}, {"CPZoomAutoContrastAmount", 80}}, {93, 93}, 3, 0, true},
        {"own size",
         {{"CPZoomAutoContrastEnabled", true},
          {"CPZoomerWidth", 20},
          {"CPZoomerHeight", 11},
          {"CPZoomerZoom", 4},
          {"ShowCPLabelsInZoomer", false}},
         {80, 44},
         4,
         80,
         false},
    };
    OpenFrame();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.options.empty())
            Apply(c.options);
        for (int id : {10113, 10117})
        {
            auto* viewer = dynamic_cast<TvkBitmapScrollBox*>(m_Frame->FindWindow(id));
            ASSERT_NE(viewer, nullptr) << id;
            EXPECT_EQ(viewer->GetLoupe().box.GetSize(), c.size) << id;
            EXPECT_EQ(viewer->GetLoupe().zoom, c.zoom) << id;
            EXPECT_EQ(viewer->GetLoupeAutoContrast(), c.contrast) << id;
            EXPECT_EQ(viewer->GetLoupeShowLabels(), c.labels) << id;
        }
        // The menu tick follows the switch: it is off exactly in the row where the viewers get 0.
        EXPECT_EQ(m_Frame->GetMenuBar()->IsChecked(10031), c.contrast != 0);
    }
}

// The frame lays itself out once when the toolbar comes or goes, and not at all for a run that
// leaves it as it is.
TEST_F(WindowOptionsTest, TheToolBarShowsOrHidesWithOneRelayoutOnlyWhenItChanges)
{
    struct Step
    {
        bool shown;
        int relayouts;
    };
    OpenFrame();
    // Bound once the frame is open, so the size events of its making are not counted.
    m_Frame->Bind(wxEVT_SIZE, &WindowOptionsTest::CountSizeEvents, this);
    wxWindow* notebook = m_Frame->FindWindow(kMainNotebookId);
    ASSERT_NE(notebook, nullptr);
    // Taken while the toolbar shows; later heights are judged against it, and a taller notebook
    // means the toolbar's room was given up.
    const int heightWithToolBar = notebook->GetSize().GetHeight();
    // Each state is applied twice: the first run changes the toolbar and lays out once, the second
    // finds it in place and must do nothing.
    for (const Step& step : {Step{false, 1}, Step{false, 0}, Step{true, 1}, Step{true, 0}})
    {
        SCOPED_TRACE(step.shown);
        m_SizeEvents = 0;
        Apply({{"ShowToolBar", step.shown}});
        EXPECT_EQ(m_Frame->GetToolBar()->IsShown(), step.shown);
        // Read before any event is pumped, so the single relayout has to happen within the run
        // itself.
        EXPECT_EQ(m_SizeEvents, step.relayouts);
        // The pages take the toolbar's room once the toolkit has moved its windows.
        EXPECT_TRUE(PumpUntil([&] { return (notebook->GetSize().GetHeight() > heightWithToolBar) != step.shown; },
                              "the pages' new height"));
        // Where nothing changed, the queue is emptied as well, to show that no relayout was merely
        // postponed.
        if (step.relayouts == 0)
        {
            PumpPending();
            EXPECT_EQ(m_SizeEvents, 0);
        }
    }
    // The handler refers to this test object and its counter, so it comes off before the frame is
    // taken down.
    m_Frame->Unbind(wxEVT_SIZE, &WindowOptionsTest::CountSizeEvents, this);
}

// Only whether a program is named matters, not which one. Going from one path to another must
// leave the very same items in the menu, while naming the first program or removing the last one
// inserts or destroys them.
TEST_F(WindowOptionsTest, TheOutsideGeneratorItemsStandBeforeDeleteAllPointsOnlyWithAProgram)
{
    const std::vector<MenuRow> before = {{10026, "上一对图像\tCtrl+Alt+Left"},
                                         {10027, "下一对图像\tCtrl+Alt+Right"},
                                         {wxID_SEPARATOR, ""},
                                         {10028, "自动跳转"},
                                         {10029, "连接滚动条\tCtrl+L"},
                                         {10030, "自动添加"},
                                         {10031, "自动对比度\tCtrl+D"},
                                         {wxID_SEPARATOR, ""},
                                         {10032, "生成控制点\tCtrl+Alt+G"},
                                         // as the control-point page names it without a pair of
                                         // selected images
                                         {10393, "为选择的图像生成控制点\tCtrl+Shift+G"}};
    // Both items carry the same label, so the ids are what proves their order.
    const std::vector<MenuRow> generator = {{10186, "Autopano"}, {10395, "Autopano"}};
    const std::vector<MenuRow> after = {{10033, "删除全部控制点"}, {10577, "删除最差的控制点"}};
    struct Step
    {
        const char* program;
        bool items;
        // The same items as before the run, untouched.
        bool untouched;
    };
    OpenFrame();
    // Kept for all the steps: items come and go, but the menu they stand in remains.
    wxMenu& menu = ControlPointsMenu();
    // Made without a program named: the frame took the items out.
    const Step steps[] = {{"", false, true},
                          {"/opt/autopano/autopano", true, false},
                          {"/opt/other/autopano", true, true},
                          {"", false, false},
                          {"", false, true},
                          {"autopano", true, false}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.program);
        // The item pointers are kept to compare objects and not just texts. Items taken out and
        // put in again would give the same rows but not the same list of pointers.
        const std::vector<wxMenuItem*> itemsBefore(menu.GetMenuItems().begin(), menu.GetMenuItems().end());
        Apply({{"AutoPanoApp", wxString(step.program)}});
        // The expected menu is put together from its parts: ten rows, the generator's two if a
        // program is named, then the last two, so 14 rows or 12.
        std::vector<MenuRow> expected = before;
        if (step.items)
            expected.insert(expected.end(), generator.begin(), generator.end());
        expected.insert(expected.end(), after.begin(), after.end());
        EXPECT_EQ(Rows(menu), expected);
        const std::vector<wxMenuItem*> itemsAfter(menu.GetMenuItems().begin(), menu.GetMenuItems().end());
        EXPECT_EQ(itemsAfter == itemsBefore, step.untouched);
        if (step.items)
        {
            // The help texts come after the items, so new ones have theirs too.
            EXPECT_EQ(Utf8(menu.GetHelpString(10186)), "为方案里的全部图像生成控制点。需要 Autopano 插件。");
            EXPECT_EQ(Utf8(menu.GetHelpString(10395)), "为选择的图像生成控制点。需要 Autopano 插件。");
        }
    }
}

TEST_F(WindowOptionsTest, TicksFlagsLinksTabRowsHelpBarsAndTheSimdSwitchFollowTheOptions)
{
    struct Case
    {
        const char* what;
        bool on;
        int tabRows;
    };
    OpenFrame();
    // The controls are looked up once and the pointers used for every case, so applying the
    // options must change these windows and not build new ones. The assertions stop the test if
    // one is missing.
    std::vector<wxCheckBox*> scriptChecks;
    for (int id : {10152, 10144, 10185})
    {
        scriptChecks.push_back(dynamic_cast<wxCheckBox*>(m_Frame->FindWindow(id)));
        ASSERT_NE(scriptChecks.back(), nullptr) << id;
    }
    std::vector<TvkwxTabBar*> tabBars;
    for (int id : {10148, 10099, 10068})
    {
        tabBars.push_back(dynamic_cast<TvkwxTabBar*>(m_Frame->FindWindow(id)));
        ASSERT_NE(tabBars.back(), nullptr) << id;
    }
    std::vector<wxWindow*> helpBar;
    for (int id : kHelpBarIds)
    {
        helpBar.push_back(m_Frame->FindWindow(id));
        ASSERT_NE(helpBar.back(), nullptr) << id;
    }
    // Made with the registered defaults.
    for (wxCheckBox* check : scriptChecks)
        EXPECT_FALSE(check->GetValue()) << check->GetId();
    for (int id : {10028, 10029, 10030, 10031})
        EXPECT_TRUE(m_Frame->GetMenuBar()->IsChecked(id)) << id;
    for (TvkwxTabBar* bar : tabBars)
        EXPECT_EQ(bar->GetLayout().maxRows, 3) << bar->GetId();

    auto* notebook = dynamic_cast<TvkExtNotebook*>(m_Frame->FindWindow(kMainNotebookId));
    ASSERT_NE(notebook, nullptr);
    // Changed before page 10637 is selected, with a pump so that the notebook can follow the
    // project first.
    Project().SetBool(&Project().simpleProject, false);
    PumpPending();
    ASSERT_TRUE(notebook->SelectPage(10637));
    PumpPending();
    // The page's scrolled area, below its help bar.
    wxWindow* area = m_Frame->FindWindow(10640);
    ASSERT_NE(area, nullptr);
    // Climbs from control 10640 to its ancestor directly under the page. A position is relative to
    // the parent, so only for that window does y tell the distance from the page's top.
    while (area->GetParent() && area->GetParent()->GetId() != 10637)
        area = area->GetParent();
    const int topWithHelpBar = area->GetPosition().y;
    // With a distance of 0 the later checks could not tell a shown help bar from a hidden one.
    ASSERT_GT(topWithHelpBar, 0);
    // The states alternate and the tab rows go 1, 5, 2, so each run has to change every value and
    // none can pass on what the run before left behind.
    for (const Case& c : {Case{"off", false, 1}, Case{"on", true, 5}, Case{"off again", false, 2}})
    {
        SCOPED_TRACE(c.what);
        Apply({{"ShowScriptOptimizer", c.on},
               {"ShowScriptPreview", c.on},
               {"ShowScriptStitch", c.on},
               {"CPAutoJump", c.on},
               {"CPAutoAdd", c.on},
               {"CPScrollLink", c.on},
               {"AutoAddAndLinkWithLessThan3CPs", c.on},
               {"HideCPZoomerWhenMouseOutside", c.on},
               {"CPScrollBoxShowStatus", c.on},
               {"RoundOffValuesWhenNotFocused", c.on},
               {"UseOnlyOneProcessor", c.on},
               {"ShowHelpBar", c.on},
               {"DisableSIMD", c.on},
               {"CPMaxTabRows", c.tabRows}});
        for (wxCheckBox* check : scriptChecks)
            EXPECT_EQ(check->GetValue(), c.on) << check->GetId();
        // Item 10031 is left out because the automatic contrast is not among the options applied
        // here.
        for (int id : {10028, 10029, 10030})
            EXPECT_EQ(m_Frame->GetMenuBar()->IsChecked(id), c.on) << id;
        const TorxWindowOptionFlags& flags = m_Frame->GetOptionFlags();
        EXPECT_EQ(flags.scrollLink, c.on);
        EXPECT_EQ(flags.autoAddAndLink, c.on);
        EXPECT_EQ(flags.hideLoupeOutside, c.on);
        EXPECT_EQ(flags.showPixelStatus, c.on);
        // An empty list would let the loop below pass without checking a single link.
        ASSERT_FALSE(m_Frame->GetControlLinks().empty());
        for (const TbqodControlLink* link : m_Frame->GetControlLinks())
            EXPECT_EQ(link->GetCompactNumbers(), c.on);
        ASSERT_FALSE(m_AffinityMasks.empty());
        // The last recorded mask is 1, a single processor, when the option is on, and has all 64
        // bits set when it is off.
        EXPECT_EQ(m_AffinityMasks.back(), c.on ? std::uint64_t(1) : ~std::uint64_t(0));
        EXPECT_EQ(IsSSE2Disabled(), c.on);
        for (TvkwxTabBar* bar : tabBars)
            EXPECT_EQ(bar->GetLayout().maxRows, c.tabRows) << bar->GetId();
        for (wxWindow* control : helpBar)
            EXPECT_EQ(control->IsShown(), c.on) << control->GetId();
        // The page is laid out by a pending event, so its positions are good only after the pump.
        PumpPending();
        // Hidden in their sizers: the page's controls move up into the room.
        EXPECT_EQ(area->GetPosition().y, c.on ? topWithHelpBar : 0);
    }
}

// Options taken out of the store read as their registered defaults, or as false, 0 or empty
// text: nothing of the run before them stays.
TEST_F(WindowOptionsTest, KeysTakenOutOfTheStoreReadAsTheirDefaults)
{
    // Every value here differs from the one expected at the end, so any option that survived the
    // removal would show.
    const TbqConfigValues changed = {{"ShowScriptOptimizer", true},
                                     {"ShowScriptPreview", true},
                                     {"ShowScriptStitch", true},
                                     {"CPAutoJump", false},
                                     {"CPAutoAdd", false},
                                     {"CPScrollLink", false},
                                     {"CPZoomAutoContrastEnabled", false},
                                     {"CPZoomerWidth", 20},
                                     {"CPZoomerHeight", 11},
                                     {"CPZoomerZoom", 4},
                                     {"ShowCPLabelsInZoomer", false},
                                     {"AutoAddAndLinkWithLessThan3CPs", true},
                                     {"HideCPZoomerWhenMouseOutside", true},
                                     {"CPScrollBoxShowStatus", true},
                                     {"ShowHelpBar", false},
                                     {"ShowToolBar", false},
                                     {"AutoPanoApp", wxString("/opt/autopano/autopano")},
                                     {"RoundOffValuesWhenNotFocused", false},
                                     {"CPMaxTabRows", 1},
                                     {"ToolTipMode", 0},
                                     {"DisableSIMD", true}};
    OpenFrame();
    Apply(changed);
    // Makes sure the changed options had reached the frame before they are taken out; otherwise
    // the checks at the end could pass on untouched windows.
    ASSERT_FALSE(m_Frame->GetToolBar()->IsShown());
    for (const auto& [key, value] : changed)
        m_Unit->GetConfig().RemoveValue(key);
    // This second run reads the store without the keys and has to write every default back to the
    // windows.
    m_Frame->LoadSaveSettings();

    for (int id : {10152, 10144, 10185})
    {
        auto* check = dynamic_cast<wxCheckBox*>(m_Frame->FindWindow(id));
        ASSERT_NE(check, nullptr) << id;
        EXPECT_FALSE(check->GetValue()) << id;
    }
    for (int id : {10028, 10029, 10030, 10031})
        EXPECT_TRUE(m_Frame->GetMenuBar()->IsChecked(id)) << id;
    for (int id : {10113, 10117})
    {
        auto* viewer = dynamic_cast<TvkBitmapScrollBox*>(m_Frame->FindWindow(id));
        ASSERT_NE(viewer, nullptr) << id;
        // The size is a product, so width, height and zoom must all be back: 31 x 3 gives 93,
        // while a zoom of 4 left over would give 124.
        EXPECT_EQ(viewer->GetLoupe().box.GetSize(), wxSize(93, 93)) << id;
        EXPECT_EQ(viewer->GetLoupe().zoom, 3) << id;
        EXPECT_EQ(viewer->GetLoupeAutoContrast(), 50) << id;
        EXPECT_TRUE(viewer->GetLoupeShowLabels()) << id;
    }
    const TorxWindowOptionFlags& flags = m_Frame->GetOptionFlags();
    EXPECT_TRUE(flags.scrollLink);
    EXPECT_FALSE(flags.autoAddAndLink);
    EXPECT_FALSE(flags.hideLoupeOutside);
    EXPECT_FALSE(flags.showPixelStatus);
    for (int id : kHelpBarIds)
        EXPECT_TRUE(m_Frame->FindWindow(id)->IsShown()) << id;
    EXPECT_TRUE(m_Frame->GetToolBar()->IsShown());
    // Without the key the program's name is empty, and the items inserted by the first run must be
    // gone again.
    EXPECT_EQ(m_Frame->GetMenuBar()->FindItem(10186), nullptr);
    EXPECT_EQ(m_Frame->GetMenuBar()->FindItem(10395), nullptr);
    for (const TbqodControlLink* link : m_Frame->GetControlLinks())
        EXPECT_TRUE(link->GetCompactNumbers());
    for (int id : {10148, 10099, 10068})
        EXPECT_EQ(dynamic_cast<TvkwxTabBar*>(m_Frame->FindWindow(id))->GetLayout().maxRows, 3) << id;
    // Mode 0 had emptied this tip, so its text shows that the default mode was applied again.
    EXPECT_EQ(Utf8(m_Frame->FindWindow(10324)->GetToolTipText()), "添加一个或更多图像到当前方案");
    EXPECT_FALSE(IsSSE2Disabled());
}

// A page built without some of its help bar loses nothing else: the controls that are there
// follow the option, and the page is laid out again only when one of them changed.
TEST_F(WindowOptionsTest, TheHelpBarSkipsControlsThatAreGoneAndRelaysOutOnlyOnAChange)
{
    // One of the four separate controls, the rule of the first pair and the rule of the last, so
    // gaps at the start, in the middle and at the end of the list are all covered.
    const std::vector<int> gone = {10639, 10366, 10382};
    struct Step
    {
        bool shown;
        int relayouts;
    };
    OpenFrame();
    for (int id : gone)
    {
        wxWindow* control = m_Frame->FindWindow(id);
        ASSERT_NE(control, nullptr) << id;
        control->Destroy();
    }
    // Events caused by taking the controls away run before the recorder is bound and cannot be
    // mistaken for updates of the help bar.
    PumpPending();
    m_Frame->Bind(orxEVT_MAINFRAME_UPDATE, &WindowOptionsTest::RecordUpdate, this);
    for (const Step& step : {Step{false, 1}, Step{false, 0}, Step{true, 1}, Step{true, 0}})
    {
        SCOPED_TRACE(step.shown);
        m_Updates.clear();
        // Called directly and not through Apply, so the other options play no part in the updates
        // recorded.
        m_Frame->ShowHelpBar(step.shown);
        PumpPending();
        // Counted after the pump, since the request travels as an event. Only the page layout is
        // counted; updates of other kinds would not disturb the result.
        EXPECT_EQ(std::count(m_Updates.begin(), m_Updates.end(), int(UpdateKindLayoutCurrentPage)), step.relayouts);
        for (int id : kHelpBarIds)
        {
            wxWindow* control = m_Frame->FindWindow(id);
            // A control taken out must stay out, one missing unexpectedly is reported without
            // being dereferenced, and the rest must follow the option. The loop goes on after a
            // failure, so every id gets its verdict.
            if (std::find(gone.begin(), gone.end(), id) != gone.end())
            {
                EXPECT_EQ(control, nullptr) << id;
            }
            else if (control == nullptr)
            {
                ADD_FAILURE() << id << " is missing";
            }
            else
            {
                EXPECT_EQ(control->IsShown(), step.shown) << id;
            }
        }
    }
    m_Frame->Unbind(orxEVT_MAINFRAME_UPDATE, &WindowOptionsTest::RecordUpdate, this);
}

// Each level read back from the controls, the menu bar, the frame's own toolbar, a page
// toolbar with icons only, a page toolbar that shows its labels, and the two tool windows.
TEST_F(WindowOptionsTest, TheToolTipModeDecidesWhichHelpTextsShow)
{
    struct Case
    {
        int mode;
        const char* controlTip;
        const char* menuHelp;
        const char* ownShort;
        const char* ownLong;
        // A tool drawn as an icon only gets a name in front of its help text, while a bar that
        // shows its labels gets the help text alone.
        const char* iconBarShort;
        const char* labelBarShort;
        const char* editorLong;
        const char* pointsLong;
    };
    const char* const add = "添加一个或更多图像到当前方案";
    // Level 1 differs from 2 and 3 only in the empty tip of the control. Level 0 stands between 2
    // and 3 so that level 3 has to write its texts itself and cannot pass on those left by level
    // 2.
    const Case cases[] = {
        {0, "", "", "", "", "", "", "", ""},
        {1, "", "启动新的方案", "新建", "启动新的方案", "旋转: 逆时针旋转全部图像", add, "通过一个给定的角度移动或旋转全景图",
         "删除选择的控制点"},
        {2, add, "启动新的方案", "新建", "启动新的方案", "旋转: 逆时针旋转全部图像", add,
         "通过一个给定的角度移动或旋转全景图", "删除选择的控制点"},
        {0, "", "", "", "", "", "", "", ""},
        {3, add, "启动新的方案", "新建", "启动新的方案", "旋转: 逆时针旋转全部图像", add,
         "通过一个给定的角度移动或旋转全景图", "删除选择的控制点"},
    };
    OpenFrame();
    wxToolBar* own = m_Frame->GetToolBar();
    auto* iconBar = dynamic_cast<wxToolBar*>(m_Frame->FindWindow(10197));
    wxToolBar* labelBar = nullptr;
    // The labelled bar is recognised by a tool it holds, 10015.
    for (wxToolBar* bar : ToolBars())
    {
        if (bar->FindById(10015))
            labelBar = bar;
    }
    ASSERT_NE(iconBar, nullptr);
    ASSERT_NE(labelBar, nullptr);
    // The expectations for this bar hold only if it really shows its labels.
    ASSERT_TRUE(labelBar->HasFlag(wxTB_TEXT));
    // These two bars belong to frames of their own, which CollectWindows passes over, so they are
    // asked for directly.
    wxToolBar* editorBar = m_Frame->GetPanoramaEditor()->GetToolBar();
    wxToolBar* pointsBar = m_Frame->GetControlPointsFrame()->GetToolBar();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Apply({{"ToolTipMode", c.mode}});
        EXPECT_EQ(Utf8(m_Frame->FindWindow(10324)->GetToolTipText()), c.controlTip);
        EXPECT_EQ(Utf8(m_Frame->GetMenuBar()->GetHelpString(wxID_NEW)), c.menuHelp);
        EXPECT_EQ(Utf8(own->GetToolShortHelp(wxID_NEW)), c.ownShort);
        EXPECT_EQ(Utf8(own->GetToolLongHelp(wxID_NEW)), c.ownLong);
        EXPECT_EQ(Utf8(iconBar->GetToolShortHelp(10051)), c.iconBarShort);
        // Toolbars on the pages have an empty long help at every level, unlike the frame's own
        // bar, which has its name in the short help and the text in the long one.
        EXPECT_EQ(Utf8(iconBar->GetToolLongHelp(10051)), "");
        EXPECT_EQ(Utf8(labelBar->GetToolShortHelp(10015)), c.labelBarShort);
        EXPECT_EQ(Utf8(labelBar->GetToolLongHelp(10015)), "");
        EXPECT_EQ(Utf8(editorBar->GetToolLongHelp(10217)), c.editorLong);
        EXPECT_EQ(Utf8(pointsBar->GetToolLongHelp(10003)), c.pointsLong);
    }
}

// With an outside generator named, every row of the table finds a control, a menu item or a
// tool of the frame, and each of them shows the row's text; level 0 takes all of them away.
TEST_F(WindowOptionsTest, EveryHelpTextReachesItsControlItemOrTool)
{
    // Stored before the frame is made, so that the generator's two menu items exist and their rows
    // in the table have something to reach.
    m_Unit->GetConfig().SetValue("AutoPanoApp", wxString("/opt/autopano/autopano"));
    OpenFrame();
    const std::vector<wxWindow*> windows = Windows();
    const std::vector<wxToolBar*> bars = ToolBars();
    wxMenuBar* menuBar = m_Frame->GetMenuBar();
    // The texts are written first and then removed, so the empty texts at level 0 are the result
    // of clearing and not of a frame that never had any.
    for (int mode : {2, 0})
    {
        Apply({{"ToolTipMode", mode}});
        // The table ends with a row whose id is 0.
        for (const TbqHelpTextRow* row = GetMainWindowHelpTexts(); row->id != 0; ++row)
        {
            SCOPED_TRACE(row->id);
            const std::string text = row->text;
            int targets = 0;
            // The search does not stop at the first match, because one id may belong to a window,
            // a menu item and tools at once, and each of them must have the text.
            for (wxWindow* window : windows)
            {
                if (window->GetId() != row->id)
                    continue;
                ++targets;
                EXPECT_EQ(Utf8(window->GetToolTipText()), mode ? text : "");
            }
            if (menuBar->FindItem(row->id))
            {
                ++targets;
                EXPECT_EQ(Utf8(menuBar->GetHelpString(row->id)), mode ? text : "");
            }
            for (wxToolBar* bar : bars)
            {
                if (!bar->FindById(row->id))
                    continue;
                ++targets;
                // Joined so that the text may stand in either help: a lone bar means that both are
                // empty.
                const std::string tips = Utf8(bar->GetToolShortHelp(row->id)) + "|" + Utf8(bar->GetToolLongHelp(row->id));
                if (mode)
                    EXPECT_NE(tips.find(text), std::string::npos) << tips;
                else
                    EXPECT_EQ(tips, "|");
            }
            // A row whose id matches nothing fails here; otherwise it would pass unnoticed, having
            // had nothing to compare.
            EXPECT_GT(targets, 0) << "reaches nothing";
        }
    }
}

TEST_F(WindowOptionsTest, TheOptionsDialogAppliesWhatItStored)
{
    const std::vector<wxString> keys = GetOptionsFrameKeys();
    const auto at = std::find(keys.begin(), keys.end(), "ShowToolBar");
    ASSERT_NE(at, keys.end());
    // The dialog's controls are numbered in the order of the keys, so the key at index 5 has the
    // first id plus 5. The position is checked beforehand, as a missing key would give an id past
    // the last option.
    const int toolBarOption = kOptionsFirstControlId + int(at - keys.begin());
    OpenFrame();
    ASSERT_TRUE(m_Frame->GetToolBar()->IsShown());
    // The script answers from inside the dialog's own loop: it clears the box and presses OK,
    // which lets the event sent below return.
    ModalScript script({[toolBarOption](wxDialog& dialog) {
        auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(toolBarOption));
        ASSERT_NE(box, nullptr);
        box->SetValue(false);
        ClickButton(dialog, wxID_OK);
    }});
    wxCommandEvent options(wxEVT_MENU, wxID_PREFERENCES);
    options.SetEventObject(m_Frame.get());
    // Returns only after the modal dialog has closed, so the store and the toolbar can be checked
    // straight away.
    m_Frame->GetEventHandler()->ProcessEvent(options);
    EXPECT_EQ(script.Started(), 1);
    // The store and the toolbar are checked separately: one shows that OK saved the option, the
    // other that the frame applied it without a further call.
    EXPECT_FALSE(m_Unit->GetConfig().GetValue("ShowToolBar").AsBool());
    EXPECT_FALSE(m_Frame->GetToolBar()->IsShown());
}

// The developer looks at this picture; a blank one fails.
TEST_F(WindowOptionsTest, TheProjectSettingsPageIsCapturedWithRowA)
{
    Project().SetBool(&Project().simpleProject, false);
    OpenFrame();
    auto* notebook = dynamic_cast<TvkExtNotebook*>(m_Frame->FindWindow(kMainNotebookId));
    ASSERT_TRUE(notebook->SelectPage(10637));
    PumpPending();
    // Unlike IsShown, this also takes the parents into account, so it holds only when the selected
    // page itself is visible.
    EXPECT_TRUE(m_Frame->FindWindow(10638)->IsShownOnScreen());
    TAKE_SCREENSHOT(m_Frame.get(), "project_settings_rowA");
}
} // namespace
