// The warp stage of a stitch: every stitched source warped into its layer of the panorama on
// a pool of workers, each layer handed to its exposure group's blender at once.
#pragma once

#include "TbqSmartPointer.h"
#include "TbqStitcherSettings.h"
#include "TvkICCProfile.h"
#include "TvkIncrementalBlender.h"
#include "TvkMemBitmap.h"
#include "TvkPhotometricTransform.h"
#include "TvkRect.h"
#include "TvkWarpImageParams.h"

#include <vector>

class TorxProject;
class TorxSourceBitmapQuery;
class TvkMultiLevelProgress;

// Warps the project images stitchedImages (one job each; every per-image vector below is
// indexed like it) into layers the size of imageRects, in workingTypes, and adds each layer
// with its weight to blenders[i] when that is not empty. makeHdrLayers asks for float layers
// multiplied by exposureFactors; keepLayers keeps the LDR layers (else they come back empty).
// The Panorama Tools route runs the jobs one after the other on the calling thread, the own
// route on threadCount workers (-1: one per processor). colourProfile becomes the profile of
// the sources when all that carry one carry the same, else it is empty. Reads the project
// under its read lock before the workers start; throws the first job's failure. True when
// some layer shows its image in the panorama.
bool StitchLayers(TvkMultiLevelProgress* progress, TorxProject& project, const std::vector<int>& stitchedImages,
                  bool keepLayers, bool makeHdrLayers, bool warpThroughPanoTools, bool fastTransform,
                  const std::vector<TvkRect>& imageRects, const std::vector<bool>& floatFlags,
                  const std::vector<TvkPixelDataType>& workingTypes,
                  const std::vector<TbqSmartPointer<TvkIncrementalBlender>>& blenders,
                  const std::vector<double>& blendWeights, TorxSourceBitmapQuery* bitmapCollection,
                  const TbqPanoramaToolsWarpOptions& panoToolsOptions, int threadCount,
                  const std::vector<float>& exposureFactors,
                  const std::vector<TvkPhotometricTransform>& photometricTransforms, bool honorExifOrientation,
                  std::vector<TvkMemBitmap>& ldrLayers, std::vector<TvkMemBitmap>& hdrLayers,
                  TvkICCProfile& colourProfile);

// How many source pixels one panorama pixel spans where the image lands: the panorama's
// projection scale over the image's; for a rectilinear panorama the mean of its horizontal
// and vertical scales at the point where the image centre lands, 0 when that point has no
// place in the panorama.
double GetSourcePixelsPerOutputPixel(const TvkWarpImageParams& image, const TvkWarpImageParams& panorama);
