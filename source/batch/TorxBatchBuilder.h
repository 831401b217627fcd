// The batch builder's engine on the GUI thread: the proposed projects, the grouping settings,
// and the detection job on its one-worker pool, reported through one callback.
#pragma once

#include "TorxBatchBuilderProject.h"
#include "TorxBatchFinderSettings.h"
#include "TorxBatchProjectGeneration.h"

#include <wx/event.h>

#include <memory>

class TorxBatchBuilderThreadPool;
class TorxProject;
class TvkMultiLevelProgress;
class wxTimer;
class wxTimerEvent;

// code 0 started (value 0), 1 finished (value 0), 2 progress (value: the job's last percent).
using TorxBatchBuilderCallback = void (*)(void* userData, int code, double value);

class TorxBatchBuilder : public wxEvtHandler
{
public:
    TorxBatchBuilder();
    // Stops the worker, cancelling a job that still runs.
    ~TorxBatchBuilder() override;
    TorxBatchBuilder(const TorxBatchBuilder&) = delete;
    TorxBatchBuilder& operator=(const TorxBatchBuilder&) = delete;

    // Null switches the reports off.
    void SetCallback(TorxBatchBuilderCallback callback, void* userData);
    TorxBatchBuilderProjects& GetProjects() { return m_Projects; }
    TorxBatchFinderSettings& GetSettings() { return m_Settings; }

    // Starts a detection job with the current settings; its projects are appended to the
    // proposals. While running, the assertion "!m_Running" fails.
    void Start();
    // Cancels a running job; with wait, returns once it has ended. Running ends only when the
    // end of the job is handled.
    void Stop(bool wait);
    bool IsRunning() const { return m_Running; }
    // The outcome of the last job that ended.
    void GetResult(bool& aborted, bool& failed, wxString& message);
    // GenerateBatchProjects over the proposals, between jobs.
    void GenerateProjects(TvkMultiLevelProgress* progress, TorxProject& templateProject, TbqWrittenFiles& writtenFiles,
                          const TorxFisheyeAssumptions& fisheye);

private:
    void OnNotify(wxThreadEvent& event);
    void OnTimer(wxTimerEvent& event);
    void Report(int code, double value);

    TorxBatchBuilderProjects m_Projects;
    TorxBatchFinderSettings m_Settings;
    std::unique_ptr<TorxBatchBuilderThreadPool> m_Pool;
    bool m_Running = false;
    TorxBatchBuilderCallback m_Callback = nullptr;
    void* m_CallbackData = nullptr;
    std::unique_ptr<wxTimer> m_Timer;
};
