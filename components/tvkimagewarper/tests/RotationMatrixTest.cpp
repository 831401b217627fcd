// Rotation matrices of the transforms: axis conventions, exact inverses, orthonormality,
// and agreement with scipy's Rotation.
#include "OutsideProgram.h"
#include "TvkRotationMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <vector>

namespace
{
// Builds rotation matrices for fixed and pseudo-random orientations and checks them against plain
// trigonometry, against each other and against a Python program. The Build functions take degrees,
// the Rotate functions radians. A Build function that gets only zero angles returns false and
// leaves its matrix as it was, so tests that can meet this case fill in the identity beforehand.
// Small helpers multiply matrices and compare them with the identity, and one list of orientations
// feeds most of the tests.
constexpr double pi = std::numbers::pi;

// Angles in degrees, in the order in which the Build functions take them.
struct Orientation
{
    double yaw, pitch, roll;
};

std::vector<Orientation> RandomOrientations(int count)
{
    // The fixed seed repeats the same orientations from run to run, so a failure can be
    // reproduced.
    std::mt19937 generator(4242);
    std::uniform_real_distribution<double> angle(-180, 180), tilt(-90, 90);
    // The fixed orientations come on top of count, so a call with 50 returns 54. The third one has
    // roll only, which leaves the viewpoint functions with nothing to build.
    std::vector<Orientation> orientations{{90, 0, 0}, {0, 90, 0}, {0, 0, 90}, {-45, 30, 10}};
    for (int i = 0; i < count; ++i)
        orientations.push_back({angle(generator), tilt(generator), angle(generator)});
    return orientations;
}

void ExpectIdentity(const double (&m)[3][3], double tolerance)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(m[row][column], row == column ? 1 : 0, tolerance) << row << "," << column;
}

// The result c must be a different array from a and b, because its elements are written while
// theirs are still being read.
void Multiply(const double (&a)[3][3], const double (&b)[3][3], double (&c)[3][3])
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            c[row][column] = a[row][0] * b[0][column] + a[row][1] * b[1][column] + a[row][2] * b[2][column];
}

// Expands along the first row. A rotation gives +1, while a matrix that also mirrors would give -1
// and still pass the orthonormality check.
double Determinant(const double (&m)[3][3])
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

TEST(RotationMatrix, ForwardAxisFollowsYawAndPitch)
{
    for (const Orientation& o : RandomOrientations(50))
    {
        double m[3][3];
        ASSERT_TRUE(BuildCameraToWorld(o.yaw, o.pitch, o.roll, m));
        // The forward axis is (0, 1, 0). Roll turns about this axis, so the expected values need
        // only yaw and pitch: yaw -45 and pitch 30 give about (-0.612, 0.612, 0.5).
        double x = 0, y = 1, z = 0;
        TransformVector3(m, x, y, z);
        const double yaw = o.yaw * pi / 180, pitch = o.pitch * pi / 180;
        EXPECT_NEAR(x, std::sin(yaw) * std::cos(pitch), 1e-14);
        EXPECT_NEAR(y, std::cos(yaw) * std::cos(pitch), 1e-14);
        EXPECT_NEAR(z, std::sin(pitch), 1e-14);
    }
    // Yaw 90 alone looks right, pitch 90 alone looks up.
    const struct
    {
        Orientation o;
        double x, y, z;
    } cases[] = {{{90, 0, 0}, 1, 0, 0}, {{0, 90, 0}, 0, 0, 1}, {{0, 0, 90}, 0, 1, 0}, {{-90, 0, 0}, -1, 0, 0}};
    for (const auto& c : cases)
    {
        double m[3][3];
        BuildCameraToWorld(c.o.yaw, c.o.pitch, c.o.roll, m);
        double x = 0, y = 1, z = 0;
        TransformVector3(m, x, y, z);
        // A tolerance is needed even for right angles, because the cosine of pi / 2 in double is
        // about 6e-17 and not 0.
        EXPECT_NEAR(x, c.x, 1e-15);
        EXPECT_NEAR(y, c.y, 1e-15);
        EXPECT_NEAR(z, c.z, 1e-15);
    }
}

TEST(RotationMatrix, PairsAreOrthonormalInverses)
{
    for (const Orientation& o : RandomOrientations(100))
    {
        double toWorld[3][3], toCamera[3][3], viewpoint[3][3], fromViewpoint[3][3], product[3][3], transposed[3][3];
        // The orientation {0, 0, 90} has no yaw or pitch, so the viewpoint functions write nothing
        // for it. Without the identity the products below would read uninitialized values.
        for (auto* m : {&toWorld, &toCamera, &viewpoint, &fromViewpoint})
            SetIdentity3x3(*m);
        BuildCameraToWorld(o.yaw, o.pitch, o.roll, toWorld);
        BuildWorldToCamera(o.yaw, o.pitch, o.roll, toCamera);
        Multiply(toWorld, toCamera, product);
        ExpectIdentity(product, 1e-12);
        Multiply(toCamera, toWorld, product);
        ExpectIdentity(product, 1e-12);
        BuildViewpointToPlane(o.yaw, o.pitch, viewpoint);
        BuildPlaneToViewpoint(o.yaw, o.pitch, fromViewpoint);
        Multiply(viewpoint, fromViewpoint, product);
        ExpectIdentity(product, 1e-12);
        for (const auto* m : {&toWorld, &toCamera, &viewpoint, &fromViewpoint})
        {
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    transposed[row][column] = (*m)[column][row];
            // The inverse of a rotation is its transpose, so this product checks unit length and
            // right angles of the rows without relying on the paired function.
            Multiply(*m, transposed, product);
            ExpectIdentity(product, 1e-12);
            EXPECT_NEAR(Determinant(*m), 1, 1e-12);
        }
    }
}

TEST(RotationMatrix, TurnsApplyAfterExistingOnes)
{
    // M becomes R M: (0, 1, 0) turns first about z by 90 degrees to (1, 0, 0), then about the
    // forward axis by 90 degrees to (0, 0, 1), then about x by 90 degrees to (0, 1, 0).
    double m[3][3];
    SetIdentity3x3(m);
    RotateMatrixZ(m, pi / 2);
    RotateMatrixY(m, pi / 2);
    double x = 0, y = 1, z = 0;
    TransformVector3(m, x, y, z);
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_NEAR(y, 0, 1e-15);
    EXPECT_NEAR(z, 1, 1e-15);
    RotateMatrixX(m, pi / 2);
    // The vector starts over at (0, 1, 0) because m already holds all three turns. Carrying on
    // with the turned vector would apply the first two twice.
    x = 0, y = 1, z = 0;
    TransformVector3(m, x, y, z);
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_NEAR(y, 1, 1e-15);
    EXPECT_NEAR(z, 0, 1e-15);
}

TEST(RotationMatrix, NothingToBuildWithoutAngles)
{
    double m[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    EXPECT_FALSE(BuildCameraToWorld(0.0, 0.0, 0.0, m));
    // Negative zero compares equal to zero, so it also counts as no angle.
    EXPECT_FALSE(BuildWorldToCamera(0.0, -0.0, 0.0, m));
    EXPECT_FALSE(BuildViewpointToPlane(0.0, 0.0, m));
    EXPECT_FALSE(BuildPlaneToViewpoint(0.0, 0.0, m));
    EXPECT_EQ(m[1][1], 7);
    // The check for zero is exact and has no tolerance: even 1e-300 degrees makes the function
    // build a matrix.
    EXPECT_TRUE(BuildPlaneToViewpoint(0.0, 1e-300, m));
}

TEST(RotationMatrix, FloatFormAgreesWithDouble)
{
    for (const Orientation& o : RandomOrientations(50))
    {
        double md[3][3];
        float mf[3][3];
        BuildCameraToWorld(o.yaw, o.pitch, o.roll, md);
        BuildCameraToWorld(float(o.yaw), float(o.pitch), float(o.roll), mf);
        // Near 180 neighbouring floats lie about 1.5e-5 degrees apart, which is 2.7e-7 radians, so
        // rounding the angles already costs part of the 1e-6 allowed here.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(mf[row][column], md[row][column], 1e-6);
    }
}

// Our turns act on column vectors in a frame x right, y forward, z up, and a positive
// angle turns the other way round than scipy's, so camera-to-world is scipy's intrinsic
// "ZXY" rotation by (-yaw, pitch, roll), and the viewpoint turn its "ZX" by (-yaw, pitch).
TEST(RotationMatrix, AgreesWithScipyRotation)
{
    const std::string missing = oracle::PythonMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const std::vector<Orientation> orientations = RandomOrientations(60);
    std::ostringstream input;
    // Seventeen significant digits carry a double through text unchanged, so both sides start from
    // the same angles.
    input.precision(17);
    for (const Orientation& o : orientations)
        input << o.yaw << " " << o.pitch << " " << o.roll << "\n";
    // Prints four matrices per orientation, 36 numbers row by row. Their order must match ours[0]
    // to ours[3] below, since the values are read back purely by position.
    const char* program = R"(
import sys
from scipy.spatial.transform import Rotation as R
for line in sys.stdin:
    yaw, pitch, roll = map(float, line.split())
    camera = R.from_euler('ZXY', [-yaw, pitch, roll], degrees=True)
    viewpoint = R.from_euler('ZX', [-yaw, pitch], degrees=True)
    for m in (camera.as_matrix(), camera.inv().as_matrix(), viewpoint.as_matrix(), viewpoint.inv().as_matrix()):
        print(' '.join(repr(float(v)) for v in m.ravel()))
)";
    const auto output = oracle::RunPython(program, input.str());
    ASSERT_TRUE(output) << "the scipy oracle failed";
    std::istringstream values(*output);
    for (const Orientation& o : orientations)
    {
        double ours[4][3][3];
        for (auto& m : ours)
            SetIdentity3x3(m); // what a matrix that is not built stands for
        BuildCameraToWorld(o.yaw, o.pitch, o.roll, ours[0]);
        BuildWorldToCamera(o.yaw, o.pitch, o.roll, ours[1]);
        BuildViewpointToPlane(o.yaw, o.pitch, ours[2]);
        BuildPlaneToViewpoint(o.yaw, o.pitch, ours[3]);
        for (auto& m : ours)
            for (int i = 0; i < 9; ++i)
            {
                double expected = 0;
                // A missing number ends the test at once, because every later comparison would
                // otherwise use a wrong value.
                ASSERT_TRUE(values >> expected);
                // The index runs row by row like the printed values: i = 5 is row 1, column 2.
                EXPECT_NEAR(m[i / 3][i % 3], expected, 1e-12) << o.yaw << " " << o.pitch << " " << o.roll;
            }
    }
}
}
