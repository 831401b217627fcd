// The batch builder's engine on the GUI thread: the proposed projects, the grouping settings,
// and the detection job on its one-worker pool, reported through one callback.
#include "TorxBatchBuilder.h"

#include "TorxBatchBuilderThreadPool.h"
#include "TvkException.h"

#include <wx/app.h>
#include <wx/timer.h>

namespace
{
constexpr int kTimerId = 1000;
constexpr int kTimerMilliseconds = 50;
}

TorxBatchBuilder::TorxBatchBuilder()
{
    Bind(orxEVT_BATCHBUILDER_NOTIFY, &TorxBatchBuilder::OnNotify, this);
    Bind(wxEVT_TIMER, &TorxBatchBuilder::OnTimer, this, kTimerId);
}

TorxBatchBuilder::~TorxBatchBuilder()
{
    m_Timer.reset();
    if (m_Pool)
        m_Pool->StopThreads();
    m_Pool.reset();
}

void TorxBatchBuilder::SetCallback(TorxBatchBuilderCallback callback, void* userData)
{
    m_Callback = callback;
    m_CallbackData = userData;
}

void TorxBatchBuilder::Start()
{
    if (m_Running)
        ThrowAssertionFailure("!m_Running", __FILE__, __LINE__);
    if (!m_Pool)
    {
        auto pool = std::make_unique<TorxBatchBuilderThreadPool>(this);
        pool->CreateThreads(1);
        m_Pool = std::move(pool);
    }
    // The percent is polled, not posted; a timer needs the application's event system.
    if (!m_Timer && wxTheApp)
    {
        m_Timer = std::make_unique<wxTimer>(this, kTimerId);
        m_Timer->Start(kTimerMilliseconds);
    }
    // A wait in Stop must be satisfied only by the end of the job started now.
    m_Pool->ForgetDone();
    m_Running = true;
    try
    {
        m_Pool->StartJob(m_Settings);
    }
    catch (...)
    {
        m_Running = false;
        throw;
    }
    Report(0, 0);
}

void TorxBatchBuilder::Stop(bool wait)
{
    if (!m_Running)
        return;
    m_Pool->RequestStop();
    if (wait)
        m_Pool->WaitUntilDone();
}

void TorxBatchBuilder::GetResult(bool& aborted, bool& failed, wxString& message)
{
    aborted = false;
    failed = false;
    message.clear();
    if (m_Pool)
        m_Pool->GetResult(aborted, failed, message);
}

void TorxBatchBuilder::GenerateProjects(TvkMultiLevelProgress* progress, TorxProject& templateProject,
                                        TbqWrittenFiles& writtenFiles, const TorxFisheyeAssumptions& fisheye)
{
    GenerateBatchProjects(progress, m_Projects, templateProject, writtenFiles, fisheye);
}

void TorxBatchBuilder::OnNotify(wxThreadEvent& event)
{
    if (event.GetInt() == 0)
    {
        m_Pool->TakeProjects(m_Projects);
        return;
    }
    m_Running = false;
    Report(1, 0);
}

void TorxBatchBuilder::OnTimer(wxTimerEvent&)
{
    if (m_Running)
        Report(2, m_Pool->GetPercent());
}

void TorxBatchBuilder::Report(int code, double value)
{
    if (m_Callback)
        m_Callback(m_CallbackData, code, value);
}
