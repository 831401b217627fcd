// Where the tabs of a tab bar stand: rows, scrolling and hit tests, without a window.
#pragma once

#include <wx/gdicmn.h>

// The tabs stand in a grid on the bottom edge of the window, above a one-pixel baseline,
// tabsPerRow to a row and at most maxRows rows; in one-row mode (maxRows 1) they continue to
// the right in a single row. firstVisible is the tab in the top-left place. All divisions
// are integer divisions rounding towards zero.
struct TvkTabBarLayout
{
    // Set by the owner.
    int maxRows = 1;
    int tabCount = 0;
    int tabWidth = 0;
    int tabHeight = 21;
    int windowWidth = 0;
    int windowHeight = 0;
    int verticalSpinWidth = 0;
    int horizontalSpinWidth = 0;
    // Kept by the layout.
    int firstVisible = 0;
    int tabsPerRow = 1;
    int rowsNeeded = 1;
    int rowsShown = 0;

    struct Spins
    {
        bool vertical;
        bool horizontal;
    };

    // Recomputes the rows after a change of size, count, tab size or row limit and tells which
    // spin button scrolls: the vertical one beside several rows, whose width the rows lose,
    // or the horizontal one over a single row. firstVisible is not clamped here (ScrollTo).
    Spins Update();
    // Clamps first so that the tabs shown end with the last tab and first is not negative;
    // true when firstVisible changed.
    bool ScrollTo(int first);
    // Scrolls a row, or in a single row a screenful minus the tabs under the spin button.
    bool ScrollBy(int direction);
    // Scrolls the fewest rows (or in one-row mode, tabs) that bring the tab into view; nothing
    // for an index outside the tabs.
    bool EnsureVisible(int index);

    wxPoint TabsOrigin() const;
    // The tab's rectangle; enlarged (for the selected tab, drawn over its neighbours and, in
    // the last row shown, over the baseline) by 2 to the left and top and 1 to the right.
    wxRect TabRect(int index, bool enlarge) const;
    // The tab under point, or -1: the selected tab's enlarged rectangle wins; the strip right
    // of the last column and the baseline row hit nothing. Enabled states are the caller's.
    int HitTest(const wxPoint& point, int selection) const;
    // One past the last tab to paint: the tabs shown, in one-row mode with the partly visible
    // one at the right.
    int PaintEnd() const;

private:
    bool IsOneRowOverflow() const;
};
