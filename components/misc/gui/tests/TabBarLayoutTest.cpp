// Where a tab bar's tabs stand: rows and spin buttons, tab rectangles, hits and scrolling.
#include "TvkTabBarLayout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
// Checks a tab bar's layout arithmetic with plain numbers, without creating a window. MakeLayout
// fills in the sizes and limits and runs Update, which derives the tabs per row, the rows and the
// spin buttons from them. The tests then set a tab count or firstVisible on that layout and ask it
// for rectangles, hits, scroll steps or the end of painting. The parameterized suites take their
// cases from tables, and most cases use 30-pixel tabs in a 200 x 60 window.
constexpr int kSpinWidth = 16;

TvkTabBarLayout MakeLayout(int tabWidth, int windowWidth, int maxRows, int count)
{
    TvkTabBarLayout layout;
    layout.tabWidth = tabWidth;
    layout.tabHeight = 20;
    layout.windowWidth = windowWidth;
    layout.windowHeight = 60;
    layout.maxRows = maxRows;
    layout.tabCount = count;
    layout.verticalSpinWidth = kSpinWidth;
    layout.horizontalSpinWidth = kSpinWidth;
    // Has to come after the inputs above: the tabs per row and the row counts are derived here,
    // and a later change of an input needs another Update.
    layout.Update();
    return layout;
}

struct RowsCase
{
    const char* name;
    int tabWidth, windowWidth, maxRows, count;
    // In the 212-pixel case 210 / 30 gives 7 a row, but 15 tabs then need 3 rows where 2 are
    // allowed. The spin button leaves 194 pixels, so 6 a row are expected, still in 3 rows.
    int tabsPerRow, rowsNeeded, rowsShown;
    // At most one of the two is expected: vertical when several rows overflow, horizontal when a
    // single row does. A tab width of 0 gives neither, even though 5 rows exceed the limit of 2.
    bool vertical, horizontal;
};

// GoogleTest finds PrintTo through the namespace of the type, so it must stay beside RowsCase. The
// suite has no name generator and its tests are merely numbered; this text tells which case
// failed.
void PrintTo(const RowsCase& c, std::ostream* out)
{
    *out << c.name;
}

class TabRows : public testing::TestWithParam<RowsCase>
{
};

TEST_P(TabRows, FollowTheWidthCountAndRowLimit)
{
    const RowsCase& c = GetParam();
    // Starts with no tabs and sets the count afterwards, so the second Update has to replace
    // results already stored by the first.
    TvkTabBarLayout layout = MakeLayout(c.tabWidth, c.windowWidth, c.maxRows, 0);
    layout.tabCount = c.count;
    const TvkTabBarLayout::Spins spins = layout.Update();
    EXPECT_EQ(layout.tabsPerRow, c.tabsPerRow);
    EXPECT_EQ(layout.rowsNeeded, c.rowsNeeded);
    EXPECT_EQ(layout.rowsShown, c.rowsShown);
    EXPECT_EQ(spins.vertical, c.vertical);
    EXPECT_EQ(spins.horizontal, c.horizontal);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TabRows,
    testing::Values(
        // 198 / 30 = 6 a row; 13 tabs need 3 rows, so the spin button takes 16 pixels: 182 / 30.
        RowsCase{"OverflowingTwoRowsMakeRoomForTheVerticalSpin", 30, 200, 2, 13, 6, 3, 2, true, false},
        RowsCase{"TwoRowsThatFitNeedNoSpin", 30, 200, 2, 12, 6, 2, 2, false, false},
        RowsCase{"SpinWidthCanCostAColumn", 30, 212, 2, 15, 6, 3, 2, true, false},
        RowsCase{"OneRowOverflowShowsTheHorizontalSpin", 30, 200, 1, 7, 6, 2, 1, false, true},
        RowsCase{"OneRowThatFits", 30, 200, 1, 6, 6, 1, 1, false, false},
        RowsCase{"NoTabsStillOneRow", 30, 200, 3, 0, 6, 1, 1, false, false},
        RowsCase{"NarrowWindowKeepsOneTabARow", 30, 10, 2, 3, 1, 3, 2, true, false},
        RowsCase{"NoTabSizeYetIsOneTabARow", 0, 200, 2, 5, 1, 5, 2, false, false}));

struct RectCase
{
    const char* name;
    // first is the tab at the top left, and index counts from the first tab of the bar, not from
    // first.
    int maxRows, first, index;
    bool enlarge;
    wxRect expected;
};

void PrintTo(const RectCase& c, std::ostream* out)
{
    *out << c.name;
}

class TabRects : public testing::TestWithParam<RectCase>
{
};

// 30 x 20 tabs in a 200 x 60 window: two rows shown stand from y = 60 - 40 - 1 = 19.
TEST_P(TabRects, StandOnTheBaseline)
{
    const RectCase& c = GetParam();
    TvkTabBarLayout layout = MakeLayout(30, 200, c.maxRows, 20);
    // Set after Update on purpose: TabRect has to follow firstVisible without a new Update. With
    // first 5, tab 6 stands in column 1, at x = 2 + 30 = 32.
    layout.firstVisible = c.first;
    EXPECT_EQ(layout.TabRect(c.index, c.enlarge), c.expected);
}

// An enlarged tab grows by 2 to the left, 2 upwards and 1 to the right. Tab 11 stands at (152, 39)
// and becomes (150, 37, 33, 23); its extra pixel of height reaches y = 59, the baseline. A single
// row stands at y = 60 - 20 - 1 = 39.
INSTANTIATE_TEST_SUITE_P(
    Geometry, TabRects,
    testing::Values(RectCase{"FirstTab", 2, 0, 0, false, {2, 19, 30, 20}},
                    RectCase{"SecondRow", 2, 0, 7, false, {32, 39, 30, 20}},
                    RectCase{"ScrolledFirstTab", 2, 5, 6, false, {32, 19, 30, 20}},
                    RectCase{"EnlargedInTheTopRow", 2, 0, 1, true, {30, 17, 33, 22}},
                    RectCase{"EnlargedInTheLastRowCoversTheBaseline", 2, 0, 11, true, {150, 37, 33, 23}},
                    RectCase{"OneRowContinuesToTheRight", 1, 0, 8, false, {242, 39, 30, 20}},
                    RectCase{"OneRowScrolled", 1, 3, 4, false, {32, 39, 30, 20}}));

struct HitCase
{
    const char* name;
    // A selection of -1 means that no tab is selected, so no enlarged rectangle takes part.
    int maxRows, count, selection;
    wxPoint point;
    int expected;
};

void PrintTo(const HitCase& c, std::ostream* out)
{
    *out << c.name;
}

class TabHits : public testing::TestWithParam<HitCase>
{
};

TEST_P(TabHits, FindTheTabUnderThePoint)
{
    const HitCase& c = GetParam();
    const TvkTabBarLayout layout = MakeLayout(30, 200, c.maxRows, c.count);
    // The selected tab is tried before its neighbours. Tab 2 normally covers x = 62 to 91 but 60
    // to 92 when enlarged, so x = 61 hits it only while it is selected and otherwise hits tab 1.
    EXPECT_EQ(layout.HitTest(c.point, c.selection), c.expected);
}

// Two rows of six from (2, 19); the window ends at x = 200, the tabs at 2 + 6 x 30 = 182.
INSTANTIATE_TEST_SUITE_P(
    Points, TabHits,
    testing::Values(HitCase{"FirstTabCorner", 2, 12, -1, {2, 19}, 0},
                    HitCase{"SecondRowLastColumn", 2, 12, -1, {181, 58}, 11},
                    HitCase{"StripRightOfTheLastColumn", 2, 12, -1, {185, 25}, -1},
                    HitCase{"BaselineRow", 2, 12, -1, {50, 59}, -1},
                    HitCase{"AboveTheTabs", 2, 12, -1, {50, 18}, -1},
                    HitCase{"LeftOfTheTabs", 2, 12, -1, {1, 25}, -1},
                    HitCase{"BeyondTheLastTab", 2, 8, -1, {100, 45}, -1},
                    HitCase{"SelectedTabsEnlargedRectangleWins", 2, 12, 2, {61, 25}, 2},
                    HitCase{"SelectedTabCoversTheBaseline", 2, 12, 8, {70, 59}, 8},
                    HitCase{"WithoutSelectionTheNeighbourAnswers", 2, 12, -1, {61, 25}, 1},
                    HitCase{"JustRightOfTheEnlargedRectangle", 2, 12, 2, {93, 25}, 3},
                    HitCase{"OneRowHasNoColumnLimit", 1, 12, -1, {190, 45}, 6},
                    HitCase{"OneRowHitsNothingAboveTheRow", 1, 12, -1, {50, 30}, -1}));

struct ScrollCase
{
    const char* name;
    int maxRows, count, first;
    enum Action
    {
        To,
        By,
        Ensure
    } action;
    // A tab index for To and Ensure, a signed number of steps for By. A step is one row of tabs
    // when several rows are allowed, and nearly a screenful in a single row.
    int argument;
    int expectedFirst;
};

void PrintTo(const ScrollCase& c, std::ostream* out)
{
    *out << c.name;
}

class TabScrolling : public testing::TestWithParam<ScrollCase>
{
};

TEST_P(TabScrolling, KeepsTheTabsShownInRange)
{
    const ScrollCase& c = GetParam();
    TvkTabBarLayout layout = MakeLayout(30, 200, c.maxRows, c.count);
    layout.firstVisible = c.first;
    // EnsureVisible with several rows moves by whole rows: from 10, tab 7 needs one row up and
    // gives 4, while tab 3 needs two, and 10 - 12 is clamped to 0.
    const bool changed = c.action == ScrollCase::To   ? layout.ScrollTo(c.argument)
                         : c.action == ScrollCase::By ? layout.ScrollBy(c.argument)
                                                      : layout.EnsureVisible(c.argument);
    EXPECT_EQ(layout.firstVisible, c.expectedFirst);
    // The return value must report a real move, so a request that is clamped back to the old
    // position counts as no change.
    EXPECT_EQ(changed, c.expectedFirst != c.first);
}

// Several rows: 23 tabs, 6 a row, 2 rows shown (capacity 12). One row: 20 tabs, 6 a row; the
// spin button (16 pixels) costs 0 whole tabs for ScrollTo, 1 for ScrollBy and 2 for EnsureVisible.
INSTANTIATE_TEST_SUITE_P(
    Steps, TabScrolling,
    testing::Values(ScrollCase{"ToPastTheEndShowsTheLastScreenful", 2, 23, 0, ScrollCase::To, 20, 11},
                    ScrollCase{"ToBeforeTheStartIsZero", 2, 23, 5, ScrollCase::To, -4, 0},
                    ScrollCase{"ToTheSamePlaceChangesNothing", 2, 23, 0, ScrollCase::To, 0, 0},
                    ScrollCase{"ByOneRowDown", 2, 23, 0, ScrollCase::By, 1, 6},
                    ScrollCase{"ByOneRowUp", 2, 23, 6, ScrollCase::By, -1, 0},
                    ScrollCase{"EnsureBelowBringsTheTabToTheLastRow", 2, 23, 0, ScrollCase::Ensure, 17, 6},
                    ScrollCase{"EnsureAboveBringsTheTabToTheTopRow", 2, 23, 10, ScrollCase::Ensure, 3, 0},
                    ScrollCase{"EnsureAboveByOneRow", 2, 23, 10, ScrollCase::Ensure, 7, 4},
                    ScrollCase{"EnsureShownChangesNothing", 2, 23, 5, ScrollCase::Ensure, 14, 5},
                    ScrollCase{"EnsureOutsideTheTabsChangesNothing", 2, 23, 5, ScrollCase::Ensure, 23, 5},
                    ScrollCase{"OneRowToPastTheEnd", 1, 20, 0, ScrollCase::To, 30, 14},
                    ScrollCase{"OneRowByAScreenfulLessTheSpin", 1, 20, 0, ScrollCase::By, 1, 5},
                    ScrollCase{"OneRowEnsureBeyondTheRight", 1, 20, 0, ScrollCase::Ensure, 10, 6},
                    ScrollCase{"OneRowEnsureLeftScrollsToTheTab", 1, 20, 10, ScrollCase::Ensure, 7, 7}));

TEST(TabPainting, OneRowPaintsThePartlyVisibleTabToo)
{
    TvkTabBarLayout layout = MakeLayout(30, 200, 1, 20);
    // Six whole tabs end at x = 182, and the seventh is cut off at 200 but still has to be
    // painted. The end is exclusive.
    EXPECT_EQ(layout.PaintEnd(), 7);
    layout = MakeLayout(30, 200, 2, 20);
    // Several rows have no partly visible column: 2 x 6 = 12. With only 4 tabs the tab count is
    // the limit.
    EXPECT_EQ(layout.PaintEnd(), 12);
    layout = MakeLayout(30, 200, 2, 4);
    EXPECT_EQ(layout.PaintEnd(), 4);
}
}
