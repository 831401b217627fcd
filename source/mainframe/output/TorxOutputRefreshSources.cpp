// Registration and removal of the output rows' notifications.
#include "TorxOutputRefreshSources.h"

#include "TorxProject.h"
#include "TorxProjectStats.h"

#include <utility>

// Ties the object's lifetime to three registrations, two on the project and one on the statistics,
// each passing this as the context pointer. The static callbacks cast that pointer back and call
// the matching slots. No slot is tested before its call, so all four must be set: an empty
// std::function throws. Project and statistics are held by reference and must outlive this object,
// whose destructor still uses both.
TorxOutputRefreshSources::TorxOutputRefreshSources(TorxProject& project, TorxProjectStats& stats,
                                                   TorxOutputRefreshSlots slots)
    : m_Project(project), m_Stats(stats), m_Slots(std::move(slots))
{
    m_Project.AddListener(nullptr, &OnField, this);
    m_Project.AddStructureListener(this, &OnStructure);
    m_Stats.exposureCallbacks.Add(&OnExposure, this);
}

TorxOutputRefreshSources::~TorxOutputRefreshSources()
{
    // Each removal repeats the callback and context pointer of its registration; an entry left
    // behind would call into a destroyed object.
    m_Stats.exposureCallbacks.Remove(&OnExposure, this);
    m_Project.RemoveStructureListener(this, &OnStructure);
    m_Project.RemoveListener(nullptr, &OnField, this);
}

void TorxOutputRefreshSources::OnField(void* self, const void* key)
{
    auto& sources = *static_cast<TorxOutputRefreshSources*>(self);
    sources.m_Slots.projectChanged();
    // A notification of every field (null) may hide a change of the switch too.
    if (key == nullptr || key == &sources.m_Project.hdrSettings.enabled)
        sources.m_Slots.hdrSwitched();
}

void TorxOutputRefreshSources::OnStructure(void* self, int event, int, int)
{
    auto& sources = *static_cast<TorxOutputRefreshSources*>(self);
    sources.m_Slots.projectChanged();
    if (event == 0)
        sources.m_Slots.projectReplaced();
}

void TorxOutputRefreshSources::OnExposure(void* self, int)
{
    static_cast<TorxOutputRefreshSources*>(self)->m_Slots.exposureInformation();
}
