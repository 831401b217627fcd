// One job of the warp stage: a source image loaded, warped into its rectangle of the
// panorama, handed to its blender, and turned into the layers later stages write.
#pragma once

#include "TbqSmartPointer.h"
#include "TbqStitcherSettings.h"
#include "TvkICCProfile.h"
#include "TvkMemBitmap.h"
#include "TvkPhotometricTransform.h"
#include "TvkPyramidProjectionParams.h"
#include "TvkRect.h"
#include "TvkWarpImageParams.h"

class TorxSourceBitmapQuery;
class TvkIncrementalBlender;
class TvkLevelTurns;
class TvkMultiLevelProgress;

// Everything one job reads; the pool fills one per job from its shared context.
struct TbqStitchLayerJob
{
    int imageIndex = 0;
    bool warpThroughPanoTools = false;
    bool fastTransform = false;
    bool keepLayers = false;
    bool makeHdrLayers = false;
    bool honorExifOrientation = true;
    float exposureFactor = 1.0f;
    double blendWeight = 1.0;
    // Where the layer lies in the panorama.
    TvkRect rect;
    TvkPixelDataType workingType = vkpf8BitInt;
    // The data type the project recorded for the source file.
    TvkPixelDataType sourceType = vkpf8BitInt;
    bool linear = false;
    bool worksInFloat = false;
    // At the size the project recorded; rescaled to the loaded source.
    TvkWarpImageParams image;
    wxString fileName;
    TvkWarpImageParams panorama;
    int interpolatorKind = 0;
    TbqPanoramaToolsWarpOptions panoToolsOptions;
    TvkPhotometricTransform photometric;
    // Null without the own blender.
    TvkIncrementalBlender* blender = nullptr;
    // May be null.
    TorxSourceBitmapQuery* bitmapCollection = nullptr;
    // Taken at each level of the blender before the layer is merged there and passed after;
    // null: no order is kept.
    TvkLevelTurns* blendTurn = nullptr;
    // Workers over which the blender splits the rows of each pass of the layer.
    int blendThreads = 1;
    // Shared row-band workers that may render strips of the warp beside the job's thread:
    // the cores no other job's warp keeps busy.
    int warpHelpers = 0;
};

// Fills ldrLayer (rect-sized, 4 channels of the working type; emptied again unless the job
// keeps layers), hdrLayer (with makeHdrLayers) and profile (the source's colour profile, when it
// has one). An empty rectangle gives an empty layer and nothing else. True when some pixel of
// the layer shows the image.
bool StitchLayer(TvkMultiLevelProgress* progress, const TbqStitchLayerJob& job, TvkMemBitmap& ldrLayer,
                 TvkMemBitmap& hdrLayer, TbqSmartPointer<TvkICCProfile>& profile);

// The wrap information a layer at rect of the panorama blends with: the panorama's own, its
// pole flags kept only where the layer touches that pole's row, its rows counted from the
// top of the panorama's projection frame.
TvkPyramidProjectionParams GetLayerWrapInfo(const TvkWarpImageParams& panorama, const TvkRect& rect);

// Distance of every source pixel to the nearest pixel it must not blend over, into mask
// (pfFloat, the source's size); a circular fisheye's circle sits at the crop centre moved by
// the lens shift. image describes the source at its own size.
void CreateBlendMask(TvkMultiLevelProgress* progress, TvkMemBitmap& source, const TvkWarpImageParams& image,
                     TvkMemBitmap& mask);

// The panorama description narrowed to rect: its pixel (0, 0) is the panorama's (rect.x,
// rect.y), its size reaches to the rectangle's far edges.
TvkWarpImageParams GetSubPanorama(TvkWarpImageParams panorama, const TvkRect& rect);
