// Sizer rows shown and hidden, choices refilled, child windows disabled and restored, menu,
// tool and accelerator updates, and grid selections, on real windows.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "TbqGridUtilities.h"
#include "TbqMenuUtilities.h"
#include "TbqWindowControls.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
class WindowControlsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(20, 20), wxSize(400, 300));
        panel = new wxPanel(frame);
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        PumpPending();
    }

    wxWindow* Label(const char* text) { return new wxStaticText(panel, wxID_ANY, text); }
    wxWindow* Text(int id) { return new wxTextCtrl(panel, id, "value"); }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

TEST_F(WindowControlsTest, FlexGridRowHidesAndShowsAgainWithItsNestedSizer)
{
    auto* sizer = new wxFlexGridSizer(2);
    wxWindow* label0 = Label("zero");
    wxWindow* text0 = Text(100);
    wxWindow* label1 = Label("one");
    wxWindow* text1 = Text(101);
    auto* button1 = new wxButton(panel, wxID_ANY, "...");
    wxWindow* label2 = Label("two");
    wxWindow* text2 = Text(102);
    auto* nested = new wxBoxSizer(wxHORIZONTAL);
    nested->Add(text1);
    nested->Add(button1);
    sizer->Add(label0);
    sizer->Add(text0);
    sizer->Add(label1);
    sizer->Add(nested);
    sizer->Add(label2);
    sizer->Add(text2);
    panel->SetSizer(sizer);
    frame->Show();
    panel->Layout();
    const int lastRowTop = text2->GetPosition().y;

    EXPECT_TRUE(ShowFlexGridSizerRow(panel, sizer, false, 101));
    for (wxWindow* hidden : {label1, text1, static_cast<wxWindow*>(button1)})
        EXPECT_FALSE(hidden->IsShown());
    for (wxWindow* shown : {label0, text0, label2, text2})
        EXPECT_TRUE(shown->IsShown());
    EXPECT_LT(text2->GetPosition().y, lastRowTop);
    EXPECT_FALSE(ShowFlexGridSizerRow(panel, sizer, false, 101));

    // The shown state decides, not the enabled one.
    text0->Disable();
    EXPECT_FALSE(ShowFlexGridSizerRow(panel, sizer, true, 100));
    EXPECT_FALSE(ShowFlexGridSizerRow(panel, sizer, true, 999));

    EXPECT_TRUE(ShowFlexGridSizerRow(panel, sizer, true, 101));
    for (wxWindow* shown : {label1, text1, static_cast<wxWindow*>(button1)})
        EXPECT_TRUE(shown->IsShown());
    EXPECT_EQ(text2->GetPosition().y, lastRowTop);
}

TEST_F(WindowControlsTest, GridBagRowIsEveryItemPlacedInTheControlsRow)
{
    auto* sizer = new wxGridBagSizer();
    wxWindow* label0 = Label("zero");
    wxWindow* text0 = Text(200);
    wxWindow* label1 = Label("one");
    wxWindow* text1 = Text(201);
    wxWindow* extra1 = Label("unit");
    wxWindow* text2 = Text(202);
    sizer->Add(label0, wxGBPosition(0, 0));
    sizer->Add(text0, wxGBPosition(0, 1));
    sizer->Add(text1, wxGBPosition(1, 1));
    sizer->Add(text2, wxGBPosition(2, 1));
    sizer->Add(extra1, wxGBPosition(1, 2));
    sizer->Add(label1, wxGBPosition(1, 0));
    panel->SetSizer(sizer);
    frame->Show();
    panel->Layout();

    EXPECT_TRUE(ShowGridBagSizerRow(panel, sizer, false, 201));
    for (wxWindow* hidden : {label1, text1, extra1})
        EXPECT_FALSE(hidden->IsShown());
    for (wxWindow* shown : {label0, text0, text2})
        EXPECT_TRUE(shown->IsShown());
    EXPECT_FALSE(ShowGridBagSizerRow(panel, sizer, false, 201));
    EXPECT_TRUE(ShowGridBagSizerRow(panel, sizer, true, 201));
    for (wxWindow* shown : {label1, text1, extra1})
        EXPECT_TRUE(shown->IsShown());
}

TEST_F(WindowControlsTest, ChoiceIsRefilledOnlyWhenItsEntriesDiffer)
{
    auto* choice = new wxChoice(panel, wxID_ANY);
    const wxArrayString three(3, std::vector<wxString>{"a", "b", "c"}.data());
    EXPECT_TRUE(RefillChoiceIfDifferent(choice, three));
    SetSelectionIfChanged(choice, 2);
    EXPECT_FALSE(RefillChoiceIfDifferent(choice, three));
    EXPECT_EQ(choice->GetSelection(), 2);

    const wxArrayString renamed(3, std::vector<wxString>{"a", "b", "C"}.data());
    EXPECT_TRUE(RefillChoiceIfDifferent(choice, renamed));
    EXPECT_EQ(choice->GetString(2), "C");
    EXPECT_EQ(choice->GetSelection(), 2);

    const wxArrayString two(2, std::vector<wxString>{"a", "b"}.data());
    EXPECT_TRUE(RefillChoiceIfDifferent(choice, two));
    EXPECT_EQ(choice->GetCount(), 2u);
    EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
}

TEST_F(WindowControlsTest, ChildWindowsComeBackEnabledUnlessGone)
{
    auto* enabled = new wxDialog(frame, wxID_ANY, "enabled");
    auto* disabledBefore = new wxDialog(frame, wxID_ANY, "disabled");
    auto* destroyed = new wxFrame(frame, wxID_ANY, "destroyed");
    disabledBefore->Disable();
    std::vector<wxWindow*> disabled;
    DisableChildWindows(frame, disabled);
    EXPECT_EQ(disabled, (std::vector<wxWindow*>{enabled, destroyed}));
    EXPECT_FALSE(enabled->IsEnabled());
    EXPECT_TRUE(panel->IsEnabled());
    destroyed->Destroy();
    PumpPending();
    RestoreChildWindows(frame, disabled);
    EXPECT_TRUE(enabled->IsEnabled());
    EXPECT_FALSE(disabledBefore->IsEnabled());
}

TEST_F(WindowControlsTest, ItemIsEnabledAndCheckedAcrossControlMenusAndTools)
{
    constexpr int kId = 300;
    auto* box = new wxCheckBox(panel, kId, "box");
    auto* bar = new wxMenuBar;
    auto* menu = new wxMenu;
    menu->AppendCheckItem(kId, "item");
    bar->Append(menu, "menu");
    frame->SetMenuBar(bar);
    wxMenu popup;
    popup.AppendCheckItem(kId, "popup");
    wxToolBar* tools = frame->CreateToolBar();
    tools->AddCheckTool(kId, "tool", wxBitmap(16, 16));
    tools->Realize();

    EnableMenuAndToolItem(kId, true, false, true, true, frame, bar, {tools}, {&popup});
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_TRUE(box->GetValue());
    EXPECT_FALSE(bar->IsEnabled(kId));
    EXPECT_TRUE(bar->IsChecked(kId));
    EXPECT_TRUE(popup.IsChecked(kId));
    EXPECT_FALSE(tools->GetToolEnabled(kId));
    EXPECT_TRUE(tools->GetToolState(kId));

    // Only what is asked for changes.
    EnableMenuAndToolItem(kId, false, true, true, false, frame);
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_FALSE(box->GetValue());
    EXPECT_TRUE(bar->IsChecked(kId));
}

TEST_F(WindowControlsTest, MenusFromTemplatesAndAcceleratorsTheMenuBarLeavesFree)
{
    auto* file = new wxMenu;
    AppendMenuItemsFromTemplate({{401, "打开\tCtrl+O", "open", wxITEM_NORMAL},
                                 {wxID_SEPARATOR, "", "", wxITEM_SEPARATOR},
                                 {402, "保存\tCtrl+S", "save", wxITEM_CHECK}},
                                file);
    EXPECT_EQ(FindMenuItemIndex(file, 402), 2);
    EXPECT_EQ(FindMenuItemIndex(file, 999), -1);
    EXPECT_EQ(file->FindItem(401)->GetHelp(), "open");
    EXPECT_TRUE(file->FindItem(402)->IsCheckable());
    auto* bar = new wxMenuBar;
    bar->Append(file, "file");
    frame->SetMenuBar(bar);

    std::vector<wxAcceleratorEntry> collected;
    CollectMenuAccelerators(file, collected);
    ASSERT_EQ(collected.size(), 2u);
    EXPECT_EQ(collected[1].GetCommand(), 402);
    EXPECT_EQ(collected[1].GetKeyCode(), 'S');

    std::set<int> taken;
    SetFrameAccelerators(frame,
                         {wxAcceleratorEntry(wxACCEL_CTRL, 'O', 501), wxAcceleratorEntry(wxACCEL_CTRL, 'P', 502),
                          wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_SHIFT, 'S', 503)},
                         taken);
    EXPECT_EQ(taken, (std::set<int>{502, 503}));

    ClearMenu(file);
    EXPECT_EQ(file->GetMenuItemCount(), 0u);
}

TEST_F(WindowControlsTest, GridRowsOfTheSelection)
{
    auto* grid = new wxGrid(panel, wxID_ANY);
    grid->CreateGrid(6, 3);
    std::set<int> rows;
    grid->SetGridCursor(4, 1);
    GetGridSelectedRows(grid, rows);
    EXPECT_EQ(rows, (std::set<int>{4}));
    EXPECT_FALSE(GetRowsSelectedInColumn(grid, 1, rows));
    EXPECT_TRUE(rows.empty());

    grid->SelectBlock(1, 1, 2, 1);
    grid->SelectBlock(4, 1, 4, 1, true);
    rows.clear();
    GetGridSelectedRows(grid, rows);
    EXPECT_EQ(rows, (std::set<int>{1, 2, 4}));
    EXPECT_TRUE(GetRowsSelectedInColumn(grid, 1, rows));
    EXPECT_EQ(rows, (std::set<int>{1, 2, 4}));
    EXPECT_FALSE(GetRowsSelectedInColumn(grid, 0, rows));

    grid->SelectBlock(5, 2, 5, 2, true);
    EXPECT_FALSE(GetRowsSelectedInColumn(grid, 1, rows));
    EXPECT_TRUE(rows.empty());

    SelectGridRow(grid, 3);
    rows.clear();
    GetGridSelectedRows(grid, rows);
    EXPECT_EQ(rows, (std::set<int>{3}));
    EXPECT_EQ(grid->GetGridCursorRow(), 3);
    EXPECT_EQ(grid->GetGridCursorCol(), 1);
}
}
