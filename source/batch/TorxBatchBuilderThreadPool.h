// The batch builder's one-worker pool: runs the folder scan as a background job and hands its
// projects, percent and outcome to the engine on the GUI thread through posted events.
#pragma once

#include "TbqThreadSafeString.h"
#include "TorxBatchBuilderProject.h"
#include "TorxBatchFinderSettings.h"
#include "TvkThreadPool.h"

#include <wx/event.h>

#include <mutex>
#include <semaphore>

// Its integer is 0 when projects were found and 1 when the job ended; always queued, so that
// it is handled on the GUI thread. Posted only while an application runs its event system.
wxDECLARE_EVENT(orxEVT_BATCHBUILDER_NOTIFY, wxThreadEvent);

class TorxBatchBuilderThreadPool : public TvkThreadPool<int>
{
public:
    // Events go to owner.
    explicit TorxBatchBuilderThreadPool(wxEvtHandler* owner);
    ~TorxBatchBuilderThreadPool() override;

    // Copies the settings and wakes the worker. A job started before must have stored its
    // outcome, else the assertion "!IsRunning()" fails.
    void StartJob(const TorxBatchFinderSettings& settings);
    // Cancels the job at its next check, also one not yet handed out.
    void RequestStop();
    // Blocks until the last started job has ended; passes at once from then on until the next start.
    void WaitUntilDone();
    // Forgets the end of an earlier job, before a new one starts.
    void ForgetDone();

    void GetNextJob(int& job, bool* noMoreJobs) override;
    void DoJob(const int& job, TvkMultiLevelProgress* progress) override;

    static void OnProgress(void* data, TvkMultiLevelProgress* progress, int percent);
    void PostIfProjectsFound();
    void PostNotify(int value);
    // Moves every project found so far to the end of target in one insertion and lets the
    // next find be posted again.
    void TakeProjects(TorxBatchBuilderProjects& target);
    void GetResult(bool& aborted, bool& failed, wxString& message);
    int GetPercent();

private:
    std::counting_semaphore<> m_Done{0};
    TorxBatchBuilderProjects m_Found;
    // Guards the found projects, the flags, the message and the percent.
    std::recursive_mutex m_Lock;
    wxEvtHandler* m_Owner;
    TorxBatchFinderSettings m_Settings; // written while no job runs
    bool m_NotifyPending = false;
    bool m_JobPending = false; // pool lock
    bool m_Aborted = false;
    bool m_Failed = false;
    TbqThreadSafeString m_Message;
    int m_Percent = 0;
    // From the start of a job until it has stored its outcome.
    bool m_JobActive = false;
    bool m_StopRequested = false;
};
