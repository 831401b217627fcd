// One nested progress level of the warper, opened and closed by scope, skipped for a null progress.
#pragma once

#include "TvkMultiLevelProgress.h"

// Every caller of the warper may pass no progress object; then no call is made at all.
class TvkWarpProgressLevel
{
public:
    explicit TvkWarpProgressLevel(TvkMultiLevelProgress* progress) : m_Progress(progress)
    {
        if (m_Progress)
            m_Progress->Push();
    }
    ~TvkWarpProgressLevel()
    {
        if (m_Progress)
            m_Progress->Pop();
    }
    TvkWarpProgressLevel(const TvkWarpProgressLevel&) = delete;
    TvkWarpProgressLevel& operator=(const TvkWarpProgressLevel&) = delete;

    void StepTo(double percent)
    {
        if (m_Progress)
            m_Progress->StepTo(percent);
    }
    // Item index of count, reported as (index + 1) x 100 / count.
    void StepToItem(std::int64_t index, std::int64_t count) { StepTo(double(index + 1) * 100.0 / double(count)); }

private:
    TvkMultiLevelProgress* m_Progress;
};
