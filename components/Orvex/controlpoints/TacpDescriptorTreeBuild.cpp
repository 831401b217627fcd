// The descriptor tree's build: the top of the tree depth first on the calling thread, the
// subtrees below it each whole on one of the shared workers, laid out as the build on one
// thread lays out the tree. A node sorts its own points on the coordinate it splits on: with
// 80 coordinates, that is far less work and memory than keeping every coordinate's order.
#include "TacpDescriptorTree.h"

#include "TvkRowBandWorkers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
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

// A point's key for the sort on coordinate h: the coordinate shifted to unsigned above the
// point's index, so that keys in ascending order are the points in ascending order of the
// coordinate, equal coordinates in index order.
std::uint64_t SortKey(const TacpTreePoint* points, std::int32_t point, int h)
{
    const auto value = static_cast<std::uint16_t>(points[point].vector[h] + 32768);
    return static_cast<std::uint64_t>(value) << 32 | static_cast<std::uint32_t>(point);
}

std::int32_t PointOf(std::uint64_t key)
{
    return static_cast<std::int32_t>(key & 0xffffffff);
}

std::uint32_t ValueOf(std::uint64_t key)
{
    return static_cast<std::uint32_t>(key >> 32);
}

// From this many points a node sorts its keys by radix, below it by comparison.
constexpr int kPointsForRadixSort = 256;

// Sorts keys made in index order on their coordinate, low byte first: a stable sort, so equal
// coordinates stay in index order. Two passes leave the keys where they began.
void RadixSortOnValue(std::uint64_t* keys, std::uint64_t* buffer, int count)
{
    for (const int shift : {32, 40})
    {
        std::array<std::int32_t, 257> starts{};
        for (int j = 0; j < count; ++j)
            ++starts[((keys[j] >> shift) & 0xff) + 1];
        for (std::size_t b = 1; b < starts.size(); ++b)
            starts[b] += starts[b - 1];
        for (int j = 0; j < count; ++j)
            buffer[starts[(keys[j] >> shift) & 0xff]++] = keys[j];
        std::swap(keys, buffer);
    }
}

// The position nearest the middle where the coordinate changes along sorted keys, the upper
// side first at equal distance; -1 when it never changes.
int FindSplitPosition(const std::uint64_t* keys, int count)
{
    const int middle = count / 2;
    for (int t = 0; t <= middle; ++t)
        for (const int p : {middle + t, middle - t})
        {
            if (p > 0 && p < count && ValueOf(keys[p - 1]) != ValueOf(keys[p]))
                return p;
            if (t == 0)
                break;
        }
    return -1;
}

// Moves the left points of order[0..count-1] to its front and the others behind them, both
// sides keeping their order; rightPoints has room for count points.
void Partition(const std::uint8_t* isLeft, std::int32_t* order, int count, std::int32_t* rightPoints)
{
    int left = 0;
    int right = 0;
    // Both stores every time, only one counter advancing: the sides follow no pattern a
    // branch could predict.
    for (int j = 0; j < count; ++j)
    {
        const std::int32_t point = order[j];
        const int goesLeft = isLeft[point];
        order[left] = point;
        rightPoints[right] = point;
        left += goesLeft;
        right += 1 - goesLeft;
    }
    std::copy(rightPoints, rightPoints + right, order + left);
}

// What every builder of one tree works on: the points, and their indexes in an order in which
// each node's points are a range, in index order. A split reorders its range, left points
// first; builders on several threads own disjoint ranges.
struct TreeInput
{
    int dimension;
    const TacpTreePoint* points;
    std::int32_t* order;
};

// What one thread of the build works in, for nodes of up to capacity points.
struct Workspace
{
    Workspace(int pointCount, int capacity) : isLeft(pointCount), rightPoints(capacity), keys(capacity), buffer(capacity)
    {
    }

    // Whether a point of the node being split goes left, by point index: a workspace for each
    // thread, so that none writes the cache lines another reads.
    std::vector<std::uint8_t> isLeft;
    std::vector<std::int32_t> rightPoints;
    // The node's points in order of the coordinate it splits on, and the sort's buffer.
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> buffer;
};

// A node a builder starts from: its points, a range of the order, with their bounds and sums.
struct NodeStart
{
    int begin;
    int count;
    std::vector<std::int16_t> lower;
    std::vector<std::int16_t> upper;
    CoordinateSums sums;
};

// The root: every point, with the bounds and sums of every coordinate, gathered in a chunk of
// the points for each of workers threads and then merged: sums are exact and bounds extremes,
// so the chunks give what one pass over all the points gives.
NodeStart RootStart(const TreeInput& input, int count, int workers)
{
    const int dimension = input.dimension;
    std::vector<NodeStart> chunks(workers, {0, count, std::vector<std::int16_t>(dimension, INT16_MAX),
                                            std::vector<std::int16_t>(dimension, INT16_MIN), CoordinateSums(dimension)});
    const auto bound = [&](int chunk) { return static_cast<int>(static_cast<std::int64_t>(count) * chunk / workers); };
    const auto widen = [&](NodeStart& start, const std::int16_t* lower, const std::int16_t* upper) {
        for (int i = 0; i < dimension; ++i)
        {
            start.lower[i] = std::min(start.lower[i], lower[i]);
            start.upper[i] = std::max(start.upper[i], upper[i]);
        }
    };
    TvkRowBandWorkers::Shared().Run(workers, workers - 1, [&](int k) {
        for (int j = bound(k); j < bound(k + 1); ++j)
        {
            chunks[k].sums.Add(input.points[j].vector);
            widen(chunks[k], input.points[j].vector, input.points[j].vector);
        }
    });
    NodeStart& root = chunks.front();
    for (std::size_t k = 1; k < chunks.size(); ++k)
    {
        root.sums.Add(chunks[k].sums, 1);
        widen(root, chunks[k].lower.data(), chunks[k].upper.data());
    }
    return std::move(root);
}

// The most nodes a subtree of count points can have: every split leaves points on both sides.
std::int32_t NodeBound(int count)
{
    return std::max(2 * count - 1, 1);
}

// A node that a builder hands off, to be built whole by another, and the room left for it.
struct HandedOffNode
{
    NodeStart start;
    // Where the other builder writes the subtree: room for NodeBound(start.count) nodes.
    std::int32_t firstNode;
    std::int32_t firstLeafPoint;
    // What it wrote.
    std::int32_t nodeCount = 0;
};

// Builds the subtree of one node on the calling thread, depth first, into room for its nodes
// and leaf points that the caller gives; indexes and leaf positions count from its first ones.
class NodeBuilder
{
public:
    // nodes has room for NodeBound(count) nodes and leafPoints for count points, count that of
    // the node the build starts from. Nodes of fewer than handOffBelow points are handed off,
    // each leaving the room its subtree may need.
    NodeBuilder(const TreeInput& input, Workspace& workspace, int handOffBelow, SearchNode* nodes,
                const TacpTreePoint** leafPoints)
        : m_Input(input), m_Dimension(input.dimension), m_Workspace(workspace), m_HandOffBelow(handOffBelow),
          m_Nodes(nodes), m_LeafPoints(leafPoints), m_Variances(m_Dimension)
    {
    }

    // The number of nodes written, rooms left included.
    std::int32_t Build(NodeStart start)
    {
        m_Lower = std::move(start.lower);
        m_Upper = std::move(start.upper);
        Sums(0) = std::move(start.sums);
        AddNode(start.begin, start.count, 0);
        return m_NodeCount;
    }

    std::vector<HandedOffNode>& GetHandedOff() { return m_HandedOff; }

private:
    // The sums of a node's points, one set per level: a left child takes the level below its
    // parent's, a right child its parent's own, whose points it had no more need of.
    CoordinateSums& Sums(int level)
    {
        while (static_cast<int>(m_Sums.size()) <= level)
            m_Sums.emplace_back(m_Dimension);
        return m_Sums[level];
    }

    // The points order[begin..begin+count-1], with their sums at level, which the node
    // overwrites. m_Lower and m_Upper hold the node's bounds, and again on return.
    void AddNode(int begin, int count, int level)
    {
        const bool hasLeafPoints = m_Dimension > 0;
        if (count < m_HandOffBelow)
        {
            m_HandedOff.push_back({{begin, count, m_Lower, m_Upper, m_Sums[level]}, m_NodeCount, m_LeafPointCount});
            m_NodeCount += NodeBound(count);
            m_LeafPointCount += hasLeafPoints ? count : 0;
            return;
        }
        CoordinateSums& side = Sums(level + 1);
        CoordinateSums& sums = m_Sums[level];
        const int h = count > 1 ? WidestCoordinate(sums, m_Variances) : -1;
        SearchNode& node = m_Nodes[m_NodeCount++];
        std::int32_t* order = m_Input.order + begin;
        if (h < 0)
        {
            // The points are identical, in index order as the sort on any coordinate keeps them.
            node = {-1, 0, 0, 0, m_LeafPointCount, hasLeafPoints ? count : 0};
            for (int j = 0; j < node.count; ++j)
                m_LeafPoints[m_LeafPointCount++] = m_Input.points + order[j];
            return;
        }
        const std::uint64_t* keys = SortOnCoordinate(order, count, h);
        const int position = FindSplitPosition(keys, count);
        const auto value = static_cast<std::int16_t>(static_cast<int>(ValueOf(keys[position])) - 32768);
        std::uint8_t* isLeft = m_Workspace.isLeft.data();
        for (int j = 0; j < count; ++j)
            isLeft[PointOf(keys[j])] = j < position;
        // Only the smaller side is summed; the other's sums are the node's less those.
        side.Clear();
        const bool leftIsSmaller = position <= count - position;
        for (int j = leftIsSmaller ? 0 : position; j < (leftIsSmaller ? position : count); ++j)
            side.Add(m_Input.points[PointOf(keys[j])].vector);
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
        Partition(isLeft, order, count, m_Workspace.rightPoints.data());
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

    // The keys of order[0..count-1], in index order, sorted on coordinate h.
    const std::uint64_t* SortOnCoordinate(const std::int32_t* order, int count, int h)
    {
        std::uint64_t* keys = m_Workspace.keys.data();
        for (int j = 0; j < count; ++j)
            keys[j] = SortKey(m_Input.points, order[j], h);
        if (count >= kPointsForRadixSort)
            RadixSortOnValue(keys, m_Workspace.buffer.data(), count);
        else
            std::sort(keys, keys + count);
        return keys;
    }

    const TreeInput& m_Input;
    const int m_Dimension;
    Workspace& m_Workspace;
    const int m_HandOffBelow;
    SearchNode* const m_Nodes;
    const TacpTreePoint** const m_LeafPoints;
    std::int32_t m_NodeCount = 0;
    std::int32_t m_LeafPointCount = 0;
    std::vector<HandedOffNode> m_HandedOff;
    // The bounds of the node being built, changed for a child and restored after it.
    std::vector<std::int16_t> m_Lower;
    std::vector<std::int16_t> m_Upper;
    // The variances of the node being split.
    std::vector<__int128> m_Variances;
    std::vector<CoordinateSums> m_Sums;
};

// Moves the subtrees built in the rooms that the top left for them up behind what lies in
// front of them, as the build on one thread lays them out, and returns the number of nodes.
// The top's nodes lie at nodes[0..size-1] around the rooms, which handedOff lists in order.
std::int32_t Compact(SearchNode* nodes, std::int32_t size, const std::vector<HandedOffNode>& handedOff)
{
    // unused[k]: the room that the subtrees in front of room k left unused.
    std::vector<std::int32_t> unused(handedOff.size() + 1);
    for (std::size_t k = 0; k < handedOff.size(); ++k)
        unused[k + 1] = unused[k] + NodeBound(handedOff[k].start.count) - handedOff[k].nodeCount;
    // Where the top's node at index lands: the rooms in front of it give up what they left.
    const auto moved = [&](std::int32_t index) {
        const auto after = std::lower_bound(handedOff.begin(), handedOff.end(), index,
                                            [](const HandedOffNode& room, std::int32_t i) { return room.firstNode < i; });
        return index - unused[after - handedOff.begin()];
    };
    std::int32_t to = 0;
    std::size_t k = 0;
    // Every node moves towards the front, never over one not moved yet.
    for (std::int32_t from = 0; from < size;)
    {
        if (k < handedOff.size() && handedOff[k].firstNode == from)
        {
            const HandedOffNode& room = handedOff[k++];
            std::copy_n(nodes + from, room.nodeCount, nodes + to);
            for (SearchNode* node = nodes + to; node < nodes + to + room.nodeCount; ++node)
                node->next += node->dimension >= 0 ? to : room.firstLeafPoint;
            to += room.nodeCount;
            from += NodeBound(room.start.count);
            continue;
        }
        SearchNode node = nodes[from++];
        if (node.dimension >= 0)
            node.next = moved(node.next);
        nodes[to++] = node;
    }
    return to;
}

// The nodes that the top handed off, each built whole by one thread: the calling thread in
// the top's workspace and up to workers - 1 of the shared workers, each in a workspace of its
// own.
void BuildSubtrees(const TreeInput& input, int workers, Workspace& topWorkspace, std::vector<HandedOffNode>& handedOff,
                   SearchNode* nodes, const TacpTreePoint** leafPoints)
{
    int largest = 0;
    for (const HandedOffNode& room : handedOff)
        largest = std::max(largest, room.start.count);
    std::vector<Workspace> workspaces;
    for (int slot = 1; slot < workers; ++slot)
        workspaces.emplace_back(static_cast<int>(topWorkspace.isLeft.size()), largest);
    TvkRowBandWorkers::Shared().RunInSlots(static_cast<int>(handedOff.size()), workers - 1, [&](int k, int slot) {
        HandedOffNode& room = handedOff[k];
        Workspace& workspace = slot == 0 ? topWorkspace : workspaces[slot - 1];
        NodeBuilder builder(input, workspace, 0, nodes + room.firstNode, leafPoints + room.firstLeafPoint);
        room.nodeCount = builder.Build(std::move(room.start));
    });
}
}

void TacpDescriptorTree::Build(int workers)
{
    m_SearchNodes.clear();
    m_LeafPoints.clear();
    const int count = static_cast<int>(m_Points.size());
    // Below one the calling thread builds alone. More than the calling thread and all the
    // shared workers would only add root chunks, hand-offs and workspaces, never a thread.
    workers = count < kPointsForWorkers ? 1 : std::clamp(workers, 1, TvkRowBandWorkers::kMostWorkers + 1);
    std::vector<std::int32_t> order(m_Points.size());
    std::iota(order.begin(), order.end(), 0);
    const TreeInput input{m_Dimension, m_Points.data(), order.data()};
    Workspace workspace(count, count);
    // Built aside: a build that fails, on this thread or in a job of a worker, leaves no tree
    // for a search to walk.
    std::vector<SearchNode> nodes(NodeBound(count));
    std::vector<const TacpTreePoint*> leafPoints(m_Dimension > 0 ? m_Points.size() : 0);
    // On workers, nodes of fewer than count / (3 x workers) points are handed off: splits near
    // the middle leave about count / (4 x workers) in each, several subtrees for every worker,
    // so that none waits long for the last, and no level of nodes lies at the threshold itself.
    NodeBuilder top(input, workspace, workers > 1 ? count / (3 * workers) : 0, nodes.data(), leafPoints.data());
    std::int32_t size = top.Build(RootStart(input, count, workers));
    std::vector<HandedOffNode>& handedOff = top.GetHandedOff();
    if (!handedOff.empty())
    {
        BuildSubtrees(input, workers, workspace, handedOff, nodes.data(), leafPoints.data());
        size = Compact(nodes.data(), size, handedOff);
    }
    nodes.resize(size);
    m_SearchNodes = std::move(nodes);
    m_LeafPoints = std::move(leafPoints);
}
