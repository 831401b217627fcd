// Every corner's nearest neighbours and the ambiguous corners, in small blocks on the shared row-band workers.
#pragma once

#include "TacpCornerEntry.h"

#include <cstdint>
#include <set>
#include <vector>

class TacpDescriptorTree;
class TvkMultiLevelProgress;

// What matching one entry found: its neighbour count before the matching and the two entries
// that make it ambiguous with it (-1 when none).
struct TacpEntryMatch
{
    std::size_t earlierNeighbours = 0;
    std::int32_t ambiguousWith[2] = {-1, -1};
};

// The entries are matched as if one after the other: an entry flagged by an earlier one keeps
// the neighbour list it had and flags nothing, whatever the worker count.
class TacpCornerMatcher
{
public:
    // Entries per block: small, so that the last blocks, which run while the other threads
    // have nothing left, end soon after the others.
    static constexpr int kBlockSize = 64;

    // Nothing is owned; the tree must be built.
    TacpCornerMatcher(std::vector<TacpCornerEntry>& entries, double matchDistance, double ambiguityDistance,
                      int imageCount, const TacpDescriptorTree& tree);

    // Matches every entry on the calling thread and up to workers - 1 of the shared workers
    // (below one, the calling thread alone; beyond the shared workers, all of them), then flags
    // in entry order. Progress and its abort check belong to the calling thread; a failure is
    // rethrown before this run flags an entry.
    void Run(int workers, TvkMultiLevelProgress* progress);
    // After a run: the indexes of the flagged entries.
    void GetAmbiguousEntries(std::set<std::int32_t>& ambiguous) const;

private:
    void FlagInOrder();

    std::vector<TacpCornerEntry>& m_Entries;
    double m_MatchDistance;
    double m_AmbiguityDistance;
    int m_ImageCount;
    const TacpDescriptorTree& m_Tree;
    std::vector<TacpEntryMatch> m_Matches;
    std::vector<std::uint8_t> m_Flags;
};
