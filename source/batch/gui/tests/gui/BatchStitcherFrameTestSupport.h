// The batch stitcher window over a batch-mode data unit in a private configuration, its pool
// running job bodies the test injects: what a job does is chosen by the end of its file name.
#pragma once

#include "BatchStitcherFrame.h"
#include "ChooserPresenter.h"
#include "DataUnitTestSupport.h"
#include "EventPump.h"
#include "FileTestSupport.h"
#include "GuiTestMain.h"
#include "TbqMenuUtilities.h"
#include "TorxBatchList.h"
#include "TorxBatchStitcherController.h"
#include "TorxBatchStitcherProjectSmartListCtrl.h"
#include "TorxHelpPageRequest.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// Records its raises instead of asking the window manager.
class RaiseRecordingFrame : public BatchStitcherFrame
{
public:
    using BatchStitcherFrame::BatchStitcherFrame;
    int raised = 0;

protected:
    void BringToFront() override { ++raised; }
};

inline std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

class BatchStitcherFrameFixture : public DataUnitFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_PreviousHelp = SetHelpPageFunction(&RecordHelp);
        s_HelpPages.clear();
        m_Unit = std::make_unique<TorxDataUnit>(true, Services());
        OpenFrame();
    }

    void TearDown() override
    {
        m_Finish = true;
        if (m_Frame)
            m_Frame->Destroy();
        PumpPending();
        m_Frame = nullptr;
        m_Unit.reset();
        SetHelpPageFunction(m_PreviousHelp);
    }

    void OpenFrame()
    {
        m_Frame = new RaiseRecordingFrame(*m_Unit, nullptr, kBatchStitcherFrameId, "Orvex", wxDefaultPosition,
                                          wxSize(300, 250), wxDEFAULT_FRAME_STYLE);
        // The raise of a new window, noted and stopped: it would fire amid a slow test.
        wxTimer& raise = m_Frame->GetRaiseTimer();
        m_RaiseAtStart = raise.IsRunning() && raise.IsOneShot() && raise.GetInterval() == 200;
        raise.Stop();
        // A job reaches its pool as the stitcher's own jobs do, never through the window: closing
        // the window tears the controller down while a job may still be running.
        TorxBatchStitcherThreadPool* pool = &Controller().GetPool();
        pool->SetJobBody(
            [this, pool](TvkMultiLevelProgress& progress, const wxString& file) { RunJob(progress, file, pool); });
        m_Frame->Show();
        // The start-up event.
        PumpPending();
    }

    // ok.orp succeeds, fail.orp fails with "坏了", warn.orp warns "注意" and note.orp notes
    // "说明" before succeeding, block.orp shows "正在拼接" at 40 % and runs until aborted or
    // the test lets it finish.
    void RunJob(TvkMultiLevelProgress& progress, const wxString& file, TorxBatchStitcherThreadPool* pool)
    {
        const std::string name = Utf8(file);
        if (name.ends_with("fail.orp"))
            throw TvkException(wxString::FromUTF8("坏了"));
        if (name.ends_with("warn.orp"))
            TorxBatchStitcherThreadPool::PostJobMessage(pool, wxString::FromUTF8("注意"), true);
        if (name.ends_with("note.orp"))
            TorxBatchStitcherThreadPool::PostJobMessage(pool, wxString::FromUTF8("说明"), false);
        if (!name.ends_with("block.orp"))
            return;
        progress.SetText(wxString::FromUTF8("正在拼接"));
        // A step reports where the one before it ended.
        progress.Push();
        progress.StepTo(40);
        progress.StepTo(41);
        ++m_Started;
        try
        {
            while (!m_Finish.load())
            {
                progress.CheckAbort(true);
                std::this_thread::yield();
            }
        }
        catch (...)
        {
            progress.Pop();
            ++m_BlockingEnded;
            throw;
        }
        progress.Pop();
        ++m_BlockingEnded;
    }

    // A project file of that name in the test's folder.
    wxString Project(const std::string& name)
    {
        WriteBytes(m_Files.Native(name), "project");
        return m_Files.Path(name);
    }
    // Queues the projects through the controller, as a command line or a chooser does.
    void Add(const std::vector<std::string>& names)
    {
        std::vector<wxString> files;
        for (const std::string& name : names)
            files.push_back(Project(name));
        Controller().AddFiles(files, false);
    }

    // A blocking job has started on the worker.
    bool WaitForStart()
    {
        const bool started = PumpUntil([this] { return m_Started.load() > 0; }, "the job's start");
        if (started)
            --m_Started;
        return started;
    }
    // The window has handled the end of every job.
    bool WaitForIdle()
    {
        return PumpUntil([this] { return !Controller().IsJobRunning(); }, "the end of the running job");
    }
    // Lets a blocking job end with success and waits until the window handled it.
    void FinishBlockingJob()
    {
        m_Finish = true;
        ASSERT_TRUE(WaitForIdle());
        m_Finish = false;
    }

    // Sends a menu command or tool click as the toolkit does.
    bool Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(m_Frame);
        const bool handled = m_Frame->ProcessWindowEvent(event);
        PumpPending();
        return handled;
    }

    std::vector<int> States()
    {
        std::vector<int> states;
        for (int i = 0; i < Jobs().NumElements(); ++i)
            states.push_back(Jobs().Get(i)->state);
        return states;
    }

    bool MenuEnabled(int id) { return m_Frame->GetMenuBar()->IsEnabled(id); }
    bool MenuChecked(int id) { return m_Frame->GetMenuBar()->IsChecked(id); }

    static void RecordHelp(const wxString& page) { s_HelpPages.push_back(Utf8(page)); }

    TorxBatchStitcherController& Controller() { return m_Frame->GetController(); }
    TorxBatchQueue& Jobs() { return Controller().GetJobs(); }

    static inline std::vector<std::string> s_HelpPages;
    TorxHelpPageFunction m_PreviousHelp = nullptr;
    ChooserPresenter m_Presenter;
    std::unique_ptr<TorxDataUnit> m_Unit;
    RaiseRecordingFrame* m_Frame = nullptr;
    // The new window had its raise coming 200 ms later.
    bool m_RaiseAtStart = false;
    TemporaryFolder m_Files;
    // Blocking jobs started and not yet waited for, and blocking jobs that ended.
    std::atomic<int> m_Started{0};
    std::atomic<int> m_BlockingEnded{0};
    std::atomic<bool> m_Finish{false};
};
