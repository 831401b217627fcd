// Lens mathematics of rectilinear and equidistant fisheye crops for corner detection, in degrees.
#include "TacpLensGeometry.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double kRadians = std::numbers::pi / 180;

bool IsFisheye(int lensType)
{
    return lensType == vkwpCircularFisheye || lensType == vkwpFullFrameFisheye;
}

// Stricter than GetVerticalFov: an equirectangular lens throws here, so both projections refuse it
// before writing their outputs.
void CheckProjectable(int lensType)
{
    if (lensType != vkwpRectilinear && !IsFisheye(lensType))
        throw TvkException(TranslateText(wxString::FromUTF8("不被支持的镜头类型")));
}

// atan2 that gives 0 where the direction is undefined.
double Atan2OrZero(double y, double x)
{
    return y == 0 && x == 0 ? 0 : std::atan2(y, x);
}
}

double GetVerticalFov(double hfov, double cropWidth, double cropHeight, int lensType)
{
    // The half-angle tangent scales with the crop's side, not the angle itself: 90 degrees over a
    // 200 x 100 crop gives 2 atan(0.5), about 53.1 degrees, where a fisheye gives 45.
    if (lensType == vkwpRectilinear)
        return 2 * std::atan(std::tan(hfov * kRadians / 2) * cropHeight / cropWidth) / kRadians;
    if (IsFisheye(lensType) || lensType == vkwpEquirectangular)
        return hfov * cropHeight / cropWidth;
    throw TvkException(TranslateText(wxString::FromUTF8("镜头类型不被支持")));
}

void AnglesToImagePixel(int lensType, double yaw, double pitch, double hfov, double cropWidth, double cropHeight,
                        double& x, double& y)
{
    CheckProjectable(lensType);
    const double psi = yaw * kRadians;
    const double phi = pitch * kRadians;
    const double h = hfov * kRadians / 2;
    double unitX = 0;
    double unitY = 0;
    if (lensType == vkwpRectilinear)
    {
        unitX = std::tan(psi) / std::tan(h);
        // Off the centre meridian the ray to the image plane is longer by 1 / cos(psi), so the
        // same pitch lands further from the middle row.
        unitY = std::tan(phi) / (std::cos(psi) * std::tan(h));
    }
    else
    {
        // rho is the sine of the angle to the optical axis; atan2 with the cosine recovers that
        // angle beyond 90 degrees too, and g is its share of half the field of view.
        const double rho = std::hypot(std::sin(phi), std::sin(psi) * std::cos(phi));
        const double g = std::atan2(rho, std::cos(psi) * std::cos(phi)) / h;
        // On the axis rho is 0 and the divisions would be 0 / 0; the units stay 0, which is the
        // crop centre.
        if (rho != 0)
        {
            unitX = g * std::cos(phi) * std::sin(psi) / rho;
            unitY = g * std::sin(phi) / rho;
        }
    }
    // Whole coordinates are pixel centres: with a width of 200 the axis falls at x = 99.5.
    x = cropWidth / 2 * (unitX + 1) - 0.5;
    y = cropHeight / 2 - unitY * cropWidth / 2 - 0.5;
}

void ImagePixelToAngles(int lensType, double x, double y, double hfov, double cropWidth, double cropHeight,
                        double& yaw, double& pitch)
{
    CheckProjectable(lensType);
    const double unitX = (x + 0.5 - cropWidth / 2) / (cropWidth / 2);
    const double unitY = (cropHeight / 2 - (y + 0.5)) / (cropWidth / 2);
    const double h = hfov * kRadians / 2;
    double psi = 0;
    double phi = 0;
    if (lensType == vkwpRectilinear)
    {
        psi = std::atan(unitX * std::tan(h));
        // Needs psi first: the cosine undoes the division by cos(psi) in AnglesToImagePixel.
        phi = std::atan(unitY * std::tan(h) * std::cos(psi));
    }
    else
    {
        const double rho = std::hypot(unitX, unitY);
        if (rho != 0)
        {
            const double theta = rho * h;
            psi = std::atan2(unitX * std::sin(theta), rho * std::cos(theta));
            phi = std::atan2(unitY * std::sin(theta), std::hypot(unitX, unitY * std::cos(theta)));
        }
    }
    yaw = psi / kRadians;
    pitch = phi / kRadians;
}

void RotatePitch(double& yaw, double& pitch, double angle)
{
    const double psi = yaw * kRadians;
    const double phi = pitch * kRadians;
    // d is the component along the rotation axis, which the turn leaves alone; e is the radius of
    // the circle the point moves on, and beta its angle there. Yaw 0, pitch 10 turned by 20 gives
    // d = 0, e = 1, beta = 30 degrees, hence pitch 30.
    const double d = std::sin(psi) * std::cos(phi);
    const double e = std::sqrt(std::max(0.0, 1 - d * d));
    const double beta = Atan2OrZero(std::sin(phi), std::cos(psi) * std::cos(phi)) + angle * kRadians;
    // Rounding can push the product just past 1, where asin would return NaN.
    pitch = std::asin(std::clamp(e * std::sin(beta), -1.0, 1.0)) / kRadians;
    yaw = Atan2OrZero(d, e * std::cos(beta)) / kRadians;
}
