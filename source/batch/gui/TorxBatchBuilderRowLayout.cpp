// The thumbnail layout of one project row of the batch builder's list.
#include "TorxBatchBuilderRowLayout.h"

#include <algorithm>

using Layout = TorxBatchBuilderRowLayout;

// Computes where a row's image cells stand and moves them there step by step. ArrangeRow chooses
// between a line at full pitch, wrapped lines and one squeezed line, writes the targets and, when
// one of them differs, makes the current positions the start of the movement. StepRowPositions
// then blends start and target into the current positions, so it needs an ArrangeRow before it.
// Both finish by rebuilding the area through CellsArea, which seeds its union with the first cell
// and returns an empty rectangle for no positions.
wxRect CellsArea(const std::vector<wxPoint>& positions)
{
    wxRect area;
    for (std::size_t i = 0; i < positions.size(); ++i)
    {
        const wxRect cell(positions[i], wxSize(Layout::kCellWidth, Layout::kCellHeight));
        area = i == 0 ? cell : area.Union(cell);
    }
    return area;
}

TorxRowArrangement ArrangeRow(Layout& layout, int imageCount, int layoutWidth, int linkHeight)
{
    TorxRowArrangement changes;
    const int n = imageCount;
    const int available = layoutWidth - 2 * Layout::kMargin;
    const std::size_t count = static_cast<std::size_t>(std::max(n, 0));
    if (layout.start.size() != count || layout.current.size() != count || layout.target.size() != count)
    {
        layout.start.resize(count, wxPoint(0, 0));
        layout.current.resize(count, wxPoint(0, 0));
        layout.target.resize(count, wxPoint(0, 0));
        changes.resized = true;
    }

    int pitch = Layout::kPitch;
    int drawn = n;
    const int span = available - Layout::kCellWidth;
    const int squeezed = n >= 2 ? span / (n - 1) : Layout::kPitch;
    if (n >= 2 && squeezed < Layout::kPitch)
    {
        layout.fits = false;
        pitch = std::max(squeezed, Layout::kMinimumPitch);
        // The quotient leaves room for the count cell: width 500 gives a span of 360, ten images
        // squeeze to 360 / 9 = 40, the pitch is held at 50, and 360 / 50 = 7 are drawn. The clamp
        // keeps the result at 0 when a narrow row makes the span negative.
        drawn = layout.expanded ? n : std::clamp(span / pitch, 0, n);
    }
    else
        layout.fits = true;
    if (drawn != layout.drawnCells)
        changes.drawnCellsChanged = true;
    layout.drawnCells = drawn;

    const bool flow = layout.fits || layout.expanded;
    if (flow)
    {
        pitch = Layout::kPitch;
        layout.cellsPerLine = span / Layout::kPitch + 1;
    }
    else
        layout.cellsPerLine = drawn;
    layout.cellsPerLine = std::max(layout.cellsPerLine, 1);

    int x = Layout::kMargin;
    int y = Layout::kMargin;
    int column = 0;
    for (int i = 0; i < n; ++i)
    {
        const wxPoint target(x, y);
        if (layout.target[i] != target)
        {
            layout.target[i] = target;
            changes.targetsChanged = true;
        }
        // In one squeezed line the cell after the drawn ones shows the count and every later
        // image waits one pitch behind it.
        if (i <= drawn)
            x += pitch;
        ++column;
        // The last image opens no new line: four images at four per line leave y at 20, so the row
        // height gains no empty line.
        if (flow && column == layout.cellsPerLine && i != n - 1)
        {
            column = 0;
            x = Layout::kMargin;
            y += Layout::kCellHeight + Layout::kVerticalGap;
        }
    }

    layout.area = CellsArea(layout.current);
    if (changes.targetsChanged)
        layout.start = layout.current;
    layout.rowHeight = Layout::kCellHeight + y + linkHeight + 2 * Layout::kLinkBottomMargin;
    return changes;
}

void StepRowPositions(Layout& layout, double v)
{
    const std::size_t count = std::min({layout.start.size(), layout.current.size(), layout.target.size()});
    for (std::size_t i = 0; i < count; ++i)
    {
        layout.current[i].x = static_cast<int>(layout.start[i].x * (1 - v) + layout.target[i].x * v);
        layout.current[i].y = static_cast<int>(layout.start[i].y * (1 - v) + layout.target[i].y * v);
    }
    layout.area = CellsArea(layout.current);
}
