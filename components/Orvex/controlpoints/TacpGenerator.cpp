// The control-point generator's run: from the project's images and loaded sources to the
// working lists, the per-project limit, and the one assignment of the results.
#include "TacpGenerator.h"

#include "TacpImageCornerFinder.h"
#include "TbqRandom.h"
#include "TorxProject.h"
#include "TorxSourceBitmapQuery.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace
{
// An end within this many pixels of an end of an existing point between the same images
// makes a new point a duplicate.
constexpr double kDuplicateDistance = 4;

// Empties the run's bitmaps however the run ends, so that no source stays shared.
class BitmapRelease
{
public:
    explicit BitmapRelease(std::vector<TvkMemBitmap>& bitmaps) : m_Bitmaps(bitmaps) {}
    ~BitmapRelease() { m_Bitmaps.clear(); }
    BitmapRelease(const BitmapRelease&) = delete;
    BitmapRelease& operator=(const BitmapRelease&) = delete;

private:
    std::vector<TvkMemBitmap>& m_Bitmaps;
};

// The tolerance is a square with its bounds included, so offsets of 4 and 4 still count as near
// although the straight distance is about 5.7.
bool Near(double x, double y, double otherX, double otherY)
{
    return std::fabs(x - otherX) <= kDuplicateDistance && std::fabs(y - otherY) <= kDuplicateDistance;
}

// The project indexes come in as first and second because the point's own image fields hold
// selection positions. One matching end is enough: a point that shares its first end with an
// existing point of the pair is a duplicate even if the second ends lie far apart.
bool IsDuplicate(const TorxProject& project, int first, int second, const TvkOptimizerControlPoint& point)
{
    for (const auto& existing : project.controlPoints)
    {
        if (existing->image1 == first && existing->image2 == second &&
            (Near(existing->x1, existing->y1, point.m_X1, point.m_Y1) ||
             Near(existing->x2, existing->y2, point.m_X2, point.m_Y2)))
            return true;
        // The existing point may name the pair the other way round, so its first end is then
        // compared with the new point's second end.
        if (existing->image1 == second && existing->image2 == first &&
            (Near(existing->x1, existing->y1, point.m_X2, point.m_Y2) ||
             Near(existing->x2, existing->y2, point.m_X1, point.m_Y1)))
            return true;
    }
    return false;
}
} // namespace

TacpGenerator::TacpGenerator() = default;

TacpGenerator::~TacpGenerator() = default;

// A factor below 1 raises the budget. At 150 degrees and 0.8, 1,750,000 pixels become 2,187,500
// and then 2,734,375.
std::int32_t TacpGenerator::GetPixelBudget(double hfov) const
{
    double pixels = 1000000;
    if (hfov > 120)
        pixels = std::min(1000000 + std::trunc((hfov - 120) * 1500000 / 60), 2500000.0);
    const double once = std::trunc(pixels / m_BudgetFactor);
    const double budget = std::trunc(once / m_BudgetFactor);
    // A tiny factor asks for more pixels than an int32 holds: no image is then reduced.
    return budget < INT32_MAX ? static_cast<std::int32_t>(budget) : INT32_MAX;
}

void TacpGenerator::GenerateForAllImages(TorxProject& project, TorxSourceBitmapQuery& sources, bool consensus,
                                         bool align, bool fineTune)
{
    // The read lock ends with this block; GenerateControlPoints takes its own.
    std::vector<int> images;
    {
        TbqReadLocker read(&project);
        for (int i = 0; i < project.GetImageCount(); ++i)
            images.push_back(i);
    }
    GenerateControlPoints(project, sources, images, consensus, align, fineTune);
}

// Collects the run's state under a read lock, lets RunPipeline work on the member lists alone and
// hands them to WriteResults. Until that last call the project is merely read, so an exception on
// the way leaves it as it was.
void TacpGenerator::GenerateControlPoints(TorxProject& project, TorxSourceBitmapQuery& sources,
                                          const std::vector<int>& images, bool consensus, bool align, bool fineTune)
{
    TvkProgressLevelScope run(m_Progress, 1);
    if (images.size() < 2)
        throw TvkException(TranslateText(wxString::FromUTF8("将在最后二个图像生成方案的控制点")));
    m_ControlPoints.clear();
    m_Bitmaps.clear();
    m_Images.clear();
    m_LinkedToPrevious.clear();
    // Set up before the first bitmap is collected, so an exception from the loops below releases
    // what was gathered up to then.
    BitmapRelease release(m_Bitmaps);
    std::map<int, int> positionOf;
    {
        TvkProgressLevelScope collect(m_Progress, 1);
        TbqReadLocker read(&project);
        // Every source must be in memory: one that could not be read is named, with what
        // the user can do about it.
        for (int i = 0; i < project.GetImageCount(); ++i)
            if (sources.GetSourceBitmap(i).IsEmpty())
                throw TvkException(
                    wxString::Format(TranslateText(wxString::FromUTF8("未能加载源图像 %s。请替换或移除这个图像，然后再试。")),
                                     project.images[i]->fileName.Get()));
        for (std::size_t k = 0; k < images.size(); ++k)
        {
            const int i = images[k];
            if (!project.IsImageIndex(i))
                ThrowAssertionFailure("project.IsImageIndex(i)", __FILE__, __LINE__);
            positionOf[i] = static_cast<int>(k);
            m_Bitmaps.push_back(sources.GetSourceBitmap(i));
            TorxImage& image = *project.images[i];
            TvkWarpImageParams description;
            image.GetWarpParams(description);
            // Must come before the lens terms are zeroed below, or the given a, b and c would be
            // lost.
            if (k == 0)
                m_GivenDistortion = {description.lensA, description.lensB, description.lensC};
            // The run starts from a description without distortion, shift, shear or viewpoint
            // offset. With align, WriteResults stores these descriptions in the images, so the
            // project's former values do not survive there.
            description.lensA = description.lensB = description.lensC = 0;
            description.shiftD = description.shiftE = description.shearG = description.shearT = 0;
            description.viewpointOffsetX = description.viewpointOffsetZ = description.viewpointLogDistance = 0;
            description.viewpointYaw = description.viewpointPitch = 0;
            m_Images.push_back(description);
            // A link counts when the image's project predecessor is also its predecessor in the
            // selection: with images 0, 2, 3, image 3 may be linked to 2, but 2 is not linked to
            // 0. The test of k also guards images[k - 1].
            m_LinkedToPrevious.push_back(k > 0 && image.linkToPrevious && i == images[k - 1] + 1);
        }
    }
    // A pair with an end outside the selection is dropped. With images 4 and 7 chosen, the pair
    // (4, 7) becomes (0, 1).
    m_AllowedPairs.clear();
    for (const auto& [a, b] : m_ImagePairs)
        if (positionOf.count(a) && positionOf.count(b))
            m_AllowedPairs.insert({positionOf[a], positionOf[b]});
    run.StepTo(100);
    RunPipeline(consensus, align, fineTune);
    WriteResults(project, images, align);
}

void TacpGenerator::RunPipeline(bool consensus, bool align, bool fineTune)
{
    TvkProgressLevelScope pipeline(m_Progress, 1);
    pipeline.StepTo(80);
    FindControlPointsMain(consensus);
    // The test keeps 0 meaning no limit: passed on, a limit of 0 would cut each pair down to the
    // minimum. Limiting comes before Refine, so the refinement works on the points that remain.
    if (m_NumCPsPerProject > 0)
        LimitControlPointsPerProject(m_ControlPoints, m_NumCPsPerProject, m_MinCPsPerImagePair);
    if (align || fineTune)
        Refine(align, fineTune);
}

// The minimum outranks the limit: 10 pairs with a minimum of 4 and a limit of 20 may keep 40
// points. The surviving points come out in a new order.
void TacpGenerator::LimitControlPointsPerProject(std::vector<TvkOptimizerControlPoint>& points, int limit,
                                                 int minimum)
{
    if (limit < 0 || static_cast<int>(points.size()) < limit)
        return;
    std::vector<std::vector<TvkOptimizerControlPoint>> groups;
    std::map<std::pair<int, int>, std::size_t> groupOf;
    for (const TvkOptimizerControlPoint& point : points)
    {
        // Points from image 1 to 3 and from 3 to 1 fall into the same group.
        const std::pair<int, int> pair = std::minmax(point.m_Image1, point.m_Image2);
        const auto [entry, added] = groupOf.try_emplace(pair, groups.size());
        if (added)
            groups.emplace_back();
        groups[entry->second].push_back(point);
    }
    // An empty list with a limit of 0 gets this far and would make the quota divide by zero.
    if (groups.empty())
        return;
    // The drawn point leaves its group, so it cannot be drawn twice. The group must not be empty.
    const auto takeOne = [](std::vector<TvkOptimizerControlPoint>& group, std::vector<TvkOptimizerControlPoint>& to) {
        const int index = RandomInt(static_cast<int>(group.size()));
        to.push_back(group[index]);
        group.erase(group.begin() + index);
    };
    // With a limit of 100 and pairs of 50, 10 and 60 points the quota is 33. The first pass takes
    // 33, 10 and 33, and the loop after it draws the missing 24 from the two larger pairs.
    const int quota = std::max(minimum, limit / static_cast<int>(groups.size()));
    std::vector<TvkOptimizerControlPoint> result;
    // Points into groups, which must not grow or shrink from here on.
    std::vector<std::vector<TvkOptimizerControlPoint>*> unfinished;
    int total = 0;
    for (auto& group : groups)
    {
        const int take = std::min(quota, static_cast<int>(group.size()));
        for (int k = 0; k < take; ++k)
            takeOne(group, result);
        total += take;
        if (!group.empty())
            unfinished.push_back(&group);
    }
    while (total < limit && !unfinished.empty())
    {
        // Draws a pair first and then a point in it, so a pair's chance does not grow with the
        // number of points it has left.
        const int index = RandomInt(static_cast<int>(unfinished.size()));
        takeOne(*unfinished[index], result);
        ++total;
        if (unfinished[index]->empty())
            unfinished.erase(unfinished.begin() + index);
    }
    points = std::move(result);
}

void TacpGenerator::WriteResults(TorxProject& project, const std::vector<int>& images, bool align)
{
    TorxProject copy(false);
    copy = project;
    for (const TvkOptimizerControlPoint& point : m_ControlPoints)
    {
        const int first = images[point.m_Image1];
        const int second = images[point.m_Image2];
        // Compared with the growing copy, so new points are also checked against those added
        // before them; of two close ones the earlier stays.
        if (IsDuplicate(copy, first, second, point))
            continue;
        TorxControlPoint added;
        added.image1 = first;
        added.image2 = second;
        added.x1 = point.m_X1;
        added.y1 = point.m_Y1;
        added.x2 = point.m_X2;
        added.y2 = point.m_Y2;
        added.type = 0;
        added.active = true;
        added.morph = false;
        added.distance = align ? point.m_Distance : -1;
        copy.AddControlPoint(&added);
    }
    if (align)
    {
        for (std::size_t k = 0; k < images.size(); ++k)
        {
            TorxImage& image = *copy.images[images[k]];
            // m_Images runs parallel to images, so position k names the same image in both.
            image.SetFromWarpParams(m_Images[k]);
            image.ownLens = false;
            image.ownShift = false;
            image.ownShear = false;
        }
        const TorxLensParams& first = copy.images[0]->lens;
        copy.lens.hfov = first.hfov;
        copy.lens.a = first.a;
        copy.lens.b = first.b;
        copy.lens.c = first.c;
        copy.shift = TorxParamPair{};
        copy.shear = TorxParamPair{};
        // Comes last, once the images and the project-wide values are set.
        copy.SyncLinkedImageValues();
    }
    // The single write to the caller's project; a failure before it costs just the copy.
    project = copy;
}
