// The size of a live preview.
#include "TorxPreviewSize.h"

#include "TorxLensFormulas.h"

#include <algorithm>
#include <cmath>

// Fits the aspect into the client area, then rounds each side half up: 299.5 becomes 300, and 0 is
// raised to 1.
wxSize ComputePreviewSize(const wxSize& client, double aspect)
{
    double width = 0;
    double height = 0;
    FitToAspect(width, height, client.GetWidth(), client.GetHeight(), aspect);
    const auto side = [](double x) { return std::max(1, static_cast<int>(std::floor(x + 0.5))); };
    return {side(width), side(height)};
}
