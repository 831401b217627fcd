// 4x4 matrices, 3-vectors, decomposition and yaw/pitch/roll composition, checked
// against hand-made cases and against scipy's rotations.
#include "TestPaths.h"
#include "TvkException.h"
#include "TvkMatrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// RotationX, RotationY and RotationZ take radians, while RotateYawPitchRoll,
// RotationMatrixFromYawPitchRoll and the scipy table use degrees, so table angles pass through
// here before they reach the single-axis functions.
double Radians(double degrees)
{
    return degrees * M_PI / 180.0;
}

TvkMatrix4 Identity()
{
    return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

// Multiplies from left to right, starting from the identity, so an empty list gives the identity.
// Translations sit in the last row, which means points are row vectors and the leftmost factor
// acts first. Each step writes the result over its own left factor, so this depends on
// MultiplyMatrix4 allowing that.
TvkMatrix4 Product(std::initializer_list<TvkMatrix4> factors)
{
    TvkMatrix4 result = Identity();
    for (const TvkMatrix4& f : factors)
        MultiplyMatrix4(result, f, result);
    return result;
}

// Largest absolute element difference.
double Distance(const TvkMatrix4& a, const TvkMatrix4& b)
{
    double largest = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            largest = std::max(largest, std::fabs(a.m[i][j] - b.m[i][j]));
    return largest;
}

// Difference of two angles in degrees, taken the short way round.
double AngleDistance(double a, double b)
{
    // std::remainder gives a value from -180 to 180, so angles on either side of the wrap count as
    // close: 179 and -179 differ by 358, which becomes -2 and then 2.
    return std::fabs(std::remainder(a - b, 360.0));
}

TEST(Vector3, Operations)
{
    const TvkVector3 a{1, 2, 3}, b{-2, 0.5, 4};
    EXPECT_DOUBLE_EQ(Vector3Length({3, 4, 12}), 13);
    EXPECT_DOUBLE_EQ(Vector3Dot(a, b), -2 + 1 + 12);
    TvkVector3 r;
    Vector3Cross(a, b, r);
    EXPECT_DOUBLE_EQ(r.x, 2 * 4 - 3 * 0.5);
    EXPECT_DOUBLE_EQ(r.y, 3 * -2 - 1 * 4);
    EXPECT_DOUBLE_EQ(r.z, 1 * 0.5 - 2 * -2);
    // The two factors weight the first and second vector: 2 x a - 1 x b gives 2 + 2 = 4, 4 - 0.5 =
    // 3.5 and 6 - 4 = 2.
    Vector3Combine(a, b, r, 2, -1);
    EXPECT_DOUBLE_EQ(r.x, 4);
    EXPECT_DOUBLE_EQ(r.y, 3.5);
    EXPECT_DOUBLE_EQ(r.z, 2);

    // This vector has length 13, so asking for 26 doubles each component.
    TvkVector3 v{3, 4, 12};
    Vector3SetLength(v, 26);
    EXPECT_DOUBLE_EQ(v.x, 6);
    EXPECT_DOUBLE_EQ(v.z, 24);
    // A zero vector has no direction to stretch. It must stay zero, where a plain division by its
    // length would give NaN.
    TvkVector3 zero{0, 0, 0};
    Vector3SetLength(zero, 1);
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    EXPECT_EQ(zero.z, 0);
}

TEST(Matrix4, ProductInverseAndDeterminant)
{
    const TvkMatrix4 a{{{2, 1, 0, 3}, {0, 1, 4, 1}, {1, 0, 1, 0}, {5, 2, 0, 1}}};
    // Expanded by hand along row 2: 1 x 13 + 1 x -45.
    EXPECT_DOUBLE_EQ(DeterminantMatrix4(a), -32);

    TvkMatrix4 adjoint, product;
    AdjointMatrix4(a, adjoint);
    // A matrix times its adjoint is the determinant times the identity, so -32 is expected on the
    // diagonal and 0 elsewhere. This checks the adjoint without dividing by the determinant.
    MultiplyMatrix4(a, adjoint, product);
    TvkMatrix4 scaledIdentity = Identity();
    for (int i = 0; i < 4; ++i)
        scaledIdentity.m[i][i] = -32;
    EXPECT_LT(Distance(product, scaledIdentity), 1e-12);

    TvkMatrix4 inverse;
    InvertMatrix4(a, inverse);
    // The inverse stands on the left here and on the right in the in-place check below, so both
    // orders are covered.
    MultiplyMatrix4(inverse, a, product);
    EXPECT_LT(Distance(product, Identity()), 1e-14);

    // The result may be one of the factors.
    TvkMatrix4 inPlace = a;
    MultiplyMatrix4(inPlace, inverse, inPlace);
    EXPECT_LT(Distance(inPlace, Identity()), 1e-14);

    // Rotations keep volume and handedness, so the determinant of any product of them is 1 up to
    // rounding.
    EXPECT_NEAR(DeterminantMatrix4(Product({RotationX(0.3), RotationY(-1.2), RotationZ(2.5)})), 1, 1e-15);
}

TEST(Matrix4, InvertRefusesNearlySingular)
{
    // The determinant is 1e-9. That is not zero, but it is below the 1e-8 threshold at which
    // InvertMatrix4 gives up.
    TvkMatrix4 tiny = Identity();
    tiny.m[0][0] = 1e-9;
    TvkMatrix4 result = Identity();
    try
    {
        InvertMatrix4(tiny, result);
        FAIL() << "no exception";
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(e.GetMessage(), wxString::FromUTF8("不可逆"));
    }
    // The output must be untouched after the exception: it still holds the identity it was given
    // before the call.
    EXPECT_EQ(Distance(result, Identity()), 0);
}

TEST(Matrix4, WrapAngle)
{
    // The range is half open, from -pi up to but not including pi, so pi itself and 7 pi both come
    // out as -pi. 3 pi / 2 loses one full turn and becomes -pi / 2.
    const struct
    {
        double angle, expected;
    } cases[] = {
        {M_PI, -M_PI},          {-M_PI, -M_PI},        {3 * M_PI / 2, -M_PI / 2}, {-3 * M_PI / 2, M_PI / 2},
        {0, 0},                 {1, 1},                {7 * M_PI, -M_PI},          {-2 * M_PI - 0.5, -0.5},
    };
    for (const auto& c : cases)
    {
        const double wrapped = WrapAngle(c.angle);
        EXPECT_NEAR(wrapped, c.expected, 1e-12) << c.angle;
        // These bounds have no tolerance. A result rounded to just below -pi would pass the
        // comparison above but break the range callers can count on.
        EXPECT_GE(wrapped, -M_PI);
        EXPECT_LT(wrapped, M_PI);
    }
}

struct DecomposeCase
{
    const char* name;
    TvkMatrix4 matrix;
    TvkMatrixComponents expected;
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const DecomposeCase& c, std::ostream* out)
{
    *out << c.name;
}

// Rows: scale x shear x rotation, translated.
TvkMatrix4 Compose(const TvkMatrixComponents& c)
{
    // The angles are in radians and x is applied first. DecomposeMatrix4 has to assume the same
    // order, or the "general" case would not return its own components.
    const TvkMatrix4 rotation =
        Product({RotationX(c.rotationX), RotationY(c.rotationY), RotationZ(c.rotationZ)});
    // Reads from the rotation, which stays unchanged, and not from rows, which is sheared step by
    // step below.
    auto row = [&](int i) { return TvkVector3{rotation.m[i][0], rotation.m[i][1], rotation.m[i][2]}; };
    TvkVector3 rows[3] = {row(0), row(1), row(2)};
    Vector3Combine(rows[1], row(0), rows[1], 1, c.shearXY);
    Vector3Combine(rows[2], row(0), rows[2], 1, c.shearXZ);
    // Uses the unsheared row 1. With rows[1] the xy shear would leak into xz: for kGeneral the xz
    // part would become -0.5 + 0.125 x 0.25 = -0.46875 instead of -0.5.
    Vector3Combine(rows[2], row(1), rows[2], 1, c.shearYZ);
    // Scales come last and cover the sheared row as a whole. For kGeneral row 1 is 3 x (r1 + 0.25
    // x r0), so the shear is stored free of the scale.
    const double scales[3] = {c.scaleX, c.scaleY, c.scaleZ};
    TvkMatrix4 m = Identity();
    for (int i = 0; i < 3; ++i)
    {
        m.m[i][0] = scales[i] * rows[i].x;
        m.m[i][1] = scales[i] * rows[i].y;
        m.m[i][2] = scales[i] * rows[i].z;
    }
    m.m[3][0] = c.translationX;
    m.m[3][1] = c.translationY;
    m.m[3][2] = c.translationZ;
    return m;
}

// In order: three scales, shears xy, xz and yz, rotations in radians, translation, and four
// perspective values. The y rotation of -0.7 lies within a quarter turn of zero, so no second set
// of angles describes the same rotation and the result can be compared directly.
const TvkMatrixComponents kGeneral = {2, 3, 0.5, 0.25, -0.5, 0.125, 0.4, -0.7, 2.9, 10, -20, 30, 0, 0, 0, 0};

std::vector<DecomposeCase> DecomposeCases()
{
    // The four perspective values are all 0 when the last column is plain. With a perspective part
    // the fourth becomes 1, as in the last case. In "normalised" the division by 2 turns scale 4
    // into 2 and translation 6, 8, 10 into 3, 4, 5.
    return {
        {"identity", Identity(), {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"general", Compose(kGeneral), kGeneral},
        // Everything is divided by the last element first.
        {"normalised", {{{4, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {6, 8, 10, 2}}},
         {2, 1, 1, 0, 0, 0, 0, 0, 0, 3, 4, 5, 0, 0, 0, 0}},
        // A mirror negates every scale; the rows then describe a half turn about x.
        {"mirrored", {{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
         {-1, -1, -1, 0, 0, 0, -M_PI, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"perspective", {{{1, 0, 0, 0.5}, {0, 1, 0, 0}, {0, 0, 1, -0.25}, {0, 0, 0, 1}}},
         {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5, 0, -0.25, 1}},
    };
}

class DecomposeTest : public testing::TestWithParam<DecomposeCase>
{
};

TEST_P(DecomposeTest, RecoversComponents)
{
    TvkMatrixComponents c;
    ASSERT_TRUE(DecomposeMatrix4(GetParam().matrix, c));
    // Walks the struct as 16 doubles in a row. This needs scaleX to be the first of 16 adjacent
    // double members in the order used by kGeneral; adding or moving a member means changing the
    // loop and the tables too.
    const double* got = &c.scaleX;
    const double* expected = &GetParam().expected.scaleX;
    for (int i = 0; i < 16; ++i)
    {
        // Components 6 to 8 are the rotations. They are compared modulo a full turn, so the
        // mirrored case passes whether its half turn comes back as pi or -pi.
        const bool angle = i >= 6 && i < 9;
        const double difference = angle ? std::remainder(got[i] - expected[i], 2 * M_PI) : got[i] - expected[i];
        EXPECT_NEAR(difference, 0, 1e-12) << "component " << i;
    }
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Matrix4, DecomposeTest, testing::ValuesIn(DecomposeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Matrix4, DecomposeRefusals)
{
    TvkMatrixComponents c;
    TvkMatrix4 lastZero = Identity();
    // The last element is the divisor of the normalising step, so zero there leaves nothing to
    // decompose.
    lastZero.m[3][3] = 0;
    EXPECT_FALSE(DecomposeMatrix4(lastZero, c));

    TvkMatrix4 flat = Identity();
    flat.m[2][2] = 0;
    flat.m[2][3] = 1; // the perspective column does not count
    EXPECT_FALSE(DecomposeMatrix4(flat, c));

    // Only a perspective part needs the inverse, whose threshold is 1e-8.
    TvkMatrix4 small = Identity();
    // The determinant is 1e-3 cubed, or 1e-9, below the inverse's threshold. Without perspective
    // the matrix still decomposes; setting one perspective element makes the same matrix throw
    // instead of returning false.
    small.m[0][0] = small.m[1][1] = small.m[2][2] = 1e-3;
    EXPECT_TRUE(DecomposeMatrix4(small, c));
    small.m[0][3] = 0.5;
    EXPECT_THROW(DecomposeMatrix4(small, c), TvkException);
}

TEST(Matrix4, RotateYawPitchRoll)
{
    const struct
    {
        // The first three values are the starting yaw, pitch and roll and the last three the turn,
        // all in degrees. The turn is taken off, not added: yaw 30 with a turn of 10 gives 20.
        double in[6];
        double yaw, pitch, roll;
    } cases[] = {
        {{30, 0, 0, 0, 0, 0}, 30, 0, 0},
        {{30, 0, 0, 10, 0, 0}, 20, 0, 0},
        {{0, 20, 0, 0, 15, 0}, 0, 5, 0},
        {{0, 0, 40, 0, 0, 25}, 0, 0, 15},
        // Already at pitch 90: the turn in yaw moves the yaw, roll is kept.
        {{40, 90, 10, 5, 0, 0}, 35, 90, 10},
    };
    for (const auto& c : cases)
    {
        double yaw, pitch, roll;
        RotateYawPitchRoll(c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5], yaw, pitch, roll);
        EXPECT_NEAR(yaw, c.yaw, 1e-12) << c.in[0] << " " << c.in[1];
        EXPECT_NEAR(pitch, c.pitch, 1e-12) << c.in[0] << " " << c.in[1];
        EXPECT_NEAR(roll, c.roll, 1e-12) << c.in[0] << " " << c.in[1];
    }
}

// The angles RotateYawPitchRoll returns describe the same orientation as the
// composition they came from, also where pitch lands on +-90 degrees and roll and yaw
// share one axis.
double ReproductionError(const double in[6])
{
    TvkMatrix4 composed, again;
    RotationMatrixFromYawPitchRoll(in[0], in[1], in[2], in[3], in[4], in[5], composed);
    double yaw, pitch, roll;
    RotateYawPitchRoll(in[0], in[1], in[2], in[3], in[4], in[5], yaw, pitch, roll);
    // Rebuilding with a zero turn gives the matrix of the returned angles alone. Comparing
    // matrices instead of angles matters at the pole, where many yaw and roll pairs describe one
    // orientation.
    RotationMatrixFromYawPitchRoll(yaw, pitch, roll, 0, 0, 0, again);
    return Distance(composed, again);
}

TEST(Matrix4, GimbalLockKeepsOrientation)
{
    // Both yaws are equal and the pitches differ by exactly a quarter turn: -14.5477 + 104.5477 =
    // 90, so the result lands on the pole.
    const double known[6] = {-63.89016309531519, -14.547712745230939, -179.71375547794906,
                             -63.89016309531519, -104.54771274523094, 0};
    EXPECT_LT(ReproductionError(known), 1e-9);

    // The fixed seed repeats the same angles on each run, so a failure can be reproduced.
    std::mt19937 generator(4711);
    std::uniform_real_distribution<double> anyAngle(-180, 180), anyPitch(-90, 90);
    for (int i = 0; i < 20000; ++i)
    {
        // The sign changes with each pass and sameYaw with every second one, so four passes cover
        // all four combinations of the two.
        const double turn = i % 2 == 0 ? 90 : -90;
        const double yaw = anyAngle(generator);
        // Either no yaw between the two pitches, or a start pitch that already sits at the pole.
        const bool sameYaw = i % 4 < 2;
        const double pitch = sameYaw ? anyPitch(generator) : turn;
        // With equal yaws the pitch difference is -turn, which puts the result at one of the
        // poles. Braced initialisers run from left to right, so the order of the random draws is
        // fixed.
        const double in[6] = {yaw, pitch, anyAngle(generator), sameYaw ? yaw : anyAngle(generator), pitch + turn, 0};
        ASSERT_LT(ReproductionError(in), 1e-9) << in[0] << " " << in[1] << " " << in[2] << " " << in[3];
    }
}

struct OracleRow
{
    // Either "euler", whose first three angles are turns about x, y and z, or another kind that
    // uses all six as orientation and turn.
    std::string kind;
    double angles[6];
    double matrix[9];
    double yaw, pitch, roll;
    bool gimbal;
};

std::vector<OracleRow> ReadOracle()
{
    // A file that cannot be opened gives no rows and no error here; the row count check in the
    // test catches that.
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/components/misc/tests/oracles/rotation_cases.csv");
    std::vector<OracleRow> rows;
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        OracleRow row;
        std::getline(fields, row.kind, ',');
        std::vector<double> values;
        for (std::string field; std::getline(fields, field, ',');)
            values.push_back(std::stod(field));
        // Six angles, nine matrix elements, yaw, pitch, roll and the gimbal flag make 19. The
        // check has to come before the copies, which read at fixed positions.
        if (values.size() != 19)
            throw std::runtime_error("bad oracle row: " + line);
        std::copy(values.begin(), values.begin() + 6, row.angles);
        std::copy(values.begin() + 6, values.begin() + 15, row.matrix);
        row.yaw = values[15];
        row.pitch = values[16];
        row.roll = values[17];
        row.gimbal = values[18] != 0;
        rows.push_back(row);
    }
    return rows;
}

void ExpectMatrix(const TvkMatrix4& m, const double expected[9], const std::string& where)
{
    // The nine expected values fill the upper left 3x3 block row by row, so index 5 goes to row 1,
    // column 2. The identity around them also checks that the last row and column carry no
    // translation or perspective.
    TvkMatrix4 full = Identity();
    for (int i = 0; i < 9; ++i)
        full.m[i / 3][i % 3] = expected[i];
    EXPECT_LT(Distance(m, full), 1e-12) << where;
}

TEST(Matrix4, MatchesScipyRotations)
{
    const std::vector<OracleRow> rows = ReadOracle();
    // Without the exact count, an empty or shortened table would let the loop pass while checking
    // little or nothing.
    ASSERT_EQ(rows.size(), 220u);
    for (const OracleRow& row : rows)
    {
        const double* a = row.angles;
        std::ostringstream where;
        where << row.kind << " " << a[0] << " " << a[1] << " " << a[2] << " " << a[3] << " " << a[4] << " " << a[5];
        if (row.kind == "euler")
        {
            const TvkMatrix4 m = Product({RotationX(Radians(a[0])), RotationY(Radians(a[1])), RotationZ(Radians(a[2]))});
            ExpectMatrix(m, row.matrix, where.str());
            TvkMatrixComponents c;
            ASSERT_TRUE(DecomposeMatrix4(m, c));
            // The decomposition returns radians and may choose another full turn than the table,
            // hence the conversion and the wrapped comparison.
            EXPECT_LT(AngleDistance(c.rotationX * 180 / M_PI, a[0]), 1e-9) << where.str();
            EXPECT_LT(AngleDistance(c.rotationY * 180 / M_PI, a[1]), 1e-9) << where.str();
            EXPECT_LT(AngleDistance(c.rotationZ * 180 / M_PI, a[2]), 1e-9) << where.str();
            continue;
        }
        TvkMatrix4 m;
        RotationMatrixFromYawPitchRoll(a[0], a[1], a[2], a[3], a[4], a[5], m);
        ExpectMatrix(m, row.matrix, where.str());
        // At the pole yaw and roll share an axis, so scipy may split the turn between them
        // differently. Only the orientation is compared there.
        if (row.gimbal)
        {
            EXPECT_LT(ReproductionError(a), 1e-9) << where.str();
            continue;
        }
        double yaw, pitch, roll;
        RotateYawPitchRoll(a[0], a[1], a[2], a[3], a[4], a[5], yaw, pitch, roll);
        EXPECT_LT(AngleDistance(yaw, row.yaw), 1e-9) << where.str();
        EXPECT_LT(AngleDistance(pitch, row.pitch), 1e-9) << where.str();
        EXPECT_LT(AngleDistance(roll, row.roll), 1e-9) << where.str();
    }
}
} // namespace
