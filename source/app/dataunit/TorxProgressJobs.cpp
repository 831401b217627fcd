// Long jobs run on the calling thread until the progress window takes them over.
#include "TorxProgressJobs.h"

#include "TbqMessageBoxes.h"
#include "TvkMultiLevelProgress.h"

namespace
{
template <typename Job>
void RunOnCallingThread(Job job)
{
    if (TvkMultiLevelProgress* progress = GetPresentedJobProgress())
    {
        job(progress);
        return;
    }
    TvkMultiLevelProgress progress;
    job(&progress);
}
}

void RunWithProgressWindow1(wxWindow*, void* context, TorxProgressJob1 job, int, bool, bool)
{
    RunOnCallingThread([&](TvkMultiLevelProgress* progress) { job(context, progress); });
}

void RunWithProgressWindow3(wxWindow*, void* context, TorxProgressJob3 job, void* argument, int, bool, bool)
{
    RunOnCallingThread([&](TvkMultiLevelProgress* progress) { job(context, progress, argument); });
}
