// Matching of the control-point generator: candidates from neighbour lists, the order of the
// image pairs, the choice of a pair's points with a scripted consensus, the lens check and
// the reduction estimate.
#include "Random15.h"
#include "TacpGenerator.h"
#include "TacpPairMatches.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include <memory>

namespace
{
// Corners with their image, response and neighbour lists, as the matcher leaves them.
struct FakeCorners
{
    void Add(int image, float response, std::vector<std::int32_t> neighbours = {})
    {
        auto corner = std::make_unique<TacpCorner>();
        corner->response = response;
        // The position is derived from the index, so no two corners share one and a point can be
        // recognised by it. Corner 5 lies at (5, 10).
        corner->x = static_cast<float>(entries.size());
        corner->y = static_cast<float>(2 * entries.size());
        TacpCornerEntry entry;
        // The entry only points to the corner. The corner is owned through a unique_ptr, so its
        // address stays the same when the vectors grow.
        entry.corner = corner.get();
        entry.image = image;
        entry.neighbourKeys = std::move(neighbours);
        entry.neighbourDistances.assign(entry.neighbourKeys.size(), 0.0f);
        entries.push_back(entry);
        corners.push_back(std::move(corner));
    }

    std::vector<std::unique_ptr<TacpCorner>> corners;
    std::vector<TacpCornerEntry> entries;
};

struct CandidateCase
{
    const char* name;
    // Per corner: image and neighbours.
    std::vector<std::pair<int, std::vector<std::int32_t>>> corners;
    // Indices of corners that may not take part, whether they list a neighbour or are listed as
    // one.
    std::set<std::int32_t> flagged;
    // An empty set allows every pair. Otherwise the order counts, with the image of the listing
    // corner first.
    std::set<TacpPositionPair> allowed;
    // The matches expected for images 0 and 1 in that order. If empty, neither orientation may
    // have a list.
    std::vector<TacpCornerMatch> expected01;
};

TEST(GeneratorMatching, CandidatesNeedOneListingAndCountOnce)
{
    // In the case allowed in one orientation only, the corner of image 1 does the listing, so the
    // pair is (1, 0) and the allowed (0, 1) does not cover it. In the last case the matches follow
    // the neighbour list, 2 before 1, and corner 1 listing 0 in return adds nothing.
    const std::vector<CandidateCase> cases = {
        {"one side lists the other", {{0, {1}}, {1, {}}}, {}, {}, {{0, 1}}},
        {"both list each other", {{0, {1}}, {1, {0}}}, {}, {}, {{0, 1}}},
        {"neighbour in the same image", {{0, {1}}, {0, {}}}, {}, {}, {}},
        {"flagged corner", {{0, {1}}, {1, {0}}}, {0}, {}, {}},
        {"flagged neighbour", {{0, {1, 2}}, {1, {}}, {1, {}}}, {1}, {}, {{0, 2}}},
        {"pair not allowed", {{0, {1}}, {1, {0}}, {2, {0}}}, {}, {{2, 0}}, {}},
        {"allowed in one orientation only", {{0, {}}, {1, {0}}}, {}, {{0, 1}}, {}},
        {"allowed pair", {{0, {1}}, {1, {}}}, {}, {{0, 1}}, {{0, 1}}},
        {"two neighbours in the other image", {{0, {2, 1}}, {1, {0}}, {1, {}}}, {}, {}, {{0, 2}, {0, 1}}},
    };
    for (const CandidateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeCorners fake;
        for (const auto& [image, neighbours] : c.corners)
            fake.Add(image, 1, neighbours);
        TacpCandidateMatches result;
        CollectCandidateMatches(nullptr, fake.entries, c.flagged, c.allowed, result);
        const auto forward = result.lists.find({0, 1});
        const auto backward = result.lists.find({1, 0});
        if (c.expected01.empty())
        {
            // The pair must be absent from the map, so an empty list would fail here.
            EXPECT_TRUE(forward == result.lists.end());
            EXPECT_TRUE(backward == result.lists.end());
            continue;
        }
        ASSERT_TRUE(forward != result.lists.end());
        ASSERT_TRUE(backward != result.lists.end());
        EXPECT_EQ(forward->second, c.expected01);
        // The list of the opposite orientation holds the same matches in the same order, each with
        // its two corners exchanged.
        std::vector<TacpCornerMatch> swapped;
        for (const auto& [a, b] : c.expected01)
            swapped.push_back({b, a});
        EXPECT_EQ(backward->second, swapped);
    }
}

TEST(GeneratorMatching, PairsRunByCountThenByImages)
{
    TacpCandidateMatches candidates;
    candidates.lists[{1, 2}] = std::vector<TacpCornerMatch>(3);
    candidates.lists[{2, 1}] = std::vector<TacpCornerMatch>(3);
    candidates.lists[{0, 2}] = std::vector<TacpCornerMatch>(5);
    candidates.lists[{2, 0}] = std::vector<TacpCornerMatch>(5);
    candidates.lists[{0, 1}] = std::vector<TacpCornerMatch>(3);
    candidates.lists[{1, 0}] = std::vector<TacpCornerMatch>(3);
    // The pairs with 5 matches come before those with 3. Equal counts are ordered by first image
    // and then by second, so (1, 0) stands between (0, 1) and (1, 2).
    const std::vector<TacpPositionPair> expected = {{0, 2}, {2, 0}, {0, 1}, {1, 0}, {1, 2}, {2, 1}};
    EXPECT_EQ(candidates.PairsByCount(), expected);
}

// Candidates 0..count-1 between corners of image 0 (even entries) and image 1 (odd
// entries); the first weak ones have response 0.0005 (product below 0.001²), the rest 1.
struct PairFixture
{
    PairFixture(int count, int weak)
    {
        for (int k = 0; k < count; ++k)
        {
            // Both corners of a candidate get the same response. For a weak one the product is
            // 0.00000025, below the 0.000001 named above.
            const float response = k < weak ? 0.0005f : 1.0f;
            fake.Add(0, response);
            fake.Add(1, response);
            // Candidate 3, for example, joins entries 6 and 7.
            candidates.push_back({2 * k, 2 * k + 1});
        }
    }

    // Looking at the first corner is enough, as both corners of a candidate share their response.
    bool IsWeak(const TacpCornerMatch& match) const { return fake.entries[match.first].corner->response < 0.5f; }

    FakeCorners fake;
    std::vector<TacpCornerMatch> candidates;
};

struct ChoiceCase
{
    const char* name;
    int candidates;
    int weak;
    // -1: no consensus step; 0: it fails; 1: it accepts all but every fourth point.
    int consensus;
    std::size_t expectedCount;
    // Points the consensus step is shown; 0 when it must not run.
    std::size_t expectedShown;
};

TEST(GeneratorMatching, PairChoiceThinsFiltersAndDropsWeakMatches)
{
    // Of six points the scripted step rejects only index 3, which leaves 5. Of 75 it rejects 18,
    // and the remaining 57 are thinned to 15. With three weak matches among 20, the 17 strong ones
    // are thinned to 15.
    const std::vector<ChoiceCase> cases = {
        {"five candidates are too few", 5, 0, 1, 0, 0},
        {"six go to the filter", 6, 0, 1, 5, 6},
        {"six without a filter", 6, 0, -1, 6, 0},
        {"failed consensus", 30, 0, 0, 0, 30},
        {"candidates thinned to 75 first", 100, 0, 1, 15, 75},
        {"all weak leaves one fewer than the per-pair number", 20, 20, -1, 14, 0},
        {"three weak go, thinning leaves 15", 20, 3, -1, 15, 0},
    };
    for (const ChoiceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Restarting the random numbers for every case keeps its choice independent of the cases
        // before it.
        platform::SetRandomStart(1);
        PairFixture pair(c.candidates, c.weak);
        std::size_t shown = 0;
        std::set<std::pair<double, double>> rejected;
        const TacpConsensusStep step = [&](std::vector<TvkOptimizerControlPoint>& points) {
            // The count stays 0 if the step is not called, which is what the cases without a
            // filter or with too few candidates expect.
            shown = points.size();
            for (std::size_t i = 0; i < points.size(); ++i)
            {
                EXPECT_EQ(points[i].m_Image1, 0);
                EXPECT_EQ(points[i].m_Image2, 1);
                points[i].m_Rejected = i % 4 == 3;
                // The distances fall from the number of points down to 1, so the last point has
                // the smallest.
                points[i].m_Distance = static_cast<double>(points.size() - i);
                // Rejected points are remembered by their position in the first image, which is
                // unique to each corner, so the chosen matches can be checked against them.
                if (points[i].m_Rejected)
                    rejected.insert({points[i].m_X1, points[i].m_Y1});
            }
            return c.consensus == 1;
        };
        TacpPairChoice choice;
        // choice holds only a pointer, so step has to live until ChoosePairMatches returns. A null
        // pointer means that there is no consensus step.
        choice.consensus = c.consensus < 0 ? nullptr : &step;
        const std::vector<TacpCornerMatch> chosen = ChoosePairMatches(pair.candidates, pair.fake.entries, choice);
        EXPECT_EQ(chosen.size(), c.expectedCount);
        EXPECT_EQ(shown, c.expectedShown);
        std::set<TacpCornerMatch> distinct(chosen.begin(), chosen.end());
        EXPECT_EQ(distinct.size(), chosen.size());
        for (const TacpCornerMatch& match : chosen)
        {
            const TacpCorner& corner = *pair.fake.entries[match.first].corner;
            EXPECT_FALSE(rejected.count({corner.x, corner.y})) << "rejected point kept";
            // If all candidates are weak, weak ones are expected in the result, so the check
            // applies only to mixed sets.
            if (c.weak > 0 && c.weak < c.candidates)
            {
                EXPECT_FALSE(pair.IsWeak(match)) << "weak match kept while strong ones were left";
            }
        }
    }
}

// The per-pair number comes from the user's options and the test dialog: a number whose
// candidate count exceeds an int keeps every candidate, and one below 0 gives no point
// rather than an internal error.
TEST(GeneratorMatching, PairChoiceTakesAnyPerPairNumber)
{
    struct Case
    {
        const char* name;
        int pointsPerPair;
        double candidateFactor;
        std::size_t expectedCount;
    };
    // A billion points per pair times 5 is five billion, beyond the int maximum of 2147483647, and
    // all 30 candidates are kept. A factor that is not a number compares false with everything, so
    // it passes simple range tests and needs a case of its own.
    const std::vector<Case> cases = {
        {"candidate count beyond an int", 1000000000, 5.0, 30},
        {"largest per-pair number", INT_MAX, 5.0, 30},
        {"per-pair number below 0", -1, 5.0, 0},
        {"candidate factor below 0", 15, -1.0, 0},
        {"candidate factor not a number", 15, std::nan(""), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        platform::SetRandomStart(1);
        PairFixture pair(30, 0);
        TacpPairChoice choice;
        choice.pointsPerPair = c.pointsPerPair;
        choice.candidateFactor = c.candidateFactor;
        std::vector<TacpCornerMatch> chosen;
        // The assignment stands inside the macro, so after an exception chosen is still empty and
        // the size check can run.
        EXPECT_NO_THROW(chosen = ChoosePairMatches(pair.candidates, pair.fake.entries, choice));
        EXPECT_EQ(chosen.size(), c.expectedCount);
    }
}

TEST(GeneratorMatching, OnlyRectilinearAndFisheyeLensesAreSearched)
{
    const std::vector<std::pair<TvkWarpProjection, bool>> lenses = {
        {vkwpRectilinear, true}, {vkwpCircularFisheye, true}, {vkwpFullFrameFisheye, true},
        {vkwpCylindrical, false}, {vkwpEquirectangular, false}};
    for (const auto& [projection, supported] : lenses)
    {
        SCOPED_TRACE(projection);
        TacpGenerator generator;
        TvkWarpImageParams image;
        image.width = image.cropRight = 100;
        image.height = image.cropBottom = 100;
        generator.m_Images = {image, image};
        // Only the second image gets the projection under test, so a check of the first image
        // alone would not be enough.
        generator.m_Images[1].projection = projection;
        if (supported)
        {
            EXPECT_NO_THROW(generator.EstimateReduction());
            continue;
        }
        try
        {
            generator.EstimateReduction();
            ADD_FAILURE() << "no exception";
        }
        catch (const TvkException& e)
        {
            // The whole message is compared. It is converted from UTF-8 explicitly, so the result
            // does not depend on the locale.
            EXPECT_EQ(e.GetMessage(), wxString::FromUTF8("不能生成控制点: 控制点生成器只支持直线和鱼眼源图像。"));
        }
    }
}

TEST(GeneratorMatching, ReductionIsTheMeanOfEveryImagesTerm)
{
    struct Case
    {
        const char* name;
        // One image per entry, given by its side in pixels. The side 3000 has 9 times the budget
        // and gives the term 3, the side 1000 gives 1, and their mean is 2. The side 500 lies
        // below the budget and counts as 1, not as 0.5.
        std::vector<int> sides;
        double scale;
        // At a mean of exactly 1.001 the images still count as unscaled and the factor is set to
        // 1.
        bool scaled;
    };
    // Budget factor 1: a budget of 1,000,000 pixels at 40 degrees.
    const std::vector<Case> cases = {
        {"within the budget", {1000, 500}, 1, false},
        {"exactly 1.001", {1001}, 1, false},
        {"twice the side", {2000, 2000}, 2, true},
        {"mean of a reduced and a kept image", {3000, 1000}, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TacpGenerator generator;
        generator.m_BudgetFactor = 1;
        for (const int side : c.sides)
        {
            TvkWarpImageParams image;
            image.hfov = 40;
            // The extra 0.7 must be dropped, not rounded: only whole pixels, 2000 by 2000, give
            // exactly the factor 2.
            image.width = image.cropRight = side + 0.7;
            image.height = image.cropBottom = side;
            generator.m_Images.push_back(image);
        }
        generator.EstimateReduction();
        EXPECT_DOUBLE_EQ(generator.m_ScaleFactor, c.scale);
        EXPECT_EQ(generator.m_IsScaled, c.scaled);
    }
}
}
