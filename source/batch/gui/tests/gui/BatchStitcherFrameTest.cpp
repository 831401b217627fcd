// The batch stitcher window's menus, tools, help texts and enabled commands in every state of
// the controller, and the commands that open other windows.
#include "AboutDialog.h"
#include "BatchBuilderFrame.h"
#include "BatchStitcherFrameTestSupport.h"
#include "ModalDialogs.h"
#include "TbqConfig.h"
#include "TbqEmbeddedPictures.h"
#include "TbqProgramInfo.h"
#include "TvkExtNotebook.h"

#include <wx/accel.h>
#include <wx/choice.h>
#include <wx/image.h>

#include <filesystem>
#include <map>
#include <memory>

namespace
{
using BatchStitcherFrameTest = BatchStitcherFrameFixture;

// One expected menu entry. The label is the full one with the accelerator after the tab, so a
// changed shortcut fails the comparison as a changed text does.
struct MenuRow
{
    int id;
    const char* label;
    wxItemKind kind;
};

TEST_F(BatchStitcherFrameTest, MenusCarryTheirLabelsAcceleratorsAndIds)
{
    // The rows of a menu stand in the order in which the menu shows them, since they are compared
    // by position. The separators count as rows too.
    const std::map<std::string, std::vector<MenuRow>> menus = {
        {"文件",
         {{5000, "添加方案...\tCtrl+O", wxITEM_NORMAL},
          {5001, "移除方案\tCtrl+R", wxITEM_NORMAL},
          {10261, "移除全部方案\tCtrl+Shift+R", wxITEM_NORMAL},
          {wxID_SEPARATOR, "", wxITEM_SEPARATOR},
          {10257, "打开批量列表...\tCtrl+B", wxITEM_NORMAL},
          {10693, "最近的批量列表", wxITEM_NORMAL},
          {10241, "保存批量列表...\tCtrl+Shift+S", wxITEM_NORMAL},
          {10249, "关闭批量列表\tCtrl+C", wxITEM_NORMAL},
          {wxID_SEPARATOR, "", wxITEM_SEPARATOR},
          {10337, "完成时退出\tCtrl+E", wxITEM_CHECK},
          {5006, "退出\tCtrl+Q", wxITEM_NORMAL}}},
        {"进程", {{10335, "开始\tCtrl+S", wxITEM_NORMAL}, {10336, "停止\tCtrl+T", wxITEM_NORMAL},
                  {10258, "暂停\tCtrl+P", wxITEM_CHECK}}},
        {"工具", {{10692, "批量构造器\tAlt+Shift+B", wxITEM_NORMAL}}},
        {"帮助", {{5015, "批量拼接器帮助...\tF1", wxITEM_NORMAL}, {5014, "关于...", wxITEM_NORMAL}}},
    };
    wxMenuBar* bar = m_Frame->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    // The map sorts its keys by their bytes, not by their place in the bar, so the left-to-right
    // order needs a list of its own. A title here without an entry in the map would make at()
    // throw.
    const char* const order[] = {"文件", "进程", "工具", "帮助"};
    for (size_t m = 0; m < 4; ++m)
    {
        SCOPED_TRACE(order[m]);
        EXPECT_EQ(Utf8(bar->GetMenuLabel(m)), order[m]);
        const wxMenuItemList& items = bar->GetMenu(m)->GetMenuItems();
        const std::vector<MenuRow>& rows = menus.at(order[m]);
        // Stops the test on a different count, because the loop below walks the items of the real
        // menu and would index past the end of the expected rows.
        ASSERT_EQ(items.size(), rows.size());
        size_t i = 0;
        for (const wxMenuItem* item : items)
        {
            const MenuRow& row = rows[i++];
            EXPECT_EQ(item->GetKind(), row.kind) << row.label;
            // For a separator the kind is all that is compared; its id and its empty label in the
            // table are fillers.
            if (row.kind == wxITEM_SEPARATOR)
                continue;
            EXPECT_EQ(item->GetId(), row.id) << row.label;
            EXPECT_EQ(Utf8(item->GetItemLabel()), row.label);
        }
    }
    EXPECT_TRUE(bar->FindItem(10693)->IsSubMenu());
    // The submenu in the bar has to be the very object GetRecentMenu returns. The tests of the
    // recent lists read and search that object, and would otherwise check a menu the user does not
    // see.
    EXPECT_EQ(bar->FindItem(10693)->GetSubMenu(), m_Frame->GetRecentMenu());
}

// Compares the toolbar by position with the table, and each button's bitmap pixel by pixel with
// the embedded picture of the given name.
TEST_F(BatchStitcherFrameTest, ToolsCarryTheirIdsLabelsAndThePicturesOfTheProgram)
{
    struct ToolRow
    {
        int id;
        const char* picture;
        const char* label;
        wxItemKind kind;
    };
    // Tool labels carry neither the dots nor the accelerator of the menu item with the same id.
    // Separators have null for picture and label, so those two must not be read before the kind is
    // known.
    const ToolRow rows[] = {
        {5000, "file_addproject.png", "添加方案", wxITEM_NORMAL},
        {5001, "file_removeproject.png", "移除方案", wxITEM_NORMAL},
        {wxID_SEPARATOR, nullptr, nullptr, wxITEM_SEPARATOR},
        {10257, "openbatchlist.png", "打开批量列表", wxITEM_NORMAL},
        {10241, "savebatchlist.png", "保存批量列表", wxITEM_NORMAL},
        {10249, "closebatchlist.png", "关闭批量列表", wxITEM_NORMAL},
        {wxID_SEPARATOR, nullptr, nullptr, wxITEM_SEPARATOR},
        {10335, "start.png", "开始", wxITEM_NORMAL},
        {10336, "stop.png", "停止", wxITEM_NORMAL},
        {10258, "pause.png", "暂停", wxITEM_CHECK},
    };
    wxToolBar* bar = m_Frame->GetToolBar();
    EXPECT_EQ(bar->GetId(), kBatchStitcherToolBarId);
    EXPECT_EQ(bar->GetName(), "toolbar");
    // GetToolByPos below needs a valid position, so a different number of tools ends the test
    // here. The two separators are counted: ten rows, eight of them buttons.
    ASSERT_EQ(bar->GetToolsCount(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const ToolRow& row = rows[i];
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        // Handled before the trace and the comparisons, which would use the null label and
        // picture.
        if (row.kind == wxITEM_SEPARATOR)
        {
            EXPECT_TRUE(tool->IsSeparator()) << i;
            continue;
        }
        SCOPED_TRACE(row.label);
        EXPECT_EQ(tool->GetId(), row.id);
        EXPECT_EQ(Utf8(tool->GetLabel()), row.label);
        EXPECT_EQ(tool->GetKind(), row.kind);
        wxBitmap expected;
        // A picture that cannot be loaded leaves no bitmap to convert, hence the fatal check.
        ASSERT_TRUE(LoadEmbeddedPNG(row.picture, expected));
        const wxImage shown = tool->GetNormalBitmap().ConvertToImage();
        const wxImage picture = expected.ConvertToImage();
        // Both sizes are checked fatally before the pixels are read: the comparison below runs
        // over 24 * 24 * 3 = 1728 bytes, three for each pixel, and would read past the end of a
        // smaller image. wxImage keeps alpha in a separate buffer, so transparency is not part of
        // the comparison.
        ASSERT_EQ(shown.GetSize(), wxSize(24, 24));
        ASSERT_EQ(shown.GetSize(), picture.GetSize());
        EXPECT_TRUE(std::equal(shown.GetData(), shown.GetData() + 24 * 24 * 3, picture.GetData()));
    }
}

TEST_F(BatchStitcherFrameTest, WindowsCarryTheirIdsAndTheTitleBarItsBase)
{
    EXPECT_EQ(m_Frame->GetName(), "frame");
    // A null name means that the window is merely looked up by its id; its name is left unchecked.
    const std::pair<int, const char*> windows[] = {
        {kBatchStitcherMainPanelId, nullptr}, {kBatchStitcherNotebookId, "notebook"},
        {kBatchStitcherJobsPageId, nullptr},  {kBatchStitcherLogPageId, nullptr},
        {kBatchStitcherJobListId, nullptr},   {kBatchStitcherLogId, "text"},
        {kBatchStitcherStatusPanelId, nullptr}, {kBatchStitcherStatusTextId, "staticText"},
        {kBatchStitcherClearLogId, "button"}, {kBatchStitcherStopButtonId, "button"},
    };
    for (const auto& [id, name] : windows)
    {
        wxWindow* window = m_Frame->FindWindow(id);
        ASSERT_NE(window, nullptr) << id;
        if (name)
        {
            EXPECT_EQ(window->GetName(), name) << id;
        }
    }
    EXPECT_EQ(m_Frame->GetJobList()->GetId(), kBatchStitcherJobListId);
    EXPECT_EQ(Utf8(m_Frame->GetNotebook()->GetPageText(0)), "任务");
    EXPECT_EQ(Utf8(m_Frame->GetNotebook()->GetPageText(1)), "记录");
    EXPECT_EQ(Utf8(m_Frame->FindWindow(kBatchStitcherClearLogId)->GetLabel()), "清除记录");
    EXPECT_EQ(Utf8(m_Frame->GetStopButton()->GetLabel()), "停止");
    EXPECT_EQ(Utf8(m_Frame->GetTitle()), "Orvex 批量拼接器");
    // An untouched log is not empty but holds this sentence.
    EXPECT_EQ(Utf8(m_Frame->GetLog()->GetValue()), "没有错误。");
    ASSERT_EQ(m_Frame->GetIcons().GetIconCount(), 1u);
    EXPECT_EQ(m_Frame->GetIcons().GetIconByIndex(0).GetSize(), wxSize(64, 64));
}

TEST_F(BatchStitcherFrameTest, HelpTextsFollowTheToolTipMode)
{
    const std::pair<int, const char*> rows[] = {
        {5000, "添加一个方案到列表"},
        {5001, "从任务列表移除选定的方案"},
        {10261, "清空任务列表"},
        {10257, "打开批量列表"},
        {10693, "最近打开的批量列表"},
        {10241, "保存当前任务的列表到批量列表"},
        {10249, "关闭激活的批量列表"},
        {10337, "在最后的任务完成后关闭批量拼接器"},
        {5006, "关闭批量拼接器"},
        {10335, "开启批量拼接器"},
        {10336, "中止当前的任务"},
        {10258, "暂停当前的任务，或者在暂停后恢复"},
        {10692, "开启批量构造器(自动生成一些方案文件)"},
    };
    // Modes 2 and 1 expect the same texts and mode 0 expects none. The mode is written after the
    // old window is destroyed and before OpenFrame builds the next, so each window is created with
    // the mode already in the configuration.
    for (const int level : {2, 1, 0})
    {
        SCOPED_TRACE(level);
        m_Frame->Destroy();
        // Destroy on a top-level window defers the deletion; pumping gives it the chance to happen
        // before the configuration changes and a new window takes over m_Frame.
        PumpPending();
        m_Unit->GetConfig().SetValue("ToolTipMode", level);
        OpenFrame();
        for (const auto& [id, text] : rows)
        {
            const std::string expected = level > 0 ? text : "";
            EXPECT_EQ(Utf8(m_Frame->GetMenuBar()->FindItem(id)->GetHelp()), expected) << id;
            // Some commands exist in the menu alone, such as 10261 and 10337, and have no tool to
            // compare.
            if (const wxToolBarToolBase* tool = m_Frame->GetToolBar()->FindById(id))
            {
                EXPECT_EQ(Utf8(tool->GetLongHelp()), expected) << id;
            }
        }
        // The about item has an empty help text in every mode, so it is checked apart from the
        // table.
        EXPECT_EQ(Utf8(m_Frame->GetMenuBar()->FindItem(5014)->GetHelp()), "") << "no row of its own";
    }
}

// Each command id with the menu item's and the tool's enabled state (and check state for
// the check items).
struct CommandState
{
    // Names the step in the trace of a failure.
    const char* state;
    // An id left out is not checked in that step, so a step may list just what it is about.
    std::map<int, bool> enabled;
    std::map<int, bool> checked;
};

// Runs one window through a chain of states. The steps build on each other: each action starts
// from the jobs, selection and switches the one before it left, so they cannot be reordered or run
// alone.
TEST_F(BatchStitcherFrameTest, CommandsAreEnabledAsTheControllerStands)
{
    const wxString list = m_Files.Path("list.orxbatch");
    auto selectRunning = [this] { m_Frame->GetJobList()->SetSelectedItems({0}); };
    struct Step
    {
        CommandState expected;
        // Returns void because the actions use ASSERT macros. A failed one leaves the action only;
        // the checks of that step and the later steps still run.
        std::function<void()> action;
    };
    const std::vector<Step> steps = {
        {{"new window",
          {{5001, false}, {10261, false}, {10335, false}, {10336, true}, {10258, false}, {10257, true},
           {10241, false}, {10249, false}, {5115, true}},
          {{10258, false}, {10337, false}}},
         [] {}},
        {{"a job runs, its row selected",
          {{5001, false}, {10261, false}, {10335, false}, {10336, true}, {10258, true}, {10257, false},
           {10241, true}, {10249, false}, {5115, true}},
          {{10258, false}, {10337, false}}},
         [&] {
             // The blocking job comes first, so it is row 0 and keeps running while the second job
             // waits in the queue. That gives a running and a queued row to select in this step
             // and the next.
             Add({"a-block.orp", "b-ok.orp"});
             ASSERT_TRUE(WaitForStart());
             selectRunning();
         }},
        {{"the queued row selected too", {{5001, true}}, {}},
         [this] { m_Frame->GetJobList()->SetSelectedItems({0, 1}); }},
        {{"paused", {{10258, true}, {10335, false}}, {{10258, true}}}, [this] { Command(10258); }},
        {{"close when done", {{10337, true}}, {{10337, true}}}, [this] { Command(10337); }},
        {{"stopped",
          {{5001, true}, {10261, true}, {10335, true}, {10336, false}, {10258, false}, {10257, true},
           {10241, true}, {10249, false}, {5115, false}},
          {{10258, false}, {10337, false}}},
         [&] {
             // Cleared again: the jobs that end below would close the window.
             Command(10337);
             // Stopping asks for confirmation, so the answer has to be waiting before the command
             // is sent.
             m_Presenter.replies.push_back({wxID_OK});
             Command(10336);
             ASSERT_TRUE(WaitForIdle());
         }},
        {{"stopped with a list open", {{10261, false}, {10249, true}, {10241, true}}, {}},
         [&] { Controller().SaveListAs(list); }},
        {{"started again with the list open", {{10261, false}, {10249, false}, {10335, false}}, {}},
         [&] {
             // Set before the start: the blocking job then finds its loop condition false at once
             // and ends with success. When the queue is through, no job runs, yet processing is
             // still on, which is why start and closing the list stay disabled in the row above.
             m_Finish = true;
             Command(10335);
             ASSERT_TRUE(WaitForIdle());
         }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.expected.state);
        step.action();
        // Brings the commands up to date at once, so the checks need not wait for the window to do
        // it by itself.
        m_Frame->UpdateCommands();
        for (const auto& [id, enabled] : step.expected.enabled)
        {
            // The stop button, 5115 in the tables, is a window of its own and not a menu item, so
            // the menu lookups below do not apply to it.
            if (id == kBatchStitcherStopButtonId)
            {
                EXPECT_EQ(m_Frame->GetStopButton()->IsEnabled(), enabled);
                continue;
            }
            EXPECT_EQ(MenuEnabled(id), enabled) << id;
            // Removing all jobs and closing when done have a menu item but no tool.
            if (m_Frame->GetToolBar()->FindById(id))
            {
                EXPECT_EQ(m_Frame->GetToolBar()->GetToolEnabled(id), enabled) << id;
            }
        }
        for (const auto& [id, checked] : step.expected.checked)
        {
            EXPECT_EQ(MenuChecked(id), checked) << id;
            if (m_Frame->GetToolBar()->FindById(id))
            {
                EXPECT_EQ(m_Frame->GetToolBar()->GetToolState(id), checked) << id;
            }
        }
    }
}

// A check item the toolkit flips on a click shows the controller's state again, also where
// the command changed nothing.
TEST_F(BatchStitcherFrameTest, PauseWithoutAJobLeavesItsCheckClear)
{
    // Sets the check as the toolkit does before it reports a click; Check itself sends no command,
    // so the next line does.
    m_Frame->GetMenuBar()->Check(kBatchStitcherPauseId, true);
    Command(kBatchStitcherPauseId);
    EXPECT_FALSE(MenuChecked(kBatchStitcherPauseId));
    EXPECT_FALSE(Controller().IsPaused());
}

TEST_F(BatchStitcherFrameTest, TheToolsMenuAndTheHelpMenuOpenTheirWindows)
{
    Command(kBatchStitcherBuilderId);
    // The builder is found through its global accessor, since the command gives back nothing but
    // whether it was handled.
    BatchBuilderFrame* builder = GetBatchBuilderFrame();
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->GetParent(), m_Frame);
    auto* templates = static_cast<wxChoice*>(builder->FindWindow(kBatchBuilderTemplateId));
    // Opened from this window, the builder must not offer the current project as a template.
    EXPECT_EQ(templates->FindString(wxString::FromUTF8("使用当前方案作为模板")), wxNOT_FOUND);
    // The builder is closed and its events are handled before the other windows are opened from
    // the same parent.
    builder->Close();
    PumpPending();

    Command(kBatchStitcherHelpId);
    // The page was noted by RecordHelp, which SetUp installs in place of the real help function
    // and whose list it clears.
    EXPECT_EQ(s_HelpPages, std::vector<std::string>{"stitcher.htm"});

    ModalScript script;
    wxString title;
    // Has to be registered before the command: a modal dialog keeps the command from returning
    // until something ends it, and this step does. The title is copied out because the dialog is
    // gone by the time it is checked.
    script.Add([&title](wxDialog& dialog) {
        title = dialog.GetTitle();
        EXPECT_NE(dynamic_cast<AboutDialog*>(&dialog), nullptr);
        dialog.EndModal(wxID_OK);
    });
    Command(kBatchStitcherAboutId);
    EXPECT_EQ(script.Started(), 1);
    EXPECT_TRUE(title.Contains("Orvex")) << title;
}

// The list's open request starts the program on the project, with no shell between.
TEST_F(BatchStitcherFrameTest, TheListsOpenRequestStartsTheProgramOnTheProject)
{
    const std::string program = m_Files.Native("program");
    const std::string record = m_Files.Native("arguments");
    WriteBytes(program, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + record + ".part'\nmv '" + record +
                            ".part' '" + record + "'\n");
    // The system refuses to start a script without execute permission.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const wxString previous = GetProgramPath();
    SetProgramPath(wxString::FromUTF8(program));
    // The name holds a space, a semicolon and a command substitution. A shell between would split
    // or expand it, and the record would no longer be the one line expected below.
    const wxString project = Project("a b;$(x).orp");
    wxCommandEvent open(orxEVT_BATCH_QUEUE_OPEN_PROJECT, kBatchStitcherJobListId);
    open.SetString(project);
    m_Frame->GetJobList()->ProcessWindowEvent(open);
    // The program path is shared state, so it is put back before any check. The handler has to
    // take the path while it handles the event, since the wait for the start comes afterwards.
    SetProgramPath(previous);
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(record); }, "the program's start"));
    EXPECT_EQ(ReadBytes(record), Utf8(project) + "\n");
}

TEST_F(BatchStitcherFrameTest, RecentListsAreTheDataUnitsAndAnIdBeyondThemIsPassedOn)
{
    TorxBatchQueue queue;
    AppendProjectFiles(queue, {Project("x-ok.orp")});
    // In a menu label a single ampersand marks a mnemonic, so the name has to appear there with
    // the ampersand doubled.
    const wxString first = m_Files.Path("a&b.orxbatch");
    const wxString second = m_Files.Path("second.orxbatch");
    SaveBatchList(queue, first);
    SaveBatchList(queue, second);
    m_Unit->AddToRecentList(first);
    // Added last, so it is listed first: position 0 with id 9900, while the first list moves to
    // position 1 with id 9901.
    m_Unit->AddToRecentList(second);
    m_Frame->RebuildRecentMenu();
    wxMenu* recent = m_Frame->GetRecentMenu();
    ASSERT_EQ(recent->GetMenuItemCount(), 2u);
    EXPECT_EQ(Utf8(recent->FindItemByPosition(0)->GetItemLabel()), "second");
    EXPECT_EQ(recent->FindItemByPosition(0)->GetId(), 9900);
    EXPECT_EQ(Utf8(recent->FindItemByPosition(1)->GetItemLabel()), "a&&b");
    EXPECT_EQ(recent->FindItemByPosition(1)->GetId(), 9901);

    // With two lists the valid ids are 9900 and 9901. For 9902 the event must count as unhandled,
    // and no list may be opened.
    EXPECT_FALSE(Command(9902)) << "beyond the recent lists";
    EXPECT_EQ(Controller().GetBatchListFile(), wxString());
    EXPECT_TRUE(Command(9901));
    EXPECT_EQ(Controller().GetBatchListFile(), first);
    // Opening the list also runs its job, as processing is on in a new window.
    EXPECT_TRUE(WaitForIdle());
    EXPECT_EQ(States(), std::vector<int>{TorxBatchListItem::Done});
    // Read through the same pointer and without another call to RebuildRecentMenu: opening a list
    // updates the menu in place.
    EXPECT_EQ(Utf8(recent->FindItemByPosition(0)->GetItemLabel()), "a&&b") << "the opened list comes first";

    // With the two from above, 14 lists have been added, and the menu shows ten, with ids 9900 to
    // 9909. These files are not written, so the entries do not depend on their existence.
    for (int i = 0; i < 12; ++i)
    {
        const wxString path = m_Files.Path("list" + std::to_string(i) + ".orxbatch");
        m_Unit->AddToRecentList(path);
    }
    m_Frame->RebuildRecentMenu();
    EXPECT_EQ(recent->GetMenuItemCount(), 10u);
    EXPECT_EQ(recent->FindItemByPosition(9)->GetId(), 9909);
}

TEST_F(BatchStitcherFrameTest, ARecentListsNameNeverBecomesAShortcut)
{
    // A tab in a menu label starts its accelerator: this name would take Ctrl+S from "保存批量列表".
    const wxString hostile = m_Files.Path("x\tCtrl+S.orxbatch");
    m_Unit->AddToRecentList(hostile);
    m_Frame->RebuildRecentMenu();
    wxMenuItem* item = m_Frame->GetRecentMenu()->FindItem(9900);
    ASSERT_NE(item, nullptr);
    // GetAccel hands over a new object or null, and the caller owns it.
    std::unique_ptr<wxAcceleratorEntry> accelerator(item->GetAccel());
    EXPECT_EQ(accelerator, nullptr) << Utf8(item->GetItemLabel());
    // The tab has become a space. GetItemLabelText cuts a label at its accelerator, so a tab left
    // in place would give just "x".
    EXPECT_EQ(Utf8(item->GetItemLabelText()), "x Ctrl+S");
}
} // namespace
