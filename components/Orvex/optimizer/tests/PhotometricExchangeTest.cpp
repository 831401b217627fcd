// Moving photometric values between a project and the optimizer: a read and a write without a
// fit in between leave the project as it was, and hostile values are refused before anything
// changes.
#include "ThrownMessage.h"
#include "ProjectTestSupport.h"
#include "TvkPhotometricOptimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
// Each test fills a small project from a list of shots, lets a TvkPhotometricOptimizer collect
// from it, and usually has it write straight back, so that whatever differs afterwards comes from
// the exchange itself. Collecting takes either the stored corrections or the metadata alone, and
// writing needs a collection before it. The failure tests spoil one value on the project side
// before collecting, or on the optimizer side between the two calls, and compare the thrown
// message. As NaN equals nothing, itself included, these tests look at messages and at values that
// should have stayed put.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Member order matters, because the shots below are brace-initialised by position; linear comes
// last so that it can be left out.
struct Shot
{
    double time, iso, aperture;
    // Same order as the image's exposureParams, to which the array is assigned whole.
    std::array<double, 4> stored; // red, blue, flare, exposure correction
    bool linear = false;
};

void BuildProject(TorxProject& project, const std::vector<Shot>& shots)
{
    // The images must exist before the loop dereferences them.
    AddImages(project, static_cast<int>(shots.size()));
    for (std::size_t i = 0; i < shots.size(); ++i)
    {
        TorxImage& image = *project.images[i];
        image.metadata.exposureTime = shots[i].time;
        image.metadata.iso = shots[i].iso;
        image.metadata.aperture = shots[i].aperture;
        image.metadata.linear = shots[i].linear;
        image.exposureParams = shots[i].stored;
    }
    // The round trip test repeats these curve and vignetting numbers as literals, so change both
    // together.
    project.cameraCurveParams = {3.05038, -0.291482, 0.11809};
    project.vignettingParams = {-0.3, 0.1, -0.02};
}

// The tests pick shots by index: 1 is the linear one, 2 has a correction of 3e-6 that is small
// enough to be stored as 0, and 0 and 3 share everything in their metadata but ISO.
const std::vector<Shot> kShots{{0.01, 100, 8, {0.3, -0.2, 0.01, 0.5}},
                               {0.02, 100, 8, {0.0, 0.0, 0.0, 0.0}, true},
                               {0.005, 200, 5.6, {-0.25, 0.125, 0.002, 3e-6}},
                               {0.01, 400, 8, {1.5, -0.75, 0.0, -2.25}}};

// Keys heard by the listeners of the project and of every image.
struct Heard
{
    // Keys are the addresses of the changed values. A set holds each once, so repeated
    // notifications for one value don't show.
    static void Record(void* userData, const void* key) { static_cast<Heard*>(userData)->keys.insert(key); }
    std::set<const void*> keys;
};

TEST(PhotometricExchange, ReadingAndWritingBackLeavesTheProjectAsItWas)
{
    TorxProject project(false);
    BuildProject(project, kShots);
    Heard heard;
    // Listening starts only after BuildProject, so that filling the project leaves no keys behind.
    project.AddListener(nullptr, &Heard::Record, &heard);
    for (auto& image : project.images)
        image->AddListener(nullptr, &Heard::Record, &heard);

    TvkPhotometricOptimizer optimizer(&project, nullptr);
    optimizer.CollectPhotometricImages(false);
    ASSERT_EQ(optimizer.m_Images.size(), kShots.size());
    EXPECT_TRUE(optimizer.m_Images[1].linear);
    EXPECT_FALSE(optimizer.m_Images[0].linear);
    // Red is stored as a power of two with its sign turned: 0.3 becomes 2^-0.3, about 0.812.
    EXPECT_NEAR(optimizer.m_Images[0].red, std::exp2(-0.3), 1e-15);
    EXPECT_EQ(optimizer.m_ResponseCoefficients[2], project.cameraCurveParams);
    optimizer.WritePhotometricResults();

    for (std::size_t i = 0; i < kShots.size(); ++i)
        for (int k = 0; k < 4; ++k)
        {
            // A correction below 0.00001 in magnitude is stored as 0.
            const double expected = k == 3 && std::fabs(kShots[i].stored[3]) < 1e-5 ? 0.0 : kShots[i].stored[k];
            // The values pass through powers of two and back, so rounding is allowed for here,
            // while the curve and vignetting below must return exactly.
            EXPECT_NEAR(project.images[i]->exposureParams[k], expected, 1e-12) << i << " " << k;
        }
    EXPECT_EQ(project.cameraCurveParams, (std::vector<double>{3.05038, -0.291482, 0.11809}));
    EXPECT_EQ(project.vignettingParams, (std::vector<double>{-0.3, 0.1, -0.02}));
    // Only the correction that became 0 changed.
    EXPECT_EQ(heard.keys, (std::set<const void*>{&project.images[2]->exposureParams[3]}));
}

TEST(PhotometricExchange, ReadingFromMetadataOnlyResetsEveryCorrection)
{
    TorxProject project(false);
    BuildProject(project, kShots);
    TvkPhotometricOptimizer optimizer(&project, nullptr);
    // With true the stored corrections must stay out of the exposures: those of 0.5 and -2.25
    // would otherwise shift the ratio of 400 / 100 = 4 by 2.75 stops.
    optimizer.CollectPhotometricImages(true);
    // Images 0 and 3 differ by two stops of ISO only.
    EXPECT_NEAR(optimizer.m_Images[3].exposure / optimizer.m_Images[0].exposure, 4.0, 1e-12);
    optimizer.WritePhotometricResults();
    for (std::size_t i = 0; i < kShots.size(); ++i)
    {
        EXPECT_EQ(project.images[i]->exposureParams[3], 0.0) << i;
        // Only the exposure correction is reset; red still comes from the project.
        EXPECT_NEAR(project.images[i]->exposureParams[0], kShots[i].stored[0], 1e-12) << i;
    }
}

TEST(PhotometricExchange, HostileValuesAreRefusedAndNothingChanges)
{
    struct Case
    {
        const char* name;
        std::function<void(TorxProject&)> spoil;
        const char* message;
    };
    // Messages count images from 1, so images[1] is reported as 2. The blue of 5000 is finite, but
    // a power of two that large leaves the range of a double.
    const Case cases[] = {
        {"exposure", [](TorxProject& p) { p.images[1]->exposureParams[3] = kNaN; }, "图像 2 的光度参数无效"},
        {"red", [](TorxProject& p) { p.images[0]->exposureParams[0] = INFINITY; }, "图像 1 的光度参数无效"},
        {"blue far out", [](TorxProject& p) { p.images[2]->exposureParams[1] = 5000; }, "图像 3 的光度参数无效"},
        {"flare", [](TorxProject& p) { p.images[3]->exposureParams[2] = kNaN; }, "图像 4 的光度参数无效"},
        {"curve", [](TorxProject& p) { p.cameraCurveParams[1] = kNaN; }, "无效值: nan"},
        {"vignetting", [](TorxProject& p) { p.vignettingParams = {-INFINITY}; }, "无效值: -inf"},
    };
    for (const Case& c : cases)
    {
        TorxProject project(false);
        BuildProject(project, kShots);
        c.spoil(project);
        TvkPhotometricOptimizer optimizer(&project, nullptr);
        EXPECT_EQ(MessageOf([&] { optimizer.CollectPhotometricImages(false); }), c.message) << c.name;
        // This holds for a bad curve or vignetting too, where every image by itself is valid.
        EXPECT_TRUE(optimizer.m_Images.empty()) << c.name;
    }
}

TEST(PhotometricExchange, ResultsThatAreNotNumbersAreNotWritten)
{
    struct Case
    {
        const char* name;
        std::function<void(TvkPhotometricOptimizer&)> spoil;
        const char* message;
    };
    // An exposure of 0 is a number but has no finite logarithm. The vignetting case puts a valid
    // coefficient first, so checking just the first would miss the infinity.
    const Case cases[] = {
        {"exposure", [](TvkPhotometricOptimizer& o) { o.m_Images[2].exposure = 0.0; }, "图像 3 的光度参数无效"},
        {"red", [](TvkPhotometricOptimizer& o) { o.m_Images[0].red = kNaN; }, "图像 1 的光度参数无效"},
        {"flare", [](TvkPhotometricOptimizer& o) { o.m_Images[1].flare = INFINITY; }, "图像 2 的光度参数无效"},
        {"curve", [](TvkPhotometricOptimizer& o) { o.m_ResponseCoefficients[0] = {kNaN}; }, "无效值: nan"},
        {"vignetting", [](TvkPhotometricOptimizer& o) { o.m_VignettingCoefficients = {1.0, INFINITY}; },
         "无效值: inf"},
    };
    for (const Case& c : cases)
    {
        TorxProject project(false);
        BuildProject(project, kShots);
        TvkPhotometricOptimizer optimizer(&project, nullptr);
        // Collecting from metadata would reset corrections such as 0.5 to 0 on writing, so a write
        // that got partly through before throwing shows up in the comparison below.
        optimizer.CollectPhotometricImages(true);
        c.spoil(optimizer);
        EXPECT_EQ(MessageOf([&] { optimizer.WritePhotometricResults(); }), c.message) << c.name;
        for (std::size_t i = 0; i < kShots.size(); ++i)
            EXPECT_EQ(project.images[i]->exposureParams, kShots[i].stored) << c.name;
        // A write lock still held after the exception would leave a depth above 0.
        EXPECT_EQ(project.GetLockCounts().writeDepth, 0) << c.name;
    }
}
} // namespace

namespace
{
TEST(PhotometricExchange, ACorrectionThatIsNotANumberIsNotWritten)
{
    TorxProject project(false);
    BuildProject(project, kShots);
    TvkPhotometricOptimizer optimizer(&project, nullptr);
    optimizer.CollectPhotometricImages(false);
    // The metadata changed after reading: the square of the aperture overflows, so the centred
    // exposure values, and with them the corrections, are no longer numbers.
    project.images[2]->metadata.aperture = 1e200;
    // The aperture of image 3 was changed, yet image 1 is named: the centre is shared, so every
    // correction is spoiled and the first one checked is reported.
    EXPECT_EQ(MessageOf([&] { optimizer.WritePhotometricResults(); }), "图像 1 的光度参数无效");
    for (std::size_t i = 0; i < kShots.size(); ++i)
        EXPECT_EQ(project.images[i]->exposureParams, kShots[i].stored) << i;
    EXPECT_EQ(project.GetLockCounts().writeDepth, 0);
}
} // namespace

namespace
{
TEST(PhotometricExchange, EveryCorrectionBelowTheLimitIsStoredAsZero)
{
    struct Case
    {
        double stored, written;
    };
    // The limit is 1e-5 in magnitude, for both signs: -9.9e-6 becomes 0 and 2e-5 stays. The two
    // smallest would slip through the 1e-12 tolerance of the round trip test, hence the exact
    // comparison here.
    const Case cases[] = {{4e-13, 0.0}, {-2e-14, 0.0}, {3e-6, 0.0}, {-9.9e-6, 0.0}, {2e-5, 2e-5}, {0.0, 0.0}};
    for (const Case& c : cases)
    {
        TorxProject project(false);
        BuildProject(project, {{0.01, 100, 8, {0.0, 0.0, 0.0, c.stored}}, {0.02, 100, 8, {0.0, 0.0, 0.0, 0.0}}});
        TvkPhotometricOptimizer optimizer(&project, nullptr);
        optimizer.CollectPhotometricImages(false);
        optimizer.WritePhotometricResults();
        // Exactly: a correction below the limit leaves nothing behind.
        EXPECT_EQ(project.images[0]->exposureParams[3], c.written) << c.stored;
    }
}
} // namespace
