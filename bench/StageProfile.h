// The time of each stage of one run, gathered from the profiler sections the run opens: per
// stage the wall time from its first opening to its last closing, and the time summed over
// every thread that worked in it.
#pragma once

#include "TvkProfiler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace peer
{
// A stage as the profile prints it, and the sections that make it up.
struct Stage
{
    std::string label;
    std::vector<std::string> sections;
};

class StageProfile : public TvkProfilerHook
{
public:
    using Clock = std::chrono::steady_clock;

    // Installs itself for its lifetime.
    StageProfile() { SetProfilerHook(this); }
    ~StageProfile() override { SetProfilerHook(nullptr); }
    StageProfile(const StageProfile&) = delete;
    StageProfile& operator=(const StageProfile&) = delete;

    void Enter(const char* name, const char*, int) override
    {
        const std::scoped_lock lock(m_Lock);
        m_Open[std::this_thread::get_id()].emplace_back(name, Clock::now());
    }

    void Leave(const char* name) override
    {
        const Clock::time_point now = Clock::now();
        const std::scoped_lock lock(m_Lock);
        std::vector<std::pair<std::string, Clock::time_point>>& open = m_Open[std::this_thread::get_id()];
        // Sections close in the reverse order of their openings on one thread.
        if (open.empty() || open.back().first != name)
            return;
        Totals& totals = m_Totals[name];
        const Clock::time_point start = open.back().second;
        open.pop_back();
        totals.threadSeconds += std::chrono::duration<double>(now - start).count();
        if (totals.count++ == 0 || start < totals.first)
            totals.first = start;
        totals.last = std::max(totals.last, now);
    }

    // Forgets what earlier runs recorded.
    void Clear()
    {
        const std::scoped_lock lock(m_Lock);
        m_Totals.clear();
    }

    // One line: per stage its wall span and, where threads overlap in it, their summed time.
    void Print(const std::string& what, const std::vector<Stage>& stages)
    {
        const std::scoped_lock lock(m_Lock);
        std::string line = what + " stages:";
        for (const Stage& stage : stages)
        {
            double threadSeconds = 0;
            Clock::time_point first = Clock::time_point::max();
            Clock::time_point last = Clock::time_point::min();
            for (const std::string& section : stage.sections)
            {
                const auto found = m_Totals.find(section);
                if (found == m_Totals.end())
                    continue;
                threadSeconds += found->second.threadSeconds;
                first = std::min(first, found->second.first);
                last = std::max(last, found->second.last);
            }
            char text[160];
            if (first > last)
                std::snprintf(text, sizeof text, " %s -", stage.label.c_str());
            else
                std::snprintf(text, sizeof text, " %s %.3f s (%.3f s over threads)", stage.label.c_str(),
                              std::chrono::duration<double>(last - first).count(), threadSeconds);
            line += text;
        }
        std::printf("%s\n", line.c_str());
    }

private:
    struct Totals
    {
        double threadSeconds = 0;
        int count = 0;
        Clock::time_point first;
        Clock::time_point last = Clock::time_point::min();
    };

    std::mutex m_Lock;
    std::map<std::thread::id, std::vector<std::pair<std::string, Clock::time_point>>> m_Open;
    std::map<std::string, Totals> m_Totals;
};

// The stages of a stitch, by the sections the stitcher opens. The shots are decoded once per
// run: where the run also finds control points, the point finder's collection decodes them
// before the alignment and the stitch takes them from it, so "decode" then falls before the
// control points.
inline std::vector<Stage> StitchStages()
{
    return {{"decode", {"LoadSourceImage"}},
            {"warp", {"WarpImage"}},
            {"blend", {"incrementalblender->AddBitmap()", "Blend"}},
            {"write", {"Write files"}},
            {"whole", {"StitchProject"}}};
}
}
