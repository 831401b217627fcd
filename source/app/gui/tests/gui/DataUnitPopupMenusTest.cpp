// The data unit's context menus on the rowA project: the control-point menu's items, ticks and
// disabled items for each kind of selection, its commands changing the project with one undo
// step each, the image menu's lens item, and both menus going before the project.
#include "AnsweringPresenter.h"
#include "DataUnitCommandSupport.h"
#include "EventPump.h"
#include "GuiTestMain.h"
#include "ScopedTopFrame.h"
#include "TorxControlPointPopupMenu.h"
#include "TorxDataUnit.h"
#include "TorxImageParamsPopupMenu.h"
#include "TorxProject.h"
#include "TorxProjectStats.h"

#include <wx/menu.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{
// Points 0 to 3 join images 0 and 1 with types 0 to 3; point 4, of type 1, lies in image 0
// alone; point 3 is not optimised and point 2 morphs.
void MakeTypedPoints(TorxProject& project)
{
    project.RemoveAllControlPoints();
    const int types[] = {0, 1, 2, 3, 1};
    for (int index = 0; index < 5; ++index)
    {
        TorxControlPoint point;
        point.image2 = index == 4 ? 0 : 1;
        point.x1 = 100 + index;
        point.x2 = 200 + index;
        point.type = types[index];
        point.active = index != 3;
        point.morph = index == 2;
        project.AddControlPoint(&point);
    }
}

// "id label" with "+" when ticked and "!" when disabled, a submenu in braces and "-" for a
// separator, items joined by ", ".
std::string Describe(const wxMenu& menu)
{
    std::string text;
    for (const wxMenuItem* item : menu.GetMenuItems())
    {
        if (!text.empty())
            text += ", ";
        if (item->IsSeparator())
        {
            text += "-";
            continue;
        }
        text += std::to_string(item->GetId()) + " " + item->GetItemLabelText().utf8_string();
        if (item->IsCheckable() && item->IsChecked())
            text += "+";
        if (!item->IsEnabled())
            text += "!";
        if (const wxMenu* submenu = item->GetSubMenu())
            text += " {" + Describe(*submenu) + "}";
    }
    return text;
}

// Records where the lens database was opened.
class LensPresenter : public AnsweringPresenter
{
public:
    bool ShowLensDatabaseDialog(wxWindow* window, TorxLensParams&, TorxParamPair&, TorxParamPair&, bool,
                                bool) override
    {
        windows.push_back(window);
        return false;
    }
    std::vector<wxWindow*> windows;
};

// Records the menus it is asked to pop up instead of showing them, which would wait for the
// user inside the toolkit.
class PopupRecorder : public wxPanel
{
public:
    explicit PopupRecorder(wxWindow* parent) : wxPanel(parent) {}
    std::vector<wxMenu*> shown;

protected:
    bool DoPopupMenu(wxMenu* menu, int, int) override
    {
        shown.push_back(menu);
        return true;
    }
};

class DataUnitPopupMenusTest : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_Top.emplace();
        m_Unit = MakeDataUnit();
        LoadRowA(*m_Unit);
        MakeTypedPoints(m_Unit->GetProject());
        // The statistics count the line groups in their own worker.
        PumpUntil(
            [this] {
                std::vector<int> types;
                m_Unit->GetStats().GetControlPointTypes(types);
                return types == std::vector<int>{0, 1, 2, 3, 4};
            },
            "the line group counted");
        m_Unit->GetUndoHandler().Clear(true);
    }

    void Select(const std::set<int>& points) { m_Unit->GetControlPointSelection().selectedControlPoints = points; }

    void UseWeftmakerMorph()
    {
        TorxProject& project = m_Unit->GetProject();
        TbqUpdateLocker write(&project);
        project.stitcher = 2;
        project.morphMode = 0;
    }

    // Posts the command to the menu as a click on the item would, the item's tick state after
    // the click in the event.
    void Click(wxMenu& menu, int id, bool ticked)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetInt(ticked ? 1 : 0);
        event.SetEventObject(&menu);
        wxPostEvent(&menu, event);
        PumpPending();
    }

    std::optional<ScopedTopFrame> m_Top;
    std::unique_ptr<TorxDataUnit> m_Unit;
    LensPresenter m_Presenter;
};

struct FillCase
{
    const char* name;
    std::set<int> selection;
    bool showTypes;
    bool weftmakerMorph;
    std::string menu;
};

class ControlPointMenuFillTest : public DataUnitPopupMenusTest, public testing::WithParamInterface<FillCase>
{
};

TEST_P(ControlPointMenuFillTest, OffersWhatTheSelectionAllows)
{
    Select(GetParam().selection);
    if (GetParam().weftmakerMorph)
        UseWeftmakerMorph();
    TorxControlPointPopupMenu menu(*m_Unit);
    menu.Fill(GetParam().showTypes);
    EXPECT_EQ(Describe(menu), GetParam().menu);
    // Filled again, the menu holds the same and nothing twice.
    menu.Fill(GetParam().showTypes);
    EXPECT_EQ(Describe(menu), GetParam().menu);
}

// The type submenu of the project's types, each marked by its letter of marks: "+" ticked,
// "!" disabled, "." neither.
std::string Types(const std::string& marks)
{
    const char* names[] = {"10004 普通", "10005 垂直线(  |  t1)", "10006 水平线( --- t2)", "10007 线 3",
                           "10008 新建线(t4)"};
    std::string text = "10001 类型 {";
    for (size_t type = 0; type < 5; ++type)
    {
        if (type > 0)
            text += type == 3 ? ", -, " : ", ";
        text += names[type];
        if (marks[type] != '.')
            text += marks[type];
    }
    return text + "}";
}

INSTANTIATE_TEST_SUITE_P(
    Selections, ControlPointMenuFillTest,
    testing::Values(FillCase{"normalPoint", {0}, false, false, "10000 删除"},
                    FillCase{"normalPointUnderWeftmaker", {0}, false, true, "10000 删除, -, 10003 变体"},
                    FillCase{"normalPointWithTypes", {0}, true, false,
                             "10000 删除, " + Types("+....") + ", -, 10002 优化+"},
                    FillCase{"mixedLines", {1, 2}, false, false, "10000 删除, " + Types(".....")},
                    FillCase{"morphingLineUnderWeftmaker", {2}, false, true,
                             "10000 删除, " + Types("..+..") + ", -, 10003 变体+"},
                    FillCase{"inactiveLine", {3}, false, false, "10000 删除, " + Types("...+.") + ", -, 10002 优化"},
                    FillCase{"pointInOneImage", {4}, false, true, "10000 删除, " + Types("!+...") + ", -, 10003 变体!"}),
    [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// Reads the selected points' flags and types; the undo history's length beside them.
struct PointState
{
    int type;
    bool active;
    bool morph;
    bool operator==(const PointState&) const = default;
};

PointState StateOf(TorxProject& project, int index)
{
    TbqReadLocker read(&project);
    const TorxControlPoint& point = *project.controlPoints[static_cast<size_t>(index)];
    return {point.type, point.active, point.morph};
}

TEST_F(DataUnitPopupMenusTest, ControlPointCommandsChangeTheProjectWithOneStepEach)
{
    UseWeftmakerMorph();
    Select({3});
    TorxControlPointPopupMenu menu(*m_Unit);
    menu.Fill(true);
    TorxProject& project = m_Unit->GetProject();
    TbqUndoHandler& undo = m_Unit->GetUndoHandler();
    const int entries = undo.GetEntryCount();

    Click(menu, kControlPointMenuOptimize, true);
    EXPECT_EQ(StateOf(project, 3), (PointState{3, true, false}));
    EXPECT_EQ(undo.GetEntryCount(), entries + 1);
    Click(menu, kControlPointMenuMorph, true);
    EXPECT_EQ(StateOf(project, 3), (PointState{3, true, true}));
    EXPECT_EQ(undo.GetEntryCount(), entries + 2);
    Click(menu, kControlPointMenuFirstType + 2, true);
    EXPECT_EQ(StateOf(project, 3), (PointState{2, true, true}));
    EXPECT_EQ(undo.GetEntryCount(), entries + 3);
    // A type the menu did not offer does nothing.
    Click(menu, kControlPointMenuFirstType + 9, true);
    EXPECT_EQ(StateOf(project, 3), (PointState{2, true, true}));
    EXPECT_EQ(undo.GetEntryCount(), entries + 3);
    Click(menu, kControlPointMenuDelete, false);
    {
        TbqReadLocker read(&project);
        EXPECT_EQ(project.controlPoints.size(), 4u);
    }
    EXPECT_EQ(undo.GetEntryCount(), entries + 4);
}

// A click in the type submenu is sent to the submenu, as the toolkit sends it; the popup menu
// above must still get it.
TEST_F(DataUnitPopupMenusTest, TypeClickInTheSubmenuReachesTheMenu)
{
    Select({1});
    TorxControlPointPopupMenu menu(*m_Unit);
    menu.Fill(false);
    wxMenuItem* types = menu.FindItem(kControlPointMenuType);
    ASSERT_NE(types, nullptr);
    ASSERT_NE(types->GetSubMenu(), nullptr);
    const int entries = m_Unit->GetUndoHandler().GetEntryCount();
    types->GetSubMenu()->SendEvent(kControlPointMenuFirstType + 3, 1);
    EXPECT_EQ(StateOf(m_Unit->GetProject(), 1), (PointState{3, true, false}));
    EXPECT_EQ(m_Unit->GetUndoHandler().GetEntryCount(), entries + 1);
}

TEST_F(DataUnitPopupMenusTest, PopupNeedsASelection)
{
    auto* window = new PopupRecorder(m_Top->Get());
    TorxControlPointPopupMenu menu(*m_Unit);
    Select({});
    menu.Popup(window, true);
    EXPECT_TRUE(window->shown.empty());
    Select({0});
    menu.Popup(window, false);
    ASSERT_EQ(window->shown.size(), 1u);
    EXPECT_EQ(window->shown[0], &menu);
    EXPECT_EQ(Describe(menu), "10000 删除");
}

TEST_F(DataUnitPopupMenusTest, LensItemNeedsValuesOfTheImagesOwn)
{
    TorxImageParamsPopupMenu menu(*m_Unit);
    menu.Fill(1);
    EXPECT_EQ(Describe(menu), "10000 镜头数据库...!");
    menu.Fill(99);
    EXPECT_EQ(Describe(menu), "10000 镜头数据库...!");
    {
        TorxProject& project = m_Unit->GetProject();
        TbqUpdateLocker write(&project);
        project.images[1]->ownLens = true;
    }
    menu.Fill(1);
    EXPECT_EQ(Describe(menu), "10000 镜头数据库...");
    EXPECT_EQ(menu.GetImage(), 1);
}

TEST_F(DataUnitPopupMenusTest, LensCommandOpensTheDatabaseOverTheMenusWindow)
{
    {
        TorxProject& project = m_Unit->GetProject();
        TbqUpdateLocker write(&project);
        project.images[1]->ownShift = true;
    }
    TorxImageParamsPopupMenu menu(*m_Unit);
    auto* window = new PopupRecorder(m_Top->Get());
    menu.Popup(window, 1);
    ASSERT_EQ(window->shown.size(), 1u);
    EXPECT_EQ(Describe(menu), "10000 镜头数据库...");
    Click(menu, kImageParamsMenuLensDatabase, false);
    ASSERT_EQ(m_Presenter.windows.size(), 1u);
    EXPECT_EQ(m_Presenter.windows[0], window);
}

// Counts its destruction and reads the project then, which must still be there.
class CountingMenu : public wxMenu
{
public:
    CountingMenu(TorxDataUnit& unit, int& destroyed, size_t& imagesSeen)
        : m_Unit(unit), m_Destroyed(destroyed), m_ImagesSeen(imagesSeen)
    {
    }
    ~CountingMenu() override
    {
        ++m_Destroyed;
        TbqReadLocker read(&m_Unit.GetProject());
        m_ImagesSeen = m_Unit.GetProject().images.size();
    }

private:
    TorxDataUnit& m_Unit;
    int& m_Destroyed;
    size_t& m_ImagesSeen;
};

TEST_F(DataUnitPopupMenusTest, MenusGoBeforeTheProject)
{
    int destroyed = 0;
    size_t imagesSeen = 0;
    const size_t images = m_Unit->GetProject().images.size();
    m_Unit->SetPopupMenus(std::make_unique<CountingMenu>(*m_Unit, destroyed, imagesSeen),
                          std::make_unique<CountingMenu>(*m_Unit, destroyed, imagesSeen));
    m_Unit.reset();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(imagesSeen, images);
}
}
