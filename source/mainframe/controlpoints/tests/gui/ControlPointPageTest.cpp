// The control-point page over a copy of rowA: placing points by clicks in the two views, the
// automatic adding by the match score, the prediction end to end, deleting by key, the generate
// labels, the views after images come and go, the pointer glide, and a picture of the page with
// its point marks.
#include "MainFrameTestSupport.h"
#include "OutsideProgram.h"
#include "Screenshot.h"
#include "TbqConfig.h"
#include "TbqUndoHandler.h"
#include "TorxControlPointList.h"
#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TvkBitmapScrollBox.h"
#include "TvkExtNotebook.h"
#include "TvkPointMapping.h"
#include "TvkwxTabBar.h"

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
constexpr int kLeftViewerId = 10113;
constexpr int kRightViewerId = 10117;
constexpr int kControlPointsPageId = 10011;

struct Ends
{
    int image1;
    double x1;
    double y1;
    int image2;
    double x2;
    double y2;
    bool operator==(const Ends&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Ends& e)
{
    return out << e.image1 << ":(" << e.x1 << "," << e.y1 << ") " << e.image2 << ":(" << e.x2 << "," << e.y2 << ")";
}

class ControlPointPageTest : public MainFrameFixture
{
protected:
    TorxProject& Project() { return m_Unit->GetProject(); }
    TvkBitmapScrollBox* View(int side)
    {
        return static_cast<TvkBitmapScrollBox*>(m_Frame->FindWindow(side ? kRightViewerId : kLeftViewerId));
    }

    // The page shown with both views at full size, without precision mode, the project
    // without control points, the options as given.
    void OpenPage(bool jump, bool add)
    {
        SetOptions({{"CPAutoJump", jump}, {"CPAutoAdd", add}});
        OpenFrame();
        static_cast<TvkExtNotebook*>(m_Frame->FindWindow(kMainNotebookId))->SelectPage(kControlPointsPageId);
        Project().RemoveAllControlPoints();
        // Tabs that are selected already tell nothing: another pair first.
        ShowPair(2, 3);
        ShowPair(0, 1);
        for (int side : {0, 1})
        {
            View(side)->SetFitToWindow(false);
            View(side)->SetZoom(1, false);
            View(side)->SetPrecisionEnabled(false);
        }
        PumpPending();
    }

    void SetOptions(std::initializer_list<std::pair<const char*, bool>> options)
    {
        for (const auto& [key, value] : options)
            m_Unit->GetConfig().SetValue(key, value);
    }

    void ShowPair(int left, int right)
    {
        static_cast<TvkwxTabBar*>(m_Frame->FindWindow(10099))->SetSelection(left, true);
        static_cast<TvkwxTabBar*>(m_Frame->FindWindow(10068))->SetSelection(right, true);
        PumpPending();
    }

    void Mouse(TvkBitmapScrollBox* view, wxEventType type, const wxPoint& client, bool leftDown)
    {
        wxMouseEvent event(type);
        event.SetEventObject(view);
        event.SetPosition(client);
        event.m_leftDown = leftDown;
        view->GetEventHandler()->ProcessEvent(event);
    }

    // A left click on the bitmap pixel: press and release where it lies.
    void Click(int side, const wxPoint& pixel)
    {
        TvkBitmapScrollBox* view = View(side);
        view->EnsurePointVisible(pixel);
        PumpPending();
        const wxPoint at = view->GetGeometry().PixelToCanvas(pixel) - view->GetViewStartPixels();
        Mouse(view, wxEVT_MOTION, at, false);
        Mouse(view, wxEVT_LEFT_DOWN, at, true);
        Mouse(view, wxEVT_LEFT_UP, at, false);
        PumpPending();
    }

    int Marks(int side) { return m_Frame->GetPointCount(View(side)); }

    std::vector<Ends> Points()
    {
        std::vector<Ends> points;
        for (const auto& p : Project().controlPoints)
            points.push_back({p->image1, p->x1, p->y1, p->image2, p->x2, p->y2});
        return points;
    }

    std::string UndoText()
    {
        wxString undo;
        wxString redo;
        bool undoEnabled = false;
        bool redoEnabled = false;
        m_Unit->GetUndoHandler().GetMenuTexts(undo, undoEnabled, redo, redoEnabled);
        return undo.utf8_string();
    }

    void LoadSources()
    {
        m_Unit->GetBitmaps().LoadAllSourceImages(nullptr);
        PumpPending();
    }
};

TEST_F(ControlPointPageTest, TwoClicksPlaceAPointAndTheFirstMovesUntilTheSecond)
{
    OpenPage(false, false);
    struct Step
    {
        int side;
        wxPoint pixel;
        int leftMarks;
        int rightMarks;
        std::vector<Ends> points;
    };
    const Step steps[] = {
        {0, {40, 50}, 1, 0, {}},
        // A second click in the same view moves the pending point.
        {0, {60, 70}, 1, 0, {}},
        {1, {90, 30}, 1, 1, {{0, 60, 70, 1, 90, 30}}},
        // Placed from the right first: the pending end is still the right one.
        {1, {100, 110}, 1, 2, {{0, 60, 70, 1, 90, 30}}},
        {0, {20, 25}, 2, 2, {{0, 60, 70, 1, 90, 30}, {0, 20, 25, 1, 100, 110}}},
    };
    for (const Step& step : steps)
    {
        Click(step.side, step.pixel);
        EXPECT_EQ(step.leftMarks, Marks(0)) << step.pixel.x;
        EXPECT_EQ(step.rightMarks, Marks(1)) << step.pixel.x;
        EXPECT_EQ(step.points, Points()) << step.pixel.x;
    }
    EXPECT_EQ("撤消 添加控制点", UndoText());
    // The pending mark is drawn at its own place without a label, in its own view only.
    Click(0, {33, 44});
    TvkBitmapScrollBoxPoint mark;
    m_Frame->GetPoint(View(0), 2, mark);
    EXPECT_EQ(wxPoint(33, 44), wxPoint(mark.x, mark.y));
    EXPECT_EQ(4, mark.shape);
    // Another pair drops it.
    ShowPair(1, 2);
    EXPECT_EQ(0, Marks(0));
    EXPECT_EQ(0, Marks(1));
}

TEST_F(ControlPointPageTest, TheMatchScoreDecidesWhetherThePointIsAdded)
{
    OpenPage(false, true);
    m_Unit->GetConfig().SetValue("AutoAddAndLinkWithLessThan3CPs", true);
    m_Frame->LoadSaveSettings();
    LoadSources();
    struct Case
    {
        double score;
        size_t points;
    };
    const Case cases[] = {{0.90, 1}, {0.89, 0}};
    for (const Case& c : cases)
    {
        Project().RemoveAllControlPoints();
        int asked = 0;
        wxPoint predicted;
        m_Frame->SetPointMatcher([&](int x, int y, int halfSize, int radius) {
            ++asked;
            predicted = wxPoint(x, y);
            EXPECT_EQ(14, halfSize);
            EXPECT_EQ(30, radius);
            return TorxMatch{x + 3, y - 2, c.score};
        });
        Click(0, {1016, 244});
        EXPECT_EQ(1, asked) << c.score;
        ASSERT_EQ(c.points, Project().controlPoints.size()) << c.score;
        if (c.points)
        {
            EXPECT_EQ(predicted.x + 3, Project().controlPoints[0]->x2);
            EXPECT_EQ(predicted.y - 2, Project().controlPoints[0]->y2);
            EXPECT_EQ(std::set<int>{0}, m_Unit->GetControlPointSelection().selectedControlPoints);
            EXPECT_EQ(1, Marks(0));
            EXPECT_EQ(1, Marks(1));
        }
        else
        {
            // The pending point waits for its partner.
            EXPECT_EQ(1, Marks(0));
            EXPECT_EQ(0, Marks(1));
        }
    }
    m_Frame->SetPointMatcher({});
}

TEST_F(ControlPointPageTest, AClickOnACornerAddsItsPartnerWhereTheTruthMapsIt)
{
    // The project holds the true orientations; the second shot turned by a quarter degree
    // (about 7 pixels) leaves the prediction off, so that only the matching finds the truth.
    TvkWarpImageParams left;
    TvkWarpImageParams right;
    Project().images[0]->GetWarpParams(left);
    Project().images[1]->GetWarpParams(right);
    Project().images[1]->yaw += 0.25;
    OpenPage(false, true);
    m_Unit->GetConfig().SetValue("AutoAddAndLinkWithLessThan3CPs", true);
    // The second shot is darker: its score says how alike, the position is what counts here.
    m_Unit->GetConfig().SetValue("CPAutoThreshold1", 50);
    m_Frame->LoadSaveSettings();
    LoadSources();
    Click(0, {1016, 244});
    ASSERT_EQ(1u, Project().controlPoints.size());
    const TorxControlPoint& point = *Project().controlPoints[0];
    double x = 0;
    double y = 0;
    ASSERT_TRUE(MapPoint(left, right, 1016, 244, x, y));
    EXPECT_LE(std::hypot(point.x2 - x, point.y2 - y), 2.0) << point.x2 << "," << point.y2 << " for " << x << "," << y;
    EXPECT_EQ("撤消 添加控制点", UndoText());
}

TEST_F(ControlPointPageTest, TheTypeChoiceKeepsItsTypeWhenTheLineGroupsChange)
{
    OpenPage(false, false);
    auto* choice = static_cast<wxChoice*>(m_Frame->FindWindow(10103));
    // Line groups 3 and 5 in use: the choice offers 0, 1, 2, 3, 5 and the next new group 6.
    for (int type : {3, 5})
    {
        TorxControlPoint point;
        point.image1 = 0;
        point.image2 = 1;
        point.x1 = point.y1 = point.x2 = point.y2 = 10 * type;
        point.type = type;
        Project().AddControlPoint(&point);
    }
    PumpUntil([choice] { return choice->GetCount() == 6; }, "the line groups offered");
    choice->SetSelection(4);
    ASSERT_EQ(m_Unit->GetControlPointTypeName(5), choice->GetStringSelection());
    // Group 3 gone: its entries move up, the chosen group stays chosen.
    Project().RemoveControlPoint(0);
    PumpUntil([choice] { return choice->GetCount() == 5; }, "group 3 no longer offered");
    EXPECT_EQ(m_Unit->GetControlPointTypeName(5), choice->GetStringSelection());
}

TEST_F(ControlPointPageTest, DeleteInTheListDeletesAndCtrlDeleteDoesNot)
{
    OpenPage(false, false);
    Click(0, {40, 50});
    Click(1, {60, 70});
    Click(0, {80, 90});
    Click(1, {100, 110});
    ASSERT_EQ(2u, Project().controlPoints.size());
    m_Unit->GetControlPointSelection().selectedControlPoints = {0};
    wxWindow* list = m_Frame->FindWindow(10112);
    for (const bool ctrl : {true, false})
    {
        wxKeyEvent key(wxEVT_CHAR);
        key.SetEventObject(list);
        key.m_keyCode = WXK_DELETE;
        key.m_controlDown = ctrl;
        list->GetEventHandler()->ProcessEvent(key);
        PumpPending();
        EXPECT_EQ(ctrl ? 2u : 1u, Project().controlPoints.size()) << ctrl;
    }
    EXPECT_EQ(80, Project().controlPoints[0]->x1);
}

// The keys typed where the user is: on a selected row the list's rows have the focus, not the
// list's panel, and both keys delete the selected point there too.
TEST_F(ControlPointPageTest, DeleteAndBackSpaceOnTheListsRowsDelete)
{
    OpenPage(false, false);
    for (int point = 0; point < 3; ++point)
    {
        Click(0, {40 + 20 * point, 50});
        Click(1, {60 + 20 * point, 70});
    }
    ASSERT_EQ(3u, Project().controlPoints.size());
    auto* list = dynamic_cast<TorxControlPointList*>(m_Frame->FindWindow(10112));
    ASSERT_NE(list, nullptr);
    // The list control's window of rows, which takes the keys.
    wxWindow* focused = nullptr;
    for (wxWindow* child : list->GetListCtrl()->GetChildren())
        if (child->AcceptsFocus())
            focused = child;
    ASSERT_NE(focused, nullptr);
    for (const int code : {WXK_DELETE, WXK_BACK})
    {
        const std::size_t before = Project().controlPoints.size();
        m_Unit->GetControlPointSelection().selectedControlPoints = {0};
        wxKeyEvent key(wxEVT_CHAR);
        key.SetEventObject(focused);
        key.m_keyCode = code;
        focused->GetEventHandler()->ProcessEvent(key);
        PumpPending();
        EXPECT_EQ(before - 1, Project().controlPoints.size()) << code;
    }
}

TEST_F(ControlPointPageTest, GenerateLabelsNameTheShownPair)
{
    OpenPage(false, false);
    struct Case
    {
        int left;
        int right;
        const char* generateSelected;
        const char* generateAll;
    };
    const Case cases[] = {
        {0, 1, "为图像 0 和 1 生成控制点\tCtrl+Shift+G", "为全部图像生成控制点\tCtrl+Alt+G"},
        {2, 2, "为选择的图像生成控制点\tCtrl+Shift+G", "生成控制点\tCtrl+Alt+G"},
        {3, 1, "为图像 3 和 1 生成控制点\tCtrl+Shift+G", "为全部图像生成控制点\tCtrl+Alt+G"},
    };
    for (const Case& c : cases)
    {
        ShowPair(c.left, c.right);
        m_Frame->RequestUpdate(UpdateKindSelectionMenuLabels);
        PumpPending();
        wxMenuBar* bar = m_Frame->GetMenuBar();
        EXPECT_EQ(c.generateSelected, bar->FindItem(10393)->GetItemLabel().utf8_string()) << c.left << c.right;
        EXPECT_EQ(c.generateAll, bar->FindItem(10032)->GetItemLabel().utf8_string()) << c.left << c.right;
    }
}

TEST_F(ControlPointPageTest, ViewsFollowInsertedAndRemovedImages)
{
    OpenPage(false, false);
    const auto shown = [this] {
        return std::pair{static_cast<TvkwxTabBar*>(m_Frame->FindWindow(10099))->GetSelection(),
                         static_cast<TvkwxTabBar*>(m_Frame->FindWindow(10068))->GetSelection()};
    };
    ShowPair(1, 2);
    // An image inserted before the end is reported as a change of the whole project: the
    // shown indices are kept, clamped into the list.
    Project().InsertImage(0);
    PumpPending();
    EXPECT_EQ(std::pair(1, 2), shown());
    // The removed image's successor moves into its place.
    Project().RemoveImage(2);
    PumpPending();
    EXPECT_EQ(std::pair(1, 2), shown());
    // The last image removed: its view takes the new last one.
    ShowPair(0, 3);
    Project().RemoveImage(3);
    PumpPending();
    EXPECT_EQ(std::pair(0, 2), shown());
}

// xdotool's pointer position, as "x y".
wxPoint PointerLocation()
{
    const oracle::Outcome where = oracle::Execute({oracle::FindOnPath("xdotool"), "getmouselocation", "--shell"});
    wxPoint at;
    std::istringstream lines(where.output);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.rfind("X=", 0) == 0)
            at.x = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0)
            at.y = std::stoi(line.substr(2));
    }
    return at;
}

TEST_F(ControlPointPageTest, ThePointerGlidesToThePredictionInHalfASecond)
{
    if (oracle::FindOnPath("xdotool").empty())
        GTEST_SKIP() << "xdotool is missing (scripts/install-deps.sh installs it)";
    if (!TvkBitmapScrollBox::CanWarpPointer())
        GTEST_SKIP() << "the pointer cannot be moved here";
    OpenPage(true, false);
    m_Unit->GetConfig().SetValue("AutoAddAndLinkWithLessThan3CPs", true);
    m_Frame->LoadSaveSettings();
    std::int64_t now = 0;
    m_Frame->SetPointerGlideClock([&now] { return now; });
    // No match: the pointer goes to the prediction itself.
    m_Frame->SetPointMatcher([](int x, int y, int, int) { return TorxMatch{x, y, -1.0}; });
    const wxPoint start = View(1)->ClientToScreen(wxPoint(5, 5));
    oracle::Execute({oracle::FindOnPath("xdotool"), "mousemove", std::to_string(start.x), std::to_string(start.y)});
    PumpUntil([&] { return PointerLocation() == start; }, "the pointer at its start");
    Click(0, {1016, 244});
    EXPECT_EQ(start, PointerLocation());
    EXPECT_FALSE(View(0)->IsPrecisionEnabled());
    EXPECT_FALSE(View(1)->IsPrecisionEnabled());
    // The prediction with the project's own orientations.
    TvkWarpImageParams left;
    TvkWarpImageParams right;
    Project().images[0]->GetWarpParams(left);
    Project().images[1]->GetWarpParams(right);
    double x = 0;
    double y = 0;
    ASSERT_TRUE(MapPoint(left, right, 1016, 244, x, y));
    const wxRealPoint target = View(1)->BitmapToScreen(wxPoint(int(x + 0.5), int(y + 0.5)));
    const wxPoint end(int(std::floor(target.x)), int(std::floor(target.y)));
    wxTimer probe(m_Frame.get(), 6100);
    struct Tick
    {
        std::int64_t at;
        double share;
        bool precision;
    };
    for (const Tick& tick : {Tick{250, 0.5, false}, Tick{500, 1.0, false}, Tick{520, 1.0, true}})
    {
        now = tick.at;
        wxTimerEvent event(probe);
        m_Frame->GetEventHandler()->ProcessEvent(event);
        PumpPending();
        const wxPoint at = PointerLocation();
        EXPECT_NEAR(start.x + tick.share * (end.x - start.x), at.x, tick.share < 1 ? 1.0 : 0.0) << tick.at;
        EXPECT_NEAR(start.y + tick.share * (end.y - start.y), at.y, tick.share < 1 ? 1.0 : 0.0) << tick.at;
        EXPECT_EQ(tick.precision, View(0)->IsPrecisionEnabled()) << tick.at;
        EXPECT_EQ(tick.precision, View(1)->IsPrecisionEnabled()) << tick.at;
    }
    m_Frame->SetPointerGlideClock({});
    m_Frame->SetPointMatcher({});
}
} // namespace

namespace
{
// Whether a pixel within 30 of (x, y) has the colour, each channel within 40: a point is drawn
// as a cross with its label, in the point's colour, placed beside it.
bool ColourNear(const wxImage& picture, int x, int y, const wxColour& colour)
{
    for (int dy = -30; dy <= 30; ++dy)
        for (int dx = -30; dx <= 30; ++dx)
        {
            const int px = x + dx;
            const int py = y + dy;
            if (px < 0 || py < 0 || px >= picture.GetWidth() || py >= picture.GetHeight())
                continue;
            if (std::abs(picture.GetRed(px, py) - colour.Red()) <= 40 &&
                std::abs(picture.GetGreen(px, py) - colour.Green()) <= 40 &&
                std::abs(picture.GetBlue(px, py) - colour.Blue()) <= 40)
                return true;
        }
    return false;
}

TEST_F(ControlPointPageTest, ThePictureOfThePageShowsFourPointMarks)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    OpenPage(false, false);
    LoadSources();
    TvkWarpImageParams left;
    TvkWarpImageParams right;
    Project().images[0]->GetWarpParams(left);
    Project().images[1]->GetWarpParams(right);
    // Four corners of the overlap, mapped with the project's orientations.
    for (const wxPoint& at : {wxPoint(1016, 244), wxPoint(885, 737), wxPoint(1084, 446), wxPoint(800, 781)})
    {
        double x = 0;
        double y = 0;
        ASSERT_TRUE(MapPoint(left, right, at.x, at.y, x, y));
        TorxControlPoint point;
        point.image1 = 0;
        point.image2 = 1;
        point.x1 = at.x;
        point.y1 = at.y;
        point.x2 = int(x);
        point.y2 = int(y);
        Project().AddControlPoint(&point);
    }
    for (int side : {0, 1})
    {
        View(side)->SetFitToWindow(true);
        View(side)->SetLoupeEnabled(false);
    }
    PumpUntil([this] { return !View(0)->IsCopyRunning() && !View(1)->IsCopyRunning(); }, "the display copies");
    ASSERT_EQ(4, Marks(0));
    ASSERT_EQ(4, Marks(1));
    wxWindow* page = m_Frame->FindWindow(kControlPointsPageId);
    const wxImage picture = LoadScreenshot(Screenshot(page, "controlpoints_page"));
    const wxPoint origin = page->GetScreenPosition();
    for (int side : {0, 1})
    {
        for (int row = 0; row < 4; ++row)
        {
            TvkBitmapScrollBoxPoint mark;
            m_Frame->GetPoint(View(side), row, mark);
            const wxRealPoint screen = View(side)->BitmapToScreen(wxPoint(mark.x, mark.y));
            EXPECT_TRUE(ColourNear(picture, int(screen.x) - origin.x, int(screen.y) - origin.y, mark.colour))
                << "side " << side << " row " << row;
        }
    }
}
} // namespace
