// The main window's image panes and the display values of their viewers.
#include "TorxImagePanes.h"

#include "TorxMainFrameUpdater.h"
#include "TvkBitmapScrollBox.h"

#include <cmath>

namespace
{
constexpr int kAutomaticRotation = 4;
} // namespace

int& ShownImageOf(TorxShownImages& shown, int pane)
{
    if (pane == kLeftPane)
        return shown.leftImage;
    if (pane == kRightPane)
        return shown.rightImage;
    return shown.cropImage;
}

int PaneOfTabBar(int tabBarId)
{
    for (int pane = 0; pane < int(kImagePanes.size()); ++pane)
    {
        if (kImagePanes[pane].tabBarId == tabBarId)
            return pane;
    }
    return -1;
}

std::vector<int> PanesOfZoomChoice(int choiceId)
{
    if (choiceId == kCropZoomChoiceId)
        return {kCropPane};
    return {kRightPane, kLeftPane};
}

void ApplyZoomCode(TvkBitmapScrollBox* viewer, int code)
{
    if (!viewer)
        return;
    viewer->SetFitToWindow(code == 0);
    // Each viewer keeps its centre and tells no one: a linked partner's deferred report would
    // otherwise re-centre the viewer after the wheel put the pixel under the pointer.
    if (code != 0)
        viewer->SetZoom(code, false);
}

TorxDisplayMultipliers ComputeDisplayMultipliers(const TorxDisplayExposure& e)
{
    const auto power = [](double exponent) { return std::exp2(static_cast<float>(exponent)); };
    const double E = e.projectExposure;
    const double V = e.preview;
    return {power(E + e.projectRed + V + e.imageRed + e.imageExposure),
            power(E - e.projectRed - e.projectBlue + V - e.imageRed - e.imageBlue + e.imageExposure),
            power(E + e.projectBlue + V + e.imageBlue + e.imageExposure)};
}

int ShownQuarterTurns(int code, int uprightDegrees)
{
    return code == kAutomaticRotation ? uprightDegrees / 90 : code;
}

int RotatedCode(int code, int uprightDegrees, int direction)
{
    if (direction == 0)
        return kAutomaticRotation;
    const int turns = ShownQuarterTurns(code, uprightDegrees);
    return (turns + (direction > 0 ? 1 : 3)) % 4;
}
