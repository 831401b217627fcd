// The help viewer's private service: the server through which other instances have a page of
// the help book shown, and their request.
#pragma once

#include "TbqPrivateService.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>

// "orvex_help": the name of the help viewer's socket in the private folder.
wxString GetHelpServiceName();
// The socket's path, or empty when the private folder is unusable (GetPrivateServiceSocketPath).
wxString GetHelpViewerSocketPath();

// A page of the book named bare: letters, digits, '_', '.' and '-', ending ".htm", and not
// beginning with '-' or '.' (a switch or a hidden name). Nothing else is ever shown: no path
// leads out of the book.
bool IsHelpPageName(const wxString& page);

// Serves the topic "openhtml": the item of every request is passed to showPage and answered 0,
// whether or not it names a page (IsHelpPageName): the viewer shows the pages and says that it
// cannot show anything else, so that a start asking for a name the book lacks ends all the same.
// lockFd as TbqPrivateServer's.
class orxHelpServer : public TbqPrivateServer
{
public:
    explicit orxHelpServer(std::function<void(const wxString& page)> showPage, int lockFd = -1);
};

// Asks the help viewer serving socketPath to show page. True when one served the socket, with
// answer its reply (0) or -1 when it gave none; false when nothing serves it. Logs nothing.
bool RequestHelpViewer(const wxString& socketPath, const wxString& page, std::int32_t& answer);
