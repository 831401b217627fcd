// The source pyramid of a warp: a bitmap at successively halved resolutions, built on demand.
#pragma once

#include "TvkMemBitmap.h"

#include <vector>

class TvkMultiLevelProgress;

// Level 0 shares the caller's source bitmap; level k + 1 has ((w - 1) / 2 + 1) x ((h - 1) / 2 + 1)
// pixels of level k's w x h, each the alpha-weighted average of a 2 x 2 block. Levels are
// only added, never rebuilt for the same base; one thread builds them while nobody reads.
class TvkRectPyramid
{
public:
    TvkRectPyramid() = default;
    // Shares the level data of other.
    TvkRectPyramid(const TvkRectPyramid& other) { Assign(other); }
    TvkRectPyramid& operator=(const TvkRectPyramid& other)
    {
        Assign(other);
        return *this;
    }

    void Assign(const TvkRectPyramid& other);
    // Drops every level and makes a handle sharing bitmap's pixels the new level 0.
    void SetBaseLevel(const TvkMemBitmap& bitmap);
    int NumLevels() const { return static_cast<int>(m_Levels.size()); }
    // Level k, 0 <= k < NumLevels(); stays valid until the level list next changes.
    TvkMemBitmap& GetLevel(int k) { return *m_LevelPointers[k]; }
    TvkMemBitmap* const* GetLevels() const { return m_LevelPointers.data(); }

    // Adds levels until n exist; "numlevels > 0" without a base level. Levels added before a
    // failure stay.
    void BuildLevels(TvkMultiLevelProgress* progress, int n);
    // Gives destination the half size of source, its format, and the reduced pixels.
    static void ReduceLevel(TvkMemBitmap& source, TvkMemBitmap& destination, TvkMultiLevelProgress* progress);

private:
    void RebuildLevelPointers();

    // Handles of their own, so every level keeps its own bracket state; the pointer list
    // lets readers index levels without touching the list.
    std::vector<TvkMemBitmap> m_Levels;
    std::vector<TvkMemBitmap*> m_LevelPointers;
};
