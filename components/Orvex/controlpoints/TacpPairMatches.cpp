// Candidate matches between the images of a generator run, and the choice of one image
// pair's control points among them.
#include "TacpPairMatches.h"

#include "TacpCornerLists.h"
#include "TvkMultiLevelProgress.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

namespace
{
// Below this many thinned candidates no relative orientation can be trusted.
constexpr int kMinimumCandidates = 6;
} // namespace

std::vector<TacpPositionPair> TacpCandidateMatches::PairsByCount() const
{
    std::vector<TacpPositionPair> pairs;
    for (const auto& [pair, list] : lists)
        pairs.push_back(pair);
    // Both orientations of a pair have equally long lists, so both are returned; on a tie the
    // map's order puts (0, 1) before (1, 0).
    std::stable_sort(pairs.begin(), pairs.end(), [this](const TacpPositionPair& a, const TacpPositionPair& b) {
        return lists.at(a).size() > lists.at(b).size();
    });
    return pairs;
}

// Appends to the lists already in result. The flagged numbers are positions in corners, as are the
// neighbour keys.
void CollectCandidateMatches(TvkMultiLevelProgress* progress, const std::vector<TacpCornerEntry>& corners,
                             const std::set<std::int32_t>& flagged, const std::set<TacpPositionPair>& allowed,
                             TacpCandidateMatches& result)
{
    const int count = static_cast<int>(corners.size());
    TvkProgressLevelScope level(progress, count);
    std::set<TacpCornerMatch> seen;
    for (int c = 0; c < count; ++c)
    {
        level.StepToItem(c);
        if (flagged.count(c))
            continue;
        const int imageC = corners[c].image;
        for (const std::int32_t n : corners[c].neighbourKeys)
        {
            // The range test comes first because n indexes corners just below.
            if (n < 0 || n >= count || flagged.count(n))
                continue;
            const int imageN = corners[n].image;
            // The set is asked only for (image of c, image of n): one holding (0, 1) without (1,
            // 0) admits just the matches listed by corners of image 0.
            if (imageN == imageC || (!allowed.empty() && !allowed.count({imageC, imageN})))
                continue;
            // Both orientations are remembered below, so this also stops a neighbour listed twice
            // by the same corner.
            if (seen.count({n, c}))
                continue;
            result.lists[{imageC, imageN}].push_back({c, n});
            result.lists[{imageN, imageC}].push_back({n, c});
            seen.insert({c, n});
            seen.insert({n, c});
        }
    }
}

std::vector<TacpCornerMatch> ChoosePairMatches(std::vector<TacpCornerMatch> candidates,
                                               const std::vector<TacpCornerEntry>& corners, const TacpPairChoice& choice)
{
    // The settings come from the user: a count below 0 (or not a number) keeps nothing, one
    // beyond an int keeps everything.
    const double wanted = std::trunc(static_cast<double>(choice.pointsPerPair) * choice.candidateFactor);
    // The negated test also catches NaN, and the comparison with INT_MAX precedes the cast because
    // converting a double beyond int's range is undefined. The defaults give 15 x 5.0 = 75.
    const int candidateCount = !(wanted > 0) ? 0 : wanted < INT_MAX ? static_cast<int>(wanted) : INT_MAX;
    const int pointsPerPair = std::max(0, choice.pointsPerPair);
    RemoveRandomElements(candidates, candidateCount);
    if (static_cast<int>(candidates.size()) < kMinimumCandidates)
        return {};
    // Positions in candidates, which stays unchanged from here on, so one index serves candidates,
    // points and chosen alike. The consensus step must therefore keep the number and order of the
    // points.
    std::vector<int> chosen(candidates.size());
    std::iota(chosen.begin(), chosen.end(), 0);
    if (choice.consensus)
    {
        std::vector<TvkOptimizerControlPoint> points;
        for (const auto& [a, b] : candidates)
        {
            TvkOptimizerControlPoint point;
            point.m_Image1 = 0;
            point.m_Image2 = 1;
            point.m_X1 = corners[a].corner->x;
            point.m_Y1 = corners[a].corner->y;
            point.m_X2 = corners[b].corner->x;
            point.m_Y2 = corners[b].corner->y;
            points.push_back(point);
        }
        // When the step finds no consistent set, chosen stays empty and so does the result.
        chosen.clear();
        if ((*choice.consensus)(points))
        {
            for (int i = 0; i < static_cast<int>(points.size()); ++i)
                if (!points[i].m_Rejected)
                    chosen.push_back(i);
            // This order survives only as the tie-break of the stable sort by strength that
            // follows.
            std::stable_sort(chosen.begin(), chosen.end(),
                             [&](int i, int j) { return points[i].m_Distance < points[j].m_Distance; });
        }
    }
    const auto strength = [&](int i) {
        return static_cast<double>(corners[candidates[i].first].corner->response) *
               corners[candidates[i].second].corner->response;
    };
    std::stable_sort(chosen.begin(), chosen.end(), [&](int i, int j) { return strength(i) < strength(j); });
    // Squared because strength is a product of two responses: 0.001 becomes 0.000001, so a corner
    // at 0.0005 still passes with a partner at 0.01.
    const double weak = choice.minResponse * choice.minResponse;
    std::size_t weakest = 0;
    // Strengths ascend, so the weak matches form a prefix and the scan can stop at the first
    // strong one. The size test keeps the index in range when pointsPerPair is 0.
    while (static_cast<int>(chosen.size() - weakest) >= pointsPerPair && weakest < chosen.size() &&
           strength(chosen[weakest]) < weak)
        ++weakest;
    chosen.erase(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(weakest));
    RemoveRandomElements(chosen, pointsPerPair);
    std::vector<TacpCornerMatch> result;
    for (const int i : chosen)
        result.push_back(candidates[i]);
    return result;
}
