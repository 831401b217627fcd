// A project's shared lens from a focal length and a sensor size.
#include "TorxLensFromFocalLength.h"

#include "TorxLensFormulas.h"
#include "TorxProject.h"
#include "TvkException.h"
#include "TvkRounding.h"

#include <cmath>

namespace
{
// The diagonal of the 36 x 24 mm frame.
const double kFullFrameDiagonal = std::sqrt(1872.0);
constexpr double kSin45 = 0.70710678118654757;
constexpr int kRectilinear = 0;
constexpr int kCircularFisheye = 2;
constexpr int kFullFrameFisheye = 3;

void SetEveryImageCrop(TorxProject& project, double circleDiameter)
{
    for (const auto& image : project.images)
    {
        // A diameter of 0 resets the crop to the full image. Otherwise the square is centred and
        // may reach outside: a 5000 pixel circle on a 6000 x 4000 image starts at 500, -500.
        TvkRect rect{0, 0, image->width, image->height};
        if (circleDiameter > 0)
        {
            const int side = RoundToInt(circleDiameter);
            rect = {RoundToInt((image->width - circleDiameter) / 2), RoundToInt((image->height - circleDiameter) / 2),
                    side, side};
        }
        image->SetCropPixelRect(rect);
    }
}
}

bool IsUsableCameraLength(double millimetres)
{
    return std::isfinite(millimetres) && millimetres > 0;
}

void InitializeLensFromFocalLength(TorxProject& project, double focalLength, bool fisheye, double sensorDiagonal)
{
    TVK_ASSERT(IsUsableCameraLength(focalLength) && IsUsableCameraLength(sensorDiagonal));
    TbqUpdateLocker update(&project);
    double width = 640;
    double height = 480;
    if (!project.images.empty())
    {
        width = project.images.front()->width;
        height = project.images.front()->height;
    }
    // A sensor diagonal of 21.63 mm gives 43.27 / 21.63, a crop factor of about 2.
    const double multiplier = kFullFrameDiagonal / sensorDiagonal;
    TorxLensParams& lens = project.lens;
    project.SetDoubleUnlocked(&lens.focalLengthMultiplier, multiplier);
    for (double* coefficient : {&lens.a, &lens.b, &lens.c})
        project.SetDoubleUnlocked(coefficient, 0);
    project.SetBool(&project.useExif, true);

    const double diagonal = std::hypot(width, height);
    // Stays -1 when no sensor size can be derived, which makes the final check skip both field of
    // view and crops.
    double hfov = -1;
    if (fisheye)
    {
        // The image circle of a 180-degree fisheye, in pixels.
        const double circle = diagonal / sensorDiagonal * 4 * focalLength * kSin45;
        // Diagonal over sensorDiagonal is pixels per millimetre, and 4 * f * sin 45° is the
        // circle's diameter in an equisolid projection. On a 43.27 mm diagonal, 8 mm gives 22.6 mm
        // and a circular fisheye, while 16 mm gives 45.3 mm and fills the frame.
        if (circle < diagonal)
        {
            project.SetIntUnlocked(&lens.lensType, kCircularFisheye);
            project.SetDoubleUnlocked(&lens.hfov, 180);
            SetEveryImageCrop(project, circle);
            return;
        }
        project.SetIntUnlocked(&lens.lensType, kFullFrameFisheye);
        // The last argument is the sensor width in millimetres, taken from the image's
        // proportions: 6000 x 4000 on a 43.27 mm diagonal gives 36.
        hfov = HfovFromFocalLength(true, focalLength, width * sensorDiagonal / diagonal);
    }
    else
    {
        project.SetIntUnlocked(&lens.lensType, kRectilinear);
        double sensorWidth = 0;
        double sensorHeight = 0;
        if (SensorSizeFromMultiplier(multiplier, width, height, sensorWidth, sensorHeight))
            hfov = HfovFromFocalLength(false, focalLength, sensorWidth);
    }
    // An image without a width gives no field of view: the lens keeps its own and its crops.
    if (hfov > 0)
    {
        project.SetDoubleUnlocked(&lens.hfov, hfov);
        SetEveryImageCrop(project, 0);
    }
}

bool AssumeFisheyeLens(double focalLength, double focalMultiplier, double sensorDiagonal,
                       const TorxFisheyeLimits& limits)
{
    const double multiplier = kFullFrameDiagonal / sensorDiagonal;
    // Either test is enough. With the default limits, 10 mm at a crop factor of 1.6 passes the
    // first one although its equivalent of 16 mm exceeds 15. The converter factor counts only in
    // the second test.
    return (focalLength <= limits.maxFocalLength && multiplier <= limits.maxMultiplier) ||
           focalLength * focalMultiplier * multiplier <= limits.maxEquivFocalLength;
}
