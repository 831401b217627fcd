// The worker pool that lists every corner's nearest neighbours and flags ambiguous corners, in blocks of 500.
#include "TacpCornerMatchThreadPool.h"

#include "TacpDescriptorTree.h"

#include <algorithm>

namespace
{
constexpr int kQueueSize = 25;
constexpr int kNeighbours = 4;
constexpr std::uint8_t kAmbiguous = 255;

void Flag(TacpEntryFlags* flags, int entry)
{
    flags[entry].store(kAmbiguous, std::memory_order_relaxed);
}
}

void MatchCornerRange(TvkMultiLevelProgress* progress, std::vector<TacpCornerEntry>& entries, TacpEntryFlags* flags,
                      double matchDistance, double ambiguityDistance, int imageCount,
                      const TacpDescriptorTree& tree, int first, int end)
{
    std::vector<int> firstHit(static_cast<std::size_t>(std::max(imageCount, 0)));
    TvkProgressLevelScope level(progress, end - first);
    const auto limit = static_cast<float>(matchDistance * 32767);
    for (int i = first; i < end; ++i)
    {
        level.StepToItem(i - first);
        if (flags[i].load(std::memory_order_relaxed) != 0)
            continue;
        TacpCornerEntry& entry = entries[i];
        tree.FindNearest(entry.corner->descriptor.data(), kQueueSize, kNeighbours, limit, entry.neighbourKeys,
                         entry.neighbourDistances, i);
        if (entry.neighbourKeys.empty())
            continue;
        std::fill(firstHit.begin(), firstHit.end(), -1);
        firstHit.at(entry.image) = i;
        for (std::size_t n = 0; n < entry.neighbourKeys.size(); ++n)
        {
            if (entry.neighbourDistances[n] / 32767 > ambiguityDistance)
                continue;
            const int neighbour = entry.neighbourKeys[n];
            int& hit = firstHit.at(entries[neighbour].image);
            if (hit >= 0)
            {
                Flag(flags, i);
                Flag(flags, hit);
                Flag(flags, neighbour);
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
      m_ImageCount(imageCount), m_Tree(tree), m_Flags(new TacpEntryFlags[entries.size()])
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        m_Flags[i].store(0, std::memory_order_relaxed);
    SetPoolName("CornerMatch");
    SetJobCount((static_cast<int>(entries.size()) - 1) / kBlockSize + 1);
}

void TacpCornerMatchThreadPool::DoJob(const int& job, TvkMultiLevelProgress* progress)
{
    (void)progress;
    const int first = kBlockSize * job;
    const int end = std::min(static_cast<int>(m_Entries.size()), first + kBlockSize);
    MatchCornerRange(nullptr, m_Entries, m_Flags.get(), m_MatchDistance, m_AmbiguityDistance, m_ImageCount, m_Tree,
                     first, end);
}

void TacpCornerMatchThreadPool::GetAmbiguousEntries(std::set<std::int32_t>& ambiguous) const
{
    ambiguous.clear();
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Flags[i].load(std::memory_order_relaxed) != 0)
            ambiguous.insert(static_cast<std::int32_t>(i));
}
