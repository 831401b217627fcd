// A warp job that samples its source bilinearly, with the interpolator and source pyramid it
// points to: for the small renders that match features, where the source is not reduced.
#pragma once

#include "TvkInterpolator.h"
#include "TvkRectPyramid.h"
#include "TvkWarpJob.h"

class TvkBilinearWarp
{
public:
    TvkBilinearWarp(const TvkMemBitmap& source, const TvkMemBitmap& destination, float samplingRadius)
    {
        m_Interpolator.SetKind(vkipBilinear, false);
        m_Pyramid.SetBaseLevel(source);
        m_Job.sourcePyramid = &m_Pyramid;
        m_Job.destination = destination;
        m_Job.interpolator = &m_Interpolator;
        m_Job.samplingRadius = samplingRadius;
    }
    // The job points into this object.
    TvkBilinearWarp(const TvkBilinearWarp&) = delete;
    TvkBilinearWarp& operator=(const TvkBilinearWarp&) = delete;

    TvkWarpJob& Job() { return m_Job; }

private:
    TvkInterpolator m_Interpolator;
    TvkRectPyramid m_Pyramid;
    TvkWarpJob m_Job;
};
