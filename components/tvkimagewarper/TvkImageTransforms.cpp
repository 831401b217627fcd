// The transforms of a set of pictures, prepared on first use.
#include "TvkImageTransforms.h"

#include "TvkPointMapping.h"

// Maps points between pictures, or to angles, through two transforms per picture that are built on
// first request and then reused. The slots are filled without a lock, so one thread at a time may
// use a set, and picture indices must lie within the span.
TvkImageTransforms::TvkImageTransforms(std::span<const TvkWarpImageParams> images)
    : m_Images(images), m_ToSphere(images.size()), m_ToPixel(images.size())
{
}

bool TvkImageTransforms::Map(int from, int to, double x, double y, double& toX, double& toY)
{
    return MapPixelBetween(ToSphere(from), ToPixel(to), x, y, toX, toY);
}

bool TvkImageTransforms::ToAngles(int image, double x, double y, double& longitude, double& latitude)
{
    return PixelToAngles(ToSphere(image), x, y, longitude, latitude);
}

const TvkPixelToSphere<double>& TvkImageTransforms::ToSphere(int image)
{
    std::optional<TvkPixelToSphere<double>>& transform = m_ToSphere[image];
    if (!transform)
        transform.emplace(m_Images[image]);
    // The slot vectors keep their size and a filled slot is not rebuilt, so callers may hold the
    // reference while the set lives.
    return *transform;
}

const TvkSphereToPixel<double>& TvkImageTransforms::ToPixel(int image)
{
    std::optional<TvkSphereToPixel<double>>& transform = m_ToPixel[image];
    if (!transform)
        transform.emplace(m_Images[image]);
    return *transform;
}
