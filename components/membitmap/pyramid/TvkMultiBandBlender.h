// Multi-resolution blending of equal-size images: each level of the result is the weighted
// average of that level of every plane, and the levels are collapsed into one image.
#pragma once

#include "TvkGaussianPyramid.h"

#include <memory>
#include <vector>

class TvkMultiLevelProgress;
struct TvkBlendPoolTask;

// One input of the blend: an image with its weights and their pyramids.
struct TvkBlendPlane
{
    TvkBlendPlane() = default;
    TvkBlendPlane(const TvkBlendPlane&) = delete;
    TvkBlendPlane& operator=(const TvkBlendPlane&) = delete;

    // 3 or 4 channels (colour plus alpha); not owned by the plane.
    TvkMemBitmap* image = nullptr;
    // One float channel of the image's size, made by ComputeWeights when null. It belongs to
    // the plane's user, who frees it with DeletePlaneBitmaps: destroying the plane does not.
    TvkMemBitmap* weights = nullptr;
    int xOffset = 0;
    int yOffset = 0;
    // The image's bands, the reduced residual last.
    TvkGaussianPyramid pyramid;
    // Only the reduced levels 1 .. n of the weights; level 0 is the weights bitmap itself.
    TvkGaussianPyramid weightPyramid;
    TvkPyramidProjectionParams params;
};

// One input of AddWeighted: an image, its one-channel mask of the same size, and where the
// image's top-left pixel lies in the destination.
struct TvkBlendEntry
{
    TvkMemBitmap* image = nullptr;
    TvkMemBitmap* mask = nullptr;
    int xOffset = 0;
    int yOffset = 0;
};

class TvkMultiBandBlender
{
public:
    TvkMultiBandBlender() = default;
    TvkMultiBandBlender(const TvkMultiBandBlender&) = delete;
    TvkMultiBandBlender& operator=(const TvkMultiBandBlender&) = delete;

    // Clients append planes directly.
    std::vector<std::unique_ptr<TvkBlendPlane>> planes;
    // Workers of the pyramid builds; 0 or less means one per processor.
    int threadCount = -1;

    // Drops every plane record; their bitmaps stay.
    void Clear() { planes.clear(); }
    // For every plane, deletes and nulls the image (when images) and the weights (when weights).
    // Images are deleted only for callers that handed them over.
    void DeletePlaneBitmaps(bool images, bool weights);

    // Planes [first, end) (negative first: 0; negative end: all) get the well-exposedness of
    // their channel sum as weights, on one worker per processor.
    void ComputeWeights(TvkMultiLevelProgress* progress, int first, int end, bool hintA, bool hintB, float mean,
                        float width);
    // levelCount 0 or less: automatic. The hints change no pixel.
    void BuildImagePyramids(TvkMultiLevelProgress* progress, int first, int end, int imageLevelType, int levelCount,
                            bool hintA, bool hintB);
    void BuildWeightPyramids(TvkMultiLevelProgress* progress, int first, int end, int levelCount, bool hintA,
                             bool hintB);
    void BuildPyramids(TvkMultiLevelProgress* progress, int first, int end, int imageLevelType, int levelCount,
                       bool hintA, bool hintB);

    // Blends the planes into destination, which has their size on entry and gives the result
    // its channel count (3 or 4) and data type. The coarsest level always averages; the finer
    // ones take the strongest weight when maxMode is set.
    void Blend(TvkMultiLevelProgress* progress, TvkMemBitmap& destination, const TvkPyramidProjectionParams& params,
               bool maxMode, float minimumWeight);

    // Combines the entries into destination, which keeps its size and format: per pixel the
    // entry with the largest weight x alpha (maxMode) or the weighted average. Every check
    // runs before a pixel is written.
    static void AddWeighted(TvkMultiLevelProgress* progress, TvkMemBitmap& destination,
                            const std::vector<TvkBlendEntry>& entries, bool maxMode, float minimumWeight);
    // weights becomes one float channel of the image's size holding the normal density of the
    // image's channel sum around 3 x mean with sigma 3 x width (at least 0.001), at least 1e-10.
    static void ComputeWeightMap(TvkMultiLevelProgress* progress, TvkMemBitmap& image, TvkMemBitmap& weights,
                                 float mean, float width);

private:
    // Runs the pool over the current planes with that many workers.
    void RunPool(TvkMultiLevelProgress* progress, const TvkBlendPoolTask& task, int workers);
};
