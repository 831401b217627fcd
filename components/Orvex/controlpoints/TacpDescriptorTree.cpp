// A kd-tree over int16 descriptor vectors, queried best-bin-first with a bounded amount of work.
#include "TacpDescriptorTree.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

TacpBoundingBox::TacpBoundingBox(const TacpBoundingBox& other)
    : count(other.count), bounds(new std::int16_t[2 * other.count])
{
    std::memcpy(bounds.get(), other.bounds.get(), sizeof(std::int16_t) * 2 * count);
}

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

namespace
{
// Sums of one coordinate over a set of points, exact.
struct CoordinateSums
{
    std::int64_t count = 0;
    std::int64_t sum = 0;
    std::int64_t squares = 0;

    void Add(std::int64_t v)
    {
        ++count;
        sum += v;
        squares += v * v;
    }
    // count² times the variance: compared exactly between coordinates of the same points, so
    // a node never splits on a coordinate that rounding made look varied.
    __int128 ScaledVariance() const
    {
        return static_cast<__int128>(count) * squares - static_cast<__int128>(sum) * sum;
    }
};

// The position nearest the median where coordinate h changes, the upper side first at
// equal distance; -1 when it never changes.
int FindSplitPosition(const TacpTreePoint* const* row, int count, int h)
{
    const int middle = count / 2;
    for (int t = 0; t <= middle; ++t)
        for (const int p : {middle + t, middle - t})
        {
            if (p > 0 && p < count && row[p - 1]->vector[h] != row[p]->vector[h])
                return p;
            if (t == 0)
                break;
        }
    return -1;
}
}

void TacpDescriptorTree::AddPoint(std::int32_t key, const std::int16_t* vector)
{
    if (!vector)
        throw TvkException(TranslateText(wxString::FromUTF8("零向量!")));
    m_Points.push_back({key, vector});
    m_Root = TacpTreeNode();
}

void TacpDescriptorTree::Build()
{
    m_Root = TacpTreeNode();
    const int count = static_cast<int>(m_Points.size());
    m_Root.box = std::make_unique<TacpBoundingBox>(m_Dimension);
    TacpPointTable table(m_Dimension, count);
    std::vector<__int128> variances(m_Dimension);
    for (int i = 0; i < m_Dimension; ++i)
    {
        const TacpTreePoint** row = table.Row(i);
        CoordinateSums sums;
        for (int j = 0; j < count; ++j)
        {
            row[j] = &m_Points[j];
            sums.Add(m_Points[j].vector[i]);
        }
        std::stable_sort(row, row + count, [i](const TacpTreePoint* a, const TacpTreePoint* b) {
            return a->vector[i] < b->vector[i];
        });
        m_Root.box->Lower()[i] = count > 0 ? row[0]->vector[i] : 0;
        m_Root.box->Upper()[i] = count > 0 ? row[count - 1]->vector[i] : 0;
        variances[i] = sums.ScaledVariance();
    }
    BuildNode(table, m_Root, variances);
}

void TacpDescriptorTree::BuildNode(TacpPointTable& table, TacpTreeNode& node, std::vector<__int128>& variances)
{
    const int count = table.GetCount();
    const auto widest = std::max_element(variances.begin(), variances.end());
    // Only identical vectors have no varied coordinate; they stay together in one leaf.
    if (count <= 1 || widest == variances.end() || *widest <= 0)
    {
        const TacpTreePoint** row = m_Dimension > 0 ? table.Row(0) : nullptr;
        node.leaf = std::make_unique<std::vector<const TacpTreePoint*>>(row, row + (row ? count : 0));
        return;
    }
    const int h = static_cast<int>(widest - variances.begin());
    const int position = FindSplitPosition(table.Row(h), count, h);
    const std::int16_t value = table.Row(h)[position]->vector[h];
    node.split = std::make_unique<TacpTreeSplit>();
    node.split->dimension = h;
    node.split->value = value;
    auto left = std::make_unique<TacpPointTable>(m_Dimension, position);
    TacpPointTable right(m_Dimension, count - position);
    std::vector<__int128> leftVariances(m_Dimension);
    for (int i = 0; i < m_Dimension; ++i)
    {
        const TacpTreePoint** row = table.Row(i);
        const TacpTreePoint** leftRow = left->Row(i);
        const TacpTreePoint** rightRow = right.Row(i);
        CoordinateSums leftSums;
        CoordinateSums rightSums;
        for (int j = 0; j < count; ++j)
        {
            const TacpTreePoint* point = row[j];
            if (point->vector[h] < value)
            {
                leftRow[leftSums.count] = point;
                leftSums.Add(point->vector[i]);
            }
            else
            {
                rightRow[rightSums.count] = point;
                rightSums.Add(point->vector[i]);
            }
        }
        leftVariances[i] = leftSums.ScaledVariance();
        variances[i] = rightSums.ScaledVariance();
        table.ReleaseAfter(i);
    }
    node.split->right.box = std::make_unique<TacpBoundingBox>(*node.box);
    node.split->right.box->Lower()[h] = value;
    node.split->left.box = std::make_unique<TacpBoundingBox>(*node.box);
    node.split->left.box->Upper()[h] = value;
    BuildNode(*left, node.split->left, leftVariances);
    left.reset();
    leftVariances = {};
    BuildNode(right, node.split->right, variances);
}

// One query's state: the best points so far and the branches still to visit, each kept in
// a map ordered by squared distance (equal distances in insertion order).
class TacpDescriptorTree::Search
{
public:
    Search(const TacpDescriptorTree& tree, const std::int16_t* query, int queueSize, int k, float limit,
           std::int32_t excludedKey)
        : m_Tree(tree), m_Query(query), m_QueueSize(queueSize), m_K(k),
          m_LimitSquared(limit >= 0 ? limit * limit : -1), m_ExcludedKey(excludedKey)
    {
    }

    void Run()
    {
        Visit(m_Tree.m_Root, 0);
        for (int visit = 0; visit < m_QueueSize && !m_Queue.empty(); ++visit)
        {
            const auto next = *m_Queue.begin();
            m_Queue.erase(m_Queue.begin());
            Visit(*next.second, next.first);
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
    void Visit(const TacpTreeNode& node, float bound)
    {
        if (node.leaf)
            VisitLeaf(*node.leaf);
        else if (node.split)
            VisitSplit(node, bound);
    }

    // The points of a leaf are identical, so one distance serves them all.
    void VisitLeaf(const std::vector<const TacpTreePoint*>& points)
    {
        if (points.empty())
            return;
        const float d = SquaredDistance(points.front()->vector, m_Query, m_Tree.m_Dimension);
        if (m_LimitSquared >= 0 && m_LimitSquared < d)
            return;
        for (const TacpTreePoint* point : points)
        {
            if (point->key == m_ExcludedKey || m_K < 1)
                continue;
            if (static_cast<int>(m_Results.size()) >= m_K)
            {
                if (!(d < m_Results.rbegin()->first))
                    continue;
                m_Results.erase(std::prev(m_Results.end()));
            }
            m_Results.emplace(d, point->key);
        }
    }

    void VisitSplit(const TacpTreeNode& node, float bound)
    {
        const TacpTreeSplit& split = *node.split;
        const int h = split.dimension;
        const int q = m_Query[h];
        const bool nearIsLeft = q < split.value;
        const TacpTreeNode& nearChild = nearIsLeft ? split.left : split.right;
        const TacpTreeNode& farChild = nearIsLeft ? split.right : split.left;
        const float here = GapTo(q, node.box->Lower()[h], node.box->Upper()[h]);
        const float there = GapTo(q, farChild.box->Lower()[h], farChild.box->Upper()[h]);
        const float farBound = bound - here * here + there * there;
        Visit(nearChild, bound);
        if (m_QueueSize < 1 || (m_LimitSquared >= 0 && farBound > m_LimitSquared))
            return;
        if (static_cast<int>(m_Results.size()) >= m_K && !(farBound < m_Results.rbegin()->first))
            return;
        if (static_cast<int>(m_Queue.size()) >= m_QueueSize)
        {
            if (!(farBound < m_Queue.rbegin()->first))
                return;
            m_Queue.erase(std::prev(m_Queue.end()));
        }
        m_Queue.emplace(farBound, &farChild);
    }

    static float GapTo(int value, int lower, int upper)
    {
        if (value < lower)
            return static_cast<float>(lower - value);
        if (value > upper)
            return static_cast<float>(value - upper);
        return 0;
    }

    const TacpDescriptorTree& m_Tree;
    const std::int16_t* m_Query;
    int m_QueueSize;
    int m_K;
    float m_LimitSquared;
    std::int32_t m_ExcludedKey;
    std::multimap<float, std::int32_t> m_Results;
    std::multimap<float, const TacpTreeNode*> m_Queue;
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
