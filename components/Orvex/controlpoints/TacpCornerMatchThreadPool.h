// The worker pool that lists every corner's nearest neighbours and flags ambiguous corners, in blocks of 500.
#pragma once

#include "TacpCornerEntry.h"
#include "TvkThreadPool.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class TacpDescriptorTree;

// A flag only turns from 0 to 255 and may be set by a worker of another block.
using TacpEntryFlags = std::atomic<std::uint8_t>;

// Fills the neighbour lists of the entries first..end-1 (q 25, k 4, within matchDistance)
// and flags an entry, with the entries involved, when two of its neighbours within
// ambiguityDistance lie in one image or one lies in its own image. Flagged entries are
// skipped. Distances in unit-length descriptor units.
void MatchCornerRange(TvkMultiLevelProgress* progress, std::vector<TacpCornerEntry>& entries, TacpEntryFlags* flags,
                      double matchDistance, double ambiguityDistance, int imageCount,
                      const TacpDescriptorTree& tree, int first, int end);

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

private:
    std::vector<TacpCornerEntry>& m_Entries;
    double m_MatchDistance;
    double m_AmbiguityDistance;
    int m_ImageCount;
    const TacpDescriptorTree& m_Tree;
    std::unique_ptr<TacpEntryFlags[]> m_Flags;
};
