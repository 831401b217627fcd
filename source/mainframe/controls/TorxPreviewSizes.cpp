// The sizes of the thumbnails and of the main preview.
#include "TorxPreviewSizes.h"

#include "TbqWindowUtilities.h"
#include "TorxDataUnit.h"
#include "TorxSourceThumbnailList.h"

#include <wx/grid.h>

namespace
{
// The project assistant's page, whose thumbnail strip takes the new thumbnail height.
constexpr int kAssistantPageId = 10005;
constexpr int kThumbnailStripId = 10045;

// The cell's margin of 8 pixels, leaving at least 2.
int InnerSize(int cellSize)
{
    return cellSize >= 10 ? cellSize - 8 : 2;
}
}

TorxPreviewSizes PreviewSizesFromGrid(const wxGrid& grid)
{
    return {InnerSize(grid.GetColSize(0)), InnerSize(grid.GetColSize(1)), InnerSize(grid.GetDefaultRowSize())};
}

void UpdatePreviewSizes(wxWindow& frame, TorxDataUnit& dataUnit)
{
    auto* grid = dynamic_cast<wxGrid*>(FindChildWindowById(kSourceImagesGridId, &frame));
    if (grid == nullptr || grid->GetNumberCols() < 2)
        return;
    const TorxPreviewSizes sizes = PreviewSizesFromGrid(*grid);
    dataUnit.SetThumbnailSize(sizes.thumbnailWidth, sizes.height);
    dataUnit.SetMainPreviewSize(sizes.previewWidth, sizes.height);
    if (auto* strip = dynamic_cast<TorxSourceThumbnailList*>(FindChildWindowById(kThumbnailStripId, &frame)))
        strip->SetThumbnailSize(sizes.thumbnailWidth, sizes.height);
    // The assistant's page scrolls: its content, taller with the thumbnails, is fitted again.
    if (wxWindow* page = FindChildWindowById(kAssistantPageId, &frame))
        page->FitInside();
}
