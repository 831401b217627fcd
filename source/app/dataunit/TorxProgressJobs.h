// The way a window runs a long job: with a progress object, Cancel throwing TvkAbort out of
// the job. A presenter with windows runs it in its progress window; without one the job runs
// on the calling thread with the presenter's progress object, or with one that shows nothing.
#pragma once

class TvkMultiLevelProgress;
class wxWindow;

using TorxProgressJob1 = void (*)(void* context, TvkMultiLevelProgress* progress);
using TorxProgressJob2 = void (*)(void* context, TvkMultiLevelProgress* progress, int value);
using TorxProgressJob3 = void (*)(void* context, TvkMultiLevelProgress* progress, void* argument);

// lineCount: text lines the window shows (1 to 3); askBeforeCancel: Cancel asks first; flag
// has no effect. What the job throws passes on.
void RunWithProgressWindow1(wxWindow* parent, void* context, TorxProgressJob1 job, int lineCount,
                            bool askBeforeCancel, bool flag);
void RunWithProgressWindow2(wxWindow* parent, void* context, TorxProgressJob2 job, int value, int lineCount,
                            bool askBeforeCancel, bool flag);
void RunWithProgressWindow3(wxWindow* parent, void* context, TorxProgressJob3 job, void* argument, int lineCount,
                            bool askBeforeCancel, bool flag);
