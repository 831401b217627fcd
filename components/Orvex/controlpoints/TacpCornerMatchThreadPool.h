// The worker pool that lists every corner's nearest neighbours and flags ambiguous corners, in blocks of 500.
#pragma once

#include "TacpCornerEntry.h"
#include "TvkThreadPool.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

class TacpDescriptorTree;

// What matching one entry found: its neighbour count before the matching and the two entries
// that make it ambiguous with it (-1 when none).
struct TacpEntryMatch
{
    std::size_t earlierNeighbours = 0;
    std::int32_t ambiguousWith[2] = {-1, -1};
};

// Appends to the neighbour lists of the entries first..end-1 (q 25, k 4, within matchDistance)
// and records an entry as ambiguous, with the entries involved, when two of its neighbours
// within ambiguityDistance lie in one image or one lies in its own image. Distances in
// unit-length descriptor units.
void MatchCornerRange(TvkMultiLevelProgress* progress, std::vector<TacpCornerEntry>& entries,
                      std::vector<TacpEntryMatch>& matches, double matchDistance, double ambiguityDistance,
                      int imageCount, const TacpDescriptorTree& tree, int first, int end);

// The entries are matched as if one after the other: an entry flagged by an earlier one keeps
// the neighbour list it had and flags nothing, whatever the worker count.
class TacpCornerMatchThreadPool : public TvkSequentialThreadPool
{
public:
    static constexpr int kBlockSize = 500;

    // Nothing is owned; the tree must be built.
    TacpCornerMatchThreadPool(std::vector<TacpCornerEntry>& entries, double matchDistance, double ambiguityDistance,
                              int imageCount, const TacpDescriptorTree& tree);

    void DoJob(const int& job, TvkMultiLevelProgress* progress) override;
    // After the run: the indexes of the flagged entries.
    void GetAmbiguousEntries(std::set<std::int32_t>& ambiguous) const;

protected:
    void ResetJobs() override;

private:
    // Once every block is matched: the flags in entry order.
    void FlagInOrder();

    std::vector<TacpCornerEntry>& m_Entries;
    double m_MatchDistance;
    double m_AmbiguityDistance;
    int m_ImageCount;
    const TacpDescriptorTree& m_Tree;
    std::vector<TacpEntryMatch> m_Matches;
    std::vector<std::uint8_t> m_Flags;
    std::atomic<int> m_BlocksLeft{0};
};
