// The projections of the warper, one small struct per code, and the table of codes: the
// only list of codes. Each struct carries its traits (partner, scale and field-of-view laws,
// limits), prepares its constants and maps between normalised picture coordinates and
// directions in both precisions. Private to the warper.
#pragma once

#include "TvkFieldOfView.h"
#include "TvkPixelSphereTransforms.h"
#include "TvkWarpImageParams.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <tuple>
#include <utility>

// How ProjectionScale measures half a field of view.
enum class TvkScaleLaw
{
    linear,           // the angle itself
    tangentAtAngle,   // h tan(angle / h), taken at an off-axis angle
    tangent,          // h tan(angle / h)
    plainTangent,     // tan(angle)
    mercator,         // ln tan(pi / 4 + angle / 2)
    perspective,      // (s + 1) sin(angle) / (cos(angle) + s)
};

// How HfovToVfov turns a vertical extent into a field of view.
enum class TvkVfovLaw
{
    compressed,          // h2 atan(y / h2), the angle itself when h2 is infinite
    mercator,            // the Mercator latitude
    perspective,         // the exact inverse of the perspective projection
    arctangent,          // atan(y)
    compressedUnlimited, // h2 atan(y / h2) without the infinity test
    linear,
};

// How LimitCompressionForFov keeps the edge of a field of view representable.
enum class TvkCompressionLimit
{
    none,
    perspective, // the centre distance must exceed -cos(half field)
    tangent,     // theta / h must stay below pi / 2 at the edge
};

struct TvkFovLimits
{
    double maximum;
    bool maximumAllowed;
    double softLimit;
    double resetValue;
};

inline constexpr TvkFovLimits fovUpTo180{180, false, 160, 120};
inline constexpr TvkFovLimits fovUpTo180Inclusive{180, true, 180, 180};
inline constexpr TvkFovLimits fovUpTo360{360, false, 320, 240};
inline constexpr TvkFovLimits fovUpTo360Inclusive{360, true, 360, 360};

// How GetImageBoundsInPanorama finds the rectangle of a source in a panorama.
enum class TvkBoundsLaw
{
    probeDirections, // map the corners and edge middles of the source's angular box
    cylinder,        // the angular box through AngularRangeToPanoramaExtent
    wholePanorama,
};

// What the rest of the warper needs to know of a projection besides its formulas; the
// defaults are those of a code outside the table.
struct TvkProjectionTraits
{
    TvkWarpProjection partner = vkwpRectilinear;
    bool transverse = false;
    TvkScaleLaw scale = TvkScaleLaw::linear;
    TvkVfovLaw vfov = TvkVfovLaw::linear;
    TvkCompressionLimit limit = TvkCompressionLimit::none;
    TvkFovLimits horizontal = fovUpTo360Inclusive;
    TvkFovLimits vertical = fovUpTo360Inclusive;
    TvkBoundsLaw bounds = TvkBoundsLaw::wholePanorama;
    int extentKind = 2; // of AngularRangeToPanoramaExtent: 0 cylindrical, 1 Mercator, 2 equirectangular
};

// What the struct of one code needs to prepare its constants.
struct TvkProjectionInputs
{
    TvkWarpProjection code;
    double effectiveFov; // degrees; the vertical one for transverse codes
    double compression1;
    double compression2;
};

namespace projection
{
template <typename Real>
inline constexpr Real pi = static_cast<Real>(std::numbers::pi);
template <typename Real>
inline constexpr Real halfPi = static_cast<Real>(std::numbers::pi / 2);
// Longitudes this close to pi are shown at -pi, the left edge.
template <typename Real>
inline constexpr Real piMinusTiny = static_cast<Real>(std::numbers::pi - 1e-5);
// A tangent factor above this counts as infinite: the angle itself is used.
template <typename Real>
inline constexpr Real infiniteFactor = Real(100000);

// sqrt(a^2 + b^2): the single-precision form keeps it in float.
inline float Hypot(float a, float b)
{
    return std::sqrt(a * a + b * b);
}

inline double Hypot(double a, double b)
{
    return std::hypot(a, b);
}

template <typename Real>
Real Longitude(Real x, Real y)
{
    return (x == 0 && y == 0) ? Real(0) : std::atan2(x, y);
}

// The tangent factor of a compression after it was raised for the field of view.
template <typename Real>
Real TanFactor(const TvkProjectionInputs& in, double compression)
{
    LimitCompressionForFov(in.code, in.effectiveFov, compression);
    return static_cast<Real>(CompressionToTanFactor(compression));
}

// The projection coordinate of the crop edge for the tangent factor h.
template <typename Real>
Real TangentExtent(Real thetaH, Real h)
{
    if (h > infiniteFactor<Real>)
        return thetaH;
    if (h > 1)
        return h * std::tan(thetaH / h);
    return std::tan(thetaH);
}

// tan(h atan(w / h)): back from the compressed coordinate w to a tangent; w for h <= 1.
template <typename Real>
Real Uncompress(Real w, Real h)
{
    return h > 1 ? std::tan(h * std::atan(w / h)) : w;
}

// The compressed coordinate of an angle whose tangent is ratio.
template <typename Real>
Real Compress(Real angle, Real ratio, Real h)
{
    if (h > infiniteFactor<Real>)
        return angle;
    if (h > 1)
        return h * std::tan(angle / h);
    return ratio;
}

// Straight ahead, the direction of the optical axis.
template <typename Real>
bool Forward(Real& X, Real& Y, Real& Z)
{
    X = 0;
    Y = 1;
    Z = 0;
    return true;
}

template <typename Real>
bool FromLongitudeLatitude(Real lambda, Real phi, Real& X, Real& Y, Real& Z)
{
    X = std::sin(lambda) * std::cos(phi);
    Y = std::cos(lambda) * std::cos(phi);
    Z = std::sin(phi);
    return true;
}

// A direction at polar angle theta from the axis, towards (u, v) at radius rho.
template <typename Real>
bool FromPolar(Real u, Real v, Real rho, Real theta, Real& X, Real& Y, Real& Z)
{
    X = u * std::sin(theta) / rho;
    Y = std::cos(theta);
    Z = v * std::sin(theta) / rho;
    return true;
}

// The point at normalised radius r towards (X, Z) from the axis; to the right when rho is 0.
template <typename Real>
bool ToPolar(Real X, Real Z, Real rho, Real r, Real& p, Real& q)
{
    p = rho == 0 ? r : X * r / rho;
    q = rho == 0 ? Real(0) : Z * r / rho;
    return true;
}

// Longitude in units of thetaH; a longitude at pi is shown at the left edge.
template <typename Real>
Real WrappedLongitude(const TvkProjectionConstants<Real>& k, Real X, Real Y)
{
    Real lambda = Longitude(X, Y);
    if (lambda >= piMinusTiny<Real>)
        lambda = -pi<Real>;
    return lambda / k.thetaH;
}
}

// The projections that need nothing but the half field of view.
struct TvkProjectionWithoutConstants
{
    template <typename Real>
    static void Prepare(TvkProjectionConstants<Real>&, const TvkProjectionInputs&)
    {
    }
};

struct TvkRectilinearProjection
{
    static constexpr TvkWarpProjection code = vkwpRectilinear;
    static constexpr TvkProjectionTraits traits{.partner = vkwpRectilinear, .scale = TvkScaleLaw::tangentAtAngle,
                                                .vfov = TvkVfovLaw::compressed, .horizontal = fovUpTo180,
                                                .vertical = fovUpTo180, .bounds = TvkBoundsLaw::probeDirections};

    template <typename Real>
    static void Prepare(TvkProjectionConstants<Real>& k, const TvkProjectionInputs& in)
    {
        k.h1 = projection::TanFactor<Real>(in, in.compression1);
        k.h2 = projection::TanFactor<Real>(in, in.compression2);
        k.e1 = projection::TangentExtent(k.thetaH, k.h1);
    }

    template <typename Real>
    static bool MapBackward(const TvkProjectionConstants<Real>& k, Real u, Real v, Real& X, Real& Y, Real& Z)
    {
        X = Axis(u * k.e1, k.h1);
        Y = 1;
        Z = Axis(v * k.e1, k.h2); // the horizontal extent scales both axes
        return true;
    }

    template <typename Real>
    static bool MapForward(const TvkProjectionConstants<Real>& k, Real X, Real Y, Real Z, Real& p, Real& q)
    {
        if (Y <= 0)
            return false;
        p = projection::Compress(std::atan2(X, Y), X / Y, k.h1) / k.e1;
        q = projection::Compress(std::atan2(Z, Y), Z / Y, k.h2) / k.e1;
        return true;
    }

private:
    template <typename Real>
    static Real Axis(Real w, Real h)
    {
        return h > projection::infiniteFactor<Real> ? std::tan(w) : projection::Uncompress(w, h);
    }
};

struct TvkCylindricalProjection
{
    static constexpr TvkWarpProjection code = vkwpCylindrical;
    static constexpr TvkProjectionTraits traits{.partner = vkwpTransverseCylindrical, .vfov = TvkVfovLaw::compressed,
                                                .vertical = fovUpTo180, .bounds = TvkBoundsLaw::cylinder,
                                                .extentKind = 0};

    template <typename Real>
    static void Prepare(TvkProjectionConstants<Real>& k, const TvkProjectionInputs& in)
    {
        k.h2 = projection::TanFactor<Real>(in, in.compression2);
    }

    template <typename Real>
    static bool MapBackward(const TvkProjectionConstants<Real>& k, Real u, Real v, Real& X, Real& Y, Real& Z)
    {
        const Real lambda = u * k.thetaH, w = v * k.thetaH;
        if (k.h2 > projection::infiniteFactor<Real>)
            return projection::FromLongitudeLatitude(lambda, w, X, Y, Z);
        X = std::sin(lambda);
        Y = std::cos(lambda);
        Z = projection::Uncompress(w, k.h2);
        return true;
    }

    template <typename Real>
    static bool MapForward(const TvkProjectionConstants<Real>& k, Real X, Real Y, Real Z, Real& p, Real& q)
    {
        const Real rhoXY = projection::Hypot(X, Y);
        p = projection::Longitude(X, Y) / k.thetaH;
        q = projection::Compress(std::atan2(Z, rhoXY), Z / rhoXY, k.h2) / k.thetaH;
        return true;
    }
};

struct TvkCircularFisheyeProjection : TvkProjectionWithoutConstants
{
    static constexpr TvkWarpProjection code = vkwpCircularFisheye;
    static constexpr TvkProjectionTraits traits{.partner = vkwpCircularFisheye};

    template <typename Real>
    static bool MapBackward(const TvkProjectionConstants<Real>& k, Real u, Real v, Real& X, Real& Y, Real& Z)
    {
        const Real rho = projection::Hypot(u, v);
        if (rho == 0)
            return projection::Forward(X, Y, Z);
        return projection::FromPolar(u, v, rho, rho * k.thetaH, X, Y, Z);
    }

    template <typename Real>
    static bool MapForward(const TvkProjectionConstants<Real>& k, Real X, Real Y, Real Z, Real& p, Real& q)
    {
        const Real rho = projection::Hypot(Z, X);
        return projection::ToPolar(X, Z, rho, std::atan2(rho, Y) / k.thetaH, p, q);
    }
};

struct TvkFullFrameFisheyeProjection : TvkCircularFisheyeProjection
{
    static constexpr TvkWarpProjection code = vkwpFullFrameFisheye;
    static constexpr TvkProjectionTraits traits{.partner = vkwpFullFrameFisheye};
};

struct TvkEquirectangularProjection : TvkProjectionWithoutConstants
{
    static constexpr TvkWarpProjection code = vkwpEquirectangular;
    static constexpr TvkProjectionTraits traits{.partner = vkwpTransverseEquirectangular,
                                                .vertical = fovUpTo180Inclusive, .bounds = TvkBoundsLaw::cylinder,
                                                .extentKind = 2};

    template <typename Real>
    static bool MapBackward(const TvkProjectionConstants<Real>& k, Real u, Real v, Real& X, Real& Y, Real& Z)
    {
        return projection::FromLongitudeLatitude(u * k.thetaH, v * k.thetaH, X, Y, Z);
    }

    template <typename Real>
    static bool MapForward(const TvkProjectionConstants<Real>& k, Real X, Real Y, Real Z, Real& p, Real& q)
    {
        p = projection::WrappedLongitude(k, X, Y);
        q = std::atan2(Z, projection::Hypot(X, Y)) / k.thetaH;
        return true;
    }
};

struct TvkTransverseEquirectangularProjection : TvkEquirectangularProjection
{
    static constexpr TvkWarpProjection code = vkwpTransverseEquirectangular;
    static constexpr TvkProjectionTraits traits{.partner = vkwpEquirectangular, .transverse = true,
                                                .horizontal = fovUpTo180Inclusive, .bounds = TvkBoundsLaw::cylinder,
                                                .extentKind = 2};
};

struct TvkTransverseCylindricalProjection : TvkCylindricalProjection
{
    static constexpr TvkWarpProjection code = vkwpTransverseCylindrical;
    static constexpr TvkProjectionTraits traits{.partner = vkwpCylindrical, .transverse = true,
                                                .scale = TvkScaleLaw::tangentAtAngle, .horizontal = fovUpTo180,
                                                .bounds = TvkBoundsLaw::cylinder, .extentKind = 0};

    template <typename Real>
    static void Prepare(TvkProjectionConstants<Real>& k, const TvkProjectionInputs& in)
    {
        k.h2 = projection::TanFactor<Real>(in, in.compression1);
    }
};

struct TvkMercatorProjection : TvkProjectionWithoutConstants
{
    static constexpr TvkWarpProjection code = vkwpMercator;
    static constexpr TvkProjectionTraits traits{.partner = vkwpTransverseMercator, .vfov = TvkVfovLaw::mercator,
                                                .vertical = fovUpTo180, .bounds = TvkBoundsLaw::cylinder,
                                                .extentKind = 1};

    template <typename Real>
    static bool MapBackward(const TvkProjectionConstants<Real>& k, Real u, Real v, Real& X, Real& Y, Real& Z)
    {
        const Real phi = 2 * std::atan(std::exp(v * k.thetaH)) - projection::halfPi<Real>;
        return projection::FromLongitudeLatitude(u * k.thetaH, phi, X, Y, Z);
    }

    template <typename Real>
    static bool MapForward(const TvkProjectionConstants<Real>& k, Real X, Real Y, Real Z, Real& p, Real& q)
    {
        p = projection::WrappedLongitude(k, X, Y);
        const Real phi = std::atan2(Z, projection::Hypot(X, Y));
        q = std::log(std::tan((phi + projection::halfPi<Real>) / 2)) / k.thetaH;
        return true;
    }
};

struct TvkTransverseMercatorProjection : TvkMercatorProjection
{
    static constexpr TvkWarpProjection code = vkwpTransverseMercator;
    static constexpr TvkProjectionTraits traits{.partner = vkwpMercator, .transverse = true,
                                                .scale = TvkScaleLaw::mercator, .horizontal = fovUpTo180,
                                                .bounds = TvkBoundsLaw::cylinder, .extentKind = 1};
};

// Perspective from a centre at distance s behind the sphere centre: r(theta) =
// (1 + s) sin(theta) / (s + cos(theta)), normalised so that thetaH lands on u = 1.
struct TvkStereographicProjection
{
    static constexpr TvkWarpProjection code = vkwpStereographic;
    static constexpr TvkProjectionTraits traits{.partner = vkwpStereographic, .scale = TvkScaleLaw::perspective,
                                                .vfov = TvkVfovLaw::perspective,
                                                .limit = TvkCompressionLimit::perspective, .horizontal = fovUpTo360,
                                                .vertical = fovUpTo360};

    template <typename Real>
    static void Prepare(TvkProjectionConstants<Real>& k, const TvkProjectionInputs& in)
    {
        double distance = in.compression1;
        LimitCompressionForFov(in.code, in.effectiveFov, distance);
        const Real s = static_cast<Real>(distance);
        const Real o = s + 1;
        k.s = s;
        k.B = (std::cos(k.thetaH) + s) / (o * std::sin(k.thetaH));
        k.oB = o * k.B;
        k.K1 = o * k.B * k.B;
        k.K2 = o * o * k.B * k.B;
        k.K3 = std::sqrt(o);
        k.K4 = k.B * o * std::sqrt(o);
        k.K5 = o * s * k.B;
    }

    template <typename Real>
    static bool MapBackward(const TvkProjectionConstants<Real>& k, Real u, Real v, Real& X, Real& Y, Real& Z)
    {
        const Real E = u * u + v * v;
        if (E == 0)
            return projection::Forward(X, Y, Z);
        const Real Q = 1 / (E + k.K2);
        const Real G = std::sqrt(E * (1 - k.s) + k.K1);
        const Real I = (k.K3 * G + k.K5) * Q;
        X = u * I;
        Y = Q * (k.K4 * G - k.s * E);
        Z = v * I;
        return true;
    }

    template <typename Real>
    static bool MapForward(const TvkProjectionConstants<Real>& k, Real X, Real Y, Real Z, Real& p, Real& q)
    {
        const Real denominator = Y + k.s * std::sqrt(X * X + Y * Y + Z * Z);
        if (denominator <= 0)
            return false;
        const Real f = k.oB / denominator;
        p = X * f;
        q = Z * f;
        return true;
    }
};

// The horizontal angle compressed by h tan(angle / h) with the meridians kept vertical.
struct TvkVedutismoProjection
{
    static constexpr TvkWarpProjection code = vkwpVedutismo;
    static constexpr TvkProjectionTraits traits{.partner = vkwpTransverseVedutismo, .scale = TvkScaleLaw::tangent,
                                                .vfov = TvkVfovLaw::arctangent, .limit = TvkCompressionLimit::tangent,
                                                .vertical = fovUpTo180};

    template <typename Real>
    static void Prepare(TvkProjectionConstants<Real>& k, const TvkProjectionInputs& in)
    {
        PrepareWith(k, in, in.compression1);
    }

    template <typename Real>
    static bool MapBackward(const TvkProjectionConstants<Real>& k, Real u, Real v, Real& X, Real& Y, Real& Z)
    {
        const bool infinite = k.h1 > projection::infiniteFactor<Real>;
        const Real beta = infinite ? u * k.thetaH : k.h1 * std::atan(u * k.tau);
        X = std::sin(beta);
        Y = std::cos(beta);
        if (u != 0)
            Z = v * X / u;
        else
            Z = infinite ? v * k.thetaH : v * k.h1 * k.tau;
        return true;
    }

    template <typename Real>
    static bool MapForward(const TvkProjectionConstants<Real>& k, Real X, Real Y, Real Z, Real& p, Real& q)
    {
        if (X == 0)
        {
            if (Y <= 0)
                return false;
            p = 0;
            q = (Z / Y) / k.e1;
            return true;
        }
        const Real lambda = projection::Longitude(X, Y);
        p = (k.h1 > projection::infiniteFactor<Real> ? lambda : k.h1 * std::tan(lambda / k.h1)) / k.e1;
        q = p * Z / X;
        return true;
    }

protected:
    template <typename Real>
    static void PrepareWith(TvkProjectionConstants<Real>& k, const TvkProjectionInputs& in, double compression)
    {
        k.h1 = projection::TanFactor<Real>(in, compression);
        k.e1 = projection::TangentExtent(k.thetaH, k.h1);
        k.tau = std::tan(k.thetaH / k.h1);
    }
};

struct TvkTransverseVedutismoProjection : TvkVedutismoProjection
{
    static constexpr TvkWarpProjection code = vkwpTransverseVedutismo;
    static constexpr TvkProjectionTraits traits{.partner = vkwpVedutismo, .transverse = true,
                                                .scale = TvkScaleLaw::plainTangent,
                                                .vfov = TvkVfovLaw::compressedUnlimited,
                                                .limit = TvkCompressionLimit::tangent, .horizontal = fovUpTo180};

    template <typename Real>
    static void Prepare(TvkProjectionConstants<Real>& k, const TvkProjectionInputs& in)
    {
        PrepareWith(k, in, in.compression2);
    }
};

// Radially symmetric h tan(angle / h): rectilinear at h = 1, equidistant fisheye as h grows.
struct TvkRectiFisheyeProjection
{
    static constexpr TvkWarpProjection code = vkwpRectiFisheye;
    static constexpr TvkProjectionTraits traits{.partner = vkwpRectiFisheye, .scale = TvkScaleLaw::tangent,
                                                .vfov = TvkVfovLaw::compressed,
                                                .limit = TvkCompressionLimit::tangent};

    template <typename Real>
    static void Prepare(TvkProjectionConstants<Real>& k, const TvkProjectionInputs& in)
    {
        k.h1 = projection::TanFactor<Real>(in, in.compression1);
        k.e1 = projection::TangentExtent(k.thetaH, k.h1);
    }

    template <typename Real>
    static bool MapBackward(const TvkProjectionConstants<Real>& k, Real u, Real v, Real& X, Real& Y, Real& Z)
    {
        const Real rho = std::sqrt(u * u + v * v);
        if (rho == 0)
            return projection::Forward(X, Y, Z);
        const Real theta = k.h1 > projection::infiniteFactor<Real> ? rho * k.thetaH
                                                                    : k.h1 * std::atan(rho * k.e1 / k.h1);
        return projection::FromPolar(u, v, rho, theta, X, Y, Z);
    }

    template <typename Real>
    static bool MapForward(const TvkProjectionConstants<Real>& k, Real X, Real Y, Real Z, Real& p, Real& q)
    {
        const Real rho = std::sqrt(X * X + Z * Z);
        const Real theta = std::atan2(rho, Y);
        const Real r = (k.h1 > projection::infiniteFactor<Real> ? theta : k.h1 * std::tan(theta / k.h1)) / k.e1;
        return projection::ToPolar(X, Z, rho, r, p, q);
    }
};

// The table of codes: position i holds the projection of code i.
using TvkProjectionTable =
    std::tuple<TvkRectilinearProjection, TvkCylindricalProjection, TvkCircularFisheyeProjection,
               TvkFullFrameFisheyeProjection, TvkEquirectangularProjection, TvkTransverseEquirectangularProjection,
               TvkTransverseCylindricalProjection, TvkMercatorProjection, TvkTransverseMercatorProjection,
               TvkStereographicProjection, TvkVedutismoProjection, TvkTransverseVedutismoProjection,
               TvkRectiFisheyeProjection>;

inline constexpr int projectionCount = std::tuple_size_v<TvkProjectionTable>;

template <int Code>
using TvkProjectionOf = std::tuple_element_t<Code, TvkProjectionTable>;

inline constexpr bool IsProjectionCode(int code)
{
    return code >= 0 && code < projectionCount;
}

namespace projection
{
template <std::size_t... Codes>
constexpr bool CodesMatchPositions(std::index_sequence<Codes...>)
{
    return ((TvkProjectionOf<Codes>::code == static_cast<int>(Codes)) && ...);
}

template <std::size_t... Codes>
constexpr bool PartnersArePaired(std::index_sequence<Codes...>)
{
    return ((TvkProjectionOf<TvkProjectionOf<Codes>::traits.partner>::traits.partner == static_cast<int>(Codes)) &&
            ...);
}

template <std::size_t... Codes>
constexpr auto CollectTraits(std::index_sequence<Codes...>)
{
    return std::array<TvkProjectionTraits, sizeof...(Codes)>{TvkProjectionOf<Codes>::traits...};
}
}

static_assert(projection::CodesMatchPositions(std::make_index_sequence<projectionCount>()));
static_assert(projection::PartnersArePaired(std::make_index_sequence<projectionCount>()));

// The traits of a code; TransversePartner keeps a code outside the table as its own partner.
inline const TvkProjectionTraits& GetProjectionTraits(TvkWarpProjection code)
{
    static constexpr auto table = projection::CollectTraits(std::make_index_sequence<projectionCount>());
    static constexpr TvkProjectionTraits others;
    return IsProjectionCode(code) ? table[code] : others;
}
