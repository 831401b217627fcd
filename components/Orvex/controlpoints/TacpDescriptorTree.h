// A kd-tree over int16 descriptor vectors, queried best-bin-first with a bounded amount of work.
#pragma once

#include <cstdint>
#include <vector>

struct TacpTreePoint
{
    std::int32_t key;
    const std::int16_t* vector;
};

// Built once, on one thread or several, then queried by many threads without a lock.
class TacpDescriptorTree
{
public:
    // Fewer points are built on the calling thread alone: the workers would cost more than
    // they save.
    static constexpr int kPointsForWorkers = 1024;

    explicit TacpDescriptorTree(int dimension) : m_Dimension(dimension) {}
    TacpDescriptorTree(const TacpDescriptorTree&) = delete;
    TacpDescriptorTree& operator=(const TacpDescriptorTree&) = delete;

    // The vector is referenced, not copied, and must outlive the tree. Discards a built tree.
    // "零向量!" for a null vector.
    void AddPoint(std::int32_t key, const std::int16_t* vector);
    // Splits every node on its coordinate of highest variance at the value change nearest the
    // median, until a node holds one point or identical vectors only. The calling thread and up
    // to workers - 1 of the shared workers build it, the same tree on any number (below one, the
    // calling thread alone). A build that fails leaves the tree unbuilt.
    void Build(int workers);
    bool IsBuilt() const { return !m_SearchNodes.empty(); }
    // Appends up to k neighbours of query in ascending distance (int16 units), leaving out
    // excludedKey and, when limit is not negative, every point farther than limit. At most
    // queueSize pending branches are kept and revisited. "未构建!" before Build.
    void FindNearest(const std::int16_t* query, int queueSize, int k, float limit, std::vector<std::int32_t>& keys,
                     std::vector<float>& distances, std::int32_t excludedKey) const;

    int GetDimension() const { return m_Dimension; }

    // A node as the searches read it: the nodes depth first in one array, the root first and a
    // split's left child right behind it, so that a descent touches one small record per level.
    struct SearchNode
    {
        std::int32_t dimension; // -1 for a leaf
        std::int16_t value;
        // The node's bounds on dimension.
        std::int16_t lower;
        std::int16_t upper;
        // A split's right child, or a leaf's first point in GetLeafPoints().
        std::int32_t next;
        // A leaf's number of points.
        std::int32_t count;
    };
    const std::vector<SearchNode>& GetSearchNodes() const { return m_SearchNodes; }
    const std::vector<const TacpTreePoint*>& GetLeafPoints() const { return m_LeafPoints; }

private:
    class Search;

    int m_Dimension;
    std::vector<TacpTreePoint> m_Points;
    std::vector<SearchNode> m_SearchNodes;
    std::vector<const TacpTreePoint*> m_LeafPoints;
};

// Σ (a_i - b_i)², accumulated in single precision.
float SquaredDistance(const std::int16_t* a, const std::int16_t* b, int dimension);
