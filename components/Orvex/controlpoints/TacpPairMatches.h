// Candidate matches between the images of a generator run, and the choice of one image
// pair's control points among them.
#pragma once

#include "TacpCornerEntry.h"
#include "TvkOptimizerModel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

class TvkMultiLevelProgress;

using TacpPositionPair = std::pair<std::int32_t, std::int32_t>;
// Corner indexes: the corner in the pair's first image, then the one in its second.
using TacpCornerMatch = std::pair<std::int32_t, std::int32_t>;

// Per ordered image pair its candidate matches; both orientations of a pair hold the same
// matches with their ends swapped.
struct TacpCandidateMatches
{
    std::map<TacpPositionPair, std::vector<TacpCornerMatch>> lists;

    // (first, second) in descending candidate count; equal counts stay in (first, second) order.
    std::vector<TacpPositionPair> PairsByCount() const;
};

// A match needs only one of its corners to list the other as a neighbour and counts once.
// Flagged corners take no part, not even as neighbours; corners of one image never match;
// a non-empty allowed set admits only its image pairs.
void CollectCandidateMatches(TvkMultiLevelProgress* progress, const std::vector<TacpCornerEntry>& corners,
                             const std::set<std::int32_t>& flagged, const std::set<TacpPositionPair>& allowed,
                             TacpCandidateMatches& result);

// Given one pair's candidates as points between image 0 and image 1, marks outliers
// (m_Rejected) and sets m_Distance; false when no consistent set exists.
using TacpConsensusStep = std::function<bool(std::vector<TvkOptimizerControlPoint>& points)>;

struct TacpPairChoice
{
    int pointsPerPair = 15;
    double candidateFactor = 5.0;
    double minResponse = 0.001;
    // Null: every thinned candidate counts as consistent.
    const TacpConsensusStep* consensus = nullptr;
};

// The matches that become the pair's control points, in their final order: random thinning
// to pointsPerPair x candidateFactor, nothing with 5 or fewer left, the consistent set by
// increasing distance, weak matches dropped (never below pointsPerPair), random thinning
// to pointsPerPair.
std::vector<TacpCornerMatch> ChoosePairMatches(std::vector<TacpCornerMatch> candidates,
                                               const std::vector<TacpCornerEntry>& corners, const TacpPairChoice& choice);
