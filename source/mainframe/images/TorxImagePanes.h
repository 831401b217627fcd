// The main window's three image panes (left and right control-point viewers, crop viewer): the
// controls of each, and the display values the frame gives their viewers.
#pragma once

#include <array>

class TvkBitmapScrollBox;
struct TorxShownImages;

constexpr int kLeftPane = 0;
constexpr int kRightPane = 1;
constexpr int kCropPane = 2;

struct TorxImagePane
{
    int viewerId;
    int tabBarId;
    // The "automatic" rotation tool; the counter-clockwise tool is the id below, the clockwise
    // one the id above.
    int autoRotationToolId;
};

inline constexpr std::array<TorxImagePane, 3> kImagePanes{{{10113, 10099, 10697}, {10117, 10068, 10700},
                                                          {10101, 10148, 10705}}};

// The pane's entry in the shown images.
int& ShownImageOf(TorxShownImages& shown, int pane);
// The pane of a tab bar id; -1 for any other id.
int PaneOfTabBar(int tabBarId);

// Zoom code 0 fits the picture to the window; any other code is a fixed zoom.
void ApplyZoomCode(TvkBitmapScrollBox* viewer, int code);

struct TorxDisplayMultipliers
{
    float red;
    float green;
    float blue;
};

// All values in stops: the project's exposure and red and blue balance, the preview exposure,
// and the image's own red and blue balance and exposure.
struct TorxDisplayExposure
{
    double projectExposure = 0;
    double projectRed = 0;
    double projectBlue = 0;
    double preview = 0;
    double imageRed = 0;
    double imageBlue = 0;
    double imageExposure = 0;
};

// Green carries the opposite of both balances, so that a balance shifts colour, not brightness;
// each exponent is rounded to single precision before the power.
TorxDisplayMultipliers ComputeDisplayMultipliers(const TorxDisplayExposure& exposure);

// The quarter turns a viewer shows for a display rotation code: the code, or for the automatic
// code 4 the turn that brings the image upright (in degrees).
int ShownQuarterTurns(int code, int uprightDegrees);
// The code after a rotation tool: direction 0 the automatic code, +1 a quarter turn clockwise,
// -1 counter-clockwise, from the turn the image shows now.
int RotatedCode(int code, int uprightDegrees, int direction);
