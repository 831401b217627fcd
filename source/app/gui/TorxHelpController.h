// The help viewer's window: the help book in wxWidgets' help frame, the private server through
// which other instances have pages shown, and the links of the pages.
#pragma once

#include "TbqHelpViewerIpc.h"

#include <wx/event.h>
#include <wx/html/helpctrl.h>

#include <memory>
#include <vector>

class wxHtmlLinkEvent;

// The page to show, in the event's string; posted by the server to the controller.
wxDECLARE_EVENT(orxEVT_HELP_SHOW_PAGE, wxCommandEvent);

class TorxHelpController : public wxEvtHandler, public wxHtmlHelpController
{
public:
    // The help controller without a parent, then the server on this user's help socket. When
    // the private folder is unusable, another viewer serves the socket or it cannot be served,
    // it works without one.
    TorxHelpController();
    // The server first, so that no request arrives for a controller that goes.
    ~TorxHelpController() override;
    TorxHelpController(const TorxHelpController&) = delete;
    TorxHelpController& operator=(const TorxHelpController&) = delete;

    // Loads the book and shows the page named by the last of the arguments that is no switch,
    // or the contents when there is none or it is "introduction.htm". A page that cannot be
    // shown gives the error "未能显示特定的帮助主题" once the frame is on screen; the frame
    // stays. Returns whether the page was shown.
    bool OpenBook(const wxString& bookPath, const std::vector<wxString>& arguments);

    // Queues the page to be shown (orxEVT_HELP_SHOW_PAGE), so that a request is answered before
    // the page is laid out. A name that is no page of the book gives the same error.
    void PostShowPage(const wxString& page);

    bool HasServer() const { return m_Server != nullptr; }
    // Disconnects and deletes the server's open connections.
    void CloseConnections();

protected:
    // The help frame as wxWidgets makes it, its page view given the parser that breaks Chinese
    // text into lines (UseLineBreakingParser) before it shows a page.
    wxWindow* CreateHelpWindow() override;

private:
    // "introduction.htm" shows the contents; other bare page names the page; anything else
    // nothing. Returns whether it was shown.
    bool ShowPage(const wxString& page);
    void OnShowPage(wxCommandEvent& event);
    // The error that the page cannot be shown, in front of the frame, whose window it is (the
    // process's top window owns the message); held back until the frame is on the display.
    void TellPageNotShown();
    void OnFrameShown(wxShowEvent& event);
    // Web and mail addresses go to the web-page opener; links to pages of the book are
    // followed; anything else (another scheme, a path out of the book) is not.
    void OnHelpLinkClicked(wxHtmlLinkEvent& event);

    std::unique_ptr<orxHelpServer> m_Server;
    // A message waits for the frame's showing.
    bool m_TellWhenShown = false;

    wxDECLARE_EVENT_TABLE();
};
