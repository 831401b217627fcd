// The main window's menus, toolbar and status bar against the id table typed from the design.
#include "GuiTestMain.h"
#include "MainFrameIdTable.h"
#include "TorxMainFrameMenus.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// The rows of the bars: those inside the popup menu, the menu bar and the frame, at any depth. Rows of the
// notebook's pages live in the same table.
std::vector<IdRow> BarRows(const std::vector<IdRow>& table)
{
    // The set grows while the table is read, so one pass is enough only when a container's row
    // comes before the rows inside it. A child listed ahead of its menu is dropped, since its
    // parent is not yet in the set.
    std::set<std::string> containers{"popup", "menubar", "frame"};
    std::vector<IdRow> rows;
    for (const IdRow& row : table)
    {
        if (containers.count(row.parent) == 0)
            continue;
        rows.push_back(row);
        // A top-level menu has "-" for an id, so its items name their parent by the menu's label.
        // Submenus and toolbars do have ids, and their children use those.
        if (row.kind == "menu")
            containers.insert(row.label);
        else if (row.kind == "submenu" || row.kind == "toolbar")
            containers.insert(row.id);
    }
    return rows;
}

// Flattens the built menus and toolbar into rows of the same form as the id table. Rows are
// appended depth first in the order of the calls, and the test compares by index, so the bars must
// be walked in the order the table lists them.
class BarWalker
{
public:
    void Menu(const wxMenu& menu, const std::string& parent)
    {
        int position = 0;
        for (const wxMenuItem* item : menu.GetMenuItems())
        {
            // Separators use up a position too: an item, a separator and an item get "0", "1" and
            // "2". Each submenu starts again at 0 because the recursive call has its own counter.
            const std::string at = std::to_string(position++);
            // Help texts come later from the one table of them, by id.
            EXPECT_TRUE(item->GetHelp().empty()) << item->GetId();
            if (item->IsSeparator())
            {
                rows.push_back({"---", "separator", "", parent, at});
                continue;
            }
            const std::string id = std::to_string(item->GetId());
            const std::string kind = item->IsSubMenu() ? "submenu" : item->IsCheck() ? "check" : "item";
            // A radio item would have been given the kind "item" just above, so the comparison
            // with the table could not tell it apart; this check does.
            EXPECT_TRUE(item->IsSubMenu() || item->GetKind() == wxITEM_NORMAL || item->GetKind() == wxITEM_CHECK);
            // Ticks come later from the options.
            EXPECT_FALSE(item->IsCheck() && item->IsChecked()) << id;
            rows.push_back({id, kind, Escaped(item->GetItemLabel()), parent, at});
            // The submenu's own row is already stored, so its items follow it directly and carry
            // its id as their parent.
            if (item->IsSubMenu())
                Menu(*item->GetSubMenu(), id);
        }
    }

    void MenuBar(const wxMenuBar& bar)
    {
        for (size_t i = 0; i < bar.GetMenuCount(); ++i)
        {
            // GetMenuLabel keeps the '&' of the mnemonic. The title is also the parent of the
            // menu's items, so the table has to spell both the same way.
            const std::string title = bar.GetMenuLabel(i).utf8_string();
            rows.push_back({"-", "menu", title, "menubar", std::to_string(i)});
            Menu(*bar.GetMenu(i), title);
        }
    }

    void ToolBar(wxToolBar& bar)
    {
        const std::string id = std::to_string(bar.GetId());
        rows.push_back({id, "toolbar", bar.GetName().utf8_string(), "frame", "0"});
        for (size_t i = 0; i < bar.GetToolsCount(); ++i)
        {
            const wxToolBarToolBase* tool = bar.GetToolByPos(static_cast<int>(i));
            if (tool->IsSeparator())
            {
                rows.push_back({"---", "separator", "", id, std::to_string(i)});
                continue;
            }
            EXPECT_EQ(tool->GetKind(), wxITEM_NORMAL) << tool->GetId();
            EXPECT_TRUE(tool->GetShortHelp().empty()) << tool->GetId();
            EXPECT_TRUE(tool->GetLongHelp().empty()) << tool->GetId();
            EXPECT_TRUE(tool->GetNormalBitmap().IsOk()) << tool->GetId();
            rows.push_back({std::to_string(tool->GetId()), "tool", tool->GetLabel().utf8_string(), id,
                            std::to_string(i)});
        }
    }

    std::vector<IdRow> rows;
};

class MainFrameBarsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The skip comes before the frame is made, so m_Frame stays null without a display and
        // TearDown has to allow for that.
        SKIP_WITHOUT_DISPLAY();
        m_Frame = new wxFrame(nullptr, wxID_ANY, "bars");
    }
    void TearDown() override
    {
        if (m_Frame)
            m_Frame->Destroy();
    }

    wxFrame* m_Frame = nullptr;
};

TEST_F(MainFrameBarsTest, BarsMatchTheIdTable)
{
    const TorxMainFrameMenus menus = CreateMainFrameBars(*m_Frame);
    BarWalker walker;
    // This menu hangs on no menu bar, so no window deletes it and the test owns it.
    const std::unique_ptr<wxMenu> popup(CreateOutputSizePopupMenu());
    walker.Menu(*popup, "popup");
    ASSERT_NE(m_Frame->GetMenuBar(), nullptr);
    walker.MenuBar(*m_Frame->GetMenuBar());
    ASSERT_NE(m_Frame->GetToolBar(), nullptr);
    walker.ToolBar(*m_Frame->GetToolBar());
    wxStatusBar* statusBar = m_Frame->GetStatusBar();
    ASSERT_NE(statusBar, nullptr);
    walker.rows.push_back({std::to_string(statusBar->GetId()), "statusbar", statusBar->GetName().utf8_string(),
                           "frame", "0"});

    const std::vector<IdRow> expected = BarRows(ReadIdTable());
    // With an empty table every built row would be reported as surplus; stopping here gives one
    // failure instead.
    ASSERT_FALSE(expected.empty());
    // Running to the longer list reports surplus rows as well as missing ones: with 3 expected and
    // 5 built, rows 3 and 4 are "not in the table". One inserted row shifts all that follow, so
    // the first failure is the one to look at.
    for (size_t i = 0; i < std::max(expected.size(), walker.rows.size()); ++i)
    {
        if (i >= expected.size())
            ADD_FAILURE() << "not in the table: " << walker.rows[i];
        else if (i >= walker.rows.size())
            ADD_FAILURE() << "not built: " << expected[i];
        else
            EXPECT_EQ(walker.rows[i], expected[i]) << "row " << i;
    }

    const wxMenuBar* bar = m_Frame->GetMenuBar();
    // The returned pointers must be the very menus on the bar, not copies of them. Positions count
    // from 0, so the last check needs at least eight menus.
    EXPECT_EQ(menus.file, bar->GetMenu(0));
    EXPECT_EQ(menus.controlPoints, bar->GetMenu(4));
    EXPECT_EQ(menus.help, bar->GetMenu(7));
    EXPECT_EQ(statusBar->GetFieldsCount(), 1);
    EXPECT_TRUE(statusBar->HasFlag(wxST_SIZEGRIP));
    wxToolBar* toolBar = m_Frame->GetToolBar();
    EXPECT_TRUE(toolBar->HasFlag(wxTB_FLAT));
    EXPECT_TRUE(toolBar->HasFlag(wxTB_HORIZONTAL));
    EXPECT_EQ(toolBar->GetToolSeparation(), 4);
    EXPECT_EQ(toolBar->GetToolBitmapSize(), wxSize(24, 24));
}
}
