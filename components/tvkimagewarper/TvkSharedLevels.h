// The pyramid levels that the threads rendering strips of one warp build once between them.
#pragma once

#include "TvkRectPyramid.h"

#include <mutex>

class TvkMultiLevelProgress;

// A pyramid whose missing levels are built by one thread at a time while every thread samples
// a pyramid of its own: the threads of a warp that each built a level they need would build it
// once per thread, each a quarter of the source or more.
class TvkSharedLevels
{
public:
    explicit TvkSharedLevels(TvkRectPyramid& pyramid) : m_Pyramid(pyramid) {}
    TvkSharedLevels(const TvkSharedLevels&) = delete;
    TvkSharedLevels& operator=(const TvkSharedLevels&) = delete;

    // Builds the shared pyramid up to n levels when it has fewer, then gives own every shared
    // level. own has no bracket open.
    void Extend(TvkMultiLevelProgress* progress, TvkRectPyramid& own, int n)
    {
        const std::lock_guard<std::mutex> hold(m_Lock);
        m_Pyramid.BuildLevels(progress, n);
        own = m_Pyramid;
    }

private:
    std::mutex m_Lock;
    TvkRectPyramid& m_Pyramid;
};
