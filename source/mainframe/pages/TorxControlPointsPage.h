// The control-point page: two image viewers under their tab bars, the rotation tools and the
// preview exposure between them, and the point list below a sash.
#pragma once

class TvkExtNotebook;
class wxBoxSizer;
class wxWindow;

inline constexpr int kControlPointsPageId = 10011;

// The sizers that bound the height of the lower area when its sash is dragged.
struct TorxControlPointSizers
{
    wxBoxSizer* help = nullptr;
    wxBoxSizer* viewers = nullptr;
    wxBoxSizer* tools = nullptr;
};

// Builds the page and adds it, unselected, as "控制点".
void CreateControlPointsPage(TvkExtNotebook& notebook);

// The three sizers of the page built above, found in its sizer tree; all null for another window.
TorxControlPointSizers FindControlPointSizers(wxWindow& page);
