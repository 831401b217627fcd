// The descriptor tree's build: on one thread depth first, or the top of the tree level by level
// with the workers and the subtrees below it each on one worker, laid out as the first.
#include "TacpDescriptorTree.h"

#include "TvkRowBandWorkers.h"

#include <algorithm>
#include <span>
#include <utility>

namespace
{
using SearchNode = TacpDescriptorTree::SearchNode;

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
    // With sign 1 the sums of both sets, with -1 those of the points of this set that other
    // lacks; exact as every sum is.
    void Add(const CoordinateSums& other, int sign)
    {
        count += sign * other.count;
        for (std::size_t i = 0; i < sums.size(); ++i)
        {
            sums[i] += sign * other.sums[i];
            squares[i] += sign * other.squares[i];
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

// The first coordinate of highest variance, or -1 when none varies: only identical vectors
// have no varied coordinate, and they stay together in one leaf. variances holds one element
// per coordinate.
int WidestCoordinate(const CoordinateSums& sums, std::vector<__int128>& variances)
{
    sums.GetScaledVariances(variances.data());
    const auto widest = std::max_element(variances.begin(), variances.end());
    return widest == variances.end() || *widest <= 0 ? -1 : static_cast<int>(widest - variances.begin());
}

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

// Whether a split at position leaves fewer points on the left than on the right, or as many.
bool LeftIsSmaller(int position, int count)
{
    return position <= count - position;
}

// Moves the left points of row[0..count-1] to its front and the others behind them, both sides
// keeping their order; rightPoints has room for count points.
void Partition(const std::uint8_t* isLeft, std::int32_t* row, int count, std::int32_t* rightPoints)
{
    int left = 0;
    int right = 0;
    // Both stores every time, only one counter advancing: the sides of a row follow no
    // pattern a branch could predict.
    for (int j = 0; j < count; ++j)
    {
        const std::int32_t point = row[j];
        const int goesLeft = isLeft[point];
        row[left] = point;
        rightPoints[right] = point;
        left += goesLeft;
        right += 1 - goesLeft;
    }
    std::copy(rightPoints, rightPoints + right, row + left);
}

// What every builder of one tree reads, and the table, in which a node's points are the same
// range of every row: a node's split reorders each row within that range, left points first,
// both sides keeping their order. Nodes that no builder shares own disjoint ranges.
struct TreeInput
{
    int dimension;
    const TacpTreePoint* points;
    TacpPointTable& table;
};

// What one thread of the build works in.
struct Workspace
{
    explicit Workspace(int count) : isLeft(count), rightPoints(count) {}

    // Whether a point of the node being split goes left, by point index: one byte a point,
    // of a workspace of its own, so that no other thread writes the cache lines a builder
    // reads while it partitions.
    std::vector<std::uint8_t> isLeft;
    std::vector<std::int32_t> rightPoints;
};

// A node a build starts from: its points, a range of every row, with their bounds and sums.
struct NodeStart
{
    int begin;
    int count;
    std::vector<std::int16_t> lower;
    std::vector<std::int16_t> upper;
    CoordinateSums sums;
};

NodeStart RootStart(const TreeInput& input, int count)
{
    const int dimension = input.dimension;
    NodeStart root{0, count, std::vector<std::int16_t>(dimension), std::vector<std::int16_t>(dimension),
                   CoordinateSums(dimension)};
    for (int j = 0; j < count; ++j)
        root.sums.Add(input.points[j].vector);
    for (int i = 0; i < dimension && count > 0; ++i)
    {
        const std::int32_t* row = input.table.Row(i);
        root.lower[i] = input.points[row[0]].vector[i];
        root.upper[i] = input.points[row[count - 1]].vector[i];
    }
    return root;
}

// The most nodes a subtree of count points can have: every split leaves points on both sides.
std::int32_t NodeBound(int count)
{
    return std::max(2 * count - 1, 1);
}

// Builds the subtree of one node on the calling thread, depth first, into room for its nodes
// and leaf points that the caller gives; indexes and leaf positions count from its first ones.
class NodeBuilder
{
public:
    // nodes has room for NodeBound(count) nodes, leafPoints for count points.
    NodeBuilder(const TreeInput& input, Workspace& workspace, SearchNode* nodes, const TacpTreePoint** leafPoints)
        : m_Input(input), m_Dimension(input.dimension), m_IsLeft(workspace.isLeft.data()),
          m_RightPoints(workspace.rightPoints.data()), m_Nodes(nodes), m_LeafPoints(leafPoints),
          m_Variances(m_Dimension)
    {
    }

    // The number of nodes written.
    std::int32_t Build(NodeStart start)
    {
        m_Lower = std::move(start.lower);
        m_Upper = std::move(start.upper);
        Sums(0) = std::move(start.sums);
        AddNode(start.begin, start.count, 0);
        return m_NodeCount;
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

    // The points begin..begin+count-1 of every row, with their sums at level, which the node
    // overwrites. m_Lower and m_Upper hold the node's bounds, and again on return.
    void AddNode(int begin, int count, int level)
    {
        CoordinateSums& side = Sums(level + 1);
        CoordinateSums& sums = m_Sums[level];
        const int h = count > 1 ? WidestCoordinate(sums, m_Variances) : -1;
        SearchNode& node = m_Nodes[m_NodeCount++];
        if (h < 0)
        {
            const bool hasPoints = m_Dimension > 0;
            node = {-1, 0, 0, 0, m_LeafPointCount, hasPoints ? count : 0};
            for (int j = 0; j < node.count; ++j)
                m_LeafPoints[m_LeafPointCount++] = m_Input.points + m_Input.table.Row(0)[begin + j];
            return;
        }
        const std::int32_t* rowH = m_Input.table.Row(h) + begin;
        const int position = FindSplitPosition(rowH, count, m_Input.points, h);
        const std::int16_t value = m_Input.points[rowH[position]].vector[h];
        // Sorted on h, the row holds the points below value first.
        for (int j = 0; j < count; ++j)
            m_IsLeft[rowH[j]] = j < position;
        // Only the smaller side is summed; the other's sums are the node's less those.
        side.Clear();
        const bool leftIsSmaller = LeftIsSmaller(position, count);
        for (int j = leftIsSmaller ? 0 : position; j < (leftIsSmaller ? position : count); ++j)
            side.Add(m_Input.points[rowH[j]].vector);
        // Then side holds the sums of the left points, sums those of the right.
        if (leftIsSmaller)
        {
            sums.Add(side, -1);
        }
        else
        {
            std::swap(sums, side);
            side.Add(sums, -1);
        }
        for (int i = 0; i < m_Dimension; ++i)
            if (i != h)
                Partition(m_IsLeft, m_Input.table.Row(i) + begin, count, m_RightPoints);
        const std::int16_t lower = m_Lower[h];
        const std::int16_t upper = m_Upper[h];
        node = {h, value, lower, upper, 0, 0};
        m_Upper[h] = value;
        AddNode(begin, position, level + 1);
        m_Upper[h] = upper;
        node.next = m_NodeCount;
        m_Lower[h] = value;
        AddNode(begin + position, count - position, level);
        m_Lower[h] = lower;
    }

    const TreeInput& m_Input;
    const int m_Dimension;
    std::uint8_t* const m_IsLeft;
    std::int32_t* const m_RightPoints;
    SearchNode* const m_Nodes;
    const TacpTreePoint** const m_LeafPoints;
    std::int32_t m_NodeCount = 0;
    std::int32_t m_LeafPointCount = 0;
    // The bounds of the node being built, changed for a child and restored after it.
    std::vector<std::int16_t> m_Lower;
    std::vector<std::int16_t> m_Upper;
    // The variances of the node being split.
    std::vector<__int128> m_Variances;
    std::vector<CoordinateSums> m_Sums;
};

// The points of a split's smaller side that one job sums: few enough that the sums of a large
// node spread over the workers.
constexpr int kPointsPerSum = 512;

// A node that the top hands off, to be built whole by one worker, and where its subtree goes.
struct HandedOffNode
{
    NodeStart start;
    // Where the worker writes the subtree: at the most nodes that the subtrees in front of it
    // can have.
    std::int32_t firstNode = 0;
    std::int32_t firstLeafPoint = 0;
    std::int32_t nodeCount = 0;
};

// The top of the tree, split level by level on the calling thread down to the nodes it hands
// off. A level's splits partition the rows and sum their sides in one pass of the workers: a
// pass costs a wake of the workers, which the splits of a level share.
class TopBuilder
{
public:
    // Nodes of fewer than handOffBelow points are handed off, as are the leaves.
    TopBuilder(const TreeInput& input, std::span<Workspace> workspaces, int handOffBelow)
        : m_Input(input), m_Workspaces(workspaces), m_HandOffBelow(handOffBelow), m_Variances(input.dimension)
    {
    }

    void Build(NodeStart root)
    {
        m_Nodes.push_back({std::move(root)});
        for (std::vector<int> level{0}; !level.empty();)
            level = SplitLevel(level);
    }

    std::vector<HandedOffNode>& GetHandedOff() { return m_HandedOff; }

    // Gives every handed-off node its place depth first, at the most nodes that the subtrees
    // in front of it can have; returns the room all nodes need.
    std::int32_t Place()
    {
        std::int32_t nodes = 0;
        std::int32_t leafPoints = 0;
        Place(0, nodes, leafPoints);
        return nodes;
    }

    // Writes the top's splits into nodes and moves each built subtree up behind what lies in
    // front of it, as the build on one thread lays them out; returns the number of nodes.
    std::int32_t Compact(SearchNode* nodes) const { return Compact(0, nodes, 0); }

private:
    // A node of the top: a split, or handed off.
    struct TopNode
    {
        NodeStart start;
        SearchNode split{};
        int position = 0;
        int left = -1;
        int right = -1;
        // Its place among the handed-off nodes, or -1 for a split.
        int handedOff = -1;
    };

    // Splits the nodes of level that are not handed off; returns their children.
    std::vector<int> SplitLevel(const std::vector<int>& level)
    {
        std::vector<int> splits;
        for (const int t : level)
            if (PrepareSplit(t))
                splits.push_back(t);
        if (splits.empty())
            return {};
        std::vector<CoordinateSums> sides = SplitRows(splits);
        std::vector<int> children;
        for (std::size_t s = 0; s < splits.size(); ++s)
        {
            const int t = splits[s];
            AddChildren(t, sides[s]);
            children.push_back(m_Nodes[t].left);
            children.push_back(m_Nodes[t].right);
        }
        return children;
    }

    // Chooses node t's split and marks the sides of its points, or hands it off.
    bool PrepareSplit(int t)
    {
        TopNode& node = m_Nodes[t];
        NodeStart& start = node.start;
        const int h = start.count < m_HandOffBelow ? -1 : WidestCoordinate(start.sums, m_Variances);
        if (h < 0)
        {
            node.handedOff = static_cast<int>(m_HandedOff.size());
            m_HandedOff.push_back({std::move(start)});
            return false;
        }
        const std::int32_t* rowH = m_Input.table.Row(h) + start.begin;
        node.position = FindSplitPosition(rowH, start.count, m_Input.points, h);
        node.split = {h, m_Input.points[rowH[node.position]].vector[h], start.lower[h], start.upper[h], 0, 0};
        // Sorted on h, the row holds the points below value first.
        std::uint8_t* isLeft = m_Workspaces.front().isLeft.data();
        for (int j = 0; j < start.count; ++j)
            isLeft[rowH[j]] = j < node.position;
        return true;
    }

    // The sums of each split's smaller side, and every row but the split's own partitioned
    // within each split's range: the rows and the chunks of the sums are independent jobs,
    // each running job with scratch of its own.
    std::vector<CoordinateSums> SplitRows(const std::vector<int>& splits)
    {
        struct Chunk
        {
            std::size_t split;
            int first;
            int last;
        };
        std::vector<Chunk> chunks;
        for (std::size_t s = 0; s < splits.size(); ++s)
        {
            const TopNode& node = m_Nodes[splits[s]];
            const bool leftIsSmaller = LeftIsSmaller(node.position, node.start.count);
            const int first = leftIsSmaller ? 0 : node.position;
            const int last = leftIsSmaller ? node.position : node.start.count;
            for (int j = first; j < last; j += kPointsPerSum)
                chunks.push_back({s, j, std::min(j + kPointsPerSum, last)});
        }
        const int dimension = m_Input.dimension;
        std::vector<CoordinateSums> chunkSums(chunks.size(), CoordinateSums(dimension));
        const std::uint8_t* isLeft = m_Workspaces.front().isLeft.data();
        const auto job = [&](int k, int slot) {
            if (k < static_cast<int>(chunks.size()))
            {
                const TopNode& node = m_Nodes[splits[chunks[k].split]];
                const std::int32_t* rowH = m_Input.table.Row(node.split.dimension) + node.start.begin;
                for (int j = chunks[k].first; j < chunks[k].last; ++j)
                    chunkSums[k].Add(m_Input.points[rowH[j]].vector);
                return;
            }
            const int i = k - static_cast<int>(chunks.size());
            for (const int t : splits)
                if (m_Nodes[t].split.dimension != i)
                    Partition(isLeft, m_Input.table.Row(i) + m_Nodes[t].start.begin, m_Nodes[t].start.count,
                              m_Workspaces[slot].rightPoints.data());
        };
        const int helpers = static_cast<int>(m_Workspaces.size()) - 1;
        TvkRowBandWorkers::Shared().RunInSlots(static_cast<int>(chunks.size()) + dimension, helpers, job);
        std::vector<CoordinateSums> sides(splits.size(), CoordinateSums(dimension));
        for (std::size_t k = 0; k < chunks.size(); ++k)
            sides[chunks[k].split].Add(chunkSums[k], 1);
        return sides;
    }

    // The children of node t, given the sums of its smaller side; t's own start goes to them.
    void AddChildren(int t, CoordinateSums& side)
    {
        NodeStart start = std::move(m_Nodes[t].start);
        const SearchNode split = m_Nodes[t].split;
        const int position = m_Nodes[t].position;
        const bool leftIsSmaller = LeftIsSmaller(position, start.count);
        // The larger side's sums are the node's less the smaller side's.
        start.sums.Add(side, -1);
        CoordinateSums& leftSums = leftIsSmaller ? side : start.sums;
        CoordinateSums& rightSums = leftIsSmaller ? start.sums : side;
        NodeStart left{start.begin, position, start.lower, start.upper, std::move(leftSums)};
        left.upper[split.dimension] = split.value;
        NodeStart right{start.begin + position, start.count - position, std::move(start.lower), std::move(start.upper),
                        std::move(rightSums)};
        right.lower[split.dimension] = split.value;
        m_Nodes[t].left = static_cast<int>(m_Nodes.size());
        m_Nodes.push_back({std::move(left)});
        m_Nodes[t].right = static_cast<int>(m_Nodes.size());
        m_Nodes.push_back({std::move(right)});
    }

    void Place(int t, std::int32_t& nodes, std::int32_t& leafPoints)
    {
        const TopNode& node = m_Nodes[t];
        if (node.handedOff < 0)
        {
            ++nodes;
            Place(node.left, nodes, leafPoints);
            Place(node.right, nodes, leafPoints);
            return;
        }
        HandedOffNode& subtree = m_HandedOff[node.handedOff];
        subtree.firstNode = nodes;
        subtree.firstLeafPoint = leafPoints;
        nodes += NodeBound(subtree.start.count);
        leafPoints += m_Input.dimension > 0 ? subtree.start.count : 0;
    }

    // Node t and its subtree from nodes[position] on, the split's left child right behind it;
    // returns the position behind them. A subtree lies at or behind the place it moves to, so
    // neither a split nor a moved subtree overwrites one not moved yet.
    std::int32_t Compact(int t, SearchNode* nodes, std::int32_t position) const
    {
        const TopNode& node = m_Nodes[t];
        if (node.handedOff < 0)
        {
            nodes[position] = node.split;
            nodes[position].next = Compact(node.left, nodes, position + 1);
            return Compact(node.right, nodes, nodes[position].next);
        }
        const HandedOffNode& subtree = m_HandedOff[node.handedOff];
        std::copy_n(nodes + subtree.firstNode, subtree.nodeCount, nodes + position);
        for (SearchNode* moved = nodes + position; moved < nodes + position + subtree.nodeCount; ++moved)
            moved->next += moved->dimension >= 0 ? position : subtree.firstLeafPoint;
        return position + subtree.nodeCount;
    }

    const TreeInput& m_Input;
    const std::span<Workspace> m_Workspaces;
    const int m_HandOffBelow;
    std::vector<__int128> m_Variances;
    std::vector<TopNode> m_Nodes;
    std::vector<HandedOffNode> m_HandedOff;
};
}

void TacpDescriptorTree::Build(int workers)
{
    m_SearchNodes.clear();
    m_LeafPoints.clear();
    const int count = static_cast<int>(m_Points.size());
    if (count < kPointsForWorkers)
        workers = 1;
    TacpPointTable table(m_Points, m_Dimension, workers);
    const TreeInput input{m_Dimension, m_Points.data(), table};
    // One workspace for each thread at work.
    std::vector<Workspace> workspaces;
    for (int slot = 0; slot < workers; ++slot)
        workspaces.emplace_back(count);
    NodeStart root = RootStart(input, count);
    m_LeafPoints.resize(m_Dimension > 0 ? m_Points.size() : 0);
    if (workers == 1)
    {
        m_SearchNodes.resize(NodeBound(count));
        m_SearchNodes.resize(NodeBuilder(input, workspaces.front(), m_SearchNodes.data(), m_LeafPoints.data())
                                 .Build(std::move(root)));
        return;
    }
    // Nodes of fewer than count / (3 x workers) points are handed off: splits near the middle
    // leave about count / (4 x workers) in each, several subtrees for every worker, so that
    // none waits long for the last, and no level of nodes lies at the threshold itself.
    TopBuilder top(input, workspaces, count / (3 * workers));
    top.Build(std::move(root));
    m_SearchNodes.resize(top.Place());
    std::vector<HandedOffNode>& handedOff = top.GetHandedOff();
    TvkRowBandWorkers::Shared().RunInSlots(static_cast<int>(handedOff.size()), workers - 1, [&](int k, int slot) {
        HandedOffNode& subtree = handedOff[k];
        NodeBuilder builder(input, workspaces[slot], m_SearchNodes.data() + subtree.firstNode,
                            m_LeafPoints.data() + subtree.firstLeafPoint);
        subtree.nodeCount = builder.Build(std::move(subtree.start));
    });
    m_SearchNodes.resize(top.Compact(m_SearchNodes.data()));
}
