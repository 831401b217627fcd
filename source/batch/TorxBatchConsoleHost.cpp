// The batch stitcher without a window: its log on standard output, "空闲" whenever it becomes
// idle, questions answered Cancel, SIGINT or SIGTERM ending it once the running job ended, and
// a refused start line or a start told to close when done with nothing queued ending it at once.
#include "TorxBatchConsoleHost.h"

#include "TbqLocalText.h"
#include "TorxBatchStitcherController.h"
#include "TvkTranslation.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include <csignal>
#include <iostream>
#include <memory>

namespace
{
constexpr int kExitFailed = 1;
constexpr int kExitInterrupted = 130;

// The host the signal handlers reach; they run from the event loop, not in signal context.
TorxBatchConsoleHost* g_InterruptedHost = nullptr;

void OnInterruptSignal(int)
{
    if (g_InterruptedHost)
        g_InterruptedHost->Interrupt();
}

// Routes SIGINT and SIGTERM into the event loop for its lifetime.
class InterruptScope
{
public:
    explicit InterruptScope(TorxBatchConsoleHost& host)
    {
        g_InterruptedHost = &host;
        for (const int signal : {SIGINT, SIGTERM})
            wxTheApp->SetSignalHandler(signal, &OnInterruptSignal);
    }
    ~InterruptScope()
    {
        for (const int signal : {SIGINT, SIGTERM})
            wxTheApp->SetSignalHandler(signal, SIG_DFL);
        g_InterruptedHost = nullptr;
    }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};
}

TorxBatchConsoleHost::TorxBatchConsoleHost(std::ostream& out) : m_Out(out) {}

void TorxBatchConsoleHost::Interrupt()
{
    m_Interrupted = true;
    if (m_Controller)
        m_Controller->SetActive(false, false);
    if (!m_Controller || !m_Controller->IsJobRunning())
        End(kExitInterrupted);
}

void TorxBatchConsoleHost::AppendLog(const wxString& text, bool, bool)
{
    m_Out << StringToLocalText(text);
    if (!text.EndsWith("\n"))
        m_Out << "\n";
    m_Out.flush();
}

void TorxBatchConsoleHost::ClearLog(const wxString&) {}

void TorxBatchConsoleHost::SetTitle(const wxString&) {}

void TorxBatchConsoleHost::RequestClose()
{
    if (m_Interrupted)
        End(kExitInterrupted);
    else
        End(m_Controller && (m_Controller->CountFailedJobs() > 0 || m_Controller->WasStartLineRefused()) ? kExitFailed
                                                                                                        : 0);
}

void TorxBatchConsoleHost::RefreshCommands()
{
    // Before start-up has set up the service, nobody could hand anything over yet.
    if (!m_Controller || !m_Controller->HasStarted())
        return;
    const bool idle = !m_Controller->IsJobRunning();
    if (idle && !m_IdleShown)
        m_Out << StringToLocalText(TranslateText(wxString::FromUTF8("空闲"))) << std::endl;
    m_IdleShown = idle;
    if (idle && m_Interrupted)
        End(kExitInterrupted);
}

void TorxBatchConsoleHost::RefreshRecentLists() {}

void TorxBatchConsoleHost::End(int exitStatus)
{
    m_ExitStatus = exitStatus;
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->ScheduleExit(exitStatus);
}

int RunBatchConsoleHost(TorxDataUnit& dataUnit, const std::vector<wxString>& arguments, const wxString& socketPath,
                        int lockFd)
{
    TorxBatchConsoleHost host(std::cout);
    TorxBatchStitcherController controller(host, dataUnit);
    host.Attach(controller);
    controller.PrepareService(arguments, socketPath, lockFd);
    // Start-up runs inside the loop, like a window's first event.
    controller.CallAfter([&controller] { controller.OnStartup(); });
    std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
    wxEventLoopActivator active(loop.get());
    InterruptScope interrupts(host);
    loop->Run();
    return host.GetExitStatus();
}
