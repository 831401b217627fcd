// Where a pixel of one shown image of the control-point page lies in the other: the two images
// as a private pair project, aligned by a small optimisation of their own control points when
// they are not linked, and cached until the project or the shown pair changes.
#pragma once

#include "TvkWarpImageParams.h"

#include <memory>

class TorxProject;

class TorxPairMapping
{
public:
    TorxPairMapping();
    ~TorxPairMapping();
    TorxPairMapping(const TorxPairMapping&) = delete;
    TorxPairMapping& operator=(const TorxPairMapping&) = delete;

    void Invalidate() { m_Valid = false; }
    bool IsValid() const { return m_Valid; }
    bool IsReliable() const { return m_Reliable; }
    // Builds the cache for the images shown left and right unless it is valid; nothing when
    // either is below 0. Takes the project's read lock.
    void Prepare(TorxProject& project, int left, int right);
    // The point of the left image (of the right one with fromRight) in the other; false
    // without a valid cache or when the other image cannot show the direction.
    bool Map(double x, double y, bool fromRight, double& toX, double& toY, bool& reliable) const;
    // The warp descriptions of the left (0) and right (1) image of the cached pair.
    const TvkWarpImageParams& GetParams(int side) const { return m_Params[side]; }

private:
    bool m_Valid = false;
    bool m_Reliable = false;
    std::unique_ptr<TorxProject> m_PairProject;
    TvkWarpImageParams m_Params[2];
};
