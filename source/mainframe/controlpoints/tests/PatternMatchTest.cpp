// The search for the best block position: how many positions each radius visits, which of
// equal or unusable scores wins, the coarse search's refinement, and the whole matching on a
// rowA shot and a shifted copy of it against OpenCV's template matching of the same block.
#include "OutsideProgram.h"
#include "TorxPatternMatch.h"
#include "TvkWarpedBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace
{
struct Visit
{
    int x;
    int y;
};

// A surface whose score falls with the distance from (bestX, bestY); every position overlaps fully.
TorxBlockDifference Bowl(int bestX, int bestY, std::vector<Visit>* visits = nullptr)
{
    return [=](int x, int y, double& d, double& w) {
        if (visits)
            visits->push_back({x, y});
        d = std::min(1.0, std::hypot(x - bestX, y - bestY) / 1000.0);
        w = 29.0 * 29.0;
    };
}

TEST(PatternMatchTest, RadiusDecidesTheGridAndTheRefinement)
{
    struct Case
    {
        int radius;
        Visit best;
        size_t visits;
        Visit found;
    };
    // Radius 101 scans x = 500 - 101 + 3i: 500 itself is not on the coarse grid, so only the
    // refinement reaches it.
    const Case cases[] = {
        {100, {470, 430}, 201 * 201, {470, 430}},
        {101, {500, 400}, 68 * 68 + 81, {500, 400}},
        {101, {401, 499}, 68 * 68 + 81, {401, 499}},
        {0, {510, 400}, 1, {500, 400}},
        {3, {510, 400}, 49, {503, 400}},
    };
    for (const Case& c : cases)
    {
        std::vector<Visit> visits;
        const TorxMatch match = SearchBestMatch(nullptr, 500, 400, c.radius, 29, Bowl(c.best.x, c.best.y, &visits));
        EXPECT_EQ(c.visits, visits.size()) << "radius " << c.radius;
        EXPECT_EQ(c.found.x, match.x) << "radius " << c.radius;
        EXPECT_EQ(c.found.y, match.y) << "radius " << c.radius;
        if (c.radius <= 100)
        {
            // Step 1: x outer, y inner, both ends included.
            EXPECT_EQ(500 - c.radius, visits.front().x);
            EXPECT_EQ(400 - c.radius, visits.front().y);
            EXPECT_EQ(500 + c.radius, visits.back().x);
            EXPECT_EQ(400 + c.radius, visits.back().y);
        }
    }
}

TEST(PatternMatchTest, FirstOfEqualScoresWinsAndUnusableScoresNever)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        TorxBlockDifference difference;
        Visit found;
        double score;
    };
    const Case cases[] = {
        {"all equal: the smallest x, then y", [](int, int, double& d, double& w) { d = 0.5, w = 841; }, {98, 98}, 0.5},
        {"equal along a column: the smallest y",
         [](int x, int, double& d, double& w) { d = x == 101 ? 0.25 : 0.5, w = 841; },
         {101, 98},
         0.75},
        {"no overlap anywhere: the prediction, no score", [](int, int, double& d, double& w) { d = 1, w = 0; },
         {100, 100}, -1.0},
        {"not a number never wins",
         [=](int x, int y, double& d, double& w) { d = x == 99 && y == 99 ? 0.1 : nan, w = 841; },
         {99, 99},
         0.9},
        {"a partly covering block scores by its covered share",
         [](int x, int, double& d, double& w) { d = 0, w = x == 102 ? 841 * 0.5 : 0; },
         {102, 98},
         0.1},
    };
    for (const Case& c : cases)
    {
        const TorxMatch match = SearchBestMatch(nullptr, 100, 100, 2, 29, c.difference);
        EXPECT_EQ(c.found.x, match.x) << c.name;
        EXPECT_EQ(c.found.y, match.y) << c.name;
        EXPECT_NEAR(c.score, match.score, 1e-12) << c.name;
    }
}

// The pixels of bitmap from (left, top), width x height, as "width height" and then rows of
// channel values, for the OpenCV script.
std::string PixelText(TvkMemBitmap& bitmap, int left, int top, int width, int height)
{
    std::ostringstream text;
    text << width << ' ' << height << '\n';
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
        {
            // Sampled exactly at the pixel: no neighbour takes part.
            float values[4] = {};
            bitmap.GetPixelBilinear(x, y, values);
            text << values[0] << ' ' << values[1] << ' ' << values[2] << '\n';
        }
    return text.str();
}

// The top-left corner of the best TM_SQDIFF position of the block (second picture) in the
// region (first picture).
const char kMatchTemplate[] = R"(
import sys, numpy as np, cv2
words = sys.stdin.read().split()
def picture(at):
    w, h = int(words[at]), int(words[at + 1])
    data = np.array([float(v) for v in words[at + 2: at + 2 + w * h * 3]], dtype=np.float32)
    return data.reshape(h, w, 3), at + 2 + w * h * 3
region, at = picture(0)
block, at = picture(at)
result = cv2.matchTemplate(region, block, cv2.TM_SQDIFF)
print(*cv2.minMaxLoc(result)[2])
)";

TEST(PatternMatchTest, FindsTheShiftOfACopyWhereOpenCvFindsIt)
{
    const std::string missing = oracle::PythonModulesMissingReason("numpy, cv2");
    if (!missing.empty())
        GTEST_SKIP() << missing;
    TvkMemBitmap shot;
    shot.LoadFromFile(wxString::FromUTF8(oracle::SourcePath("examples/rowA/IMG_101.jpg")), true);
    // copy(x + 7, y - 4) = shot(x, y).
    TvkMemBitmap copy;
    copy.CopyRectFrom(shot, -7, 4, shot.GetWidth(), shot.GetHeight());
    // The shot as both images: the block is then the shot's own pixels.
    TvkWarpImageParams params;
    params.width = params.cropRight = shot.GetWidth();
    params.height = params.cropBottom = shot.GetHeight();
    params.hfov = 40;
    const int k = 14;
    const int r = 30;
    // A corner of the roof line in IMG_101, with structure in both directions.
    const int qx = 600;
    const int qy = 450;
    const TorxMatch match = FindMatchingPosition(nullptr, shot, copy, params, params, qx, qy, k, r);
    EXPECT_EQ(qx + 7, match.x);
    EXPECT_EQ(qy - 4, match.y);
    EXPECT_GT(match.score, 0.99);

    TvkMemBitmap block = RenderWarpedBlock(shot, params, params, qx - k, qy - k, 2 * k + 1, 4);
    const int reach = r + k;
    const auto found = oracle::RunPython(kMatchTemplate, PixelText(copy, qx - reach, qy - reach, 2 * reach + 1,
                                                                   2 * reach + 1) +
                                                             PixelText(block, 0, 0, 2 * k + 1, 2 * k + 1));
    ASSERT_TRUE(found.has_value());
    int left = 0;
    int top = 0;
    std::istringstream(*found) >> left >> top;
    EXPECT_EQ(match.x, qx - r + left);
    EXPECT_EQ(match.y, qy - r + top);
}
} // namespace
