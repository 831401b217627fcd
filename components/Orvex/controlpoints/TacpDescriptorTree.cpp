// A kd-tree over int16 descriptor vectors, queried best-bin-first with a bounded amount of work.
#include "TacpDescriptorTree.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
// Sums of every coordinate over a set of points, exact.
struct CoordinateSums
{
    explicit CoordinateSums(int dimension) : sums(dimension), squares(dimension) {}

    void Clear()
    {
        count = 0;
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(squares.begin(), squares.end(), 0);
    }
    // The sums of the points of other that this set lacks, exact as every sum is.
    void Subtract(const CoordinateSums& other)
    {
        count -= other.count;
        for (std::size_t i = 0; i < sums.size(); ++i)
        {
            sums[i] -= other.sums[i];
            squares[i] -= other.squares[i];
        }
    }
    void Add(const std::int16_t* vector)
    {
        ++count;
        for (std::size_t i = 0; i < sums.size(); ++i)
        {
            const std::int64_t v = vector[i];
            sums[i] += v;
            squares[i] += v * v;
        }
    }
    // count² times the variance of each coordinate: compared exactly between coordinates of
    // the same points, so a node never splits on a coordinate that rounding made look varied.
    void GetScaledVariances(__int128* variances) const
    {
        for (std::size_t i = 0; i < sums.size(); ++i)
            variances[i] = static_cast<__int128>(count) * squares[i] - static_cast<__int128>(sums[i]) * sums[i];
    }

    std::int64_t count = 0;
    std::vector<std::int64_t> sums;
    std::vector<std::int64_t> squares;
};

// The position nearest the median where coordinate h changes along a row sorted on it, the
// upper side first at equal distance; -1 when it never changes.
int FindSplitPosition(const std::int32_t* row, int count, const TacpTreePoint* points, int h)
{
    const int middle = count / 2;
    for (int t = 0; t <= middle; ++t)
        for (const int p : {middle + t, middle - t})
        {
            if (p > 0 && p < count && points[row[p - 1]].vector[h] != points[row[p]].vector[h])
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
    m_SearchNodes.clear();
    m_LeafPoints.clear();
}

// The build of one tree, straight into the search nodes. A node's points are the same range of
// every row of the table; its split reorders each row within that range, left points first,
// both sides keeping their order.
class TacpDescriptorTree::Builder
{
public:
    explicit Builder(TacpDescriptorTree& tree)
        : m_Dimension(tree.m_Dimension), m_Points(tree.m_Points.data()), m_Nodes(tree.m_SearchNodes),
          m_LeafPoints(tree.m_LeafPoints), m_Count(static_cast<int>(tree.m_Points.size())),
          m_Table(tree.m_Points, m_Dimension), m_IsLeft(tree.m_Points.size()), m_Lower(m_Dimension),
          m_Upper(m_Dimension), m_Variances(m_Dimension), m_RightPoints(m_Count)
    {
    }

    void Run()
    {
        // Every split leaves points on both sides, so there are fewer than twice as many nodes
        // as points.
        m_Nodes.reserve(2 * static_cast<std::size_t>(m_Count) + 1);
        m_LeafPoints.reserve(m_Count);
        CoordinateSums& sums = Sums(0);
        for (int j = 0; j < m_Count; ++j)
            sums.Add(m_Points[j].vector);
        for (int i = 0; i < m_Dimension; ++i)
        {
            const std::int32_t* row = m_Table.Row(i);
            m_Lower[i] = m_Count > 0 ? m_Points[row[0]].vector[i] : 0;
            m_Upper[i] = m_Count > 0 ? m_Points[row[m_Count - 1]].vector[i] : 0;
        }
        AddNode(0, m_Count, 0);
    }

private:
    // The sums of a node's points, one set per level: a left child takes the level below its
    // parent's, a right child its parent's own, whose points it had no more need of.
    CoordinateSums& Sums(int level)
    {
        while (static_cast<int>(m_Sums.size()) <= level)
            m_Sums.emplace_back(m_Dimension);
        return m_Sums[level];
    }

    // The first coordinate of highest variance, or -1 when none varies: only identical
    // vectors have no varied coordinate, and they stay together in one leaf.
    int WidestCoordinate(const CoordinateSums& sums)
    {
        sums.GetScaledVariances(m_Variances.data());
        const auto widest = std::max_element(m_Variances.begin(), m_Variances.end());
        return widest == m_Variances.end() || *widest <= 0 ? -1 : static_cast<int>(widest - m_Variances.begin());
    }

    // The points begin..begin+count-1 of every row, with their sums at level, which the node
    // overwrites. m_Lower and m_Upper hold the node's bounds, and again on return.
    void AddNode(int begin, int count, int level)
    {
        CoordinateSums& side = Sums(level + 1);
        CoordinateSums& sums = m_Sums[level];
        const int h = count > 1 ? WidestCoordinate(sums) : -1;
        const auto index = static_cast<std::int32_t>(m_Nodes.size());
        m_Nodes.push_back({-1, 0, 0, 0, static_cast<std::int32_t>(m_LeafPoints.size()), 0});
        if (h < 0)
        {
            if (m_Dimension > 0)
            {
                for (int j = 0; j < count; ++j)
                    m_LeafPoints.push_back(m_Points + m_Table.Row(0)[begin + j]);
                m_Nodes[index].count = count;
            }
            return;
        }
        const std::int32_t* rowH = m_Table.Row(h) + begin;
        const int position = FindSplitPosition(rowH, count, m_Points, h);
        const std::int16_t value = m_Points[rowH[position]].vector[h];
        // Sorted on h, the row holds the points below value first.
        for (int j = 0; j < count; ++j)
            m_IsLeft[rowH[j]] = j < position;
        // Only the smaller side is summed; the other's sums are the node's less those.
        side.Clear();
        const bool leftIsSmaller = position <= count - position;
        for (int j = leftIsSmaller ? 0 : position; j < (leftIsSmaller ? position : count); ++j)
            side.Add(m_Points[rowH[j]].vector);
        // Then side holds the sums of the left points, sums those of the right.
        if (leftIsSmaller)
        {
            sums.Subtract(side);
        }
        else
        {
            std::swap(sums, side);
            side.Subtract(sums);
        }
        for (int i = 0; i < m_Dimension; ++i)
            if (i != h)
                Partition(m_Table.Row(i) + begin, count);
        const std::int16_t lower = m_Lower[h];
        const std::int16_t upper = m_Upper[h];
        m_Nodes[index] = {h, value, lower, upper, 0, 0};
        m_Upper[h] = value;
        AddNode(begin, position, level + 1);
        m_Upper[h] = upper;
        m_Nodes[index].next = static_cast<std::int32_t>(m_Nodes.size());
        m_Lower[h] = value;
        AddNode(begin + position, count - position, level);
        m_Lower[h] = lower;
    }

    // Moves the left points of row[0..count-1] to its front and the others behind them.
    void Partition(std::int32_t* row, int count)
    {
        std::int32_t* const rightPoints = m_RightPoints.data();
        int left = 0;
        int right = 0;
        // Both stores every time, only one counter advancing: the sides of a row follow no
        // pattern a branch could predict.
        for (int j = 0; j < count; ++j)
        {
            const std::int32_t point = row[j];
            const int isLeft = m_IsLeft[point];
            row[left] = point;
            rightPoints[right] = point;
            left += isLeft;
            right += 1 - isLeft;
        }
        std::copy(rightPoints, rightPoints + right, row + left);
    }

    const int m_Dimension;
    const TacpTreePoint* const m_Points;
    std::vector<SearchNode>& m_Nodes;
    std::vector<const TacpTreePoint*>& m_LeafPoints;
    const int m_Count;
    TacpPointTable m_Table;
    // Whether a point of the node being split goes left, by point index.
    std::vector<std::uint8_t> m_IsLeft;
    // The bounds of the node being built, changed for a child and restored after it.
    std::vector<std::int16_t> m_Lower;
    std::vector<std::int16_t> m_Upper;
    // The variances of the node being split.
    std::vector<__int128> m_Variances;
    std::vector<CoordinateSums> m_Sums;
    std::vector<std::int32_t> m_RightPoints;
};

void TacpDescriptorTree::Build()
{
    m_SearchNodes.clear();
    m_LeafPoints.clear();
    Builder(*this).Run();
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
        Visit(0, 0);
        for (int visit = 0; visit < m_QueueSize && !m_Queue.empty(); ++visit)
        {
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
        const bool nearIsLeft = q < split.value;
        const std::int32_t nearChild = nearIsLeft ? index + 1 : split.next;
        const std::int32_t farChild = nearIsLeft ? split.next : index + 1;
        const float here = GapTo(q, split.lower, split.upper);
        const float there = nearIsLeft ? GapTo(q, split.value, split.upper) : GapTo(q, split.lower, split.value);
        const float farBound = bound - here * here + there * there;
        Visit(nearChild, bound);
        if (m_QueueSize < 1 || (m_LimitSquared >= 0 && farBound > m_LimitSquared))
            return;
        if (static_cast<int>(m_Results.size()) >= m_K && !(farBound < m_Results.back().first))
            return;
        if (static_cast<int>(m_Queue.size()) >= m_QueueSize)
        {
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
