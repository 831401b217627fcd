// The warper's description of an image or panorama, its projection codes and the angle helpers.
#pragma once

#include "TvkRect.h"

#include <cstdint>

// The warper's own projection codes. A source image's lens type 0 to 4 arrives unchanged;
// the panorama's projection is converted into one of these at the warper's border.
enum TvkWarpProjection : std::int32_t
{
    vkwpRectilinear = 0,
    vkwpCylindrical = 1,
    vkwpCircularFisheye = 2,
    vkwpFullFrameFisheye = 3, // a lens code only
    vkwpEquirectangular = 4,
    vkwpTransverseEquirectangular = 5,
    vkwpTransverseCylindrical = 6,
    vkwpMercator = 7,
    vkwpTransverseMercator = 8,
    vkwpStereographic = 9, // compression1 is the distance of the perspective centre
    vkwpVedutismo = 10,
    vkwpTransverseVedutismo = 11,
    vkwpRectiFisheye = 12,
};

// One picture as the warper sees it: a source image (lens, orientation, crop) or the
// panorama (output projection, size, and the full projection frame as its crop, which may
// reach beyond the output pixels). Angles in degrees, lengths in pixels; pixel centres lie
// at +0.5. The geometry is relative to the crop: hfov spans the crop width and the optical
// centre is the crop centre moved by (shiftD, shiftE).
class TvkWarpImageParams
{
public:
    TvkWarpImageParams() = default;

    void Assign(const TvkWarpImageParams& other) { *this = other; }
    // Every field 0 and the projection rectilinear, except hfov 90.
    void Reset() { *this = TvkWarpImageParams(); }
    void CopySizeAndCrop(const TvkWarpImageParams& other);
    // The crop becomes the whole image.
    void ResetCrop();
    void SetCropRect(const TvkRect& rect);
    // Each edge + 0.5 truncated toward zero (clamped to int; NaN gives 0).
    TvkRect GetCropRect() const;
    // Inside the crop, right and bottom edges excluded; a circular fisheye also needs the
    // point inside the circle of half the crop width around the crop centre.
    bool IsInsideCrop(double x, double y) const;
    bool IsCropped() const;
    // Carries the description to another image size: crop, shift and shear follow the
    // ratios of the sizes (horizontal values the width ratio, vertical ones the height ratio).
    void Rescale(double newWidth, double newHeight);
    bool HasViewpointCorrection() const;
    // Orientation, lens, shift, shear and viewpoint become 0.
    void ClearTransform();
    // The vertical field of view of the crop in degrees.
    double GetVerticalFov() const;

    double width = 0;
    double height = 0;
    TvkWarpProjection projection = vkwpRectilinear;
    double yaw = 0;
    double roll = 0;
    double pitch = 0;
    double lensA = 0; // r^4
    double lensB = 0; // r^3
    double lensC = 0; // r^2; the linear coefficient is 1 - a - b - c
    double shiftD = 0;
    double shiftE = 0; // downwards positive
    double shearG = 0;
    double shearT = 0;
    double viewpointOffsetX = 0;
    double viewpointOffsetZ = 0;
    double viewpointLogDistance = 0;
    double viewpointYaw = 0;
    double viewpointPitch = 0;
    double hfov = 90;
    double cropLeft = 0;
    double cropTop = 0;
    double cropRight = 0;  // exclusive
    double cropBottom = 0; // exclusive
    double compression1 = 0;
    double compression2 = 0;
};

// The code of the same projection in a frame turned by 90 degrees (1-6, 4-5, 7-8, 10-11);
// every other code is its own partner.
TvkWarpProjection TransversePartner(TvkWarpProjection code);
// Brings pitch into [-90, 90] (turning yaw and roll by 180 when it folds) and wraps all
// three into [-180, 180); degrees.
void NormalizeAngles(double& yaw, double& pitch, double& roll);
// Longitude and latitude in radians of a direction (x right, y forward, z up); longitude 0
// when x and y are both 0.
void VectorToAngles(double x, double y, double z, double& longitude, double& latitude);
// Turns a direction about the horizontal axis so that its elevation in the forward-up plane
// drops by angle (degrees); longitude and latitude in radians, changed in place.
void TiltDirection(double angle, double& longitude, double& latitude);
// A conservative longitude and latitude box (degrees) that contains an image; callers pass
// the crop size floored at 1 and vfov from GetVerticalFov.
void GetImageAngularExtent(double yaw, double pitch, double hfov, double vfov, double cropWidth,
                           double cropHeight, double shiftD, double shiftE, double& yawMin, double& pitchMin,
                           double& yawMax, double& pitchMax);
