// The worker pool of the multi-band blender: one job per plane and task (weight map, image
// pyramid or weight pyramid).
#pragma once

#include "TvkThreadPool.h"

#include <vector>

struct TvkBlendPlane;

// What the jobs of one run of the pool do.
enum TvkBlendPoolMode : int
{
    vkbpImagePyramids = 0,
    vkbpWeightPyramids = 1,
    vkbpBothPyramids = 2,
    vkbpWeightMaps = 3,
};

// The settings of one run.
struct TvkBlendPoolTask
{
    TvkBlendPoolMode mode = vkbpImagePyramids;
    // Negative first: 0; negative end: every plane.
    int first = -1;
    int end = -1;
    // 0 or less: automatic.
    int levelCount = 0;
    // Storage hints for the bitmaps the jobs make; they change no pixel.
    bool hintA = false;
    bool hintB = false;
    int imageLevelType = 0;
    // Of the weight maps.
    float mean = 0.5f;
    float width = 0.2f;
};

class TvkMultiBandBlenderThreadPool : public TvkSequentialThreadPool
{
public:
    TvkMultiBandBlenderThreadPool(const std::vector<TvkBlendPlane*>& planes, const TvkBlendPoolTask& task);

    void DoJob(const int& job, TvkMultiLevelProgress* progress) override;

private:
    std::vector<TvkBlendPlane*> m_Planes;
    TvkBlendPoolTask m_Task;
};
