// The standard errors of optimised values from the points' normal matrix: against the spread of
// repeated fits to noisy points, on geometries that pin or leave loose the field of view, with
// a free rotation of the whole panorama, the tolerance they are judged by, and the fit that
// frees distortion only where they pin it.
#include "OptimizerTestSupport.h"
#include "TvkParameterUncertainty.h"
#include "TvkPositionOptimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
// One row of shots 40 degrees wide, 20 degrees apart (the rowA geometry).
constexpr double kHfov = 40;
constexpr int kShots = 4;

struct Geometry
{
    const char* name;
    // Points are drawn in a band of this many pixels around each pair's overlap centre line
    // (0: the whole overlap), count per pair.
    double band;
    int pointsPerPair;
    bool distortion; // a, b and c optimised with the field of view
    bool pinned;
};

// The shared lens of the shots, its field of view optimised, and its distortion with it.
TvkOptimizerModel LensModel(bool distortion)
{
    TvkOptimizerModel model;
    model.m_Shared = RingImage(0, 0, 0, kHfov);
    model.m_SharedFlags[ovHfov] = true;
    model.m_SharedFlags[ovLensA] = model.m_SharedFlags[ovLensB] = model.m_SharedFlags[ovLensC] = distortion;
    return model;
}

// A shot with its own orientation, optimised unless held.
void AddShot(TvkOptimizerModel& model, double yaw, double pitch, bool held)
{
    model.m_Images.push_back(RingImage(yaw, pitch, 0, kHfov));
    TvkOptimizerFlags own;
    own.SetOrientation(true);
    model.m_OwnFlags.push_back(own);
    TvkOptimizerFlags optimised;
    optimised.SetOrientation(!held);
    model.m_ImageFlags.push_back(optimised);
}

TvkOptimizerModel RowModel(bool distortion)
{
    TvkOptimizerModel model = LensModel(distortion);
    for (int i = 0; i < kShots; ++i)
        AddShot(model, -30 + 20.0 * i, 0, i == 0);
    return model;
}

// Points of each neighbouring pair, their second positions moved by Gaussian noise of sigma
// pixels; within band pixels of the overlap's middle column when band is above 0.
void AddNoisyPoints(TvkOptimizerModel& model, const Geometry& g, double sigma, std::mt19937& random)
{
    std::uniform_real_distribution<double> column(0, 1200), row(0, 900);
    std::normal_distribution<double> noise(0, sigma);
    for (int i = 0; i + 1 < kShots; ++i)
        for (int added = 0; added < g.pointsPerPair;)
        {
            // The overlap of two shots 20 degrees apart is the first shot's right half.
            const double x = g.band > 0 ? 900 + (column(random) / 1200 - 0.5) * g.band : column(random);
            const double y = row(random);
            double toX, toY;
            if (!MapPoint(model.m_Images[i], model.m_Images[i + 1], x, y, toX, toY) || toX < 0 || toX >= 1200)
                continue;
            TvkOptimizerControlPoint point;
            point.m_Image1 = i;
            point.m_Image2 = i + 1;
            point.m_X1 = x - 0.5;
            point.m_Y1 = y - 0.5;
            point.m_X2 = toX - 0.5 + noise(random);
            point.m_Y2 = toY - 0.5 + noise(random);
            model.m_ControlPoints.push_back(point);
            ++added;
        }
}

const TvkValueUncertainty& Find(const std::vector<TvkValueUncertainty>& errors, int image, int value)
{
    for (const TvkValueUncertainty& e : errors)
        if (e.variable.image == image && e.variable.value == value)
            return e;
    ADD_FAILURE() << "no value " << value << " of image " << image;
    static const TvkValueUncertainty none;
    return none;
}

double Spread(const std::vector<double>& values)
{
    double mean = 0, squares = 0;
    for (double v : values)
        mean += v / values.size();
    for (double v : values)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / (values.size() - 1));
}

TEST(ParameterUncertainty, StandardErrorsMatchTheSpreadOfRepeatedFits)
{
    // The estimate is the fit's own claim about its spread: 60 fits to fresh noise must spread
    // as far as the estimate says (the spread of 60 draws is itself within about 30 % at three
    // of its standard errors). A turn of the whole row about the vertical adds to every yaw
    // alike; its best fit, the mean yaw, is taken out as the estimate takes it out.
    for (const bool distortion : {false, true})
    {
        SCOPED_TRACE(distortion ? "with distortion" : "field of view only");
        std::mt19937 random(distortion ? 11 : 7);
        std::vector<double> hfov, yaw, hfovError, yawError;
        for (int draw = 0; draw < 60; ++draw)
        {
            TvkPositionOptimizer optimizer;
            optimizer.m_NumThreads = 1;
            optimizer.m_Model = RowModel(distortion);
            AddNoisyPoints(optimizer.m_Model, {"spread", 0, 25, distortion, true}, 0.7, random);
            optimizer.m_FixLensStart = false;
            bool failed;
            optimizer.RunPositionOptimizer(rmOneDirection, failed);
            ASSERT_FALSE(failed);
            const std::vector<TvkValueUncertainty> errors = EstimateStandardErrors(optimizer.m_Model);
            const std::vector<TvkWarpImageParams>& images = optimizer.m_Model.m_Images;
            double meanYaw = 0;
            for (const TvkWarpImageParams& image : images)
                meanYaw += image.yaw / kShots;
            hfov.push_back(optimizer.m_Model.m_Shared.hfov);
            yaw.push_back(images[3].yaw - meanYaw);
            hfovError.push_back(Find(errors, -1, ovHfov).standardError);
            yawError.push_back(Find(errors, 3, ovYaw).standardError);
        }
        auto mean = [](const std::vector<double>& v) {
            double sum = 0;
            for (double x : v)
                sum += x;
            return sum / v.size();
        };
        EXPECT_NEAR(Spread(hfov) / mean(hfovError), 1, 0.3);
        EXPECT_NEAR(Spread(yaw) / mean(yawError), 1, 0.3);
    }
}

TEST(ParameterUncertainty, GeometriesThatPinOrLeaveTheFieldOfView)
{
    // Four shots with 0.5 pixel noise: 30 points over each whole overlap pin the field of view
    // to about 0.23 % and the angles to about 0.07 degrees; with distortion 100 points give
    // 0.27 % and 0.09 degrees. A band of 40 pixels leaves them at 3.5 % and 1.1 degrees, and
    // with 300 points still at 1 % and 0.31 degrees.
    const Geometry geometries[] = {
        {"points over the whole overlaps", 0, 30, false, true},
        {"with distortion too", 0, 100, true, true},
        // A narrow band fixes where the shots meet but not how wide they are: the field of view
        // trades against the yaw steps.
        {"a band of 40 pixels", 40, 30, false, false},
        {"a band of 40 pixels with 300 points", 40, 300, true, false},
        // Two points per pair give fewer residuals than values.
        {"two points per pair", 0, 2, true, false},
    };
    for (const Geometry& g : geometries)
    {
        SCOPED_TRACE(g.name);
        for (unsigned draw = 1; draw <= 4; ++draw)
        {
            std::mt19937 random(draw);
            TvkOptimizerModel model = RowModel(g.distortion);
            AddNoisyPoints(model, g, 0.5, random);
            EXPECT_EQ(ArePinnedWithinTolerance(EstimateStandardErrors(model)), g.pinned) << "draw " << draw;
        }
    }
    TvkOptimizerModel few = RowModel(true);
    std::mt19937 random(3);
    AddNoisyPoints(few, {"two", 0, 2, true, false}, 0.5, random);
    for (const TvkValueUncertainty& e : EstimateStandardErrors(few))
        EXPECT_TRUE(std::isinf(e.standardError));
}

// Two rows of three shots, 24 degrees apart in pitch, the rows' shots 20 degrees apart; the
// first shot held.
TvkOptimizerModel TwoRowModel()
{
    TvkOptimizerModel model = LensModel(true);
    for (int i = 0; i < 6; ++i)
        AddShot(model, -20 + 20.0 * (i % 3), i < 3 ? 12 : -12, i == 0);
    return model;
}

// Points joining each shot of TwoRowModel to the one beside it and to the one above or below.
void AddTwoRowPoints(TvkOptimizerModel& model, double jitter, int pointsPerPair, std::mt19937& random)
{
    for (int i = 0; i < 6; ++i)
    {
        if (i % 3 != 2)
            AddPairPoints(model, i, i + 1, pointsPerPair, jitter, random);
        if (i < 3)
            AddPairPoints(model, i, i + 3, pointsPerPair, jitter, random);
    }
}

TEST(ParameterUncertainty, DistortionIsFittedOnlyWhereThePointsPinIt)
{
    // A lens with b = 0.03 (four pixels at the overlaps' edges), the fit starting from none
    // and a field of view a degree wide. A row never frees a, b and c, however many points it
    // has; two rows free them and find the lens when the points pin it, also from shots not
    // placed yet (every one at the first's orientation), and hold them when few rough points
    // leave the field of view loose.
    constexpr double kTrueB = 0.03;
    struct Case
    {
        const char* name;
        bool twoRows;
        // Pixels: Gaussian in one row, uniform either way in two (the second ends then rounded
        // down).
        double jitter;
        int pointsPerPair;
        bool unplaced;
        bool fitted;
    };
    const Case cases[] = {
        {"one row, points over the whole overlaps", false, 0.5, 100, false, false},
        {"two rows, points over the whole overlaps", true, 0.5, 60, false, true},
        {"two rows not placed yet", true, 0.5, 60, true, true},
        {"two rows, three rough points per pair", true, 6, 3, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (unsigned draw = 1; draw <= 3; ++draw)
        {
            std::mt19937 random(draw);
            TvkPositionOptimizer optimizer;
            optimizer.m_NumThreads = 1;
            TvkOptimizerModel& model = optimizer.m_Model;
            model = c.twoRows ? TwoRowModel() : RowModel(true);
            for (TvkWarpImageParams& image : model.m_Images)
                image.lensB = kTrueB;
            if (c.twoRows)
                AddTwoRowPoints(model, c.jitter, c.pointsPerPair, random);
            else
                AddNoisyPoints(model, {c.name, 0, c.pointsPerPair, true, true}, c.jitter, random);
            for (TvkWarpImageParams& image : model.m_Images)
            {
                image.lensB = 0;
                image.hfov = kHfov + 1;
                if (c.unplaced)
                {
                    image.yaw = model.m_Images[0].yaw;
                    image.pitch = model.m_Images[0].pitch;
                }
            }
            model.m_Shared.hfov = kHfov + 1;
            optimizer.OptimizeHoldingLooseDistortion();
            const TvkWarpImageParams& lens = model.m_Images[0];
            for (const int value : {ovLensA, ovLensB, ovLensC})
            {
                EXPECT_EQ(model.m_SharedFlags[value], c.fitted) << "draw " << draw;
            }
            if (c.fitted)
            {
                EXPECT_NEAR(lens.lensB, kTrueB, 0.01) << "draw " << draw;
                EXPECT_NEAR(lens.hfov, kHfov, 0.01 * kHfov) << "draw " << draw;
            }
            else
            {
                EXPECT_EQ(lens.lensA, 0) << "draw " << draw;
                EXPECT_EQ(lens.lensB, 0) << "draw " << draw;
                EXPECT_EQ(lens.lensC, 0) << "draw " << draw;
            }
        }
    }
}

TEST(ParameterUncertainty, AFreeTurnOfThePanoramaIsHeldAtTheFirstImage)
{
    std::mt19937 random(5);
    TvkOptimizerModel held = RowModel(true);
    AddNoisyPoints(held, {"spread", 0, 20, true, true}, 0.5, random);
    held.m_Images[2].roll = 0.3; // the truth's values are no special case
    TvkOptimizerModel free = held;
    free.m_ImageFlags[0].SetOrientation(true);
    const std::vector<TvkValueUncertainty> expected = EstimateStandardErrors(held);
    const std::vector<TvkValueUncertainty> found = EstimateStandardErrors(free);
    ASSERT_EQ(found.size(), expected.size());
    EXPECT_GT(expected[0].standardError, 0); // the held image's error against the common turn
    for (size_t i = 0; i < found.size(); ++i)
    {
        EXPECT_EQ(found[i].variable.image, expected[i].variable.image);
        EXPECT_EQ(found[i].variable.value, expected[i].variable.value);
        EXPECT_DOUBLE_EQ(found[i].standardError, expected[i].standardError);
        EXPECT_TRUE(std::isfinite(found[i].standardError));
    }
    // A held value of another image leaves one value fewer, the first image's angles still first.
    free.m_ImageFlags[1][ovYaw] = false;
    EXPECT_EQ(EstimateStandardErrors(free).size(), expected.size() - 1);
}

TEST(ParameterUncertainty, HeldValuesOfOtherImagesLeaveTheFirstImageFree)
{
    // With no image held whole, the first image's angles are optimised: where other images'
    // held values keep the panorama from turning freely, the first image's errors are its own
    // and the others' are not judged as if it were held too.
    struct Held
    {
        int image;
        int value;
    };
    struct Case
    {
        const char* name;
        std::vector<Held> held;
        // Finite errors; a turn left free leaves the values undetermined.
        bool determined;
    };
    const Case cases[] = {
        {"one yaw held: two turns stay free", {{1, ovYaw}}, false},
        {"yaw and pitch of one image and the roll of another: no free turn",
         {{1, ovYaw}, {1, ovPitch}, {2, ovRoll}},
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::mt19937 random(5);
        TvkOptimizerModel model = RowModel(false);
        AddNoisyPoints(model, {"spread", 0, 30, false, true}, 0.5, random);
        model.m_ImageFlags[0].SetOrientation(true);
        for (const Held& h : c.held)
            model.m_ImageFlags[h.image][h.value] = false;
        const std::vector<TvkValueUncertainty> errors = EstimateStandardErrors(model);
        ASSERT_EQ(errors.size(), model.Variables().size());
        for (const TvkValueUncertainty& e : errors)
        {
            SCOPED_TRACE(testing::Message() << "value " << e.variable.value << " of image " << e.variable.image);
            EXPECT_GT(e.standardError, 0);
            EXPECT_EQ(std::isfinite(e.standardError), c.determined);
        }
    }
}

TEST(ParameterUncertainty, ToleranceAtAGivenNumberOfStandardErrors)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        int value;
        double current;
        double standardError;
        bool pinned;
        double standardErrors = 1;
    };
    const Case cases[] = {
        {ovHfov, 60, 0.599, true},  // 1 % of 60 degrees
        {ovHfov, 60, 0.601, false}, //
        {ovHfov, 30, 0.301, false}, // the bound scales with the field of view
        {ovYaw, 10, 0.199, true},   //
        {ovPitch, 0, 0.201, false}, //
        {ovRoll, -5, 0.2001, false},
        {ovLensB, 0.01, 5, true}, // distortion matters only through the field of view
        {ovYaw, 0, inf, false},
        {ovHfov, 50, std::nan(""), false},
        // Half a standard error within the tolerance: twice the tolerance at one.
        {ovHfov, 60, 1.199, true, 0.5},
        {ovHfov, 60, 1.201, false, 0.5},
        {ovRoll, 3, 0.399, true, 0.5},
        {ovYaw, 3, 0.401, false, 0.5},
        {ovPitch, 0, 0.099, true, 2},
        {ovPitch, 0, 0.101, false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.current << " " << c.standardError << " x"
                                        << c.standardErrors);
        TvkValueUncertainty e;
        e.variable = {1, c.value};
        e.value = c.current;
        e.standardError = c.standardError;
        EXPECT_EQ(ArePinnedWithinTolerance({e}, c.standardErrors), c.pinned);
    }
    EXPECT_TRUE(ArePinnedWithinTolerance({}));
}
} // namespace

// An alignment kept must lie within the tolerance: of the fits to noisy points that the
// criterion keeps, at most one in ten may lie beyond it (taken after the mean turn of the row),
// and points that pin the row firmly are kept.
TEST(ParameterUncertainty, TrustedAlignmentsLieWithinTheTolerance)
{
    struct Case
    {
        int pointsPerPair;
        double sigma;
        bool allKept;
    };
    const Case cases[] = {{25, 0.3, true}, {25, 0.7, false}, {10, 0.7, false}, {6, 0.3, false}, {4, 0.3, false}};
    std::mt19937 random(5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pointsPerPair << " points per pair, noise " << c.sigma);
        constexpr int kDraws = 100;
        int kept = 0, keptOutside = 0;
        for (int draw = 0; draw < kDraws; ++draw)
        {
            TvkPositionOptimizer optimizer;
            optimizer.m_NumThreads = 1;
            optimizer.m_Model = RowModel(false);
            AddNoisyPoints(optimizer.m_Model, {"noisy", 0, c.pointsPerPair, false, true}, c.sigma, random);
            optimizer.m_FixLensStart = false;
            bool failed;
            optimizer.RunPositionOptimizer(rmOneDirection, failed);
            ASSERT_FALSE(failed);
            if (!IsTrustedAlignment(EstimateStandardErrors(optimizer.m_Model)))
                continue;
            const TvkOptimizerModel& model = optimizer.m_Model;
            double yaw = 0, pitch = 0, roll = 0;
            for (int i = 0; i < kShots; ++i)
            {
                yaw += (model.m_Images[i].yaw - (-30 + 20.0 * i)) / kShots;
                pitch += model.m_Images[i].pitch / kShots;
                roll += model.m_Images[i].roll / kShots;
            }
            bool outside = std::abs(model.m_Shared.hfov - kHfov) > 0.01 * kHfov;
            for (int i = 0; i < kShots; ++i)
            {
                const TvkWarpImageParams& image = model.m_Images[i];
                outside = outside || std::abs(image.yaw - (-30 + 20.0 * i) - yaw) > 0.2 ||
                          std::abs(image.pitch - pitch) > 0.2 || std::abs(image.roll - roll) > 0.2;
            }
            ++kept;
            keptOutside += outside ? 1 : 0;
        }
        EXPECT_LE(10 * keptOutside, kept) << keptOutside << " of " << kept << " kept lie outside";
        if (c.allKept)
        {
            EXPECT_EQ(kept, kDraws);
        }
    }
}
