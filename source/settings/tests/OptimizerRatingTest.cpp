// The optimiser result's rating at each threshold and just below it, the measured value of a
// project, and the sensor diagonal of a crop factor.
#include "ExifDialog.h"
#include "TorxControlPoint.h"
#include "TorxOptimizerRating.h"
#include "TorxProject.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Checks the rating table, the mean behind it and the conversion from crop factor to sensor
// diagonal. The rating cases pair each threshold with the largest double below it, so a comparison
// changed from < to <= would show. The other two tests build their input in place and need no
// window.
struct RatingCase
{
    double value;
    int level;
    const char* word;
    const char* colour;
};

TEST(OptimizerRating, EachThresholdAndJustBelowGiveTheirWordAndColour)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<RatingCase> cases = {
        {-1, 0, "棒极了！", "#008000"},   {0, 0, "棒极了！", "#008000"},
        {std::nextafter(0.4, 0.0), 0, "棒极了！", "#008000"},
        {0.4, 1, "很好", "#008000"},      {std::nextafter(2.0, 0.0), 1, "很好", "#008000"},
        {2, 2, "好的", "#008000"},        {std::nextafter(6.0, 0.0), 2, "好的", "#008000"},
        {6, 3, "不差", "#c04000"},        {std::nextafter(10.0, 0.0), 3, "不差", "#c04000"},
        {10, 4, "不好", "#c04000"},       {std::nextafter(20.0, 0.0), 4, "不好", "#c04000"},
        {20, 5, "差的", "#c00000"},       {std::nextafter(100.0, 0.0), 5, "差的", "#c00000"},
        {100, 6, "差极了！", "#c00000"},  {1e300, 6, "差极了！", "#c00000"},
        {nan, 6, "差极了！", "#c00000"},
    };
    // One call per case checks the level, word and colour, then the HTML made from that same
    // rating.
    for (const RatingCase& c : cases)
    {
        // The trace names the value in a failure message, since all cases share the same
        // expectations.
        SCOPED_TRACE(c.value);
        const TorxOptimizerRating rating = RateOptimizerResult(c.value);
        EXPECT_EQ(rating.level, c.level);
        EXPECT_EQ(rating.word.utf8_string(), c.word);
        // The colour is a C string, so EXPECT_STREQ compares its characters; EXPECT_EQ would
        // compare the pointers.
        EXPECT_STREQ(rating.colour, c.colour);
        EXPECT_EQ(FormatOptimizerRating(rating).utf8_string(),
                  std::string("<font color=\"") + c.colour + "\">" + c.word + "</font>");
    }
}

TEST(OptimizerRating, MeasuredValueIsTheMeanOfActivePointsWithAKnownDistance)
{
    TorxProject project(false);
    EXPECT_EQ(MeasureOptimizerResult(project), 0) << "no points";
    // The point at -1 has no known distance and the one at 100 is inactive, so the mean is (1 + 4
    // + 7) / 3 = 4. Counting either of them would change the result.
    const std::vector<std::pair<double, bool>> points = {{1, true}, {4, true}, {-1, true}, {100, false}, {7, true}};
    for (const auto& [distance, active] : points)
    {
        auto point = std::make_unique<TorxControlPoint>();
        point->distance = distance;
        point->active = active;
        project.controlPoints.push_back(std::move(point));
    }
    EXPECT_DOUBLE_EQ(MeasureOptimizerResult(project), 4);
}

TEST(SensorDiagonal, CropFactorGivesTheFullFrameDiagonalOverIt)
{
    for (const double crop : {1.0, 1.5, 1.6, 2.0, 0.5})
    {
        // 1872 is 36 * 36 + 24 * 24, the squared diagonal of a full frame in millimetres. A factor
        // of 1.5 thus gives about 43.27 / 1.5 = 28.84.
        EXPECT_NEAR(SensorDiagonalFromCropFactor(crop), std::sqrt(1872.0) / crop, 1e-12) << crop;
    }
    // The largest factor gives a tiny length; one so small that the length is infinite is refused.
    EXPECT_GT(SensorDiagonalFromCropFactor(std::numeric_limits<double>::max()), 0);
    const char* const aboveZero = "值应该大于 0";
    // The bound in this message is the full-frame diagonal divided by the largest double, about
    // 43.27 / 1.798e308. At 1e-307 the quotient would be about 4.3e308, which overflows to
    // infinity.
    const char* const finiteLength = "值应该大于 2.40678537e-307";
    const std::pair<double, const char*> refusals[] = {
        {0.0, aboveZero},
        {-0.0, aboveZero},
        {-1.5, aboveZero},
        {std::numeric_limits<double>::quiet_NaN(), aboveZero},
        {std::numeric_limits<double>::infinity(), aboveZero},
        {-std::numeric_limits<double>::infinity(), aboveZero},
        {1e-307, finiteLength},
        {std::numeric_limits<double>::denorm_min(), finiteLength},
    };
    for (const auto& [refused, message] : refusals)
    {
        try
        {
            const double diagonal = SensorDiagonalFromCropFactor(refused);
            // Getting here means that no exception was thrown, so the value was wrongly accepted;
            // the failure is recorded and the loop goes on.
            ADD_FAILURE() << refused << " accepted as " << diagonal;
        }
        catch (const TvkException& e)
        {
            EXPECT_EQ(e.GetMessage().utf8_string(), message) << refused;
        }
    }
}
}
