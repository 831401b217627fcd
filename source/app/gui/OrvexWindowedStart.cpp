// What the program's windowed modes install.
#include "OrvexWindowedStart.h"

#include "LicenseAgreementDialog.h"
#include "OrvexApp.h"
#include "OrvexSplash.h"
#include "OrvexTestReport.h"
#include "PostMortemWizard.h"
#include "TbqConfig.h"
#include "TbqMessageBoxes.h"
#include "TorxControlPointPopupMenu.h"
#include "TorxCrashReport.h"
#include "TorxDataUnit.h"
#include "TorxEventSafetyNet.h"
#include "TorxGuiLog.h"
#include "TorxHelpController.h"
#include "TorxImageParamsPopupMenu.h"
#include "TorxWarnings.h"
#include "TorxWindowedPresenter.h"
#include "TvkToolkitLanguage.h"

#include <wx/filesys.h>
#include <wx/fs_arc.h>

namespace
{
// Null selects the plain TorxWindowedPresenter. InstallWindowedServices reads this when it runs,
// so a factory set later has no effect until the next install.
TorxPresenterFactory g_PresenterFactory = nullptr;

// Adapts TorxHelpController to the OrvexHelpViewer interface. The controller is a member, so it
// lives exactly as long as the viewer, and the book is opened during construction.
class HelpViewer : public OrvexHelpViewer
{
public:
    HelpViewer(const wxString& bookPath, const std::vector<wxString>& arguments)
    {
        m_Controller.OpenBook(bookPath, arguments);
    }
    void CloseConnections() override { m_Controller.CloseConnections(); }

private:
    TorxHelpController m_Controller;
};

// Runs on the store's thread with its lock held: the box waits for the GUI thread.
void ShowConfigMessage(const wxString& message, const wxString& caption)
{
    // Without an application object there is no event loop to show a box, so the message is
    // dropped. The lambda copies both strings because it runs after this function has returned.
    if (wxTheApp)
        wxTheApp->CallAfter(
            [message, caption]
            {
                ReportTestEvent(message);
                ShowToolkitMessageBox(message, caption, wxOK | wxICON_ERROR);
            });
}

// Both menus keep to the data unit they are built with, and their ownership passes to that same
// unit.
void AttachContextMenus(TorxDataUnit& dataUnit)
{
    dataUnit.SetPopupMenus(std::make_unique<TorxControlPointPopupMenu>(dataUnit),
                           std::make_unique<TorxImageParamsPopupMenu>(dataUnit));
}

std::unique_ptr<OrvexHelpViewer> OpenHelpViewer(const wxString& bookPath, const std::vector<wxString>& arguments)
{
    // The path only probes for a handler of the zip protocol. Checking first keeps a second opened
    // viewer from registering another one; wxFileSystem owns the handler it is given.
    if (!wxFileSystem::HasHandlerForPath("orvex.htb#zip:introduction.htm"))
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
    return std::make_unique<HelpViewer>(bookPath, arguments);
}

// Drops the pointer ShowSplash returns; the splash closes itself on its timeout.
void ShowSplashOnly()
{
    ShowSplash();
}

void RunCrashReportWizard(const wxString& dumpFile, const wxString& appName, const wxString& host, int port)
{
    auto* wizard = new PostMortemWizard(nullptr, wxDefaultPosition, dumpFile, appName, host, port, kCrashReportPath,
                                        CrashReportVersionInfo());
    // Reported before Run, which does not return until the wizard has ended.
    ReportTestEvent("ready");
    wizard->Run();
    wizard->Destroy();
}

// Designated initialisers must follow the order in which OrvexWindowedStart declares its members.
constexpr OrvexWindowedStart kWindowedStart{.traits = &CreateOrvexAppTraits,
                                             .net = &RunInEventSafetyNet,
                                             .install = &InstallWindowedServices,
                                             .attachContextMenus = &AttachContextMenus,
                                             .openHelpViewer = &OpenHelpViewer,
                                             .askLicence = &AskLicenseAgreement,
                                             .showSplash = &ShowSplashOnly,
                                             .runCrashReport = &RunCrashReportWizard};
}

const OrvexWindowedStart& GetOrvexWindowedStart()
{
    return kWindowedStart;
}

void SetWindowedPresenterFactory(TorxPresenterFactory factory)
{
    g_PresenterFactory = factory;
}

void InstallWindowedServices()
{
    // Lives until the program ends, as the windows that use it do; a later start replaces it
    // only once its successor is installed.
    static std::unique_ptr<TorxWindowedPresenter> presenter;
    // The new presenter is built completely before the old one is touched, so a factory that
    // throws leaves the earlier presenter installed.
    std::unique_ptr<TorxWindowedPresenter> installed =
        g_PresenterFactory ? g_PresenterFactory() : std::make_unique<TorxWindowedPresenter>();
    SetMessagePresenter(installed.get());
    presenter = std::move(installed);
    // SetActiveTarget returns the previous target and leaves its ownership to the caller, hence
    // the delete; a null result is harmless. wxTheApp is used unchecked, so the application object
    // must exist before this runs.
    delete wxLog::SetActiveTarget(wxTheApp->GetTraits()->CreateLogTarget());
    SetConfigMessageHook(&ShowConfigMessage);
    SetWarningFunction(&AskWarningOkCancel);
}
