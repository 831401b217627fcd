// Where a proposed project's thumbnails sit in its row of the batch builder's list: cells of
// 100 x 100 in one line or in lines, their animated positions, the row height.
#pragma once

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <vector>

struct TorxBatchBuilderRowLayout
{
    static constexpr int kCellWidth = 100;
    static constexpr int kCellHeight = 100;
    static constexpr int kHorizontalGap = 16;
    static constexpr int kVerticalGap = 16;
    static constexpr int kPitch = kCellWidth + kHorizontalGap;
    static constexpr int kMinimumPitch = 50;
    static constexpr int kMargin = 20;
    static constexpr int kLinkBottomMargin = 16;

    // Only for rows in view, at most one per drawn cell.
    std::vector<wxBitmap> bitmaps;
    // One per image.
    std::vector<wxSize> sizes;
    // Top-left corners of the images' cells in row coordinates, one per image.
    std::vector<wxPoint> start;
    std::vector<wxPoint> current;
    std::vector<wxPoint> target;
    bool expanded = false;
    bool fits = false;
    int rowHeight = 0;
    int drawnCells = 0;
    int cellsPerLine = 1;
    wxRect area;
    bool animating = false;
};

// What a layout pass changed, for the list to repaint, reload and animate.
struct TorxRowArrangement
{
    // The position vectors were resized to the image count: sizes must be read again.
    bool resized = false;
    bool drawnCellsChanged = false;
    bool targetsChanged = false;
};

// Lays out a row of imageCount images for a list whose rows are layoutWidth wide, links
// linkHeight high: fits, drawn cells, cells per line, targets, the area over the current
// positions and the row height. Integer arithmetic; divisions truncate. When a target changed,
// the current positions become the start of the movement.
TorxRowArrangement ArrangeRow(TorxBatchBuilderRowLayout& layout, int imageCount, int layoutWidth, int linkHeight);

// The union of the cells at the current positions; empty without images.
wxRect CellsArea(const std::vector<wxPoint>& positions);

// One animation step: positions between start and target at eased value v, truncated.
void StepRowPositions(TorxBatchBuilderRowLayout& layout, double v);
