// The main window's full refresh applied to a plain frame holding a few of its controls: states
// changed only where they differ, whole grid rows shown and hidden, one layout request per
// visibility change, the HDR label, the grey output name, the blender relabelled once per route
// switch, commands across menus and tool bars, the selected images and the selection's labels.
#include "DataUnitCommandSupport.h"
#include "EventPump.h"
#include "GuiTestMain.h"
#include "TbqLockableObservable.h"
#include "TbqUndoHandler.h"
#include "TbqodControlLinkList.h"
#include "TbqodTextCtrlLink.h"
#include "TorxDeferredUpdates.h"
#include "TorxMainFrameUpdater.h"
#include "TvkExtNotebook.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// A control that counts the calls by which a refresh would change it.
template <class Base>
class Counting : public Base
{
public:
    // The counter comes first and the remaining arguments go to the real control. Calls the base
    // constructor makes to these virtual methods reach the base versions, so building a control
    // counts nothing.
    template <class... Args>
    Counting(int& changes, Args&&... args) : Base(std::forward<Args>(args)...), m_Changes(changes)
    {
    }
    // Counts the call, not its effect: enabling a control that is already enabled adds one as
    // well. A total of zero therefore shows that the refresh compared states before it touched the
    // control.
    bool Enable(bool enable = true) override
    {
        ++m_Changes;
        return Base::Enable(enable);
    }
    bool Show(bool show = true) override
    {
        ++m_Changes;
        return Base::Show(show);
    }
    void SetLabel(const wxString& label) override
    {
        ++m_Changes;
        Base::SetLabel(label);
    }
    bool SetForegroundColour(const wxColour& colour) override
    {
        ++m_Changes;
        return Base::SetForegroundColour(colour);
    }

private:
    // Refers to the fixture's counter, so all counting controls of the frame add to one total.
    int& m_Changes;
};

using Label = Counting<wxStaticText>;

// A text link whose idea of its control's enabled state the test can read.
struct ProbedTextLink : TbqodTextCtrlLink
{
    using TbqodTextCtrlLink::TbqodTextCtrlLink;
    using TbqodControlLink::IsEnabledField;
};
using Text = Counting<wxTextCtrl>;

// Puts a real updater on a hand-built frame. A test writes to the project through Change, runs
// Refresh, and then reads the controls, the kinds of event that were dispatched and the number of
// calls that reached the counting controls.
class MainFrameUpdaterTest : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Unit = MakeDataUnit();
        LoadRowA(*m_Unit);
        m_Frame = new wxFrame(nullptr, wxID_ANY, "Orvex", wxDefaultPosition, wxSize(700, 500));
        BuildMenus();
        BuildPages();
        m_Updates = std::make_unique<TorxDeferredUpdates>(*m_Frame);
        // The deferred updates post to the frame, so this handler notes each kind in the order it
        // is dispatched and then passes it on. Without the Dispatch call no routine would run and
        // the kind would stay pending.
        m_Frame->Bind(orxEVT_MAINFRAME_UPDATE, [this](wxCommandEvent& event) {
            m_Posted.push_back(event.GetInt());
            m_Updates->Dispatch(event);
        });
        // The updater must look at m_Shown itself and not at a copy taken here:
        // SelectedImagesOfEachPage assigns to it later and expects the answers to follow.
        m_Updater = std::make_unique<TorxMainFrameUpdater>(*m_Frame, *m_Unit, *m_Updates, m_Shown);
        // Neither the popup menu nor the page's tool bar belongs to the frame's own menu bar or
        // tool bar, so both are registered by hand.
        m_Updater->AddPopupMenu(m_Popup.get());
        m_Updater->AddToolBar(m_PageToolBar);
        m_Frame->Show();
        PumpPending();
    }

    void TearDown() override
    {
        // Still null if SetUp ended before it created the frame.
        if (m_Frame != nullptr)
            m_Frame->Destroy();
        // Destroying a top level window is delayed by wxWidgets, so the loop gets a turn here.
        // Events still queued also run now, while m_Updates, which the handler uses, exists.
        PumpPending();
    }

    // Ids repeat on purpose: 10019 is in the menu bar, the frame's tool bar and a button, 10022 in
    // the menu bar, the popup and the page's tool bar. One command's state can so be checked in
    // several places. 10594 and 10633 sit in a submenu, which a walk over the menus has to enter.
    void BuildMenus()
    {
        auto* edit = new wxMenu;
        edit->Append(10019, "Up");
        edit->Append(10022, "Down");
        edit->Append(10397, "Undo\tCtrl+Z");
        edit->Append(10398, "Redo\tCtrl+Shift+Z");
        edit->AppendSeparator();
        auto* more = new wxMenu;
        more->Append(10594, "New");
        more->Append(10633, "Plain");
        edit->AppendSubMenu(more, "More");
        auto* bar = new wxMenuBar;
        bar->Append(edit, "Edit");
        m_Frame->SetMenuBar(bar);
        wxToolBar* tools = m_Frame->CreateToolBar();
        tools->AddTool(10019, "Up", wxBitmap(16, 16));
        tools->Realize();
        // Attached to no menu bar, so the fixture owns it, while the menus above pass to the bar
        // and the frame.
        m_Popup = std::make_unique<wxMenu>();
        m_Popup->Append(10022, "Down");
    }

    // Page 10005 holds the camera grid and a few controls, 10006 the sources grid, 10014 the
    // output grid; 10009 and 10011 are empty.
    void BuildPages()
    {
        // The frame owns the pages and controls through their parents, and the panels own their
        // sizers. The fixture's raw pointers only borrow them and end with the frame.
        m_Notebook = new TvkExtNotebook(m_Frame, 10004);
        auto* camera = new wxPanel(m_Notebook, 10005);
        // With two columns, controls added in pairs share a row: 10065 with 10060, and 10073 with
        // 10069.
        auto* cameraGrid = new wxFlexGridSizer(2);
        cameraGrid->Add(new Label(m_Changes, camera, 10065, "Focal length"));
        cameraGrid->Add(new Text(m_Changes, camera, 10060, "24", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER));
        cameraGrid->Add(new Label(m_Changes, camera, 10073, "Field of view"));
        cameraGrid->Add(new Text(m_Changes, camera, 10069, "80"));
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(cameraGrid);
        column->Add(new Label(m_Changes, camera, 10102, "Images"));
        column->Add(new Label(m_Changes, camera, 10187, "Circle"));
        camera->SetSizer(column);
        m_Notebook->AddPage(camera, "Camera");

        auto* sources = new wxPanel(m_Notebook, 10006);
        m_Grid = new wxGrid(sources, 10191);
        // Six rows for a project of four images, so that a test can select a row that has no
        // image.
        m_Grid->CreateGrid(6, 1, wxGrid::wxGridSelectRows);
        m_PageToolBar = new wxToolBar(sources, wxID_ANY);
        m_PageToolBar->AddTool(10022, "Down", wxBitmap(16, 16));
        m_PageToolBar->Realize();
        auto* sourcesColumn = new wxBoxSizer(wxVERTICAL);
        sourcesColumn->Add(m_PageToolBar);
        sourcesColumn->Add(new wxButton(sources, 10019, "Up"));
        sourcesColumn->Add(m_Grid, 1, wxEXPAND);
        sources->SetSizer(sourcesColumn);
        m_Notebook->AddPage(sources, "Sources");

        m_Notebook->AddPage(new wxPanel(m_Notebook, 10009), "Crop");
        m_Notebook->AddPage(new wxPanel(m_Notebook, 10011), "Pair");

        auto* output = new wxPanel(m_Notebook, 10014);
        auto* outputGrid = new wxFlexGridSizer(2);
        outputGrid->Add(new Label(m_Changes, output, 10435, "HDR"));
        outputGrid->Add(new Text(m_Changes, output, 10436, "hdr"));
        outputGrid->Add(new Label(m_Changes, output, 10132, "Blender"));
        // A plain wxChoice, so changes to it do not show in m_Changes; tests compare its item text
        // instead.
        m_Blender = new wxChoice(output, 10183);
        m_Blender->Append("Orvex");
        m_Blender->Append("Enblend");
        // The second item is selected so that a relabelling of item 0 that disturbed the selection
        // would be noticed.
        m_Blender->SetSelection(1);
        outputGrid->Add(m_Blender);
        auto* outputColumn = new wxBoxSizer(wxVERTICAL);
        outputColumn->Add(outputGrid);
        outputColumn->Add(new Counting<wxCheckBox>(m_Changes, output, 10420, "HDR"));
        m_OutputName = new Text(m_Changes, output, 10174, "");
        outputColumn->Add(m_OutputName);
        output->SetSizer(outputColumn);
        m_Notebook->AddPage(output, "Output");
    }

    void Change(const std::function<void(TorxProject&)>& change)
    {
        TorxProject& project = m_Unit->GetProject();
        // Held while the callback writes and released on return, so a refresh that follows reads
        // the project without this lock.
        TbqUpdateLocker write(&project);
        change(project);
    }

    // The refresh and whatever it posted.
    void Refresh()
    {
        // Cleared first, so that later counts cover this refresh alone and not events from SetUp
        // or an earlier one.
        m_Posted.clear();
        m_Updater->UpdateAll();
        PumpPending();
    }

    int LayoutRequests() const { return static_cast<int>(std::count(m_Posted.begin(), m_Posted.end(), 5)); }
    // Finds windows only. Menu items and tools are not windows, so 10019 gives the button on the
    // sources page.
    wxWindow* Control(int id) const { return m_Frame->FindWindow(id); }
    bool ToolEnabled(wxToolBar* bar, int id) const { return bar->FindById(id)->IsEnabled(); }

    // Declared before m_Updater, which is built on it, and so destroyed after it.
    std::unique_ptr<TorxDataUnit> m_Unit;
    wxFrame* m_Frame = nullptr;
    TvkExtNotebook* m_Notebook = nullptr;
    wxGrid* m_Grid = nullptr;
    wxToolBar* m_PageToolBar = nullptr;
    wxChoice* m_Blender = nullptr;
    wxTextCtrl* m_OutputName = nullptr;
    std::unique_ptr<wxMenu> m_Popup;
    std::unique_ptr<TorxDeferredUpdates> m_Updates;
    std::unique_ptr<TorxMainFrameUpdater> m_Updater;
    TorxShownImages m_Shown;
    std::vector<int> m_Posted;
    int m_Changes = 0;
};

TEST_F(MainFrameUpdaterTest, SecondRefreshOfAnUnchangedProjectChangesNothing)
{
    Change([](TorxProject& project) { project.simpleProject = false; });
    m_Changes = 0;
    Refresh();
    // Proves that the counting controls do notice a refresh; without this the zero expected below
    // could pass for the wrong reason.
    EXPECT_GT(m_Changes, 0);
    const size_t pages = m_Notebook->GetPageCount();
    const wxString label = m_Blender->GetString(0);

    m_Changes = 0;
    Refresh();
    EXPECT_EQ(m_Changes, 0);
    EXPECT_EQ(LayoutRequests(), 0);
    EXPECT_EQ(m_Notebook->GetPageCount(), pages);
    EXPECT_EQ(m_Blender->GetString(0), label);
}

TEST_F(MainFrameUpdaterTest, VisibilityChangeHidesWholeGridRowsAndAsksForOneLayout)
{
    Change([](TorxProject& project) {
        project.lens.lensType = 0;
        project.hdrSettings.enabled = false;
    });
    Refresh();
    EXPECT_TRUE(Control(10065)->IsShown());
    EXPECT_TRUE(Control(10060)->IsShown());
    EXPECT_FALSE(Control(10073)->IsShown());
    EXPECT_FALSE(Control(10069)->IsShown());
    EXPECT_FALSE(Control(10435)->IsShown());
    EXPECT_FALSE(Control(10436)->IsShown());

    // Type 4 swaps the focal length row for the field of view row, and enabling HDR swaps the
    // blender row for the HDR row.
    Change([](TorxProject& project) {
        project.lens.lensType = 4;
        project.hdrSettings.enabled = true;
    });
    Refresh();
    // At least three rows flip in this refresh: 10065 goes, 10073 and 10435 come back. Still only
    // one event of kind 5 may arrive.
    EXPECT_EQ(LayoutRequests(), 1);
    EXPECT_FALSE(Control(10065)->IsShown());
    EXPECT_FALSE(Control(10060)->IsShown());
    EXPECT_TRUE(Control(10073)->IsShown());
    EXPECT_TRUE(Control(10069)->IsShown());
    EXPECT_TRUE(Control(10435)->IsShown());
    EXPECT_TRUE(Control(10436)->IsShown());
    EXPECT_FALSE(Control(10132)->IsShown());
    EXPECT_FALSE(Control(10183)->IsShown());
}

TEST_F(MainFrameUpdaterTest, BlenderItemIsRelabelledOncePerRouteSwitch)
{
    const wxString own = "Orvex";
    const wxString script = wxString::FromUTF8("全景图工具");
    // Whatever route an earlier frame of this process left remembered.
    Refresh();
    // A text the refresh does not write itself: if it is still there afterwards, the item was left
    // alone.
    m_Blender->SetString(0, "mark");
    Change([](TorxProject& project) { project.stitcher = 2; });
    Refresh();
    EXPECT_EQ(m_Blender->GetString(0), script);
    EXPECT_EQ(m_Blender->GetSelection(), 1);

    m_Blender->SetString(0, "mark");
    Refresh();
    EXPECT_EQ(m_Blender->GetString(0), "mark");

    Change([](TorxProject& project) { project.stitcher = 1; });
    Refresh();
    EXPECT_EQ(m_Blender->GetString(0), own);
    m_Blender->SetString(0, "mark");
    // Going from 1 to 0 is no switch for the label, so the mark survives. Only the steps to 2 and
    // back from 2 rewrite the item.
    Change([](TorxProject& project) { project.stitcher = 0; });
    Refresh();
    EXPECT_EQ(m_Blender->GetString(0), "mark");
    EXPECT_EQ(m_Blender->GetSelection(), 1);
}

TEST_F(MainFrameUpdaterTest, HdrLabelAndOutputNameColourFollowTheProject)
{
    // The colour the control was built with, which a name that is not blank must bring back after
    // grey.
    const wxColour built = m_OutputName->GetForegroundColour();
    struct Row
    {
        int method;
        const char* outputFile;
        const char* label;
        bool grey;
    };
    // The rows go from blank to named and back to blank, so both colour and label have to change
    // in each direction. A name of spaces and a tab is as blank as an empty one.
    const Row rows[] = {
        {0, " \t ", "色调映射全景图", true},
        {1, "pano", "曝光融合全景图", false},
        {0, "", "色调映射全景图", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.outputFile);
        Change([&](TorxProject& project) {
            project.hdrSettings.method = row.method;
            project.outputSettings.outputFile = row.outputFile;
        });
        Refresh();
        EXPECT_EQ(Control(10420)->GetLabel(), wxString::FromUTF8(row.label));
        EXPECT_EQ(m_OutputName->GetForegroundColour(), row.grey ? wxColour(128, 128, 128) : built);
    }
}

TEST_F(MainFrameUpdaterTest, CommandStatesReachMenusToolBarsAndControls)
{
    ASSERT_EQ(m_Unit->GetImageCount(), 4);
    // On this page the selected images come from the grid, so the rows selected below decide the
    // states.
    ASSERT_TRUE(m_Notebook->SelectPage(10006));
    wxToolBar* frameTools = m_Frame->GetToolBar();
    wxMenuBar* menuBar = m_Frame->GetMenuBar();
    struct Row
    {
        int row;
        bool up;
        bool down;
    };
    // With four images the rows run from 0 to 3: the first cannot move up, the last cannot move
    // down, and row 1 can do both.
    for (const Row& row : {Row{0, false, true}, Row{3, true, false}, Row{1, true, true}})
    {
        SCOPED_TRACE(row.row);
        // Replaces the previous selection, so exactly one row is selected in each pass.
        m_Grid->SelectRow(row.row);
        Refresh();
        EXPECT_EQ(menuBar->IsEnabled(10019), row.up);
        EXPECT_EQ(ToolEnabled(frameTools, 10019), row.up);
        EXPECT_EQ(Control(10019)->IsEnabled(), row.up);
        EXPECT_EQ(menuBar->IsEnabled(10022), row.down);
        EXPECT_EQ(m_Popup->IsEnabled(10022), row.down);
        EXPECT_EQ(ToolEnabled(m_PageToolBar, 10022), row.down);
    }
    // Nothing the project decides leaves the check state alone when asked to set it.
    m_Updater->SetCommandState(10019, false, false, false, false);
    EXPECT_TRUE(menuBar->IsEnabled(10019));
}

TEST_F(MainFrameUpdaterTest, SelectedImagesOfEachPage)
{
    struct Row
    {
        int page;
        std::vector<int> gridRows;
        TorxShownImages shown;
        std::vector<int> expected;
    };
    // Page 10006 uses the grid rows and drops those without an image, so 0, 2, 5 gives 0, 2. Page
    // 10009 ignores the grid and takes the first shown value: 3 is kept, 4 is past the last image.
    // Page 10011 takes the second and third values, where 2, 2 merges to one 2 and -1 is dropped.
    // Page 10005 selects nothing, whatever the grid or m_Shown holds.
    const Row rows[] = {
        {10006, {0, 2, 5}, {}, {0, 2}},
        {10006, {}, {}, {}},
        {10009, {1}, {3, 0, 1}, {3}},
        {10009, {}, {4, 0, 1}, {}},
        {10011, {1}, {0, 1, 2}, {1, 2}},
        {10011, {}, {0, 2, 2}, {2}},
        {10011, {}, {0, -1, 0}, {0}},
        {10005, {1}, {1, 1, 2}, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.page);
        ASSERT_TRUE(m_Notebook->SelectPage(row.page));
        // The rows below are added to the selection, so those of the previous case would otherwise
        // remain.
        m_Grid->ClearSelection();
        for (int gridRow : row.gridRows)
            m_Grid->SelectRow(gridRow, true);
        m_Shown = row.shown;
        EXPECT_EQ(m_Updater->GetSelectedImages(), row.expected);
    }
}

TEST_F(MainFrameUpdaterTest, SelectionLabelsFollowSelectionChangesOnly)
{
    std::vector<std::vector<int>> relabelled;
    m_Updater->SetGenerateMenuLabelsRoutine([&](const std::vector<int>& images) { relabelled.push_back(images); });
    ASSERT_TRUE(m_Notebook->SelectPage(10006));
    m_Grid->ClearSelection();
    Refresh();
    Refresh();
    m_Grid->SelectRow(2);
    Refresh();
    Refresh();
    // Four refreshes give two calls. The first reports even an empty selection, since none was
    // reported before; the second and fourth find it unchanged.
    EXPECT_EQ(relabelled, (std::vector<std::vector<int>>{{}, {2}}));
}

TEST_F(MainFrameUpdaterTest, SelectionMenuRefreshKeepsStatesAndLabelsUndoAndRedo)
{
    std::vector<std::vector<int>> relabelled;
    m_Updater->SetGenerateMenuLabelsRoutine([&](const std::vector<int>& images) { relabelled.push_back(images); });
    wxMenuBar* menuBar = m_Frame->GetMenuBar();
    // Disabled by hand, to show that refreshing the labels does not recompute the states of other
    // commands. 10633 is the enabled counterpart.
    menuBar->Enable(10594, false);
    ASSERT_TRUE(m_Notebook->SelectPage(10006));
    m_Grid->SelectRow(1);
    TbqUndoHandler& undo = m_Unit->GetUndoHandler();
    Change([](TorxProject& project) { project.resolution = 150; });
    // Leaves one step to undo and none to redo, which the states checked below rely on.
    undo.Add("Resolution", 0, false);

    m_Updater->RefreshSelectionMenuLabels();
    wxString undoText;
    wxString redoText;
    bool undoEnabled = false;
    bool redoEnabled = true;
    undo.GetMenuTexts(undoText, undoEnabled, redoText, redoEnabled);
    EXPECT_FALSE(menuBar->IsEnabled(10594));
    EXPECT_TRUE(menuBar->IsEnabled(10633));
    EXPECT_EQ(relabelled, (std::vector<std::vector<int>>{{1}}));
    // The handler's text replaces the wording, but the tab and shortcut given in BuildMenus must
    // still follow it.
    EXPECT_EQ(menuBar->FindItem(10397)->GetItemLabel(), undoText + "\tCtrl+Z");
    EXPECT_EQ(menuBar->FindItem(10398)->GetItemLabel(), redoText + "\tCtrl+Shift+Z");
    EXPECT_TRUE(menuBar->IsEnabled(10397));
    EXPECT_FALSE(menuBar->IsEnabled(10398));

    // Moves the single step from undo to redo, so both enabled states must swap.
    undo.Undo();
    m_Updater->RefreshSelectionMenuLabels();
    EXPECT_FALSE(menuBar->IsEnabled(10397));
    EXPECT_TRUE(menuBar->IsEnabled(10398));
}

TEST_F(MainFrameUpdaterTest, RegisteredLinkFollowsItsControlsNewEnabledState)
{
    auto* text = dynamic_cast<wxTextCtrl*>(Control(10060));
    // Stops the test here if the id is missing or belongs to another kind of control, before the
    // link is given the pointer.
    ASSERT_NE(text, nullptr);
    auto* link = new ProbedTextLink(text, &m_Unit->GetProject(), &m_Unit->GetProject().resolution);
    TbqodControlLinkList links;
    AddControlLink(links, link);
    m_Updater->SetControlLinks(&links);
    // Starting and ending with true makes the control go from disabled to enabled and back, so the
    // link has to follow both ways.
    for (bool useExif : {true, false, true})
    {
        SCOPED_TRACE(useExif);
        Change([&](TorxProject& project) { project.useExif = useExif; });
        // Read before any event runs: the link heard of the change from the refresh itself.
        m_Updater->UpdateAll();
        EXPECT_EQ(text->IsEnabled(), !useExif);
        // The link keeps its own enabled state apart from the control's, so a refresh that enabled
        // only the control would leave the two apart.
        EXPECT_EQ(link->IsEnabledField(), !useExif);
        PumpPending();
    }
    // The list is local and the updater outlives this test body, so the updater must let go of it
    // before the links are deleted.
    m_Updater->SetControlLinks(nullptr);
    DeleteControlLinks(links);
}
}
