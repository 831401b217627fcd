// Closed-form lens formulas, aspect fitting and the panorama's aspect ratio.
#include "TorxLensFormulas.h"

#include "TorxProjectionTable.h"
#include "TvkFieldOfView.h"

#include <cmath>

namespace
{
// Converts between focal length, field of view and sensor size in closed form, fits an aspect
// ratio into a box, and passes panorama aspect requests on to the projection table. The functions
// share no state beyond these constants. The two focal length conversions are inverses of each
// other inside their valid ranges.
constexpr double kDegreesPerHalfRadian = 114.59155902616465;    // 2 * 180 / pi
constexpr double kDegreesPerQuarterRadian = 229.1831180523293;  // 4 * 180 / pi
constexpr double kRadiansPerDegree = 0.017453292519943295;
// The diagonal of the 36 x 24 mm frame: sqrt(1872) mm.
const double kFullFrameDiagonal = std::sqrt(1872.0);
}

double FocalLengthPixelsFromHfov(bool fisheye, double hfov, double width)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative widths.
    if (!(width > 0))
        return -1;
    if (fisheye)
        return hfov > 0 && hfov < 720 ? width / (4 * std::sin(hfov * kRadiansPerDegree / 4)) : -1;
    return hfov > 0 && hfov < 180 ? width / (2 * std::tan(hfov * kRadiansPerDegree / 2)) : -1;
}

double HfovFromFocalLength(bool fisheye, double focalLength, double width)
{
    if (!(focalLength > 0) || !(width > 0))
        return -1;
    // The arcsine needs an argument below 1, hence the width limit. With f = 1000 and width = 2000
    // the fisheye gives 4 asin(0.5) = 120 degrees, the rectilinear lens 2 atan(1) = 90.
    if (fisheye)
        return width < 4 * focalLength ? kDegreesPerQuarterRadian * std::asin(width / (4 * focalLength)) : -1;
    return kDegreesPerHalfRadian * std::atan(width / (2 * focalLength));
}

bool SensorSizeFromMultiplier(double multiplier, double imageWidth, double imageHeight, double& sensorWidth,
                              double& sensorHeight)
{
    if (!(multiplier > 0) || !(imageWidth > 0) || !(imageHeight > 0))
        return false;
    const double diagonal = kFullFrameDiagonal / multiplier;
    const double heightOverWidth = imageHeight / imageWidth;
    const double widthOverHeight = imageWidth / imageHeight;
    // Splits the diagonal by Pythagoras: multiplier 1.5 and a 3000 x 2000 image give a diagonal of
    // 28.84 mm and a 24 x 16 mm sensor.
    sensorWidth = diagonal / std::sqrt(1 + heightOverWidth * heightOverWidth);
    sensorHeight = diagonal / std::sqrt(1 + widthOverHeight * widthOverHeight);
    return true;
}

void FitToAspect(double& width, double& height, double maxWidth, double maxHeight, double aspect)
{
    width = height = 0;
    if (!(maxWidth > 0) || !(maxHeight > 0) || !(aspect > 0))
        return;
    // A shape wider than the box is limited by width: in a 400 x 300 box aspect 2 gives 400 x 200,
    // aspect 1 gives 300 x 300.
    if (aspect >= maxWidth / maxHeight)
    {
        width = maxWidth;
        height = maxWidth / aspect;
    }
    else
    {
        height = maxHeight;
        width = maxHeight * aspect;
    }
    // Infinite inputs can yield NaN from the division or product; these checks turn it into 0.
    if (!(width > 0))
        width = 0;
    if (!(height > 0))
        height = 0;
}

double PanoramaAspectRatio(int projection, double hfov, double vfov, double compressionX, double compressionY)
{
    return ProjectionAspectRatio(ToWarperProjection(projection), hfov, vfov, compressionX, compressionY);
}
