// The notifications that keep the output rows current: every project field and structure change,
// the HDR switch on its own, and the statistics' new exposure values. Registered for the object's
// lifetime, each calling the slot given for it on the user-interface thread.
#pragma once

#include <functional>

class TorxProject;
class TorxProjectStats;

struct TorxOutputRefreshSlots
{
    // Any field or structure change: the names and formats may follow it.
    std::function<void()> projectChanged;
    // The HDR switch changed (after projectChanged).
    std::function<void()> hdrSwitched;
    // The whole project was replaced (structure event 0, after projectChanged).
    std::function<void()> projectReplaced;
    std::function<void()> exposureInformation;
};

class TorxOutputRefreshSources
{
public:
    TorxOutputRefreshSources(TorxProject& project, TorxProjectStats& stats, TorxOutputRefreshSlots slots);
    ~TorxOutputRefreshSources();
    TorxOutputRefreshSources(const TorxOutputRefreshSources&) = delete;
    TorxOutputRefreshSources& operator=(const TorxOutputRefreshSources&) = delete;

private:
    static void OnField(void* self, const void* key);
    static void OnStructure(void* self, int event, int a, int b);
    static void OnExposure(void* self, int what);

    TorxProject& m_Project;
    TorxProjectStats& m_Stats;
    TorxOutputRefreshSlots m_Slots;
};
