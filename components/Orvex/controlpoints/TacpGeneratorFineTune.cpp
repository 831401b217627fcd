// The generator's fine-tuning: every point's second end moves to where a full-resolution patch
// of its first image, rendered as the second image sees it, fits best, to a fraction of a pixel.
#include "TacpGenerator.h"

#include "TorxControlPoint.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPointMapping.h"
#include "TvkProfiler.h"
#include "TvkRowBandWorkers.h"
#include "TvkThreadPool.h"
#include "TvkWarpedBlock.h"

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace
{
// A fit scoring this or worse leaves the point where matching put it.
constexpr double kAcceptedScore = 0.3;
constexpr int kPatchGridStep = 5;
// Mapped positions beyond this many pixels leave room for the patch and search arithmetic
// in int and lie far outside any image.
constexpr double kFarthestPosition = 1 << 28;

// A handle of its own that keeps every row of a bitmap mapped while it lives, so that the many
// small reads of the fine-tuning find them mapped.
class MappedBitmap
{
public:
    explicit MappedBitmap(const TvkMemBitmap& bitmap) : m_Bitmap(bitmap)
    {
        // Should the mapping fail, the handle's destructor closes the bracket.
        m_Bitmap.BeginRead();
        m_Bitmap.MapAllLines();
    }
    ~MappedBitmap() { m_Bitmap.EndRead(); }
    MappedBitmap(const MappedBitmap&) = delete;
    MappedBitmap& operator=(const MappedBitmap&) = delete;

private:
    TvkMemBitmap m_Bitmap;
};

// The points of one image pair and the pair's images as placed for their fine-tuning.
struct PlacedPoints
{
    TvkWarpImageParams first;
    TvkWarpImageParams second;
    std::vector<TvkOptimizerControlPoint*> points;
};

// The squared score of the patch laid with its centre on (x, y) of the area; -1 when too
// little of it overlaps.
double SquaredScoreAt(TvkMemBitmap& area, TvkMemBitmap& patch, int x, int y)
{
    double score = 0;
    int bestX = 0;
    int bestY = 0;
    area.MatchPatch(patch, x, y, 0, score, bestX, bestY);
    return score < 0 ? -1 : score * score;
}

// Where the quadratic surface fitted to the squared scores of the best placement and its
// eight neighbours is lowest, relative to the best placement. Whole pixels alone leave the
// ends up to half a pixel off each other, which a row of shots turns into errors of tenths of
// a degree. (0, 0) when a neighbour was not compared or the minimum lies beyond a neighbour;
// nothing when the surface has no minimum at all (flat or a saddle): there the best placement
// is only the first of equal scores, which places nothing.
std::optional<std::pair<double, double>> FractionOfBestPlacement(TvkMemBitmap& area, TvkMemBitmap& patch, int bestX,
                                                                 int bestY)
{
    // Least squares over the 3 x 3 grid: f = k + gx x + gy y + hxx x^2 + hxy x y + hyy y^2.
    double gx = 0, gy = 0, hxx = 0, hxy = 0, hyy = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const double f = SquaredScoreAt(area, patch, bestX + dx, bestY + dy);
            if (f < 0)
                return std::pair{0.0, 0.0};
            gx += f * dx / 6;
            gy += f * dy / 6;
            hxx += f * (dx * dx - 2.0 / 3) / 2;
            hyy += f * (dy * dy - 2.0 / 3) / 2;
            hxy += f * dx * dy / 4;
        }
    // The minimum solves [2 hxx, hxy; hxy, 2 hyy] (x, y) = -(gx, gy).
    const double determinant = 4 * hxx * hyy - hxy * hxy;
    if (hxx <= 0 || determinant <= 0)
        return std::nullopt;
    const double x = (-gx * 2 * hyy + gy * hxy) / determinant;
    const double y = (-gy * 2 * hxx + gx * hxy) / determinant;
    if (std::fabs(x) > 1 || std::fabs(y) > 1)
        return std::pair{0.0, 0.0};
    return std::pair{x, y};
}


// Moves the second end of point as FineTuneControlPoint describes; first and second are
// handles of the point's images that no other thread uses meanwhile.
void FineTunePoint(TvkOptimizerControlPoint& point, const TvkMemBitmap& first, TvkMemBitmap& second,
                   const TvkWarpImageParams& firstImage, const TvkWarpImageParams& secondImage, int radius,
                   int halfSize)
{
    const int xB = WholePixelOf(point.m_X2);
    const int yB = WholePixelOf(point.m_Y2);
    // The first end itself, fraction included, is what the second end is placed against.
    double mappedX = 0;
    double mappedY = 0;
    if (!MapPoint(firstImage, secondImage, point.m_X1 + 0.5, point.m_Y1 + 0.5, mappedX, mappedY))
        return;
    // A placement gone wrong (a field of view near 0 or not a number) maps beyond every
    // pixel index or to no number; such a position is no position in the second image.
    if (!(std::fabs(mappedX) < kFarthestPosition && std::fabs(mappedY) < kFarthestPosition))
        return;
    const int u = static_cast<int>(std::floor(mappedX));
    const int v = static_cast<int>(std::floor(mappedY));
    const int side = 2 * halfSize + 1;
    TvkMemBitmap patch =
        RenderWarpedBlock(first, firstImage, secondImage, u - halfSize, v - halfSize, side, kPatchGridStep);
    // One pixel beyond the search, so that a best placement on its edge has whole neighbours.
    const int reach = halfSize + radius + 1;
    // The area carries coverage, so that the pixels beyond the second image weigh nothing:
    // compared as black, they drew the match of a point near the image's edge away from it.
    TvkPixelFormat covered = second.GetPixelFormat();
    if (!covered.HasAlpha())
        covered.SetNumChannels(covered.NumChannels() + 1);
    TvkMemBitmap area;
    area.SetSizeAndFormat(1, 1, covered, false);
    area.CopyRectFrom(second, TvkRect{xB - reach, yB - reach, 2 * reach + 1, 2 * reach + 1}, 0, true);
    // Up to ten comparisons follow, each mapping both bitmaps: held mapped meanwhile, their chunks
    // stay out of the paging manager's shared lists, which every worker's first map and last unmap
    // of a chunk update under one lock.
    const MappedBitmap mappedArea(area);
    const MappedBitmap mappedPatch(patch);
    double score = 0;
    int bestX = 0;
    int bestY = 0;
    area.MatchPatch(patch, reach, reach, radius, score, bestX, bestY);
    if (score < 0 || score >= kAcceptedScore)
        return;
    // The patch's centre pixel lies where the first end maps but for the fraction of the
    // mapped position within it; the second end keeps that fraction.
    const std::optional<std::pair<double, double>> fraction = FractionOfBestPlacement(area, patch, bestX, bestY);
    if (!fraction)
        return;
    const auto [fractionX, fractionY] = *fraction;
    point.m_X2 = bestX + fractionX + xB - reach + (mappedX - u - 0.5);
    point.m_Y2 = bestY + fractionY + yB - reach + (mappedY - v - 0.5);
}
} // namespace

void TacpGenerator::FineTuneControlPoints(int radius, int halfSize, bool pairwise)
{
    const TvkProfilerScope section("FineTuneControlPoints", __FILE__, __LINE__);
    TvkProgressLevelScope level(m_Progress, 1);
    std::map<int, std::map<int, std::vector<TvkOptimizerControlPoint*>>> groups;
    for (TvkOptimizerControlPoint& point : m_ControlPoints)
        groups[point.m_Image1][point.m_Image2].push_back(&point);
    const int threads = ResolveThreadCount(m_NumThreads);
    // Every point is fine-tuned on its own: the placements of one first image's pairs come
    // first, on this thread, then their points go to the shared row-band workers one at a
    // time. A running point reads the images through handles no other running point holds (a
    // handle serves one thread at a time), and writes only its own second end, so the points
    // come out the same whatever the worker count.
    std::vector<std::vector<TvkMemBitmap>> handles(static_cast<std::size_t>(threads), m_Bitmaps);
    const double total = static_cast<double>(m_ControlPoints.size());
    int done = 0;
    std::vector<PlacedPoints> pending;
    // The points of pending, which all start in image firstImage.
    const auto fineTunePending = [&](int firstImage) {
        const MappedBitmap mapped(m_Bitmaps[firstImage]);
        std::vector<std::pair<const PlacedPoints*, TvkOptimizerControlPoint*>> jobs;
        for (const PlacedPoints& pair : pending)
            for (TvkOptimizerControlPoint* point : pair.points)
                jobs.emplace_back(&pair, point);
        const std::function<void(int job, int slot)> fineTune = [&](int job, int slot) {
            // Progress and its abort check belong to the calling thread.
            if (slot == 0)
                level.StepTo((done + job + 1) * 100 / total);
            const auto [pair, point] = jobs[static_cast<std::size_t>(job)];
            std::vector<TvkMemBitmap>& bitmaps = handles[static_cast<std::size_t>(slot)];
            FineTunePoint(*point, bitmaps[point->m_Image1], bitmaps[point->m_Image2], pair->first, pair->second,
                          radius, halfSize);
        };
        // At most threads points run at once: the calling thread and threads - 1 helpers.
        TvkRowBandWorkers::Shared().RunInSlots(static_cast<int>(jobs.size()), threads - 1, fineTune);
        done += static_cast<int>(jobs.size());
        pending.clear();
    };
    for (const auto& [a, partners] : groups)
    {
        for (const auto& [b, points] : partners)
        {
            const TvkWarpImageParams keptA = m_Images[a];
            const TvkWarpImageParams keptB = m_Images[b];
            if (pairwise)
            {
                const std::set<int> pair{a, b};
                OptimizePositions(false, false, false, &pair);
                OptimizePositions(false, true, false, &pair);
            }
            pending.push_back({m_Images[a], m_Images[b], points});
            m_Images[a] = keptA;
            m_Images[b] = keptB;
        }
        // The points of one first image at a time: its rows stay mapped while they run, and
        // every image mapped at once would hold a whole project in memory. The pairwise fit of
        // b and a, later, so sees the points from a to b fine-tuned, as one worker has them.
        fineTunePending(a);
    }
}

void TacpGenerator::FineTuneControlPoint(TvkOptimizerControlPoint& point, const TvkWarpImageParams& firstImage,
                                         const TvkWarpImageParams& secondImage, int radius, int halfSize)
{
    FineTunePoint(point, m_Bitmaps[point.m_Image1], m_Bitmaps[point.m_Image2], firstImage, secondImage, radius,
                  halfSize);
}
