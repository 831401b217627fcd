// The worker pool that lists every corner's nearest neighbours and flags ambiguous corners, in blocks of 500.
#include "TacpCornerMatchThreadPool.h"

#include "TacpDescriptorTree.h"

#include <algorithm>

namespace
{
// Matches corner entries against a descriptor tree in parallel blocks, then settles on one thread
// which of them are ambiguous. Each job writes only the records and neighbour lists of its own
// entries, so the matching needs no lock. The job that brings the block counter to zero walks the
// records in entry order and sets the flags. ResetJobs must set that counter before a run's jobs
// start.
constexpr int kQueueSize = 25;
constexpr int kNeighbours = 4;
}

void MatchCornerRange(TvkMultiLevelProgress* progress, std::vector<TacpCornerEntry>& entries,
                      std::vector<TacpEntryMatch>& matches, double matchDistance, double ambiguityDistance,
                      int imageCount, const TacpDescriptorTree& tree, int first, int end)
{
    std::vector<int> firstHit(static_cast<std::size_t>(std::max(imageCount, 0)));
    TvkProgressLevelScope level(progress, end - first);
    const auto limit = static_cast<float>(matchDistance * 32767);
    for (int i = first; i < end; ++i)
    {
        level.StepToItem(i - first);
        TacpCornerEntry& entry = entries[i];
        TacpEntryMatch& match = matches[i];
        // A later run records afresh.
        match = {entry.neighbourKeys.size(), {-1, -1}};
        tree.FindNearest(entry.corner->descriptor.data(), kQueueSize, kNeighbours, limit, entry.neighbourKeys,
                         entry.neighbourDistances, i);
        if (entry.neighbourKeys.empty())
            continue;
        std::fill(firstHit.begin(), firstHit.end(), -1);
        // The entry holds its own image's slot from the start, so a single near neighbour there is
        // a clash: entry 7 with neighbour 9 records 7 and 9.
        firstHit.at(entry.image) = i;
        for (std::size_t n = 0; n < entry.neighbourKeys.size(); ++n)
        {
            if (entry.neighbourDistances[n] / 32767 > ambiguityDistance)
                continue;
            const int neighbour = entry.neighbourKeys[n];
            // The first near neighbour takes its image's slot and a second one clashes with it: 12
            // and 30, both in image 1, are recorded together.
            int& hit = firstHit.at(entries[neighbour].image);
            if (hit >= 0)
            {
                match.ambiguousWith[0] = hit;
                match.ambiguousWith[1] = neighbour;
                break;
            }
            hit = neighbour;
        }
    }
}

TacpCornerMatchThreadPool::TacpCornerMatchThreadPool(std::vector<TacpCornerEntry>& entries, double matchDistance,
                                                     double ambiguityDistance, int imageCount,
                                                     const TacpDescriptorTree& tree)
    : m_Entries(entries), m_MatchDistance(matchDistance), m_AmbiguityDistance(ambiguityDistance),
      m_ImageCount(imageCount), m_Tree(tree), m_Matches(entries.size()), m_Flags(entries.size())
{
    SetPoolName("CornerMatch");
    // Rounds up to whole blocks: 500 entries make 1 job, 501 make 2, and an empty list still makes
    // 1 with nothing to match.
    SetJobCount((static_cast<int>(entries.size()) - 1) / kBlockSize + 1);
}

void TacpCornerMatchThreadPool::ResetJobs()
{
    TvkSequentialThreadPool::ResetJobs();
    // Every run counts its own blocks: a failed run leaves some uncounted, a finished one none.
    m_BlocksLeft.store(GetJobCount(), std::memory_order_relaxed);
}

void TacpCornerMatchThreadPool::DoJob(const int& job, TvkMultiLevelProgress* progress)
{
    (void)progress;
    const int first = kBlockSize * job;
    const int end = std::min(static_cast<int>(m_Entries.size()), first + kBlockSize);
    MatchCornerRange(nullptr, m_Entries, m_Matches, m_MatchDistance, m_AmbiguityDistance, m_ImageCount, m_Tree,
                     first, end);
    // The last block to finish sees every other block's matches.
    if (m_BlocksLeft.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FlagInOrder();
}

// An entry already flagged is cut back to its earlier neighbours and its own record is ignored. If
// entry 0 recorded 1 and 2, and entry 1 recorded 3 and 4, then 0, 1 and 2 are flagged while 3 and
// 4 are not.
void TacpCornerMatchThreadPool::FlagInOrder()
{
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
    {
        const TacpEntryMatch& match = m_Matches[i];
        if (m_Flags[i])
        {
            m_Entries[i].neighbourKeys.resize(match.earlierNeighbours);
            m_Entries[i].neighbourDistances.resize(match.earlierNeighbours);
        }
        else if (match.ambiguousWith[0] >= 0)
        {
            m_Flags[i] = 1;
            m_Flags[match.ambiguousWith[0]] = 1;
            m_Flags[match.ambiguousWith[1]] = 1;
        }
    }
}

// Reads the flags without a lock, so call it only once no job can still be setting them.
void TacpCornerMatchThreadPool::GetAmbiguousEntries(std::set<std::int32_t>& ambiguous) const
{
    ambiguous.clear();
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Flags[i])
            ambiguous.insert(static_cast<std::int32_t>(i));
}
