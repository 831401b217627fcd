// A progress object that cancels a job as soon as an outside fake program has started.
#pragma once

#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <filesystem>
#include <string>
#include <utility>

// Cancels from inside the runner's progress steps once the marker file exists.
class CancelWhenStarted : public TvkMultiLevelProgress
{
public:
    explicit CancelWhenStarted(std::string marker) : m_Marker(std::move(marker)) {}
    void StepTo(double x) override
    {
        if (std::filesystem::exists(m_Marker))
            throw TvkAbort();
        TvkMultiLevelProgress::StepTo(x);
    }

private:
    std::string m_Marker;
};
