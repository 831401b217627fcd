// Long jobs run in the presenter's progress window, or on the calling thread without one.
#include "TorxProgressJobs.h"

#include "TbqMessageBoxes.h"
#include "TvkMultiLevelProgress.h"

#include <functional>

namespace
{
// Tries the presenter's window first, then the presenter's progress object on this thread, then a
// local one. The return after each of the first two keeps the job from being run again by a later
// one.
void RunJob(wxWindow* parent, const std::function<void(TvkMultiLevelProgress*)>& job, int lineCount,
            bool askBeforeCancel, bool flag)
{
    if (RunPresentedProgressJob(parent, job, lineCount, askBeforeCancel, flag))
        return;
    if (TvkMultiLevelProgress* progress = GetPresentedJobProgress())
    {
        job(progress);
        return;
    }
    // This object lives only until RunJob returns, so a job must not keep the pointer it is given.
    TvkMultiLevelProgress progress;
    job(&progress);
}
}

void RunWithProgressWindow1(wxWindow* parent, void* context, TorxProgressJob1 job, int lineCount,
                            bool askBeforeCancel, bool flag)
{
    // The lambda refers to this function's parameters instead of copying them, so it may be called
    // only until RunJob returns.
    RunJob(parent, [&](TvkMultiLevelProgress* progress) { job(context, progress); }, lineCount, askBeforeCancel, flag);
}

void RunWithProgressWindow2(wxWindow* parent, void* context, TorxProgressJob2 job, int value, int lineCount,
                            bool askBeforeCancel, bool flag)
{
    RunJob(parent, [&](TvkMultiLevelProgress* progress) { job(context, progress, value); }, lineCount,
           askBeforeCancel, flag);
}

void RunWithProgressWindow3(wxWindow* parent, void* context, TorxProgressJob3 job, void* argument, int lineCount,
                            bool askBeforeCancel, bool flag)
{
    RunJob(parent, [&](TvkMultiLevelProgress* progress) { job(context, progress, argument); }, lineCount,
           askBeforeCancel, flag);
}
