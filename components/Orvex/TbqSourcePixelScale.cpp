/*
 * Divides the panorama's projection scale by the image's, measuring a rectilinear panorama where
 * the image centre lands, since its scale changes away from the axis.
 */
#include "TbqSourcePixelScale.h"

#include "TvkFieldOfView.h"
#include "TvkPointMapping.h"

#include <cmath>

double GetSourcePixelsPerOutputPixel(const TvkWarpImageParams& image, const TvkWarpImageParams& panorama)
{
    const double imageScale =
        ProjectionScale(image.projection, image.hfov, image.cropRight - image.cropLeft, image.compression1);
    // Zero would otherwise become the divisor below.
    if (imageScale == 0)
        return 0;
    const double panoramaWidth = panorama.cropRight - panorama.cropLeft;
    if (panorama.projection != vkwpRectilinear)
        return ProjectionScale(panorama.projection, panorama.hfov, panoramaWidth, panorama.compression1) / imageScale;
    double longitude = 0, latitude = 0;
    if (!PixelToAngles(image, (image.cropLeft + image.cropRight) / 2, (image.cropTop + image.cropBottom) / 2, longitude,
                       latitude))
        return 0;
    // The angle between the viewing axis and the image centre: latitude 0 and longitude 30 degrees
    // give 30, while 30 and 30 give acos(0.75), about 41.4.
    const double offAxis = std::acos(std::cos(latitude) * std::cos(longitude));
    const double horizontal = ProjectionScale(vkwpRectilinear, panorama.hfov, panoramaWidth, 0, offAxis);
    const double vertical = ProjectionScaleVertical(vkwpRectilinear, panorama.hfov, panoramaWidth, 0, offAxis);
    return (horizontal + vertical) / 2 / imageScale;
}
