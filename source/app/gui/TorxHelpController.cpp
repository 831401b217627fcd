// The help viewer's window: the help book in wxWidgets' help frame, the private server through
// which other instances have pages shown, and the links of the pages.
#include "TorxHelpController.h"

#include "OrvexCommandLine.h"
#include "OrvexTestReport.h"
#include "PrivateSocket.h"
#include "TbqFileSystem.h"
#include "TbqMessageBoxes.h"
#include "TbqWebPageOpener.h"
#include "TbqWindowControls.h"
#include "TorxShowHelpPage.h"
#include "TvkException.h"
#include "TvkLineBreakingHtmlParser.h"
#include "TvkTranslation.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/sysopt.h>

#include <system_error>

wxDEFINE_EVENT(orxEVT_HELP_SHOW_PAGE, wxCommandEvent);

wxBEGIN_EVENT_TABLE(TorxHelpController, wxEvtHandler)
    EVT_COMMAND(wxID_ANY, orxEVT_HELP_SHOW_PAGE, TorxHelpController::OnShowPage)
wxEND_EVENT_TABLE()

namespace
{
// Toolbar, contents, favourites and printing over merged books; no index and no search.
constexpr int kHelpStyle = wxHF_TOOLBAR | wxHF_CONTENTS | wxHF_BOOKMARKS | wxHF_PRINT | wxHF_MERGE_BOOKS;

bool IsWebAddress(const wxString& target)
{
    const wxString lower = target.Lower();
    return lower.StartsWith("http://") || lower.StartsWith("https://") || lower.StartsWith("mailto:");
}

// A page of the book, with or without an anchor, or an anchor of the page shown.
bool IsLinkInsideTheBook(const wxString& target)
{
    const wxString page = target.BeforeFirst('#');
    return page.empty() ? target.length() > 1 : IsHelpPageName(page);
}
}

TorxHelpController::TorxHelpController() : wxHtmlHelpController(kHelpStyle, nullptr)
{
    // The desktop's type database may call ".htm" XHTML, which the help window would show as
    // plain text: the book's files are typed by their extensions alone.
    wxSystemOptions::SetOption("filesys.no-mimetypesmanager", 1);
    const wxString socketPath = GetHelpViewerSocketPath();
    if (socketPath.empty())
        return;
    try
    {
        // Serving the socket would first remove it: a viewer already running would lose its
        // requests, and when it ended it would remove this one's socket. The lock beside the
        // socket says whether one runs; the second viewer then works without a server.
        const int lockFd = platform::TryLockFileExclusively(NativePath(socketPath + ".lock"));
        if (lockFd < 0)
            return;
        // A socket that cannot be served leaves the viewer without requests, not without help.
        wxLogNull quiet;
        auto server =
            std::make_unique<orxHelpServer>([this](const wxString& page) { PostShowPage(page); }, lockFd);
        if (server->Create(socketPath))
            m_Server = std::move(server);
    }
    catch (const TvkException&)
    {
    }
    catch (const std::system_error&)
    {
    }
}

TorxHelpController::~TorxHelpController()
{
    m_Server.reset();
    // The frame may be deleted later than this controller.
    if (wxHtmlHelpWindow* window = GetHelpWindow())
        window->GetHtmlWindow()->Unbind(wxEVT_HTML_LINK_CLICKED, &TorxHelpController::OnHelpLinkClicked, this);
    if (wxFrame* frame = GetFrame())
        frame->Unbind(wxEVT_SHOW, &TorxHelpController::OnFrameShown, this);
}

void TorxHelpController::CloseConnections()
{
    if (m_Server)
        m_Server->CloseConnections();
}

bool TorxHelpController::OpenBook(const wxString& bookPath, const std::vector<wxString>& arguments)
{
    AddBook(wxFileName(bookPath));
    const bool shown = ShowPage(HelpPageOfCommandLine(arguments));
    // The frame is the viewer's window also when the page could not be shown.
    CreateHelpWindow();
    if (wxHtmlHelpWindow* window = GetHelpWindow())
        window->GetHtmlWindow()->Bind(wxEVT_HTML_LINK_CLICKED, &TorxHelpController::OnHelpLinkClicked, this);
    if (wxFrame* frame = GetFrame())
        frame->Bind(wxEVT_SHOW, &TorxHelpController::OnFrameShown, this);
    if (!shown)
        TellPageNotShown();
    return shown;
}

void TorxHelpController::TellPageNotShown()
{
    // A message shown before its frame is on the display (IsMappedOnDisplay) would be mapped
    // first and end up behind the frame that owns it, where it waits unseen while the frame,
    // blocked by it, ignores its close. So the message waits for the frame's showing.
    wxFrame* frame = GetFrame();
    if (frame && !IsMappedOnDisplay(frame))
    {
        m_TellWhenShown = true;
        return;
    }
    if (frame)
        RestoreAndRaise(frame);
    ShowErrorMessage(TranslateText(wxString::FromUTF8("未能显示特定的帮助主题")));
}

void TorxHelpController::OnFrameShown(wxShowEvent& event)
{
    event.Skip();
    if (!event.IsShown() || !m_TellWhenShown)
        return;
    m_TellWhenShown = false;
    // After the showing is handled: the message's own loop must not run inside it.
    CallAfter([this] { TellPageNotShown(); });
}

wxWindow* TorxHelpController::CreateHelpWindow()
{
    wxWindow* created = wxHtmlHelpController::CreateHelpWindow();
    wxHtmlHelpWindow* window = GetHelpWindow();
    // The fonts that the help window's page view chose for itself when it was made.
    if (window && UseLineBreakingParser(*window->GetHtmlWindow()))
        window->GetHtmlWindow()->SetStandardFonts();
    if (created)
        StartBookPagesAtTheirBooksRoom(created);
    return created;
}

void TorxHelpController::PostShowPage(const wxString& page)
{
    // Before the toolkit starts or after it ended nothing could deliver the event.
    if (!wxTheApp)
        return;
    auto* event = new wxCommandEvent(orxEVT_HELP_SHOW_PAGE, 0);
    event->SetString(page);
    QueueEvent(event);
}

bool TorxHelpController::ShowPage(const wxString& page)
{
    bool shown = false;
    if (page == kHelpContentsPage)
        shown = DisplayContents();
    else if (IsHelpPageName(page))
        shown = Display(page);
    if (shown)
        ReportTestEvent("shown " + page);
    return shown;
}

void TorxHelpController::OnShowPage(wxCommandEvent& event)
{
    if (!ShowPage(event.GetString()))
        TellPageNotShown();
}

void TorxHelpController::OnHelpLinkClicked(wxHtmlLinkEvent& event)
{
    const wxString target = event.GetLinkInfo().GetHref();
    if (IsWebAddress(target))
        OpenWebPage(target);
    else if (IsLinkInsideTheBook(target))
        event.Skip();
}
