// Sizer rows shown and hidden, choices refilled, child windows disabled and restored, menu,
// tool and accelerator updates, and grid selections, on real windows.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "ModalDialogs.h"
#include "TbqGridUtilities.h"
#include "TbqMenuUtilities.h"
#include "TbqWindowControls.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/settings.h>
#include <wx/spinctrl.h>
#include <wx/tglbtn.h>
#include <wx/toolbar.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <vector>

namespace
{
// Drives the window helpers on real wx windows and then reads back what wx or GTK reports. SetUp
// gives each test a new frame holding one panel. Nearly every window is made under one of these
// two, so destroying the frame in TearDown takes it along, and a window without a parent must be
// destroyed by its test. A test builds a small layout, calls a helper and compares visibility,
// enabled state, positions, selections or events. Where the outcome depends on the display, the
// test shows the frame and pumps pending events before it looks.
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
        // The frame is still null when SetUp skipped before creating it, as gtest calls TearDown
        // after a skipped SetUp too.
        if (frame)
            frame->Destroy();
        // Destroy only queues a top-level window for deletion; pumping here carries that out
        // before the next test makes its own frame.
        PumpPending();
    }

    // Labels get no fixed id, so the row helpers can only be pointed at a row through the control
    // made by Text.
    wxWindow* Label(const char* text) { return new wxStaticText(panel, wxID_ANY, text); }
    wxWindow* Text(int id) { return new wxTextCtrl(panel, id, "value"); }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

// The control that names the row lies inside a nested sizer, so the row has to be found through it
// and hidden as a whole: the label, the text and the button beside it.
TEST_F(WindowControlsTest, FlexGridRowHidesAndShowsAgainWithItsNestedSizer)
{
    // With two columns the six items added below pair up into three rows: label1 and the nested
    // sizer are items 2 and 3, which is row 1.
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
    // Taken while all rows are visible, as the reference for both the hidden and the restored
    // layout.
    const int lastRowTop = text2->GetPosition().y;

    // True means that something changed; the same request repeated below returns false.
    EXPECT_TRUE(ShowFlexGridSizerRow(panel, sizer, false, 101));
    for (wxWindow* hidden : {label1, text1, static_cast<wxWindow*>(button1)})
        EXPECT_FALSE(hidden->IsShown());
    for (wxWindow* shown : {label0, text0, label2, text2})
        EXPECT_TRUE(shown->IsShown());
    // The last row moves up without the test calling Layout again, so the helper lays out the
    // panel itself.
    EXPECT_LT(text2->GetPosition().y, lastRowTop);
    EXPECT_FALSE(ShowFlexGridSizerRow(panel, sizer, false, 101));

    // The shown state decides, not the enabled one.
    text0->Disable();
    // text0 is disabled but still visible, so showing its row changes nothing.
    EXPECT_FALSE(ShowFlexGridSizerRow(panel, sizer, true, 100));
    // No control has the id 999; an id that isn't found counts as no change, not as an error.
    EXPECT_FALSE(ShowFlexGridSizerRow(panel, sizer, true, 999));

    EXPECT_TRUE(ShowFlexGridSizerRow(panel, sizer, true, 101));
    for (wxWindow* shown : {label1, text1, static_cast<wxWindow*>(button1)})
        EXPECT_TRUE(shown->IsShown());
    // The row must take back exactly the height it gave up, which returns the last row to its
    // first position.
    EXPECT_EQ(text2->GetPosition().y, lastRowTop);
}

// Here the row comes from the wxGBPosition of the control, not from the order of the items in the
// sizer.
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
    // Row 1 is added as items 2, 4 and 5, with text2 of row 2 in between. Taking neighbours by
    // index would hide text2 and miss the label.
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
    // The row is hidden already, so there is nothing to change and the result is false.
    EXPECT_FALSE(ShowGridBagSizerRow(panel, sizer, false, 201));
    EXPECT_TRUE(ShowGridBagSizerRow(panel, sizer, true, 201));
    for (wxWindow* shown : {label1, text1, extra1})
        EXPECT_TRUE(shown->IsShown());
}

TEST_F(WindowControlsTest, ChoiceIsRefilledOnlyWhenItsEntriesDiffer)
{
    auto* choice = new wxChoice(panel, wxID_ANY);
    // wxArrayString copies the strings, so the temporary vector only has to live until the end of
    // this statement.
    const wxArrayString three(3, std::vector<wxString>{"a", "b", "c"}.data());
    // The new choice is empty, which differs from three entries, so it is filled.
    EXPECT_TRUE(RefillChoiceIfDifferent(choice, three));
    SetSelectionIfChanged(choice, 2);
    // Equal entries must leave the control untouched: the selection made just before is still 2.
    EXPECT_FALSE(RefillChoiceIfDifferent(choice, three));
    EXPECT_EQ(choice->GetSelection(), 2);

    const wxArrayString renamed(3, std::vector<wxString>{"a", "b", "C"}.data());
    // The count is the same and only the case of the last entry differs, so entries are compared
    // case-sensitively. Index 2 still exists after the refill and stays selected.
    EXPECT_TRUE(RefillChoiceIfDifferent(choice, renamed));
    EXPECT_EQ(choice->GetString(2), "C");
    EXPECT_EQ(choice->GetSelection(), 2);

    const wxArrayString two(2, std::vector<wxString>{"a", "b"}.data());
    // With two entries the old index 2 is out of range, so the selection is dropped rather than
    // moved to another entry.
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
    TbqDisabledWindows disabled;
    DisableChildWindows(frame, disabled);
    // The frame has four children, but the panel isn't a top-level window and disabledBefore was
    // disabled already. Only the other two are recorded, in the order they were created.
    ASSERT_EQ(disabled.size(), 2u);
    EXPECT_EQ(disabled[0].get(), enabled);
    EXPECT_EQ(disabled[1].get(), destroyed);
    EXPECT_FALSE(enabled->IsEnabled());
    EXPECT_TRUE(panel->IsEnabled());
    // The pump after Destroy really deletes the frame, so the restore meets an entry whose window
    // no longer exists.
    destroyed->Destroy();
    PumpPending();
    RestoreChildWindows(frame, disabled);
    EXPECT_TRUE(enabled->IsEnabled());
    // It was not recorded, so the restore must not enable a window that someone else had disabled.
    EXPECT_FALSE(disabledBefore->IsEnabled());
}

// A window recorded as disabled and then destroyed is not mistaken for a new child that the
// allocator happens to place where it lay: that child keeps the state it was given.
TEST_F(WindowControlsTest, NewChildWhereADestroyedOneLayIsLeftAlone)
{
    auto* gone = new wxDialog(frame, wxID_ANY, "gone");
    TbqDisabledWindows disabled;
    DisableChildWindows(frame, disabled);
    // glibc hands the freed block to the next allocation of its size: the newcomer's.
    delete gone;
    auto* newcomer = new wxDialog(frame, wxID_ANY, "newcomer");
    // Disabled on purpose: a restore that went by address alone would enable it, and the last
    // check would see that.
    newcomer->Disable();
    RestoreChildWindows(frame, disabled);
    EXPECT_FALSE(newcomer->IsEnabled());
}

// Disabling a modal dialog must also lift its GTK modality, or it would go on blocking input to
// other windows; restoring must bring that back.
TEST_F(WindowControlsTest, ModalChildStopsBlockingWhileDisabled)
{
    using GetModal = int (*)(void* window);
    // Looked up among the libraries already loaded, so the test needs no GTK header; the int
    // stands for GTK's gboolean.
    const auto getModal = reinterpret_cast<GetModal>(dlsym(RTLD_DEFAULT, "gtk_window_get_modal"));
    ASSERT_NE(getModal, nullptr);
    frame->Show();
    wxDialog dialog(frame, wxID_ANY, "modal");
    std::vector<int> blocking;
    // The modal flag is read three times while the dialog runs: before disabling, while disabled
    // and after the restore, which gives 1, 0, 1. EndModal then ends the loop so that the
    // comparison can be made.
    RunModal(dialog, [&](wxDialog& shown) {
        blocking.push_back(getModal(shown.GetHandle()));
        TbqDisabledWindows disabled;
        DisableChildWindows(frame, disabled);
        blocking.push_back(getModal(shown.GetHandle()));
        RestoreChildWindows(frame, disabled);
        blocking.push_back(getModal(shown.GetHandle()));
        shown.EndModal(wxID_OK);
    });
    EXPECT_EQ(blocking, (std::vector<int>{1, 0, 1}));
}

// The check box, the menu bar's item, the popup's item and the tool share one id, and a single
// call must bring them all into line.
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
    // Tools added to a bar take effect only once it is realized.
    tools->Realize();

    // The flags form two pairs: whether to set the enabled state and to what, then the same for
    // the check mark. This call asks for disabled and checked.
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
    // The second flag says enabled, but the first one switches that pair off, so the box stays
    // disabled and only loses its check mark.
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_FALSE(box->GetValue());
    // The menu bar was not passed this time, so its item keeps the check mark from the first call.
    EXPECT_TRUE(bar->IsChecked(kId));
}

TEST_F(WindowControlsTest, MenusFromTemplatesAndAcceleratorsTheMenuBarLeavesFree)
{
    auto* file = new wxMenu;
    // Each row gives an id, a label with its accelerator after the tab, a help text and the kind
    // of item.
    AppendMenuItemsFromTemplate({{401, "打开\tCtrl+O", "open", wxITEM_NORMAL},
                                 {wxID_SEPARATOR, "", "", wxITEM_SEPARATOR},
                                 {402, "保存\tCtrl+S", "save", wxITEM_CHECK}},
                                file);
    // The separator counts as a position: open is 0, the separator 1 and save 2. An id that isn't
    // in the menu gives -1.
    EXPECT_EQ(FindMenuItemIndex(file, 402), 2);
    EXPECT_EQ(FindMenuItemIndex(file, 999), -1);
    EXPECT_EQ(file->FindItem(401)->GetHelp(), "open");
    EXPECT_TRUE(file->FindItem(402)->IsCheckable());
    auto* bar = new wxMenuBar;
    bar->Append(file, "file");
    frame->SetMenuBar(bar);

    std::vector<wxAcceleratorEntry> collected;
    CollectMenuAccelerators(file, collected);
    // Three items but two entries, as the separator has no accelerator.
    ASSERT_EQ(collected.size(), 2u);
    EXPECT_EQ(collected[1].GetCommand(), 402);
    EXPECT_EQ(collected[1].GetKeyCode(), 'S');

    std::set<int> taken;
    // The menu bar must already be on the frame, since its keys decide what is free. Ctrl+O
    // belongs to item 401, so 501 is left out; Ctrl+P is free; Ctrl+Shift+S is not the menu's
    // Ctrl+S, because modifiers count. The set receives the commands that were accepted.
    SetFrameAccelerators(frame,
                         {wxAcceleratorEntry(wxACCEL_CTRL, 'O', 501), wxAcceleratorEntry(wxACCEL_CTRL, 'P', 502),
                          wxAcceleratorEntry(wxACCEL_CTRL | wxACCEL_SHIFT, 'S', 503)},
                         taken);
    EXPECT_EQ(taken, (std::set<int>{502, 503}));
    // The window's own table answers the keys taken and leaves the menu bar's to it.
    const auto commandOf = [this](bool shift, int key) {
        // A key press made by hand, always with Ctrl down; GetCommand returns -1 when no entry of
        // the table matches.
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.SetControlDown(true);
        event.SetShiftDown(shift);
        return frame->GetAcceleratorTable()->GetCommand(event);
    };
    EXPECT_EQ(commandOf(false, 'P'), 502);
    EXPECT_EQ(commandOf(true, 'S'), 503);
    EXPECT_EQ(commandOf(false, 'O'), -1);

    ClearMenu(file);
    EXPECT_EQ(file->GetMenuItemCount(), 0u);
}

// Follows two helpers that differ when nothing is selected: one falls back to the cursor's row,
// the other reports no selection.
TEST_F(WindowControlsTest, GridRowsOfTheSelection)
{
    auto* grid = new wxGrid(panel, wxID_ANY);
    grid->CreateGrid(6, 3);
    std::set<int> rows;
    grid->SetGridCursor(4, 1);
    GetGridSelectedRows(grid, rows);
    EXPECT_EQ(rows, (std::set<int>{4}));
    // The cursor in column 1 is not a selection, so the result is false, and the row 4 left in the
    // set by the call before is removed.
    EXPECT_FALSE(GetRowsSelectedInColumn(grid, 1, rows));
    EXPECT_TRUE(rows.empty());

    // The arguments are top row, left column, bottom row and right column; the final true in the
    // next call adds to the selection instead of replacing it. Column 1 is then selected in rows
    // 1, 2 and 4.
    grid->SelectBlock(1, 1, 2, 1);
    grid->SelectBlock(4, 1, 4, 1, true);
    rows.clear();
    GetGridSelectedRows(grid, rows);
    EXPECT_EQ(rows, (std::set<int>{1, 2, 4}));
    EXPECT_TRUE(GetRowsSelectedInColumn(grid, 1, rows));
    EXPECT_EQ(rows, (std::set<int>{1, 2, 4}));
    EXPECT_FALSE(GetRowsSelectedInColumn(grid, 0, rows));

    grid->SelectBlock(5, 2, 5, 2, true);
    // One selected cell in column 2 is enough to refuse: the selection must lie wholly in the
    // column asked for, and no partial set is returned.
    EXPECT_FALSE(GetRowsSelectedInColumn(grid, 1, rows));
    EXPECT_TRUE(rows.empty());

    // The new row replaces the earlier blocks, and the cursor moves to it but stays in column 1,
    // where it was put at the start.
    SelectGridRow(grid, 3);
    rows.clear();
    GetGridSelectedRows(grid, rows);
    EXPECT_EQ(rows, (std::set<int>{3}));
    EXPECT_EQ(grid->GetGridCursorRow(), 3);
    EXPECT_EQ(grid->GetGridCursorCol(), 1);
}

TEST_F(WindowControlsTest, OwnerIsTheTransientParent)
{
    using GetTransientFor = void* (*)(void* window);
    const auto getTransientFor = reinterpret_cast<GetTransientFor>(dlsym(RTLD_DEFAULT, "gtk_window_get_transient_for"));
    ASSERT_NE(getTransientFor, nullptr);
    auto* dialog = new wxDialog(nullptr, wxID_ANY, "owned");
    EXPECT_EQ(getTransientFor(dialog->GetHandle()), nullptr);
    // The last argument chooses between setting the owner and taking it away again.
    SetOwnerWindow(dialog, frame, true);
    EXPECT_EQ(getTransientFor(dialog->GetHandle()), frame->GetHandle());
    SetOwnerWindow(dialog, frame, false);
    EXPECT_EQ(getTransientFor(dialog->GetHandle()), nullptr);
    // This dialog has no parent, so the frame's destruction would not take it along.
    dialog->Destroy();
}

// A kept window survives every close request, the one it may refuse and a forced one: it only
// hides, and shows again.
TEST_F(WindowControlsTest, KeptWindowOnlyHidesOnClose)
{
    auto* tool = new wxFrame(frame, wxID_ANY, "tool");
    HideOnClose(tool);
    // The weak reference turns null if the window is deleted, so the checks below can tell without
    // touching freed memory.
    const wxWeakRef<wxFrame> kept(tool);
    for (const bool force : {false, true})
    {
        // Mapped first: a window hidden before the toolkit mapped it is shown again by the map.
        tool->Show();
        PumpPending();
        ASSERT_TRUE(kept && kept->IsShown()) << force;
        // A close that may be refused returns false and a forced one true, although the window
        // survives both.
        EXPECT_EQ(tool->Close(force), force) << "a close it may refuse is refused";
        // Gives a queued deletion the chance to happen, so that the checks after it mean
        // something.
        PumpPending();
        ASSERT_TRUE(kept) << force;
        EXPECT_FALSE(tool->IsShown()) << force;
        EXPECT_FALSE(wxPendingDelete.Member(tool)) << force;
    }
}

// A close that comes before the display reported the window's showing (a quick Alt+F4, or a
// command and a close typed together): the late report must not leave the hidden window taken
// for shown, which would make its next showing do nothing.
TEST_F(WindowControlsTest, KeptWindowClosedBeforeItsShowingWasReportedShowsAgain)
{
    using IsMapped = int (*)(void* widget);
    // GTK is asked directly because the shown state kept by wx is the very thing that could be
    // wrong here.
    const auto isMapped = reinterpret_cast<IsMapped>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    ASSERT_NE(isMapped, nullptr);
    auto* tool = new wxFrame(frame, wxID_ANY, "tool");
    HideOnClose(tool);
    // The second round starts with a window that has already gone through the sequence once.
    for (int round = 0; round < 2; ++round)
    {
        tool->Show();
        // No events are pumped between Show and Close, so the report of the showing is still to
        // come when the window hides.
        tool->Close();
        PumpPending();
        EXPECT_FALSE(tool->IsShown()) << round;
        tool->Show();
        // IsShown would not prove much right after Show; waiting for GTK to map the window proves
        // that the call had an effect.
        EXPECT_TRUE(PumpUntil([&] { return isMapped(tool->GetHandle()) != 0; }, "the tool shown again")) << round;
        tool->Close();
        PumpPending();
    }
}

TEST_F(WindowControlsTest, DialogTakesTheHeightItsSizerNeeds)
{
    auto* dialog = new wxDialog(frame, wxID_ANY, "fit");
    auto* content = new wxPanel(dialog);
    content->SetMinSize(wxSize(100, 150));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(content, 1, wxEXPAND);
    dialog->SetSizer(sizer);
    // Wider than the content's 100 but lower than its 150: the fit must raise the height from 60
    // to 150 and leave the width at 300.
    dialog->SetClientSize(300, 60);
    FitDialogToContents(dialog);
    EXPECT_EQ(dialog->GetClientSize(), wxSize(300, 150));
    dialog->Destroy();
}

// A scrolled area whose content grew is laid out at the content's size, scrolled where it was,
// rather than squeezing its controls into the view.
TEST_F(WindowControlsTest, LaidOutAgainAScrolledAreaFitsItsGrownContentAndKeepsItsPlace)
{
    auto* area = new wxScrolledWindow(panel, wxID_ANY, wxPoint(0, 0), wxSize(200, 100));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* first = new wxPanel(area);
    first->SetMinSize(wxSize(150, 300));
    auto* second = new wxPanel(area);
    second->SetMinSize(wxSize(150, 200));
    sizer->Add(first, 0);
    sizer->Add(second, 0);
    // Hidden first, so that FitInside sees a content height of 300 only.
    sizer->Show(second, false);
    area->SetSizer(sizer);
    area->SetScrollRate(10, 10);
    area->FitInside();
    frame->Show();
    PumpPending();
    // Scroll counts in steps of the scroll rate: 12 steps of 10 are 120 pixels, within the 200
    // that a content of 300 leaves beyond a view of 100.
    area->Scroll(0, 12);
    sizer->Show(second, true);
    // Called on the panel, so the helper has to reach the scrolled area as a descendant.
    LayoutRecursively(panel);
    PumpPending();
    // Both panels together need 300 + 200 = 500. Laid out in the 100 pixels of the view instead,
    // the second one could not keep its 200.
    EXPECT_GE(area->GetVirtualSize().y, 500);
    EXPECT_EQ(second->GetSize().y, 200);
    EXPECT_EQ(area->GetViewStart(), wxPoint(0, 12));
}

// A page taken out of its notebook has no room on screen: it is not laid out, and its controls
// stay where they were until it comes back.
TEST_F(WindowControlsTest, APageOutOfItsNotebookIsNotLaidOut)
{
    auto* book = new wxNotebook(panel, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
    auto* shown = new wxPanel(book);
    auto* removed = new wxPanel(book);
    for (wxPanel* page : {shown, removed})
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxButton(page, wxID_ANY, "button"), 0);
        page->SetSizer(sizer);
        book->AddPage(page, "page");
    }
    frame->Show();
    PumpPending();
    // RemovePage detaches the page without deleting it, so the pointer stays valid.
    book->RemovePage(1);
    // A spacer 40 high goes on top in both pages, so a button at 40 shows that its page was laid
    // out again, and one at 0 that it wasn't.
    for (wxPanel* page : {shown, removed})
        page->GetSizer()->Prepend(0, 40);
    LayoutRecursively(panel);
    EXPECT_EQ(shown->GetChildren().front()->GetPosition().y, 40);
    EXPECT_EQ(removed->GetChildren().front()->GetPosition().y, 0);
    book->AddPage(removed, "page");
}

// Records the events its handlers receive.
class EventSink : public wxEvtHandler
{
public:
    // The event is not skipped, so it ends here and goes no further up the window tree.
    void OnControl(wxCommandEvent& event) { types.push_back(event.GetEventType()); }
    void OnSize(wxSizeEvent& event) { sizes.push_back(event.GetSize()); }
    void OnKillFocus(wxFocusEvent& event)
    {
        ++killed;
        // The text control needs the event for its own focus handling, which would not run without
        // Skip.
        event.Skip();
    }

    std::vector<wxEventType> types;
    std::vector<wxSize> sizes;
    int killed = 0;
};

TEST_F(WindowControlsTest, ControlEventsSizeAndKillFocusReachTheirHandlers)
{
    // The sink goes before the frame does; as a wxEvtHandler it takes its connections with it when
    // destroyed, so TearDown can't call into it.
    EventSink sink;
    ConnectAllControlEvents(panel, wxCommandEventHandler(EventSink::OnControl), &sink);
    const std::vector<wxEventType> sent{wxEVT_CHOICE, wxEVT_SPINCTRL, wxEVT_TOGGLEBUTTON, wxEVT_TEXT_ENTER};
    for (const wxEventType type : sent)
    {
        // No control has the id 700: the handlers are connected for the event types whatever the
        // id. ProcessEvent returns after the handler has run, so nothing needs pumping.
        wxCommandEvent event(type, 700);
        panel->GetEventHandler()->ProcessEvent(event);
    }
    EXPECT_EQ(sink.types, sent);
    // A menu command is a wxCommandEvent too, but not one from a control, so it must not arrive.
    wxCommandEvent menu(wxEVT_MENU, 700);
    panel->GetEventHandler()->ProcessEvent(menu);
    EXPECT_EQ(sink.types.size(), sent.size());

    frame->Bind(wxEVT_SIZE, &EventSink::OnSize, &sink);
    SendSizeEvent(frame);
    // One entry right after the call, with no pumping: the event is delivered at once and carries
    // the frame's current size.
    EXPECT_EQ(sink.sizes, std::vector<wxSize>{frame->GetSize()});

    auto* text = new wxTextCtrl(panel, wxID_ANY, "half", wxPoint(5, 5));
    auto* button = new wxButton(panel, wxID_ANY, "other", wxPoint(5, 50));
    text->Bind(wxEVT_KILL_FOCUS, &EventSink::OnKillFocus, &sink);
    frame->Show();
    ASSERT_TRUE(FocusOn(text));
    // The display may still move the focus away and back as earlier windows go, which the
    // text control hears as a real kill-focus; only the one sent here is counted.
    PumpPending();
    ASSERT_EQ(wxWindow::FindFocus(), text);
    // Counted from here because real focus changes add to the same counter.
    const int beforeSend = sink.killed;
    SendKillFocusToTextCtrl();
    EXPECT_EQ(sink.killed, beforeSend + 1);
    ASSERT_TRUE(FocusOn(button));
    // Moving the focus to the button made the text control lose it for real, so the count is taken
    // afresh. With the focus on a button, the helper must send nothing.
    const int afterMove = sink.killed;
    SendKillFocusToTextCtrl();
    EXPECT_EQ(sink.killed, afterMove);
}

// One help level with the text each place must show at it; an empty string means that the place
// has none.
struct HelpTextCase
{
    int level;
    const char* tooltip;
    const char* menuHelp;
    // The short and long help of the tool on the frame's own bar, as against the bars placed on
    // the panel.
    const char* ownShort;
    const char* ownLong;
    const char* otherShort;
    // For a tool without a label, which therefore has nothing to put before the text.
    const char* unlabelledShort;
    // For a bar that draws its labels itself because it has the wxTB_TEXT style.
    const char* labelledBarShort;
};

// Adds the parameter to the fixture, so that each level runs with its own frame and panel.
class HelpTextsTest : public WindowControlsTest, public testing::WithParamInterface<HelpTextCase>
{
};

TEST_P(HelpTextsTest, LevelDecidesWhereTheTextsGo)
{
    const HelpTextCase& expected = GetParam();
    constexpr int kOpen = 800, kHelp = 801;
    auto* button = new wxButton(panel, kOpen, "open");
    auto* menu = new wxMenu;
    menu->Append(kOpen, "open");
    auto* bar = new wxMenuBar;
    bar->Append(menu, "file");
    frame->SetMenuBar(bar);
    wxToolBar* own = frame->CreateToolBar();
    own->AddTool(kOpen, "Open", wxBitmap(16, 16));
    own->Realize();
    auto* other = new wxToolBar(panel, wxID_ANY);
    other->AddTool(kOpen, "Open", wxBitmap(16, 16));
    other->AddTool(kHelp, "", wxBitmap(16, 16));
    other->Realize();
    auto* labelled = new wxToolBar(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_TEXT);
    labelled->AddTool(kOpen, "Open", wxBitmap(16, 16));
    labelled->Realize();
    // ApplyHelpTexts is given no row count, so the row with id 0 must close the table.
    const TbqHelpTextRow table[] = {{kOpen, "打开文件"}, {kHelp, "帮助"}, {0, nullptr}};

    ApplyHelpTexts(frame, {own, other, labelled}, table, expected.level);
    EXPECT_EQ(button->GetToolTipText().utf8_string(), expected.tooltip);
    EXPECT_EQ(bar->GetHelpString(kOpen).utf8_string(), expected.menuHelp);
    EXPECT_EQ(own->GetToolShortHelp(kOpen).utf8_string(), expected.ownShort);
    // The text goes to the long help on the frame's bar, which wx shows in the status bar, while
    // the tooltip stays the plain label.
    EXPECT_EQ(own->GetToolLongHelp(kOpen).utf8_string(), expected.ownLong);
    // A bar on the panel gets no long help, so its tooltip carries label and text together, as in
    // "Open: 打开文件".
    EXPECT_EQ(other->GetToolShortHelp(kOpen).utf8_string(), expected.otherShort);
    EXPECT_EQ(other->GetToolLongHelp(kOpen).utf8_string(), "");
    EXPECT_EQ(other->GetToolShortHelp(kHelp).utf8_string(), expected.unlabelledShort);
    // The label is visible on the bar already, so the tooltip holds the text alone.
    EXPECT_EQ(labelled->GetToolShortHelp(kOpen).utf8_string(), expected.labelledBarShort);
    EXPECT_EQ(labelled->GetToolLongHelp(kOpen).utf8_string(), "");
}

// Level 0 leaves every place empty, even the tooltips with the label. Level 1 fills the menu help
// and the tools, and level 2 adds only the tooltip of the button.
INSTANTIATE_TEST_SUITE_P(
    Levels, HelpTextsTest,
    testing::Values(HelpTextCase{0, "", "", "", "", "", "", ""},
                    HelpTextCase{1, "", "打开文件", "Open", "打开文件", "Open: 打开文件", "帮助", "打开文件"},
                    HelpTextCase{2, "打开文件", "打开文件", "Open", "打开文件", "Open: 打开文件", "帮助", "打开文件"}));

// A table may name an id twice; the later row must not replace the first one's text.
TEST_F(WindowControlsTest, RepeatedHelpTextIdKeepsItsFirstText)
{
    constexpr int kOpen = 800;
    auto* button = new wxButton(panel, kOpen, "open");
    auto* menu = new wxMenu;
    menu->Append(kOpen, "open");
    auto* bar = new wxMenuBar;
    bar->Append(menu, "file");
    frame->SetMenuBar(bar);
    const TbqHelpTextRow table[] = {{kOpen, "打开文件"}, {kOpen, "另一个"}, {0, nullptr}};

    // An empty list of tool bars is allowed. Level 2 is used because only then does the button get
    // a text as well.
    ApplyHelpTexts(frame, {}, table, 2);
    EXPECT_EQ(button->GetToolTipText().utf8_string(), "打开文件");
    EXPECT_EQ(bar->GetHelpString(kOpen).utf8_string(), "打开文件");
}

// The toolkit gives items of its standard ids a help text of its own whenever theirs is set
// empty; level 0 must still leave every menu item without status-bar help.
TEST_F(WindowControlsTest, HelpLevelZeroEmptiesStandardIdItems)
{
    const int ids[] = {wxID_OPEN, wxID_CLOSE, wxID_NEW, wxID_SAVE, wxID_SAVEAS, wxID_EXIT, wxID_ABOUT,
                       wxID_PREFERENCES, wxID_HELP_CONTENTS, wxID_ZOOM_FIT, wxID_ZOOM_100};
    auto* menu = new wxMenu;
    std::vector<TbqHelpTextRow> table;
    for (int id : ids)
    {
        menu->Append(id, "item");
        table.push_back({id, "帮助"});
    }
    // The closing row must be added before data() is taken, as a later push_back could move the
    // rows.
    table.push_back({0, nullptr});
    auto* bar = new wxMenuBar;
    bar->Append(menu, "file");
    frame->SetMenuBar(bar);

    // Texts are set first so that level 0 has something to remove.
    ApplyHelpTexts(frame, {}, table.data(), 2);
    ApplyHelpTexts(frame, {}, table.data(), 0);
    for (int id : ids)
        EXPECT_EQ(bar->GetHelpString(id).utf8_string(), "") << id;
    // Going back to level 1 must bring the texts back: emptying the items may not lose the way to
    // refill them.
    ApplyHelpTexts(frame, {}, table.data(), 1);
    for (int id : ids)
        EXPECT_EQ(bar->GetHelpString(id).utf8_string(), "帮助") << id;
}

TEST_F(WindowControlsTest, GridLabelsFitTheirText)
{
    auto* grid = new wxGrid(panel, wxID_ANY);
    grid->CreateGrid(3, 2);
    const wxString text = wxString::FromUTF8("图像 100");
    wxClientDC dc(grid);
    // The text is measured in the grid's label font; another font would give an extent that the
    // sizes below don't match.
    dc.SetFont(grid->GetLabelFont());
    const wxSize extent = dc.GetTextExtent(text);

    // With a height of 0 the column labels take the text's height plus 4, and the rows can still
    // be resized by dragging.
    FitGridLabels(grid, text, 0, false, false, false);
    EXPECT_EQ(grid->GetColLabelSize(), extent.y + 4);
    EXPECT_TRUE(grid->CanDragRowSize(0));

    // A height above what the text needs is taken as it is. With all three flags set, the rows get
    // that height too, dragging of rows and columns is off, and the row labels fit the text's
    // width plus 4.
    FitGridLabels(grid, text, extent.y + 40, true, true, true);
    EXPECT_EQ(grid->GetColLabelSize(), extent.y + 40);
    EXPECT_EQ(grid->GetRowSize(2), extent.y + 40);
    EXPECT_FALSE(grid->CanDragRowSize(0));
    EXPECT_EQ(grid->GetRowLabelSize(), extent.x + 4);
    EXPECT_FALSE(grid->CanDragColSize(0));
    // The minimum width leaves room for the vertical scroll bar, the row labels and both columns,
    // so no column is cut off when the scroll bar appears.
    EXPECT_EQ(grid->GetMinSize().x, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid) + extent.x + 4 +
                                        grid->GetColSize(0) + grid->GetColSize(1) + 1);
}
}
