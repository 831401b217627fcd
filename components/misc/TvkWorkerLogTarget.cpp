// The log target that worker threads use for wxWidgets log records of their own thread.
#include "TvkWorkerLogTarget.h"

#include <atomic>

namespace
{
std::atomic<wxLog*> g_WorkerLogTarget{nullptr};
}

void SetWorkerLogTarget(wxLog* target)
{
    g_WorkerLogTarget = target;
}

wxLog* GetWorkerLogTarget()
{
    return g_WorkerLogTarget;
}
