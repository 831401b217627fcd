// Field-of-view questions of the projections: compression factors, scales, vertical and
// horizontal fields of view, aspect ratios, limits and angular ranges in panorama units.
// Fields of view in degrees, sizes in pixels.
#pragma once

#include "TvkWarpImageParams.h"

// Compressed projections replace an angle theta by h tan(theta / h); this is h for a
// compression c: 1 for c <= 0 (and NaN), 1e10 (infinite) above 0.99999, else 1 - ln(1 - c).
double CompressionToTanFactor(double c);
// The inverse: 0 for h <= 1, 1 for h >= 1e10, else 1 - exp(1 - h).
double TanFactorToCompression(double h);
// Raises c (never lowers it) so that the edge of fov stays representable in the
// projection; a NaN compression counts as 0.
void LimitCompressionForFov(TvkWarpProjection code, double fov, double& c);
// The projection extent of half of fov divided by half of size: radians per pixel for the
// projections linear in angle, tangent units per pixel for the tangent ones; 0 for size 0.
// angle (radians) is the off-axis angle at which codes 0 and 6 take their local scale.
double ProjectionScale(TvkWarpProjection code, double fov, double size, double compression = 0,
                       double angle = 0);
// The scale along the vertical axis: ProjectionScale of the transverse partner.
double ProjectionScaleVertical(TvkWarpProjection code, double fov, double size, double compression = 0,
                               double angle = 0);
double ProjectionScaleForward(TvkWarpProjection code, double fov, double size, double compression);
// The vertical field of view of a picture of that size; 0 when width or height is <= 0.
double HfovToVfov(TvkWarpProjection code, double hfov, double width, double height, double compression1,
                  double compression2);
// The horizontal field of view that goes with a vertical one.
double VfovToHfov(TvkWarpProjection code, double vfov, double width, double height, double compression1,
                  double compression2);
// Width / height of a projection showing hfov by vfov; 0 when the vertical extent is 0.
double ProjectionAspectRatio(TvkWarpProjection code, double hfov, double vfov, double compression1,
                             double compression2);
// The range in which the position optimiser keeps an image's values, and so every value a
// project it aligned can hold: fields of view from kSmallestFieldOfView (also what a field of
// view that follows another becomes when it would come out at 0 or less) to
// LargestOptimizedFieldOfView of the image's projection (179 degrees for rectilinear, 361 for
// every other), lens coefficients a, b and c within plus and minus kLargestLensCoefficient.
constexpr double kSmallestFieldOfView = 0.0001;
double LargestOptimizedFieldOfView(TvkWarpProjection code);
constexpr double kLargestLensCoefficient = 100.0;
// The field-of-view limits along one axis. A value above maximum, or equal to it when it is
// not allowed, is brought back to softLimit; callers replace one beyond softLimit by resetValue.
void GetFovLimits(TvkWarpProjection code, bool vertical, double& maximum, bool& maximumAllowed,
                  double& softLimit, double& resetValue);
// The extent in panorama units of a longitude/latitude range (degrees) in a cylindrical
// (kind 0), Mercator (kind 1) or equirectangular (other kinds) panorama of horizontal field
// of view fov; half of fov maps to scale. In the cylindrical and Mercator kinds a latitude
// of -90 or 90 has no extent and leaves its output as the caller set it.
void AngularRangeToPanoramaExtent(double fov, int kind, double lonMin, double latMin, double lonMax,
                                  double latMax, double& xMin, double& yMin, double& xMax, double& yMax,
                                  double scale);
// The same for transverse panoramas: longitude and latitude exchanged on input, x and y on output.
void AngularRangeToPanoramaExtentTransverse(double fov, int kind, double lonMin, double latMin, double lonMax,
                                            double latMax, double& xMin, double& yMin, double& xMax,
                                            double& yMax, double scale);
