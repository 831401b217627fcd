// The forward projections against PROJ's spherical formulas (+R=1), run as an outside
// program with the points on its standard input.
#include "OutsideProgram.h"
#include "TvkFieldOfView.h"
#include "TvkPixelSphereTransforms.h"

#include "WarpTestPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <sstream>
#include <vector>

namespace
{
constexpr double pi = std::numbers::pi;
constexpr double width = 400, height = 300;

// What our normalised coordinates are multiplied by to give PROJ's.
enum class Unit
{
    tangentExtent, // e1
    halfField,     // thetaH
    transverse,    // thetaH W / H, thetaH of the effective (vertical) field
    perspective,   // 1 / B
};

// The field of view is in degrees. The compression is set as both compression values of the
// picture and is also the s of the perspective factor.
struct ProjCase
{
    TvkWarpProjection code;
    const char* arguments;
    double hfov;
    double compression;
    Unit unit;
};

const ProjCase projCases[] = {
    {vkwpRectilinear, "+proj=gnom", 100, 0, Unit::tangentExtent},
    {vkwpCylindrical, "+proj=cc", 200, 0, Unit::halfField},
    {vkwpEquirectangular, "+proj=eqc", 200, 0, Unit::halfField},
    {vkwpMercator, "+proj=merc", 200, 0, Unit::halfField},
    {vkwpCircularFisheye, "+proj=aeqd +lat_0=0", 180, 0, Unit::halfField},
    {vkwpFullFrameFisheye, "+proj=aeqd +lat_0=0", 150, 0, Unit::halfField},
    {vkwpTransverseEquirectangular, "+proj=cass", 120, 0, Unit::transverse},
    {vkwpTransverseMercator, "+proj=tmerc", 120, 0, Unit::transverse},
    {vkwpStereographic, "+proj=stere +lat_0=0", 120, 1, Unit::perspective},
};

// GoogleTest finds this by argument-dependent lookup when it describes a parameter; without it the
// struct would appear as raw bytes.
void PrintTo(const ProjCase& c, std::ostream* os)
{
    *os << "code " << c.code << " against " << c.arguments;
}

struct Point
{
    double longitude, latitude; // degrees
};

std::vector<Point> SamplePoints()
{
    // With the seed fixed, a failing point comes back on the next run. The ranges keep every
    // direction in the front hemisphere, which the gnomonic case needs.
    std::mt19937 generator(31337);
    std::uniform_real_distribution<double> longitude(-70, 70), latitude(-60, 60);
    std::vector<Point> points{{0, 0}, {10, 20}, {-30, 45}, {60, -50}};
    for (int i = 0; i < 200; ++i)
        points.push_back({longitude(generator), latitude(generator)});
    return points;
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// Gives the PROJ coordinate on a unit sphere that belongs to p = 1, the right edge of the picture.
// For the rectilinear case of 100 degrees that is tan 50° = 1.1918.
double UnitFactor(const ProjCase& c)
{
    // Dividing by 360 both halves the field and turns degrees into radians.
    const double thetaH = c.hfov * pi / 360;
    switch (c.unit)
    {
    case Unit::tangentExtent: return std::tan(thetaH);
    case Unit::halfField: return thetaH;
    // q reaches only H / W = 0.75 at the top edge, so half the vertical field is multiplied by W /
    // H = 4 / 3 to make that edge come out at the half field itself.
    case Unit::transverse: return HfovToVfov(c.code, c.hfov, width, height, 0, 0) * pi / 360 * width / height;
    case Unit::perspective: break;
    }
    // With s = 1 and a half field of 60 degrees this is 2 * 0.8660 / 1.5 = 1.1547, which equals 2
    // tan 30°, the stereographic radius.
    const double s = c.compression, o = s + 1;
    return o * std::sin(thetaH) / (std::cos(thetaH) + s); // 1 / B
}

template <typename Real>
void CompareWithProj(const ProjCase& c, const std::vector<Point>& points, const std::vector<double>& expected,
                     double tolerance)
{
    TvkWarpImageParams params = Picture(c.code, c.hfov, width, height);
    params.compression1 = params.compression2 = c.compression;
    TvkSphereToPixel<Real> toPixel;
    toPixel.Init(params);
    const double factor = UnitFactor(c);
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const double lon = points[i].longitude * pi / 180, lat = points[i].latitude * pi / 180;
        Real x, y;
        // The axes are right, forward and up. Points beyond the field must map too: longitude 60
        // in the rectilinear case lands at x = 490.7 of 400. A failed assertion leaves only this
        // function, so the caller goes on to its next comparison.
        ASSERT_TRUE(toPixel.Map(Real(std::sin(lon) * std::cos(lat)), Real(std::cos(lon) * std::cos(lat)),
                                Real(std::sin(lat)), x, y));
        const double p = 2 * double(x) / width - 1;
        // Pixel rows run downwards and PROJ's y upwards, hence the flip. Dividing by the width,
        // not the height, gives both axes one scale.
        const double q = (height / 2 - double(y)) * 2 / width;
        const double projX = expected[2 * i], projY = expected[2 * i + 1];
        // The tolerance is absolute up to a coordinate of 1 and relative above it.
        EXPECT_NEAR(p * factor, projX, tolerance * std::max(1.0, std::fabs(projX)))
            << c.arguments << " at " << points[i].longitude << "," << points[i].latitude;
        EXPECT_NEAR(q * factor, projY, tolerance * std::max(1.0, std::fabs(projY)))
            << c.arguments << " at " << points[i].longitude << "," << points[i].latitude;
    }
}

class ProjOracle : public testing::TestWithParam<ProjCase>
{
};

TEST_P(ProjOracle, ForwardProjectionMatches)
{
    const std::string proj = oracle::FindOnPath("proj");
    if (proj.empty())
        GTEST_SKIP() << "PROJ's proj program is missing (scripts/install-deps.sh installs proj-bin)";
    const ProjCase& c = GetParam();
    const std::vector<Point> points = SamplePoints();
    std::ostringstream input;
    // Seventeen significant digits carry a double through text unchanged, so both sides project
    // the same points.
    input.precision(17);
    for (const Point& point : points)
        input << point.longitude << " " << point.latitude << "\n";
    std::vector<std::string> arguments = Words(c.arguments);
    // The output format needs many decimals, since rounding there counts against the 1e-9
    // tolerance.
    for (const char* word : {"+R=1", "-f", "%.15f"})
        arguments.push_back(word);
    const auto output = oracle::Run(proj, arguments, input.str());
    ASSERT_TRUE(output) << "proj failed";
    std::vector<double> expected;
    for (const std::string& word : Words(*output))
        expected.push_back(std::stod(word));
    // The comparison indexes two numbers per point, so 204 points need exactly 408.
    ASSERT_EQ(expected.size(), 2 * points.size());

    CompareWithProj<double>(c, points, expected, 1e-9);
    CompareWithProj<float>(c, points, expected, 1e-5);
}

// Test names must be unique and alphanumeric; the arguments are neither, as both fisheyes share
// theirs.
INSTANTIATE_TEST_SUITE_P(Projections, ProjOracle, testing::ValuesIn(projCases),
                         [](const testing::TestParamInfo<ProjCase>& info)
                         { return "Code" + std::to_string(info.param.code); });
}
