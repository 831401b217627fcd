// The worker pool of the multi-band blender.
#include "TvkMultiBandBlenderThreadPool.h"

#include "TvkException.h"
#include "TvkMultiBandBlender.h"

#include <algorithm>

// Spreads the blender's per-plane work over pool jobs. The constructor settles the plane range and
// the job count, and DoJob turns a job number back into a plane and a step. Results are left in
// the planes themselves, so a weight map run must precede any run that builds weight pyramids.
TvkMultiBandBlenderThreadPool::TvkMultiBandBlenderThreadPool(const std::vector<TvkBlendPlane*>& planes,
                                                             const TvkBlendPoolTask& task)
    : m_Planes(planes), m_Task(task)
{
    SetPoolName("MultibandBlender");
    if (m_Task.first < 0)
        m_Task.first = 0;
    if (m_Task.end < 0)
        m_Task.end = static_cast<int>(m_Planes.size());
    // An empty or reversed range gives no jobs instead of a negative count.
    const int planeCount = std::max(m_Task.end - m_Task.first, 0);
    SetJobCount(m_Task.mode == vkbpBothPyramids ? 2 * planeCount : planeCount);
}

void TvkMultiBandBlenderThreadPool::DoJob(const int& job, TvkMultiLevelProgress* progress)
{
    const bool both = m_Task.mode == vkbpBothPyramids;
    // With first = 2 and both pyramids, job 3 is plane 2 + 3 / 2 = 3; at() throws if the range
    // runs past the list.
    TvkBlendPlane& plane = *m_Planes.at(static_cast<std::size_t>(m_Task.first + (both ? job / 2 : job)));
    TVK_ASSERT(plane.image != nullptr);
    if (m_Task.mode == vkbpWeightMaps)
    {
        // A bitmap from an earlier run is reused; a new one stays with the plane after the job.
        if (!plane.weights)
            plane.weights = new TvkMemBitmap();
        // A handle of its own: two planes may show the same source, and a handle serves one
        // thread at a time.
        TvkMemBitmap image = *plane.image;
        TvkMultiBandBlender::ComputeWeightMap(progress, image, *plane.weights, m_Task.mean, m_Task.width);
        return;
    }
    // Even jobs build the image pyramid, odd ones the weight pyramid, each into its own member of
    // the plane.
    const bool imagePyramid = both ? job % 2 == 0 : m_Task.mode == vkbpImagePyramids;
    TvkPyramidBuildArguments arguments;
    arguments.progress = progress;
    arguments.numLevels = m_Task.levelCount;
    arguments.params = plane.params;
    if (imagePyramid)
    {
        arguments.bitmap = *plane.image;
        arguments.dataType = static_cast<TvkPixelDataType>(m_Task.imageLevelType);
        arguments.keepGaussians = false;
        arguments.makeBands = true;
        plane.pyramid.Build(arguments);
    }
    else
    {
        // The weights come from ComputeWeights, which has to run first.
        TVK_ASSERT(plane.weights != nullptr);
        arguments.bitmap = *plane.weights;
        arguments.dataType = vkpf32BitFloat;
        arguments.keepGaussians = true;
        arguments.makeBands = false;
        plane.weightPyramid.Build(arguments);
    }
}
