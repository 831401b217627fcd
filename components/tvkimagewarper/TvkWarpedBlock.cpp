/*
 * Works backwards from the output: each block pixel goes through its direction in the view picture
 * to a position in the source, then coverage is written into the block, and last the bilinear job
 * renders colour from the source.
 */
#include "TvkWarpedBlock.h"

#include "TvkBilinearWarp.h"
#include "TvkPanoramaWarper.h"
#include "TvkPixelSphereTransforms.h"

TvkMemBitmap RenderWarpedBlock(const TvkMemBitmap& source, const TvkWarpImageParams& sourceImage,
                               const TvkWarpImageParams& viewImage, int left, int top, int side, int gridStep)
{
    TvkMemBitmap block;
    block.SetSizeAndFormat(side, side, pf32bit, false);
    const TvkPixelToSphere<float> toSphere(viewImage);
    const TvkSphereToPixel<float> toSource(sourceImage);
    TvkPanoramaWarper warper;
    warper.SetSize(side, side);
    // Must come first: the coverage and row calls below work from these coordinates.
    warper.ComputeSourceCoordinates(nullptr, toSphere, toSource, gridStep, left, top);
    warper.WriteCoverage(nullptr, sourceImage, block, TvkRect{0, 0, side, side}, 0, 0);
    TvkBilinearWarp warp(source, block, 1.0f);
    warper.RenderRows(nullptr, 0, 0, side, side, 0, 0, true, warp.Job());
    return block;
}
