// The double-precision transforms of the pictures of one pass over many points, each
// prepared the first time a point needs it: the points of an image pair then share the
// preparation (trigonometry, lens limits) instead of paying it per point.
#pragma once

#include "TvkPixelSphereTransforms.h"

#include <optional>
#include <span>
#include <vector>

class TvkImageTransforms
{
public:
    // The descriptions must stay unchanged while the set lives: a transform prepared from
    // them is never prepared again.
    explicit TvkImageTransforms(std::span<const TvkWarpImageParams> images);

    // As MapPoint from image from to image to.
    bool Map(int from, int to, double x, double y, double& toX, double& toY);
    // As PixelToAngles of the image.
    bool ToAngles(int image, double x, double y, double& longitude, double& latitude);
    // For mappings to a picture outside the set.
    const TvkPixelToSphere<double>& ToSphere(int image);

private:
    const TvkSphereToPixel<double>& ToPixel(int image);

    std::span<const TvkWarpImageParams> m_Images;
    std::vector<std::optional<TvkPixelToSphere<double>>> m_ToSphere;
    std::vector<std::optional<TvkSphereToPixel<double>>> m_ToPixel;
};
