// The application object of the main program: start-up, the mode the process runs in and
// what is cleaned up at exit.
#pragma once

#include <wx/app.h>
#include <wx/intl.h>

#include <functional>
#include <memory>
#include <vector>

struct OrvexCommandLine;
class TorxDataUnit;
class wxAppTraits;
class wxFrame;

// Installs the process's crash handler at start-up stage 9, given the program path and the
// switch that starts the program again with the dump ("-crash "). Without one, stage 9
// installs nothing.
using OrvexCrashHandlerInstaller = void (*)(const wxString& programPath, const wxString& restartSwitch);
// Called by main before RunOrvex; null removes the installer.
void SetCrashHandlerInstaller(OrvexCrashHandlerInstaller installer);

// Runs the batch stitcher of a start in batch mode that handed nothing over: the data unit,
// the start's arguments, the socket to serve (empty: none) and the single-instance lock held
// for it (-1: none); returns the exit status. The batch library lies above this one, so the
// program installs it; without one batch mode is refused.
using OrvexBatchStitcherRunner = int (*)(TorxDataUnit& dataUnit, const std::vector<wxString>& arguments,
                                         const wxString& socketPath, int lockFd);
void SetBatchStitcherRunner(OrvexBatchStitcherRunner runner);
// Whether this start runs with windows: the toolkit and its display are initialised, the
// windows' traits, safety net and presenter installed. Batch mode has them exactly when a
// display is there and opens; without one it stays on the console.
bool IsWindowedStart();

// The safety net of the windowed modes: runs call (one handler on its event) and shows what
// it throws. Console modes install none, and their handlers run plainly. Null removes it.
using OrvexEventNet = void (*)(wxEvtHandler* handler, const std::function<void()>& call);
void SetEventSafetyNet(OrvexEventNet net);
// The traits of the windowed modes, whose log target belongs to the windows; installed before
// wxWidgets starts. Without one the console's traits are used. Null removes it.
using OrvexTraitsFactory = wxAppTraits* (*)();
void SetWindowedTraitsFactory(OrvexTraitsFactory factory);

// The help viewer of help mode, which the application deletes at exit.
class OrvexHelpViewer
{
public:
    virtual ~OrvexHelpViewer() = default;
    // Disconnects and deletes the connections its server still has open.
    virtual void CloseConnections() = 0;
};

// The windows of the windowed modes (normal, help, crash report), from the window library
// above this one. A start in such a mode, or one whose command line is wrong while a display is
// there, initialises the toolkit with these traits and runs every handler inside this net.
struct OrvexWindowedStart
{
    OrvexTraitsFactory traits = nullptr;
    OrvexEventNet net = nullptr;
    // Once the command line is read: the presenter with dialogs, the log target of the
    // windows, the option store's message hook and the warning question.
    void (*install)() = nullptr;
    // Hands the two context menus to the data unit once it exists.
    void (*attachContextMenus)(TorxDataUnit& dataUnit) = nullptr;
    // Opens the book and shows the page the arguments name (the last one that is no switch).
    std::unique_ptr<OrvexHelpViewer> (*openHelpViewer)(const wxString& bookPath,
                                                       const std::vector<wxString>& arguments) = nullptr;
    // The licence agreement, modal; true when the user accepted it.
    bool (*askLicence)() = nullptr;
    // The splash of normal mode, which closes itself while start-up goes on.
    void (*showSplash)() = nullptr;
    // Runs the crash-report wizard over the dump until the user ends it.
    void (*runCrashReport)(const wxString& dumpFile, const wxString& appName, const wxString& host,
                           int port) = nullptr;
};
// Called by main before RunOrvex; null leaves every mode to the console, where the windowed
// ones are refused.
void SetWindowedStart(const OrvexWindowedStart* start);

// The main window of normal mode, from the window library above this one: made over the data
// unit (start-up stage 20); it opens the files the command line names (GetArguments) itself.
struct OrvexMainWindow
{
    wxFrame* (*create)(TorxDataUnit& dataUnit) = nullptr;
};
// Called by main before RunOrvex; without one normal mode is refused.
void SetMainWindow(const OrvexMainWindow* mainWindow);

class OrvexApp : public wxApp
{
public:
    OrvexApp();
    ~OrvexApp() override;
    OrvexApp(const OrvexApp&) = delete;
    OrvexApp& operator=(const OrvexApp&) = delete;

    // Only a windowed start initialises the toolkit and its display: a console stitch or the
    // batch stitcher runs where there is no display at all.
    bool Initialize(int& argc, wxChar** argv) override;
    void CleanUp() override;
    // The console's event loop and sockets for the same reason: the toolkit's would need it.
    // A windowed start has the traits of its windows.
    wxAppTraits* CreateTraits() override;
    // Events queued by other threads wake that loop, not the toolkit's; windowed modes wake the
    // toolkit's own.
    void WakeUpIdle() override;

    // Every handler runs inside the installed safety net: those of event tables and Connect
    // come through HandleEvent, functors and lambdas given to Bind only through
    // CallEventHandler.
    void HandleEvent(wxEvtHandler* handler, wxEventFunction method, wxEvent& event) const override;
    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const override;
    // Calls queued by CallAfter, which reach neither, run inside the net from here.
    int FilterEvent(wxEvent& event) override;

    // Start-up: decides the mode and runs it. Help mode enters the event loop (true); the other
    // modes end inside OnInit (false), leaving their exit status for RunOrvex.
    bool OnInit() override;
    int OnExit() override;

    // Deleted when the process ends (a preview's output, for instance). The program path of
    // the running process is GetProgramPath () (TbqProgramInfo.h), set at stage 1.
    void RegisterTemporaryFile(const wxString& path);

    // Null before stage 10 and after shutdown.
    TorxDataUnit* GetDataUnit() { return m_DataUnit.get(); }
    // The command-line arguments after the program name, trimmed on both sides.
    const std::vector<wxString>& GetArguments() const { return m_Arguments; }

private:
    // A start that keeps its console where no display is, after the toolkit found none.
    bool InitializeConsoleInstead(int& argc, wxChar** argv);
    // The stages after the command line is parsed; returns false when start-up ends.
    bool StartMode(const OrvexCommandLine& commandLine);
    void RunConsoleStitch(const OrvexCommandLine& commandLine);
    // Crash-report mode: the wizard over the first file, then that file deleted if it is a dump
    // of ours.
    void RunCrashReport(const OrvexCommandLine& commandLine);
    // Stages 17 to 23: the splash when wanted, then the main window made and shown.
    void OpenMainWindow();
    void DestroyTopLevelWindows();
    // A usage error or another failure of start-up: the message into the start-up record, then
    // in a message box when windowed, else on standard error.
    void EndStartup(const wxString& message, int exitStatus);
    // Deletes the data unit, stops the swap-file writer and removes the temporary files;
    // runs at exit and in the destructor, whichever comes first.
    void ReleaseAll();

    // Normal mode only: the windows still open at exit go before the data unit they use.
    bool m_MainWindowOpened = false;
    // Help mode only; deleted at exit before the data unit.
    std::unique_ptr<OrvexHelpViewer> m_HelpViewer;
    std::unique_ptr<TorxDataUnit> m_DataUnit;
    // Windowed starts only; the console sets the user's locale without it.
    wxLocale m_Locale;
    std::vector<wxString> m_Arguments;
    std::vector<wxString> m_TemporaryFiles;
};

wxDECLARE_APP(OrvexApp);

// The body of main: runs the application and returns the process's exit status: 0 success,
// 1 failure (its message on standard error, or in a box when windowed; also a windowed mode
// without a display), 2 wrong usage or a mode not available yet, 130 cancelled by SIGINT or
// SIGTERM.
int RunOrvex(int argc, char** argv);
