// The Laplacian pyramid of one bitmap and the level operations that reduce and expand whole
// bitmaps by pyramid levels, aware of full-turn wrap, mirrored poles and latitude stretch.
#pragma once

#include "TvkMemBitmap.h"
#include "TvkPyramidProjectionParams.h"

#include <cstdint>
#include <vector>

class TvkMultiLevelProgress;

// Where a level bitmap's first pixel lies in its level's pixel grid.
struct TvkPyramidOrigin
{
    int x = 0;
    int y = 0;

    bool operator==(const TvkPyramidOrigin&) const = default;
};

// What TvkGaussianPyramid::Build makes of a bitmap.
struct TvkPyramidBuildArguments
{
    TvkMultiLevelProgress* progress = nullptr;
    TvkMemBitmap bitmap;
    int originX = 0;
    int originY = 0;
    TvkPixelDataType dataType = vkpf32BitFloat;
    // 0 or less: as many levels as keep the smaller side of the coarsest one at 8 or more.
    int numLevels = 0;
    bool keepGaussians = false;
    bool makeBands = true;
    TvkPyramidProjectionParams params;
};

// Every level step refuses a level of no pixels (the source of a reduce, the rectangle of an
// expand, the minuend of a difference) with "位图尺寸不能为零!" or "位图尺寸不能为负数!".
class TvkGaussianPyramid
{
public:
    TvkGaussianPyramid() = default;
    ~TvkGaussianPyramid() { Clear(); }

    // The bands of levels 0 .. n-1, finest first, then the residual level n.
    std::vector<TvkMemBitmap> Laplacians;
    // The reduced levels 1 .. n, kept only on request.
    std::vector<TvkMemBitmap> Gaussians;
    // The origin of level k's bitmaps, k = 0 .. n.
    std::vector<TvkPyramidOrigin> Origins;
    // Extra halvings folded into the first step: the finest band then spans them all.
    int LevelOffset = 0;

    // Empties the three lists; LevelOffset stays.
    void Clear();
    void Build(const TvkPyramidBuildArguments& arguments);
    // Rebuilds level 0 into destination in its own data type; "Pyramid 未构造" with fewer than
    // two levels. With release every level is let go as soon as it has been used. Each level's
    // rows are split over up to threads workers, with the same result as one.
    void Collapse(TvkMultiLevelProgress* progress, TvkMemBitmap& destination, const TvkPyramidProjectionParams* params,
                  bool release, int threads = 1);

    // One reduce step of source (at sourceOrigin, level record params) into destination; with
    // a band, band receives source minus the expanded result at the source's size. keepFormat
    // keeps the pixel format the outputs have on entry, else they take the source's. Without a
    // band the rows of untiled bitmaps split over up to threads workers, the result the same as
    // one's.
    static void ReduceBitmap(TvkMemBitmap& source, TvkMemBitmap& destination, TvkMemBitmap* band, bool keepFormat,
                             TvkMultiLevelProgress* progress, TvkPyramidOrigin sourceOrigin,
                             TvkPyramidOrigin& destinationOrigin, const TvkPyramidProjectionParams& params,
                             int threads = 1);
    // One expand step of the coarse source into the width x height rectangle of the finer level
    // at destinationOrigin (record params of that level), adding band when given; its rows split
    // over up to threads workers, the result the same as one's.
    static void ExpandBitmap(TvkMemBitmap& source, TvkMemBitmap& destination, const TvkMemBitmap* band,
                             bool keepFormat, TvkPyramidOrigin sourceOrigin, TvkPyramidOrigin destinationOrigin,
                             int width, int height, const TvkPyramidProjectionParams& params,
                             TvkMultiLevelProgress* progress, int threads = 1);
    // One expand step of the coarse source into the rectangle of minuend (at destinationOrigin,
    // record params), subtracted from minuend into destination, which keeps its pixel format:
    // the bytes of an ExpandBitmap into minuend's data type followed by the undithered band
    // difference of minuend and that, without the level between them. Rows as ExpandBitmap's.
    static void SubtractExpandedBitmap(TvkMemBitmap& source, TvkMemBitmap& minuend, TvkMemBitmap& destination,
                                       TvkPyramidOrigin sourceOrigin, TvkPyramidOrigin destinationOrigin,
                                       const TvkPyramidProjectionParams& params, TvkMultiLevelProgress* progress,
                                       int threads = 1);
    // Row-wise band difference (source1 - source2) or sum (band source1 onto source2) of two
    // equal-size bitmaps into destination, which keeps its pixel format; rows as ExpandBitmap's.
    static void AddOrSubtractBitmap(TvkMemBitmap& source1, TvkMemBitmap& source2, TvkMemBitmap& destination,
                                    bool subtract, bool dither, TvkMultiLevelProgress* progress, int threads = 1);
    // Every pass of more than one level splits its rows over up to threads workers as the
    // single steps do.
    static void ReduceBitmapMultipleLevels(int numlevels, TvkMemBitmap& source, TvkMemBitmap& destination,
                                           TvkMemBitmap* band, bool keepFormat, TvkMultiLevelProgress* progress,
                                           TvkPyramidOrigin sourceOrigin, TvkPyramidOrigin& destinationOrigin,
                                           const TvkPyramidProjectionParams& params, int threads = 1);
    // With numlevels above 1 sourceOrigin is not used: the chain of rectangles from the
    // destination gives the coarse one.
    static void ExpandBitmapMultipleLevels(int numlevels, TvkMemBitmap& source, TvkMemBitmap& destination,
                                           TvkMemBitmap* band, bool keepFormat, TvkPyramidOrigin sourceOrigin,
                                           TvkPyramidOrigin destinationOrigin, int width, int height,
                                           const TvkPyramidProjectionParams& params, TvkMultiLevelProgress* progress,
                                           int threads = 1);
};

// The rectangle of the next coarser level that a reduce of (x, y, width, height) reaches.
void ReducePyramidRect(int& x, int& y, int& width, int& height, const TvkPyramidProjectionParams& params);
