// The application object of the main program: start-up, the mode the process runs in and
// what is cleaned up at exit.
#include "OrvexApp.h"

#include "OrvexBatchHandOver.h"
#include "OrvexCommandLine.h"
#include "OrvexCrashDumpFile.h"
#include "OrvexLicenceStep.h"
#include "OrvexSavePathCheck.h"
#include "OrvexStartupRecord.h"
#include "OrvexTestReport.h"
#include "OrvexUsageError.h"
#include "OrvexVersion.h"
#include "PosixClock.h"
#include "ShippedPrograms.h"
#include "TbqBatchStitcherLink.h"
#include "TbqConfig.h"
#include "TbqFileSystem.h"
#include "TbqLocalText.h"
#include "TbqPaths.h"
#include "TbqProgramInfo.h"
#include "TbqRandom.h"
#include "TorxBatchConsoleJob.h"
#include "TorxCrashReport.h"
#include "TorxDataUnit.h"
#include "TorxImageFileProbe.h"
#include "TorxShowHelpPage.h"
#include "TvkDCRaw.h"
#include "TvkExifWriteInfo.h"
#include "TvkException.h"
#include "TvkToolkitLanguage.h"
#include "TvkTranslation.h"
#include "TvkVirtualMemoryManagerV2.h"
#include "TvkWxImageLoading.h"

#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/uilocale.h>

#include <xmmintrin.h>

#include <atomic>
#include <cfenv>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(OrvexApp);

namespace
{
OrvexCrashHandlerInstaller g_CrashHandlerInstaller = nullptr;
OrvexBatchStitcherRunner g_BatchStitcherRunner = nullptr;
std::atomic<OrvexEventNet> g_EventNet{nullptr};
std::atomic<OrvexTraitsFactory> g_WindowedTraitsFactory{nullptr};
const OrvexWindowedStart* g_WindowedStart = nullptr;
const OrvexMainWindow* g_MainWindow = nullptr;
// Set by RunOrvex for a start that opens windows, before the toolkit starts.
bool g_Windowed = false;
// Set with it for a start that keeps its console where no display is (the batch stitcher):
// a display named but unusable sends it there too.
bool g_ConsoleWithoutDisplay = false;
// The message of a wrong command line that RunOrvex found, told in a box when the display
// works and on standard error when it does not.
wxString g_UsageMessage;
int g_ExitStatus = 0;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// The round-to-nearest control word with all six exceptions masked and no flush to zero.
constexpr unsigned kDefaultMxcsr = 0x1F80;

void MaskFloatingPointExceptions()
{
    std::feclearexcept(FE_ALL_EXCEPT);
    _mm_setcsr(kDefaultMxcsr);
}

std::vector<wxString> ArgumentsAfterProgramName(int argc, wxChar** argv)
{
    std::vector<wxString> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

// A mode whose windows this program lacks says so and leaves everything as it is (a crash
// dump given with "-crash" stays).
void RefuseMode(const char* text)
{
    std::cerr << StringToLocalText(TranslateText(wxString::FromUTF8(text))) << "\n";
    g_ExitStatus = kExitUsage;
}

// How a start meets the toolkit: never, only with a display there (a wrong command line,
// whose box needs one, and the batch stitcher), or always (a mode with windows).
enum class OrvexStartKind
{
    Console,
    WindowedWithDisplay,
    Windowed
};

OrvexStartKind ChooseStartKind(const std::vector<wxString>& arguments, wxString& usageMessage)
{
    try
    {
        const OrvexCommandLine line = ReadCommandLine(arguments, wxString());
        switch (line.mode)
        {
        case OrvexMode::HelpViewer:
        case OrvexMode::Normal:
            return OrvexStartKind::Windowed;
        case OrvexMode::CrashReport:
            // Without a dump the start ends silently.
            return line.files.empty() ? OrvexStartKind::Console : OrvexStartKind::Windowed;
        case OrvexMode::BatchStitcher:
            // The batch stitcher's window where a display is, its console host elsewhere.
            return OrvexStartKind::WindowedWithDisplay;
        case OrvexMode::ConsoleStitch:
            return OrvexStartKind::Console;
        }
    }
    catch (const OrvexUsageError& failure)
    {
        usageMessage = failure.GetMessage();
        // A console stitch's wrong command line is told where it was typed.
        for (const wxString& argument : arguments)
            if (IsSwitchArgument(argument) && argument.Mid(1).Lower() == "stitchnogui")
                return OrvexStartKind::Console;
        return OrvexStartKind::WindowedWithDisplay;
    }
    catch (const TvkException&)
    {
    }
    return OrvexStartKind::Console;
}

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// The message that ends start-up, where no window can show it.
void TellOnStandardError(const wxString& message, int exitStatus)
{
    SetStartupError(message);
    std::cerr << StringToLocalText(message) << "\n";
    g_ExitStatus = exitStatus;
}

// The windowed modes need a display; without one nothing is touched.
void RefuseWithoutDisplay()
{
    std::cerr << StringToLocalText(TranslateText(wxString::FromUTF8("无法打开图形显示: Orvex 的窗口需要一个显示。"))) << "\n";
}

int ExitStatusOf(const TvkConsoleRunResult& result)
{
    if (result.interrupted && result.outcome.aborted)
        return kExitInterrupted;
    if (result.outcome.aborted || !result.outcome.error.empty())
        return kExitFailure;
    return 0;
}
}

void SetCrashHandlerInstaller(OrvexCrashHandlerInstaller installer)
{
    g_CrashHandlerInstaller = installer;
}

void SetBatchStitcherRunner(OrvexBatchStitcherRunner runner)
{
    g_BatchStitcherRunner = runner;
}

bool IsWindowedStart()
{
    return g_Windowed;
}

void SetEventSafetyNet(OrvexEventNet net)
{
    g_EventNet = net;
}

void SetWindowedTraitsFactory(OrvexTraitsFactory factory)
{
    g_WindowedTraitsFactory = factory;
}

void SetWindowedStart(const OrvexWindowedStart* start)
{
    g_WindowedStart = start;
}

void SetMainWindow(const OrvexMainWindow* mainWindow)
{
    g_MainWindow = mainWindow;
}

OrvexApp::OrvexApp()
{
    GetStartupRecord().StartTime =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
}

OrvexApp::~OrvexApp()
{
    ReleaseAll();
}

bool OrvexApp::Initialize(int& argc, wxChar** argv)
{
    if (!g_Windowed)
        return wxAppConsole::Initialize(argc, argv);
    bool started = false;
    {
        // The toolkit's own complaint is replaced by the program's one line.
        wxLogNull quiet;
        started = wxApp::Initialize(argc, argv);
    }
    if (started)
        return true;
    // A display named but unusable is no display: a start with a console of its own goes on
    // there, a wrong command line is still told, on standard error.
    if (g_ConsoleWithoutDisplay)
        return InitializeConsoleInstead(argc, argv);
    if (g_UsageMessage.empty())
        RefuseWithoutDisplay();
    else
        TellOnStandardError(g_UsageMessage, kExitUsage);
    return false;
}

bool OrvexApp::InitializeConsoleInstead(int& argc, wxChar** argv)
{
    // The windows' half of the start is undone (their GDI lists, and the traits if the toolkit
    // asked for them already) before the console's start, whose traits and log it then gets.
    g_Windowed = false;
    SetWindowedTraitsFactory(nullptr);
    SetEventSafetyNet(nullptr);
    wxAppBase::CleanUp();
    wxDELETE(m_traits);
    return wxAppConsole::Initialize(argc, argv);
}

void OrvexApp::CleanUp()
{
    // The console's CleanUp, unlike wxApp's, leaves what waits for idle time to be deleted; a
    // start that ends in OnInit, as a hand-over to the batch stitcher does, never had any, and
    // its IPC sockets would outlive the program's end.
    DeletePendingObjects();
    if (g_Windowed)
        wxApp::CleanUp();
    else
        wxAppConsole::CleanUp();
}

wxAppTraits* OrvexApp::CreateTraits()
{
    if (OrvexTraitsFactory factory = g_WindowedTraitsFactory)
        return factory();
    return new wxConsoleAppTraits;
}

void OrvexApp::WakeUpIdle()
{
    // The toolkit's loop of the windowed modes runs queued events and idle work only when
    // woken its own way.
    if (g_WindowedTraitsFactory.load())
    {
        wxApp::WakeUpIdle();
        return;
    }
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->WakeUp();
}

void OrvexApp::HandleEvent(wxEvtHandler* handler, wxEventFunction method, wxEvent& event) const
{
    if (OrvexEventNet net = g_EventNet)
        net(handler, [&] { wxApp::HandleEvent(handler, method, event); });
    else
        wxApp::HandleEvent(handler, method, event);
}

void OrvexApp::CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const
{
    // A method reaches HandleEvent through the base class, which nets it once.
    OrvexEventNet net = g_EventNet;
    if (!net || functor.GetEvtMethod())
        wxApp::CallEventHandler(handler, functor, event);
    else
        net(handler, [&] { functor(handler, event); });
}

int OrvexApp::FilterEvent(wxEvent& event)
{
    OrvexEventNet net = g_EventNet;
    if (!net || event.GetEventType() != wxEVT_ASYNC_METHOD_CALL)
        return wxApp::FilterEvent(event);
    // A call queued by CallAfter runs without a handler method, so it takes the net here.
    net(wxDynamicCast(event.GetEventObject(), wxEvtHandler),
        [&] { static_cast<wxAsyncMethodCallEvent&>(event).Execute(); });
    return Event_Processed;
}

bool OrvexApp::OnInit()
{
    MaskFloatingPointExceptions();
    RegisterWxImageLoading();
    InstallImageInfoProbe();
    // Without windows a wxWidgets log message goes to standard error, never to a dialog; with
    // them it is the windows' log target of the traits.
    delete wxLog::SetActiveTarget(g_Windowed ? GetTraits()->CreateLogTarget() : new wxLogStderr);
    SetStartupStage(1);
    // The executable itself: argv[0] may be a bare name found on PATH.
    SetProgramPath(PathFromNative(platform::RunningProgramPath()));
    {
        // A language the system cannot set is not worth a message.
        wxLogNull quiet;
        // Without windows the user's locale is set alone: a wxLocale first builds wx's table
        // of languages to look the user's one up, a fifth of the console's start, for nothing
        // it shows. The C library's locale is the same, and with no catalogue loaded every
        // text stays as it is either way. With windows, wxWidgets' own texts are Chinese as
        // the program's are, whatever the user's locale.
        if (g_Windowed)
        {
            m_Locale.Init(wxLANGUAGE_DEFAULT, 0);
            UseChineseToolkitTexts();
        }
        else
            wxUILocale::UseDefault();
    }
    RandomizeSeed();
    SetStartupStage(2);
    SetAppName(wxString::FromUTF8(kProductName));
    SetBatchStitcherSender(SendCommandLineOverIpc);
    try
    {
        const OrvexCommandLine line = ReadCommandLine(ArgumentsAfterProgramName(argc, argv), CommandLineBaseFolder());
        m_Arguments = line.arguments;
        if (g_Windowed)
            g_WindowedStart->install();
        return StartMode(line);
    }
    catch (const OrvexUsageError& failure)
    {
        EndStartup(failure.GetMessage(), kExitUsage);
        return false;
    }
    catch (const TvkException& failure)
    {
        EndStartup(failure.GetMessage(), kExitFailure);
        return false;
    }
}

void OrvexApp::EndStartup(const wxString& message, int exitStatus)
{
    if (!g_Windowed)
    {
        TellOnStandardError(message, exitStatus);
        return;
    }
    SetStartupError(message);
    g_ExitStatus = exitStatus;
    ReportTestEvent(message);
    ShowToolkitMessageBox(message, GetAppName(), wxOK | wxICON_ERROR);
}

bool OrvexApp::StartMode(const OrvexCommandLine& line)
{
    // The modes with windows come later: until then they end before anything is created.
    switch (line.mode)
    {
    case OrvexMode::CrashReport:
        RunCrashReport(line);
        return false;
    case OrvexMode::BatchStitcher:
        if (g_BatchStitcherRunner)
            break;
        RefuseMode("批量拼接器尚未提供。");
        return false;
    case OrvexMode::HelpViewer:
        if (g_Windowed)
            break;
        RefuseMode("帮助查看器尚未提供。");
        return false;
    case OrvexMode::Normal:
        if (g_Windowed && g_MainWindow)
            break;
        RefuseMode("主窗口尚未提供。");
        return false;
    case OrvexMode::ConsoleStitch:
        break;
    }
    // A help start whose page this user's running viewer took ends here, as the windows' help
    // requests do: one viewer serves them all.
    if (line.mode == OrvexMode::HelpViewer && HandHelpPageToRunningViewer(HelpPageOfCommandLine(line.arguments)))
    {
        g_ExitStatus = 0;
        return false;
    }
    // A batch start whose jobs a running batch stitcher took ends here.
    OrvexBatchClaim claim;
    if (line.mode == OrvexMode::BatchStitcher)
    {
        claim = HandOverBatchStart(line, platform::MonotonicMilliseconds);
        if (claim.handedOver)
        {
            // The batch stitcher's log, not this start's status, tells how the jobs end.
            std::cout << StringToLocalText(TranslateText(
                             wxString::FromUTF8("命令行已交给正在运行的批量拼接器；任务的结果记录在它的日志中。")))
                      << std::endl;
            g_ExitStatus = 0;
            return false;
        }
    }
    SetStartupStage(9);
    if (g_CrashHandlerInstaller)
        g_CrashHandlerInstaller(GetProgramPath(), "-crash ");
    SetSoftwareName(wxString::FromUTF8(kProductName) + " (" + wxString::FromUTF8(ORVEX_WEB_ADDRESS) + ")");
    SetStartupStage(10);
    // Only the interactive window keeps its own recent-project list and options.
    m_DataUnit = std::make_unique<TorxDataUnit>(line.mode != OrvexMode::Normal);
    if (g_Windowed)
        g_WindowedStart->attachContextMenus(*m_DataUnit);
    SetStartupStage(11);
    SetDCRawPath(GetDcrawPath());
    // Declining ends the start before any window of the mode exists.
    if (!PassLicenceStep(line.mode, g_Windowed, m_DataUnit->GetConfig(),
                         g_Windowed ? g_WindowedStart->askLicence : nullptr))
    {
        g_ExitStatus = kExitFailure;
        return false;
    }
    SetStartupStage(16);
    // Only windows that ask for idle and update events get them.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    if (line.mode == OrvexMode::HelpViewer)
    {
        m_HelpViewer = g_WindowedStart->openHelpViewer(
            IncludeTrailingBackslash(ExtractFilePath(GetProgramPath())) + "orvex.htb", m_Arguments);
        // Closing the viewer's window ends the process normally.
        g_ExitStatus = 0;
        ReportTestEvent("ready");
        return true;
    }
    if (line.mode == OrvexMode::Normal)
    {
        OpenMainWindow();
        return true;
    }
    if (line.mode == OrvexMode::BatchStitcher)
        g_ExitStatus = g_BatchStitcherRunner(*m_DataUnit, m_Arguments, claim.socketPath, claim.lockFd);
    else
        RunConsoleStitch(line);
    return false;
}

void OrvexApp::OpenMainWindow()
{
    SetStartupStage(17);
    SetStartupStage(18);
    const bool splash = m_DataUnit->GetConfig().GetValue("ShowSplash").AsBool();
    SetStartupStage(19);
    if (splash)
        g_WindowedStart->showSplash();
    SetStartupStage(20);
    wxFrame* frame = g_MainWindow->create(*m_DataUnit);
    m_MainWindowOpened = true;
    SetStartupStage(21);
    SetTopWindow(frame);
    SetStartupStage(22);
    frame->Show();
    // The window checks the command line's files itself once its event loop runs: an option
    // or a relative name among them opens none.
    SetStartupStage(23);
    // Closing the main window ends the process normally.
    g_ExitStatus = 0;
    ReportTestEvent("ready");
}

void OrvexApp::RunCrashReport(const OrvexCommandLine& line)
{
    // Without a dump file there is nothing to report.
    if (line.files.empty())
    {
        g_ExitStatus = 0;
        return;
    }
    if (!g_Windowed || !g_WindowedStart->runCrashReport)
    {
        RefuseMode("崩溃报告向导尚未提供。");
        return;
    }
    // The data unit, which would register the options, does not exist in this mode.
    const OrvexCrashReportServer server = ReadCrashReportServer();
    g_WindowedStart->runCrashReport(line.files.front(), GetAppName(), server.host, server.port);
    DeleteOwnCrashDump(line.files.front());
    g_ExitStatus = 0;
}

void OrvexApp::RunConsoleStitch(const OrvexCommandLine& line)
{
    if (line.files.size() != 1)
    {
        std::cerr << "Usage: " << StringToLocalText(GetAppName()) << " -stitchnogui <filename.orp>\n";
        std::cerr.flush();
        g_ExitStatus = kExitUsage;
        return;
    }
    // A save path that would destroy a file ends the start as a wrong command line does, before
    // the job prints or writes anything.
    CheckConsoleSavePath(line.files.front(), line.savePath);
    TorxBatchConsoleJob job(*m_DataUnit, std::cout, std::cerr, StandardOutputIsTerminal());
    g_ExitStatus = ExitStatusOf(job.RunWithConsoleProgress(line.files.front(), line.savePath));
    // Only the teardown follows, and it needs none of the memory kept for reuse: the end of
    // the process returns that at once rather than one unmapping per buffer.
    TvkVirtualMemoryManagerV2::Global().LeaveKeptBuffersToProcessExit();
}

int OrvexApp::OnExit()
{
    // The viewer's open connections first, then the viewer with its server.
    if (m_HelpViewer)
        m_HelpViewer->CloseConnections();
    m_HelpViewer.reset();
    if (m_MainWindowOpened)
        DestroyTopLevelWindows();
    ReleaseAll();
    return wxApp::OnExit();
}

void OrvexApp::DestroyTopLevelWindows()
{
    // The toolkit would delete them only after OnExit, when their data unit is gone.
    DeletePendingObjects();
    while (!wxTopLevelWindows.empty())
        delete wxTopLevelWindows.GetFirst()->GetData();
    DeletePendingObjects();
}

void OrvexApp::RegisterTemporaryFile(const wxString& path)
{
    m_TemporaryFiles.push_back(path);
}

void OrvexApp::ReleaseAll()
{
    m_DataUnit.reset();
    TvkVirtualMemoryManagerV2::Global().StopLazyWriter();
    try
    {
        DeleteFiles(m_TemporaryFiles);
    }
    catch (...)
    {
    }
    m_TemporaryFiles.clear();
}

int RunOrvex(int argc, char** argv)
{
    // Stays when wxWidgets fails to start or an exception that is no TvkException ends
    // start-up; every mode sets its own.
    g_ExitStatus = kExitFailure;
    // wxWidgets would decode the arguments by the locale: under the C locale every non-ASCII
    // path would name another file, and an argument that is no valid UTF-8 would be dropped.
    // They are paths, so they cross like every other path, byte for byte.
    std::vector<std::wstring> decoded;
    for (int i = 0; i < argc; ++i)
        decoded.push_back(PathFromNative(argv[i]).ToStdWstring());
    std::vector<wxChar*> wide;
    for (std::wstring& argument : decoded)
        wide.push_back(argument.data());
    wide.push_back(nullptr);
    g_Windowed = false;
    g_ConsoleWithoutDisplay = false;
    g_UsageMessage.clear();
    SetWindowedTraitsFactory(nullptr);
    SetEventSafetyNet(nullptr);
    if (g_WindowedStart)
    {
        std::vector<wxString> arguments;
        for (std::size_t i = 1; i < decoded.size(); ++i)
            arguments.emplace_back(decoded[i]);
        const OrvexStartKind kind = ChooseStartKind(arguments, g_UsageMessage);
        if (kind == OrvexStartKind::Windowed && !HasDisplay())
        {
            RefuseWithoutDisplay();
            return kExitFailure;
        }
        g_Windowed = kind == OrvexStartKind::Windowed || (kind == OrvexStartKind::WindowedWithDisplay && HasDisplay());
        g_ConsoleWithoutDisplay = g_Windowed && kind == OrvexStartKind::WindowedWithDisplay && g_UsageMessage.empty();
        if (g_Windowed)
        {
            SetWindowedTraitsFactory(g_WindowedStart->traits);
            SetEventSafetyNet(g_WindowedStart->net);
        }
    }
    wxEntry(argc, wide.data());
    return g_ExitStatus;
}
