// The batch stitcher's controller over its real pool with injected job bodies: which job runs,
// how every kind of job end changes the queue, the log and the close request, cancelling,
// pausing, the running index, and the open batch list kept current.
#include "ChooserPresenter.h"
#include "DataUnitTestSupport.h"
#include "FakeProgressClock.h"
#include "ThrownMessage.h"
#include "TorxBatchList.h"
#include "TorxBatchStitcherController.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include <atomic>
#include <functional>
#include <map>
#include <new>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace
{
struct RecordingHost : TorxBatchStitcherHost
{
    void AppendLog(const wxString& text, bool replacesPlaceholder, bool showLog) override
    {
        if (replacesPlaceholder)
            log.clear();
        log += text.utf8_string();
        logShown = logShown || showLog;
    }
    void ClearLog(const wxString& placeholder) override { log = placeholder.utf8_string(); }
    void SetTitle(const wxString& text) override { title = text.utf8_string(); }
    void RequestClose() override { ++closeRequests; }
    bool WaitsForItsUser() const override { return waitsForItsUser; }
    void RefreshCommands() override {}
    void RefreshRecentLists() override { ++recentListRefreshes; }

    std::string log;
    bool logShown = false;
    std::string title;
    int closeRequests = 0;
    int recentListRefreshes = 0;
    // As a window does; a console host does not.
    bool waitsForItsUser = true;
};

// How long the test waits for a worker: every wait is bounded, so that a job that never
// starts, pauses or ends fails the test instead of hanging it.
constexpr auto kWaitLimit = std::chrono::seconds(10);

// Tells the test when the pool has queued a job's end.
class SignallingController : public TorxBatchStitcherController
{
public:
    using TorxBatchStitcherController::TorxBatchStitcherController;
    void QueueEvent(wxEvent* event) override
    {
        const bool jobEnd = event->GetEventType() == orxEVT_BATCHSTITCHER_JOBDONE;
        TorxBatchStitcherController::QueueEvent(event);
        if (jobEnd)
            m_JobEnds.release();
    }
    bool WaitForJobEnd() { return m_JobEnds.try_acquire_for(kWaitLimit); }

private:
    std::counting_semaphore<> m_JobEnds{0};
};

// What a job does, chosen by the last part of its file name.
enum class Outcome
{
    Succeeds,
    Fails,
    OutOfMemory,
    StandardFailure,
    UnknownFailure,
    Warns,
    BlocksTillAborted,
    // Succeeds once the test lets it go, making no abort check meanwhile.
    SucceedsWithoutChecks,
    // Succeeds, cancelled by the user just after its last abort check.
    CancelledAfterItsLastCheck,
    // Cancels itself, as a job does whose question is answered Cancel.
    CancelsItself,
};

const std::map<std::string, Outcome>& Outcomes()
{
    static const std::map<std::string, Outcome> outcomes = {
        {"ok.orp", Outcome::Succeeds},
        {"fail.orp", Outcome::Fails},
        {"memory.orp", Outcome::OutOfMemory},
        {"standard.orp", Outcome::StandardFailure},
        {"unknown.orp", Outcome::UnknownFailure},
        {"warn.orp", Outcome::Warns},
        {"block.orp", Outcome::BlocksTillAborted},
        {"late.orp", Outcome::CancelledAfterItsLastCheck},
        {"quiet.orp", Outcome::SucceedsWithoutChecks},
        {"asks.orp", Outcome::CancelsItself},
    };
    return outcomes;
}

// The pause wait of the progress checks: reports the pause and waits for the test.
std::binary_semaphore g_Paused{0};
std::binary_semaphore g_Resume{0};
void PauseWait()
{
    g_Paused.release();
    g_Resume.acquire();
}

class BatchController : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        m_DataUnit = MakeDataUnit();
        MakeController();
    }
    // A new controller and pool: their progress objects read the process timer of now.
    void MakeController()
    {
        m_Controller.reset();
        m_Controller = std::make_unique<SignallingController>(m_Host, *m_DataUnit);
        m_Controller->GetPool().SetJobBody(
            [this](TvkMultiLevelProgress& progress, const wxString& file) { RunJob(progress, file); });
    }
    void TearDown() override
    {
        m_Controller.reset();
        SetProgressPauseWait(nullptr);
    }

    void RunJob(TvkMultiLevelProgress& progress, const wxString& file)
    {
        const Outcome outcome = Outcomes().at(file.AfterLast('/').utf8_string());
        // Every other job waits for FinishJob: a job started while the test handles the end
        // of the one before cannot end meanwhile.
        const bool waitsHere = outcome != Outcome::BlocksTillAborted && outcome != Outcome::SucceedsWithoutChecks;
        while (waitsHere && !m_Go.try_acquire())
        {
            progress.CheckAbort(true);
            std::this_thread::yield();
        }
        switch (outcome)
        {
        case Outcome::Succeeds:
            return;
        case Outcome::Fails:
            throw TvkException(wxString::FromUTF8("坏了"));
        case Outcome::OutOfMemory:
            throw std::bad_alloc();
        case Outcome::StandardFailure:
            throw std::runtime_error("standard text");
        case Outcome::UnknownFailure:
            throw 7;
        case Outcome::SucceedsWithoutChecks:
            m_Started.release();
            m_Go.acquire();
            return;
        case Outcome::CancelledAfterItsLastCheck:
            m_Controller->GetPool().AbortRunningJobs();
            return;
        case Outcome::CancelsItself:
            throw TvkAbort();
        case Outcome::Warns:
            TorxBatchStitcherThreadPool::PostJobMessage(&m_Controller->GetPool(), wxString::FromUTF8("注意"), true);
            return;
        case Outcome::BlocksTillAborted:
            m_Started.release();
            while (!m_Finish.load())
            {
                progress.CheckAbort(true);
                std::this_thread::yield();
            }
        }
    }

    // Appends jobs {file, state, delete when done}; an active controller starts the first
    // queued one at once.
    void Queue(const std::vector<std::tuple<std::string, int, bool>>& jobs)
    {
        for (const auto& [file, state, deleteWhenDone] : jobs)
        {
            TorxBatchQueue::Item item(new TorxBatchListItem);
            item->fileName = wxString::FromUTF8(file);
            item->state = state;
            item->deleteWhenDone = deleteWhenDone;
            Jobs().Insert(Jobs().NumElements(), item);
        }
    }

    // Queues a delete-when-done job for a real project file in folder; returns the file.
    std::string QueueFileToDelete(TemporaryFolder& folder, const char* name)
    {
        const std::string file = folder.Native(name);
        WriteBytes(file, "project");
        Queue({{file, 0, true}});
        return file;
    }

    // A job that reports its start (block.orp, quiet.orp) has started.
    bool WaitForStart() { return m_Started.try_acquire_for(kWaitLimit); }
    // The running job waits in its pause.
    static bool WaitForPause() { return g_Paused.try_acquire_for(kWaitLimit); }

    // Lets the running job go on, waits for its end and lets the controller handle it.
    void FinishJob()
    {
        ASSERT_TRUE(m_Controller->IsJobRunning());
        m_Go.release();
        HandleJobEnd();
    }

    // The same for a blocking job that was aborted or told to finish.
    void HandleJobEnd()
    {
        ASSERT_TRUE(m_Controller->WaitForJobEnd()) << "the pool never reported the job's end";
        wxTheApp->ProcessPendingEvents();
    }

    TorxBatchQueue& Jobs() { return m_Controller->GetJobs(); }

    std::vector<int> States()
    {
        std::vector<int> states;
        for (int i = 0; i < Jobs().NumElements(); ++i)
            states.push_back(Jobs().Get(i)->state);
        return states;
    }

    std::vector<std::string> Files()
    {
        std::vector<std::string> files;
        for (int i = 0; i < Jobs().NumElements(); ++i)
            files.push_back(Jobs().Get(i)->fileName.utf8_string());
        return files;
    }

    wxInitializer m_Application;
    RecordingHost m_Host;
    std::unique_ptr<TorxDataUnit> m_DataUnit;
    std::unique_ptr<SignallingController> m_Controller;
    std::binary_semaphore m_Started{0};
    std::counting_semaphore<> m_Go{0};
    std::atomic<bool> m_Finish{false};
};
} // namespace

TEST_F(BatchController, EveryKindOfJobEndSetsTheStateAndTheLog)
{
    struct Case
    {
        const char* file;
        int state;
        std::string log;
    };
    const Case cases[] = {
        {"/p/ok.orp", 2, "没有错误。"},
        {"/p/fail.orp", 1, "/p/fail.orp:\n错误: 坏了\n"},
        {"/p/memory.orp", 1, "/p/memory.orp:\n错误: 内存溢出\n"},
        {"/p/standard.orp", 1, "/p/standard.orp:\n错误: standard text\n"},
        {"/p/unknown.orp", 1, "/p/unknown.orp:\n错误: 一个未知错误\n"},
        {"/p/warn.orp", 2, "/p/warn.orp:\n警告: 注意\n"},
        // Its user answered its question Cancel: started again, it would only ask again.
        {"/p/asks.orp", 1, "/p/asks.orp:\n错误: 任务的问题被回答为取消，任务已被取消。\n"},
    };
    for (const Case& c : cases)
    {
        m_Controller->RemoveAllJobs();
        m_Controller->ClearLog();
        Queue({{c.file, 0, false}});
        EXPECT_EQ(m_Controller->GetRunningIndex(), 0) << c.file;
        FinishJob();
        EXPECT_EQ(States(), std::vector<int>{c.state}) << c.file;
        EXPECT_EQ(m_Host.log, c.log) << c.file;
        EXPECT_FALSE(m_Controller->IsJobRunning()) << c.file;
        EXPECT_EQ(m_Controller->GetRunningIndex(), -1) << c.file;
    }
}

TEST_F(BatchController, RunsQueuedJobsInListOrderAndOnlyWhileActive)
{
    Queue({{"/p/ok.orp", 2, false}, {"/p/fail.orp", 1, false}});
    EXPECT_FALSE(m_Controller->IsJobRunning()) << "done and failed jobs are not picked";
    m_Controller->SetActive(false, false);
    Queue({{"/p/warn.orp", 0, false}, {"/q/ok.orp", 0, false}});
    EXPECT_FALSE(m_Controller->IsJobRunning()) << "processing is off";
    EXPECT_EQ(m_Host.title, "Orvex 批量拼接器");
    EXPECT_EQ(m_Controller->GetStatusText().utf8_string(), "空闲");
    m_Controller->OnStart();
    EXPECT_EQ(m_Controller->GetRunningIndex(), 2);
    FinishJob();
    EXPECT_EQ(m_Controller->GetRunningIndex(), 3) << "the end of a job starts the next";
    EXPECT_EQ(m_Host.title, "(1) Orvex 批量拼接器");
    FinishJob();
    EXPECT_EQ(States(), (std::vector<int>{2, 1, 2, 2}));
    EXPECT_FALSE(m_Controller->IsJobRunning());
}

TEST_F(BatchController, ACancelledJobStaysQueuedAndRunsAgainAfterStart)
{
    TemporaryFolder folder;
    const std::string file = QueueFileToDelete(folder, "block.orp");
    ASSERT_TRUE(WaitForStart()) << "the job never started";
    {
        ChooserPresenter cancelling;
        EXPECT_THROW(m_Controller->SetActive(false, true), TvkAbort);
        ASSERT_EQ(cancelling.questions.size(), 1u);
        EXPECT_EQ(cancelling.questions[0].message.utf8_string(), "这将中止当前的任务。确认吗?");
    }
    EXPECT_TRUE(m_Controller->IsActive());
    m_Controller->SetActive(false, false);
    EXPECT_EQ(m_Controller->GetStatusText().utf8_string(), "正在中止...");
    HandleJobEnd();
    EXPECT_EQ(States(), std::vector<int>{0});
    EXPECT_EQ(m_Host.log, file + ":\n已停止: 任务在完成之前被中止。\n") << "a stopped job has no result: the log says why";
    EXPECT_FALSE(m_Host.logShown) << "the user stopped it";
    EXPECT_TRUE(std::filesystem::exists(file)) << "a cancelled job is not deleted";
    EXPECT_EQ(m_Host.closeRequests, 0);
    EXPECT_FALSE(m_Controller->IsJobRunning());
    m_Controller->SetCloseWhenDone(true);
    m_Controller->OnStart();
    ASSERT_TRUE(WaitForStart()) << "the job never started";
    m_Finish = true;
    HandleJobEnd();
    EXPECT_EQ(Jobs().NumElements(), 0) << "its success takes it out of the queue";
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(m_Host.closeRequests, 1);
}

TEST_F(BatchController, AFailedDeleteWhenDoneJobLeavesQueueAndDisk)
{
    TemporaryFolder folder;
    const std::string file = QueueFileToDelete(folder, "fail.orp");
    FinishJob();
    EXPECT_EQ(Jobs().NumElements(), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(m_Host.log, file + ":\n错误: 坏了\n");
    EXPECT_TRUE(m_Host.logShown);
}

// A window stays open on a failed last job; a console host closes after its queue whatever
// the last job did, and the failures are counted for its exit status.
TEST_F(BatchController, ClosesWhenDoneOnlyAfterASuccessWithNothingLeft)
{
    struct Case
    {
        std::vector<std::string> files;
        bool waitsForItsUser;
        // Close requests after each job's end.
        std::vector<int> closes;
        int failed;
    };
    const Case cases[] = {
        {{"/p/ok.orp"}, true, {1}, 0},
        {{"/p/ok.orp", "/q/ok.orp"}, true, {0, 1}, 0},
        {{"/p/ok.orp", "/p/fail.orp"}, true, {0, 0}, 1},
        {{"/p/warn.orp", "/p/memory.orp"}, true, {0, 0}, 1},
        // A job cancelled at its question failed; the queue goes on.
        {{"/p/asks.orp", "/p/ok.orp"}, true, {0, 1}, 1},
        {{"/p/fail.orp", "/p/ok.orp"}, false, {0, 1}, 1},
        {{"/p/ok.orp", "/p/fail.orp"}, false, {0, 1}, 1},
        {{"/p/warn.orp", "/p/memory.orp"}, false, {0, 1}, 1},
        // Nobody answers a console's questions: a job cancelled at one failed.
        {{"/p/asks.orp", "/p/ok.orp"}, false, {0, 1}, 1},
        {{"/p/ok.orp", "/p/asks.orp"}, false, {0, 1}, 1},
    };
    int failedBefore = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.waitsForItsUser ? "window" : "console");
        m_Host.waitsForItsUser = c.waitsForItsUser;
        m_Controller->SetActive(false, false);
        m_Controller->RemoveAllJobs();
        m_Controller->SetCloseWhenDone(true);
        for (const std::string& file : c.files)
            Queue({{file, 0, false}});
        m_Host.closeRequests = 0;
        m_Controller->OnStart();
        for (int closes : c.closes)
        {
            FinishJob();
            EXPECT_EQ(m_Host.closeRequests, closes) << c.files.back();
        }
        EXPECT_EQ(m_Controller->CountFailedJobs() - failedBefore, c.failed) << c.files.back();
        failedBefore = m_Controller->CountFailedJobs();
    }
}

TEST_F(BatchController, TheRunningIndexFollowsInsertionsAndRemovals)
{
    struct Case
    {
        int kind;
        int first;
        int last;
        int moved;
    };
    // The running job is at 3.
    const Case cases[] = {
        {vkacInserted, 0, 2, 5},  {vkacInserted, 3, 4, 4},   {vkacInserted, 4, 6, 3},     {vkacRemoved, 0, 2, 1},
        {vkacRemoved, 4, 6, 3},   {vkacRemoved, 3, 4, -1},   {vkacRemoved, 1, 5, -1},     {vkacAboutToRemove, 0, 2, 3},
        {vkacChanged, 0, 5, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TorxBatchStitcherController::MovedRunningIndex(3, c.kind, c.first, c.last), c.moved)
            << c.kind << " [" << c.first << ", " << c.last << ")";
    EXPECT_EQ(TorxBatchStitcherController::MovedRunningIndex(-1, vkacInserted, 0, 1), -1);

    Queue({{"/p/ok.orp", 2, false}, {"/p/block.orp", 0, false}});
    ASSERT_TRUE(WaitForStart()) << "the job never started";
    Queue({{"/p/fail.orp", 0, false}});
    Jobs().Insert(0, TorxBatchQueue::Item(new TorxBatchListItem{"/p/first.orp", 2, false}));
    Jobs().Remove(1, 1);
    EXPECT_EQ(m_Controller->GetRunningIndex(), 1);
    wxThreadEvent message(orxEVT_BATCHSTITCHER_MESSAGE);
    message.SetString("note");
    m_Controller->ProcessEvent(message);
    EXPECT_EQ(m_Host.log, "/p/block.orp:\nnote\n") << "logged under the running job";
    m_Finish = true;
    HandleJobEnd();
    EXPECT_EQ(Files(), (std::vector<std::string>{"/p/first.orp", "/p/block.orp", "/p/fail.orp"}));
    EXPECT_EQ(States()[1], 2);
    FinishJob();
    EXPECT_EQ(States()[2], 1);
}

TEST_F(BatchController, AMessageWithoutARunningJobIsLoggedWithoutAProjectName)
{
    m_Controller->ClearLog();
    wxThreadEvent message(orxEVT_BATCHSTITCHER_MESSAGE);
    message.SetString("note");
    message.SetInt(1);
    m_Controller->ProcessEvent(message);
    EXPECT_EQ(m_Host.log, "警告: note\n");
}

TEST_F(BatchController, PausingHoldsTheJobAtItsNextCheck)
{
    SetProgressPauseWait(&PauseWait);
    m_Controller->OnPause();
    EXPECT_FALSE(m_Controller->IsPaused()) << "nothing runs";
    Queue({{"/p/block.orp", 0, false}, {"/p/ok.orp", 0, false}});
    ASSERT_TRUE(WaitForStart()) << "the job never started";
    m_Controller->OnPause();
    EXPECT_TRUE(m_Controller->IsPaused());
    EXPECT_EQ(m_Host.title, "(||) Orvex 批量拼接器");
    EXPECT_EQ(m_Controller->GetStatusText().utf8_string(), "暂停");
    ASSERT_TRUE(WaitForPause()) << "the job never paused";
    m_Controller->OnPause();
    EXPECT_FALSE(m_Controller->IsPaused());
    EXPECT_EQ(m_Host.title, "(2) Orvex 批量拼接器");
    m_Finish = true;
    g_Resume.release();
    HandleJobEnd();
    FinishJob();
    EXPECT_EQ(States(), (std::vector<int>{2, 2}));
}

TEST_F(BatchController, TheOpenBatchListFollowsTheQueue)
{
    TemporaryFolder folder;
    const wxString list = folder.Path("夜间.orxbatch");
    m_Controller->SetActive(false, false);
    Queue({{"/p/ok.orp", 0, false}});
    m_Controller->SaveListAs(list);
    EXPECT_EQ(m_Host.title, "夜间 - Orvex 批量拼接器");
    Queue({{"/p/fail.orp", 0, true}});
    m_Controller->OnStart();
    FinishJob();
    FinishJob();
    TorxBatchQueue stored;
    LoadBatchList(stored, list);
    ASSERT_EQ(stored.NumElements(), 1) << "the deleted job left the file too";
    EXPECT_EQ(stored.Get(0)->state, 2);

    m_Controller->SetCloseWhenDone(true);
    m_Controller->CloseBatchList();
    EXPECT_EQ(Jobs().NumElements(), 0);
    EXPECT_FALSE(m_Controller->GetCloseWhenDone());
    EXPECT_EQ(m_Controller->GetBatchListFile(), "");
    LoadBatchList(stored, list);
    EXPECT_EQ(stored.NumElements(), 1) << "closing does not write the emptied queue";

    m_Controller->SetActive(false, false);
    Queue({{"/p/ok.orp", 0, false}});
    m_Controller->SaveListAs(list);
    // A folder in its place cannot be replaced by the list.
    std::filesystem::remove(folder.Native("夜间.orxbatch"));
    std::filesystem::create_directory(folder.Native("夜间.orxbatch"));
    m_Host.log.clear();
    Queue({{"/q/ok.orp", 0, false}});
    EXPECT_EQ(m_Host.log, "错误: 不能打开文件 " + folder.Native("夜间.orxbatch") + " 写入\n")
        << "a failed write of the open list is logged";
}

// A list that could not be written is not open: the queue is still unsaved, and a list that
// was open before keeps following the queue.
TEST_F(BatchController, AFailedSaveAsKeepsTheListThatWasOpen)
{
    TemporaryFolder folder;
    const wxString unwritable = folder.Path("missing/l.orxbatch");
    m_Controller->SetActive(false, false);
    Queue({{"/p/ok.orp", 0, false}, {"/q/ok.orp", 0, false}});
    EXPECT_THROW(m_Controller->SaveListAs(unwritable), TvkException);
    EXPECT_EQ(m_Controller->GetBatchListFile(), "");
    EXPECT_EQ(m_Host.title, "Orvex 批量拼接器") << "the title names no list";
    m_Controller->CloseBatchList();
    EXPECT_EQ(Jobs().NumElements(), 2) << "the unsaved queue is not dropped as if it were stored";
    {
        ChooserPresenter presenter;
        EXPECT_THROW(m_Controller->AskSaveList(true), TvkAbort);
        EXPECT_EQ(presenter.questions.size(), 1u) << "the user is offered to save the queue";
    }

    const wxString list = folder.Path("l.orxbatch");
    m_Controller->SaveListAs(list);
    EXPECT_THROW(m_Controller->SaveListAs(unwritable), TvkException);
    EXPECT_EQ(m_Controller->GetBatchListFile(), list);
    Queue({{"/r/ok.orp", 0, false}});
    TorxBatchQueue stored;
    LoadBatchList(stored, list);
    EXPECT_EQ(stored.NumElements(), 3) << "the open list still follows the queue";
}

TEST_F(BatchController, OpeningAListReadsItBeforeAskingToSaveTheQueue)
{
    TemporaryFolder folder;
    const wxString list = folder.Path("l.orxbatch");
    WriteBytes(folder.Native("bad.orxbatch"), "not xml");
    TorxBatchQueue stored;
    AppendProjectFiles(stored, {"/s/ok.orp"});
    SaveBatchList(stored, list);
    m_Controller->SetActive(false, false);
    Queue({{"/p/ok.orp", 0, false}, {"/q/ok.orp", 0, false}});
    ChooserPresenter presenter;
    EXPECT_THROW(m_Controller->OpenBatchList(folder.Path("bad.orxbatch")), TvkException);
    EXPECT_TRUE(presenter.questions.empty()) << "a bad file is refused before the question";
    EXPECT_THROW(m_Controller->OpenBatchList(list), TvkAbort) << "the question answered Cancel";
    ASSERT_EQ(presenter.questions.size(), 1u);
    EXPECT_EQ(presenter.questions[0].message,
              wxString::FromUTF8("是否要保存当前方案的列表到批量列表?这样的话，以后你可以继续这些任务。"));
    EXPECT_EQ(presenter.questions[0].buttons,
              (std::vector<TbqMessageButton>{{5003, wxString::FromUTF8("保存(&S)")},
                                             {wxID_NO, wxString::FromUTF8("不保存(&D)")},
                                             {wxID_CANCEL, wxString::FromUTF8("取消(&C)")}}));
    EXPECT_EQ(Jobs().NumElements(), 2);

    presenter.replies.push_back({5003});
    presenter.Choose({folder.Path("saved.orxbatch")}, folder.Path());
    m_Controller->OpenBatchList(list);
    EXPECT_EQ(Files(), std::vector<std::string>{"/s/ok.orp"});
    EXPECT_EQ(m_Controller->GetBatchListFile(), list);
    EXPECT_EQ(m_DataUnit->GetRecentFiles().front(), list);
    EXPECT_EQ(m_Host.recentListRefreshes, 1);
    LoadBatchList(stored, folder.Path("saved.orxbatch"));
    EXPECT_EQ(stored.NumElements(), 2) << "the old queue was saved";
}

// Answers like ChooserPresenter, after doing what the event loop of a modal question could do
// meanwhile.
class BusyWhileAskingPresenter : public ChooserPresenter
{
public:
    explicit BusyWhileAskingPresenter(std::function<void()> meanwhile) : m_Meanwhile(std::move(meanwhile)) {}
    int Present(const wxString& message, int icon, bool plain, const std::vector<TbqMessageButton>& buttons) override
    {
        m_Meanwhile();
        return ChooserPresenter::Present(message, icon, plain, buttons);
    }

private:
    std::function<void()> m_Meanwhile;
};

// A job handed over while the save question waits starts at once; the list that was to be
// opened must not then replace the queue, or the running job would be gone at its end.
TEST_F(BatchController, AJobStartedWhileTheSaveQuestionWaitsKeepsTheQueue)
{
    TemporaryFolder folder;
    const wxString list = folder.Path("l.orxbatch");
    TorxBatchQueue stored;
    AppendProjectFiles(stored, {"/s/ok.orp"});
    SaveBatchList(stored, list);
    Queue({{"/p/ok.orp", 2, false}, {"/q/ok.orp", 2, false}});
    BusyWhileAskingPresenter presenter([this] { Queue({{"/p/block.orp", 0, false}}); });
    presenter.replies.push_back({wxID_NO});
    EXPECT_EQ(MessageOf([&] { m_Controller->OpenBatchList(list); }),
              "批量拼接器当前正忙；批量拼接列表只能被加载于批量拼接器没有激活的时候。");
    ASSERT_TRUE(WaitForStart()) << "the job never started";
    EXPECT_EQ(Files(), (std::vector<std::string>{"/p/ok.orp", "/q/ok.orp", "/p/block.orp"}));
    EXPECT_EQ(m_Controller->GetRunningIndex(), 2);
    EXPECT_EQ(m_Controller->GetBatchListFile(), "");
    m_Finish = true;
    EXPECT_NO_THROW(HandleJobEnd());
    EXPECT_EQ(States(), (std::vector<int>{2, 2, 2}));
}

// The job ended while its user read the stop's question: the stop found nothing to stop, and
// a later job whose own question its user answers Cancel is not taken for a stopped one, run
// again and asked again.
TEST_F(BatchController, AStopThatFoundNoJobLeavesALaterCancelledJobFailed)
{
    Queue({{"/p/block.orp", 0, false}});
    ASSERT_TRUE(WaitForStart()) << "the job never started";
    {
        BusyWhileAskingPresenter presenter([this] {
            m_Finish = true;
            HandleJobEnd();
        });
        presenter.replies.push_back({wxID_OK});
        m_Controller->SetActive(false, true);
    }
    EXPECT_EQ(States(), std::vector<int>{2});
    Queue({{"/p/asks.orp", 0, false}});
    m_Controller->OnStart();
    FinishJob();
    EXPECT_FALSE(m_Controller->IsJobRunning()) << "started again, it would ask again";
    EXPECT_EQ(States(), (std::vector<int>{2, 1}));
    EXPECT_EQ(m_Host.log, "/p/asks.orp:\n错误: 任务的问题被回答为取消，任务已被取消。\n");
}

TEST_F(BatchController, ACancellationLeftOverFromTheLastJobDoesNotLoseTheNextJobsEnd)
{
    FakeProgressClock clock;
    MakeController();
    Queue({{"/p/late.orp", 0, false}, {"/p/ok.orp", 0, false}});
    m_Go.release();
    ASSERT_TRUE(m_Controller->WaitForJobEnd());
    m_Controller->SetActive(false, false);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(States(), (std::vector<int>{2, 0})) << "the job had ended before the cancellation";
    std::vector<wxString> running{wxString()};
    for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
         !running.empty() && std::chrono::steady_clock::now() < deadline; std::this_thread::yield())
        m_Controller->GetPool().GetActiveJobs(running);
    ASSERT_TRUE(running.empty()) << "the worker never let the ended job go";
    // The next job's first check is due.
    FakeProgressClock::Advance(1000);
    m_Controller->OnStart();
    HandleJobEnd();
    ASSERT_TRUE(m_Controller->IsJobRunning()) << "the cancelled start is run again";
    FinishJob();
    EXPECT_EQ(States(), (std::vector<int>{2, 2}));
}

TEST_F(BatchController, TheNextJobStartsAtNoProgressWhateverTheWorkerStillDoes)
{
    SetProgressPauseWait(&PauseWait);
    Queue({{"/p/quiet.orp", 0, false}, {"/p/block.orp", 0, false}});
    ASSERT_TRUE(WaitForStart()) << "the job never started";
    // Holds the worker at the check after the first job, once its end is reported.
    m_Controller->OnPause();
    m_Go.release();
    ASSERT_TRUE(m_Controller->WaitForJobEnd());
    ASSERT_TRUE(WaitForPause()) << "the job never paused";
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(m_Controller->GetRunningIndex(), 1);
    m_Controller->OnPause();
    g_Resume.release();
    ASSERT_TRUE(WaitForStart()) << "the job never started";
    EXPECT_EQ(m_Controller->GetPool().GetTotalProgress(), 0.0);
    m_Finish = true;
    HandleJobEnd();
}

TEST_F(BatchController, DestroyingTheControllerCancelsTheRunningJob)
{
    TemporaryFolder folder;
    const std::string file = QueueFileToDelete(folder, "block.orp");
    ASSERT_TRUE(WaitForStart()) << "the job never started";
    m_Controller.reset();
    // The end that the cancelled job reported went with its receiver.
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(std::filesystem::exists(file)) << "a cancelled job is not deleted";
}
