// The batch stitcher window running jobs: starting, stopping and removing, the batch list kept
// current, the save question, closing, the title, the log, the status row, handed-over command
// lines, drops, destruction while a job runs, and pictures of the window.
#include "BatchStitcherFrameTestSupport.h"
#include "Screenshot.h"
#include "TbqFileDropTarget.h"
#include "TvkExtNotebook.h"

#include <wx/gauge.h>
#include <wx/weakref.h>

namespace
{
using BatchStitcherJobs = BatchStitcherFrameFixture;

const char kSaveQuestion[] = "是否要保存当前方案的列表到批量列表?这样的话，以后你可以继续这些任务。";

// Follows processing from a new window, where it is on with nothing queued, through a confirmed
// stop, after which the queue can be emptied.
TEST_F(BatchStitcherJobs, ANewWindowStartsAnAddedJobAtOnceAndEmptiesOnlyAfterStop)
{
    EXPECT_FALSE(MenuEnabled(kBatchStitcherStartId));
    EXPECT_TRUE(MenuEnabled(kBatchStitcherStopId));
    Add({"a-block.orp"});
    // True as soon as Add returns; no start command was sent.
    EXPECT_TRUE(Controller().IsJobRunning());
    ASSERT_TRUE(WaitForStart());
    EXPECT_EQ(m_Frame->GetJobList()->GetRunningItem(), 0);
    EXPECT_FALSE(MenuEnabled(kBatchStitcherRemoveAllId));
    // Sent straight to the window, which bypasses the disabled menu item. The handler therefore
    // has to refuse by itself, and the job count shows that it does.
    Command(kBatchStitcherRemoveAllId);
    EXPECT_EQ(Jobs().NumElements(), 1) << "the command is refused while processing is on";

    // The presenter needs its answer before the command asks, because the question is answered
    // inside the call.
    m_Presenter.replies.push_back({wxID_OK});
    Command(kBatchStitcherStopId);
    ASSERT_EQ(m_Presenter.questions.size(), 1u);
    EXPECT_EQ(Utf8(m_Presenter.questions[0].message), "这将中止当前的任务。确认吗?");
    // The abort reaches the worker at its next check, so the end of the job has to be waited for
    // before its state is read.
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(States(), std::vector<int>{TorxBatchListItem::Queued}) << "a cancelled job stays queued";
    EXPECT_TRUE(MenuEnabled(kBatchStitcherRemoveAllId));
    Command(kBatchStitcherRemoveAllId);
    EXPECT_EQ(Jobs().NumElements(), 0);
}

TEST_F(BatchStitcherJobs, OnlyTheRunningRowSelectedLeavesNothingToRemove)
{
    // The first job blocks, so row 0 is the running one and row 1 stays queued for the whole test.
    Add({"a-block.orp", "b-ok.orp"});
    ASSERT_TRUE(WaitForStart());
    // The selection reaches the command with the status line's next tick.
    auto select = [this](const std::set<int>& rows) {
        m_Frame->GetJobList()->SetSelectedItems(rows);
        // The tick is sent by hand instead of waiting for the timer, so the commands are current
        // when the lambda returns.
        wxTimerEvent tick(m_Frame->GetStatusTimer());
        m_Frame->ProcessWindowEvent(tick);
    };
    select({0});
    EXPECT_FALSE(MenuEnabled(kBatchStitcherRemoveProjectsId));
    EXPECT_FALSE(m_Frame->GetToolBar()->GetToolEnabled(kBatchStitcherRemoveProjectsId));
    select({0, 1});
    EXPECT_TRUE(MenuEnabled(kBatchStitcherRemoveProjectsId));
    EXPECT_TRUE(m_Frame->GetToolBar()->GetToolEnabled(kBatchStitcherRemoveProjectsId));
    // Both rows are still selected: the queued one goes and the running one is skipped.
    Command(kBatchStitcherRemoveProjectsId);
    ASSERT_EQ(Jobs().NumElements(), 1) << "the running job stays";
    EXPECT_TRUE(Jobs().Get(0)->fileName.EndsWith("a-block.orp"));
    // The job left over is the running one, so the number in the title includes it.
    EXPECT_EQ(Utf8(m_Frame->GetTitle()), "(1) Orvex 批量拼接器");
}

// The save question depends on how much would be lost: two queued jobs bring it up, a single one
// is replaced without asking.
TEST_F(BatchStitcherJobs, OpeningAListAsksToSaveSeveralQueuedJobs)
{
    TorxBatchQueue stored;
    AppendProjectFiles(stored, {Project("s-ok.orp")});
    const wxString list = m_Files.Path("stored.orxbatch");
    SaveBatchList(stored, list);
    // Processing is switched off so that the added jobs stay queued; otherwise they would start at
    // once and the number of queued jobs would depend on timing.
    Controller().SetActive(false, false);
    struct Case
    {
        const char* name;
        std::vector<std::string> queued;
        int answer;
        bool asked;
        bool opened;
    };
    // The answer of the last case is not used, as no question comes. It is Cancel so that an
    // unexpected question would show in the result as well.
    const Case cases[] = {
        {"two jobs, Cancel", {"a-ok.orp", "b-ok.orp"}, wxID_CANCEL, true, false},
        {"two jobs, do not save", {"a-ok.orp", "b-ok.orp"}, wxID_NO, true, true},
        {"one job", {"a-ok.orp"}, wxID_CANCEL, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty queue, whatever the one before it left.
        Controller().RemoveAllJobs();
        Add(c.queued);
        m_Presenter.questions.clear();
        // Assigned and not appended, so an answer that was not used does not carry over to the
        // next case.
        m_Presenter.replies = {{c.answer}};
        // A refused opening may leave by TvkAbort. The exception itself is not checked; the list
        // file and the jobs below tell whether the list was opened.
        try
        {
            Controller().OpenBatchList(list);
        }
        catch (const TvkAbort&)
        {
        }
        // Fatal, because the question is read by index below.
        ASSERT_EQ(m_Presenter.questions.size(), c.asked ? 1u : 0u);
        if (c.asked)
        {
            const ChooserPresenter::Question& question = m_Presenter.questions[0];
            EXPECT_EQ(Utf8(question.message), kSaveQuestion);
            EXPECT_EQ(question.icon, wxICON_QUESTION);
            // The ids, labels and order of the buttons all count. 5104 and 5101 are the values of
            // wxID_NO and wxID_CANCEL, the answers used in the cases.
            const std::vector<TbqMessageButton> buttons = {{5003, wxString::FromUTF8("保存(&S)")},
                                                           {5104, wxString::FromUTF8("不保存(&D)")},
                                                           {5101, wxString::FromUTF8("取消(&C)")}};
            EXPECT_EQ(question.buttons, buttons);
        }
        EXPECT_EQ(Controller().GetBatchListFile(), c.opened ? list : wxString());
        // An opened list replaces the queue, leaving its one stored job; after Cancel both added
        // jobs are still there.
        EXPECT_EQ(Jobs().NumElements(), c.opened ? 1 : static_cast<int>(c.queued.size()));
        if (c.opened)
        {
            EXPECT_TRUE(Jobs().Get(0)->fileName.EndsWith("s-ok.orp"));
        }
        // Without this the list of an opened case would still be the open one when the next case
        // starts.
        Controller().CloseBatchList();
    }
}

TEST_F(BatchStitcherJobs, AnOpenListFollowsTheQueueAndClosingItLeavesTheFile)
{
    const wxString list = m_Files.Path("list.orxbatch");
    TorxBatchQueue stored;
    // The blocking job stands first and holds back the other two, so their states change just when
    // the test changes them.
    AppendProjectFiles(stored, {Project("a-block.orp"), Project("b-note.orp"), Project("c-ok.orp")});
    SaveBatchList(stored, list);
    Controller().OpenBatchList(list);
    ASSERT_TRUE(WaitForStart());
    // Reads the file anew on each call, so the checks see what was written to disk and not the
    // queue in memory. In the numbers below 0 is queued and 2 is done.
    auto fileStates = [&] {
        std::vector<int> states;
        for (const TorxBatchQueue::Item& job : ReadBatchList(list))
            states.push_back(job->state);
        return states;
    };
    EXPECT_EQ(fileStates(), (std::vector<int>{0, 0, 0}));
    // Of the three jobs only the last one changes, as the states 0, 0, 2 show.
    Controller().SetJobStates(2, 3, TorxBatchListItem::Done);
    EXPECT_EQ(fileStates(), (std::vector<int>{0, 0, 2})) << "a job set to done";
    // Goes to the queue directly and not through the controller, and the file has to follow all
    // the same.
    Jobs().Remove(2, 1);
    EXPECT_EQ(fileStates(), (std::vector<int>{0, 0})) << "a job removed";
    // Waits until no job runs, so the note job behind the blocking one has ended too and both
    // states are 2.
    FinishBlockingJob();
    EXPECT_EQ(fileStates(), (std::vector<int>{2, 2})) << "jobs that ended";
    EXPECT_EQ(Utf8(m_Frame->GetTitle()), "list - Orvex 批量拼接器");

    const std::string before = ReadBytes(m_Files.Native("list.orxbatch"));
    // Closing the list is not available while processing is on.
    Controller().SetActive(false, false);
    Command(kBatchStitcherCloseListId);
    EXPECT_EQ(Jobs().NumElements(), 0);
    EXPECT_EQ(Controller().GetBatchListFile(), wxString());
    // The queue is emptied on closing, and that must not be written to the file as the removal
    // above was.
    EXPECT_EQ(ReadBytes(m_Files.Native("list.orxbatch")), before);
}

TEST_F(BatchStitcherJobs, ClosingWhileAJobRunsAsksAndNoKeepsWindowAndJob)
{
    Add({"a-block.orp"});
    ASSERT_TRUE(WaitForStart());
    m_Presenter.replies.push_back({wxID_CANCEL});
    // False allows the window to refuse, and Close returns false when it does.
    EXPECT_FALSE(m_Frame->Close(false));
    PumpPending();
    ASSERT_EQ(m_Presenter.questions.size(), 1u);
    EXPECT_EQ(Utf8(m_Presenter.questions[0].message), "这将中止当前的任务。确认吗?");
    EXPECT_FALSE(m_Frame->IsBeingDeleted());
    // The refusal must leave everything as it was: the job running, processing on and the row
    // still marked. The job is then ended by TearDown, which lets blocking jobs finish.
    EXPECT_TRUE(Controller().IsJobRunning());
    EXPECT_TRUE(Controller().IsActive());
    EXPECT_EQ(m_Frame->GetJobList()->GetRunningItem(), 0);
}

// Confirmed: the job is aborted, nothing else starts, and the open list keeps both jobs queued.
TEST_F(BatchStitcherJobs, ClosingWhileAJobRunsWithYesAbortsItAndLeavesTheListQueued)
{
    const wxString list = m_Files.Path("list.orxbatch");
    Add({"a-block.orp", "b-ok.orp"});
    ASSERT_TRUE(WaitForStart());
    // Saved while the first job runs. Both jobs are stored as queued, and the copy taken next is
    // what the file must still hold at the end.
    Controller().SaveListAs(list);
    const std::string before = ReadBytes(m_Files.Native("list.orxbatch"));
    // Turns null when the window is deleted, which a plain pointer would not show.
    wxWeakRef<wxWindow> frame(m_Frame);
    m_Presenter.replies.push_back({wxID_OK});
    EXPECT_TRUE(m_Frame->Close(false));
    EXPECT_TRUE(PumpUntil([&frame] { return frame.get() == nullptr; }, "the window's end"));
    // The window is gone, and TearDown would otherwise call Destroy through a dangling pointer.
    m_Frame = nullptr;
    EXPECT_EQ(m_Presenter.questions.size(), 1u);
    // The body counts its end on abort as well, so one means that the blocking job was really
    // left.
    EXPECT_EQ(m_BlockingEnded.load(), 1);
    EXPECT_EQ(ReadBytes(m_Files.Native("list.orxbatch")), before);
}

// The session ends: nobody is asked, and the job is over before the window goes.
TEST_F(BatchStitcherJobs, AClosingThatCannotBeRefusedAsksNothingAndWaitsForTheJob)
{
    Add({"a-block.orp"});
    ASSERT_TRUE(WaitForStart());
    wxWeakRef<wxWindow> frame(m_Frame);
    // True forbids a refusal, so there is nothing to ask.
    EXPECT_TRUE(m_Frame->Close(true));
    EXPECT_TRUE(m_Presenter.questions.empty());
    // Checked before any event is pumped: the job has to end within Close itself. The controller
    // can still be asked on the next line because the window is deleted later, from the event
    // loop.
    EXPECT_EQ(m_BlockingEnded.load(), 1);
    EXPECT_FALSE(Controller().IsActive());
    EXPECT_TRUE(PumpUntil([&frame] { return frame.get() == nullptr; }, "the window's end"));
    m_Frame = nullptr;
}

TEST_F(BatchStitcherJobs, TheTitleCountsQueuedJobsWhileProcessingIsOn)
{
    Add({"a-block.orp", "b-ok.orp", "c-ok.orp"});
    ASSERT_TRUE(WaitForStart());
    // Three includes the running job, which counts as queued until it ends.
    EXPECT_EQ(Utf8(m_Frame->GetTitle()), "(3) Orvex 批量拼接器");
    Command(kBatchStitcherPauseId);
    // While paused, the bars take the place of the number.
    EXPECT_EQ(Utf8(m_Frame->GetTitle()), "(||) Orvex 批量拼接器");
    m_Presenter.replies.push_back({wxID_OK});
    Command(kBatchStitcherStopId);
    ASSERT_TRUE(WaitForIdle());
    // No number is shown once processing is off, though the jobs are still in the queue.
    EXPECT_EQ(Utf8(m_Frame->GetTitle()), "Orvex 批量拼接器");
}

TEST_F(BatchStitcherJobs, TheLogShowsABlockPerProjectWithAnEmptyLineBetween)
{
    EXPECT_EQ(Utf8(m_Frame->GetLog()->GetValue()), "没有错误。");
    Add({"a-note.orp", "b-fail.orp"});
    ASSERT_TRUE(WaitForIdle());
    const std::string a = Utf8(m_Files.Path("a-note.orp"));
    const std::string b = Utf8(m_Files.Path("b-fail.orp"));
    // A block is the project's path with a colon, then its messages, each ending its line. The
    // second newline after the note is the empty line between the blocks; none follows the last
    // block.
    EXPECT_EQ(Utf8(m_Frame->GetLog()->GetValue()), a + ":\n说明\n\n" + b + ":\n错误: 坏了\n");
    EXPECT_EQ(m_Frame->GetNotebook()->GetSelectedPageId(), kBatchStitcherLogPageId) << "an error shows the log";
    EXPECT_EQ(States(), (std::vector<int>{TorxBatchListItem::Done, TorxBatchListItem::Failed}));
    wxCommandEvent clear(wxEVT_BUTTON, kBatchStitcherClearLogId);
    m_Frame->FindWindow(kBatchStitcherClearLogId)->ProcessWindowEvent(clear);
    // Clearing brings back the sentence of an untouched log and does not leave the control empty.
    EXPECT_EQ(Utf8(m_Frame->GetLog()->GetValue()), "没有错误。");
}

TEST_F(BatchStitcherJobs, TheStatusRowFollowsTheJob)
{
    wxWindow* statusPanel = m_Frame->FindWindow(kBatchStitcherStatusPanelId);
    // Measured while the stop button is hidden, to show later that the button's coming and going
    // does not shift the layout.
    const int rowHeight = statusPanel->GetSize().GetHeight();
    // Updates the row before reading it, so a check does not depend on when the status timer last
    // ticked.
    auto status = [this] {
        m_Frame->UpdateStatus();
        return Utf8(m_Frame->GetStatusText()->GetLabel());
    };
    EXPECT_EQ(status(), "空闲");
    EXPECT_FALSE(m_Frame->GetStopButton()->IsShown());
    Add({"a-block.orp"});
    ASSERT_TRUE(WaitForStart());
    // The worker's text reaches the pool as it is set; its percent with the next check.
    ASSERT_TRUE(PumpUntil([&] { return status() == "正在拼接" && m_Frame->GetJobList()->GetGauge()->GetValue() == 40; },
                          "the job's text and percent"));
    EXPECT_TRUE(m_Frame->GetStopButton()->IsShown());
    EXPECT_EQ(statusPanel->GetSize().GetHeight(), rowHeight) << "the row keeps its height";
    Command(kBatchStitcherPauseId);
    // The pause replaces the job's own text.
    EXPECT_EQ(status(), "暂停");
    m_Presenter.replies.push_back({wxID_OK});
    wxCommandEvent stop(wxEVT_BUTTON, kBatchStitcherStopButtonId);
    // Stops the job out of the pause, so the abort has to get through to a paused worker.
    m_Frame->GetStopButton()->ProcessWindowEvent(stop);
    // The text stands from the confirmed stop until the window has handled the end of the job.
    EXPECT_EQ(status(), "正在中止...");
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(status(), "空闲");
    EXPECT_FALSE(m_Frame->GetStopButton()->IsShown());
    EXPECT_EQ(statusPanel->GetSize().GetHeight(), rowHeight);
}

TEST_F(BatchStitcherJobs, AHandedOverCommandLineRaisesTheWindow200MillisecondsLater)
{
    // Noted by OpenFrame before it stopped the timer: a new window plans the same raise as a
    // handed-over command line does.
    EXPECT_TRUE(m_RaiseAtStart);
    m_Frame->PrepareService({}, wxString(), -1);
    // The path is quoted so that a folder name with spaces stays one argument.
    Controller().PostCommandLine("-batch \"" + Project("a-ok.orp") + "\"");
    PumpPending();
    // The line has been handled by now, but the raise is merely planned.
    EXPECT_EQ(m_Frame->raised, 0);
    EXPECT_TRUE(m_Frame->GetRaiseTimer().IsRunning());
    EXPECT_TRUE(m_Frame->GetRaiseTimer().IsOneShot());
    EXPECT_EQ(m_Frame->GetRaiseTimer().GetInterval(), 200);
    // Stepped by hand: a slow run must not see it fire by itself.
    m_Frame->GetRaiseTimer().Stop();
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(States(), std::vector<int>{TorxBatchListItem::Done}) << "the line was processed";
    wxTimerEvent tick(m_Frame->GetRaiseTimer());
    m_Frame->ProcessWindowEvent(tick);
    EXPECT_EQ(m_Frame->raised, 1);
}

TEST_F(BatchStitcherJobs, DroppedProjectsAreAddedAndAMissingFileWarnsOnce)
{
    // Keeps the dropped jobs queued, so none is started or changes state during the test.
    Controller().SetActive(false, false);
    auto* target = dynamic_cast<TbqFileDropTarget*>(m_Frame->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString files;
    files.Add(Project("a-ok.orp"));
    files.Add(Project("b-ok.orp"));
    EXPECT_TRUE(target->OnDropFiles(10, 10, files));
    // The drop is carried out with the pending events, not within OnDropFiles, so the checks come
    // after the pump.
    PumpPending();
    EXPECT_EQ(Jobs().NumElements(), 2);
    // This raise came without a timer tick being sent, unlike that of a command line.
    EXPECT_EQ(m_Frame->raised, 1);
    EXPECT_TRUE(m_Presenter.questions.empty());

    wxArrayString missing;
    // This file exists, yet it is not added either: one missing file makes the whole drop fail,
    // and the count stays at two.
    missing.Add(Project("c-ok.orp"));
    missing.Add(m_Files.Path("gone.orp"));
    EXPECT_TRUE(target->OnDropFiles(10, 10, missing));
    PumpPending();
    ASSERT_EQ(m_Presenter.questions.size(), 1u);
    EXPECT_EQ(Utf8(m_Presenter.questions[0].message), "文件未找到: " + Utf8(m_Files.Path("gone.orp")));
    EXPECT_EQ(m_Presenter.questions[0].icon, wxICON_WARNING);
    EXPECT_EQ(Jobs().NumElements(), 2) << "none of the second drop";
}

// The worker is stopped and waited for while the window goes; what it posted late goes with
// the controller, and no state is written after the pool is gone.
TEST_F(BatchStitcherJobs, DestroyingTheWindowWhileAJobRunsStopsTheJob)
{
    const wxString list = m_Files.Path("list.orxbatch");
    Add({"a-block.orp", "b-warn.orp"});
    ASSERT_TRUE(WaitForStart());
    Controller().SaveListAs(list);
    const std::string before = ReadBytes(m_Files.Native("list.orxbatch"));
    // Deleted directly, without Close or Destroy: no question can come up, and the destructor has
    // to end the running job by itself.
    delete m_Frame;
    m_Frame = nullptr;
    // Gives events the worker posted late a chance to be handled, now that window and controller
    // are gone.
    PumpPending();
    // Neither the aborted job nor the waiting one may have been written with a new state.
    EXPECT_EQ(ReadBytes(m_Files.Native("list.orxbatch")), before);
}

TEST_F(BatchStitcherJobs, PicturesOfRunningDoneAndFailedJobsAndTheLog)
{
    m_Frame->SetSize(500, 360);
    // One job for each look of a row: done, failed, running and queued. The blocking job keeps the
    // last one from starting while the pictures are taken.
    Add({"a-ok.orp", "b-fail.orp", "c-block.orp", "d-ok.orp"});
    ASSERT_TRUE(WaitForStart());
    ASSERT_TRUE(PumpUntil([this] { return m_Frame->GetJobList()->GetGauge()->IsShown(); }, "the gauge"));
    // The failed job has switched the notebook to the log, so the job page has to be chosen again.
    m_Frame->GetNotebook()->SelectPage(kBatchStitcherJobsPageId);
    TAKE_SCREENSHOT(m_Frame, "batch-stitcher-running");
    m_Frame->GetNotebook()->SelectPage(kBatchStitcherLogPageId);
    // A blocking job posts no messages, so the warning is added by hand to show a second project's
    // block below the error.
    Controller().AppendLog(wxString::FromUTF8("警告: 注意"), m_Files.Path("c-block.orp"), true);
    TAKE_SCREENSHOT(m_Frame, "batch-stitcher-log");
}
} // namespace
