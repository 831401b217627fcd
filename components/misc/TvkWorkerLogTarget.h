// The log target that worker threads use for wxWidgets log records of their own thread.
#pragma once

class wxLog;

// wxWidgets queues log records of other threads for the main thread; a worker that
// installs this target instead has its records handled on the worker itself (the
// application's target turns error records into exceptions there). Null by default.
// The target is shared by every worker, so it must be thread-safe, and it must outlive
// every worker thread started after it was set.
void SetWorkerLogTarget(wxLog* target);
wxLog* GetWorkerLogTarget();
