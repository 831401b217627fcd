// The sizes of the thumbnails and of the main preview, taken from the source-images grid.
#pragma once

class TorxDataUnit;
class wxGrid;
class wxWindow;

constexpr int kSourceImagesGridId = 10119;

struct TorxPreviewSizes
{
    int thumbnailWidth = 0;
    int previewWidth = 0;
    int height = 0;
    bool operator==(const TorxPreviewSizes&) const = default;
};

// Columns 0 and 1 and the default row height of the grid, each less its 8-pixel margin, or 2
// when below 10.
TorxPreviewSizes PreviewSizesFromGrid(const wxGrid& grid);

// Gives the data unit the thumbnail and main preview sizes of grid 10119, and the thumbnail
// strip 10045 its box, and lays out page 10005 again; nothing while the grid does not exist or has fewer than two columns.
void UpdatePreviewSizes(wxWindow& frame, TorxDataUnit& dataUnit);
