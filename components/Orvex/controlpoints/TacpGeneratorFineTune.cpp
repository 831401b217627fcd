// The generator's fine-tuning: after corner detection on reduced images, every point's second
// end moves to where a full-resolution patch of its first image fits best.
#include "TacpGenerator.h"

#include "TvkMultiLevelProgress.h"
#include "TvkPointMapping.h"
#include "TvkWarpedBlock.h"

#include <cmath>
#include <map>

namespace
{
// A fit scoring this or worse leaves the point where matching put it.
constexpr double kAcceptedScore = 0.3;
constexpr int kPatchGridStep = 5;
// Mapped positions beyond this many pixels leave room for the patch and search arithmetic
// in int and lie far outside any image.
constexpr double kFarthestPosition = 1 << 28;

// Closes a bitmap's read bracket however the fine-tuning of its points ends.
class ReadBracket
{
public:
    explicit ReadBracket(TvkMemBitmap& bitmap) : m_Bitmap(bitmap) { m_Bitmap.BeginRead(); }
    ~ReadBracket() { m_Bitmap.EndRead(); }
    ReadBracket(const ReadBracket&) = delete;
    ReadBracket& operator=(const ReadBracket&) = delete;

private:
    TvkMemBitmap& m_Bitmap;
};

int WholePixel(double coordinate)
{
    return static_cast<int>(std::floor(coordinate + 0.5));
}
} // namespace

void TacpGenerator::FineTuneControlPoints(int radius, int halfSize, bool pairwise)
{
    TvkProgressLevelScope level(m_Progress, 1);
    std::map<int, std::map<int, std::vector<TvkOptimizerControlPoint*>>> groups;
    for (TvkOptimizerControlPoint& point : m_ControlPoints)
        groups[point.m_Image1][point.m_Image2].push_back(&point);
    const double total = static_cast<double>(m_ControlPoints.size());
    int counter = 0;
    for (const auto& [a, partners] : groups)
    {
        TvkMemBitmap first = m_Bitmaps[a];
        const ReadBracket read(first);
        first.MapAllLines();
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
            const TvkWarpImageParams placedA = m_Images[a];
            const TvkWarpImageParams placedB = m_Images[b];
            for (TvkOptimizerControlPoint* point : points)
            {
                level.StepTo((counter + 1) * 100 / total);
                FineTuneControlPoint(*point, placedA, placedB, radius, halfSize);
                ++counter;
            }
            m_Images[a] = keptA;
            m_Images[b] = keptB;
        }
    }
}

void TacpGenerator::FineTuneControlPoint(TvkOptimizerControlPoint& point, const TvkWarpImageParams& firstImage,
                                         const TvkWarpImageParams& secondImage, int radius, int halfSize)
{
    const int xA = WholePixel(point.m_X1);
    const int yA = WholePixel(point.m_Y1);
    const int xB = WholePixel(point.m_X2);
    const int yB = WholePixel(point.m_Y2);
    double mappedX = 0;
    double mappedY = 0;
    if (!MapPoint(firstImage, secondImage, xA + 0.5, yA + 0.5, mappedX, mappedY))
        return;
    // A placement gone wrong (a field of view near 0 or not a number) maps beyond every
    // pixel index or to no number; such a position is no position in the second image.
    if (!(std::fabs(mappedX) < kFarthestPosition && std::fabs(mappedY) < kFarthestPosition))
        return;
    const int u = static_cast<int>(std::floor(mappedX));
    const int v = static_cast<int>(std::floor(mappedY));
    const int side = 2 * halfSize + 1;
    TvkMemBitmap patch = RenderWarpedBlock(m_Bitmaps[point.m_Image1], firstImage, secondImage, u - halfSize,
                                           v - halfSize, side, kPatchGridStep);
    const int reach = halfSize + radius;
    TvkMemBitmap area;
    area.CopyRectFrom(m_Bitmaps[point.m_Image2], xB - reach, yB - reach, 2 * reach + 1, 2 * reach + 1);
    double score = 0;
    int bestX = 0;
    int bestY = 0;
    area.MatchPatch(patch, reach, reach, radius, score, bestX, bestY);
    if (score >= kAcceptedScore)
        return;
    point.m_X2 = bestX + xB - reach;
    point.m_Y2 = bestY + yB - reach;
}
