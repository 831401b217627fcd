// Bringing a stored window rectangle onto the displays there are now, and taskbars' cuts.
#include "TbqDisplayFit.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <vector>

// Checks how a stored window rectangle is moved onto the present displays and how a taskbar
// shrinks a display, all on plain rectangles. Each table row is one placement or one cut, run
// through FitRectToAreas or SubtractTaskbarFromDisplay. This printer stays outside the unnamed
// namespace because GoogleTest looks it up in the namespace of wxRect, the global one.
void PrintTo(const wxRect& r, std::ostream* out)
{
    *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace
{
// With 40 pixels kept inside, the furthest left and top a window may have here are 1280 - 40 =
// 1240 and 1024 - 40 = 984.
const wxRect kScreen(0, 0, 1280, 1024);

struct FitCase
{
    const char* name;
    wxRect window;
    std::vector<wxRect> displays;
    wxRect taskbar;
    wxRect expected;
};

void PrintTo(const FitCase& c, std::ostream* out)
{
    *out << c.name;
}

class FitToAreas : public testing::TestWithParam<FitCase>
{
};

// The size is never changed, even for a window wider than the display; only the position is.
TEST_P(FitToAreas, MovesOntoTheNearestDisplayKeepingTheSize)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(FitRectToAreas(c.window, c.displays, c.taskbar), c.expected);
}

// The left edge is held between area left + 40 - width and area right - 40, the top between area
// top and area bottom - 40. Where the limits cross, the right and bottom ones win: a 20-pixel-high
// area puts the top at 20 - 40 = -20. In the tie, x = 1480 moves 520 either way, to 960 or 2000,
// and the first display is taken. A taskbar is cut off first, so a left one of 60 needs the
// window's right edge at 100, hence x = -300.
INSTANTIATE_TEST_SUITE_P(
    Placements, FitToAreas,
    testing::Values(
        FitCase{"InsideStaysPut", {100, 100, 400, 300}, {kScreen}, {}, {100, 100, 400, 300}},
        FitCase{"LostSecondDisplayComesBackAtTheRightEdgeLess40", {3000, 100, 400, 300}, {kScreen}, {},
                {1240, 100, 400, 300}},
        FitCase{"FarLeftKeeps40PixelsInside", {-1000, 100, 400, 300}, {kScreen}, {}, {-360, 100, 400, 300}},
        FitCase{"TopAboveEveryDisplayGoesToTheNearestAreasTop",
                {2000, -500, 400, 300},
                {kScreen, {1280, 200, 1024, 768}},
                {},
                {2000, 200, 400, 300}},
        FitCase{"BelowTheBottomKeepsTheTitleBarReachable", {100, 5000, 400, 300}, {kScreen}, {}, {100, 984, 400, 300}},
        FitCase{"EqualMovesPickTheFirstDisplay",
                {1480, 100, 40, 10},
                {{0, 0, 1000, 1000}, {2000, 0, 1000, 1000}},
                {},
                {960, 100, 40, 10}},
        FitCase{"WindowWiderThanTheDisplayKeepsItsWidth", {2000, 50, 3000, 500}, {kScreen}, {}, {1240, 50, 3000, 500}},
        FitCase{"BottomTaskbarShortensTheArea", {100, 1000, 400, 300}, {kScreen}, {0, 984, 1280, 40},
                {100, 944, 400, 300}},
        FitCase{"LeftTaskbarMovesTheLeftEdge", {-1000, 100, 400, 300}, {kScreen}, {0, 0, 60, 1024},
                {-300, 100, 400, 300}},
        FitCase{"AreaLowerThan40PixelsLetsTheTopRiseAboveIt", {100, 100, 400, 300}, {{0, 0, 1280, 20}}, {},
                {100, -20, 400, 300}},
        FitCase{"NoDisplayLeavesTheRectangle", {5000, 5000, 10, 10}, {}, {}, {5000, 5000, 10, 10}},
        // Values from a damaged or hostile options file: no sum overflows.
        FitCase{"LargestPosition", {INT_MAX, INT_MAX, 100, 100}, {kScreen}, {}, {1240, 984, 100, 100}},
        FitCase{"SmallestPosition", {INT_MIN, INT_MIN, 100, 100}, {kScreen}, {}, {-60, 0, 100, 100}},
        FitCase{"LargestWidthAtTheLargestPosition", {INT_MAX, 0, INT_MAX, 100}, {kScreen}, {}, {1240, 0, INT_MAX, 100}},
        FitCase{"ZeroWidth", {0, 0, 0, 100}, {kScreen}, {}, {40, 0, 0, 100}},
        FitCase{"NegativeWidth", {0, 0, -5, 100}, {kScreen}, {}, {45, 0, -5, 100}},
        FitCase{"BillionWidthFarLeft", {-2000000000, 0, 1000000000, 100}, {kScreen}, {}, {-999999960, 0, 1000000000, 100}},
        FitCase{"SmallestWidthAndPosition", {INT_MIN, 0, INT_MIN, 100}, {kScreen}, {}, {1240, 0, INT_MIN, 100}},
        FitCase{"ExtremeSumsAreTakenIn64Bits", {INT_MIN, INT_MIN, INT_MAX, 1}, {{0, 0, INT_MAX, INT_MAX}}, {},
                {40 - INT_MAX, 0, INT_MAX, 1}},
        FitCase{"DisplayAtTheEndOfTheRange", {0, 0, 100, 100}, {{INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX}},
                {}, {INT_MAX - 70, INT_MAX - 10, 100, 100}}));

struct TaskbarCase
{
    const char* name;
    wxRect taskbar;
    wxRect expected;
};

void PrintTo(const TaskbarCase& c, std::ostream* out)
{
    *out << c.name;
}

class TaskbarCut : public testing::TestWithParam<TaskbarCase>
{
};

TEST_P(TaskbarCut, LeavesTheFreePartOfTheDisplay)
{
    EXPECT_EQ(SubtractTaskbarFromDisplay(kScreen, GetParam().taskbar), GetParam().expected);
}

// A taskbar cuts the display only if it overlaps it and spans a whole edge. The overhanging one
// reaches from -10 to 60, so 60 columns go, not its full width of 70.
INSTANTIATE_TEST_SUITE_P(
    Edges, TaskbarCut,
    testing::Values(TaskbarCase{"Bottom", {0, 984, 1280, 40}, {0, 0, 1280, 984}},
                    TaskbarCase{"Top", {0, 0, 1280, 30}, {0, 30, 1280, 994}},
                    TaskbarCase{"Left", {0, 0, 60, 1024}, {60, 0, 1220, 1024}},
                    TaskbarCase{"Right", {1220, 0, 60, 1024}, {0, 0, 1220, 1024}},
                    TaskbarCase{"OverhangingTheLeftEdge", {-10, -10, 70, 1100}, {60, 0, 1220, 1024}},
                    TaskbarCase{"NoneWhenHiddenOrMissing", {}, kScreen},
                    TaskbarCase{"NotSpanningAnEdgeCutsNothing", {0, 984, 600, 40}, kScreen},
                    TaskbarCase{"OnAnotherDisplayCutsNothing", {1280, 0, 60, 1024}, kScreen}));

// An empty rectangle stands for no taskbar and cuts nothing, as in the NoneWhenHiddenOrMissing
// row. This holds only on a desktop where GetTaskbarRect finds none.
TEST(TaskbarRect, ThisDesktopHasNoneToSubtract)
{
    EXPECT_TRUE(GetTaskbarRect().IsEmpty());
}
}
