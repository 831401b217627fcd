// The batch stitcher's controller: the job queue, the pool that runs one job at a time, the
// open batch list and the rules by which jobs start, pause, stop and end. The window or the
// console that hosts it shows what it reports.
#pragma once

#include "TbqBatchStitcherIpc.h"
#include "TorxBatchListItem.h"
#include "TorxBatchStitcherHost.h"
#include "TorxBatchStitcherThreadPool.h"

#include <wx/event.h>
#include <wx/string.h>

#include <atomic>
#include <memory>
#include <vector>

class TorxDataUnit;

// Carries a command line handed over by another instance into the event queue.
wxDECLARE_EVENT(orxEVT_BATCHSTITCHER_COMMANDLINE, wxThreadEvent);

// Everything runs on the GUI thread; the pool reaches it only through its two events.
class TorxBatchStitcherController : public wxEvtHandler
{
public:
    TorxBatchStitcherController(TorxBatchStitcherHost& host, TorxDataUnit& dataUnit);
    // Stops the worker first, cancelling a running job.
    ~TorxBatchStitcherController() override;
    TorxBatchStitcherController(const TorxBatchStitcherController&) = delete;
    TorxBatchStitcherController& operator=(const TorxBatchStitcherController&) = delete;

    TorxBatchQueue& GetJobs() { return m_Jobs; }
    TorxBatchStitcherThreadPool& GetPool() { return *m_Pool; }
    TorxDataUnit& GetDataUnit() { return m_DataUnit; }

    // The queue. States of [first, last) are set; one change is reported over the jobs whose
    // state changed.
    void SetJobStates(int first, int last, int state);
    // The first queued job from start on, then from 0; -1 when none is queued.
    int FindNextQueuedJob(int start) const;
    int CountQueuedJobs() const;
    // The queue index of the running job, -1 when none runs or it left the queue.
    int GetRunningIndex() const { return m_RunningIndex; }
    // The running index after a change of the queue (kind and range of the observers): jobs
    // inserted or removed before it move it; -1 once the running job itself was removed.
    static int MovedRunningIndex(int running, int kind, int first, int last);

    // Processing.
    void StartNextJob();
    // Switching off while a job runs asks first when ask is set (anything but OK throws
    // TvkAbort), then cancels the job.
    void SetActive(bool active, bool ask);
    void OnStart();
    // Pauses or resumes the running job.
    void OnPause();
    bool IsActive() const { return m_Active; }
    bool IsJobRunning() const { return m_JobRunning; }
    bool IsPaused() const { return m_Paused.load(); }
    bool GetCloseWhenDone() const { return m_CloseWhenDone; }
    // The jobs that failed since the batch stitcher started (aborted ones not counted).
    int CountFailedJobs() const { return m_FailedJobCount; }
    // The start-up command line was refused (its message shown); nothing of it was queued.
    bool WasStartLineRefused() const { return m_StartLineRefused; }
    void SetCloseWhenDone(bool closeWhenDone);

    // Batch lists. Nothing happens while a job runs; one that started while the save question
    // waited refuses the list.
    void OpenBatchList(const wxString& path);
    // Offers to save a queue of several jobs that no open list holds (Cancel throws TvkAbort),
    // then empties the queue unless a job runs.
    void AskSaveList(bool ask);
    void CloseBatchList();
    // The path becomes the open list once the queue is written to it; a write failure is
    // "不能打开文件 %s 写入" and leaves the open list as it was.
    void SaveListAs(const wxString& path);
    // Forgets the open list and empties the queue, unless a job runs.
    void RemoveAllJobs();
    const wxString& GetBatchListFile() const { return m_BatchListFile; }

    // The log: blocks of lines under a "project:" header line.
    void AppendLog(const wxString& message, const wxString& projectName, bool showLog);
    void ClearLog();
    // "Orvex 批量拼接器", after the open list's name and behind the count of queued jobs.
    wxString GetTitleText() const;
    // "空闲", "正在中止...", "暂停" or the running job's progress text.
    wxString GetStatusText();

    // Command lines handed over by other instances and given at start-up.
    void PostCommandLine(const wxString& text);
    void HandleCommandLineText(const wxString& text);
    void ProcessCommandLine(const std::vector<wxString>& arguments);
    void AddFiles(const std::vector<wxString>& files, bool deleteWhenDone);
    void OnStartup();
    // Before OnStartup: the arguments it processes first, the socket it then serves (empty:
    // none) and the single-instance lock beside it (-1: none), which goes with the server.
    void PrepareService(const std::vector<wxString>& startupArguments, const wxString& socketPath, int lockFd);
    // Handed-over command lines: their failures are shown as error messages.
    void OnCommandLineEvent(wxThreadEvent& event);
    // OnStartup has processed the start's arguments and set up the service.
    bool HasStarted() const { return m_Started; }

private:
    void OnJobFinished(wxThreadEvent& event);
    void OnJobMessage(wxThreadEvent& event);
    static void OnQueueChanged(void* controller, TvkObservableArrayBase* array, int kind, int first, int last);
    void AfterActiveChange();
    void RefreshTitle();
    void EmptyQueue();
    // "批量拼接器当前正忙；批量拼接列表只能被加载于批量拼接器没有激活的时候。"
    [[noreturn]] static void ThrowBusyForBatchList();

    TorxBatchStitcherHost& m_Host;
    TorxDataUnit& m_DataUnit;
    TorxBatchQueue m_Jobs;
    bool m_Active = true;
    bool m_JobRunning = false;
    // Read by the worker's progress checks.
    std::atomic<bool> m_Paused{false};
    bool m_CloseWhenDone = false;
    int m_RunningIndex = -1;
    int m_FailedJobCount = 0;
    // How many job ends to come a stop's cancellation may still cause.
    int m_EndsAStopMayReach = 0;
    bool m_StartLineRefused = false;
    wxString m_BatchListFile;
    bool m_LogHasContent = false;
    wxString m_LastLoggedProject;
    // Files relative to baseFolder; with an empty one, a relative file is not found.
    void ProcessArguments(const std::vector<wxString>& arguments, const wxString& baseFolder);
    std::vector<wxString> m_StartupArguments;
    wxString m_SocketPath;
    int m_ServiceLockFd = -1;
    bool m_Started = false;
    std::unique_ptr<orxBatchStitcherServer> m_Server;
    // Declared last: destroyed first, while everything its worker reaches still exists.
    std::unique_ptr<TorxBatchStitcherThreadPool> m_Pool;
};
