// Where the tabs of a tab bar stand: rows, scrolling and hit tests, without a window.
#include "TvkTabBarLayout.h"

#include <algorithm>

// Works out a tab grid from counts and pixel sizes alone. Update turns the window width and tab
// count into tabsPerRow and rowsShown, which the scrolling, rectangle, hit test and paint range
// code all read, so it has to run after an input changes and before they are used. ScrollBy and
// EnsureVisible choose a new first tab and leave the clamping to ScrollTo, the one place that
// stores firstVisible. TabRect and HitTest both start from TabsOrigin, which keeps drawing and
// clicking aligned.
TvkTabBarLayout::Spins TvkTabBarLayout::Update()
{
    bool overflow = false;
    if (tabWidth > 0)
    {
        const int perRowFull = std::max(1, (windowWidth - 2) / tabWidth);
        overflow = (tabCount - 1) / perRowFull + 1 > maxRows;
    }
    const Spins spins{overflow && maxRows > 1, overflow && maxRows <= 1};
    const int available = windowWidth - (spins.vertical ? verticalSpinWidth : 0);
    tabsPerRow = tabWidth > 0 ? std::max(1, (available - 2) / tabWidth) : 1;
    rowsNeeded = std::max(1, (tabCount - 1) / tabsPerRow + 1);
    rowsShown = std::max(1, std::min(maxRows, rowsNeeded));
    return spins;
}

bool TvkTabBarLayout::IsOneRowOverflow() const
{
    return maxRows == 1 && tabCount > tabsPerRow && tabWidth > 0;
}

bool TvkTabBarLayout::ScrollTo(int first)
{
    int capacity = tabsPerRow * rowsShown;
    if (IsOneRowOverflow())
        capacity -= horizontalSpinWidth / tabWidth;
    if (first + capacity > tabCount)
        first = tabCount - capacity;
    // Must follow the end clamp: 3 tabs with a capacity of 5 give -2 there, which becomes 0 here.
    first = std::max(first, 0);
    if (first == firstVisible)
        return false;
    firstVisible = first;
    return true;
}

bool TvkTabBarLayout::ScrollBy(int direction)
{
    int step = tabsPerRow;
    // The covered tabs round up: with 5 tabs a row, tabs 60 wide and a spin of 30, one is covered
    // and the step is 4.
    if (rowsShown == 1 && tabWidth > 0)
        step = std::max(1, tabsPerRow - ((horizontalSpinWidth - 1) / tabWidth + 1));
    return ScrollTo(firstVisible + direction * step);
}

bool TvkTabBarLayout::EnsureVisible(int index)
{
    if (index < 0 || index >= tabCount)
        return false;
    const bool oneRow = IsOneRowOverflow();
    int capacity = tabsPerRow * rowsShown;
    if (oneRow)
        capacity -= (horizontalSpinWidth - 1) / tabWidth + 2;
    capacity = std::max(capacity, 1);
    if (firstVisible <= index && index < firstVisible + capacity)
        return false;
    if (oneRow)
        return ScrollTo(index < firstVisible ? index : index - capacity);
    // Moves by whole rows, rounded up: with 4 a row, capacity 8 and first 0, tab 9 needs (9 - 0 -
    // 8) / 4 + 1 = 1 row, so first 4 is requested.
    int first = firstVisible;
    if (index < first)
        first -= ((first - index - 1) / tabsPerRow + 1) * tabsPerRow;
    else
        first += ((index - first - capacity) / tabsPerRow + 1) * tabsPerRow;
    return ScrollTo(first);
}

wxPoint TvkTabBarLayout::TabsOrigin() const
{
    return wxPoint(2, windowHeight - tabHeight * rowsShown - 1);
}

wxRect TvkTabBarLayout::TabRect(int index, bool enlarge) const
{
    const int position = index - firstVisible;
    const int row = maxRows == 1 ? 0 : position / tabsPerRow;
    const int column = position - row * tabsPerRow;
    const wxPoint origin = TabsOrigin();
    wxRect rect(origin.x + column * tabWidth, origin.y + row * tabHeight, tabWidth, tabHeight);
    if (enlarge)
    {
        rect.x -= 2;
        rect.y -= 2;
        rect.width += 3;
        rect.height += row == rowsShown - 1 ? 3 : 2;
    }
    return rect;
}

int TvkTabBarLayout::HitTest(const wxPoint& point, int selection) const
{
    if (tabWidth <= 0 || tabHeight <= 0)
        return -1;
    if (selection >= 0 && TabRect(selection, true).Contains(point))
        return selection;
    const wxPoint origin = TabsOrigin();
    // Tested before dividing, since -1 / tabHeight truncates to 0 and would count as the first
    // row.
    if (point.x < origin.x || point.y < origin.y)
        return -1;
    const int row = (point.y - origin.y) / tabHeight;
    const int column = (point.x - origin.x) / tabWidth;
    // One-row mode leaves the column unchecked, so the partly visible tab at the right can be hit.
    if (maxRows == 1 ? row != 0 : (row >= rowsShown || column >= tabsPerRow))
        return -1;
    const int index = row * tabsPerRow + column + firstVisible;
    return index < tabCount ? index : -1;
}

int TvkTabBarLayout::PaintEnd() const
{
    return std::min(tabCount, firstVisible + rowsShown * tabsPerRow + (maxRows == 1 ? 1 : 0));
}
