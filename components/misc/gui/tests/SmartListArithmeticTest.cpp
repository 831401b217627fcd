// The smart list's arithmetic without a window: row lookup, wheel targets and the scroll that
// shows a row.
#include "TbqRandom.h"
#include "TvkSmartListCtrl.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
int LinearRowAtY(const std::vector<int>& bottoms, int y)
{
    if (bottoms.empty() || y < 0)
        return -1;
    for (std::size_t row = 0; row < bottoms.size(); ++row)
        if (y < bottoms[row])
            return static_cast<int>(row);
    return static_cast<int>(bottoms.size());
}

TEST(SmartListRowAtY, EqualsALinearSearchOnRandomLayouts)
{
    for (int layout = 0; layout < 200; ++layout)
    {
        // Rows of height 0 (still growing) included: the first row reaching past y wins.
        std::vector<int> bottoms;
        int bottom = 0;
        for (int row = 0, count = RandomInt(12); row < count; ++row)
        {
            bottom += RandomInt(4) == 0 ? 0 : RandomInt(40);
            bottoms.push_back(bottom);
        }
        for (int y = -3; y <= bottom + 3; ++y)
            ASSERT_EQ(RowAtYInBottoms(bottoms, y), LinearRowAtY(bottoms, y)) << "layout " << layout << " y " << y;
    }
}

TEST(SmartListRowAtY, EdgesOfTheRows)
{
    const std::vector<int> bottoms{20, 20, 50};
    const struct
    {
        int y, row;
    } cases[] = {{-1, -1}, {0, 0}, {19, 0}, {20, 2}, {49, 2}, {50, 3}, {1000, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(RowAtYInBottoms(bottoms, c.y), c.row) << c.y;
    EXPECT_EQ(RowAtYInBottoms({}, 0), -1);
}

TEST(SmartListWheel, NotchesAndFractionsMoveFromTheRunningTarget)
{
    const struct
    {
        int target, rotation, delta;
        double expected;
    } cases[] = {
        {500, 120, 120, 380},  // one notch up
        {380, 120, 120, 260},  // a second notch during the first adds up
        {500, -240, 120, 740}, // two notches down
        {500, 40, 120, 460},   // a third of a notch from smooth scrolling
        {500, 3, 0, 140},      // no delta: the rotation counts as notches
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(WheelScrollTarget(c.target, c.rotation, c.delta), c.expected)
            << c.target << " " << c.rotation << " " << c.delta;
}

TEST(SmartListScroll, ShowsARowFromTheNearerEnd)
{
    const struct
    {
        int top, height, client, current, target;
        bool needed;
        int position;
    } cases[] = {
        {100, 30, 200, 50, 50, false, 0},     // fully shown
        {300, 30, 200, 0, 0, true, 130},      // below: bottom edge at the window's bottom
        {300, 30, 200, 400, 400, true, 300},  // above: top edge at the window's top
        {300, 30, 200, 0, 200, false, 0},     // a running scroll already heads there
        {100, 500, 200, 0, 0, true, 100},     // taller than the window: swapped range 100..400
        {100, 500, 200, 450, 450, true, 400}, // nearer to the far end
    };
    for (const auto& c : cases)
    {
        int position = 0;
        EXPECT_EQ(ScrollPositionShowingRow(c.top, c.height, c.client, c.current, c.target, position), c.needed)
            << c.top << " " << c.current;
        if (c.needed)
        {
            EXPECT_EQ(position, c.position) << c.top << " " << c.current;
        }
    }
}
}
