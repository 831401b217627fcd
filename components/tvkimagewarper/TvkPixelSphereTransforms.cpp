// The pixel-sphere transforms: one chain per direction, instantiated for every projection of
// the table and picked by code when the transform is prepared.
#include "TvkPixelSphereTransforms.h"

#include "TvkException.h"
#include "TvkFieldOfView.h"
#include "TvkLensModel.h"
#include "TvkProjectionsImpl.h"

#include <cmath>
#include <utility>

namespace
{
// Prepares the scales of the normalised frame, in which half the crop width is one unit on both
// axes. An empty crop divides by zero here without raising an error; PixelToSphereWith tests width
// and height before it uses the results.
template <typename Real>
void PrepareFrame(TvkTransformState<Real>& state, const TvkWarpImageParams& params)
{
    state.width = static_cast<Real>(params.cropRight - params.cropLeft);
    state.height = static_cast<Real>(params.cropBottom - params.cropTop);
    state.halfWidth = state.width / 2;
    state.halfHeight = state.height / 2;
    state.twoOverWidth = 2 / state.width;
    state.widthOverHeight = state.width / state.height;
    state.heightOverWidth = state.height / state.width;

    // Any crop offset sets the shift step.
    state.shiftX = static_cast<Real>(params.shiftD + params.cropLeft);
    state.shiftY = static_cast<Real>(params.shiftE + params.cropTop);
    state.shift = state.shiftX != 0 || state.shiftY != 0;

    // Shear moves x by g/2 at the top of the crop, by nothing in the middle and by -g/2 at the
    // bottom. With g = 10 and a height of 100, row 0 moves by 5 and row 100 by -5. T does the same
    // to y across the width.
    const Real g = static_cast<Real>(params.shearG), t = static_cast<Real>(params.shearT);
    state.shear = g != 0 || t != 0;
    state.halfShearG = g / 2;
    state.shearGOverHeight = g / state.height;
    state.halfShearT = t / 2;
    state.shearTOverWidth = t / state.width;
}

template <typename Real>
void PrepareLens(TvkTransformState<Real>& state, const TvkWarpImageParams& params)
{
    state.lensA = static_cast<Real>(params.lensA);
    state.lensB = static_cast<Real>(params.lensB);
    state.lensC = static_cast<Real>(params.lensC);
    state.lens = state.lensA != 0 || state.lensB != 0 || state.lensC != 0;
    // The early return relies on PrepareState having just reset the state, which leaves lensD and
    // lensRadiusScale at 1.
    if (!state.lens)
        return;
    // The four coefficients add up to 1, so a radius of 1 keeps its length. With b = -0.02 and a =
    // c = 0, d is 1.02; radius 1 gets the factor 1 and radius 0.5 gets 1.015.
    state.lensD = 1 - state.lensA - state.lensB - state.lensC;
    LensDistortionLimit(state.lensA, state.lensB, state.lensC, state.lensLimit, state.lensValueAtLimit,
                        state.lensSlopeAtLimit);
    // The lens formula measures radii in halves of the smaller side. For a 3000 x 2000 crop the
    // top edge is at v = 2/3, and the scale 1.5 brings it to 1; in a portrait crop the half width
    // already is that unit.
    state.lensRadiusScale = state.height < state.width ? state.widthOverHeight : Real(1);
}

template <typename Real>
void PrepareViewpointTranslation(TvkTransformState<Real>& state, const TvkWarpImageParams& params)
{
    state.viewpointOffsetX = static_cast<Real>(params.viewpointOffsetX);
    state.viewpointOffsetZ = static_cast<Real>(params.viewpointOffsetZ);
    const Real logDistance = static_cast<Real>(params.viewpointLogDistance);
    state.viewpointTranslation = logDistance != 0 || state.viewpointOffsetX != 0 || state.viewpointOffsetZ != 0;
    // The distance is stored as a logarithm, so 0 means the neutral distance 1 and negative values
    // still give a positive distance.
    state.viewpointDistance = std::exp(logDistance);
}

template <typename Real>
using TvkPrepareFunction = void (*)(TvkProjectionConstants<Real>&, const TvkProjectionInputs&);

// The table is built in code order, so a projection code is its own index. A code outside the
// table gives null, and the caller then leaves the projection constants at their defaults.
template <typename Real, std::size_t... Codes>
TvkPrepareFunction<Real> PickPrepare(TvkWarpProjection code, std::index_sequence<Codes...>)
{
    static constexpr TvkPrepareFunction<Real> table[] = {&TvkProjectionOf<Codes>::template Prepare<Real>...};
    return IsProjectionCode(code) ? table[code] : nullptr;
}

template <typename Real>
void PrepareProjection(TvkTransformState<Real>& state, const TvkWarpImageParams& params)
{
    const TvkWarpProjection code = params.projection;
    // A transverse frame's horizontal axis is the picture's vertical one.
    const double effectiveFov =
        GetProjectionTraits(code).transverse
            ? HfovToVfov(code, params.hfov, params.cropRight - params.cropLeft, params.cropBottom - params.cropTop,
                         params.compression1, params.compression2)
            : params.hfov;
    // Halving and the change to radians are done in one step: 90 degrees becomes pi / 4.
    state.projection.thetaH = static_cast<Real>(effectiveFov) * projection::pi<Real> / 360;
    if (auto prepare = PickPrepare<Real>(code, std::make_index_sequence<projectionCount>()))
        prepare(state.projection, {code, effectiveFov, params.compression1, params.compression2});
}

// Everything but the rotations, which differ by direction.
template <typename Real>
void PrepareState(TvkTransformState<Real>& state, const TvkWarpImageParams& params)
{
    // The reset must come first. An Init on a used object would otherwise keep lens values that
    // PrepareLens does not set when there is no distortion.
    state = TvkTransformState<Real>();
    PrepareFrame(state, params);
    PrepareLens(state, params);
    PrepareViewpointTranslation(state, params);
    PrepareProjection(state, params);
}

// Inverse of ApplyLens. Both coordinates get the same ratio, so the direction from the centre is
// kept and the radius scale cancels out. The centre itself is left alone, since its ratio would be
// 0 / 0.
template <typename Real>
void UndoLens(const TvkTransformState<Real>& state, Real& u, Real& v)
{
    const Real rho = projection::Hypot(u, v);
    if (rho == 0)
        return;
    const Real radius = rho * state.lensRadiusScale;
    const Real ideal = InvertLensDistortion(radius, state.lensA, state.lensB, state.lensC, state.lensLimit,
                                            state.lensValueAtLimit, state.lensSlopeAtLimit);
    u *= ideal / radius;
    v *= ideal / radius;
}

template <typename Real>
void ApplyLens(const TvkTransformState<Real>& state, Real& p, Real& q)
{
    const Real r = projection::Hypot(p, q) * state.lensRadiusScale;
    if (!(r > 0))
        return;
    // Below the limit the polynomial gives the factor directly. From the limit on, the radius
    // follows a straight line, divided by r to make it a factor: limit 1.5, value 1.2 and slope
    // 0.1 turn r = 2 into radius 1.25, a factor of 0.625.
    const Real factor =
        r < state.lensLimit
            ? ((state.lensA * r + state.lensB) * r + state.lensC) * r + state.lensD
            : (state.lensValueAtLimit + (r - state.lensLimit) * state.lensSlopeAtLimit) / r;
    p *= factor;
    q *= factor;
}

// Runs the steps of SphereToPixelWith in reverse order, each one inverted. A change to a step here
// needs the matching change there, or mapping a point out and back no longer returns it.
template <class Projection, typename Real>
bool PixelToSphereWith(const TvkTransformState<Real>& state, Real x, Real y, Real& X, Real& Y, Real& Z)
{
    // Written as a negation so that a NaN size is refused too.
    if (!(state.width > 0 && state.height > 0))
        return false;
    x -= state.shiftX;
    y -= state.shiftY;
    if (state.shear)
    {
        // The second line uses the x that the first has just changed. SphereToPixelWith therefore
        // restores y before x.
        x = x + state.halfShearG - state.shearGOverHeight * y;
        y = y + state.halfShearT - state.shearTOverWidth * x;
    }
    // Both axes use the width's scale, and y turns upwards. In a 4000 x 2000 crop, pixel (3000,
    // 500) becomes u = 0.5, v = 0.25.
    Real u = x * state.twoOverWidth - 1;
    Real v = (state.halfHeight - y) * state.twoOverWidth;
    if (state.lens)
        UndoLens(state, u, v);
    // A quarter turn that makes the vertical axis the projection's horizontal one; the scale
    // brings the top and bottom edges to 1 in size. The pair holds both old values before either
    // variable is overwritten.
    if constexpr (Projection::traits.transverse)
        std::tie(u, v) = std::pair(-v * state.widthOverHeight, u * state.widthOverHeight);
    if (!Projection::MapBackward(state.projection, u, v, X, Y, Z))
        return false;
    if constexpr (Projection::traits.transverse)
        std::tie(X, Z) = std::pair(Z, -X);
    if (state.viewpointRotation)
        TransformVector3(state.viewpoint, X, Y, Z);
    if (state.viewpointTranslation)
    {
        // The ray from the shifted viewpoint meets the plane at unit distance.
        if (Y <= 0)
            return false;
        // With distance 2, a ray with X = 0.25 and Y = 0.5 gets f = 4 and lands at X = 1 plus the
        // offset. A ray with Y <= 0 does not reach the plane.
        const Real f = state.viewpointDistance / Y;
        X = X * f + state.viewpointOffsetX;
        Y = 1;
        Z = Z * f + state.viewpointOffsetZ;
    }
    if (state.rotation)
        TransformVector3(state.orientation, X, Y, Z);
    return true;
}

template <class Projection, typename Real>
bool SphereToPixelWith(const TvkTransformState<Real>& state, Real X, Real Y, Real Z, Real& x, Real& y)
{
    // The orientation here is the world-to-camera matrix from this class's Init; the same field
    // holds the opposite rotation in TvkPixelToSphere.
    if (state.rotation)
        TransformVector3(state.orientation, X, Y, Z);
    if (state.viewpointTranslation)
    {
        if (Y <= 0)
            return false;
        // Dividing by Y puts the point on the plane at unit distance; taking off the offset and
        // setting Y to the distance makes it relative to the shifted viewpoint.
        X = X / Y - state.viewpointOffsetX;
        Z = Z / Y - state.viewpointOffsetZ;
        Y = state.viewpointDistance;
    }
    if (state.viewpointRotation)
        TransformVector3(state.viewpoint, X, Y, Z);
    if constexpr (Projection::traits.transverse)
        std::tie(X, Z) = std::pair(-Z, X);
    Real p, q;
    if (!Projection::MapForward(state.projection, X, Y, Z, p, q))
        return false;
    if constexpr (Projection::traits.transverse)
        std::tie(p, q) = std::pair(q * state.heightOverWidth, -p * state.heightOverWidth);
    if (state.lens)
        ApplyLens(state, p, q);
    x = (p + 1) * state.halfWidth;
    y = state.halfHeight - q * state.halfWidth;
    if (state.shear)
    {
        y = y - state.halfShearT + state.shearTOverWidth * x;
        x = x - state.halfShearG + state.shearGOverHeight * y;
    }
    if (state.shift)
    {
        x += state.shiftX;
        y += state.shiftY;
    }
    return true;
}

// A code outside the table: Init never fails, Map does.
template <typename Real>
bool FailUnknownSphereToPixel(const TvkTransformState<Real>&, Real, Real, Real, Real&, Real&)
{
    ThrowAssertionFailure("false", __FILE__, __LINE__);
}

template <typename Real>
bool FailUnknownPixelToSphere(const TvkTransformState<Real>&, Real, Real, Real&, Real&, Real&)
{
    ThrowAssertionFailure("false", __FILE__, __LINE__);
}

template <typename Real, std::size_t... Codes>
typename TvkPixelToSphere<Real>::MapFunction PickPixelToSphere(TvkWarpProjection code,
                                                               std::index_sequence<Codes...>)
{
    // Each entry is a whole chain compiled for one projection, so the transverse branches cost
    // nothing at run time.
    static constexpr typename TvkPixelToSphere<Real>::MapFunction table[] = {
        &PixelToSphereWith<TvkProjectionOf<Codes>, Real>...};
    return IsProjectionCode(code) ? table[code] : &FailUnknownPixelToSphere<Real>;
}

template <typename Real, std::size_t... Codes>
typename TvkSphereToPixel<Real>::MapFunction PickSphereToPixel(TvkWarpProjection code,
                                                               std::index_sequence<Codes...>)
{
    static constexpr typename TvkSphereToPixel<Real>::MapFunction table[] = {
        &SphereToPixelWith<TvkProjectionOf<Codes>, Real>...};
    return IsProjectionCode(code) ? table[code] : &FailUnknownSphereToPixel<Real>;
}
}

template <typename Real>
void TvkPixelToSphere<Real>::Init(const TvkWarpImageParams& params)
{
    // PrepareState replaces the whole state, so the rotations and their flags have to be set after
    // it.
    PrepareState(m_State, params);
    m_State.rotation = BuildCameraToWorld(static_cast<Real>(params.yaw), static_cast<Real>(params.pitch),
                                          static_cast<Real>(params.roll), m_State.orientation);
    m_State.viewpointRotation = BuildViewpointToPlane(static_cast<Real>(params.viewpointYaw),
                                                      static_cast<Real>(params.viewpointPitch), m_State.viewpoint);
    m_Map = PickPixelToSphere<Real>(params.projection, std::make_index_sequence<projectionCount>());
}

template <typename Real>
void TvkSphereToPixel<Real>::Init(const TvkWarpImageParams& params)
{
    PrepareState(m_State, params);
    m_State.rotation = BuildWorldToCamera(static_cast<Real>(params.yaw), static_cast<Real>(params.pitch),
                                          static_cast<Real>(params.roll), m_State.orientation);
    m_State.viewpointRotation = BuildPlaneToViewpoint(static_cast<Real>(params.viewpointYaw),
                                                      static_cast<Real>(params.viewpointPitch), m_State.viewpoint);
    m_Map = PickSphereToPixel<Real>(params.projection, std::make_index_sequence<projectionCount>());
}

// The header declares these four instantiations extern, so their code has to be produced here.
template class TvkPixelToSphere<float>;
template class TvkPixelToSphere<double>;
template class TvkSphereToPixel<float>;
template class TvkSphereToPixel<double>;
