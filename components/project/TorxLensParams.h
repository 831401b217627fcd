// The lens values of a project or of one image: field of view, distortion and lens type.
#pragma once

#include <cstdint>

class TbqLockableObservable;

struct TorxLensParams
{
    // Horizontal field of view of the uncropped image, degrees.
    double hfov = 50.0;
    // From focal length and sensor size; -1.0 when unknown.
    double theoreticalHfov = -1.0;
    // Radial distortion coefficients.
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    // 0 rectilinear, 1 cylindrical, 2 circular fisheye, 3 full-frame fisheye, 4 equirectangular.
    std::int32_t lensType = 0;
    // The camera's crop factor.
    double focalLengthMultiplier = 1.0;

    // All seven fields exactly equal.
    bool EqualsLens(const TorxLensParams& other) const;
    // Nothing and false when the lenses are equal. Otherwise copies hfov, a, b, c, the
    // multiplier and the lens type, and the theoretical field of view only with
    // copyTheoreticalHfov, each notified through the owner (or none: a plain copy) when it
    // changes; field, an address inside source, restricts the copy to that field. True.
    bool Assign(const TorxLensParams& source, TbqLockableObservable* owner, const void* field,
                bool copyTheoreticalHfov);
};
