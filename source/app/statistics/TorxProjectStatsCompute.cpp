// The five computations of the project statistics, each read from the project or the preview
// collection without the statistics lock and stored under it only when the result changed.
#include "TorxProjectStats.h"

#include "TorxProject.h"
#include "TorxProjectBitmapCollection.h"
#include "TvkException.h"
#include "TvkMemBitmap.h"

#include <algorithm>
#include <cmath>

namespace
{
// The computations gather their input from the project or the previews, build a result in local
// variables and compare it with the stored one under the statistics lock. An equal result ends the
// computation without a notification; a different one is stored and announced after the lock is
// let go. Pair data lies in flat n x n vectors, with images i and j at i + j n. The free functions
// touch no statistics members, so they need no statistics lock.
std::size_t Cell(int i, int j, int n)
{
    return static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(n);
}

// Each pair's count goes to the cell of the two stacks' leaders (a stack is a run of linked
// images, led by its first).
std::vector<int> StackCounts(int n, const std::vector<int>& counts, const std::map<int, int>& leaders)
{
    std::vector<int> stacks(counts.size(), 0);
    // Only pairs with i < j are read, so the counts must be symmetric. If images 0 and 1 form a
    // stack led by 0, and the counts are 4 for (0, 1), 5 for (0, 2) and 6 for (1, 2), then cell
    // (0, 0) gets 4 and cells (0, 2) and (2, 0) get 11 each.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
        {
            // The map needs an entry for each image below n; at throws for a missing one.
            const int li = leaders.at(i);
            const int lj = leaders.at(j);
            stacks[Cell(li, lj, n)] += counts[Cell(i, j, n)];
            // Within one stack both cells are the same, and a second addition would double the
            // count.
            if (li != lj)
                stacks[Cell(lj, li, n)] += counts[Cell(i, j, n)];
        }
    return stacks;
}

// 0, 1, 2, every line group in use, then the lowest line group not in use.
std::vector<int> OfferedTypes(const std::map<int, int>& countsByType)
{
    std::vector<int> types = {0, 1, 2};
    // The map runs in ascending order, so next climbs through an unbroken run from 3 and stops at
    // the first gap. Types 3, 4 and 6 in use give 0, 1, 2, 3, 4, 6, 5; none in use gives 0, 1, 2,
    // 3.
    int next = 3;
    for (const auto& [type, count] : countsByType)
    {
        if (type < 3)
            continue;
        types.push_back(type);
        if (type == next)
            ++next;
    }
    types.push_back(next);
    return types;
}

// Field by field, a value that is not a number equal to another such value: extreme metadata
// gives such values, and a record unequal to itself would be announced and written back again
// after every recomputation.
bool SameExposure(const TorxExposureInfo& a, const TorxExposureInfo& b)
{
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return a.allHaveExposureTime == b.allHaveExposureTime && a.allHaveIso == b.allHaveIso &&
           a.allHaveAperture == b.allHaveAperture && same(a.minimum, b.minimum) && same(a.maximum, b.maximum) &&
           a.distinctCount == b.distinctCount && a.hasFloatImages == b.hasFloatImages &&
           a.hasIntegerImages == b.hasIntegerImages &&
           std::equal(a.distinctValues.begin(), a.distinctValues.end(), b.distinctValues.begin(),
                      b.distinctValues.end(), same) &&
           std::equal(a.imageValues.begin(), a.imageValues.end(), b.imageValues.begin(), b.imageValues.end(), same);
}

// The warped previews of the main window's collection with their places, read under the
// collection's lock; empty ones and those not 8-bit RGBA take no part.
std::vector<std::pair<TvkMemBitmap, TorxPlacedPreview>> FetchPreviews(TorxProjectBitmapCollection& bitmaps, int n)
{
    constexpr int kMainPreview = 1;
    std::vector<std::pair<TvkMemBitmap, TorxPlacedPreview>> previews;
    // Held through the whole loop, so that each bitmap and its offset come from the same state of
    // the collection.
    TorxProjectBitmapCollection::Lock lock(bitmaps);
    // With fewer than 2 images nothing can overlap.
    if (n < 2 || bitmaps.GetPanoCollectionCount() <= kMainPreview)
        return previews;
    for (int i = 0; i < n; ++i)
    {
        TvkMemBitmap bitmap;
        if (!bitmaps.GetBitmap(TorxProjectBitmapCollection::Warped, i, kMainPreview, bitmap) || bitmap.IsEmpty())
            continue;
        // ComputeOverlapMatrix steps 4 bytes per pixel and takes the fourth as alpha, which fits
        // no other format.
        if (bitmap.GetPixelFormat().NumChannels() != 4 || bitmap.GetPixelFormat().DataType() != vkpf8BitInt)
            continue;
        TorxPlacedPreview placed;
        placed.image = i;
        bitmaps.GetWarpedImageOffset(kMainPreview, i, placed.x, placed.y);
        // The bitmap pointer stays null here, because the vector may still move its elements as it
        // grows; ComputeOverlapPairs sets it.
        previews.emplace_back(bitmap, placed);
    }
    return previews;
}
}

std::vector<std::uint8_t> ComputeOverlapMatrix(int n, const std::vector<TorxPlacedPreview>& previews)
{
    // Pixels each image covers, and pixels each pair covers together. An image should have at most
    // one preview in the list, as a second would count its pixels again.
    std::vector<std::int64_t> covered(n, 0);
    std::vector<std::int64_t> shared(static_cast<std::size_t>(n) * n, 0);
    int right = 0;
    int bottom = 0;
    for (const TorxPlacedPreview& p : previews)
    {
        TVK_ASSERT(p.image >= 0 && p.image < n);
        // The canvas is walked from 0, 0 to these limits, so parts of a preview at negative places
        // are not counted.
        right = std::max(right, p.x + p.bitmap->GetWidth());
        bottom = std::max(bottom, p.y + p.bitmap->GetHeight());
    }
    std::vector<std::vector<std::uint8_t>> rows(previews.size());
    std::vector<int> here;
    for (int y = 0; y < bottom; ++y)
    {
        // The previews that span this row, with their row of pixels.
        std::vector<std::size_t> spanning;
        for (std::size_t k = 0; k < previews.size(); ++k)
        {
            const TorxPlacedPreview& p = previews[k];
            if (y < p.y || y >= p.y + p.bitmap->GetHeight())
                continue;
            // The buffers outlive the row, so a preview's buffer is allocated at its first row and
            // reused for the rest.
            rows[k].resize(static_cast<std::size_t>(p.bitmap->GetWidth()) * 4);
            p.bitmap->ReadLine(y - p.y, rows[k].data());
            spanning.push_back(k);
        }
        for (int x = 0; x < right && !spanning.empty(); ++x)
        {
            // The images that are opaque enough to count at this pixel, that is, with any alpha
            // but 0.
            here.clear();
            for (const std::size_t k : spanning)
            {
                const TorxPlacedPreview& p = previews[k];
                if (x >= p.x && x < p.x + p.bitmap->GetWidth() && rows[k][static_cast<std::size_t>(x - p.x) * 4 + 3] != 0)
                    here.push_back(p.image);
            }
            for (std::size_t a = 0; a < here.size(); ++a)
            {
                ++covered[here[a]];
                for (std::size_t b = a + 1; b < here.size(); ++b)
                {
                    // Both orders are counted, which makes the matrix symmetric.
                    ++shared[Cell(here[a], here[b], n)];
                    ++shared[Cell(here[b], here[a], n)];
                }
            }
        }
    }
    std::vector<std::uint8_t> matrix(static_cast<std::size_t>(n) * n, 0);
    // The limit is strict and uses whole numbers. With 50 and 400 pixels covered, 10 shared give
    // 1000 > 1000, no overlap, and 11 give 1100 > 1000, an overlap. An image without a preview
    // covers 0 and overlaps none, since 0 > 0 fails.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j && shared[Cell(i, j, n)] * 100 > std::min(covered[i], covered[j]) * 20)
                matrix[Cell(i, j, n)] = 1;
    return matrix;
}

void TorxProjectStats::ComputeControlPointCounts()
{
    int n = 0;
    std::vector<int> counts;
    std::map<int, int> leaders;
    {
        // One lock for all three reads, so that the image count, the matrix and the leaders fit
        // together.
        TbqReadLocker read(&m_Project);
        n = m_Project.GetImageCount();
        m_Project.GetControlPointCountMatrix(counts);
        m_Project.GetLinkGroupLeaders(leaders);
    }
    std::vector<int> stacks = StackCounts(n, counts, leaders);
    std::vector<std::vector<int>> groups;
    TorxProject::FindConnectedImageGroups(n, counts, groups);
    std::vector<int> totals(n, 0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            totals[i] += counts[Cell(j, i, n)];
    {
        std::scoped_lock lock(m_Lock);
        // Compared before the moves empty the local vectors. Groups and totals follow from n and
        // the counts, so if nothing changed the stored ones still hold.
        const bool changed = n != m_ImageCount || counts != m_Counts || stacks != m_StackCounts;
        m_ImageCount = n;
        m_Counts = std::move(counts);
        m_StackCounts = std::move(stacks);
        if (!changed)
            return;
        m_Groups = std::move(groups);
        m_ImageTotals = std::move(totals);
    }
    SetPendingNotifications(kCountsChanged);
}

void TorxProjectStats::ComputeMaxControlPointDistance()
{
    // Stays -1 without control points. A distance that is not a number is passed over, as std::max
    // keeps its first argument then, so the comparison below works on real numbers.
    double largest = -1;
    {
        TbqReadLocker read(&m_Project);
        for (const auto& point : m_Project.controlPoints)
            largest = std::max(largest, point->distance);
    }
    {
        std::scoped_lock lock(m_Lock);
        if (largest == m_MaxDistance)
            return;
        m_MaxDistance = largest;
    }
    // The distance has no notification of its own; listeners of the counts hear of it.
    SetPendingNotifications(kCountsChanged);
}

void TorxProjectStats::ComputeControlPointTypes()
{
    std::map<int, int> countsByType;
    {
        TbqReadLocker read(&m_Project);
        for (const auto& point : m_Project.controlPoints)
            ++countsByType[point->type];
    }
    std::vector<int> types = OfferedTypes(countsByType);
    {
        std::scoped_lock lock(m_Lock);
        // Stored before the comparison, because the counts can change while the list does not: a
        // sixth point of type 0 leaves the list as it was, but the query must return 6.
        m_CountsByType = std::move(countsByType);
        if (types == m_Types)
            return;
        m_Types = std::move(types);
    }
    SetPendingNotifications(kTypesChanged);
}

void TorxProjectStats::ComputeOverlapPairs()
{
    int n = 0;
    {
        // Let go before FetchPreviews locks the collection, so the two locks are not held
        // together.
        TbqReadLocker read(&m_Project);
        n = m_Project.GetImageCount();
    }
    auto fetched = FetchPreviews(m_Bitmaps, n);
    std::vector<TorxPlacedPreview> previews;
    for (auto& [bitmap, placed] : fetched)
    {
        // Reading must be open before ComputeOverlapMatrix calls ReadLine. The pointer stays good
        // because fetched no longer grows.
        bitmap.BeginRead();
        placed.bitmap = &bitmap;
        previews.push_back(placed);
    }
    std::vector<std::uint8_t> matrix = ComputeOverlapMatrix(n, previews);
    for (auto& [bitmap, placed] : fetched)
        bitmap.EndRead();

    {
        std::scoped_lock lock(m_Lock);
        if (n == m_OverlapImageCount && matrix == m_Overlap)
            return;
        m_OverlapImageCount = n;
        m_Overlap = std::move(matrix);
        m_OverlappingPairs.clear();
        // The matrix is symmetric, so the half with i < j lists each pair once.
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (m_Overlap[Cell(i, j, n)])
                    m_OverlappingPairs.push_back({i, j});
    }
    SetPendingNotifications(kOverlapChanged);
}

void TorxProjectStats::ComputeExposureInfo()
{
    TorxExposureInfo info;
    CalculateExposureInfo(m_Project, info);
    {
        std::scoped_lock lock(m_Lock);
        // This ends the circle that ApplyExposureInfo starts: its write marks the exposure dirty
        // again, and the pass that follows returns here.
        if (SameExposure(info, m_ExposureInfo))
            return;
        m_ExposureInfo = std::move(info);
    }
    SetPendingNotifications(kExposureChanged);
}
