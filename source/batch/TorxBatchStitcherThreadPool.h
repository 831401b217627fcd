// The batch stitcher's pool: one worker that runs one batch job at a time away from the GUI
// thread and reports its messages and its end to the owner through posted events.
#pragma once

#include "TbqThreadSafeString.h"
#include "TorxBatchJobContext.h"
#include "TvkThreadPool.h"

#include <wx/event.h>
#include <wx/string.h>

#include <functional>
#include <mutex>

class TorxDataUnit;

// A message of the running job: the string is the text, the integer 1 for a warning, else 0.
wxDECLARE_EVENT(orxEVT_BATCHSTITCHER_MESSAGE, wxThreadEvent);
// Once at the end of every job, after its result is stored.
wxDECLARE_EVENT(orxEVT_BATCHSTITCHER_JOBDONE, wxThreadEvent);

class TorxBatchStitcherThreadPool : public TvkThreadPool<wxString>
{
public:
    // What one job does with its project file on the worker; the context's job body unless
    // replaced.
    using JobBody = std::function<void(TvkMultiLevelProgress& progress, const wxString& projectFile)>;

    // Named "BatchStitcher", with one worker that waits to be woken. The context takes the
    // data unit's settings; the events go to owner.
    TorxBatchStitcherThreadPool(wxEvtHandler* owner, TorxDataUnit& dataUnit);
    ~TorxBatchStitcherThreadPool() override;

    // Hands the project file to the worker. The previous job's end must have been handled.
    void StartJob(const wxString& projectFile);
    // Cancels the job, also one handed to the worker that has not started yet.
    void AbortJob();
    // The last job's outcome; the message is empty unless it failed.
    void GetResult(bool& failed, bool& aborted, wxString& message);
    // The running job's last status text.
    wxString GetProgressText();
    // Only while no job runs.
    void SetJobBody(JobBody body);

    // The context's message callback, on the worker thread: posts the text to the owner.
    static void PostJobMessage(void* pool, const wxString& text, bool isWarning);

    void JobFinished(TvkThreadPoolThread* worker, bool aborted, const wxString& error, bool* noMoreJobs,
                     bool stopRequested) override;
    void GetNextJob(wxString& job, bool* noMoreJobs) override;
    void DoJob(const wxString& job, TvkMultiLevelProgress* progress) override;

private:
    static void OnProgressText(void* pool, TvkMultiLevelProgress* progress, const wxString* text, int line);
    void FinishJob(bool aborted, const wxString& error);
    void Post(wxThreadEvent& event);

    wxEvtHandler* m_Owner;
    TorxBatchJobContext m_Context;
    JobBody m_JobBody;
    // Guards everything below.
    std::recursive_mutex m_Lock;
    TbqThreadSafeString m_PendingProjectFile;
    bool m_Running = false;
    bool m_AbortRequested = false;
    bool m_Aborted = false;
    bool m_Failed = false;
    TbqThreadSafeString m_ErrorText;
    TbqThreadSafeString m_ProgressText;
};
