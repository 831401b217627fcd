// A kd-tree over int16 descriptor vectors, queried best-bin-first with a bounded amount of work.
#include "TacpDescriptorTree.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Answers nearest-neighbour queries, approximately, on the node array that Build lays out.
// FindNearest keeps a query's state in a local Search: Run descends from the root to one leaf,
// then revisits the closest postponed branches, and Collect turns the squared distances into
// distances. A split descends its nearer child at once and may queue the other with a lower bound
// on its squared distance. A queue size of n reads at most n + 1 leaves, so a true neighbour can
// be missed. Adding a point discards the built arrays, and queries throw until the next build.
float SquaredDistance(const std::int16_t* a, const std::int16_t* b, int dimension)
{
    float sum = 0;
    for (int i = 0; i < dimension; ++i)
    {
        const float d = static_cast<float>(a[i] - b[i]);
        sum += d * d;
    }
    return sum;
}

void TacpDescriptorTree::AddPoint(std::int32_t key, const std::int16_t* vector)
{
    if (!vector)
        throw TvkException(TranslateText(wxString::FromUTF8("零向量!")));
    m_Points.push_back({key, vector});
    // The leaf array points into m_Points, whose elements push_back may have moved. A null vector
    // is refused before this, leaving a built tree usable.
    m_SearchNodes.clear();
    m_LeafPoints.clear();
}

// One query's state: the best points so far and the branches still to visit, each kept
// sorted by squared distance, equal distances in insertion order.
class TacpDescriptorTree::Search
{
public:
    Search(const TacpDescriptorTree& tree, const std::int16_t* query, int queueSize, int k, float limit,
           std::int32_t excludedKey)
        : m_Nodes(tree.m_SearchNodes.data()), m_LeafPoints(tree.m_LeafPoints.data()), m_Dimension(tree.m_Dimension),
          m_Query(query), m_QueueSize(queueSize), m_K(k), m_LimitSquared(limit >= 0 ? limit * limit : -1),
          m_ExcludedKey(excludedKey)
    {
    }

    void Run()
    {
        // Bound 0 ignores any gap between the query and the root's own bounds, which only makes
        // later bounds lower and prunes less.
        Visit(0, 0);
        for (int visit = 0; visit < m_QueueSize && !m_Queue.empty(); ++visit)
        {
            // Copied and erased before the visit, because Visit may insert into m_Queue.
            const auto next = m_Queue.front();
            m_Queue.erase(m_Queue.begin());
            Visit(next.second, next.first);
        }
    }

    void Collect(std::vector<std::int32_t>& keys, std::vector<float>& distances) const
    {
        for (const auto& [squared, key] : m_Results)
        {
            distances.push_back(std::sqrt(squared));
            keys.push_back(key);
        }
    }

private:
    // Behind every element of equal distance, as a multimap would insert.
    template <class T>
    static void Insert(std::vector<std::pair<float, T>>& sorted, float distance, T value)
    {
        const auto after = std::upper_bound(sorted.begin(), sorted.end(), distance,
                                            [](float d, const std::pair<float, T>& element) { return d < element.first; });
        sorted.insert(after, {distance, value});
    }

    void Visit(std::int32_t index, float bound)
    {
        const SearchNode& node = m_Nodes[index];
        if (node.dimension < 0)
            VisitLeaf(node);
        else
            VisitSplit(index, bound);
    }

    // The points of a leaf are identical, so one distance serves them all.
    void VisitLeaf(const SearchNode& leaf)
    {
        // Building without points still gives a root leaf, with count 0 and no points[0] to
        // measure.
        if (leaf.count == 0)
            return;
        const TacpTreePoint* const* points = m_LeafPoints + leaf.next;
        const float d = SquaredDistance(points[0]->vector, m_Query, m_Dimension);
        if (m_LimitSquared >= 0 && m_LimitSquared < d)
            return;
        for (int p = 0; p < leaf.count; ++p)
        {
            const std::int32_t key = points[p]->key;
            if (key == m_ExcludedKey || m_K < 1)
                continue;
            if (static_cast<int>(m_Results.size()) >= m_K)
            {
                // Ties keep the point found first: with k = 2 and results 4 and 9, a leaf of two
                // points at 5 replaces the 9 once, then skips its second point.
                if (!(d < m_Results.back().first))
                    continue;
                m_Results.pop_back();
            }
            Insert(m_Results, d, key);
        }
    }

    // A child's bounds on the split's dimension are the node's, cut at the split value.
    void VisitSplit(std::int32_t index, float bound)
    {
        const SearchNode& split = m_Nodes[index];
        const int q = m_Query[split.dimension];
        // A value equal to the split goes right, as in the build, where the left side holds only
        // smaller values.
        const bool nearIsLeft = q < split.value;
        const std::int32_t nearChild = nearIsLeft ? index + 1 : split.next;
        const std::int32_t farChild = nearIsLeft ? split.next : index + 1;
        const float here = GapTo(q, split.lower, split.upper);
        const float there = nearIsLeft ? GapTo(q, split.value, split.upper) : GapTo(q, split.lower, split.value);
        // Swaps this dimension's share of the bound: for q = -3, bounds 0 to 20, split at 10 and
        // bound 9, the far side gets 9 - 9 + 169 = 169.
        const float farBound = bound - here * here + there * there;
        // Descending first fills m_Results, so the checks below can drop more far branches.
        Visit(nearChild, bound);
        if (m_QueueSize < 1 || (m_LimitSquared >= 0 && farBound > m_LimitSquared))
            return;
        if (static_cast<int>(m_Results.size()) >= m_K && !(farBound < m_Results.back().first))
            return;
        if (static_cast<int>(m_Queue.size()) >= m_QueueSize)
        {
            // The queue size is at least 1 here, so a full queue has a last element, the farthest
            // branch, to give up.
            if (!(farBound < m_Queue.back().first))
                return;
            m_Queue.pop_back();
        }
        Insert(m_Queue, farBound, farChild);
    }

    static float GapTo(int value, int lower, int upper)
    {
        if (value < lower)
            return static_cast<float>(lower - value);
        if (value > upper)
            return static_cast<float>(value - upper);
        return 0;
    }

    const SearchNode* m_Nodes;
    const TacpTreePoint* const* m_LeafPoints;
    int m_Dimension;
    const std::int16_t* m_Query;
    int m_QueueSize;
    int m_K;
    // Holds -1 for no limit; a point exactly at the limit is kept.
    float m_LimitSquared;
    std::int32_t m_ExcludedKey;
    std::vector<std::pair<float, std::int32_t>> m_Results;
    std::vector<std::pair<float, std::int32_t>> m_Queue;
};

void TacpDescriptorTree::FindNearest(const std::int16_t* query, int queueSize, int k, float limit,
                                     std::vector<std::int32_t>& keys, std::vector<float>& distances,
                                     std::int32_t excludedKey) const
{
    if (!IsBuilt())
        throw TvkException(TranslateText(wxString::FromUTF8("未构建!")));
    if (k < 1)
        return;
    Search search(*this, query, queueSize, k, limit, excludedKey);
    search.Run();
    search.Collect(keys, distances);
}
