// The rowA shots as the control-point generator's callers give them: an unaligned project,
// its sources handed over as the bitmap collection does (shared, empty when not in memory),
// and how far found points lie from the truth.
#pragma once

#include "RowACornerSupport.h"
#include "TorxSourceBitmapQuery.h"

#include <vector>

class FakeSources : public TorxSourceBitmapQuery
{
public:
    TvkMemBitmap GetSourceBitmap(int imageIndex) override
    {
        return imageIndex >= 0 && imageIndex < static_cast<int>(bitmaps.size()) ? bitmaps[imageIndex]
                                                                                 : TvkMemBitmap();
    }

    std::vector<TvkMemBitmap> bitmaps;
};

namespace rowa
{
// The shots of the folder as a fresh project: yaw, pitch and roll 0, an hfov of 44 degrees.
inline void AddUnalignedShots(TorxProject& project, const std::vector<Shot>& shots,
                              const std::string& folder = kRowA, int scale = 1)
{
    AddShots(project, shots, folder);
    for (auto& image : project.images)
    {
        image->width *= scale;
        image->height *= scale;
    }
    project.lens.hfov = 44;
    project.SyncLinkedImageValues();
}

inline FakeSources LoadShots(const TorxProject& project)
{
    FakeSources sources;
    for (const auto& image : project.images)
    {
        sources.bitmaps.emplace_back();
        sources.bitmaps.back().LoadFromFile(image->fileName.Get(), true);
    }
    return sources;
}

// The distance of every point's second end from its first end mapped with the truth, for
// shots enlarged by scale.
inline std::vector<double> TruthDistances(const TorxProject& project, const std::vector<Shot>& shots,
                                          double scale = 1)
{
    const auto truth = [&](int image) {
        TvkWarpImageParams params = ShotParams(shots[image]);
        params.Rescale(params.width * scale, params.height * scale);
        return params;
    };
    std::vector<double> distances;
    for (const auto& point : project.controlPoints)
    {
        double x = 0;
        double y = 0;
        if (!MapPoint(truth(point->image1), truth(point->image2), point->x1 + 0.5, point->y1 + 0.5, x, y))
            distances.push_back(INFINITY);
        else
            distances.push_back(std::hypot(x - (point->x2 + 0.5), y - (point->y2 + 0.5)));
    }
    return distances;
}
}
