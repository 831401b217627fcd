// The batch stitcher's controller: the job queue, the pool that runs one job at a time, the
// open batch list and the rules by which jobs start, pause, stop and end.
#include "TorxBatchStitcherController.h"

#include "TbqFileSystem.h"
#include "TbqMessageBoxes.h"
#include "TbqPaths.h"
#include "TorxBatchList.h"
#include "TorxDataUnit.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>

namespace
{
wxString Translated(const char* text)
{
    return TranslateText(wxString::FromUTF8(text));
}

// The save question's own button.
constexpr int kSaveButton = 5003;
}

TorxBatchStitcherController::TorxBatchStitcherController(TorxBatchStitcherHost& host, TorxDataUnit& dataUnit)
    : m_Host(host), m_DataUnit(dataUnit)
{
    m_Pool = std::make_unique<TorxBatchStitcherThreadPool>(this, dataUnit);
    m_Pool->SetPauseFlag(&m_Paused);
    Bind(orxEVT_BATCHSTITCHER_JOBDONE, &TorxBatchStitcherController::OnJobFinished, this);
    Bind(orxEVT_BATCHSTITCHER_MESSAGE, &TorxBatchStitcherController::OnJobMessage, this);
    m_Jobs.AddObserver(&OnQueueChanged, this);
}

TorxBatchStitcherController::~TorxBatchStitcherController()
{
    m_Pool.reset();
    m_Jobs.RemoveObserver(&OnQueueChanged, this);
}

void TorxBatchStitcherController::SetJobStates(int first, int last, int state)
{
    int lowest = -1;
    int highest = -1;
    for (int i = std::max(first, 0); i < std::min(last, m_Jobs.NumElements()); ++i)
    {
        TorxBatchListItem& job = *m_Jobs.Get(i);
        if (job.state == state)
            continue;
        job.state = state;
        if (lowest < 0)
            lowest = i;
        highest = i;
    }
    if (lowest >= 0)
        m_Jobs.NotifyChanged(lowest, highest + 1);
}

int TorxBatchStitcherController::FindNextQueuedJob(int start) const
{
    for (int i = std::max(start, 0); i < m_Jobs.NumElements(); ++i)
        if (m_Jobs.Get(i)->state == TorxBatchListItem::Queued)
            return i;
    return start > 0 ? FindNextQueuedJob(0) : -1;
}

int TorxBatchStitcherController::CountQueuedJobs() const
{
    int count = 0;
    for (int i = 0; i < m_Jobs.NumElements(); ++i)
        count += m_Jobs.Get(i)->state == TorxBatchListItem::Queued ? 1 : 0;
    return count;
}

void TorxBatchStitcherController::StartNextJob()
{
    const int index = FindNextQueuedJob(0);
    if (!m_Active || m_JobRunning || index == -1)
        return;
    m_JobRunning = true;
    try
    {
        m_Pool->StartJob(m_Jobs.Get(index)->fileName);
    }
    catch (...)
    {
        m_JobRunning = false;
        throw;
    }
    m_RunningIndex = index;
    m_Host.RefreshCommands();
}

void TorxBatchStitcherController::OnJobFinished(wxThreadEvent&)
{
    if (!m_JobRunning)
        return;
    m_JobRunning = false;
    bool failed = false;
    bool aborted = false;
    wxString message;
    m_Pool->GetResult(failed, aborted, message);
    // A stop that came as its job was ending leaves its cancellation to the next start, which
    // is then run again. Any other job that cancelled itself while processing stayed on had a
    // question answered Cancel: by its user in a window, by the console, which answers every
    // question so. Started once more, it would ask again, and on a console cancel for ever. It
    // failed.
    const bool stopped = aborted && (!m_Active || m_EndsAStopMayReach > 0);
    m_EndsAStopMayReach = aborted ? 0 : std::max(m_EndsAStopMayReach - 1, 0);
    if (aborted && !stopped)
    {
        aborted = false;
        failed = true;
        message = Translated(m_Host.WaitsForItsUser() ? "任务的问题被回答为取消，任务已被取消。"
                                                      : "没有人回答任务的问题，任务已被取消。");
    }
    const int jobindex = m_RunningIndex;
    m_RunningIndex = -1;
    if (jobindex < 0)
        ThrowAssertionFailure("jobindex >= 0", __FILE__, __LINE__);
    const TorxBatchQueue::Item job = m_Jobs.Get(jobindex);
    if (failed)
        AppendLog(Translated("错误: ") + message, job->fileName, true);
    // Stopped (Stop, Ctrl+C or SIGTERM): it stays queued, and the log says why it has no result.
    if (aborted && !m_Active)
        AppendLog(Translated("已停止: 任务在完成之前被中止。"), job->fileName, false);
    bool closeNow = false;
    if (!aborted)
    {
        SetJobStates(jobindex, jobindex + 1, failed ? TorxBatchListItem::Failed : TorxBatchListItem::Done);
        m_FailedJobCount += failed ? 1 : 0;
        closeNow = (!failed || !m_Host.WaitsForItsUser()) && m_CloseWhenDone && FindNextQueuedJob(0) == -1;
    }
    if (m_Active)
        StartNextJob();
    RefreshTitle();
    m_Host.RefreshCommands();
    if (!aborted && job->deleteWhenDone)
    {
        m_Jobs.Remove(jobindex, 1);
        RemoveFileIfExists(job->fileName);
    }
    if (closeNow)
        m_Host.RequestClose();
    m_LastLoggedProject.clear();
}

void TorxBatchStitcherController::OnJobMessage(wxThreadEvent& event)
{
    wxString text = event.GetString();
    const bool warning = event.GetInt() == 1;
    if (warning)
        text = Translated("警告: ") + text;
    const bool valid = m_RunningIndex >= 0 && m_RunningIndex < m_Jobs.NumElements();
    AppendLog(text, valid ? m_Jobs.Get(m_RunningIndex)->fileName : wxString(), warning);
}

void TorxBatchStitcherController::SetActive(bool active, bool ask)
{
    if (active == m_Active)
        return;
    if (!active && m_JobRunning && ask)
        AskOkCancelOrAbort(Translated("这将中止当前的任务。确认吗?"));
    // The job may have ended while the question waited: a stop that finds none stops nothing.
    if (!active && m_JobRunning)
    {
        m_Pool->AbortJob();
        // The running job's end, and the next one's should the running job end first.
        m_EndsAStopMayReach = 2;
    }
    m_Active = active;
    AfterActiveChange();
}

void TorxBatchStitcherController::OnStart()
{
    if (m_Active)
        return;
    m_Active = true;
    AfterActiveChange();
}

void TorxBatchStitcherController::AfterActiveChange()
{
    m_Paused = false;
    m_Host.RefreshCommands();
    StartNextJob();
    RefreshTitle();
    m_LastLoggedProject.clear();
}

void TorxBatchStitcherController::OnPause()
{
    if (!m_JobRunning)
        return;
    const bool paused = !m_Paused && m_Active;
    if (paused == m_Paused)
        return;
    m_Paused = paused;
    m_Host.RefreshCommands();
    RefreshTitle();
}

void TorxBatchStitcherController::SetCloseWhenDone(bool closeWhenDone)
{
    m_CloseWhenDone = closeWhenDone;
    m_Host.RefreshCommands();
}

void TorxBatchStitcherController::OpenBatchList(const wxString& path)
{
    if (m_JobRunning)
        return;
    // Read first: a bad file leaves the queue and the open list as they were.
    const TorxBatchJobs jobs = ReadBatchList(path);
    CloseBatchList();
    AskSaveList(true);
    // While the question waited, a handed-over job may have started: replacing the queue
    // would take the running job away before its end is handled.
    if (m_JobRunning)
        ThrowBusyForBatchList();
    ReplaceJobs(m_Jobs, jobs);
    m_BatchListFile = path;
    m_DataUnit.AddToRecentList(path);
    m_DataUnit.SaveRecentList();
    m_Host.RefreshRecentLists();
    RefreshTitle();
    m_Host.RefreshCommands();
}

void TorxBatchStitcherController::ThrowBusyForBatchList()
{
    throw TvkException(Translated("批量拼接器当前正忙；批量拼接列表只能被加载于批量拼接器没有激活的时候。"));
}

void TorxBatchStitcherController::AskSaveList(bool ask)
{
    if (ask && m_Jobs.NumElements() > 1 && m_BatchListFile.empty())
    {
        TbqMessageDialogQuestion question;
        question.text = Translated("是否要保存当前方案的列表到批量列表?这样的话，以后你可以继续这些任务。");
        question.iconStyle = wxICON_QUESTION;
        question.buttons = {{kSaveButton, Translated("保存(&S)")},
                            {wxID_NO, Translated("不保存(&D)")},
                            {wxID_CANCEL, Translated("取消(&C)")}};
        const int answer = AskMessageDialog(question).id;
        if (answer != kSaveButton && answer != wxID_NO)
            throw TvkAbort();
        if (answer == kSaveButton)
        {
            wxString path;
            m_DataUnit.SaveBatchList(path);
            SaveListAs(path);
        }
    }
    if (!m_JobRunning)
        EmptyQueue();
    m_Host.RefreshCommands();
}

void TorxBatchStitcherController::CloseBatchList()
{
    if (m_JobRunning || m_BatchListFile.empty())
        return;
    EmptyQueue();
    m_Host.RefreshCommands();
    RefreshTitle();
    if (m_CloseWhenDone)
        SetCloseWhenDone(false);
}

// Written before it becomes the open list: a list that could not be written would leave the
// queue looking stored, and closing or replacing it would drop the jobs without asking.
void TorxBatchStitcherController::SaveListAs(const wxString& path)
{
    if (!path.empty())
        SaveBatchList(m_Jobs, path);
    m_BatchListFile = path;
    RefreshTitle();
    m_Host.RefreshCommands();
}

void TorxBatchStitcherController::RemoveAllJobs()
{
    if (!m_JobRunning)
        EmptyQueue();
    m_Host.RefreshCommands();
}

// The open list is forgotten first, so that it is never overwritten with an empty queue.
void TorxBatchStitcherController::EmptyQueue()
{
    m_BatchListFile.clear();
    if (m_Jobs.NumElements() > 0)
        m_Jobs.Remove(0, m_Jobs.NumElements());
}

void TorxBatchStitcherController::OnQueueChanged(void* controller, TvkObservableArrayBase*, int kind, int first,
                                                 int last)
{
    auto* self = static_cast<TorxBatchStitcherController*>(controller);
    self->m_RunningIndex = MovedRunningIndex(self->m_RunningIndex, kind, first, last);
    // Jobs about to leave must not be started nor written.
    if (kind == vkacAboutToRemove)
        return;
    if (!self->m_BatchListFile.empty())
    {
        try
        {
            SaveBatchList(self->m_Jobs, self->m_BatchListFile);
        }
        catch (const TvkException& e)
        {
            self->AppendLog(Translated("错误: ") + e.GetMessage(), wxString(), true);
        }
    }
    self->StartNextJob();
    self->RefreshTitle();
}

int TorxBatchStitcherController::MovedRunningIndex(int running, int kind, int first, int last)
{
    if (running < first || (kind != vkacInserted && kind != vkacRemoved))
        return running;
    running += kind == vkacInserted ? last - first : first - last;
    return running < first ? -1 : running;
}

void TorxBatchStitcherController::AppendLog(const wxString& message, const wxString& projectName, bool showLog)
{
    wxString text;
    if (projectName != m_LastLoggedProject)
    {
        // An empty line separates the projects' blocks.
        if (m_LogHasContent)
            text += "\n";
        text += projectName + ":\n";
        m_LastLoggedProject = projectName;
    }
    text += message + "\n";
    const bool replacesPlaceholder = !m_LogHasContent;
    m_LogHasContent = true;
    m_Host.AppendLog(text, replacesPlaceholder, showLog);
}

void TorxBatchStitcherController::ClearLog()
{
    m_LogHasContent = false;
    m_LastLoggedProject.clear();
    m_Host.ClearLog(Translated("没有错误。"));
}

wxString TorxBatchStitcherController::GetTitleText() const
{
    wxString title = Translated("Orvex 批量拼接器");
    if (!m_BatchListFile.empty())
        title = RemoveFileExt(ExtractFileName(m_BatchListFile)) + " - " + title;
    const int queued = CountQueuedJobs();
    if (!m_Active || queued <= 0)
        return title;
    if (m_Paused)
        return "(||) " + title;
    return wxString::Format("(%d) %s", queued, title);
}

wxString TorxBatchStitcherController::GetStatusText()
{
    if (!m_JobRunning)
        return Translated("空闲");
    if (!m_Active)
        return Translated("正在中止...");
    if (m_Paused)
        return Translated("暂停");
    return m_Pool->GetProgressText();
}

void TorxBatchStitcherController::RefreshTitle()
{
    m_Host.SetTitle(GetTitleText());
}
