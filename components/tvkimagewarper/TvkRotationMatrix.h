// 3 x 3 rotation matrices of the pixel-sphere transforms: the turns about the three axes and
// the orientation and viewpoint matrices composed from them, for float and double.
// Row-major, acting on column vectors, in the frame x right, y forward, z up.
#pragma once

template <typename Real>
using TvkMatrix3x3 = Real[3][3];

// Defined and instantiated for float and double in TvkRotationMatrix.cpp.
template <typename Real>
void SetIdentity3x3(TvkMatrix3x3<Real>& m);
// Each replaces m by R m, so the new turn follows the existing ones. Angles in radians.
template <typename Real>
void RotateMatrixX(TvkMatrix3x3<Real>& m, Real angle); // about the horizontal axis (pitch)
template <typename Real>
void RotateMatrixY(TvkMatrix3x3<Real>& m, Real angle); // about the forward axis (roll)
template <typename Real>
void RotateMatrixZ(TvkMatrix3x3<Real>& m, Real angle); // about the vertical axis (yaw)
// (x, y, z) becomes m (x, y, z).
template <typename Real>
void TransformVector3(const TvkMatrix3x3<Real>& m, Real& x, Real& y, Real& z);

// Camera frame to world for an orientation in degrees: Rz(yaw) Rx(-pitch) Ry(-roll), so the
// forward axis points to (sin yaw cos pitch, cos yaw cos pitch, sin pitch). Turns of exactly
// 0 are skipped; false, with m untouched, when all three are 0 and no matrix is needed.
template <typename Real>
bool BuildCameraToWorld(Real yaw, Real pitch, Real roll, TvkMatrix3x3<Real>& m);
// World to camera frame: Ry(roll) Rx(pitch) Rz(-yaw), the exact inverse.
template <typename Real>
bool BuildWorldToCamera(Real yaw, Real pitch, Real roll, TvkMatrix3x3<Real>& m);
// The viewpoint turn, degrees: Rz(yaw) Rx(-pitch), and its inverse Rx(pitch) Rz(-yaw).
template <typename Real>
bool BuildViewpointToPlane(Real yaw, Real pitch, TvkMatrix3x3<Real>& m);
template <typename Real>
bool BuildPlaneToViewpoint(Real yaw, Real pitch, TvkMatrix3x3<Real>& m);
