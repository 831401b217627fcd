// 4x4 matrices and 3-vectors for image orientations: product, inverse, decomposition,
// the yaw/pitch/roll rotations and their composition.
#pragma once

// Row-major; a point is a row vector multiplied from the left.
struct TvkMatrix4
{
    double m[4][4];
};

struct TvkVector3
{
    double x, y, z;
};

// What DecomposeMatrix4 takes out of a matrix; rotations in radians.
struct TvkMatrixComponents
{
    double scaleX, scaleY, scaleZ;
    double shearXY, shearXZ, shearYZ;
    double rotationX, rotationY, rotationZ;
    double translationX, translationY, translationZ;
    double perspectiveX, perspectiveY, perspectiveZ, perspectiveW;
};

double Vector3Length(const TvkVector3& v);
// Scales v to the given length; a zero vector stays zero.
void Vector3SetLength(TvkVector3& v, double length);
double Vector3Dot(const TvkVector3& a, const TvkVector3& b);
void Vector3Cross(const TvkVector3& a, const TvkVector3& b, TvkVector3& result);
// result = sa * a + sb * b.
void Vector3Combine(const TvkVector3& a, const TvkVector3& b, TvkVector3& result, double sa, double sb);

// c = a x b; c may be a or b.
void MultiplyMatrix4(const TvkMatrix4& a, const TvkMatrix4& b, TvkMatrix4& c);
// The transposed cofactor matrix, so that m x adjoint = determinant x identity.
void AdjointMatrix4(const TvkMatrix4& m, TvkMatrix4& result);
double DeterminantMatrix4(const TvkMatrix4& m);
// Throws TvkException "不可逆" when |determinant| < 1e-8.
void InvertMatrix4(const TvkMatrix4& m, TvkMatrix4& result);
// Scale, shear, rotation, translation and perspective of m. False when m[3][3] is 0 or
// the matrix without its perspective column is singular; throws only when a perspective
// part is present and that matrix cannot be inverted.
bool DecomposeMatrix4(const TvkMatrix4& m, TvkMatrixComponents& components);

// Rotation matrices for an angle in radians, written for row vectors.
TvkMatrix4 RotationX(double angle);
TvkMatrix4 RotationY(double angle);
TvkMatrix4 RotationZ(double angle);

// The angle in [-pi, pi).
double WrapAngle(double angle);
// X(-roll) x Y(-pitch) x Z(yaw - yaw2) x Y(pitch2) x X(roll2); all angles in degrees.
void RotationMatrixFromYawPitchRoll(double yaw, double pitch, double roll, double yaw2, double pitch2,
                                    double roll2, TvkMatrix4& result);
// The orientation (yaw, pitch, roll) turned by (yaw2, pitch2, roll2); all in degrees.
void RotateYawPitchRoll(double yaw, double pitch, double roll, double yaw2, double pitch2, double roll2,
                        double& newYaw, double& newPitch, double& newRoll);
