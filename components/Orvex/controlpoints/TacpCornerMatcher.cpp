// Every corner's nearest neighbours and the ambiguous corners, in small blocks on the shared row-band workers.
#include "TacpCornerMatcher.h"

#include "TacpDescriptorTree.h"
#include "TvkMultiLevelProgress.h"
#include "TvkRowBandWorkers.h"

#include <algorithm>
#include <functional>

namespace
{
constexpr int kQueueSize = 25;
constexpr int kNeighbours = 4;

// Appends to the neighbour lists of the entries first..end-1 (q 25, k 4, within matchDistance)
// and records an entry as ambiguous, with the entries involved, when two of its neighbours
// within ambiguityDistance lie in one image or one lies in its own image. Distances in
// unit-length descriptor units.
void MatchCornerRange(std::vector<TacpCornerEntry>& entries, std::vector<TacpEntryMatch>& matches,
                      double matchDistance, double ambiguityDistance, int imageCount, const TacpDescriptorTree& tree,
                      int first, int end)
{
    std::vector<int> firstHit(static_cast<std::size_t>(std::max(imageCount, 0)));
    const auto limit = static_cast<float>(matchDistance * 32767);
    for (int i = first; i < end; ++i)
    {
        TacpCornerEntry& entry = entries[i];
        TacpEntryMatch& match = matches[i];
        // A later run records afresh.
        match = {entry.neighbourKeys.size(), {-1, -1}};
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
                match.ambiguousWith[0] = hit;
                match.ambiguousWith[1] = neighbour;
                break;
            }
            hit = neighbour;
        }
    }
}
}

TacpCornerMatcher::TacpCornerMatcher(std::vector<TacpCornerEntry>& entries, double matchDistance,
                                     double ambiguityDistance, int imageCount, const TacpDescriptorTree& tree)
    : m_Entries(entries), m_MatchDistance(matchDistance), m_AmbiguityDistance(ambiguityDistance),
      m_ImageCount(imageCount), m_Tree(tree), m_Matches(entries.size()), m_Flags(entries.size())
{
}

void TacpCornerMatcher::Run(int workers, TvkMultiLevelProgress* progress)
{
    const int count = static_cast<int>(m_Entries.size());
    const int blocks = (count + kBlockSize - 1) / kBlockSize;
    TvkProgressLevelScope level(progress, blocks);
    const std::function<void(int block, int slot)> matchBlock = [&](int block, int slot) {
        if (slot == 0)
            level.StepToItem(block);
        const int first = kBlockSize * block;
        MatchCornerRange(m_Entries, m_Matches, m_MatchDistance, m_AmbiguityDistance, m_ImageCount, m_Tree, first,
                         std::min(count, first + kBlockSize));
    };
    // No more helpers than the shared workers: the pass sizes its slots by the count it is given.
    const int helpers = std::clamp(workers, 1, TvkRowBandWorkers::kMostWorkers + 1) - 1;
    TvkRowBandWorkers::Shared().RunInSlots(blocks, helpers, matchBlock);
    // A cancel while the last blocks ran on workers stops the run here, before any flag.
    level.StepTo(100);
    FlagInOrder();
}

void TacpCornerMatcher::FlagInOrder()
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

void TacpCornerMatcher::GetAmbiguousEntries(std::set<std::int32_t>& ambiguous) const
{
    ambiguous.clear();
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Flags[i])
            ambiguous.insert(static_cast<std::int32_t>(i));
}
