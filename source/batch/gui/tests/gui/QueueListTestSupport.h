// The batch stitcher's queue list on a frame, over a queue whose running index a stand-in for
// the controller keeps by the controller's own rule; the list's animator on a clock the test
// sets, its menu recorded instead of popped up.
#pragma once

#include "EventPump.h"
#include "GuiTestMain.h"
#include "TorxBatchStitcherController.h"
#include "TorxBatchStitcherProjectSmartListCtrl.h"

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/menu.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

inline std::int64_t g_QueueListClock = 0;
inline std::int64_t QueueListClock()
{
    return g_QueueListClock;
}

// The menu's states when it would have popped up.
struct QueueMenuState
{
    bool openEnabled;
    bool toggleEnabled;
    bool toggleChecked;
    bool othersEnabled;
    bool operator==(const QueueMenuState&) const = default;
};

inline void PrintTo(const QueueMenuState& s, std::ostream* out)
{
    *out << "{open " << s.openEnabled << ", toggle " << s.toggleEnabled << " ticked " << s.toggleChecked
         << ", others " << s.othersEnabled << "}";
}

class QueueListProbe : public TorxBatchStitcherProjectSmartListCtrl
{
public:
    using TorxBatchStitcherProjectSmartListCtrl::TorxBatchStitcherProjectSmartListCtrl;

    std::vector<QueueMenuState> menus;

protected:
    bool DoPopupMenu(wxMenu* menu, int, int) override
    {
        using L = TorxBatchStitcherProjectSmartListCtrl;
        menus.push_back({menu->IsEnabled(L::kOpenProjectId), menu->IsEnabled(L::kDeleteWhenDoneId),
                         menu->IsChecked(L::kDeleteWhenDoneId),
                         menu->IsEnabled(L::kRemoveSelectedId) && menu->IsEnabled(L::kSetDoneId) &&
                             menu->IsEnabled(L::kSetQueuedId)});
        return true;
    }
};

// A report of the queue to its observers.
struct QueueReport
{
    int kind;
    int first;
    int last;
    bool operator==(const QueueReport&) const = default;
};

inline void PrintTo(const QueueReport& r, std::ostream* out)
{
    *out << "{" << r.kind << ", " << r.first << ", " << r.last << "}";
}

// Holds the running index as the controller does and records the changes and removals.
struct RunningJobStandIn
{
    int index = -1;
    std::vector<QueueReport> reports;
    // Called after the index moved, as the controller goes on to start the next job.
    std::function<void(const QueueReport&)> afterReport;

    static void Observe(void* self, TvkObservableArrayBase*, int kind, int first, int last)
    {
        auto* standIn = static_cast<RunningJobStandIn*>(self);
        standIn->index = TorxBatchStitcherController::MovedRunningIndex(standIn->index, kind, first, last);
        if (kind == vkacChanged || kind == vkacRemoved)
            standIn->reports.push_back({kind, first, last});
        if (standIn->afterReport)
            standIn->afterReport({kind, first, last});
    }
};

struct QueueJob
{
    std::string fileName;
    int state = TorxBatchListItem::Queued;
    bool deleteWhenDone = false;
    bool operator==(const QueueJob&) const = default;
};

inline void PrintTo(const QueueJob& job, std::ostream* out)
{
    *out << "{" << job.fileName << ", " << job.state << ", " << job.deleteWhenDone << "}";
}

class QueueListFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        g_QueueListClock = AnimationClockNow();
        frame = new wxFrame(nullptr, wxID_ANY, "queue", wxPoint(20, 20), wxSize(420, 300));
        list = new QueueListProbe(frame, TorxBatchStitcherProjectSmartListCtrl::kListId);
        list->GetAnimator().SetClock(&QueueListClock);
        frame->Bind(orxEVT_BATCH_QUEUE_OPEN_PROJECT, [this](wxCommandEvent& event) {
            EXPECT_EQ(event.GetId(), TorxBatchStitcherProjectSmartListCtrl::kListId);
            opened.push_back(event.GetString());
        });
        frame->Show();
        PumpUntil([this] { return list->IsShownOnScreen(); }, "the list on screen");
        PumpUntil([this] { return list->MeasureText("x", list->GetListFont()).x > 0; }, "the first paint");
        // Registered before the list, as the controller's queue is: the index has moved when
        // the list hears of a change.
        queue.AddObserver(&RunningJobStandIn::Observe, &running);
        list->SetBatchList(&queue);
        list->SetRunningIndexSource([this] { return running.index; });
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        PumpPending();
        queue.RemoveObserver(&RunningJobStandIn::Observe, &running);
    }

    // The queue holds exactly these jobs, the one at runningRow running, every row settled.
    void Fill(const std::vector<QueueJob>& jobs, int runningRow)
    {
        if (queue.NumElements() > 0)
            queue.Remove(0, queue.NumElements());
        for (const QueueJob& job : jobs)
        {
            auto item = TorxBatchQueue::Item(new TorxBatchListItem);
            item->fileName = wxString::FromUTF8(job.fileName.c_str());
            item->state = job.state;
            item->deleteWhenDone = job.deleteWhenDone;
            queue.Insert(queue.NumElements(), item);
        }
        running.index = runningRow;
        list->SetRunningItem(runningRow);
        Settle();
        running.reports.clear();
        opened.clear();
    }
    std::vector<QueueJob> Jobs() const
    {
        std::vector<QueueJob> jobs;
        for (int i = 0; i < queue.NumElements(); ++i)
            jobs.push_back({queue.Get(i)->fileName.utf8_string(), queue.Get(i)->state, queue.Get(i)->deleteWhenDone});
        return jobs;
    }
    // Every height animation to its end.
    void Settle()
    {
        g_QueueListClock += 2000;
        list->GetAnimator().Step();
    }
    int RowHeight(int row)
    {
        wxRect rect;
        list->GetItemRect(row, rect);
        return rect.height;
    }
    // The row's rectangle in window coordinates.
    wxRect ShownRow(int row)
    {
        wxRect rect;
        list->GetItemRect(row, rect);
        return list->CalcScrolledRect(rect.x, rect.y, rect.width, rect.height);
    }
    void PostMenuCommand(int id)
    {
        wxPostEvent(list, wxCommandEvent(wxEVT_MENU, id));
        PumpPending();
    }

    wxFrame* frame = nullptr;
    QueueListProbe* list = nullptr;
    TorxBatchQueue queue;
    RunningJobStandIn running;
    std::vector<wxString> opened;
};
