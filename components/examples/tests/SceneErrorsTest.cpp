// The measure of an alignment against a generated scene's truth: a whole panorama turned is
// no error while one shot out of place is; a camera rotation of the right, down, forward kind
// reads as the project's yaw, pitch and roll; exposures read as ratios of stored values.
#include "SceneErrors.h"
#include "TorxProject.h"
#include "TvkEmorResponse.h"
#include "TvkMatrix4.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using scenes::Orientation;

// A ring of eight shots looking slightly down, some of them tilted.
std::vector<Orientation> Ring()
{
    std::vector<Orientation> ring;
    for (int i = 0; i < 8; ++i)
        ring.push_back({-157.5 + 45 * i, -6.0 + (i % 3), i % 2 ? 4.0 : -2.5});
    return ring;
}

// Each orientation turned by the same rotation, as the project's own code turns a panorama.
std::vector<Orientation> Turned(const std::vector<Orientation>& shots, double yaw, double pitch, double roll)
{
    std::vector<Orientation> turned;
    for (const Orientation& o : shots)
    {
        Orientation t;
        RotateYawPitchRoll(o.yaw, o.pitch, o.roll, yaw, pitch, roll, t.yaw, t.pitch, t.roll);
        turned.push_back(t);
    }
    return turned;
}

TEST(SceneErrors, ACommonRotationIsNoErrorAndOneShotOutOfPlaceIs)
{
    struct Case
    {
        const char* name;
        int shot;                // the shot moved
        std::array<double, 3> move; // its yaw, pitch and roll move, degrees
    };
    const Case cases[] = {
        {"yaw", 3, {0.4, 0, 0}},
        {"pitch", 5, {0, -0.4, 0}},
        {"roll", 0, {0, 0, 0.8}},
    };
    const scenes::AngleErrors turnedOnly = scenes::WorstAfterCommonRotation(Ring(), Turned(Ring(), 37, -12, 8));
    EXPECT_LT(turnedOnly.Worst(), 1e-9);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Orientation> found = Ring();
        found[c.shot].yaw += c.move[0];
        found[c.shot].pitch += c.move[1];
        found[c.shot].roll += c.move[2];
        const scenes::AngleErrors errors = scenes::WorstAfterCommonRotation(Ring(), Turned(found, 37, -12, 8));
        const std::array<double, 3> measured{errors.yaw, errors.pitch, errors.roll};
        const double size = std::fabs(c.move[0] + c.move[1] + c.move[2]);
        for (int k = 0; k < 3; ++k)
        {
            // The least-squares fit takes up an eighth of one shot's move: the shot keeps 7/8
            // of it, and the others are turned by at most an eighth in any angle.
            if (c.move[k] != 0)
                EXPECT_NEAR(measured[k], size * 7 / 8, 0.01) << k;
            else
                EXPECT_LE(measured[k], size / 8 + 0.01) << k;
        }
    }
}

TEST(SceneErrors, AShotAcrossTheBackSeamIsMeasuredByItsTurnNotItsNumbers)
{
    // The ring turned so that its last shot looks just short of the back seam; that shot then
    // moves 0.4 degrees across it and reads as a yaw near -180.
    const std::vector<Orientation> truth = Turned(Ring(), -22.4, 0, 0);
    ASSERT_NEAR(truth[7].yaw, 179.9, 1e-9);
    std::vector<Orientation> found = truth;
    found[7].yaw = -179.7;
    const scenes::AngleErrors errors = scenes::WorstAfterCommonRotation(truth, Turned(found, 37, -12, 8));
    EXPECT_NEAR(errors.yaw, 0.4 * 7 / 8, 0.01);
    EXPECT_LE(errors.Worst(), 0.4 * 7 / 8 + 0.01);
}

// The camera's right, down and forward axes as world columns, from the project's world axes
// (forward, right, up) mapped to the world's right, down, forward.
std::array<double, 9> CameraRotation(const Orientation& o)
{
    TvkMatrix4 m;
    RotationMatrixFromYawPitchRoll(o.yaw, o.pitch, o.roll, 0, 0, 0, m);
    // Row k of m is the project's camera axis k (forward, right, up) in project world terms.
    const auto toWorld = [](const double* v) { return std::array<double, 3>{v[1], -v[2], v[0]}; };
    const std::array<double, 3> forward = toWorld(m.m[0]);
    const std::array<double, 3> right = toWorld(m.m[1]);
    std::array<double, 3> down = toWorld(m.m[2]);
    for (double& d : down)
        d = -d;
    std::array<double, 9> r{};
    for (int i = 0; i < 3; ++i)
    {
        r[3 * i + 0] = right[i];
        r[3 * i + 1] = down[i];
        r[3 * i + 2] = forward[i];
    }
    return r;
}

TEST(SceneErrors, CameraRotationsReadAsTheProjectsAngles)
{
    const double s = std::sin(M_PI / 6), c = std::cos(M_PI / 6);
    const double s10 = std::sin(M_PI / 18), c10 = std::cos(M_PI / 18);
    struct Case
    {
        const char* name;
        std::array<double, 9> rotation;
        Orientation expected;
    };
    const Case cases[] = {
        // Turned right: forward toward the world's x (right), right toward -z.
        {"right", {c, 0, s, 0, 1, 0, -s, 0, c}, {30, 0, 0}},
        // Looking up: forward toward -y (up), down toward forward.
        {"up", {1, 0, 0, 0, c10, -s10, 0, s10, c10}, {0, 10, 0}},
        {"any", CameraRotation({-120, 12, -7}), {-120, 12, -7}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        const Orientation o = scenes::FromCameraRotation(k.rotation);
        EXPECT_NEAR(o.yaw, k.expected.yaw, 1e-9);
        EXPECT_NEAR(o.pitch, k.expected.pitch, 1e-9);
        EXPECT_NEAR(o.roll, k.expected.roll, 1e-9);
    }
}

TEST(SceneErrors, StoredValueRatiosFollowExposureValuesAndCorrections)
{
    TorxProject project(false);
    for (int i = 0; i < 3; ++i)
        project.AppendImage();
    TvkEmorResponse curve;
    curve.SetCoefficients(project.cameraCurveParams);
    const double v = 0.4;
    const auto brighter = [&](double linearFactor, double ratio) {
        EXPECT_NEAR(curve.Evaluate(ratio * v, true), linearFactor * curve.Evaluate(v, true), 1e-6);
    };
    EXPECT_NEAR(scenes::StoredValueRatio(project, 1, v), 1, 1e-9);
    // A correction of -1 gathers twice the light; +1 half of it.
    project.images[1]->exposureParams[3] = -1;
    project.images[2]->exposureParams[3] = 1;
    const double twice = scenes::StoredValueRatio(project, 1, v);
    EXPECT_GT(twice, 1.2);
    brighter(2, twice);
    brighter(0.5, scenes::StoredValueRatio(project, 2, v));
    // Twice the exposure time in the camera data gathers twice the light as well.
    project.images[1]->exposureParams[3] = 0;
    for (int i = 0; i < 3; ++i)
        project.images[i]->metadata.exposureTime = i == 1 ? 1 / 50.0 : 1 / 100.0;
    EXPECT_NEAR(scenes::StoredValueRatio(project, 1, v), twice, 1e-9);
}
}
