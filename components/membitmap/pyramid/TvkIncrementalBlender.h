// Blends warped layers into one panorama, one layer at a time: every layer is decomposed into
// Laplacian levels while it is added and merged into a panorama pyramid at once, the strongest
// weight winning on every level but the coarsest, which averages.
#pragma once

#include "TvkGaussianPyramid.h"

#include <cstdint>
#include <mutex>
#include <vector>

// Keeps layers in one order on every level while they are added from several threads: a
// layer takes its turn at a level before touching it and passes it when done, so a layer
// decomposes its next level while the one before it still merges there. Turns are numbered
// by level; a level 0 that decides by weights held lower has a second turn for its colours,
// numbered one past the coarsest level.
class TvkLevelTurns
{
public:
    virtual ~TvkLevelTurns() = default;
    virtual void Take(int turn) = 0;
    virtual void Pass(int turn) = 0;
};

class TvkIncrementalBlender
{
public:
    TvkIncrementalBlender() = default;
    TvkIncrementalBlender(const TvkIncrementalBlender&) = delete;
    TvkIncrementalBlender& operator=(const TvkIncrementalBlender&) = delete;
    ~TvkIncrementalBlender() { Clear(); }

    // Stores the settings; "已初始化" while levels exist, and a panorama of no pixels is refused
    // ("位图尺寸不能为零!", "位图尺寸不能为负数!"). flag and value are not used. With a
    // level offset k, level 0 holds the k + 1 finest bands at full resolution and decides by
    // weights held k levels lower. logDomain blends the logarithms of the colours.
    void Setup(int numLevels, int levelOffset, TvkPixelDataType dataType, int width, int height, bool noClear,
               bool flag, const TvkPyramidProjectionParams& params, int value, bool topStrongestWins, bool logDomain);
    // Blends one layer placed with its top-left pixel at (x, y) of level 0; mask is its 1-channel
    // float weight of the same size. consume lets the blender change and release the caller's
    // bitmap and mask. May run on several threads at once for different layers: where two
    // layers of different places tie in weight, a key from the place decides. The averaged
    // coarsest level and the finest levels' transitions still follow the order in which layers
    // arrive, so a caller wanting a reproducible result adds them in a fixed order, or passes
    // turns that keep that order level by level. The rows of each pass split over up to threads
    // workers, the result the same as one's.
    void AddBitmap(TvkMultiLevelProgress* progress, TvkMemBitmap& bitmap, TvkMemBitmap& mask, bool consume, int x,
                   int y, double weightFactor, const TvkPyramidProjectionParams& params,
                   TvkLevelTurns* turns = nullptr, int threads = 1);
    // Collapses the levels into destination, which keeps its pixel format and takes the size
    // of level 0; freeLevels releases each level once used; the levels' rows are split over up
    // to threads workers.
    void GetResult(TvkMultiLevelProgress* progress, TvkMemBitmap& destination, bool freeLevels, int threads = 1);
    // Releases the weights; no layer may follow until Clear.
    void FreeWorkBitmaps();
    // Releases weights and levels; Setup may follow.
    void Clear();

    const TvkGaussianPyramid& GetPyramid() const { return m_Pyramid; }
    const std::vector<TvkMemBitmap>& GetWeightLevels() const { return m_WeightLevels; }
    // Tiles of tileWidth columns, wider when a row would have more than 100 of them.
    static int LevelTileWidth(int width, int tileWidth);

private:
    void AllocateLevels();
    void MergeFinestThroughTransition(TvkMultiLevelProgress* progress, TvkMemBitmap& band, TvkMemBitmap& mask,
                                      TvkPyramidOrigin layerOrigin, TvkPyramidOrigin levelPosition, int steps,
                                      float weightFactor, const TvkPyramidProjectionParams& params,
                                      std::uint32_t tieKey, TvkLevelTurns* turns, int threads);
    // The turn of level 0's colours when its weights are decided lower.
    int ColourTurn() const { return m_NumLevels + 1; }

    TvkGaussianPyramid m_Pyramid;
    std::vector<TvkMemBitmap> m_WeightLevels;
    int m_NumLevels = -1;
    TvkPixelDataType m_DataType = vkpf8BitInt;
    int m_Width = 0;
    int m_Height = 0;
    bool m_NoClear = false;
    int m_TileWidth = 1000;
    std::recursive_mutex m_Lock;
    TvkPyramidProjectionParams m_BlendedProjectionParams;
    int m_LevelOffset = 0;
    bool m_TopStrongestWins = false;
    TvkPyramidOrigin m_Level0WeightOrigin;
    bool m_LogDomain = false;
};

// Colours of a float bitmap to natural logarithms (values up to 1e-15 counting as 1e-15) or
// back (results below 1.1e-15 giving 0), into target, which may share the source's pixels.
void ConvertLogDomain(TvkMultiLevelProgress* progress, TvkMemBitmap& source, TvkMemBitmap& target, bool toLog);
