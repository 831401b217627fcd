// The part of the sphere a project's images cover: yaw and pitch limits, the field of view
// that fits them, centring, and each image's rectangle in the output panorama.
#include "TorxProject.h"
#include "TorxProjectionTable.h"

#include "TvkException.h"
#include "TvkFieldOfView.h"
#include "TvkPointMapping.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
struct YawInterval
{
    double low;
    double high;
};

// Into [-180, 180).
double NormalizeYaw(double yaw)
{
    double y = std::fmod(yaw + 180.0, 360.0) - 180.0;
    if (y < -180.0)
        y += 360.0;
    return y;
}

// Overlapping intervals joined; the result is sorted by lower end. Joining pair by pair until
// nothing joins ends in the same set, since overlap chains are joined either way.
std::vector<YawInterval> MergeIntervals(std::vector<YawInterval> intervals)
{
    std::sort(intervals.begin(), intervals.end(),
              [](const YawInterval& a, const YawInterval& b) { return a.low < b.low; });
    std::vector<YawInterval> merged;
    for (const YawInterval& interval : intervals)
    {
        if (!merged.empty() && interval.low <= merged.back().high)
            merged.back().high = std::max(merged.back().high, interval.high);
        else
            merged.push_back(interval);
    }
    return merged;
}

// The covered yaw range runs from the end of the widest empty gap round to its start.
void YawLimitsFromIntervals(const std::vector<YawInterval>& merged, double& yawMin, double& yawMax)
{
    yawMin = -180.0;
    yawMax = 180.0;
    double widest = -1.0;
    for (size_t i = 0; i + 1 < merged.size(); ++i)
    {
        const double gapStart = merged[i].high;
        const double gapEnd = merged[i + 1].low;
        if (gapStart < 180.0 && gapEnd > -180.0 && gapEnd - gapStart > widest)
        {
            widest = gapEnd - gapStart;
            yawMin = gapEnd;
            yawMax = gapStart + 360.0;
        }
    }
    // Whole turns until the middle lies in (-180, 180].
    while ((yawMin + yawMax) / 2 > 180.0)
    {
        yawMin -= 360.0;
        yawMax -= 360.0;
    }
    while ((yawMin + yawMax) / 2 <= -180.0)
    {
        yawMin += 360.0;
        yawMax += 360.0;
    }
}

// The largest usable field of view of the projection in one direction.
double UsableFov(TvkWarpProjection code, bool vertical)
{
    double maximum = 0;
    bool maximumAllowed = false;
    double usable = 0;
    double resetValue = 0;
    GetFovLimits(code, vertical, maximum, maximumAllowed, usable, resetValue);
    return usable;
}
}

double TorxImage::GetVerticalFov()
{
    const TvkRect rect = crop.GetPixelRect(lens.lensType == 2, width, height);
    return HfovToVfov(ToWarperLensType(lens.lensType), lens.hfov, rect.width, rect.height, 0, 0);
}

void TorxProject::GetPanoramaBounds(double& yawMin, double& yawMax, double& pitchMin, double& pitchMax)
{
    TbqReadLocker read(this);
    std::vector<YawInterval> intervals;
    pitchMin = pitchMax = 0.0;
    bool anyImage = false;
    for (const std::unique_ptr<TorxImage>& image : images)
    {
        const double hfov = image->lens.hfov;
        const double vfov = image->GetVerticalFov();
        // A value that is not finite has no extent; NaN would also break the sort below.
        if (!(hfov > 0) || !std::isfinite(hfov) || !std::isfinite(vfov) || !std::isfinite(image->yaw) ||
            !std::isfinite(image->pitch) || !std::isfinite(image->roll))
            continue;
        // An image standing on its side shows its vertical field of view across the yaw.
        const bool onItsSide = std::abs(std::sin(image->roll * std::numbers::pi / 180.0)) > 0.7;
        const double horizontal = (onItsSide ? vfov : hfov) / 2;
        const double vertical = (onItsSide ? hfov : vfov) / 2;
        const double y = NormalizeYaw(image->yaw);
        for (double shift : {0.0, -360.0, 360.0})
            intervals.push_back({y - horizontal + shift, y + horizontal + shift});
        const double low = image->pitch - vertical;
        const double high = image->pitch + vertical;
        pitchMin = anyImage ? std::min(pitchMin, low) : low;
        pitchMax = anyImage ? std::max(pitchMax, high) : high;
        anyImage = true;
    }
    const std::vector<YawInterval> merged = MergeIntervals(std::move(intervals));
    if (merged.size() < 2)
    {
        yawMin = -180.0;
        yawMax = 180.0;
    }
    else
        YawLimitsFromIntervals(merged, yawMin, yawMax);
    pitchMin = std::max(pitchMin, -90.0);
    pitchMax = std::min(pitchMax, 90.0);
}

bool TorxProject::FitFieldOfView(bool horizontal, bool vertical)
{
    TbqUpdateLocker update(this);
    if (images.empty())
        return false;
    double yawMin, yawMax, pitchMin, pitchMax;
    GetPanoramaBounds(yawMin, yawMax, pitchMin, pitchMax);
    double halfWidth = std::max(-yawMin, yawMax);
    double halfHeight = std::max(-pitchMin, pitchMax);
    // Nearly all the way round is taken as all the way round.
    if (halfWidth > 170.0)
        halfWidth = 180.0;
    if (halfHeight > 85.0)
        halfHeight = 90.0;
    const TvkWarpProjection code = ToWarperProjection(outputSettings.projection);
    const double width = std::min(2 * halfWidth, UsableFov(code, false));
    const double height = std::min(2 * halfHeight, UsableFov(code, true));
    bool changed = false;
    if (horizontal && width > 0)
        changed |= SetDouble(&outputSettings.hfov, width);
    if (vertical && height > 0)
        changed |= SetDouble(&outputSettings.vfov, height);
    return changed;
}

void TorxProject::CenterPanorama(bool horizontal, bool vertical)
{
    TbqUpdateLocker update(this);
    if (images.empty())
        return;
    double yawMin, yawMax, pitchMin, pitchMax;
    GetPanoramaBounds(yawMin, yawMax, pitchMin, pitchMax);
    const double yawCentre = horizontal ? (yawMin + yawMax) / 2 : 0.0;
    const double pitchCentre = vertical ? (pitchMin + pitchMax) / 2 : 0.0;
    if (yawCentre != 0 || pitchCentre != 0)
        RotateAllImages(yawCentre, pitchCentre, 0.0);
}

void TorxProject::GetImageBounds(const std::vector<int>& indices, std::vector<TvkRect>& rects)
{
    TbqReadLocker read(this);
    TvkWarpImageParams panorama;
    GetPanoramaGeometry(panorama, false);
    for (int index : indices)
    {
        TVK_ASSERT(index >= 0 && index < static_cast<int>(images.size()));
        TvkWarpImageParams image;
        images[index]->GetWarpParams(image);
        rects.push_back(GetImageBoundsInPanorama(image, panorama));
    }
}
