// The batch stitcher's queue list: row heights, the gauge on the running row while rows grow,
// shrink, arrive and leave, and the state colours on screen.
#include "QueueListTestSupport.h"
#include "Screenshot.h"

namespace
{
class QueueListLayoutTest : public QueueListFixture
{
protected:
    void SetUp() override
    {
        QueueListFixture::SetUp();
        if (IsSkipped())
            return;
        // The first row makes the list measure its text.
        Fill({{"/q/x.orp"}}, -1);
        th = list->GetTextHeight();
        ASSERT_GT(th, 0);
    }

    static std::vector<QueueJob> FourJobs()
    {
        return {{"/q/a.orp"}, {"/q/b.orp"}, {"/q/c.orp"}, {"/q/d.orp"}};
    }
    // Every row as high as the text and its margins, the running one 24 more; the gauge at x 10
    // under the running row's text, hidden without one.
    void ExpectLaidOutFor(int runningRow)
    {
        for (int row = 0; row < queue.NumElements(); ++row)
            EXPECT_EQ(RowHeight(row), th + 10 + (row == runningRow ? 24 : 0)) << "row " << row;
        wxGauge* gauge = list->GetGauge();
        EXPECT_EQ(gauge->IsShown(), runningRow >= 0);
        if (runningRow >= 0)
        {
            EXPECT_EQ(gauge->GetPosition(), wxPoint(10, ShownRow(runningRow).y + th + 10));
        }
    }

    int th = 0;
};

TEST_F(QueueListLayoutTest, TheRunningRowIsTallerAndHoldsTheGaugeUnderItsText)
{
    EXPECT_EQ(list->GetGauge()->GetSize(), wxSize(120, 16));
    EXPECT_EQ(list->GetGauge()->GetRange(), 100);
    EXPECT_EQ(list->GetGauge()->GetName(), "gauge");
    auto* named = new QueueListProbe(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "jobs");
    EXPECT_EQ(named->GetName(), "jobs");
    named->Destroy();
    Fill(FourJobs(), -1);
    ExpectLaidOutFor(-1);
    for (const int runningRow : {1, 3, 0, -1})
    {
        SCOPED_TRACE(runningRow);
        running.index = runningRow;
        list->SetRunningItem(runningRow);
        Settle();
        EXPECT_EQ(list->GetRunningItem(), runningRow);
        ExpectLaidOutFor(runningRow);
    }
    for (const auto& [percent, shown] : {std::pair{42, 42}, {100, 100}, {150, 100}, {0, 0}, {-5, 0}})
    {
        list->SetProgress(percent);
        EXPECT_EQ(list->GetGauge()->GetValue(), shown) << percent;
    }
}

TEST_F(QueueListLayoutTest, TheGaugeAppearsOnlyOnceTheGrowingRowCanHoldIt)
{
    Fill(FourJobs(), -1);
    running.index = 2;
    list->SetRunningItem(2);
    int hiddenWhileGrowing = 0;
    int shownWhileGrowing = 0;
    for (int step = 0; step < 60; ++step)
    {
        g_QueueListClock += 10;
        list->GetAnimator().Step();
        const int height = RowHeight(2);
        const bool holds = height >= th + 10 + 16;
        EXPECT_EQ(list->GetGauge()->IsShown(), holds) << "height " << height;
        if (holds)
        {
            EXPECT_EQ(list->GetGauge()->GetPosition(), wxPoint(10, ShownRow(2).y + th + 10));
        }
        if (height > th + 10 && height < th + 34)
            ++(holds ? shownWhileGrowing : hiddenWhileGrowing);
    }
    EXPECT_GT(hiddenWhileGrowing, 0);
    EXPECT_GT(shownWhileGrowing, 0);
    ExpectLaidOutFor(2);
}

struct QueueEditCase
{
    const char* name;
    // Remove count rows at index, or insert one there when count is 0.
    int index;
    int count;
    int expectedRunning;
    const char* runningJob;
};

TEST_F(QueueListLayoutTest, TheGaugeStaysWithTheRunningJobWhileOtherRowsComeAndGo)
{
    const QueueEditCase cases[] = {
        {"removing a row above", 0, 1, 1, "/q/c.orp"},
        {"removing two rows above", 0, 2, 0, "/q/c.orp"},
        {"inserting a row above", 1, 0, 3, "/q/c.orp"},
        {"removing the row below", 3, 1, 2, "/q/c.orp"},
        {"inserting a row below", 3, 0, 2, "/q/c.orp"},
        {"removing the running row", 2, 1, -1, nullptr},
        {"removing the running row among others", 1, 3, -1, nullptr},
    };
    for (const QueueEditCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fill(FourJobs(), 2);
        ExpectLaidOutFor(2);
        if (c.count > 0)
            queue.Remove(c.index, c.count);
        else
            queue.Insert(c.index, TorxBatchQueue::Item(new TorxBatchListItem{"/q/new.orp"}));
        Settle();
        ASSERT_EQ(list->GetRunningItem(), c.expectedRunning);
        if (c.runningJob)
        {
            EXPECT_EQ(queue.Get(c.expectedRunning)->fileName, c.runningJob);
        }
        ExpectLaidOutFor(c.expectedRunning);
    }
}

TEST_F(QueueListLayoutTest, TheNextJobStartedWhileTheQueueReportsARemovalIsLaidOut)
{
    Fill(FourJobs(), 1);
    // The running job leaves; the owner starts the one after it and lays the list out before
    // the list has heard of the removal.
    running.afterReport = [this](const QueueReport& report) {
        if (report.kind == vkacRemoved && running.index < 0)
        {
            running.index = report.first;
            list->SetRunningItem(running.index);
        }
    };
    queue.Remove(1, 1);
    running.afterReport = nullptr;
    Settle();
    ASSERT_EQ(list->GetRunningItem(), 1);
    EXPECT_EQ(queue.Get(1)->fileName, "/q/c.orp");
    ExpectLaidOutFor(1);
}

// The list before it has shown any row: nothing measured, no row laid out.
using QueueListStartTest = QueueListFixture;

struct AddedJobCase
{
    const char* name;
    std::vector<QueueJob> before;
    // Where the new job goes; the owner starts it while the queue reports it.
    int index;
};

TEST_F(QueueListStartTest, AJobStartedWhileTheQueueReportsItsArrivalIsLaidOut)
{
    const QueueJob done{"/q/done.orp", TorxBatchListItem::Done};
    const AddedJobCase cases[] = {
        {"the first job of an empty queue", {}, 0},
        {"a job added after finished ones", {done, done}, 2},
        {"a job inserted before a finished one", {done}, 0},
    };
    for (const AddedJobCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fill(c.before, -1);
        running.afterReport = [this](const QueueReport& report) {
            if (report.kind == vkacInserted && running.index < 0)
            {
                running.index = report.first;
                list->SetRunningItem(running.index);
            }
        };
        queue.Insert(c.index, TorxBatchQueue::Item(new TorxBatchListItem{"/q/new.orp"}));
        running.afterReport = nullptr;
        Settle();
        ASSERT_EQ(list->GetRunningItem(), c.index);
        const int th = list->GetTextHeight();
        ASSERT_GT(th, 0);
        for (int row = 0; row < queue.NumElements(); ++row)
            EXPECT_EQ(RowHeight(row), th + 10 + (row == c.index ? 24 : 0)) << "row " << row;
        EXPECT_TRUE(list->GetGauge()->IsShown());
        EXPECT_EQ(list->GetGauge()->GetPosition(), wxPoint(10, ShownRow(c.index).y + th + 10));
        running.index = -1;
    }
}

TEST_F(QueueListLayoutTest, TheGaugeScrollsWithTheRunningRow)
{
    std::vector<QueueJob> jobs;
    for (int i = 0; i < 30; ++i)
        jobs.push_back({"/q/job" + std::to_string(i) + ".orp"});
    Fill(jobs, 12);
    for (const int y : {150, 40, 0})
    {
        SCOPED_TRACE(y);
        list->ScrollTo(y, false);
        ASSERT_EQ(list->GetViewStart().y, y);
        ExpectLaidOutFor(12);
    }
}

TEST_F(QueueListLayoutTest, DetachingTheQueueLeavesNoRowsAndNoGauge)
{
    Fill(FourJobs(), 1);
    ASSERT_TRUE(list->GetGauge()->IsShown());
    list->SetBatchList(nullptr);
    EXPECT_EQ(list->GetRowCount(), 0);
    EXPECT_EQ(list->GetRunningItem(), -1);
    EXPECT_FALSE(list->GetGauge()->IsShown());
    EXPECT_EQ(list->GetJobText(0), wxString());
}

// Pixels of exactly one colour inside an area of the picture.
int CountPixels(const wxImage& shot, const wxRect& area, const wxColour& colour)
{
    int count = 0;
    for (int y = std::max(area.y, 0); y < std::min(area.GetBottom() + 1, shot.GetHeight()); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.GetRight() + 1, shot.GetWidth()); ++x)
            count += wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)) == colour;
    return count;
}

TEST_F(QueueListLayoutTest, ScreenshotShowsFailedAndDoneJobsInTheirColours)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    // Upright strokes give whole pixels in the text colour.
    Fill({{"/lll/IIIIII failed.orp", TorxBatchListItem::Failed},
          {"/lll/IIIIII done.orp", TorxBatchListItem::Done},
          {"/lll/IIIIII queued.orp"},
          {"/lll/IIIIII running.orp"}},
         3);
    list->SetProgress(60);
    list->SetSelectedItems({});
    // The toolkit places and draws the shown gauge in a later frame of its own: the picture is
    // taken again, between rounds of events, until the gauge is in it.
    const wxRect gauge = list->GetGauge()->GetRect();
    const int gaugeArea = gauge.width * gauge.height;
    wxImage shot;
    PumpUntil(
        [&] {
            shot = LoadScreenshot(Screenshot(list, "queue_list_states"));
            // Drawn where it stands: not the list's white there.
            return gaugeArea - CountPixels(shot, gauge, *wxWHITE) > gaugeArea / 8;
        },
        "the gauge drawn in the list's picture");
    const wxColour failed(160, 0, 0), done(80, 120, 80), queued(0, 0, 0);
    const auto textArea = [&](int row) {
        const wxRect shown = ShownRow(row);
        return wxRect(10, shown.y + 5, shown.width - 10, th);
    };
    EXPECT_GT(CountPixels(shot, textArea(0), failed), 0);
    EXPECT_EQ(CountPixels(shot, textArea(0), done), 0);
    EXPECT_GT(CountPixels(shot, textArea(1), done), 0);
    EXPECT_EQ(CountPixels(shot, textArea(1), failed), 0);
    EXPECT_GT(CountPixels(shot, textArea(2), queued), 0);
    EXPECT_EQ(CountPixels(shot, textArea(2), failed) + CountPixels(shot, textArea(2), done), 0);
}
}
