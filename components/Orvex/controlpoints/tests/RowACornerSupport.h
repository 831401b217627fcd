// The rowA shots as the control-point generator sees them: loaded bitmaps, their finders, the
// finding pool over them and the matcher over its corners.
#pragma once

#include "RowATestSupport.h"
#include "TacpCornerFindThreadPool.h"
#include "TacpCornerMatcher.h"
#include "TacpDescriptorTree.h"
#include "TacpGenerator.h"
#include "TacpImageCornerFinder.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPointMapping.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <vector>

namespace rowa
{
inline TvkMemBitmap LoadShot(const Shot& shot)
{
    TvkMemBitmap bitmap;
    bitmap.LoadFromFile(wxString::FromUTF8(kRowA + shot.file), true);
    return bitmap;
}

// The shot as the generator describes it: rectilinear, yaw 0, the truth's field of view.
inline TvkWarpImageParams FinderDescription(const Shot& shot)
{
    TvkWarpImageParams description = ShotParams(shot);
    description.yaw = 0;
    description.pitch = 0;
    description.roll = 0;
    return description;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class Pool>
void RunPool(Pool& pool, int workers, TvkMultiLevelProgress* progress, bool inCallingThread)
{
    if (inCallingThread)
        return pool.RunInCallingThread(progress);
    pool.SetThreadCount(workers);
    pool.Run(progress);
}

// Finders of the given shots, each described at its bitmap's size, and the descriptor
// pattern of the generator's settings.
struct CornerRun
{
    CornerRun(const TacpGenerator& settings, const std::vector<TvkMemBitmap>& bitmaps,
              const std::vector<Shot>& shots)
        : generator(settings)
    {
        count = MakeDescriptorSamples(generator.m_DescriptorRadius, xs, ys, 10);
        for (std::size_t i = 0; i < bitmaps.size(); ++i)
        {
            TvkWarpImageParams description = FinderDescription(shots[i]);
            description.Rescale(bitmaps[i].GetWidth(), bitmaps[i].GetHeight());
            finders.push_back(std::make_unique<TacpImageCornerFinder>(bitmaps[i], description));
            pointers.push_back(finders.back().get());
        }
    }

    void Find(int workers, TvkMultiLevelProgress* progress = nullptr)
    {
        TacpCornerFindThreadPool pool(generator, pointers, count, xs, ys);
        RunPool(pool, workers, progress, inCallingThread);
    }

    // One entry per corner of every image, in the tree under its index.
    void MakeEntries()
    {
        entries.clear();
        tree = std::make_unique<TacpDescriptorTree>(kDescriptorLength);
        for (std::size_t image = 0; image < finders.size(); ++image)
            for (const auto& corner : finders[image]->GetCornerList())
            {
                TacpCornerEntry entry;
                entry.corner = corner.get();
                entry.image = static_cast<int>(image);
                tree->AddPoint(static_cast<std::int32_t>(entries.size()), corner->descriptor.data());
                entries.push_back(entry);
            }
        tree->Build(1);
    }

    std::set<std::int32_t> Match(int workers, TvkMultiLevelProgress* progress = nullptr)
    {
        TacpCornerMatcher matcher(entries, generator.m_MatchDistance, generator.m_AmbiguityDistance,
                                  static_cast<int>(finders.size()), *tree);
        matcher.Run(inCallingThread ? 1 : ResolveThreadCount(workers), progress);
        std::set<std::int32_t> ambiguous;
        matcher.GetAmbiguousEntries(ambiguous);
        return ambiguous;
    }

    // For the mutual nearest neighbours between images first and second (each the other's
    // first neighbour), how far the first's corner lies left of and above the second's in
    // their own descriptions, degrees; false when a corner has no direction.
    bool NeighbourSteps(const std::vector<Shot>& shots, int first, int second, std::vector<double>& longitudeSteps,
                        std::vector<double>& latitudeSteps) const
    {
        const auto firstNeighbour = [&](std::size_t entry) {
            const auto& keys = entries[entry].neighbourKeys;
            return keys.empty() ? -1 : keys[0];
        };
        for (std::size_t a = 0; a < entries.size(); ++a)
        {
            const int b = firstNeighbour(a);
            if (entries[a].image != first || b < 0 || entries[b].image != second ||
                firstNeighbour(b) != static_cast<int>(a))
                continue;
            double angles[2][2];
            for (int side = 0; side < 2; ++side)
            {
                const TacpCornerEntry& entry = entries[side == 0 ? a : b];
                if (!PixelToAngles(FinderDescription(shots[entry.image]), entry.corner->x + 0.5, entry.corner->y + 0.5,
                                   angles[side][0], angles[side][1]))
                    return false;
            }
            longitudeSteps.push_back((angles[0][0] - angles[1][0]) * 180 / std::numbers::pi);
            latitudeSteps.push_back((angles[0][1] - angles[1][1]) * 180 / std::numbers::pi);
        }
        return true;
    }

    // Runs the pools' jobs one after the other on the calling thread, with its progress
    // object, so that every progress step comes in the same order on every run.
    bool inCallingThread = false;

    const TacpGenerator& generator;
    double xs[100];
    double ys[100];
    int count = 0;
    std::vector<std::unique_ptr<TacpImageCornerFinder>> finders;
    std::vector<TacpImageCornerFinder*> pointers;
    std::vector<TacpCornerEntry> entries;
    std::unique_ptr<TacpDescriptorTree> tree;
};
}
