// Field-of-view questions of the projections, each answered by the law its projection's
// traits name.
#include "TvkFieldOfView.h"

#include "TvkProjectionsImpl.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double pi = std::numbers::pi;
// CompressionToTanFactor yields at most about 12.5 for c up to 0.99999 and 1e10 above it, so only
// full compression passes this threshold.
constexpr double infiniteFactor = 100000;

// The vertical field of view (degrees) of a picture whose half height spans y projection units.
double VfovOfExtent(const TvkProjectionTraits& traits, double y, double scale, double height, double h2,
                    double hfov, double width, double compression1)
{
    switch (traits.vfov)
    {
    case TvkVfovLaw::compressed:
        // The limit of the formula below for a huge h2: h tan(theta / h) becomes theta, so y is
        // already the half angle in radians.
        if (h2 > infiniteFactor)
            return scale * height * 180 / pi;
        return h2 * std::atan(y / h2) * 360 / pi;
    // Inverts the Mercator ordinate; y = 0 gives 0 degrees.
    case TvkVfovLaw::mercator: return (2 * std::atan(std::exp(y)) - pi / 2) * 360 / pi;
    case TvkVfovLaw::perspective:
    {
        // Twice the polar angle of the top of the centre column under the inverse
        // perspective projection, with the compression as given.
        const double c = compression1;
        const double q = height / width;
        const double hf = hfov * pi / 360;
        const double o = c + 1;
        // The reciprocal of the half width in projection units, so q / B is the half height. With
        // c = 0 the result reduces to atan(q / B), the plain tangent law.
        const double B = (std::cos(hf) + c) / (o * std::sin(hf));
        const double G = std::sqrt(o * B * B + q * q * (1 - c));
        const double K = q * B * (c * c + c) + q * G * std::sqrt(o);
        const double J = G * B * o * std::sqrt(o) - q * q * c;
        // atan2 keeps the half angle right beyond 90 degrees, where J is negative.
        return std::atan2(K, J) * 360 / pi;
    }
    case TvkVfovLaw::arctangent: return std::atan(y) * 360 / pi;
    case TvkVfovLaw::compressedUnlimited: return h2 * std::atan(y / h2) * 360 / pi;
    case TvkVfovLaw::linear: break;
    }
    return scale * height * 180 / pi;
}
}

// Maps compression 0 to 1 onto the h of h tan(theta / h): 0 gives 1, the plain tangent, 0.5 gives
// about 1.69, and values near 1 give 1e10 in place of the infinite logarithm.
double CompressionToTanFactor(double c)
{
    if (c > 0.99999)
        return 1e10;
    if (!(c > 0)) // NaN too
        return 1;
    return 1 - std::log(1 - c);
}

// Inverts CompressionToTanFactor, with the same 1e10 standing for full compression; factors of 1
// or less give 0.
double TanFactorToCompression(double h)
{
    if (h >= 1e10)
        return 1;
    if (h <= 1)
        return 0;
    return 1 - std::exp(1 - h);
}

// Changes the caller's c and, apart from turning NaN into 0, only ever raises it.
void LimitCompressionForFov(TvkWarpProjection code, double fov, double& c)
{
    if (std::isnan(c))
        c = 0;
    const double half = fov * pi / 360;
    switch (GetProjectionTraits(code).limit)
    {
    case TvkCompressionLimit::perspective:
    {
        // The centre distance must exceed -cos(half) for the edge to be representable; 0.1 is the margin.
        const double least = std::min(0.1 - std::cos(half), 1.0);
        // At 180 degrees c becomes at least 0.1; at 360 the sum would be 1.1 and is capped at 1.
        c = std::max(c, least);
        break;
    }
    case TvkCompressionLimit::tangent:
    {
        // h tan(theta / h) needs theta / h below pi / 2 at the edge; 1.1 is the margin.
        const double k = half * (2 / pi) * 1.1;
        // At 360 degrees k is 2.2, which asks for c of at least about 0.70. Up to about 163
        // degrees k stays below 1 and c is left alone.
        if (k > 1)
            c = std::max(c, TanFactorToCompression(k));
        break;
    }
    case TvkCompressionLimit::none: break;
    }
}

// Returns projection units per pixel: the law's value at half the field of view, divided by half
// the size. The compression is limited on a local copy, so the caller's value stays.
double ProjectionScale(TvkWarpProjection code, double fov, double size, double compression, double angle)
{
    LimitCompressionForFov(code, fov, compression);
    if (size == 0)
        return 0;
    const double hf = fov * pi / 360;
    const double hs = size / 2;
    const TvkScaleLaw law = GetProjectionTraits(code).scale;
    switch (law)
    {
    case TvkScaleLaw::tangentAtAngle:
    case TvkScaleLaw::tangent:
    {
        const double h = CompressionToTanFactor(compression);
        if (h > infiniteFactor)
            return hf / hs;
        const double cosine = law == TvkScaleLaw::tangentAtAngle ? std::cos(angle / h) : 1;
        // The slope of h tan(theta / h) is 1 / cos²(theta / h), so the squared cosine turns the
        // scale into radians per pixel at the given angle. The angle is in radians, and the other
        // laws ignore it.
        return h * std::tan(hf / h) * cosine * cosine / hs;
    }
    case TvkScaleLaw::mercator: return std::log(std::tan(pi / 4 + hf / 2)) / hs;
    case TvkScaleLaw::perspective: return (compression + 1) * std::sin(hf) / (std::cos(hf) + compression) / hs;
    case TvkScaleLaw::plainTangent: return std::tan(hf) / hs;
    case TvkScaleLaw::linear: break;
    }
    return hf / hs;
}

double ProjectionScaleVertical(TvkWarpProjection code, double fov, double size, double compression, double angle)
{
    return ProjectionScale(TransversePartner(code), fov, size, compression, angle);
}

double ProjectionScaleForward(TvkWarpProjection code, double fov, double size, double compression)
{
    return ProjectionScale(code, fov, size, compression, 0);
}

// The width and hfov fix the scale, the scale gives the half height y in projection units, and
// VfovOfExtent turns y back into an angle.
double HfovToVfov(TvkWarpProjection code, double hfov, double width, double height, double compression1,
                  double compression2)
{
    // Written as a negation so that NaN sizes also give 0.
    if (!(width > 0 && height > 0))
        return 0;
    // Only compression2 is limited here, for h2; ProjectionScale limits its own copy of
    // compression1.
    LimitCompressionForFov(code, hfov, compression2);
    const double h2 = CompressionToTanFactor(compression2);
    const double scale = ProjectionScale(code, hfov, width, compression1, 0);
    const double y = scale * height / 2;
    return VfovOfExtent(GetProjectionTraits(code), y, scale, height, h2, hfov, width, compression1);
}

double VfovToHfov(TvkWarpProjection code, double vfov, double width, double height, double compression1,
                  double compression2)
{
    // The same question with the axes exchanged, so the sizes and the two compressions swap places
    // as well.
    return HfovToVfov(TransversePartner(code), vfov, height, width, compression2, compression1);
}

double ProjectionAspectRatio(TvkWarpProjection code, double hfov, double vfov, double compression1,
                             double compression2)
{
    // With size 1 this is twice the vertical half extent. Using it as the size below leaves
    // horizontal over vertical extent: for linear laws, 180 by 90 degrees gives 2.
    const double verticalSize = ProjectionScale(TransversePartner(code), vfov, 1, compression2, 0);
    if (verticalSize == 0)
        return 0;
    return ProjectionScale(code, hfov, verticalSize, compression1, 0);
}

double LargestOptimizedFieldOfView(TvkWarpProjection code)
{
    // The rectilinear tangent of half the angle has no finite value at 180 degrees.
    return code == vkwpRectilinear ? 179.0 : 361.0;
}

void GetFovLimits(TvkWarpProjection code, bool vertical, double& maximum, bool& maximumAllowed, double& softLimit,
                  double& resetValue)
{
    const TvkProjectionTraits& traits = GetProjectionTraits(code);
    const TvkFovLimits& limits = vertical ? traits.vertical : traits.horizontal;
    maximum = limits.maximum;
    maximumAllowed = limits.maximumAllowed;
    softLimit = limits.softLimit;
    resetValue = limits.resetValue;
}

void AngularRangeToPanoramaExtent(double fov, int kind, double lonMin, double latMin, double lonMax,
                                  double latMax, double& xMin, double& yMin, double& xMax, double& yMax,
                                  double scale)
{
    // Longitude is linear for each kind: with fov 360 and scale 1, -90 degrees gives -0.5.
    xMin = lonMin * scale / (fov / 2);
    xMax = lonMax * scale / (fov / 2);
    const double hf = fov * pi / 360;
    const double phiMin = latMin * pi / 180, phiMax = latMax * pi / 180;
    switch (kind)
    {
    case 0: // cylindrical: the poles lie at infinity
        // At a pole the output is not written, so the caller must have set yMin and yMax
        // beforehand.
        if (latMin > -90)
            yMin = scale * std::tan(phiMin) / hf;
        if (latMax < 90)
            yMax = scale * std::tan(phiMax) / hf;
        break;
    case 1: // Mercator
        if (latMin > -90)
            yMin = scale * std::log(std::tan((phiMin + pi / 2) / 2)) / hf;
        if (latMax < 90)
            yMax = scale * std::log(std::tan((phiMax + pi / 2) / 2)) / hf;
        break;
    default:
        yMin = scale * phiMin / hf;
        yMax = scale * phiMax / hf;
        break;
    }
}

void AngularRangeToPanoramaExtentTransverse(double fov, int kind, double lonMin, double latMin, double lonMax,
                                            double latMax, double& xMin, double& yMin, double& xMax,
                                            double& yMax, double scale)
{
    // Longitudes go in as latitudes and the outputs swap too, so for kinds 0 and 1 it is xMin and
    // xMax that keep the caller's values at 90 degrees or beyond.
    AngularRangeToPanoramaExtent(fov, kind, latMin, lonMin, latMax, lonMax, yMin, xMin, yMax, xMax, scale);
}
