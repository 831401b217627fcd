// The main window as a whole once its pages are bound: twelve pages in order, every id the event
// table routes present as the kind it names, a picture of each page with the rowA example in
// advanced mode, the Help menu's debug items, the grids' tables and no registration left behind.
#include "EventPump.h"
#include "MainFrameTestSupport.h"
#include "Screenshot.h"
#include "TbqConfig.h"
#include "TorxControlPointList.h"
#include "TorxControlPointListModel.h"
#include "TorxDataUnit.h"
#include "TorxPopupMenus.h"
#include "TorxProject.h"
#include "TorxProjectStats.h"
#include "TvkwxImprovedGrid.h"
#include "TvkwxStaticHtml.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/laywin.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The labels are UTF-8 literals with Chinese text; converting them explicitly makes the comparison
// independent of the current locale.
wxString Utf8(const char* text)
{
    return wxString::FromUTF8(text);
}

// Whether some tool bar below window holds a tool id.
bool HasTool(wxWindow& window, int id)
{
    if (auto* bar = dynamic_cast<wxToolBar*>(&window); bar && bar->FindById(id))
        return true;
    // Goes down depth first and stops at the first hit. Dialogs and frames are listed among their
    // parent's children as well, so top-level ones are left out: a tool there does not belong to
    // this window.
    for (wxWindow* child : window.GetChildren())
    {
        if (!child->IsTopLevel() && HasTool(*child, id))
            return true;
    }
    return false;
}

// The kind selects how IsKind looks for an id: commands are searched in menus and tool bars, the
// others are windows whose class is checked.
enum class Kind
{
    Command, // a menu item, a tool or an item of the image list's or the output size's popup menu
    Button,
    Choice,
    CheckBox,
    Html,
    Grid,
    Sash,
    PointList,
};

struct Routed
{
    Kind kind;
    std::vector<int> ids;
};

// Both ends are included, so Range(10026, 10033) gives eight ids.
std::vector<int> Range(int first, int last)
{
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

// Built on the first call and kept for the rest of the run, so the reference stays valid. A kind
// may fill several rows; the rows are checked independently, so their order has no effect on the
// result.
const std::vector<Routed>& RoutingTable()
{
    static const std::vector<Routed> table = {
        {Kind::Command, {10397, 10398, 10051, 10052, 5006}},
        {Kind::CheckBox, {10054, 10640, 10641, 10645}},
        {Kind::Command, {10724}},
        {Kind::Button, {10324, 10048, 10050, 10061, 10053}},
        {Kind::Html, {10187, 10001, 10109, 10081, 10536}},
        {Kind::Command, {5002, 5000, 10689, 5003, 5004, 10685, 10020, 10021, 10364, 10716, 10717, 10720, 10718,
                         10719, 10314}},
        {Kind::Button, {10534, 10215}},
        {Kind::Command, {10015, 10016, 10018, 10715, 10019, 10022, 10023, 10024, 10025, 10436, 10704, 10705, 10706,
                         10121, 10122, 10484, 10696, 10697, 10698, 10699, 10700, 10701, 5135, 5136, 5137, 5138,
                         10036, 10037, 10714, 10711, 10712}},
        {Kind::Button, {10086, 10087, 10189, 10096}},
        {Kind::Choice, {10098, 10108}},
        {Kind::Grid, {10191, 10119}},
        {Kind::Command, Range(10026, 10033)},
        {Kind::Command, {10393, 10186, 10395, 10577}},
        {Kind::Sash, {10694}},
        {Kind::PointList, {10112}},
        {Kind::Command, {10034, 10723}},
        {Kind::Button, {10134, 10135, 10153, 10204, 10611, 10582, 10584, 10585, 10439, 10440, 10599, 10600, 10578,
                        10206, 10648}},
        {Kind::Choice, {10140, 10150}},
        {Kind::CheckBox, {10152, 10144, 10185}},
        // 9850 to 9852 are made each time the view-output menu opens.
        {Kind::Command, {10038, 10039, 10444, 10062, 10040, 10236, 10237, 10238}},
        {Kind::Button, {10169, 10145, 10084, 10426, 10175, 10176, 10177, 10338, 10541, 10182}},
        {Kind::Command, {10622, 5022, 10041, 10473, 10502, 10042, 10043, 10044, 10361, 10396, 10665, 10737, 5015,
                         10046, 5020, 10047, 10263, 5014}},
    };
    return table;
}

class MainFramePagesTest : public MainFrameFixture
{
protected:
    // Needs an open frame. The lookup goes by id, and the cast gives the page functions that a
    // plain window lacks.
    wxBookCtrlBase& Notebook() { return *dynamic_cast<wxBookCtrlBase*>(m_Frame->FindWindow(kMainNotebookId)); }

    // The two popup menus are passed in because they hang on no menu bar, so a search of the frame
    // would not reach them.
    bool IsKind(Kind kind, int id, wxMenu& imageList, wxMenu& outputSize)
    {
        // Null when no window has the id. A dynamic_cast of null is null again, so a missing
        // control counts as the wrong kind and needs no test of its own.
        wxWindow* window = m_Frame->FindWindow(id);
        switch (kind)
        {
        case Kind::Command:
            // One hit in any of the four places is enough; FindItem on a menu or menu bar also
            // looks into submenus.
            return m_Frame->GetMenuBar()->FindItem(id) || HasTool(*m_Frame, id) || imageList.FindItem(id) ||
                   outputSize.FindItem(id);
        case Kind::Button: return dynamic_cast<wxButton*>(window) != nullptr;
        case Kind::Choice: return dynamic_cast<wxChoice*>(window) != nullptr;
        case Kind::CheckBox: return dynamic_cast<wxCheckBox*>(window) != nullptr;
        case Kind::Html: return dynamic_cast<TvkwxStaticHtml*>(window) != nullptr;
        case Kind::Grid: return dynamic_cast<wxGrid*>(window) != nullptr;
        case Kind::Sash: return dynamic_cast<wxSashWindow*>(window) != nullptr;
        case Kind::PointList: return dynamic_cast<TorxControlPointList*>(window) != nullptr;
        }
        // The named kinds all return inside the switch; this covers the path after it.
        return false;
    }
};

TEST_F(MainFramePagesTest, TwelvePagesInOrderWithTheirTitles)
{
    SKIP_WITHOUT_DISPLAY();
    OpenFrame();
    // The ids do not rise with the position, 10412 and 10637 stand between 10012 and 10013, so the
    // order has to be spelled out.
    const std::vector<std::pair<int, const char*>> pages = {
        {10005, "方案助手"}, {10006, "源图像"},   {10007, "镜头设置"}, {10008, "全景图设置"},
        {10009, "裁切"},     {10010, "图像参数"}, {10011, "控制点"},   {10012, "优化器"},
        {10412, "曝光 / HDR"}, {10637, "方案设置"}, {10013, "预览"},     {10014, "创建全景图"}};
    wxBookCtrlBase& notebook = Notebook();
    // Stops the test on a wrong count, before the loop asks for pages that may not exist.
    ASSERT_EQ(notebook.GetPageCount(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
    {
        EXPECT_EQ(notebook.GetPage(i)->GetId(), pages[i].first) << "page " << i;
        EXPECT_EQ(notebook.GetPageText(i), Utf8(pages[i].second)) << "page " << i;
    }
}

// The main action buttons stand out from the start, before any project is loaded.
TEST_F(MainFramePagesTest, TheSevenMainActionButtonsAreBold)
{
    SKIP_WITHOUT_DISPLAY();
    OpenFrame();
    for (int id : {10582, 10324, 10061, 10053, 10153, 10145, 10177})
    {
        wxWindow* button = m_Frame->FindWindow(id);
        // Fatal, since the next line uses the pointer.
        ASSERT_NE(dynamic_cast<wxButton*>(button), nullptr) << id;
        EXPECT_EQ(button->GetFont().GetWeight(), wxFONTWEIGHT_BOLD) << id;
    }
    // The counterpart: these buttons must stay at another weight, so a bold font given to all
    // buttons alike would not pass.
    for (int id : {10048, 10050, 10175})
    {
        wxWindow* button = m_Frame->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_NE(button->GetFont().GetWeight(), wxFONTWEIGHT_BOLD) << id;
    }
}

TEST_F(MainFramePagesTest, EveryRoutedIdExistsAsTheKindItNames)
{
    SKIP_WITHOUT_DISPLAY();
    // The outside control-point generator's two items exist only while a program is named.
    m_Unit->GetConfig().SetValue("AutoPanoApp", wxString("/opt/autopano/autopano"));
    OpenFrame();
    // These menus are attached to nothing that would delete them, so the test owns them.
    std::unique_ptr<wxMenu> imageList(CreateImageListPopupMenu());
    std::unique_ptr<wxMenu> outputSize(CreateOutputSizePopupMenu());
    for (const Routed& routed : RoutingTable())
    {
        for (int id : routed.ids)
            EXPECT_TRUE(IsKind(routed.kind, id, *imageList, *outputSize)) << "id " << id << " of kind " << int(routed.kind);
    }
}

// The developer looks at these pictures; a blank one fails.
TEST_F(MainFramePagesTest, EveryPageIsCapturedWithRowAInAdvancedMode)
{
    SKIP_WITHOUT_DISPLAY();
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    // False means advanced mode. It is set ahead of OpenFrame so that the frame starts in that
    // mode.
    Project().SetBool(&Project().simpleProject, false);
    OpenFrame();
    wxBookCtrlBase& notebook = Notebook();
    for (size_t i = 0; i < notebook.GetPageCount(); ++i)
    {
        // A notebook shows one page at a time, so the page has to be selected, and the waiting
        // layout and paint events handled, before its picture is taken.
        notebook.SetSelection(i);
        PumpPending();
        wxWindow* page = notebook.GetPage(i);
        // The page's window id names the picture, for example page-10005 for the first one.
        Screenshot(page, "page-" + std::to_string(page->GetId()));
    }
}

TEST_F(MainFramePagesTest, DebugItemsJoinTheHelpMenuOnlyWithTheDebugOption)
{
    SKIP_WITHOUT_DISPLAY();
    const std::vector<std::pair<int, const char*>> items = {
        {9853, "排错: 崩溃!"}, {9855, "排错: Profile"}, {9854, "排错: 内存状态"}, {9856, "排错: 内存测试"}};
    OpenFrame();
    for (auto [id, label] : items)
        EXPECT_EQ(m_Frame->GetMenuBar()->FindItem(id), nullptr) << id;
    // Destroy on a frame only marks it for deletion; pumping the events carries that out, so the
    // first frame is gone before the second one opens with the option on.
    m_Frame->Destroy();
    PumpPending();
    m_Unit->GetConfig().SetValue("__DEBUG", true);
    OpenFrame();
    wxMenuBar* bar = m_Frame->GetMenuBar();
    wxMenuItem* first = bar->FindItem(items[0].first);
    ASSERT_NE(first, nullptr);
    // The menu is reached through its first debug item, so the test depends on neither its title
    // nor its place in the bar.
    wxMenu* help = first->GetMenu();
    const wxMenuItemList& list = help->GetMenuItems();
    // Asks for one entry more than the debug items, which keeps the index of the separator, at -
    // 1, from going below zero.
    ASSERT_GE(list.size(), items.size() + 1);
    // The debug items must be the last entries. In a menu of 10 entries at starts at 6: the
    // separator is expected at 5 and the four items at 6 to 9.
    size_t at = list.size() - items.size();
    EXPECT_TRUE(list[at - 1]->IsSeparator());
    for (auto [id, label] : items)
    {
        EXPECT_EQ(list[at]->GetId(), id);
        // The step to the next entry happens here, so the id check has to come before it.
        EXPECT_EQ(list[at++]->GetItemLabelText(), Utf8(label));
    }
}

// Columns as the tables give them, widths kept in the options; ticking the stitch box of image 2
// writes it as inactive, one undo step.
TEST_F(MainFramePagesTest, GridsShowRowAThroughTheirTables)
{
    SKIP_WITHOUT_DISPLAY();
    // The width has to be in the options before the frame opens, as it is checked right after
    // opening. The number at the end of the key is the column, 3, read back below from grid 10119.
    m_Unit->GetConfig().SetValue("GridLayouts/ImageParams/ColWidth3", 77);
    OpenFrame();
    const std::vector<std::pair<int, int>> columns = {{10119, 30}, {10191, 4}, {10136, 12}, {10190, 4},
                                                      {10146, 1},  {10147, 1}, {10080, 1}};
    for (auto [id, count] : columns)
    {
        auto* grid = dynamic_cast<wxGrid*>(m_Frame->FindWindow(id));
        ASSERT_NE(grid, nullptr) << id;
        EXPECT_EQ(grid->GetNumberCols(), count) << id;
        EXPECT_EQ(grid->GetNumberRows(), 4) << id;
    }
    EXPECT_EQ(dynamic_cast<wxGrid*>(m_Frame->FindWindow(10119))->GetColSize(3), 77);
    wxGridTableBase* stitch = dynamic_cast<wxGrid*>(m_Frame->FindWindow(10147))->GetTable();
    // Taken just before the edit, so the later check measures this one edit, whatever steps came
    // before.
    const int steps = m_Unit->GetUndoHandler().GetEntryCount();
    // The edit has to start from an included image, otherwise finding it excluded afterwards would
    // prove nothing.
    ASSERT_TRUE(Project().images[2]->includeInStitch);
    // Grid tables express a tick as "1" and no tick as an empty string. Writing the opposite of
    // what is read flips the box; going through the table needs no cell editor.
    stitch->SetValue(2, 0, stitch->GetValue(2, 0).empty() ? "1" : "");
    EXPECT_FALSE(Project().images[2]->includeInStitch);
    EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), steps + 1);
    const std::string saved = m_Folder.Native("saved.orp");
    m_Unit->SaveProjectToFile(wxString::FromUTF8(saved));
    std::ifstream file(saved);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The pair of iterators reads the whole file, line ends included.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("#-imginactive 2"), std::string::npos) << text;
}

// After the frame is gone every source it listened to goes on telling; the sanitizer build sees
// any touch of the frame's memory.
TEST_F(MainFramePagesTest, NoRegistrationOutlivesTheFrame)
{
    SKIP_WITHOUT_DISPLAY();
    OpenFrame();
    m_Frame->Destroy();
    PumpPending();
    // Must hold before the notices go out: with the frame still alive, reaching it would be
    // legitimate and the test would show nothing.
    ASSERT_FALSE(m_Frame);
    // The project, the selection, the statistics and the unit's lists are still there without the
    // frame, so a callback left in one of them would be called now.
    TorxProject& p = Project();
    p.NotifyAll();
    p.NotifyStructureChanged(0, -1, -1);
    // A real change after the bare notices, so whatever the removal itself sets off is covered
    // too.
    p.RemoveImage(3);
    m_Unit->GetControlPointSelection().selectionCallbacks.Notify(1);
    m_Unit->GetStats().exposureCallbacks.Notify(0);
    m_Unit->GetStats().countsCallbacks.Notify(0);
    m_Unit->GetRecentFilesCallbacks().Notify(0);
    m_Unit->GetUndoStateCallbacks().Notify(0);
    // Lets work that the notices only queued run while the test is still going.
    PumpPending();
    // Nothing is left to compare: arriving here without a crash or a sanitizer report is the
    // result.
    SUCCEED();
}
} // namespace
