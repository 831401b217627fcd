// The pixel-sphere transforms: pixel positions of a described picture to world directions
// (TvkPixelToSphere) and back (TvkSphereToPixel), prepared once from a TvkWarpImageParams.
// TvkPixelToSphere<float> and TvkSphereToPixel<float> serve the warp grid,
// the double forms point mapping; both take the same steps with constants of their precision.
#pragma once

#include "TvkRotationMatrix.h"
#include "TvkWarpImageParams.h"

// The constants of the projection formulas; each projection fills those it reads.
template <typename Real>
struct TvkProjectionConstants
{
    Real thetaH = 0; // half the effective field of view, radians
    Real h1 = 1;     // tangent factors of the compressions
    Real h2 = 1;
    Real e1 = 0; // projection coordinate of the crop's left and right edges
    Real tau = 0;
    // The perspective projection: centre distance s and its derived terms.
    Real s = 0, B = 0, oB = 0, K1 = 0, K2 = 0, K3 = 0, K4 = 0, K5 = 0;
};

// Everything Map reads, prepared by Init. The steps whose flags are false are skipped.
template <typename Real>
struct TvkTransformState
{
    Real width = 0, height = 0; // of the crop
    Real halfWidth = 0, halfHeight = 0, twoOverWidth = 0;
    Real shiftX = 0, shiftY = 0; // optical centre shift plus the crop's corner
    Real halfShearG = 0, shearGOverHeight = 0, halfShearT = 0, shearTOverWidth = 0;
    Real widthOverHeight = 0, heightOverWidth = 0; // the transverse frame's scales
    Real lensA = 0, lensB = 0, lensC = 0, lensD = 1;
    Real lensLimit = 0, lensValueAtLimit = 0, lensSlopeAtLimit = 0;
    Real lensRadiusScale = 1; // normalised radius to units of half the smaller crop side
    Real viewpointDistance = 1, viewpointOffsetX = 0, viewpointOffsetZ = 0;
    TvkMatrix3x3<Real> orientation = {};
    TvkMatrix3x3<Real> viewpoint = {};
    TvkProjectionConstants<Real> projection;
    bool shift = false, lens = false, shear = false, rotation = false, viewpointTranslation = false,
         viewpointRotation = false;
};

template <typename Real>
class TvkPixelToSphere
{
public:
    TvkPixelToSphere() { Init(TvkWarpImageParams()); }
    explicit TvkPixelToSphere(const TvkWarpImageParams& params) { Init(params); }

    // Never fails; a degenerate record gives a transform whose Map returns false or
    // non-finite values. A code outside the table fails in Map.
    void Init(const TvkWarpImageParams& params);
    // The direction (X right, Y forward, Z up, any length) of pixel (x, y); false when the
    // pixel has none (empty crop, or a viewpoint-corrected ray that misses the plane), and
    // the outputs are then meaningless.
    bool Map(Real x, Real y, Real& X, Real& Y, Real& Z) const { return m_Map(m_State, x, y, X, Y, Z); }

    using MapFunction = bool (*)(const TvkTransformState<Real>&, Real, Real, Real&, Real&, Real&);

private:
    TvkTransformState<Real> m_State;
    MapFunction m_Map = nullptr;
};

template <typename Real>
class TvkSphereToPixel
{
public:
    TvkSphereToPixel() { Init(TvkWarpImageParams()); }
    explicit TvkSphereToPixel(const TvkWarpImageParams& params) { Init(params); }

    void Init(const TvkWarpImageParams& params);
    // The pixel that shows direction (X, Y, Z); false when the picture cannot show it, and
    // the outputs are then meaningless. Directions far outside the picture give positions
    // far outside the crop, possibly infinite.
    bool Map(Real X, Real Y, Real Z, Real& x, Real& y) const { return m_Map(m_State, X, Y, Z, x, y); }

    using MapFunction = bool (*)(const TvkTransformState<Real>&, Real, Real, Real, Real&, Real&);

private:
    TvkTransformState<Real> m_State;
    MapFunction m_Map = nullptr;
};

extern template class TvkPixelToSphere<float>;
extern template class TvkPixelToSphere<double>;
extern template class TvkSphereToPixel<float>;
extern template class TvkSphereToPixel<double>;
