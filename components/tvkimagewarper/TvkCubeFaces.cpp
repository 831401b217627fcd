// Cube faces of a panorama: their size, their grid of tiles and their rendering through the warper.
#include "TvkFieldOfView.h"
#include "TvkException.h"
#include "TvkInterpolator.h"
#include "TvkMemBitmap.h"
#include "TvkQTVRConverter.h"
#include "TvkRectPyramid.h"
#include "TvkWarpDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// Yaw, pitch and roll in degrees of each 90-degree face.
const double kFaceAngles[6][3] = {{0, 0, 0}, {90, 0, 0}, {180, 0, 0}, {-90, 0, 0}, {0, 90, 0}, {0, -90, 0}};
}

double GetCubeFaceSize(TvkWarpProjection projection, double hfov, double panoramaWidth)
{
    const double scale = ProjectionScale(projection, hfov, panoramaWidth, 0, 0);
    return std::max(1.0, 2.0 * std::tan(M_PI / 4) / scale);
}

void CubeTileGrid(int faceSize, int& tileSize, int& tilesPerSide, int& adjustedFaceSize)
{
    // In double and 64 bits: the extreme ints would wrap, and the rounded-up grid of the
    // largest sizes does not fit an int (no face that large can exist).
    const double span = static_cast<double>(faceSize) - 1;
    tilesPerSide = std::max(1, static_cast<int>(span / 299.0 + 0.5));
    tileSize = std::max(2, static_cast<int>(span / tilesPerSide + 0.5) + 1);
    const std::int64_t adjusted = std::int64_t{tileSize - 1} * tilesPerSide + 1;
    TVK_ASSERT(adjusted <= std::numeric_limits<int>::max());
    adjustedFaceSize = static_cast<int>(adjusted);
}

void RenderCubeFace(TvkMultiLevelProgress* progress, TvkMemBitmap& panorama, TvkMemBitmap& face, int faceIndex,
                    TvkWarpProjection projection, double hfov, int faceSize)
{
    // The face's angles come from a table of six.
    TVK_ASSERT(faceIndex >= 0 && faceIndex < 6);
    const double naturalSize = GetCubeFaceSize(projection, hfov, panorama.GetWidth());
    TvkWarpImageParams source;
    source.width = panorama.GetWidth();
    source.height = panorama.GetHeight();
    source.projection = projection;
    source.hfov = hfov;
    source.ResetCrop();
    TvkWarpImageParams destination;
    destination.width = faceSize;
    destination.height = faceSize;
    destination.ResetCrop();
    destination.projection = vkwpRectilinear;
    destination.hfov = 90;
    destination.yaw = kFaceAngles[faceIndex][0];
    destination.pitch = kFaceAngles[faceIndex][1];
    destination.roll = kFaceAngles[faceIndex][2];
    // Negative lobes of the kernel would ring below zero in float panoramas.
    TvkInterpolator interpolator;
    interpolator.SetKind(vkipBicubicNormal, panorama.GetPixelFormat().DataType() == vkpf32BitFloat);
    face.SetSize(faceSize, faceSize);
    TvkRectPyramid pyramid;
    pyramid.SetBaseLevel(panorama);
    TvkWarpJob job;
    job.sourcePyramid = &pyramid;
    job.destination = face;
    job.interpolator = &interpolator;
    // A face smaller than the panorama's own scale gathers from a wider footprint.
    job.samplingRadius = faceSize < naturalSize ? static_cast<float>(2.0 * naturalSize / faceSize) : 2.0f;
    WarpImage(progress, destination, source, faceIndex < 4 ? 8 : 1, job);
}
